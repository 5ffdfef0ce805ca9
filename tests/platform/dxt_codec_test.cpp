/*
 * Checks the DXT block decoder against hand-packed blocks, and the compressor by encoding images
 * and decoding them again. The decode tests build colour and alpha blocks bit by bit, so their
 * expected pixels depend on no encoder. The encode tests send an IMAGE through compress_dxt and
 * decompress_dxt and judge what comes back: exactly for solid colours, within error bounds for
 * smooth ones. Pixels are 0xAARRGGBB words throughout.
 */
#include "platform/dxt_codec.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/image_codec.h"

using platform::IMAGE;
using platform::FORMAT;

namespace {

// A colour block of two 5:6:5 end points and 16 two-bit indices, pixel 0 lowest.
std::vector<uint8_t> colour_block(uint16_t c0, uint16_t c1, const int indices[16])
{
    // Pixel i owns bits 2i and 2i+1, so an index above 3 would spill into the next pixel.
    // kFirstFour packs to 1<<2 | 2<<4 | 3<<6 = 0xE4, stored low byte first as E4 00 00 00.
    uint32_t bits = 0;
    for (int i = 0; i < 16; ++i) {
        bits |= uint32_t(indices[i]) << (2 * i);
    }
    return {uint8_t(c0), uint8_t(c0 >> 8), uint8_t(c1), uint8_t(c1 >> 8),
            uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16), uint8_t(bits >> 24)};
}

// The alpha half of a DXT5 block: two end points, then 16 three-bit indices, pixel 0 lowest. The
// 48 index bits need a 64-bit accumulator and leave as six bytes, low byte first. Indices must
// stay in 0 to 7.
std::vector<uint8_t> alpha_block(uint8_t a0, uint8_t a1, const int indices[16])
{
    uint64_t bits = 0;
    for (int i = 0; i < 16; ++i) {
        bits |= uint64_t(indices[i]) << (3 * i);
    }
    std::vector<uint8_t> block = {a0, a1};
    for (int i = 0; i < 6; ++i) {
        block.push_back(uint8_t(bits >> (8 * i)));
    }
    return block;
}

// The twelve entries not listed are zero, so pixels 4 to 15 show the first end point.
const int kFirstFour[16] = {0, 1, 2, 3};

// Smooth colour and alpha ramps, the kind of content the compressor sees in terrain.
IMAGE gradient(int w, int h)
{
    IMAGE image;
    image.resize(w, h);
    image.has_alpha = true;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Both sides must be at least 2, since the ramps divide by h - 1 and w - 1. At 64 x 64
            // red runs from 0 to 255, green stays within 30 to 226 and blue within 60 to 123, so
            // no channel overflows into its neighbour.
            uint32_t a = uint32_t(255 * y / (h - 1)), r = uint32_t(255 * x / (w - 1));
            uint32_t g = uint32_t(128 + 100 * (x - y) / w), b = uint32_t(60 + (x + y) / 2);
            image.pixels[size_t(y * w + x)] = a << 24 | r << 16 | g << 8 | b;
        }
    }
    return image;
}

struct ERRORS {
    double mean = 0;
    int max = 0;
};

// Compares one channel, picked by shift: 0 blue, 8 green, 16 red, 24 alpha. The mean field holds
// the running sum until the division at the end. Image a must not be empty, and b needs at least
// as many pixels as a.
ERRORS compare(const IMAGE& a, const IMAGE& b, int shift)
{
    ERRORS e;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        int d = std::abs(int((a.pixels[i] >> shift) & 255) - int((b.pixels[i] >> shift) & 255));
        e.mean += d;
        e.max = d > e.max ? d : e.max;
    }
    e.mean /= double(a.pixels.size());
    return e;
}

// Also checks that the compressed size agrees with format_level_size, which matters for sides that
// are not multiples of four. The checks are EXPECT, so a failure is reported and the caller still
// gets an image.
IMAGE round_trip(const IMAGE& src, FORMAT f)
{
    std::vector<uint8_t> bytes;
    platform::compress_dxt(src, f, &bytes);
    EXPECT_EQ(bytes.size(), platform::format_level_size(f, src.width, src.height));
    IMAGE back;
    EXPECT_TRUE(platform::decompress_dxt(bytes.data(), bytes.size(), src.width, src.height, f, &back));
    return back;
}

}  // namespace

