#pragma once
// Font files for the font tests, benchmarks and fuzz seeds: a description in the
// "Other\" folder written with the descriptor writer, and a texture whose every
// cell is one solid colour of its own, so a picture tells which cell was drawn
// where. Header only, without the test framework.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/file_desc.h"
#include "platform/file_system.h"
#include "platform/image_codec.h"

namespace kt_font {

constexpr int TRIMS_IN_FILE = 224;  // codes 32 to 255

struct FONT_FILE {
    std::string texture = "Font.tga";
    int per_row = 4;
    int rows = 4;
    int first_code = 32;
    std::vector<int> trims = std::vector<int>(256, 0);  // by character code
    // How many trims (from the blank on) the file holds; fewer make a file that ends early.
    int trims_written = TRIMS_IN_FILE;
};

// The description at `path`, labelled as the game's fonts are.
inline bool write_font_file(const char* path, const FONT_FILE& font)
{
    FILE_DESC f;
    if (!f.open_write(path)) return false;
    f.write_string("TextureId=", TRUE);
    f.write_string(font.texture.c_str(), FALSE);
    f.write_string("CharCountXY=", TRUE);
    f.write_int(font.per_row);
    f.write_int(font.rows);
    f.write_string("AsciiTableStartIndex=", TRUE);
    f.write_int(font.first_code);
    for (int i = 0; i < font.trims_written && i < TRIMS_IN_FILE; ++i) {
        const int code = 32 + i;
        char label[16];
        if (code == 32) {
            std::snprintf(label, sizeof label, "'Space'=");
        } else {
            std::snprintf(label, sizeof label, "'%c'=", static_cast<char>(code));
        }
        f.write_string(label, TRUE);
        f.write_int(font.trims[size_t(code)]);
    }
    return f.close();
}

// The solid colour of cell `index`: opaque, bright, no two of the first 26 alike.
inline uint32_t cell_colour(int index)
{
    static constexpr uint32_t LEVELS[3] = {0x00, 0x80, 0xFF};
    const int i = index % 26 + 1;  // 0 would be black, the colour of an empty screen
    return 0xFF000000u | LEVELS[i % 3] << 16 | LEVELS[(i / 3) % 3] << 8 | LEVELS[(i / 9) % 3];
}

// A width x height texture of per_row x rows cells, each cell_colour(its index),
// or all `solid` when that is not 0. ".tga" names get an alpha channel.
inline bool write_cell_texture(const char* path, int width, int height, int per_row, int rows, uint32_t solid = 0)
{
    platform::IMAGE image;
    image.resize(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int cell = (y * rows / height) * per_row + x * per_row / width;
            image.pixels[size_t(y) * size_t(width) + size_t(x)] = solid ? solid : cell_colour(cell);
        }
    }
    const std::string name(path);
    if (name.size() > 4 && (name.compare(name.size() - 4, 4, ".tga") == 0 || name.compare(name.size() - 4, 4, ".TGA") == 0)) {
        image.has_alpha = true;
        return platform::write_tga_image(path, image);
    }
    return platform::write_bmp_image(path, image);
}

// For the programs without the test support (benchmarks, fuzz targets): a new
// folder with "Other" and "Tex" in it, in memory when the machine has it, its
// name ending in '/' to be a data root. Empty when it cannot be had.
inline std::string make_font_folder(const char* tag)
{
    std::string folder = std::string(::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/kt_" + tag + "_XXXXXX";
    if (!mkdtemp(folder.data())) return {};
    folder += "/";
    platform::fs_make_folder((folder + "Other").c_str());
    platform::fs_make_folder((folder + "Tex").c_str());
    return folder;
}

}  // namespace kt_font
