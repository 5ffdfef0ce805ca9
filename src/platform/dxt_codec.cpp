/*
 * Packs 32-bit pixels into DXT blocks of 4 by 4 and unpacks them again. compress_dxt and
 * decompress_dxt walk an image block by block and pass 16 pixels at a time to compress_dxt_block
 * and decompress_dxt_block, which choose the layout by format. stb_dxt does the encoding, but a
 * DXT1 block with some alpha below 128 gets its indices worked out here; decoding is done entirely
 * here, starting from colour_palette. A pixel holds alpha in the top byte, then red, green and
 * blue, and is reordered to RGBA bytes for the encoder.
 */
#include "platform/dxt_codec.h"

#include <cstring>

#include "platform/image_codec.h"

#define STB_DXT_IMPLEMENTATION
#define STB_DXT_STATIC
#include <stb_dxt.h>

namespace platform {
namespace {

inline int channel(uint32_t p, int shift) { return int((p >> shift) & 0xFF); }

inline uint32_t pack(int a, int r, int g, int b)
{
    return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

// Low byte first, whatever the byte order of the host.
inline uint16_t read16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

inline void write16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// Repeats the top bits in the empty low ones so that the full range is reached: a red of 31 gives
// 248 | 7 = 255, and 16 gives 128 | 4 = 132.
uint32_t expand_565(uint16_t c)
{
    int r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    return pack(255, r << 3 | r >> 2, g << 2 | g >> 4, b << 3 | b >> 2);
}

// Weighted mean per channel, rounded to nearest by adding half the sum. For 255 and 0 with weights
// 2 and 1 this is (510 + 1) / 3 = 170. The result is opaque.
uint32_t mix(uint32_t p, uint32_t q, int wp, int wq)
{
    int sum = wp + wq;
    auto m = [&](int shift) { return (channel(p, shift) * wp + channel(q, shift) * wq + sum / 2) / sum; };
    return pack(255, m(16), m(8), m(0));
}

// The four colours a colour block can name. Three-colour mode (c0 <= c1) is only
// honoured for DXT1; the other formats always interpolate two colours.
void colour_palette(const uint8_t* block, bool dxt1, uint32_t palette[4])
{
    uint16_t c0 = read16(block), c1 = read16(block + 2);
    palette[0] = expand_565(c0);
    palette[1] = expand_565(c1);
    if (c0 > c1 || !dxt1) {
        palette[2] = mix(palette[0], palette[1], 2, 1);
        palette[3] = mix(palette[0], palette[1], 1, 2);
    } else {
        palette[2] = mix(palette[0], palette[1], 1, 1);
        // Alpha is zero as well as the colour, so index 3 decodes to a transparent pixel.
        palette[3] = 0;
    }
}

// Squared distance over blue, green and red; alpha is left out.
int distance(uint32_t p, uint32_t q)
{
    int d = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        int c = channel(p, shift) - channel(q, shift);
        d += c * c;
    }
    return d;
}

void to_rgba_bytes(const uint32_t pixels[16], uint8_t rgba[64])
{
    for (int i = 0; i < 16; ++i) {
        rgba[i * 4 + 0] = uint8_t(channel(pixels[i], 16));
        rgba[i * 4 + 1] = uint8_t(channel(pixels[i], 8));
        rgba[i * 4 + 2] = uint8_t(channel(pixels[i], 0));
        rgba[i * 4 + 3] = uint8_t(channel(pixels[i], 24));
    }
}

// A DXT1 block with transparent pixels: the encoder's end points for the opaque
// pixels, put in the order that selects three-colour mode, and index 3 for the rest.
void compress_dxt1_with_alpha(const uint32_t pixels[16], uint8_t* out)
{
    int first_opaque = -1;
    for (int i = 0; i < 16 && first_opaque < 0; ++i) {
        if (channel(pixels[i], 24) >= 128) {
            first_opaque = i;
        }
    }
    // With no opaque pixel, two equal end points select three-colour mode and indices of all ones
    // name entry 3 everywhere.
    if (first_opaque < 0) {
        std::memset(out, 0, 4);
        std::memset(out + 4, 0xFF, 4);
        return;
    }
    uint32_t opaque[16];
    for (int i = 0; i < 16; ++i) {
        // Transparent pixels borrow an opaque colour, so that their hidden colours do not pull the
        // end points away.
        opaque[i] = channel(pixels[i], 24) >= 128 ? pixels[i] : pixels[first_opaque];
    }
    uint8_t rgba[64];
    to_rgba_bytes(opaque, rgba);
    uint8_t four_colour[8];
    stb_compress_dxt_block(four_colour, rgba, 0, STB_DXT_HIGHQUAL);
    uint16_t a = read16(four_colour), b = read16(four_colour + 2);
    // The smaller value goes first, as c0 <= c1 is what selects three-colour mode.
    write16(out, a < b ? a : b);
    write16(out + 2, a < b ? b : a);
    uint32_t palette[4];
    // The palette now differs from the one the encoder used, so its indices are useless and each
    // pixel is matched afresh.
    colour_palette(out, true, palette);
    uint32_t indices = 0;
    for (int i = 0; i < 16; ++i) {
        int best = 3;
        if (channel(pixels[i], 24) >= 128) {
            best = 0;
            // Stops before entry 3, which would make an opaque pixel transparent.
            for (int k = 1; k < 3; ++k) {
                if (distance(pixels[i], palette[k]) < distance(pixels[i], palette[best])) {
                    best = k;
                }
            }
        }
        // Two bits per pixel, the first pixel lowest; the loop below stores them low byte first.
        indices |= uint32_t(best) << (2 * i);
    }
    for (int i = 0; i < 4; ++i) {
        out[4 + i] = uint8_t(indices >> (8 * i));
    }
}

void decode_colour_block(const uint8_t* block, bool dxt1, uint32_t pixels[16])
{
    uint32_t palette[4];
    colour_palette(block, dxt1, palette);
    for (int i = 0; i < 16; ++i) {
        pixels[i] = palette[(block[4 + i / 4] >> (2 * (i % 4))) & 3];
    }
}

void set_alpha(uint32_t* pixel, int a) { *pixel = (*pixel & 0x00FFFFFFu) | uint32_t(a) << 24; }

void decode_interpolated_alpha(const uint8_t* block, uint32_t pixels[16])
{
    int a0 = block[0], a1 = block[1];
    int alpha[8] = {a0, a1};
    // The order of the end points selects the mode. For 255 and 0 there are six steps between, the
    // first (6 * 255 + 3) / 7 = 219. For 0 and 255 there are four, the first (255 + 2) / 5 = 51,
    // and the last two entries are fixed at 0 and 255.
    if (a0 > a1) {
        for (int k = 2; k < 8; ++k) {
            alpha[k] = ((8 - k) * a0 + (k - 1) * a1 + 3) / 7;
        }
    } else {
        for (int k = 2; k < 6; ++k) {
            alpha[k] = ((6 - k) * a0 + (k - 1) * a1 + 2) / 5;
        }
        alpha[6] = 0;
        alpha[7] = 255;
    }
    // The 16 indices of three bits fill six bytes and cross byte borders, so they are gathered
    // into one integer first.
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i) {
        bits |= uint64_t(block[2 + i]) << (8 * i);
    }
    for (int i = 0; i < 16; ++i) {
        set_alpha(&pixels[i], alpha[(bits >> (3 * i)) & 7]);
    }
}

bool is_explicit_alpha(FORMAT f) { return f == FMT_DXT2 || f == FMT_DXT3; }

}  // namespace

