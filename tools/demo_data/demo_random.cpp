/*
 * Turns integers into repeatable pseudo-random values and builds tiling noise on them: hash_unit
 * scales hash, value_noise blends four hashed lattice corners, and fractal_noise sums octaves of
 * that. Nothing is stored between calls, so equal arguments give equal results.
 */
#include "demo_random.h"

#include <cmath>
#include <initializer_list>

namespace demo_random {

namespace {

float smooth(float t) { return t * t * (3.0f - 2.0f * t); }

// Adding the period lifts negative remainders: -1 with period 4 gives -1, then 3.
int wrap(int i, int period) { return ((i % period) + period) % period; }

}  // namespace

uint32_t hash(uint32_t a, uint32_t b, uint32_t c)
{
    // Three rounds of a 32-bit integer mixer over the words.
    uint32_t h = 0x9E3779B9u ^ a;
    // The closing constant gives c a round of mixing after it was added.
    for (uint32_t w : {b, c, 0x85EBCA6Bu}) {
        h ^= h >> 16;
        h *= 0x7FEB352Du;
        h ^= h >> 15;
        h *= 0x846CA68Bu;
        h ^= h >> 16;
        h += w * 0xC2B2AE35u;
    }
    return h;
}

// 24 bits fit a float exactly, so the largest result stays below 1.
float hash_unit(uint32_t a, uint32_t b, uint32_t c) { return float(hash(a, b, c) >> 8) * (1.0f / 16777216.0f); }

float value_noise(float x, float y, int period, uint32_t seed)
{
    const float fx = std::floor(x), fy = std::floor(y);
    const int ix = int(fx), iy = int(fy);
    const float tx = smooth(x - fx), ty = smooth(y - fy);
    auto at = [&](int i, int j) { return hash_unit(uint32_t(wrap(i, period)), uint32_t(wrap(j, period)), seed); };
    const float top = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * tx;
    const float bottom = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * tx;
    return top + (bottom - top) * ty;
}

float fractal_noise(float x, float y, int period, int octaves, uint32_t seed)
{
    float sum = 0.0f, weight = 0.5f, total = 0.0f;
    for (int o = 0; o < octaves; o++) {
        sum += value_noise(x, y, period, seed + uint32_t(o) * 101u) * weight;
        total += weight;
        // Coordinates and period double together, so each octave repeats where the first does.
        x *= 2.0f;
        y *= 2.0f;
        period *= 2;
        weight *= 0.5f;
    }
    // Dividing by the weights used keeps the range: three octaves have a total of 0.875.
    return sum / total;
}

}  // namespace demo_random
