/*
 * Draws lines of text over the picture from a glyph atlas baked out of a TrueType file. create
 * finds and reads a font file, bakes the printable ASCII glyphs into one texture and keeps their
 * metrics; draw turns a string into textured triangles in pixel coordinates and submits them in a
 * single call. Until create succeeds, and again after release, draw does nothing and returns 0.
 * draw changes render and stage states for its own use and puts them back.
 */
#include "platform/debug_font.h"

#include <cstring>
#include <memory>
#include <vector>

#include "platform/file_system.h"
#include "platform/log_hook.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

#ifdef KT_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace platform {
namespace {

constexpr int ATLAS = 512;
// Codes 32 to 126, space to tilde. Baking and lookup both use this range, so 'A' (65) is entry 33.
constexpr int FIRST_CHAR = 32;
constexpr int CHAR_COUNT = 95;
constexpr DWORD FONT_FVF = FVF_XYZRHW | FVF_DIFFUSE | FVF_TEX1;

// Field order must follow FONT_FVF: position with rhw, diffuse colour, then one texture coordinate
// pair. Positions are already in pixels, so no matrix applies to them.
struct FONT_VERTEX {
    float x, y, z, rhw;
    D3DCOLOR color;
    float u, v;
};

constexpr RENDER_STATE SAVED_STATES[] = {RS_LIGHTING, RS_ZENABLE, RS_ZWRITEENABLE, RS_ALPHABLENDENABLE, RS_SRCBLEND,
                                         RS_DESTBLEND, RS_BLENDOP, RS_ALPHATESTENABLE, RS_CULLMODE, RS_FOGENABLE,
                                         RS_STENCILENABLE, RS_FILLMODE, RS_COLORWRITEENABLE, RS_CLIPPLANEENABLE};
// Paired by index with SAVED_STATES: an entry added, removed or moved in one list needs the same
// change in the other.
constexpr DWORD TEXT_STATES[] = {FALSE, ZB_FALSE, FALSE, TRUE, BLEND_SRCALPHA, BLEND_INVSRCALPHA, BLENDOP_ADD,
                                 FALSE, CULL_NONE, FALSE, FALSE, FILL_SOLID, 0xF, 0};
constexpr TEXTURE_STAGE_STATE SAVED_STAGE[] = {TSS_COLOROP, TSS_COLORARG1, TSS_COLORARG2, TSS_ALPHAOP,
                                               TSS_ALPHAARG1, TSS_ALPHAARG2, TSS_MINFILTER, TSS_MAGFILTER,
                                               TSS_MIPFILTER, TSS_TEXCOORDINDEX, TSS_TEXTURETRANSFORMFLAGS};
// Paired by index with SAVED_STAGE. Texture times diffuse lets the vertex colour tint the glyph
// and its alpha fade it.
constexpr DWORD TEXT_STAGE[] = {TOP_MODULATE, TA_TEXTURE, TA_DIFFUSE, TOP_MODULATE, TA_TEXTURE, TA_DIFFUSE,
                                TEXF_POINT, TEXF_POINT, TEXF_NONE, 0, TTFF_DISABLE};
constexpr size_t N_STATES = sizeof SAVED_STATES / sizeof SAVED_STATES[0];
constexpr size_t N_STAGE = sizeof SAVED_STAGE / sizeof SAVED_STAGE[0];

}  // namespace

// Completed in this file because release deletes it and needs the full type.
struct DEBUG_FONT::GLYPHS {
    stbtt_bakedchar chars[CHAR_COUNT];
};

DEBUG_FONT::DEBUG_FONT() = default;

DEBUG_FONT::~DEBUG_FONT()
{
    release();
}

// Fontconfig answers with its nearest match, so the file may belong to another face than the one
// asked for. The fixed paths ignore the face altogether. The result is empty when nothing is
// found.
std::string DEBUG_FONT::find_font_file(const char* face)
{
#ifdef KT_HAVE_FONTCONFIG
    if (FcInit()) {
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(face ? face : "Arial"));
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        std::string path;
        FcChar8* file = nullptr;
        if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
            // Copied before the pattern is destroyed, because the pattern owns the string.
            path = reinterpret_cast<const char*>(file);
        }
        if (match) FcPatternDestroy(match);
        FcPatternDestroy(pattern);
        // Only a TrueType file will do for the baker.
        if (path.size() > 4 && (path.ends_with(".ttf") || path.ends_with(".TTF")) && fs_exists(path.c_str())) {
            return path;
        }
    }
#endif
    for (const char* p : {"/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
                          "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                          "/usr/share/fonts/liberation/LiberationSans-Regular.ttf",
                          "/usr/share/fonts/liberation-sans/LiberationSans-Regular.ttf",
                          "/usr/share/fonts/TTF/LiberationSans-Regular.ttf"}) {
        if (fs_exists(p)) return p;
    }
    return {};
}

