#pragma once
// Sound synthesis for the demo data: oscillators, noise, one-pole filters,
// envelopes and the conversion to 16-bit and 8-bit samples. Everything works
// on float signals of -1..1 at a given rate; noise comes from fixed seeds.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "demo_random.h"

using SIGNAL = std::vector<float>;

namespace demo_synth {

constexpr float PI = 3.14159265f;

// Waves of one cycle: `phase` in cycles (any real number).
float sine(float phase);
float square(float phase, float duty = 0.5f);
float saw(float phase);
float triangle(float phase);

// A one-pole low-pass filter; `cutoff` in Hz may change from sample to sample.
class LOW_PASS {
public:
    explicit LOW_PASS(int rate) : rate_(rate) {}
    float step(float x, float cutoff);

private:
    int rate_;
    float y_ = 0.0f;
};

// Exponential fall: 1 at t = 0, 1/e after `tau` seconds.
float decay(float t, float tau);
// A linear rise over `attack` seconds, then held at 1.
float attack(float t, float attack);

// `seconds` of samples, each fn(t) with t the time in seconds.
template <class FN>
SIGNAL render(int rate, float seconds, FN fn)
{
    SIGNAL s(size_t(seconds * float(rate)));
    for (size_t i = 0; i < s.size(); i++) s[i] = fn(float(i) / float(rate));
    return s;
}

// Adds `b` (from `at` samples on) into `a`, growing `a` as needed.
void add_into(SIGNAL* a, const SIGNAL& b, size_t at = 0, float gain = 1.0f);
// Scales the signal so that its loudest sample reaches `peak`.
void normalise(SIGNAL* s, float peak);
// A loop of `length` samples from a longer signal: its start is blended with
// what follows `length`, so the end runs on into the start without a click.
SIGNAL make_loop(const SIGNAL& s, size_t length, size_t blend);
// Fades the last `samples` to silence, so a one-shot sound ends without a click.
void fade_out(SIGNAL* s, size_t samples);

std::vector<int16_t> to_pcm16(const SIGNAL& s);
std::vector<int8_t> to_pcm8(const SIGNAL& s);

}  // namespace demo_synth
