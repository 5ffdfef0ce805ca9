#pragma once
// DXT block compression and our own decoder. The encoder serves texture loads and
// filtering; the decoder serves drivers without S3TC and the tests. Pixels are the
// DWORD 0xAARRGGBB of the device; a block is 4x4 pixels, row by row.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/pixel_format.h"

namespace platform {

struct IMAGE;

// One block: 8 bytes for DXT1, 16 for DXT2 to DXT5. A DXT1 block with any pixel of
// alpha below 128 uses the three-colour mode and makes those pixels transparent.
void compress_dxt_block(const uint32_t pixels[16], FORMAT f, uint8_t* out);
// DXT1 transparent pixels come back as 0x00000000; DXT2 and DXT4 decode as DXT3 and
// DXT5 (the colour is left premultiplied).
void decompress_dxt_block(const uint8_t* block, FORMAT f, uint32_t pixels[16]);

// A whole level in whole blocks; sides that are not a multiple of 4 are padded by
// repeating the last column and row.
void compress_dxt(const IMAGE& src, FORMAT f, std::vector<uint8_t>* out);
// The level back at width x height. False when `size` is short of the level.
bool decompress_dxt(const void* data, size_t size, int width, int height, FORMAT f,
                    IMAGE* out);

}  // namespace platform
