#include "platform/pixel_format.h"

#include <gtest/gtest.h>

using platform::PIXEL_FORMAT;

TEST(PixelFormat, NumbersAreTheDeviceFormatNumbers)
{
    EXPECT_EQ(uint32_t(PIXEL_FORMAT::A8R8G8B8), 21u);
    EXPECT_EQ(uint32_t(PIXEL_FORMAT::R5G6B5), 23u);
    EXPECT_EQ(uint32_t(PIXEL_FORMAT::A4R4G4B4), 26u);
    EXPECT_EQ(uint32_t(PIXEL_FORMAT::DXT1), 0x31545844u);
    EXPECT_EQ(uint32_t(PIXEL_FORMAT::DXT5), 0x35545844u);
}

TEST(PixelFormat, LevelSizesCountWholeBlocks)
{
    struct CASE {
        PIXEL_FORMAT format;
        int width, height;
        size_t bytes;
    } cases[] = {
        {PIXEL_FORMAT::DXT1, 256, 128, 64 * 32 * 8},
        {PIXEL_FORMAT::DXT1, 2, 1, 8},
        {PIXEL_FORMAT::DXT5, 1, 1, 16},
        {PIXEL_FORMAT::DXT3, 6, 6, 4 * 16},
        {PIXEL_FORMAT::R5G6B5, 3, 5, 30},
        {PIXEL_FORMAT::R8G8B8, 2, 2, 12},
        {PIXEL_FORMAT::A8R8G8B8, 4, 1, 16},
        {PIXEL_FORMAT::L8, 7, 3, 21},
        {PIXEL_FORMAT::YUY2, 4, 4, 0},
        {PIXEL_FORMAT(12345), 4, 4, 0},
    };
    for (const CASE& c : cases) {
        EXPECT_EQ(platform::level_size_bytes(c.format, c.width, c.height), c.bytes)
            << unsigned(c.format) << " " << c.width << "x" << c.height;
    }
    EXPECT_EQ(platform::level_row_bytes(PIXEL_FORMAT::DXT1, 256), 64 * 8);
    EXPECT_EQ(platform::level_rows(PIXEL_FORMAT::DXT1, 2), 1);
}

TEST(PixelFormat, MipChainsRunDownToOnePixel)
{
    const int counts[][3] = {{1, 1, 1}, {256, 128, 9}, {1024, 1024, 11}, {1, 8, 4}, {3, 3, 2}};
    for (const auto& c : counts) {
        EXPECT_EQ(platform::full_mip_count(c[0], c[1]), c[2]) << c[0] << "x" << c[1];
    }
    EXPECT_EQ(platform::mip_side(256, 3), 32);
    EXPECT_EQ(platform::mip_side(128, 8), 1);
    EXPECT_EQ(platform::mip_side(128, 40), 1);
}

TEST(PixelFormat, AlphaAndPixelSizes)
{
    EXPECT_TRUE(platform::pixel_format_has_alpha(PIXEL_FORMAT::DXT5));
    EXPECT_FALSE(platform::pixel_format_has_alpha(PIXEL_FORMAT::DXT1));
    EXPECT_FALSE(platform::pixel_format_has_alpha(PIXEL_FORMAT::X8R8G8B8));
    EXPECT_EQ(platform::pixel_format_bytes_per_pixel(PIXEL_FORMAT::R8G8B8), 3);
    EXPECT_EQ(platform::pixel_format_bytes_per_pixel(PIXEL_FORMAT::A8L8), 2);
    EXPECT_EQ(platform::pixel_format_bytes_per_pixel(PIXEL_FORMAT::DXT1), 0);
    EXPECT_EQ(platform::pixel_format_block_bytes(PIXEL_FORMAT::DXT1), 8);
    EXPECT_EQ(platform::pixel_format_block_bytes(PIXEL_FORMAT::DXT4), 16);
}
