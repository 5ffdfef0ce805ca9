#pragma once
// What the drawing benchmarks share: the display check, the renderer on a test
// window, and what they report of a frame loop, frames per second of real time
// and the process's CPU milliseconds per frame (the driver's threads, such as
// llvmpipe's rasterisers, included).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>

#include "graphics/d3d_renderer.h"
#include "platform/test_window.h"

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

}  // namespace bench
