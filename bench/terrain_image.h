#pragma once
// The test picture of the image and texture benchmarks: a square of smooth and
// busy regions that compresses like a landscape texture.
#include "platform/image_codec.h"

inline platform::IMAGE terrain_like(int side)
{
    platform::IMAGE image;
    image.resize(side, side);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            uint32_t r = uint32_t((x * 3 + (y >> 2)) & 255), g = uint32_t((y + ((x * y) >> 9)) & 255);
            uint32_t b = uint32_t(((x ^ y) >> 2) & 255);
            image.pixels[size_t(y) * size_t(side) + size_t(x)] = 0xFF000000u | r << 16 | g << 8 | b;
        }
    }
    return image;
}
