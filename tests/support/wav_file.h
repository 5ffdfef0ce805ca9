#pragma once
// A 16-bit PCM WAV of a 441 Hz sine, written by the sound tests and the
// benchmarks that play sound. Header only, so that benchmarks use it without
// the test support library.
#include <cmath>
#include <string>

namespace kt_test {

namespace wav_detail {
inline void put16(std::string* s, int v)
{
    s->push_back(static_cast<char>(v & 0xFF));
    s->push_back(static_cast<char>((v >> 8) & 0xFF));
}
inline void put32(std::string* s, unsigned v)
{
    put16(s, static_cast<int>(v & 0xFFFF));
    put16(s, static_cast<int>(v >> 16));
}
}  // namespace wav_detail

// The sine at `amplitude` (0..1) in every channel.
inline std::string make_wav(int channels, int frequency, int frames, float amplitude = 0.5f)
{
    using wav_detail::put16;
    using wav_detail::put32;
    std::string data;
    for (int f = 0; f < frames; f++) {
        int v = static_cast<int>(std::lround(amplitude * 32767.0 * std::sin(2.0 * M_PI * 441.0 * f / frequency)));
        for (int c = 0; c < channels; c++) put16(&data, v);
    }
    std::string w = "RIFF";
    put32(&w, static_cast<unsigned>(36 + data.size()));
    w += "WAVEfmt ";
    put32(&w, 16);
    put16(&w, 1);
    put16(&w, channels);
    put32(&w, static_cast<unsigned>(frequency));
    put32(&w, static_cast<unsigned>(frequency * channels * 2));
    put16(&w, channels * 2);
    put16(&w, 16);
    w += "data";
    put32(&w, static_cast<unsigned>(data.size()));
    return w + data;
}

}  // namespace kt_test
