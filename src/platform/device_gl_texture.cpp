// The OpenGL device's textures: the levels live in memory in the classic
// layout and go to GL, converted where GL lacks the layout, at first use after
// a change. Block-compressed levels go up compressed when GL can take S3TC, else
// decoded to RGBA here.
#include <algorithm>
#include <cstring>

#include "platform/device_gl.h"
#include "platform/device_gl_checks.h"
#include "platform/dxt_codec.h"
#include "platform/image_codec.h"
#include "platform/log_hook.h"

namespace platform {
namespace {

// Holds how GL stores a level (internal) and how it reads the bytes handed over (format and type);
// bind_for_draw passes all three to glTexImage2D.
struct GL_PIXEL_FORMAT {
    GLint internal;
    GLenum format;
    GLenum type;
};

// Format and type are chosen so that GL reads the classic bytes as they lie. 0xAARRGGBB words are
// B, G, R, A in memory, hence GL_BGRA with bytes. The _REV types take the first component from the
// low bits, so GL_BGRA puts blue lowest: 0x7C00 in X1R5G5B5 is pure red.
GL_PIXEL_FORMAT gl_pixel_format(FORMAT f)
{
    switch (f) {
    case FMT_A8R8G8B8: return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE};
    // The X formats get an internal format without alpha, so GL ignores the unused bits and
    // samples alpha as 1.
    case FMT_X8R8G8B8: return {GL_RGB8, GL_BGRA, GL_UNSIGNED_BYTE};
    case FMT_R8G8B8: return {GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE};
    case FMT_R5G6B5: return {GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
    case FMT_X1R5G5B5: return {GL_RGB5, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
    case FMT_A1R5G5B5: return {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
    case FMT_A4R4G4B4: return {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV};
    case FMT_X4R4G4B4: return {GL_RGB4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV};
    case FMT_A8: return {GL_ALPHA8, GL_ALPHA, GL_UNSIGNED_BYTE};
    case FMT_L8: return {GL_LUMINANCE8, GL_LUMINANCE, GL_UNSIGNED_BYTE};
    case FMT_A8L8: return {GL_LUMINANCE8_ALPHA8, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE};
    // GL_UNSIGNED_BYTE_3_3_2 puts the first component (red) in the top bits, as the classic layout does.
    case FMT_R3G3B2: return {GL_R3_G3_B2, GL_RGB, GL_UNSIGNED_BYTE_3_3_2};
    // GL has no packed type with two 4-bit luminance and alpha fields: the levels
    // go up widened to L, A bytes (widen_a4l4).
    case FMT_A4L4: return {GL_LUMINANCE4_ALPHA4, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE};
    // Block-compressed levels never get here, since bind_for_draw takes them in its earlier
    // branches.
    default: return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
    }
}

// An A4L4 level (alpha in the high nibble) as L, A byte pairs.
void widen_a4l4(const std::vector<BYTE>& bytes, std::vector<BYTE>* out)
{
    // Multiplying by 17 spreads a nibble over the whole byte range: 0xF3 becomes L = 0x33, A =
    // 0xFF.
    out->resize(bytes.size() * 2);
    for (size_t i = 0; i < bytes.size(); ++i) {
        (*out)[2 * i] = BYTE((bytes[i] & 0x0F) * 17);
        (*out)[2 * i + 1] = BYTE((bytes[i] >> 4) * 17);
    }
}

// DXT2 has DXT3's block layout and DXT4 has DXT5's; they differ in whether colour is premultiplied
// by alpha, which GL isn't told. Call this for block-compressed formats alone, as the default
// takes in everything else.
GLenum gl_compressed_format(FORMAT f)
{
    switch (f) {
    // The RGBA variant keeps DXT1's transparent texels; the RGB one would make them opaque.
    case FMT_DXT1: return GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
    case FMT_DXT2:
    case FMT_DXT3: return GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
    default: return GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
    }
}

}  // namespace

// The store is filled before the device is given the texture. The GL name isn't made here but in
// bind_for_draw.
TEXTURE_GL::TEXTURE_GL(DEVICE_GL* d, UINT w, UINT h, UINT levels, DWORD usage, FORMAT format, POOL pool)
{
    store.init(w, h, levels, usage, format, pool);
    d->adopt(this);
}

// The device is told while the object still exists, and gets the GL name because this method
// doesn't delete it. The object must come from new and can't be used afterwards.
void TEXTURE_GL::release()
{
    if (device) device->forget(this, 0, name);
    delete this;
}

void TEXTURE_GL::drop_gl_objects()
{
    if (name) glDeleteTextures(1, &name);
    name = 0;
}

// Binds on the active texture unit and needs a current GL context. Call it before apply_sampler,
// which sets parameters on whatever texture is bound.
void TEXTURE_GL::bind_for_draw(bool has_s3tc)
{
    if (!name) {
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        // Exactly the levels the texture has, so a one-level texture is complete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(store.levels.size()) - 1);
        // A new GL name starts with GL's default parameters, so the cached key no longer describes
        // it.
        sampler_valid = false;
    } else {
        glBindTexture(GL_TEXTURE_2D, name);
    }
    // Acquire pairs with the release in TEXTURE_STORE::unlock, making the bytes written before
    // that unlock visible here. The counter is read before the bytes, so an unlock during the
    // upload leaves a newer number and the next bind uploads again.
    const unsigned g = store.generation.load(std::memory_order_acquire);
    if (g == uploaded) return;
    // Set before the loop, so a level that fails to decode is logged once per change, not at each
    // bind.
    uploaded = g;
    if (device) {
        // Reports sizes as held in memory, not as sent: an A4L4 level of 64 bytes counts as 64
        // though 128 go up.
        for (const std::vector<BYTE>& level : store.levels) device->m_profile.note_upload(level.size());
    }
    const bool compressed = format_block_bytes(store.format) != 0;
    IMAGE decoded;
    std::vector<BYTE> widened;
    // One generation covers the whole texture, so a change to one level sends them all.
    for (UINT i = 0; i < store.levels.size(); ++i) {
        const GLsizei w = static_cast<GLsizei>(store.level_width(i)), h = static_cast<GLsizei>(store.level_height(i));
        const std::vector<BYTE>& bytes = store.levels[i];
        if (compressed && has_s3tc) {
            glCompressedTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), gl_compressed_format(store.format), w, h, 0,
                                   static_cast<GLsizei>(bytes.size()), bytes.data());
        } else if (compressed) {
            // Without S3TC the level goes up decoded; our pixels are 0xAARRGGBB words.
            if (!decompress_dxt(bytes.data(), bytes.size(), w, h, store.format, &decoded)) {
                platform::log_printf("graphics: a compressed texture level %u is short of its blocks", i);
                continue;
            }
            glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                         decoded.pixels.data());
        } else {
            const GL_PIXEL_FORMAT p = gl_pixel_format(store.format);
            const BYTE* pixels = bytes.data();
            if (store.format == FMT_A4L4) {
                widen_a4l4(bytes, &widened);
                pixels = widened.data();
            }
            glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), p.internal, w, h, 0, p.format, p.type, pixels);
        }
    }
}

