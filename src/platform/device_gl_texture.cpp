// The OpenGL device's textures: the levels live in memory in the classic
// layout and go to GL, converted where GL lacks the layout, at first use after
// a change. Block-compressed levels go up compressed when GL can take S3TC, else
// decoded to RGBA here.
#include <algorithm>
#include <cstring>

#include "platform/device_gl.h"

namespace platform {
namespace {

struct GL_PIXEL_FORMAT {
    GLint internal;
    GLenum format;
    GLenum type;
};

GL_PIXEL_FORMAT gl_pixel_format(FORMAT f)
{
    switch (f) {
    case FMT_A8R8G8B8: return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE};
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
    default: return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
    }
}

GLenum gl_compressed_format(FORMAT f)
{
    switch (f) {
    case FMT_DXT1: return GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
    case FMT_DXT2:
    case FMT_DXT3: return GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
    default: return GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
    }
}

void rgb565(uint16_t c, uint8_t out[4])
{
    out[0] = static_cast<uint8_t>(((c >> 11) & 31) * 255 / 31);
    out[1] = static_cast<uint8_t>(((c >> 5) & 63) * 255 / 63);
    out[2] = static_cast<uint8_t>((c & 31) * 255 / 31);
    out[3] = 255;
}

// One 8-byte colour block into 16 RGBA pixels; `four_colour` for DXT3/5, which
// never use the transparent black of DXT1.
void decode_colour_block(const uint8_t* b, bool four_colour, uint8_t px[16][4])
{
    const uint16_t c0 = static_cast<uint16_t>(b[0] | (b[1] << 8));
    const uint16_t c1 = static_cast<uint16_t>(b[2] | (b[3] << 8));
    uint8_t pal[4][4];
    rgb565(c0, pal[0]);
    rgb565(c1, pal[1]);
    if (c0 > c1 || four_colour) {
        for (int k = 0; k < 4; ++k) {
            pal[2][k] = static_cast<uint8_t>((2 * pal[0][k] + pal[1][k]) / 3);
            pal[3][k] = static_cast<uint8_t>((pal[0][k] + 2 * pal[1][k]) / 3);
        }
    } else {
        for (int k = 0; k < 4; ++k) pal[2][k] = static_cast<uint8_t>((pal[0][k] + pal[1][k]) / 2);
        pal[3][0] = pal[3][1] = pal[3][2] = pal[3][3] = 0;
    }
    const uint32_t bits = static_cast<uint32_t>(b[4] | (b[5] << 8) | (b[6] << 16)) | (static_cast<uint32_t>(b[7]) << 24);
    for (int i = 0; i < 16; ++i) std::memcpy(px[i], pal[(bits >> (2 * i)) & 3], 4);
}

void decode_dxt5_alpha(const uint8_t* b, uint8_t px[16][4])
{
    uint8_t a[8] = {b[0], b[1]};
    if (a[0] > a[1]) {
        for (int i = 1; i < 7; ++i) a[i + 1] = static_cast<uint8_t>(((7 - i) * a[0] + i * a[1]) / 7);
    } else {
        for (int i = 1; i < 5; ++i) a[i + 1] = static_cast<uint8_t>(((5 - i) * a[0] + i * a[1]) / 5);
        a[6] = 0;
        a[7] = 255;
    }
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i) bits |= static_cast<uint64_t>(b[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i) px[i][3] = a[(bits >> (3 * i)) & 7];
}

}  // namespace

