#pragma once
// Surface formats of textures and their memory layout. The numbers are the device
// format numbers that Game.ini and the engine's format tables store, so a value read
// from a settings file can be cast straight to PIXEL_FORMAT. The block formats are
// four-character codes ('D','X','T','1' little-endian).
#include <cstddef>
#include <cstdint>

namespace platform {

constexpr uint32_t make_fourcc(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
           uint32_t(uint8_t(d)) << 24;
}

enum class PIXEL_FORMAT : uint32_t {
    UNKNOWN = 0,
    R8G8B8 = 20,    // bytes B, G, R
    A8R8G8B8 = 21,  // the DWORD 0xAARRGGBB: bytes B, G, R, A
    X8R8G8B8 = 22,
    R5G6B5 = 23,
    X1R5G5B5 = 24,
    A1R5G5B5 = 25,
    A4R4G4B4 = 26,
    R3G3B2 = 27,
    A8 = 28,
    A8R3G3B2 = 29,
    X4R4G4B4 = 30,
    A8P8 = 40,
    P8 = 41,
    L8 = 50,
    A8L8 = 51,
    A4L4 = 52,
    V8U8 = 60,
    L6V5U5 = 61,
    X8L8V8U8 = 62,
    Q8W8V8U8 = 63,
    V16U16 = 64,
    W11V11U10 = 65,
    D16_LOCKABLE = 70,
    D32 = 71,
    D15S1 = 73,
    D24S8 = 75,
    D24X8 = 77,
    D24X4S4 = 79,
    D16 = 80,
    VERTEXDATA = 100,
    INDEX16 = 101,
    INDEX32 = 102,
    DXT1 = make_fourcc('D', 'X', 'T', '1'),
    DXT2 = make_fourcc('D', 'X', 'T', '2'),
    DXT3 = make_fourcc('D', 'X', 'T', '3'),
    DXT4 = make_fourcc('D', 'X', 'T', '4'),
    DXT5 = make_fourcc('D', 'X', 'T', '5'),
    YUY2 = make_fourcc('Y', 'U', 'Y', '2'),
    UYVY = make_fourcc('U', 'Y', 'V', 'Y'),
};

// Bytes of one pixel; 0 for the block formats, the YUV formats and unknown values.
int pixel_format_bytes_per_pixel(PIXEL_FORMAT f);
// DXT1 to DXT5.
bool pixel_format_is_block(PIXEL_FORMAT f);
// Bytes of one 4x4 block: 8 for DXT1, 16 for DXT2 to DXT5, 0 otherwise.
int pixel_format_block_bytes(PIXEL_FORMAT f);
// The format keeps an alpha value per pixel (DXT1's one-bit alpha does not count).
bool pixel_format_has_alpha(PIXEL_FORMAT f);

// Side of mip level `level` of a texture whose level 0 has side `side0`: halved per
// level, at least 1.
int mip_side(int side0, int level);
// Levels of a full chain down to 1x1: 1 for a 1x1 texture, 11 for 1024x1024.
int full_mip_count(int width, int height);

// The memory of one level as the device lays it out with no pitch padding. Block
// formats count whole 4x4 blocks, at least one each way (a 2x1 DXT1 level is one
// 8-byte block); the bytes of a row are those of one row of blocks and a level has
// (height + 3) / 4 such rows.
int level_row_bytes(PIXEL_FORMAT f, int width);
int level_rows(PIXEL_FORMAT f, int height);
size_t level_size_bytes(PIXEL_FORMAT f, int width, int height);

}  // namespace platform