// GL keeps these settings in the texture object, not the unit, so a texture that moves between
// stages with different states has them sent again.
void TEXTURE_GL::apply_sampler(const DWORD* s, bool has_aniso, float max_aniso)
{
    // The key must hold each stage state read below, or a change in that state alone would be
    // skipped.
    const DWORD key[8] = {s[TSS_MAGFILTER], s[TSS_MINFILTER], s[TSS_MIPFILTER], s[TSS_ADDRESSU],
                          s[TSS_ADDRESSV], s[TSS_BORDERCOLOR], s[TSS_MAXANISOTROPY], s[TSS_MAXMIPLEVEL]};
    if (sampler_valid && std::memcmp(key, sampler_key, sizeof key) == 0) return;
    std::memcpy(sampler_key, key, sizeof key);
    sampler_valid = true;
    const bool min_linear = s[TSS_MINFILTER] >= TEXF_LINEAR;
    const bool mag_linear = s[TSS_MAGFILTER] >= TEXF_LINEAR;
    GLint min;
    // GL's minification filter combines the filter within a level and the one between levels.
    // TEXF_NONE picks a filter without a mipmap part, so just the base level is sampled.
    switch (s[TSS_MIPFILTER]) {
    case TEXF_NONE: min = min_linear ? GL_LINEAR : GL_NEAREST; break;
    case TEXF_POINT: min = min_linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST; break;
    default: min = min_linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR; break;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag_linear ? GL_LINEAR : GL_NEAREST);
    auto wrap = [](DWORD a) -> GLint {
        switch (a) {
        case TADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
        case TADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
        case TADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
        case TADDRESS_MIRRORONCE: return GL_MIRROR_CLAMP_TO_EDGE;
        default: return GL_REPEAT;
        }
    };
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap(s[TSS_ADDRESSU]));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap(s[TSS_ADDRESSV]));
    const DWORD b = s[TSS_BORDERCOLOR];
    // GL takes R, G, B, A floats: 0x80FF0000 gives 1, 0, 0 and about 0.5.
    const float border[4] = {((b >> 16) & 0xFF) / 255.0f, ((b >> 8) & 0xFF) / 255.0f, (b & 0xFF) / 255.0f,
                             ((b >> 24) & 0xFF) / 255.0f};
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    const GLint top = static_cast<GLint>(store.levels.size()) - 1;
    // A base level past the last would leave the texture incomplete: with 3 levels, a
    // TSS_MAXMIPLEVEL of 5 becomes 2.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, std::min<GLint>(static_cast<GLint>(s[TSS_MAXMIPLEVEL]), top));
    if (has_aniso) {
        // GL's anisotropy is one setting of the whole texture, while the classic
        // device applies it to minification only: an anisotropic magnification
        // filter alone samples as linear. (Software rasterizers never get here:
        // see device_gl_checks.h.)
        const bool aniso = s[TSS_MINFILTER] == TEXF_ANISOTROPIC;
        // GL refuses values below 1, so a 0 counts as 1. Asking for 16 with a limit of 8 gives 8.
        // Without the filter 1.0 is still sent, to undo an earlier higher setting.
        const float a = aniso ? std::min(static_cast<float>(s[TSS_MAXANISOTROPY] ? s[TSS_MAXANISOTROPY] : 1), max_aniso) : 1.0f;
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, a);
    }
}

}  // namespace platform