void compress_dxt_block(const uint32_t pixels[16], FORMAT f, uint8_t* out)
{
    uint8_t rgba[64];
    to_rgba_bytes(pixels, rgba);
    if (f == FMT_DXT1) {
        for (int i = 0; i < 16; ++i) {
            // A single pixel below 128 sends the whole block through three-colour mode, as DXT1
            // has no other way to store transparency.
            if (rgba[i * 4 + 3] < 128) {
                compress_dxt1_with_alpha(pixels, out);
                return;
            }
        }
        stb_compress_dxt_block(out, rgba, 0, STB_DXT_HIGHQUAL);
    } else if (is_explicit_alpha(f)) {
        for (int i = 0; i < 8; ++i) {
            // Two pixels share a byte, the first in the low half. Alpha is rounded to 4 bits: 128
            // gives (1920 + 127) / 255 = 8, which decodes as 8 * 17 = 136.
            int lo = (rgba[i * 8 + 3] * 15 + 127) / 255, hi = (rgba[i * 8 + 7] * 15 + 127) / 255;
            out[i] = uint8_t(lo | hi << 4);
        }
        stb_compress_dxt_block(out + 8, rgba, 0, STB_DXT_HIGHQUAL);
    } else {
        // With the alpha argument set, the encoder writes 16 bytes, the alpha block before the
        // colour block.
        stb_compress_dxt_block(out, rgba, 1, STB_DXT_HIGHQUAL);
    }
}

