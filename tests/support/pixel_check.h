#pragma once
// Reading back what a device drew, for the tolerant pixel checks of the drawing
// tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/device.h"
#include "platform/image_codec.h"

namespace kt_test {

struct RGB {
    int r, g, b;
};

// The colour at (x, y) of a picture read from a file (inside it).
inline RGB image_pixel(const platform::IMAGE& image, int x, int y)
{
    const uint32_t p = image.at(x, y);
    return {int((p >> 16) & 255), int((p >> 8) & 255), int(p & 255)};
}

// The colour at (x, y) of the back buffer, top row 0; -1s outside it.
inline RGB read_pixel(platform::DEVICE* device, int x, int y)
{
    std::vector<uint8_t> rgba;
    UINT w = 0, h = 0;
    EXPECT_EQ(device->read_back_buffer(&rgba, &w, &h), S_OK);
    if (x < 0 || y < 0 || static_cast<UINT>(x) >= w || static_cast<UINT>(y) >= h) {
        return {-1, -1, -1};
    }
    const size_t at = (static_cast<size_t>(y) * w + static_cast<size_t>(x)) * 4;
    if (at + 3 >= rgba.size()) {
        return {-1, -1, -1};
    }
    return {rgba[at], rgba[at + 1], rgba[at + 2]};
}

// Pixels of a menu button label's ink in the box of half sizes (half_w,
// half_h) round (cx, cy) of a screenshot: the demo menus' bright ink, or
// their greyed ink of a disabled button.
inline int count_label_ink(const platform::IMAGE& image, int cx, int cy, int half_w, int half_h, bool greyed)
{
    int n = 0;
    for (int y = cy - half_h; y <= cy + half_h; y++) {
        for (int x = cx - half_w; x <= cx + half_w; x++) {
            if (x < 0 || y < 0 || x >= image.width || y >= image.height) continue;
            const auto [r, g, b] = image_pixel(image, x, y);
            const bool bright = r > 235 && g > 210 && b > 140 && b < 215;
            const bool grey = r > 110 && r < 150 && std::abs(r - g) < 10 && std::abs(g - b) < 14;
            n += greyed ? grey : bright;
        }
    }
    return n;
}

}  // namespace kt_test
