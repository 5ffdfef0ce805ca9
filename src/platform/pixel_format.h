#pragma once
// Surface formats and their memory layout, shared by the device and the image
// code. The numbers are the device format numbers that Game.ini and the engine's
// format tables store, so a value read from a settings file can be cast straight
// to FORMAT; they must never change. The block formats are four-character codes
// ('D','X','T','1' little-endian).
#include <cstddef>
#include <cstdint>

#include "platform/win_types.h"

namespace platform {

constexpr uint32_t make_fourcc(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
           uint32_t(uint8_t(d)) << 24;
}

enum FORMAT : DWORD {
    FMT_UNKNOWN = 0,
    FMT_R8G8B8 = 20,    // bytes B, G, R
    FMT_A8R8G8B8 = 21,  // the DWORD 0xAARRGGBB: bytes B, G, R, A
    FMT_X8R8G8B8 = 22,
    FMT_R5G6B5 = 23,
    FMT_X1R5G5B5 = 24,
    FMT_A1R5G5B5 = 25,
    FMT_A4R4G4B4 = 26,
    FMT_R3G3B2 = 27,
    FMT_A8 = 28,
    FMT_A8R3G3B2 = 29,
    FMT_X4R4G4B4 = 30,
    FMT_A8P8 = 40,
    FMT_P8 = 41,
    FMT_L8 = 50,
    FMT_A8L8 = 51,
    FMT_A4L4 = 52,
    FMT_V8U8 = 60,
    FMT_L6V5U5 = 61,
    FMT_X8L8V8U8 = 62,
    FMT_Q8W8V8U8 = 63,
    FMT_V16U16 = 64,
    FMT_W11V11U10 = 65,
    FMT_D16_LOCKABLE = 70,
    FMT_D32 = 71,
    FMT_D15S1 = 73,
    FMT_D24S8 = 75,
    FMT_D24X8 = 77,
    FMT_D24X4S4 = 79,
    FMT_D16 = 80,
    FMT_VERTEXDATA = 100,
    FMT_INDEX16 = 101,
    FMT_INDEX32 = 102,
    FMT_DXT1 = make_fourcc('D', 'X', 'T', '1'),
    FMT_DXT2 = make_fourcc('D', 'X', 'T', '2'),
    FMT_DXT3 = make_fourcc('D', 'X', 'T', '3'),
    FMT_DXT4 = make_fourcc('D', 'X', 'T', '4'),
    FMT_DXT5 = make_fourcc('D', 'X', 'T', '5'),
    FMT_YUY2 = make_fourcc('Y', 'U', 'Y', '2'),
    FMT_UYVY = make_fourcc('U', 'Y', 'V', 'Y'),
};

// Bytes of one 4x4 block: 8 for DXT1, 16 for DXT2 to DXT5, 0 for every format
// that is not block-compressed.
constexpr UINT format_block_bytes(FORMAT f)
{
    return f == FMT_DXT1 ? 8 : (f == FMT_DXT2 || f == FMT_DXT3 || f == FMT_DXT4 || f == FMT_DXT5) ? 16 : 0;
}
// Bytes of one pixel, depth and index formats included; 0 for the block
// formats, the YUV formats, vertex data and unknown values.
UINT format_pixel_bytes(FORMAT f);
// The format keeps an alpha value per pixel (DXT1's one-bit alpha does not count).
bool format_has_alpha(FORMAT f);

// Side of mip level `level` of a texture whose level 0 has side `side0`: halved per
// level, at least 1.
int mip_side(int side0, int level);
// Levels of a full chain down to 1x1: 1 for a 1x1 texture, 11 for 1024x1024.
int full_mip_count(int width, int height);

// The memory of one level of w x h pixels as the device lays it out with no pitch
// padding. Block formats count whole 4x4 blocks, at least one each way (a 2x1
// DXT1 level is one 8-byte block): a row is one row of blocks and a level has
// (height + 3) / 4 such rows.
UINT format_pitch(FORMAT f, UINT width);
UINT format_rows(FORMAT f, UINT height);
UINT format_level_size(FORMAT f, UINT width, UINT height);

}  // namespace platform
