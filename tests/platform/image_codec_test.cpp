/*
 * Checks the path from image files to texture levels: decoding, writing, scaling, mip building and
 * conversion to pixel formats. Small BMP and TGA files are assembled byte by byte in memory, so
 * the decoder is tested against known layouts and not only against the platform's own writers.
 * Decoded images hold 0xAARRGGBB pixels, top row first, and the later tests feed such images to
 * the scaling, mip and format functions. Failure cases hold a LOG_CAPTURE, mostly to count the
 * lines a refusal logs.
 */
#include "platform/image_codec.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/log_capture.h"
#include "support/test_support.h"

using platform::IMAGE;
using platform::FORMAT;

namespace {

// Sets the fields directly, so the caller must pass exactly w * h pixels, top row first. Nothing
// here checks that.
IMAGE make_image(int w, int h, const std::vector<uint32_t>& pixels, bool alpha = false)
{
    IMAGE image;
    image.width = w;
    image.height = h;
    image.has_alpha = alpha;
    image.pixels = pixels;
    return image;
}

// A grid where every pixel names its own position: 0xFF, x, y, 0x40.
IMAGE numbered_image(int w, int h)
{
    IMAGE image;
    image.resize(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Column and row get eight bits each, so sides up to 256 keep every pixel distinct. A
            // wrong pixel in a failed comparison then tells where it was taken from.
            image.pixels[size_t(y * w + x)] = 0xFF000000u | uint32_t(x) << 16 | uint32_t(y) << 8 | 0x40;
        }
    }
    return image;
}

// Appends the low 16 bits, low byte first, as BMP and TGA headers store them. Higher bits are
// dropped, which put32 relies on when it passes its whole value for the lower half.
void put16(std::string* s, uint32_t v)
{
    s->push_back(char(v));
    s->push_back(char(v >> 8));
}

void put32(std::string* s, uint32_t v)
{
    put16(s, v);
    put16(s, v >> 16);
}

// A 24-bit bottom-up BMP the way paint programs write it, rows padded to 4 bytes.
std::string bmp24(const IMAGE& image)
{
    // Rounds the row up to a multiple of 4 bytes: 3 pixels are 9 bytes and give (9 + 3) / 4 * 4 =
    // 12, while 8 pixels are 24 bytes and stay 24.
    int row = (image.width * 3 + 3) / 4 * 4;
    std::string s = "BM";
    // The pixels start at byte 54, after a file header of 14 bytes and an info header of 40.
    put32(&s, uint32_t(54 + row * image.height));
    put32(&s, 0);
    put32(&s, 54);
    put32(&s, 40);
    put32(&s, uint32_t(image.width));
    // A positive height means that the bottom row is stored first, which the row loop below has to
    // match.
    put32(&s, uint32_t(image.height));
    put16(&s, 1);
    put16(&s, 24);
    // Six zero fields close the info header. The first is the compression, where zero means plain
    // pixels; the others may be zero for a 24-bit image.
    for (int i = 0; i < 6; ++i) {
        put32(&s, 0);
    }
    for (int y = image.height - 1; y >= 0; --y) {
        for (int x = 0; x < image.width; ++x) {
            uint32_t p = image.at(x, y);
            // The low byte of 0xAARRGGBB is blue, so shifting by 0, 8 and 16 gives the B, G, R
            // order of the file. Alpha is dropped.
            s.push_back(char(p));
            s.push_back(char(p >> 8));
            s.push_back(char(p >> 16));
        }
        s.append(size_t(row - image.width * 3), '\0');
    }
    return s;
}

// An uncompressed true-colour TGA of 24 or 32 bits, stored bottom-up unless top_down.
std::string tga(const IMAGE& image, int bits, bool top_down)
{
    // The header comes to 18 bytes: no ID text, no colour map, type 2 for plain true colour, nine
    // zero bytes for colour map and origin, then width, height, depth and descriptor. The
    // broken-file test cuts at these offsets.
    std::string s;
    s.push_back(0);
    s.push_back(0);
    s.push_back(2);
    s.append(9, '\0');
    put16(&s, uint32_t(image.width));
    put16(&s, uint32_t(image.height));
    s.push_back(char(bits));
    // The low four bits of the descriptor give the number of alpha bits, and 0x20 says that the
    // top row is stored first.
    s.push_back(char((bits == 32 ? 8 : 0) | (top_down ? 0x20 : 0)));
    for (int i = 0; i < image.height; ++i) {
        int y = top_down ? i : image.height - 1 - i;
        for (int x = 0; x < image.width; ++x) {
            uint32_t p = image.at(x, y);
            for (int b = 0; b < bits / 8; ++b) {
                s.push_back(char(p >> (8 * b)));
            }
        }
    }
    return s;
}

