/*
 * Builds small WAV and MOD files in memory through the platform's encoders, from waveforms simple
 * enough to predict, and measures the level of one channel of rendered stereo.
 */
#include "audio_fixtures.h"

#include <cmath>
#include <cstdint>

#include "platform/audio_write.h"

namespace kt_test {

std::string make_wav(int channels, int frequency, int frames, float amplitude)
{
    platform::PCM_SAMPLE sample;
    sample.frequency = frequency;
    sample.channels = channels;
    for (int f = 0; f < frames; f++) {
        // At 44100 Hz a period is 100 frames, so with amplitude 0.5 frame 25 is the peak: 16383.5,
        // rounded to 16384.
        int v = static_cast<int>(std::lround(amplitude * 32767.0 * std::sin(2.0 * M_PI * 441.0 * f / frequency)));
        for (int c = 0; c < channels; c++) sample.data.push_back(static_cast<int16_t>(v));
    }
    return platform::encode_wav(sample);
}

std::string make_mod(int patterns, const std::vector<MOD_CELL>& cells)
{
    platform::MOD_SONG song;
    song.title = "kt tests";
    platform::MOD_SAMPLE square;
    square.name = "square";
    for (int i = 0; i < 32; i++) square.data.push_back(static_cast<int8_t>(i < 16 ? 100 : -100));
    square.loop_length = 32;  // looped over all of it
    song.samples.push_back(square);
    song.set_pattern_count(patterns);
    for (int p = 0; p < patterns; p++) song.orders.push_back(p);
    // The patterns must exist before their cells are filled; a later entry for the same place
    // replaces the earlier one.
    for (const MOD_CELL& c : cells) {
        *song.cell(c.order_pattern, c.row, c.channel) = platform::MOD_CELL{c.period, c.sample, c.effect, c.param};
    }
    std::string out, why;
    platform::encode_mod(song, &out, &why);
    return out;
}

float rms(const std::vector<float>& stereo, int channel)
{
    double sum = 0;
    size_t n = 0;
    // Samples {0.5, 0, -0.5, 0} give 0.5 for channel 0 and 0 for channel 1.
    for (size_t i = static_cast<size_t>(channel); i < stereo.size(); i += 2, n++) sum += stereo[i] * stereo[i];
    return n ? static_cast<float>(std::sqrt(sum / n)) : 0.0f;
}

}  // namespace kt_test
