/*
 * Makes and shapes sound as float samples. The waves and envelopes give single values for a caller
 * to combine, the signal functions mix, level, loop or fade whole buffers, and the conversion to
 * integers comes last because it clamps and rounds. Only LOW_PASS carries state from one sample to
 * the next.
 */
#include "demo_synth.h"

#include <algorithm>
#include <cmath>

namespace demo_synth {

namespace {

// Using floor keeps negative phases in the cycle too: -0.25 gives 0.75.
float fraction(float phase) { return phase - std::floor(phase); }

}  // namespace

float sine(float phase) { return std::sin(2.0f * PI * phase); }
float square(float phase, float duty) { return fraction(phase) < duty ? 1.0f : -1.0f; }
float saw(float phase) { return 2.0f * fraction(phase) - 1.0f; }
float triangle(float phase) { return 1.0f - 4.0f * std::fabs(fraction(phase) - 0.5f); }

float LOW_PASS::step(float x, float cutoff)
{
    // The lower limit of 1 Hz keeps the coefficient above 0, so the output still follows the
    // input.
    const float a = 1.0f - std::exp(-2.0f * PI * std::fmax(cutoff, 1.0f) / float(rate_));
    y_ += a * (x - y_);
    return y_;
}

float decay(float t, float tau) { return std::exp(-t / tau); }
float attack(float t, float attack) { return t >= attack ? 1.0f : t / attack; }

void add_into(SIGNAL* a, const SIGNAL& b, size_t at, float gain)
{
    if (a->size() < at + b.size()) a->resize(at + b.size(), 0.0f);
    for (size_t i = 0; i < b.size(); i++) (*a)[at + i] += b[i] * gain;
}

void normalise(SIGNAL* s, float peak)
{
    float top = 0.0f;
    for (float v : *s) top = std::max(top, std::fabs(v));
    // A silent signal stays as it is, since scaling it would divide by zero.
    if (top > 0.0f) {
        for (float& v : *s) v *= peak / top;
    }
}

SIGNAL make_loop(const SIGNAL& s, size_t length, size_t blend)
{
    SIGNAL loop(s.begin(), s.begin() + std::min(length, s.size()));
    for (size_t i = 0; i < blend && length + i < s.size() && i < loop.size(); i++) {
        // At i = 0 the result is s[length], the sample that follows the loop's last one; the
        // original start has taken over by i = blend.
        const float t = float(i) / float(blend);
        loop[i] = loop[i] * t + s[length + i] * (1.0f - t);
    }
    return loop;
}

void fade_out(SIGNAL* s, size_t samples)
{
    samples = std::min(samples, s->size());
    // Runs from the end: with 4 samples the last is scaled by 0, the ones before it by 0.25, 0.5
    // and 0.75.
    for (size_t i = 0; i < samples; i++) (*s)[s->size() - 1 - i] *= float(i) / float(samples);
}

std::vector<int16_t> to_pcm16(const SIGNAL& s)
{
    std::vector<int16_t> out(s.size());
    // Clamping first keeps the rounded value within the range of the cast.
    for (size_t i = 0; i < s.size(); i++) out[i] = int16_t(std::lround(std::clamp(s[i], -1.0f, 1.0f) * 32767.0f));
    return out;
}

std::vector<int8_t> to_pcm8(const SIGNAL& s)
{
    std::vector<int8_t> out(s.size());
    for (size_t i = 0; i < s.size(); i++) out[i] = int8_t(std::lround(std::clamp(s[i], -1.0f, 1.0f) * 127.0f));
    return out;
}

}  // namespace demo_synth