// Decodes from memory and checks the outcome against expect_ok. The image is returned even after a
// failure, so a caller that reads its pixels should first be sure of its size.
IMAGE decode(const std::string& bytes, bool expect_ok = true)
{
    IMAGE out;
    EXPECT_EQ(platform::decode_image_memory(bytes.data(), bytes.size(), "fixture", &out), expect_ok);
    return out;
}

// The alphas are mixed, including 0, so losing or keeping alpha shows up. The width of 3 makes a
// 24-bit BMP row end in three padding bytes, which a decoder that ignores padding would take for
// pixels.
const IMAGE kColours = make_image(3, 2, {0x80FF0000u, 0xFF00FF00u, 0x000000FFu,   //
                                         0xFF123456u, 0x40ABCDEFu, 0xFFFFFFFFu}, true);

}  // namespace

TEST(ImageDecode, BmpWithoutAlphaGivesOpaquePixelsTopRowFirst)
{
    IMAGE out = decode(bmp24(kColours));
    ASSERT_EQ(out.width, 3);
    ASSERT_EQ(out.height, 2);
    EXPECT_FALSE(out.has_alpha);
    for (size_t i = 0; i < 6; ++i) {
        // The source alphas of 0x80, 0 and 0x40 never reach the file, so every decoded pixel must
        // be opaque.
        EXPECT_EQ(out.pixels[i], kColours.pixels[i] | 0xFF000000u) << i;
    }
}

TEST(ImageDecode, TgaKeepsItsAlphaInEitherRowOrder)
{
    for (bool top_down : {false, true}) {
        IMAGE out = decode(tga(kColours, 32, top_down));
        EXPECT_TRUE(out.has_alpha);
        EXPECT_EQ(out.pixels, kColours.pixels) << "top_down " << top_down;
    }
    IMAGE opaque = decode(tga(kColours, 24, false));
    EXPECT_FALSE(opaque.has_alpha);
    // Pixel (1, 1) is 0x40ABCDEF in the source. Its alpha is not stored at 24 bits and reads as
    // 0xFF.
    EXPECT_EQ(opaque.at(1, 1), 0xFFABCDEFu);
}

TEST(ImageDecode, PalettedBmpReadsThroughItsPalette)
{
    // 3 x 2, 8 bits a pixel, a palette of 2 entries (B, G, R, 0), rows padded to 4.
    std::string s = "BM";
    // The file size adds up as 14 + 40 header bytes, 8 for two palette entries and 8 for two
    // padded rows. The pixel offset further down is the same sum without the rows.
    put32(&s, 14 + 40 + 8 + 8);
    put32(&s, 0);
    put32(&s, 14 + 40 + 8);
    put32(&s, 40);
    put32(&s, 3);
    put32(&s, 2);
    put16(&s, 1);
    put16(&s, 8);
    put32(&s, 0);
    put32(&s, 8);
    put32(&s, 0);
    put32(&s, 0);
    put32(&s, 2);
    put32(&s, 0);
    // The length is passed because the text contains zero bytes, which would otherwise end it
    // early. Entry 0 reads B 0x10, G 0x20, R 0x30 and becomes 0xFF302010; entry 1 becomes
    // 0xFFD0E0F0.
    s += std::string("\x10\x20\x30\x00\xF0\xE0\xD0\x00", 8);
    s += std::string("\x00\x01\x00\x00", 4);  // bottom row
    s += std::string("\x01\x01\x00\x00", 4);  // top row
    IMAGE out = decode(s);
    EXPECT_FALSE(out.has_alpha);
    EXPECT_EQ(out.pixels, (std::vector<uint32_t>{0xFFD0E0F0u, 0xFFD0E0F0u, 0xFF302010u,  //
                                                 0xFF302010u, 0xFFD0E0F0u, 0xFF302010u}));
    kt_test::LOG_CAPTURE log;
    // The top row is stored last, so losing 3 bytes removes its padding and two of its three
    // pixels. The decoder has to refuse the file and not fill in the gap.
    decode(s.substr(0, s.size() - 3), false);
}

