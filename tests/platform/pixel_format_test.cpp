/*
 * Checks the arithmetic behind pixel formats against numbers worked out by hand: format codes, row
 * pitch, level sizes, mip chain lengths and bytes per pixel or block. The tests share no state and
 * need neither a window nor a device. Most are tables walked by a loop, and a failing row prints
 * its format or size so that it can be told apart.
 */
#include "platform/pixel_format.h"

#include <gtest/gtest.h>
#include <utility>

using platform::FORMAT;


TEST(PixelFormat, NumbersAreTheDeviceFormatNumbers)
{
    EXPECT_EQ(uint32_t(platform::FMT_A8R8G8B8), 21u);
    EXPECT_EQ(uint32_t(platform::FMT_R5G6B5), 23u);
    EXPECT_EQ(uint32_t(platform::FMT_A4R4G4B4), 26u);
    // A block format's number is its name in ASCII, lowest byte first: 44 58 54 31 reads D X T 1.
    EXPECT_EQ(uint32_t(platform::FMT_DXT1), 0x31545844u);
    EXPECT_EQ(uint32_t(platform::FMT_DXT5), 0x35545844u);
}

TEST(PixelFormat, LevelSizesCountWholeBlocks)
{
    struct CASE {
        FORMAT format;
        int width, height;
        // Sides round up to whole 4x4 blocks: 6x6 takes 2x2 blocks of 16 bytes, and 2x1 still
        // takes one. Plain formats have no row padding, so 3x5 at 2 bytes is 30. A format without
        // a known size gives 0.
        size_t bytes;
    } cases[] = {
        {platform::FMT_DXT1, 256, 128, 64 * 32 * 8},
        {platform::FMT_DXT1, 2, 1, 8},
        {platform::FMT_DXT5, 1, 1, 16},
        {platform::FMT_DXT3, 6, 6, 4 * 16},
        {platform::FMT_R5G6B5, 3, 5, 30},
        {platform::FMT_R8G8B8, 2, 2, 12},
        {platform::FMT_A8R8G8B8, 4, 1, 16},
        {platform::FMT_L8, 7, 3, 21},
        {platform::FMT_YUY2, 4, 4, 0},
        {FORMAT(12345), 4, 4, 0},
    };
    for (const CASE& c : cases) {
        EXPECT_EQ(platform::format_level_size(c.format, c.width, c.height), c.bytes)
            << unsigned(c.format) << " " << c.width << "x" << c.height;
    }
    EXPECT_EQ(platform::format_pitch(platform::FMT_DXT1, 256), 64u * 8);
    EXPECT_EQ(platform::format_rows(platform::FMT_DXT1, 2), 1u);
}

TEST(PixelFormat, MipChainsRunDownToOnePixel)
{
    // Width, height, expected levels. The longer side decides and halving rounds down, so 3x3 goes
    // 3, 1 and has two levels.
    const int counts[][3] = {{1, 1, 1}, {256, 128, 9}, {1024, 1024, 11}, {1, 8, 4}, {3, 3, 2}};
    for (const auto& c : counts) {
        EXPECT_EQ(platform::full_mip_count(c[0], c[1]), c[2]) << c[0] << "x" << c[1];
    }
    EXPECT_EQ(platform::mip_side(256, 3), 32);
    EXPECT_EQ(platform::mip_side(128, 8), 1);
    // A level far past the end of the chain must still give 1.
    EXPECT_EQ(platform::mip_side(128, 40), 1);
}

TEST(PixelFormat, AlphaAndPixelSizes)
{
    EXPECT_TRUE(platform::format_has_alpha(platform::FMT_DXT5));
    EXPECT_FALSE(platform::format_has_alpha(platform::FMT_DXT1));
    EXPECT_FALSE(platform::format_has_alpha(platform::FMT_X8R8G8B8));
    EXPECT_EQ(platform::format_pixel_bytes(platform::FMT_R8G8B8), 3u);
    EXPECT_EQ(platform::format_pixel_bytes(platform::FMT_A8L8), 2u);
    EXPECT_EQ(platform::format_pixel_bytes(platform::FMT_DXT1), 0u);
    EXPECT_EQ(platform::format_block_bytes(platform::FMT_DXT1), 8u);
    EXPECT_EQ(platform::format_block_bytes(platform::FMT_DXT4), 16u);
}

// The device sizes its depth buffers and index buffers by the same table as
// the textures.
TEST(PixelFormat, DepthAndIndexFormatsKeepTheirSizes)
{
    const std::pair<FORMAT, UINT> sizes[] = {
        {platform::FMT_D16_LOCKABLE, 2}, {platform::FMT_D16, 2},   {platform::FMT_D15S1, 2},
        {platform::FMT_D24S8, 4},        {platform::FMT_D24X8, 4}, {platform::FMT_D24X4S4, 4},
        {platform::FMT_D32, 4},          {platform::FMT_INDEX16, 2}, {platform::FMT_INDEX32, 4},
    };
    for (const auto& [format, bytes] : sizes) {
        EXPECT_EQ(platform::format_pixel_bytes(format), bytes) << unsigned(format);
        EXPECT_EQ(platform::format_level_size(format, 640, 480), bytes * 640 * 480) << unsigned(format);
    }
}
