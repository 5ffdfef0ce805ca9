#pragma once
// Image files and texture levels on the CPU, with no graphics API involved. The
// texture loader turns a ".bmp" or ".tga" into the levels of a texture here: decode
// to 32-bit pixels, scale to powers of two with a point filter, build the mip chain
// with a box filter, and encode each level in the texture's format, laid out as the
// device locks it. The device keeps those bytes and uploads them when it draws.
// Every function may run on any thread; failures log one line and return false.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/pixel_format.h"

namespace platform {

// Larger images are refused as corrupt: no texture of the game comes near.
constexpr int MAX_IMAGE_SIDE = 16384;

// An image in the device's 32-bit layout: rows top to bottom, each pixel the DWORD
// 0xAARRGGBB (in memory the bytes B, G, R, A). Images without alpha have A = 255.
struct IMAGE {
    int width = 0;
    int height = 0;
    bool has_alpha = false;  // the file has an alpha channel
    std::vector<uint32_t> pixels;

    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    void resize(int w, int h, uint32_t fill = 0);
};

// Decodes a BMP, TGA, PNG or JPEG file (the reader decides by content, not by name).
// `path` is a game path (any case, backslashes).
bool decode_image_file(const char* path, IMAGE* out);
// The same over bytes in memory; `name` is used in the log line only. `max_side`
// caps each side (a smaller cap keeps the fuzzer's allocations small).
bool decode_image_memory(const void* data, size_t size, const char* name, IMAGE* out,
                         int max_side = MAX_IMAGE_SIDE);

// The size of the image in a file from its header alone, without decoding the
// pixels (the texture cache checks its sizes against it). False, with no log
// line, when the file cannot be read or its header is not one decode reads.
bool read_image_size(const char* path, int* width, int* height);

// The smallest power of two >= v (1 for v <= 1).
int round_up_power_of_two(int v);
// Point filter: each target pixel takes the source pixel under its centre, so
// 3 columns stretched to 4 come from columns 0, 1, 1, 2.
IMAGE resize_point(const IMAGE& src, int width, int height);
IMAGE round_up_to_power_of_two(const IMAGE& src);
// One level down: half each side (at least 1), every pixel the rounded mean of the
// 2x2 source pixels under it, alpha included.
IMAGE box_half(const IMAGE& src);
// level0 and the levels below it; `levels` <= 0 or beyond the full chain gives the
// full chain down to 1x1.
std::vector<IMAGE> build_mip_chain(const IMAGE& level0, int levels);

// The formats that encode_level and decode_level handle: the 8-, 16-, 24- and 32-bit
// colour, alpha and luminance formats and DXT1 to DXT5. Palette, bump, depth and
// YUV formats are not made from images.
bool can_encode(FORMAT f);
// One level in format f, format_level_size (f, width, height) bytes with no pitch
// padding. Fewer bits are rounded to nearest; X bits are set. DXT1 stores a pixel
// with alpha below 128 as transparent; DXT2 and DXT4 are stored as DXT3 and DXT5.
bool encode_level(const IMAGE& src, FORMAT f, std::vector<uint8_t>* out);
// Back to A8R8G8B8; formats without alpha give A = 255. False (with a log line)
// when `size` is short of the level or the format is not handled.
bool decode_level(const void* data, size_t size, int width, int height, FORMAT f,
                  IMAGE* out);

// The levels of a texture, each laid out as encode_level makes it.
struct TEXTURE_IMAGE {
    int width = 0;
    int height = 0;
    FORMAT format = FMT_UNKNOWN;
    bool source_has_alpha = false;
    std::vector<std::vector<uint8_t>> levels;
};

// A texture from an image file. width and height 0 take the image's size; either
// way the size is rounded up to powers of two with the point filter. `levels` 0
// builds the full chain, otherwise that many (at most the full chain). Format
// UNKNOWN takes A8R8G8B8 for images with alpha, X8R8G8B8 for the rest.
bool load_texture_image(const char* path, int width, int height, FORMAT format,
                        int levels, TEXTURE_IMAGE* out);
// The size of level 0 that make_texture_image gives `image` for the asked width
// and height; false (no log line) when there is no image or the size is unusable.
bool texture_image_size(const IMAGE& image, int width, int height, int* out_width, int* out_height);
bool make_texture_image(const IMAGE& image, int width, int height, FORMAT format,
                        int levels, const char* name, TEXTURE_IMAGE* out);
// Rebuilds every level below level 0 from level 0 with the box filter, keeping the
// number of levels. Sizes of levels[i] must be those of the format and size.
bool refilter_levels(FORMAT f, int width, int height,
                     std::vector<std::vector<uint8_t>>* levels);

// Writers, through a new file and a rename (platform::fs_write_whole_file).
enum class CHANNEL_ORDER { RGBA, BGRA };
// Screenshots: `pixels` holds `height` rows of `pitch` bytes, 4 bytes a pixel in the
// given order; bottom_up for rows read back from a frame buffer.
bool write_png(const char* path, int width, int height, const void* pixels, int pitch,
               CHANNEL_ORDER order, bool bottom_up = false);
// Whole images: 32 bits with alpha when image.has_alpha, else 24.
bool write_png_image(const char* path, const IMAGE& image);
bool write_bmp_image(const char* path, const IMAGE& image);
bool write_tga_image(const char* path, const IMAGE& image);

}  // namespace platform
