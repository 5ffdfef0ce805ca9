#pragma once
// Ground files for the tests: sound ones written through the record's own
// writer, with each cell showing one tile of an atlas, and raw byte images for
// the damaged ones.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/ground_file.h"
#include "platform/image_codec.h"
#include "support/test_support.h"

namespace kt_test {

// The bytes of a ground file, field by field.
struct GROUND_BYTES {
    std::string bytes;

    GROUND_BYTES& name(const std::string& text)
    {
        bytes += text;
        bytes += '\0';
        return *this;
    }
    GROUND_BYTES& u32(uint32_t v)
    {
        bytes.append(reinterpret_cast<const char*>(&v), 4);
        return *this;
    }
    GROUND_BYTES& f32(float v)
    {
        bytes.append(reinterpret_cast<const char*>(&v), 4);
        return *this;
    }
    // The header: N, blocks across and along, width, height, size.
    GROUND_BYTES& head(uint32_t n, uint32_t across, uint32_t along, uint32_t width, uint32_t height, float size)
    {
        return u32(n).u32(across).u32(along).u32(width).u32(height).f32(size);
    }
    // `count` whole-texture cells.
    GROUND_BYTES& cells(int count)
    {
        const GROUND_QUAD q;
        for (int i = 0; i < count; ++i) bytes.append(reinterpret_cast<const char*>(&q), sizeof q);
        return *this;
    }
};

// A ground of width x height quads of `size` in blocks of n; cell (c, r) shows
// tile tiles[r * width + c] of a columns x rows atlas (tile t at column t %
// columns, row t / columns), or the whole texture when tiles is empty.
inline void make_ground(GROUND_FILE_DATA* g, const char* texture, int width, int height, int n, float size,
                        const std::vector<int>& tiles = {}, int columns = 1, int rows = 1)
{
    ASSERT_TRUE(g->resize(width, height));
    g->set_texture(texture);
    g->block_size = n;
    g->blocks_across = width / n;
    g->blocks_along = height / n;
    g->quad_size = size;
    for (int r = 0; r < height && !tiles.empty(); ++r) {
        for (int c = 0; c < width; ++c) {
            const int t = tiles[static_cast<size_t>(r * width + c)];
            *g->cell(c, r) = GROUND_QUAD::tile(t % columns, t / columns, columns, rows);
        }
    }
}

// An atlas of columns x rows tiles of tile_size pixels, tile t in colours[t].
inline void write_atlas(const std::string& path, int columns, int rows, const std::vector<uint32_t>& colours,
                        int tile_size = 16)
{
    platform::IMAGE image;
    image.resize(columns * tile_size, rows * tile_size);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            image.pixels[static_cast<size_t>(y * image.width + x)] =
                colours[static_cast<size_t>((y / tile_size) * columns + x / tile_size)];
        }
    }
    ASSERT_TRUE(platform::write_bmp_image(path.c_str(), image));
}

}  // namespace kt_test