TEST(DxtDecode, FourColourBlockInterpolatesThirds)
{
    // As numbers 0xF800 is above 0x001F, which selects four colours. Index 2 is two thirds red and
    // one third blue: 2 * 255 / 3 = 170 (0xAA) and 255 / 3 = 85 (0x55). Index 3 swaps the weights.
    std::vector<uint8_t> block = colour_block(0xF800, 0x001F, kFirstFour);  // red > blue
    uint32_t pixels[16];
    platform::decompress_dxt_block(block.data(), platform::FMT_DXT1, pixels);
    EXPECT_EQ(pixels[0], 0xFFFF0000u);
    EXPECT_EQ(pixels[1], 0xFF0000FFu);
    EXPECT_EQ(pixels[2], 0xFFAA0055u);
    EXPECT_EQ(pixels[3], 0xFF5500AAu);
    EXPECT_EQ(pixels[15], 0xFFFF0000u);
}

TEST(DxtDecode, ThreeColourModeOnlyForDxt1)
{
    // Swapping the end points makes the first the smaller, so DXT1 has only three colours: index 2
    // is the midpoint, 127.5 rounded up to 0x80, and index 3 is transparent black.
    std::vector<uint8_t> colours = colour_block(0x001F, 0xF800, kFirstFour);  // blue <= red
    uint32_t pixels[16];
    platform::decompress_dxt_block(colours.data(), platform::FMT_DXT1, pixels);
    EXPECT_EQ(pixels[2], 0xFF800080u);
    EXPECT_EQ(pixels[3], 0x00000000u);

    // The same colour block in DXT5 still interpolates thirds.
    const int zero[16] = {};
    std::vector<uint8_t> dxt5 = alpha_block(255, 255, zero);
    dxt5.insert(dxt5.end(), colours.begin(), colours.end());
    platform::decompress_dxt_block(dxt5.data(), platform::FMT_DXT5, pixels);
    EXPECT_EQ(pixels[2], 0xFF5500AAu);
    EXPECT_EQ(pixels[3], 0xFFAA0055u);
}

TEST(DxtDecode, AlphaBlockInBothModes)
{
    const int indices[16] = {0, 1, 2, 7, 6};
    const int zero[16] = {};
    std::vector<uint8_t> colours = colour_block(0xFFFF, 0xFFFF, zero);
    // The expected alphas follow the order of indices: 0, 1, 2, 7, 6. With a0 above a1 the steps
    // are sevenths: index 2 is 6 * 255 / 7 = 219, index 7 is 255 / 7 = 36, index 6 is 2 * 255 / 7
    // = 73. Otherwise they are fifths, index 2 being 255 / 5 = 51, while 6 and 7 mean 0 and 255.
    struct CASE {
        uint8_t a0, a1;
        int expected[5];
    } cases[] = {
        {255, 0, {255, 0, 219, 36, 73}},   // eight alphas
        {0, 255, {0, 255, 51, 255, 0}},    // six alphas, then 0 and 255
    };
    for (const CASE& c : cases) {
        std::vector<uint8_t> block = alpha_block(c.a0, c.a1, indices);
        block.insert(block.end(), colours.begin(), colours.end());
        uint32_t pixels[16];
        platform::decompress_dxt_block(block.data(), platform::FMT_DXT5, pixels);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(int(pixels[i] >> 24), c.expected[i]) << "a0 " << int(c.a0) << " pixel " << i;
            EXPECT_EQ(pixels[i] & 0xFFFFFFu, 0xFFFFFFu);
        }
    }
}

TEST(DxtDecode, ShortDataIsRefused)
{
    // An 8 x 4 DXT1 image takes two blocks of 8 bytes, one more byte than there is. A single DXT5
    // pixel still takes a whole 16-byte block. One DXT1 block fits, and the 7 bytes left over are
    // no error.
    std::vector<uint8_t> bytes(15);
    IMAGE out;
    EXPECT_FALSE(platform::decompress_dxt(bytes.data(), bytes.size(), 8, 4, platform::FMT_DXT1, &out));
    EXPECT_FALSE(platform::decompress_dxt(bytes.data(), bytes.size(), 1, 1, platform::FMT_DXT5, &out));
    EXPECT_TRUE(platform::decompress_dxt(bytes.data(), bytes.size(), 1, 1, platform::FMT_DXT1, &out));
}

