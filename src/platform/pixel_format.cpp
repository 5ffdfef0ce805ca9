#include "platform/pixel_format.h"

namespace platform {

int pixel_format_bytes_per_pixel(PIXEL_FORMAT f)
{
    using F = PIXEL_FORMAT;
    switch (f) {
    case F::R8G8B8:
        return 3;
    case F::A8R8G8B8: case F::X8R8G8B8: case F::X8L8V8U8: case F::Q8W8V8U8: case F::V16U16:
    case F::W11V11U10: case F::D32: case F::D24S8: case F::D24X8: case F::D24X4S4: case F::INDEX32:
        return 4;
    case F::R5G6B5: case F::X1R5G5B5: case F::A1R5G5B5: case F::A4R4G4B4: case F::A8R3G3B2:
    case F::X4R4G4B4: case F::A8P8: case F::A8L8: case F::V8U8: case F::L6V5U5:
    case F::D16_LOCKABLE: case F::D15S1: case F::D16: case F::INDEX16:
        return 2;
    case F::R3G3B2: case F::A8: case F::P8: case F::L8: case F::A4L4:
        return 1;
    default:
        return 0;
    }
}

bool pixel_format_is_block(PIXEL_FORMAT f) { return pixel_format_block_bytes(f) != 0; }

int pixel_format_block_bytes(PIXEL_FORMAT f)
{
    switch (f) {
    case PIXEL_FORMAT::DXT1:
        return 8;
    case PIXEL_FORMAT::DXT2: case PIXEL_FORMAT::DXT3: case PIXEL_FORMAT::DXT4: case PIXEL_FORMAT::DXT5:
        return 16;
    default:
        return 0;
    }
}

bool pixel_format_has_alpha(PIXEL_FORMAT f)
{
    using F = PIXEL_FORMAT;
    switch (f) {
    case F::A8R8G8B8: case F::A1R5G5B5: case F::A4R4G4B4: case F::A8: case F::A8R3G3B2:
    case F::A8P8: case F::A8L8: case F::A4L4: case F::DXT2: case F::DXT3: case F::DXT4: case F::DXT5:
        return true;
    default:
        return false;
    }
}

int mip_side(int side0, int level)
{
    if (level >= 31) {
        return 1;
    }
    int side = side0 >> level;
    return side < 1 ? 1 : side;
}

int full_mip_count(int width, int height)
{
    int larger = width > height ? width : height;
    int count = 1;
    while (larger > 1) {
        larger >>= 1;
        ++count;
    }
    return count;
}

int level_row_bytes(PIXEL_FORMAT f, int width)
{
    if (int block = pixel_format_block_bytes(f)) {
        int blocks = (width + 3) / 4;
        return (blocks < 1 ? 1 : blocks) * block;
    }
    return pixel_format_bytes_per_pixel(f) * (width < 0 ? 0 : width);
}

int level_rows(PIXEL_FORMAT f, int height)
{
    if (pixel_format_is_block(f)) {
        int blocks = (height + 3) / 4;
        return blocks < 1 ? 1 : blocks;
    }
    return height < 0 ? 0 : height;
}

size_t level_size_bytes(PIXEL_FORMAT f, int width, int height)
{
    return size_t(level_row_bytes(f, width)) * size_t(level_rows(f, height));
}

}  // namespace platform