TEST(ImageDecode, GamePathInAnyCaseFindsTheFile)
{
    std::string dir = kt_test::make_temp_folder("image");
    kt_test::write_file(dir + "/Tex/Rock.bmp", bmp24(kColours));
    IMAGE out;
    ASSERT_TRUE(platform::decode_image_file((dir + "\\TEX\\rock.BMP").c_str(), &out));
    EXPECT_EQ(out.at(2, 1), 0xFFFFFFFFu);
}

TEST(ImageDecode, WrittenFilesReadBackTheSame)
{
    std::string dir = kt_test::make_temp_folder("image");
    using WRITER = bool (*)(const char*, const IMAGE&);
    // The casts give the three writers one common function type, so a single loop covers them.
    for (WRITER write : {WRITER(platform::write_png_image), WRITER(platform::write_bmp_image),
                         WRITER(platform::write_tga_image)}) {
        for (bool alpha : {false, true}) {
            IMAGE source = kColours;
            source.has_alpha = alpha;
            // The three formats share this name, so the extension gives no hint and the decoder
            // has to recognise each file by its content.
            std::string path = dir + "/out.img";
            ASSERT_TRUE(write(path.c_str(), source));
            IMAGE back;
            ASSERT_TRUE(platform::decode_image_file(path.c_str(), &back));
            EXPECT_EQ(back.has_alpha, alpha);
            for (size_t i = 0; i < 6; ++i) {
                // With has_alpha off, a writer must not let the stored alphas through: 0x80FF0000
                // has to come back as 0xFFFF0000.
                EXPECT_EQ(back.pixels[i], alpha ? source.pixels[i] : source.pixels[i] | 0xFF000000u);
            }
        }
    }
}

TEST(ImageDecode, ScreenshotPngTakesEitherChannelOrderAndFlipsBottomUpRows)
{
    std::string dir = kt_test::make_temp_folder("image");
    const uint8_t bgra[2][8] = {{1, 2, 3, 255, 4, 5, 6, 255}, {7, 8, 9, 255, 10, 11, 12, 128}};  // bottom row first
    std::string path = dir + "/shot.png";
    // The 8 is the bytes from one row to the next, two pixels of four bytes. The last argument
    // flips the rows, so the second stored row ends up on top: its first pixel 7, 8, 9 in B, G, R
    // order reads back as 0xFF090807.
    ASSERT_TRUE(platform::write_png(path.c_str(), 2, 2, bgra, 8, platform::CHANNEL_ORDER::BGRA, true));
    IMAGE back;
    ASSERT_TRUE(platform::decode_image_file(path.c_str(), &back));
    EXPECT_EQ(back.at(0, 0), 0xFF090807u);
    EXPECT_EQ(back.at(1, 0), 0x800C0B0Au);
    EXPECT_EQ(back.at(0, 1), 0xFF030201u);
    // The same bytes read as R, G, B and without the flip: the first stored pixel stays on top and
    // 1, 2, 3 becomes 0xFF010203.
    ASSERT_TRUE(platform::write_png(path.c_str(), 2, 2, bgra, 8, platform::CHANNEL_ORDER::RGBA));
    ASSERT_TRUE(platform::decode_image_file(path.c_str(), &back));
    EXPECT_EQ(back.at(0, 0), 0xFF010203u);
}

TEST(ImageDecode, BrokenFilesFailWithOneLineNamingTheFile)
{
    std::string bmp = bmp24(numbered_image(8, 8));
    std::string huge = bmp;
    // The width sits at byte 18, low byte first. 0x40, 0x42, 0x0F and the fourth byte, still zero,
    // make 0x000F4240 = 1000000.
    huge[18] = char(0x40), huge[19] = char(0x42), huge[20] = char(0x0F);  // 1000000 pixels wide
    std::string zero_wide = bmp;
    std::memset(&zero_wide[18], 0, 4);
    std::string tga_rle = tga(kColours, 24, false).substr(0, 18);
    tga_rle[2] = 10;
    // In 0x85 the high bit marks a run and the low seven bits hold the count less one, so 5 means
    // 6 pixels, the whole 3 x 2 image.
    tga_rle += "\x85\x01";  // a run of all 6 pixels, but only one byte of its 3-byte colour
    struct CASE {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"garbage", "this is not an image at all, just some words"},
        {"header cut", bmp.substr(0, 20)},
        {"bmp pixels cut", bmp.substr(0, bmp.size() - 10)},
        {"tga pixels cut", tga(kColours, 32, false).substr(0, 30)},
        {"tga run cut", tga_rle},
        {"absurd width", huge},
        {"zero width", zero_wide},
    };
    for (const CASE& c : cases) {
        // A new capture for each case keeps the count below to the lines of this one decode.
        kt_test::LOG_CAPTURE log;
        IMAGE out;
        EXPECT_FALSE(platform::decode_image_memory(c.bytes.data(), c.bytes.size(), "Tex\\broken.bmp", &out)) << c.what;
        // A failed decode must not hand out half an image, even where part of the pixels was
        // readable, as in the cut files.
        EXPECT_TRUE(out.pixels.empty()) << c.what;
        ASSERT_EQ(log.get().size(), 1u) << c.what;
        EXPECT_NE(log.get()[0].find("Tex\\broken.bmp"), std::string::npos) << log.get()[0];
    }
    kt_test::LOG_CAPTURE log;
    IMAGE out;
    EXPECT_FALSE(platform::decode_image_file("/no/such/folder/none.tga", &out));
    EXPECT_EQ(log.get().size(), 1u);
}

