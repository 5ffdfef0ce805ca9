#pragma once
// What the drawing benchmarks share: the display check, the renderer on a test
// window, and what they report of a frame loop, frames per second of real time
// and the process's CPU milliseconds per frame (the driver's threads, such as
// llvmpipe's rasterisers, included).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>

#include <functional>

#include "graphics/d3d_renderer.h"
#include "platform/test_window.h"
#include "shell/game.h"
#include "shell/game_test_mode.h"
#include "world/level.h"

namespace bench {

inline double cpu_seconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

// False, with the benchmark skipped, when there is no X display to draw on.
inline bool have_display(benchmark::State& state)
{
    if (std::getenv("DISPLAY")) return true;
    state.SkipWithError("no display: run under xvfb-run");
    return false;
}

// The renderer on the OpenGL device in a new window of that size; null, with
// the benchmark skipped, when either cannot be had.
inline HWND open_gl_renderer(benchmark::State& state, int width, int height, const char* settings)
{
    HWND window = platform::create_test_window(width, height);
    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    r->set_graphics_system(nullptr);
    r->create(window, settings);
    if (!window || !r->get_device()) {
        state.SkipWithError("no device");
        return nullptr;
    }
    return window;
}

struct FRAME_METER {
    void begin() { started = cpu_seconds(); }
    void end()
    {
        cpu += cpu_seconds() - started;
        ++frames;
    }
    void report(benchmark::State& state) const
    {
        state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
        state.counters["cpu_ms_per_frame"] = frames ? 1000.0 * cpu / frames : 0.0;
    }

    double started = 0;
    double cpu = 0;
    int frames = 0;
};

// The whole game in the test mode on the renderer's graphics system (null:
// OpenGL), in the current folder, until the benchmark has its measure:
// `first_frame` on the level's first frame, every frame after it timed (the
// loading screen's frames are not); then the frame figures reported.
inline void time_game_frames(benchmark::State& state, const std::function<void()>& first_frame)
{
    FRAME_METER meter;
    TEST_MODE::SETTINGS settings;
    settings.skip_loading_frames = true;
    settings.on_frame = [&](int frame) {
        if (frame == 1 && first_frame) first_frame();
        if (meter.started > 0) meter.end();
        if (!state.KeepRunning()) {
            LEVEL::get_instance()->set_state(LEVEL::QUIT);
            return;
        }
        meter.begin();
    };
    GAME* game = GAME::get_instance();
    TEST_MODE::enter(settings);
    game->init();
    game->run();
    game->shutdown();
    TEST_MODE::leave();
    meter.report(state);
}

}  // namespace bench