namespace platform {

// Reads the settings back from GL rather than from the cached key, so it shows what a draw would
// really use. Units whose bound name isn't that of the texture recorded for them are passed over,
// as the level count comes from its store.
std::vector<std::string> DEVICE_GL::audit_bound_textures()
{
    std::vector<std::string> found;
    for (int unit = 0; unit < m_max_units; ++unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        if (!glIsEnabled(GL_TEXTURE_2D)) continue;
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        const TEXTURE_GL* t = m_textures[unit];
        if (!bound || !t || t->name != static_cast<GLuint>(bound)) continue;
        GL_SAMPLING s;
        if (m_aniso_extension) glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &s.anisotropy);
        s.levels = static_cast<int>(t->store.levels.size());
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, &s.base_level);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &s.max_level);
        GLint min = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
        s.mipmapped = min != GL_NEAREST && min != GL_LINEAR;
        const std::string hazard = sampling_hazard(s, m_software);
        if (!hazard.empty()) found.push_back("unit " + std::to_string(unit) + ": " + hazard);
    }
    // The loop moves the active unit; unit 0 is selected at the end, whichever was active before.
    glActiveTexture(GL_TEXTURE0);
    return found;
}

void DEVICE_GL::log_new_hazards()
{
    for (const std::string& h : audit_bound_textures()) {
        // insert tells whether the text is new, so a hazard that recurs at each draw is logged
        // once per unit and wording.
        if (m_hazards_logged.insert(h).second) log_printf("graphics: a draw hands the driver %s", h.c_str());
    }
}

std::vector<std::string> audit_bound_textures(DEVICE* device)
{
    // The cast gives null for a null pointer or another kind of device, and the list is then
    // empty.
    auto* gl = dynamic_cast<DEVICE_GL*>(device);
    return gl ? gl->audit_bound_textures() : std::vector<std::string>{};
}

}  // namespace platform