TEST(ImageScale, PowersOfTwoRoundUp)
{
    // Exact powers stay as they are, and 0 gives 1, so a scaled side never becomes empty.
    const int cases[][2] = {{0, 1}, {1, 1}, {2, 2}, {3, 4}, {17, 32}, {1024, 1024}, {1025, 2048}};
    for (const auto& c : cases) {
        EXPECT_EQ(platform::round_up_power_of_two(c[0]), c[1]) << c[0];
    }
}

TEST(ImageScale, PointFilterTakesThePixelUnderEachCentre)
{
    IMAGE out = platform::round_up_to_power_of_two(numbered_image(5, 3));
    ASSERT_EQ(out.width, 8);
    ASSERT_EQ(out.height, 4);
    // The source column is (x + 0.5) * 5 / 8 rounded down: x = 1 gives 0.94 and takes column 0, x
    // = 3 gives 2.19 and takes column 2. Rows follow the same rule with 3 / 4.
    const int columns[8] = {0, 0, 1, 2, 2, 3, 4, 4};
    const int rows[4] = {0, 1, 1, 2};
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(out.at(x, y), numbered_image(5, 3).at(columns[x], rows[y])) << x << "," << y;
        }
    }
    IMAGE already = numbered_image(4, 2);
    EXPECT_EQ(platform::round_up_to_power_of_two(already).pixels, already.pixels);
    IMAGE shrunk = platform::resize_point(numbered_image(4, 4), 2, 2);
    // Halving puts the first centre at 0.5 * 2 = 1, so pixel (1, 1) is taken and not (0, 0).
    EXPECT_EQ(shrunk.at(0, 0), numbered_image(4, 4).at(1, 1));
    EXPECT_EQ(shrunk.at(1, 1), numbered_image(4, 4).at(3, 3));
}

TEST(ImageMips, ChainHalvesEachSideDownToOnePixel)
{
    std::vector<IMAGE> chain = platform::build_mip_chain(numbered_image(8, 2), 0);
    // The height reaches 1 first and stays there while the width goes on halving.
    const int sizes[][2] = {{8, 2}, {4, 1}, {2, 1}, {1, 1}};
    ASSERT_EQ(chain.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(chain[i].width, sizes[i][0]);
        EXPECT_EQ(chain[i].height, sizes[i][1]);
    }
    // A count of 0 above asks for the full chain. Other counts limit it, and one beyond the last
    // level, such as 99, is cut to the four that exist.
    EXPECT_EQ(platform::build_mip_chain(numbered_image(8, 2), 2).size(), 2u);
    EXPECT_EQ(platform::build_mip_chain(numbered_image(8, 2), 99).size(), 4u);
}

TEST(ImageMips, BoxFilterAveragesEveryChannelWithRounding)
{
    // Red averages (10 + 20 + 30 + 41) / 4 = 25.25, giving 25 (0x19), and alpha 3 * 255 / 4 =
    // 191.25, giving 191 (0xBF). The transparent pixel counts as much as the others: colour is not
    // weighted by alpha.
    IMAGE square = make_image(2, 2, {0x000A0000u, 0xFF140000u, 0xFF1E0000u, 0xFF290001u}, true);
    EXPECT_EQ(platform::box_half(square).pixels, std::vector<uint32_t>{0xBF190000u});
    // A one-pixel-high level averages pairs.
    IMAGE row = make_image(4, 1, {0xFF000000u, 0xFF0000FFu, 0x00FFFFFFu, 0x00FFFFFDu});
    // Halves round up: (0 + 255) / 2 = 127.5 becomes 128 (0x80).
    EXPECT_EQ(platform::box_half(row).pixels, (std::vector<uint32_t>{0xFF000080u, 0x00FFFFFEu}));
}

