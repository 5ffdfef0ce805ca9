#pragma once
// Reading back what a device drew, for the tolerant pixel checks of the drawing
// tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/device.h"

namespace kt_test {

struct RGB {
    int r, g, b;
};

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

}  // namespace kt_test
