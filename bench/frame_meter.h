#pragma once
// What the drawing benchmarks report of a frame loop: frames per second of real
// time and the process's CPU milliseconds per frame (the driver's threads, such
// as llvmpipe's rasterisers, included).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>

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
