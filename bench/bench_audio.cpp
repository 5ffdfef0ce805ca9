// 32 looping 3D channels and one tracker module on the loopback device, the
// listener moving every frame (60 frames a second). Reported: CPU time per second
// of audio, mixing and music decoding included, as CPU time of the rendering thread.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "platform/audio_device.h"

namespace {

std::string temp_file(const char* name, const std::string& bytes)
{
    std::string path = std::string("/tmp/kt_bench_audio_") + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
}

double thread_cpu_seconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void put(std::string* s, unsigned v, int bytes)
{
    for (int i = 0; i < bytes; i++) s->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::string tone_wav()
{
    std::string data;
    for (int f = 0; f < 44100; f++) put(&data, static_cast<unsigned>(static_cast<int>(8000 * std::sin(f * 0.0628))), 2);
    std::string w = "RIFF";
    put(&w, static_cast<unsigned>(36 + data.size()), 4);
    w += "WAVEfmt ";
    put(&w, 16, 4);
    put(&w, 1, 2);
    put(&w, 1, 2);
    put(&w, 44100, 4);
    put(&w, 88200, 4);
    put(&w, 2, 2);
    put(&w, 16, 2);
    w += "data";
    put(&w, static_cast<unsigned>(data.size()), 4);
    return w + data;
}

// Four channels playing notes on every row.
std::string busy_mod()
{
    std::string m(20, '\0');
    for (int s = 0; s < 31; s++) {
        std::string h(30, '\0');
        if (s == 0) {
            h[23] = 16;
            h[25] = 64;
            h[29] = 16;
        }
        m += h;
    }
    m += static_cast<char>(1);
    m += static_cast<char>(127);
    m += std::string(128, '\0');
    m += "M.K.";
    std::string pattern(64 * 16, '\0');
    const int periods[] = {428, 381, 339, 320};
    for (int row = 0; row < 64; row++)
        for (int c = 0; c < 4; c++) {
            size_t at = (static_cast<size_t>(row) * 4 + c) * 4;
            pattern[at] = static_cast<char>(periods[(row + c) % 4] >> 8);
            pattern[at + 1] = static_cast<char>(periods[(row + c) % 4] & 0xFF);
            pattern[at + 2] = 0x10;
        }
    m += pattern;
    for (int i = 0; i < 32; i++) m += static_cast<char>(i < 16 ? 100 : -100);
    return m;
}

void BM_32_channels_and_a_module(benchmark::State& state)
{
    platform::AUDIO_DEVICE device;
    platform::AUDIO_SETUP setup;
    setup.loopback = true;
    setup.quality = state.range(0) ? platform::AUDIO_QUALITY::FULL : platform::AUDIO_QUALITY::LOW;
    if (!device.open(setup)) {
        state.SkipWithError("no loopback device");
        return;
    }
    platform::AUDIO_HANDLE sample = device.load_sample(temp_file("tone.wav", tone_wav()).c_str(), true);
    device.set_sample_distances(sample, 2.0f, 200.0f);
    std::vector<platform::AUDIO_HANDLE> channels;
    for (int i = 0; i < 32; i++) {
        D3DXVECTOR3 p(std::cos(i * 0.2f) * (5 + i), 0, std::sin(i * 0.2f) * (5 + i)), v(1, 0, 0);
        channels.push_back(device.play_sample_3d(sample, &p, nullptr, &v, true, false));
    }
    platform::AUDIO_HANDLE music = device.load_module(temp_file("busy.mod", busy_mod()).c_str());
    device.play_music(music);
    constexpr int FRAME = 735;  // 1/60 s at 44100 Hz
    std::vector<float> mix(FRAME * 2);
    int frame = 0;
    // The mixer and the music decoder both run on this thread for a loopback
    // device, so its CPU time is the cost; wall time would count a busy machine.
    double cpu_begin = thread_cpu_seconds();
    for (auto _ : state) {
        // One second of audio, 60 game frames.
        for (int f = 0; f < 60; f++, frame++) {
            D3DXVECTOR3 p(std::sin(frame * 0.01f) * 20, 10, frame * 0.1f), v(0, 0, 6), front(0, 0, 1), up(0, 1, 0);
            device.set_listener(&p, &v, &front, &up);
            device.apply_3d();
            device.render(mix.data(), FRAME);
        }
    }
    double seconds = thread_cpu_seconds() - cpu_begin;
    // Each iteration is one second of audio.
    state.counters["percent_of_one_core"] = seconds / static_cast<double>(state.iterations()) * 100.0;
    state.SetLabel(state.range(0) ? "full quality (HRTF)" : "low quality (panning)");
}

BENCHMARK(BM_32_channels_and_a_module)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