// Decodes a DXT1/2/3/4/5 level of w x h pixels into RGBA bytes.
void decode_dxt_level(FORMAT f, const uint8_t* src, UINT w, UINT h, uint8_t* rgba)
{
    const UINT block = format_block_bytes(f);
    const UINT bx = (w + 3) / 4, by = (h + 3) / 4;
    for (UINT y = 0; y < by; ++y) {
        for (UINT x = 0; x < bx; ++x) {
            const uint8_t* b = src + (static_cast<size_t>(y) * bx + x) * block;
            uint8_t px[16][4];
            if (f == FMT_DXT1) {
                decode_colour_block(b, false, px);
            } else {
                decode_colour_block(b + 8, true, px);
                if (f == FMT_DXT2 || f == FMT_DXT3) {
                    for (int i = 0; i < 16; ++i) px[i][3] = static_cast<uint8_t>(((b[i / 2] >> (4 * (i & 1))) & 15) * 17);
                } else {
                    decode_dxt5_alpha(b, px);
                }
            }
            for (int i = 0; i < 16; ++i) {
                const UINT px_x = x * 4 + (i & 3), px_y = y * 4 + (i >> 2);
                if (px_x < w && px_y < h) std::memcpy(rgba + (static_cast<size_t>(px_y) * w + px_x) * 4, px[i], 4);
            }
        }
    }
}

TEXTURE_GL::TEXTURE_GL(DEVICE_GL* d, UINT w, UINT h, UINT levels, DWORD usage, FORMAT format, POOL pool)
{
    store.init(w, h, levels, usage, format, pool);
    d->adopt(this);
}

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

void TEXTURE_GL::bind_for_draw(bool has_s3tc)
{
    if (!name) {
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        // Exactly the levels the texture has, so a one-level texture is complete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(store.levels.size()) - 1);
        sampler_valid = false;
    } else {
        glBindTexture(GL_TEXTURE_2D, name);
    }
    const unsigned g = store.generation.load(std::memory_order_acquire);
    if (g == uploaded) return;
    uploaded = g;
    const bool compressed = format_block_bytes(store.format) != 0;
    std::vector<uint8_t> decoded;
    for (UINT i = 0; i < store.levels.size(); ++i) {
        const GLsizei w = static_cast<GLsizei>(store.level_width(i)), h = static_cast<GLsizei>(store.level_height(i));
        const std::vector<BYTE>& bytes = store.levels[i];
        if (compressed && has_s3tc) {
            glCompressedTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), gl_compressed_format(store.format), w, h, 0,
                                   static_cast<GLsizei>(bytes.size()), bytes.data());
        } else if (compressed) {
            decoded.resize(static_cast<size_t>(w) * h * 4);
            decode_dxt_level(store.format, bytes.data(), static_cast<UINT>(w), static_cast<UINT>(h), decoded.data());
            glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         decoded.data());
        } else {
            const GL_PIXEL_FORMAT p = gl_pixel_format(store.format);
            glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), p.internal, w, h, 0, p.format, p.type, bytes.data());
        }
    }
}

void TEXTURE_GL::apply_sampler(const DWORD* s, bool has_aniso, float max_aniso)
{
    const DWORD key[8] = {s[TSS_MAGFILTER], s[TSS_MINFILTER], s[TSS_MIPFILTER], s[TSS_ADDRESSU],
                          s[TSS_ADDRESSV], s[TSS_BORDERCOLOR], s[TSS_MAXANISOTROPY], s[TSS_MAXMIPLEVEL]};
    if (sampler_valid && std::memcmp(key, sampler_key, sizeof key) == 0) return;
    std::memcpy(sampler_key, key, sizeof key);
    sampler_valid = true;
    const bool min_linear = s[TSS_MINFILTER] >= TEXF_LINEAR;
    const bool mag_linear = s[TSS_MAGFILTER] >= TEXF_LINEAR;
    GLint min;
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
    const float border[4] = {((b >> 16) & 0xFF) / 255.0f, ((b >> 8) & 0xFF) / 255.0f, (b & 0xFF) / 255.0f,
                             ((b >> 24) & 0xFF) / 255.0f};
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    const GLint top = static_cast<GLint>(store.levels.size()) - 1;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, std::min<GLint>(static_cast<GLint>(s[TSS_MAXMIPLEVEL]), top));
    if (has_aniso) {
        const bool aniso = s[TSS_MINFILTER] == TEXF_ANISOTROPIC || s[TSS_MAGFILTER] == TEXF_ANISOTROPIC;
        const float a = aniso ? std::min(static_cast<float>(s[TSS_MAXANISOTROPY] ? s[TSS_MAXANISOTROPY] : 1), max_aniso) : 1.0f;
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, a);
    }
}

}  // namespace platform
