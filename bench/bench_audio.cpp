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
#include "platform/audio_write.h"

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

std::string tone_wav()
{
    platform::PCM_SAMPLE tone;
    tone.frequency = 44100;
    tone.channels = 1;
    for (int f = 0; f < 44100; f++) tone.data.push_back(static_cast<int16_t>(8000 * std::sin(f * 0.0628)));
    return platform::encode_wav(tone);
}

// Four channels playing notes on every row.
std::string busy_mod()
{
    platform::MOD_SONG song;
    platform::MOD_SAMPLE square;
    for (int i = 0; i < 32; i++) square.data.push_back(static_cast<int8_t>(i < 16 ? 100 : -100));
    square.loop_length = 32;
    song.samples.push_back(square);
    song.set_pattern_count(1);
    song.orders.push_back(0);
    const int periods[] = {428, 381, 339, 320};
    for (int row = 0; row < 64; row++)
        for (int c = 0; c < 4; c++) *song.cell(0, row, c) = platform::MOD_CELL{periods[(row + c) % 4], 1, 0, 0};
    std::string out, why;
    platform::encode_mod(song, &out, &why);
    return out;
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