void decompress_dxt_block(const uint8_t* block, FORMAT f, uint32_t pixels[16])
{
    if (f == FMT_DXT1) {
        decode_colour_block(block, true, pixels);
        return;
    }
    // Colour must be decoded first, since it writes whole pixels and would overwrite alpha set
    // earlier.
    decode_colour_block(block + 8, false, pixels);
    if (is_explicit_alpha(f)) {
        for (int i = 0; i < 16; ++i) {
            int nibble = (block[i / 2] >> (4 * (i % 2))) & 15;
            set_alpha(&pixels[i], nibble * 17);
        }
    } else {
        decode_interpolated_alpha(block, pixels);
    }
}

void compress_dxt(const IMAGE& src, FORMAT f, std::vector<uint8_t>* out)
{
    // Must not be zero, as the pitch is divided by it below; f has to be a block format.
    const int block_bytes = int(format_block_bytes(f));
    const UINT width = UINT(src.width > 0 ? src.width : 0), height = UINT(src.height > 0 ? src.height : 0);
    const int blocks_x = int(format_pitch(f, width)) / block_bytes;
    const int blocks_y = int(format_rows(f, height));
    out->assign(format_level_size(f, width, height), 0);
    if (src.width <= 0 || src.height <= 0) {
        return;
    }
    uint8_t* dst = out->data();
    uint32_t pixels[16];
    for (int by = 0; by < blocks_y; ++by) {
        for (int bx = 0; bx < blocks_x; ++bx) {
            for (int i = 0; i < 16; ++i) {
                int x = bx * 4 + i % 4, y = by * 4 + i / 4;
                // Blocks that reach past the edge repeat the last column or row. At width 5 the
                // second block reads column 4 four times.
                pixels[i] = src.at(x < src.width ? x : src.width - 1, y < src.height ? y : src.height - 1);
            }
            compress_dxt_block(pixels, f, dst);
            dst += block_bytes;
        }
    }
}

bool decompress_dxt(const void* data, size_t size, int width, int height, FORMAT f, IMAGE* out)
{
    const int block_bytes = int(format_block_bytes(f));
    // The sides are checked before format_level_size is called, so a negative or oversized value
    // never reaches the size calculation. On failure out is left untouched.
    if (block_bytes == 0 || width <= 0 || height <= 0 || width > MAX_IMAGE_SIDE || height > MAX_IMAGE_SIDE ||
        size < format_level_size(f, UINT(width), UINT(height))) {
        return false;
    }
    out->resize(width, height);
    const int blocks_x = int(format_pitch(f, UINT(width))) / block_bytes;
    const int blocks_y = int(format_rows(f, UINT(height)));
    const uint8_t* block = static_cast<const uint8_t*>(data);
    uint32_t pixels[16];
    for (int by = 0; by < blocks_y; ++by) {
        for (int bx = 0; bx < blocks_x; ++bx, block += block_bytes) {
            decompress_dxt_block(block, f, pixels);
            for (int i = 0; i < 16; ++i) {
                int x = bx * 4 + i % 4, y = by * 4 + i / 4;
                // Drops the padding pixels of blocks that reach past the right or bottom edge.
                if (x < width && y < height) {
                    out->pixels[size_t(y) * size_t(width) + size_t(x)] = pixels[i];
                }
            }
        }
    }
    out->has_alpha = false;
    for (uint32_t p : out->pixels) {
        out->has_alpha = out->has_alpha || p >> 24 != 0xFF;
    }
    // The formats other than DXT1 are marked as having alpha even if every pixel is opaque.
    out->has_alpha = out->has_alpha || f != FMT_DXT1;
    return true;
}

}  // namespace platform
