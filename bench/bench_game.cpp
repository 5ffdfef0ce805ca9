// The game's frame: the message pump, the level's update and render and the
// present, as GAME::run drives it in the test mode. On the recording fake
// device (recording off) the time is the game's own CPU time per frame; on
// OpenGL (llvmpipe under Xvfb) at 1024x768 it is frames per second.
//   xvfb-run -s "-screen 0 1280x1024x24" build/bench/bench_game
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "draw_bench.h"
#include "platform/device_fake.h"
#include "shell/game.h"
#include "shell/game_test_mode.h"
#include "world/level.h"

namespace {

// A fresh working folder with a "Game.ini" past the first start.
std::string make_game_folder()
{
    const std::string folder = std::filesystem::temp_directory_path() / ("kt_bench_game_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/Game.ini") << "[StartUp]\nFirstStart=No\n[Grafics]\nWindowed=Yes\n";
    return folder;
}

// Runs frames until the benchmark has its measure; every frame after the first
// is timed (the first follows the level's load and start).
void run_frames(benchmark::State& state, platform::FAKE_GRAPHICS* fake)
{
    if (!bench::have_display(state)) return;
    const std::string folder = make_game_folder();
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    D3D_RENDERER::get_instance()->set_graphics_system(fake);
    GAME* game = GAME::get_instance();
    bench::FRAME_METER meter;
    TEST_MODE::SETTINGS settings;
    settings.on_frame = [&](int) {
        if (meter.started > 0) meter.end();
        if (!state.KeepRunning()) {
            LEVEL::get_instance()->set_state(LEVEL::QUIT);
            return;
        }
        meter.begin();
    };
    TEST_MODE::enter(settings);
    game->init();
    game->run();
    game->shutdown();
    TEST_MODE::leave();
    D3D_RENDERER::get_instance()->set_graphics_system(nullptr);
    meter.report(state);
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
}

void BM_game_frame_empty_level_fake_device(benchmark::State& state)
{
    platform::FAKE_GRAPHICS fake;
    fake.set_recording(false);
    run_frames(state, &fake);
}
BENCHMARK(BM_game_frame_empty_level_fake_device)->Unit(benchmark::kMicrosecond);

void BM_game_frame_empty_level_opengl_1024x768(benchmark::State& state) { run_frames(state, nullptr); }
BENCHMARK(BM_game_frame_empty_level_opengl_1024x768)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