TEST(PixelConvert, EachFormatStoresAndReadsBackItsBits)
{
    // Each case encodes one pixel, compares the stored bytes, lowest first, and decodes them
    // again. For R5G6B5 the pixel 0x80FF8040 gives red 31, green 32 and blue 8, which is 0xFC08.
    // Reading back repeats the top bits in the low ones, so blue 8 becomes 0x42. The L8 value 0x96
    // is 150, a weighted brightness, where a plain mean would give 149.
    struct CASE {
        FORMAT format;
        uint32_t pixel;
        std::vector<uint8_t> bytes;
        uint32_t back;
    } cases[] = {
        {platform::FMT_A8R8G8B8, 0x80FF8040u, {0x40, 0x80, 0xFF, 0x80}, 0x80FF8040u},
        {platform::FMT_X8R8G8B8, 0x80FF8040u, {0x40, 0x80, 0xFF, 0xFF}, 0xFFFF8040u},
        {platform::FMT_R8G8B8, 0x80FF8040u, {0x40, 0x80, 0xFF}, 0xFFFF8040u},
        {platform::FMT_R5G6B5, 0x80FF8040u, {0x08, 0xFC}, 0xFFFF8242u},
        {platform::FMT_X1R5G5B5, 0x80FF8040u, {0x08, 0xFE}, 0xFFFF8442u},
        {platform::FMT_A1R5G5B5, 0x80FF8040u, {0x08, 0xFE}, 0xFFFF8442u},
        {platform::FMT_A1R5G5B5, 0x7FFF8040u, {0x08, 0x7E}, 0x00FF8442u},
        {platform::FMT_A4R4G4B4, 0x80FF8040u, {0x84, 0x8F}, 0x88FF8844u},
        {platform::FMT_X4R4G4B4, 0x80FF8040u, {0x84, 0xFF}, 0xFFFF8844u},
        {platform::FMT_R3G3B2, 0x80FF8040u, {0xF1}, 0xFFFF9255u},
        {platform::FMT_A8R3G3B2, 0x80FF8040u, {0xF1, 0x80}, 0x80FF9255u},
        {platform::FMT_A8, 0x80FF8040u, {0x80}, 0x80000000u},
        {platform::FMT_L8, 0x80FF8040u, {0x96}, 0xFF969696u},
        {platform::FMT_A8L8, 0x80FF8040u, {0x96, 0x80}, 0x80969696u},
        {platform::FMT_A4L4, 0x80FF8040u, {0x89}, 0x88999999u},
        {platform::FMT_R5G6B5, 0x00FFFFFFu, {0xFF, 0xFF}, 0xFFFFFFFFu},
        {platform::FMT_A4R4G4B4, 0x00000000u, {0x00, 0x00}, 0x00000000u},
    };
    for (const CASE& c : cases) {
        std::vector<uint8_t> bytes;
        // The image is made with has_alpha off, yet the alpha formats expect the pixel's own
        // alpha, so encode_level must take it from the pixel and not from that flag.
        ASSERT_TRUE(platform::encode_level(make_image(1, 1, {c.pixel}), c.format, &bytes));
        EXPECT_EQ(bytes, c.bytes) << "format " << unsigned(c.format);
        IMAGE back;
        ASSERT_TRUE(platform::decode_level(bytes.data(), bytes.size(), 1, 1, c.format, &back));
        EXPECT_EQ(back.pixels[0], c.back) << "format " << unsigned(c.format);
    }
}

TEST(PixelConvert, FormatsNotMadeFromImagesAndShortLevelsAreRefused)
{
    EXPECT_TRUE(platform::can_encode(platform::FMT_DXT5));
    for (FORMAT f : {platform::FMT_P8, platform::FMT_D16, platform::FMT_V8U8, platform::FMT_UNKNOWN}) {
        kt_test::LOG_CAPTURE log;
        std::vector<uint8_t> bytes;
        EXPECT_FALSE(platform::can_encode(f));
        EXPECT_FALSE(platform::encode_level(numbered_image(2, 2), f, &bytes));
        // One line for both calls together: the encode reports its refusal once, and asking
        // can_encode adds nothing.
        EXPECT_EQ(log.get().size(), 1u);
    }
    kt_test::LOG_CAPTURE log;
    // 7 bytes are one short of both levels asked for: 2 x 2 pixels of 2 bytes need 8, and so does
    // the single DXT1 block of a 4 x 4 level.
    std::vector<uint8_t> short_level(2 * 2 * 2 - 1);
    IMAGE out;
    EXPECT_FALSE(platform::decode_level(short_level.data(), short_level.size(), 2, 2, platform::FMT_R5G6B5, &out));
    EXPECT_FALSE(platform::decode_level(short_level.data(), short_level.size(), 4, 4, platform::FMT_DXT1, &out));
    EXPECT_EQ(log.get().size(), 2u);
}