// The old font is dropped first, even when the arguments are then rejected. Members are set only
// after the last failure return, so a failed call leaves the object empty. The device is kept
// without taking a reference and must outlive its use here.
HRESULT DEBUG_FONT::create(DEVICE* device, const char* face, int height)
{
    release();
    if (!device || height <= 0) return E_INVALIDARG;
    const std::string path = find_font_file(face);
    std::string data;
    if (path.empty() || !fs_read_whole_file(path.c_str(), &data)) {
        log_printf("debug font: no font file for \"%s\"; debug text stays hidden", face ? face : "");
        return E_FAIL;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    stbtt_fontinfo info;
    if (!stbtt_InitFont(&info, bytes, stbtt_GetFontOffsetForIndex(bytes, 0))) {
        log_printf("debug font: %s is not a TrueType font", path.c_str());
        return E_FAIL;
    }
    auto glyphs = std::make_unique<GLYPHS>();
    std::vector<unsigned char> alpha(static_cast<size_t>(ATLAS) * ATLAS);
    if (stbtt_BakeFontBitmap(bytes, 0, static_cast<float>(height), alpha.data(), ATLAS, ATLAS, FIRST_CHAR, CHAR_COUNT,
                             glyphs->chars) == 0) {
        log_printf("debug font: glyphs of %s at height %d do not fit", path.c_str(), height);
        return E_FAIL;
    }
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    TEXTURE_2D* texture = nullptr;
    HRESULT hr = device->create_texture(ATLAS, ATLAS, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &texture);
    if (FAILED(hr)) return hr;
    LOCKED_RECT locked;
    if (SUCCEEDED(texture->lock_rect(0, &locked, nullptr, 0))) {
        for (int y = 0; y < ATLAS; ++y) {
            auto* row = static_cast<uint8_t*>(locked.bits) + static_cast<size_t>(y) * locked.pitch;
            for (int x = 0; x < ATLAS; ++x) {
                // White everywhere with the glyph coverage in alpha: modulation then yields
                // exactly the text colour, and blending softens the edges.
                row[4 * x + 0] = row[4 * x + 1] = row[4 * x + 2] = 255;
                row[4 * x + 3] = alpha[static_cast<size_t>(y) * ATLAS + x];
            }
        }
        texture->unlock_rect(0);
    }
    m_device = device;
    m_texture = texture;
    m_glyphs = glyphs.release();
    m_height = height;
    // Font units to pixels. With ascent 1500, descent -500 and height 20 the scale is 20 / 2000,
    // giving 15.
    m_ascent = static_cast<float>(ascent) * stbtt_ScaleForPixelHeight(&info, static_cast<float>(height));
    return S_OK;
}

// Can be called repeatedly, since the pointers are cleared.
void DEBUG_FONT::release()
{
    if (m_texture) m_texture->release();
    m_texture = nullptr;
    delete m_glyphs;
    m_glyphs = nullptr;
    m_device = nullptr;
}

// (x, y) is the top left corner of the text. Stage 0 ends with no texture and the vertex shader
// stays FONT_FVF, so whoever draws next must set both.
int DEBUG_FONT::draw(int x, int y, const char* text, D3DCOLOR color)
{
    if (!m_texture || !text) return 0;
    std::vector<FONT_VERTEX> v;
    v.reserve(std::strlen(text) * 6);
    float pen_x = static_cast<float>(x);
    // Glyph quads are placed from the baseline, hence the ascent: y 100 with ascent 15 puts it at
    // 115.
    float pen_y = static_cast<float>(y) + m_ascent;
    int lines = 1;
    for (const char* c = text; *c; ++c) {
        if (*c == '\n') {
            pen_x = static_cast<float>(x);
            pen_y += static_cast<float>(m_height);
            ++lines;
            continue;
        }
        const int index = static_cast<unsigned char>(*c) - FIRST_CHAR;
        // Other characters, tabs included, are skipped without moving the pen.
        if (index < 0 || index >= CHAR_COUNT) continue;
        stbtt_aligned_quad q;
        // Advances pen_x and rounds the quad to whole pixels, which suits the point filtering.
        stbtt_GetBakedQuad(m_glyphs->chars, ATLAS, ATLAS, index, &pen_x, &pen_y, &q, 1);
        const FONT_VERTEX tl{q.x0, q.y0, 0, 1, color, q.s0, q.t0}, tr{q.x1, q.y0, 0, 1, color, q.s1, q.t0};
        const FONT_VERTEX bl{q.x0, q.y1, 0, 1, color, q.s0, q.t1}, br{q.x1, q.y1, 0, 1, color, q.s1, q.t1};
        v.insert(v.end(), {tl, tr, bl, tr, br, bl});
    }
    DEVICE* d = m_device;
    DWORD saved[N_STATES], saved_stage[N_STAGE], stage1 = TOP_DISABLE;
    for (size_t i = 0; i < N_STATES; ++i) {
        d->get_render_state(SAVED_STATES[i], &saved[i]);
        d->set_render_state(SAVED_STATES[i], TEXT_STATES[i]);
    }
    for (size_t i = 0; i < N_STAGE; ++i) {
        d->get_texture_stage_state(0, SAVED_STAGE[i], &saved_stage[i]);
        d->set_texture_stage_state(0, SAVED_STAGE[i], TEXT_STAGE[i]);
    }
    d->get_texture_stage_state(1, TSS_COLOROP, &stage1);
    // Ends the texture cascade after stage 0, so a second texture left bound can't affect the
    // text.
    d->set_texture_stage_state(1, TSS_COLOROP, TOP_DISABLE);
    d->set_texture(0, m_texture);
    d->set_vertex_shader(FONT_FVF);
    if (!v.empty()) d->draw_primitive_up(PT_TRIANGLELIST, static_cast<UINT>(v.size() / 3), v.data(), sizeof(FONT_VERTEX));
    d->set_texture(0, nullptr);
    d->set_texture_stage_state(1, TSS_COLOROP, stage1);
    for (size_t i = 0; i < N_STAGE; ++i) d->set_texture_stage_state(0, SAVED_STAGE[i], saved_stage[i]);
    for (size_t i = 0; i < N_STATES; ++i) d->set_render_state(SAVED_STATES[i], saved[i]);
    // The height used: "a\nb" at height 16 gives 32, and an empty string still counts as one line.
    return lines * m_height;
}

}  // namespace platform
