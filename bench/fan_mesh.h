#pragma once
// The small mesh the drawing benchmarks draw thousands of times a frame.
#include <cmath>
#include <vector>

#include "platform/d3dx_types.h"

namespace bench {

constexpr int FAN_TRIANGLES = 200;

struct FAN_VERTEX {
    float x, y, z;
    D3DCOLOR c;
};

// A fan-shaped patch of 200 triangles around its centre, wound clockwise on
// screen so the default culling keeps it.
inline std::vector<FAN_VERTEX> make_fan_mesh()
{
    std::vector<FAN_VERTEX> v;
    for (int t = 0; t < FAN_TRIANGLES; ++t) {
        const float a0 = 6.2831853f * t / FAN_TRIANGLES, a1 = 6.2831853f * (t + 1) / FAN_TRIANGLES;
        v.push_back({0, 0, 0.5f, 0xFF20C040});
        v.push_back({0.01f * std::cos(a1), 0.01f * std::sin(a1), 0.5f, 0xFF20C040});
        v.push_back({0.01f * std::cos(a0), 0.01f * std::sin(a0), 0.5f, 0xFF20C040});
    }
    return v;
}

}  // namespace bench
