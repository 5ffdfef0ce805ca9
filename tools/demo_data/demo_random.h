#pragma once
// Numbers for the generated pictures and sounds: the same on every run and every
// machine (integer hashing and fixed seeds, never the clock or the engine's own
// clock-seeded generator).
#include <cstdint>

namespace demo_random {

// A well-mixed 32-bit word of the inputs.
uint32_t hash(uint32_t a, uint32_t b = 0, uint32_t c = 0);
// hash scaled to [0, 1).
float hash_unit(uint32_t a, uint32_t b = 0, uint32_t c = 0);

// Smooth value noise in [0, 1) over a lattice of `period` x `period` cells that
// repeats, so a picture of `period` cells a side tiles without a seam.
float value_noise(float x, float y, int period, uint32_t seed);
// Octaves of value noise, each of twice the frequency and half the weight:
// [0, 1), tiling with the first octave's period.
float fractal_noise(float x, float y, int period, int octaves, uint32_t seed);

// A sequence of numbers from one seed.
class SEQUENCE {
public:
    explicit SEQUENCE(uint32_t seed) : seed_(seed) {}
    uint32_t next() { return hash(seed_, counter_++); }
    float unit() { return hash_unit(seed_, counter_++); }       // [0, 1)
    float signed_unit() { return unit() * 2.0f - 1.0f; }         // [-1, 1)
    float range(float lo, float hi) { return lo + (hi - lo) * unit(); }

private:
    uint32_t seed_;
    uint32_t counter_ = 0;
};

}  // namespace demo_random
