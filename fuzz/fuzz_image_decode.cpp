// fuzz-seconds: 20
// Image files and texture levels from untrusted bytes: the image reader (with the
// size checks in front of it), and the level decoders for every format, DXT first.
#include <cstddef>
#include <cstdint>

#include "platform/image_codec.h"
#include "platform/log_hook.h"

namespace {
void quiet(const char*) {}

const platform::FORMAT kFormats[] = {
    platform::FMT_DXT1, platform::FMT_DXT3, platform::FMT_DXT5,
    platform::FMT_DXT2, platform::FMT_R5G6B5, platform::FMT_A4R4G4B4,
    platform::FMT_R8G8B8, platform::FMT_A8L8, platform::FMT_P8,
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    platform::set_log_hook(&quiet);
    platform::IMAGE image;
    if (platform::decode_image_memory(data, size, "fuzz", &image, 512) && image.width <= 64 && image.height <= 64) {
        platform::TEXTURE_IMAGE texture;
        platform::make_texture_image(image, 0, 0, platform::FMT_DXT1, 0, "fuzz", &texture);
    }
    if (size >= 3) {
        int width = 1 + data[0] % 64, height = 1 + data[1] % 64;
        platform::FORMAT f = kFormats[data[2] % (sizeof kFormats / sizeof kFormats[0])];
        platform::IMAGE level;
        platform::decode_level(data + 3, size - 3, width, height, f, &level);
    }
    return 0;
}
