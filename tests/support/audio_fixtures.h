#pragma once
// Small sound files that the sound tests write themselves, and measures of what a
// loopback device rendered.
#include <string>
#include <vector>

namespace kt_test {

// A 16-bit PCM WAV of a 441 Hz sine at `amplitude` (0..1) in every channel.
std::string make_wav(int channels, int frequency, int frames, float amplitude = 0.5f);

// One note of a 4-channel MOD pattern: `period` 0 for no note, `sample` 0 for
// none, effect and parameter as in the tracker.
struct MOD_CELL {
    int order_pattern;  // pattern number
    int row, channel, period, sample, effect, param;
};
// A ProTracker module ("M.K.") with one looped square-wave sample, `patterns`
// patterns played in the order 0, 1, ... and the cells given.
std::string make_mod(int patterns, const std::vector<MOD_CELL>& cells);

// Root mean square of one channel (0 left, 1 right) of interleaved stereo floats.
float rms(const std::vector<float>& stereo, int channel);

}  // namespace kt_test
