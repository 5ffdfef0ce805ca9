/*
 * Reads the device's back buffer, encodes it as PNG in memory and then writes the file in one
 * call, so a failed read or encode leaves the disk alone.
 */
#include "platform/screenshot.h"

#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/log_hook.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

namespace platform {
namespace {

void append_bytes(void* context, void* data, int size)
{
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

}  // namespace

bool save_screenshot(DEVICE* device, const char* path)
{
    std::vector<uint8_t> rgba;
    UINT w = 0, h = 0;
    // The null test comes first because the read goes through `device`; an empty buffer is refused
    // before its size reaches the encoder.
    if (!device || FAILED(device->read_back_buffer(&rgba, &w, &h)) || w == 0 || h == 0) {
        log_printf("screenshot: the back buffer cannot be read; %s not written", path ? path : "");
        return false;
    }
    std::string png;
    // The write runs only if encoding succeeded, and either failure gives the same log line. Rows
    // are passed as tight, w * 4 bytes each.
    if (!stbi_write_png_to_func(append_bytes, &png, static_cast<int>(w), static_cast<int>(h), 4, rgba.data(),
                                static_cast<int>(w * 4)) ||
        !fs_write_whole_file(path, png.data(), png.size())) {
        log_printf("screenshot: %s could not be written", path ? path : "");
        return false;
    }
    return true;
}

}  // namespace platform
