/*
 * Answers layout questions from a format's number and the sizes given: pixel bytes, alpha, mip
 * sides and the bytes of a level. Pitch and row count both branch on format_block_bytes, so a
 * level's size is block rows times block pitch, or pixel rows times pixel pitch. A format with no
 * known pixel size and no blocks comes out as 0 bytes.
 */
#include "platform/pixel_format.h"

namespace platform {

UINT format_pixel_bytes(FORMAT f)
{
    switch (f) {
    case FMT_R8G8B8:
        return 3;
    case FMT_A8R8G8B8: case FMT_X8R8G8B8: case FMT_X8L8V8U8: case FMT_Q8W8V8U8: case FMT_V16U16:
    case FMT_W11V11U10: case FMT_D32: case FMT_D24S8: case FMT_D24X8: case FMT_D24X4S4: case FMT_INDEX32:
        return 4;
    case FMT_R5G6B5: case FMT_X1R5G5B5: case FMT_A1R5G5B5: case FMT_A4R4G4B4: case FMT_A8R3G3B2:
    case FMT_X4R4G4B4: case FMT_A8P8: case FMT_A8L8: case FMT_V8U8: case FMT_L6V5U5:
    case FMT_D16_LOCKABLE: case FMT_D15S1: case FMT_D16: case FMT_INDEX16:
        return 2;
    case FMT_R3G3B2: case FMT_A8: case FMT_P8: case FMT_L8: case FMT_A4L4:
        return 1;
    default:
        return 0;
    }
}

bool format_has_alpha(FORMAT f)
{
    switch (f) {
    case FMT_A8R8G8B8: case FMT_A1R5G5B5: case FMT_A4R4G4B4: case FMT_A8: case FMT_A8R3G3B2:
    case FMT_A8P8: case FMT_A8L8: case FMT_A4L4: case FMT_DXT2: case FMT_DXT3: case FMT_DXT4: case FMT_DXT5:
        return true;
    default:
        return false;
    }
}

int mip_side(int side0, int level)
{
    // Shifting a 32-bit int by 32 or more is undefined, and a shift of 31 already brings any
    // positive side to 0, which counts as 1.
    if (level >= 31) {
        return 1;
    }
    int side = side0 >> level;
    return side < 1 ? 1 : side;
}

int full_mip_count(int width, int height)
{
    // The longer side sets the count: 256x64 halves from 256 to 1 in 9 levels, while mip_side
    // holds the shorter side at 1.
    int larger = width > height ? width : height;
    int count = 1;
    while (larger > 1) {
        larger >>= 1;
        ++count;
    }
    return count;
}

UINT format_pitch(FORMAT f, UINT width)
{
    if (UINT block = format_block_bytes(f)) {
        // Rounds up to whole blocks: width 5 gives 2 blocks, 16 bytes in DXT1.
        const UINT blocks = (width + 3) / 4;
        return (blocks < 1 ? 1 : blocks) * block;
    }
    return format_pixel_bytes(f) * width;
}

UINT format_rows(FORMAT f, UINT height)
{
    if (format_block_bytes(f)) {
        const UINT blocks = (height + 3) / 4;
        return blocks < 1 ? 1 : blocks;
    }
    return height;
}

UINT format_level_size(FORMAT f, UINT width, UINT height) { return format_pitch(f, width) * format_rows(f, height); }

}  // namespace platform