TEST(TextureImage, LoadedImageBecomesPowerOfTwoLevelsInItsFormat)
{
    std::string dir = kt_test::make_temp_folder("image");
    kt_test::write_file(dir + "/sky.bmp", bmp24(numbered_image(3, 3)));
    platform::TEXTURE_IMAGE tex;
    // The zeros for width and height take the size from the image, rounded up to powers of two,
    // here 3 to 4. The later zero asks for the full chain of levels.
    ASSERT_TRUE(platform::load_texture_image((dir + "/SKY.BMP").c_str(), 0, 0, platform::FMT_DXT1, 0, &tex));
    EXPECT_EQ(tex.width, 4);
    EXPECT_EQ(tex.height, 4);
    EXPECT_FALSE(tex.source_has_alpha);
    ASSERT_EQ(tex.levels.size(), 3u);
    for (const auto& level : tex.levels) {
        // Levels of 4 x 4, 2 x 2 and 1 x 1 pixels each fill one DXT1 block of 8 bytes, since a
        // block is the smallest unit stored.
        EXPECT_EQ(level.size(), 8u);
    }

    IMAGE big = numbered_image(200, 100);
    ASSERT_TRUE(platform::make_texture_image(big, 0, 0, platform::FMT_R5G6B5, 0, "big", &tex));
    EXPECT_EQ(tex.width, 256);
    EXPECT_EQ(tex.height, 128);
    // The longer side decides the number of levels: 256 halves eight times down to 1, which makes
    // nine. The last is a single pixel of 2 bytes.
    ASSERT_EQ(tex.levels.size(), 9u);
    EXPECT_EQ(tex.levels[0].size(), 256u * 128 * 2);
    EXPECT_EQ(tex.levels[8].size(), 2u);

    // An explicit size is used as given, even though it shrinks the image and changes its
    // proportions. For this image an unknown format resolves to X8R8G8B8.
    ASSERT_TRUE(platform::make_texture_image(big, 64, 64, platform::FMT_UNKNOWN, 1, "big", &tex));
    EXPECT_EQ(tex.format, platform::FMT_X8R8G8B8);
    EXPECT_EQ(tex.levels.size(), 1u);
    EXPECT_EQ(tex.levels[0].size(), 64u * 64 * 4);

    kt_test::LOG_CAPTURE log;
    EXPECT_FALSE(platform::make_texture_image(big, 0, 0, platform::FMT_P8, 0, "big", &tex));
    // tex still held the level from the call before, so this shows that a refusal clears the old
    // result.
    EXPECT_TRUE(tex.levels.empty());
    EXPECT_EQ(log.get().size(), 1u);
}

TEST(TextureImage, RefilterRebuildsLowerLevelsFromTheTop)
{
    IMAGE top = numbered_image(4, 4);
    std::vector<std::vector<uint8_t>> levels(3);
    platform::encode_level(top, platform::FMT_A8R8G8B8, &levels[0]);
    // The lower levels get their right sizes but a filler value, so the comparison fails if
    // refilter_levels leaves one untouched.
    levels[1].assign(2 * 2 * 4, 0xEE);
    levels[2].assign(4, 0xEE);
    ASSERT_TRUE(platform::refilter_levels(platform::FMT_A8R8G8B8, 4, 4, &levels));
    std::vector<uint8_t> expected;
    platform::encode_level(platform::box_half(top), platform::FMT_A8R8G8B8, &expected);
    EXPECT_EQ(levels[1], expected);
    // The last level is the top halved twice. A8R8G8B8 stores each channel in full, so encoding
    // between the steps loses nothing and the bytes can be compared exactly.
    platform::encode_level(platform::box_half(platform::box_half(top)), platform::FMT_A8R8G8B8, &expected);
    EXPECT_EQ(levels[2], expected);
}
