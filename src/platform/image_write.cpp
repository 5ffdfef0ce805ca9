// The image writers: screenshots and test fixtures. The one home of the PNG, BMP and
// TGA encoders; everything else calls write_png and its neighbours.
#include <string>

#include "platform/file_system.h"
#include "platform/image_codec.h"
#include "platform/log_hook.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

namespace platform {
namespace {

enum class FILE_KIND { PNG, BMP, TGA };

// The encoder hands over the file in pieces, perhaps many for one image, so each piece goes on the
// end of the string behind `context`; replacing the contents would keep only the last piece.
void append(void* context, void* data, int size)
{
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), size_t(size));
}

// `bytes` is tight rows of `channels` bytes a pixel in R, G, B (, A) order.
bool write_encoded(const char* path, FILE_KIND kind, int width, int height, int channels,
                   const std::vector<uint8_t>& bytes)
{
    // The whole file is built in memory first, so an encoder failure returns before anything is
    // written to `path`.
    std::string file;
    int ok = 0;
    switch (kind) {
    case FILE_KIND::PNG:
        // Only the PNG encoder takes a row stride; the other two assume tight rows, so `bytes`
        // must hold no padding.
        ok = stbi_write_png_to_func(append, &file, width, height, channels, bytes.data(), width * channels);
        break;
    case FILE_KIND::BMP:
        ok = stbi_write_bmp_to_func(append, &file, width, height, channels, bytes.data());
        break;
    case FILE_KIND::TGA:
        ok = stbi_write_tga_to_func(append, &file, width, height, channels, bytes.data());
        break;
    }
    if (!ok) {
        log_printf("cannot encode image %s (%d x %d)", path, width, height);
        return false;
    }
    return fs_write_whole_file(path, file.data(), file.size());
}

bool write_image(const char* path, FILE_KIND kind, const IMAGE& image)
{
    // The pixel count must match exactly, since the encoder reads width * height pixels without
    // knowing the vector's length. Widening to size_t before multiplying keeps large sides from
    // overflowing int.
    if (image.width <= 0 || image.height <= 0 || image.pixels.size() != size_t(image.width) * size_t(image.height)) {
        log_printf("cannot write image %s: it has no pixels", path);
        return false;
    }
    int channels = image.has_alpha ? 4 : 3;
    std::vector<uint8_t> bytes;
    bytes.reserve(image.pixels.size() * size_t(channels));
    for (uint32_t p : image.pixels) {
        // Shifts pick the channels by value, whatever the byte order in memory: 0x80FF4020 gives
        // FF, 40, 20 and, with four channels, 80.
        bytes.push_back(uint8_t(p >> 16));
        bytes.push_back(uint8_t(p >> 8));
        bytes.push_back(uint8_t(p));
        if (channels == 4) {
            bytes.push_back(uint8_t(p >> 24));
        }
    }
    return write_encoded(path, kind, image.width, image.height, channels, bytes);
}

}  // namespace

bool write_png(const char* path, int width, int height, const void* pixels, int pitch, CHANNEL_ORDER order,
               bool bottom_up)
{
    // A row of 100 pixels needs a pitch of 400 or more; anything beyond that is padding, which the
    // copy skips. A negative pitch fails here too, so flipped rows must come through bottom_up.
    if (width <= 0 || height <= 0 || !pixels || pitch < width * 4) {
        log_printf("cannot write image %s: bad size %d x %d or pitch %d", path, width, height, pitch);
        return false;
    }
    std::vector<uint8_t> bytes(size_t(width) * size_t(height) * 4);
    for (int y = 0; y < height; ++y) {
        // With bottom_up and a height of 3, target rows 0, 1, 2 read source rows 2, 1, 0.
        const auto* src = static_cast<const uint8_t*>(pixels) + size_t(bottom_up ? height - 1 - y : y) * size_t(pitch);
        uint8_t* dst = &bytes[size_t(y) * size_t(width) * 4];
        for (int x = 0; x < width; ++x, src += 4, dst += 4) {
            bool swap = order == CHANNEL_ORDER::BGRA;
            dst[0] = src[swap ? 2 : 0];
            dst[1] = src[1];
            dst[2] = src[swap ? 0 : 2];
            dst[3] = src[3];
        }
    }
    return write_encoded(path, FILE_KIND::PNG, width, height, 4, bytes);
}

bool write_png_image(const char* path, const IMAGE& image) { return write_image(path, FILE_KIND::PNG, image); }
bool write_bmp_image(const char* path, const IMAGE& image) { return write_image(path, FILE_KIND::BMP, image); }
bool write_tga_image(const char* path, const IMAGE& image) { return write_image(path, FILE_KIND::TGA, image); }

}  // namespace platform