TEST(DxtEncode, SolidColourBlocksComeBackExactly)
{
    // Colours that 5:6:5 holds exactly, and any alpha for the alpha formats.
    for (uint32_t colour : {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF848242u, 0xFFFFFFFFu, 0xFF000000u}) {
        IMAGE solid;
        solid.resize(8, 4, colour);
        EXPECT_EQ(round_trip(solid, platform::FMT_DXT1).pixels, solid.pixels) << std::hex << colour;
        // DXT5 stores alpha end points as full bytes, so 0x4D survives. DXT3 keeps four bits a
        // pixel, so its alpha below has to be a repeated digit such as 0x88.
        solid.resize(8, 4, (colour & 0xFFFFFFu) | 0x4D000000u);
        EXPECT_EQ(round_trip(solid, platform::FMT_DXT5).pixels, solid.pixels) << std::hex << colour;
        solid.resize(8, 4, (colour & 0xFFFFFFu) | 0x88000000u);
        EXPECT_EQ(round_trip(solid, platform::FMT_DXT3).pixels, solid.pixels) << std::hex << colour;
    }
}

TEST(DxtEncode, SmoothImagesKeepASmallError)
{
    IMAGE src = gradient(64, 64);
    for (FORMAT f : {platform::FMT_DXT1, platform::FMT_DXT3, platform::FMT_DXT5}) {
        IMAGE back = round_trip(src, f);
        if (f == platform::FMT_DXT1) {
            for (uint32_t& p : src.pixels) {
                p |= 0xFF000000u;  // no transparent pixel below: keep the test about colour
            }
            back = round_trip(src, f);
        }
        for (int shift : {0, 8, 16}) {
            ERRORS e = compare(src, back, shift);
            EXPECT_LT(e.mean, 3.0) << "format " << unsigned(f) << " shift " << shift;
            EXPECT_LE(e.max, 12) << "format " << unsigned(f) << " shift " << shift;
        }
        if (f != platform::FMT_DXT1) {
            EXPECT_LE(compare(src, back, 24).max, f == platform::FMT_DXT3 ? 8 : 4) << unsigned(f);
        }
    }
}

TEST(DxtEncode, Dxt1MakesPixelsBelowHalfAlphaTransparent)
{
    IMAGE src;
    src.resize(4, 4, 0xFFFF0000u);
    src.has_alpha = true;
    for (int i : {1, 6, 11}) {
        // 0x7F is 127, one below the limit of 128. The green must vanish with the alpha, because a
        // transparent DXT1 pixel decodes to zero in all four channels.
        src.pixels[size_t(i)] = 0x7F00FF00u;
    }
    src.pixels[0] = 0x80FF0000u;  // half alpha counts as opaque
    IMAGE back = round_trip(src, platform::FMT_DXT1);
    for (int i = 0; i < 16; ++i) {
        bool transparent = i == 1 || i == 6 || i == 11;
        EXPECT_EQ(back.pixels[size_t(i)], transparent ? 0u : 0xFFFF0000u) << i;
    }
    IMAGE clear;
    clear.resize(4, 4, 0x00123456u);
    EXPECT_EQ(round_trip(clear, platform::FMT_DXT1).pixels, std::vector<uint32_t>(16, 0u));
}

TEST(DxtEncode, SidesNotAMultipleOfFourRepeatTheirEdge)
{
    // 6 x 3: the last column is blue, so the padded second block is blue on its
    // right half only if the edge was repeated (zeros would darken it).
    IMAGE src;
    src.resize(6, 3, 0xFFFF0000u);
    for (int y = 0; y < 3; ++y) {
        src.pixels[size_t(y * 6 + 5)] = 0xFF0000FFu;
    }
    std::vector<uint8_t> bytes;
    platform::compress_dxt(src, platform::FMT_DXT1, &bytes);
    ASSERT_EQ(bytes.size(), 16u);
    // Decoding the same 16 bytes as 8 x 4 makes the padding visible: columns 6 and 7 must repeat
    // column 5, and row 3 must repeat row 2.
    IMAGE padded;
    ASSERT_TRUE(platform::decompress_dxt(bytes.data(), bytes.size(), 8, 4, platform::FMT_DXT1, &padded));
    for (int y = 0; y < 4; ++y) {
        EXPECT_EQ(padded.at(4, y), 0xFFFF0000u) << y;
        for (int x = 5; x < 8; ++x) {
            EXPECT_EQ(padded.at(x, y), 0xFF0000FFu) << x << "," << y;
        }
    }
    IMAGE tiny;
    tiny.resize(2, 1, 0xFF00FF00u);
    EXPECT_EQ(round_trip(tiny, platform::FMT_DXT5).pixels, tiny.pixels);
}
