// The render list under a busy frame: 10,000 jobs in four layers, a third of
// them transparent, queued, sorted and drawn every frame on the fake device (so
// the figure is the list's own cost). Each frame the camera moves a little and
// every job measures its depth again, as the objects of a level do.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "graphics/camera.h"
#include "graphics/d3d_renderer.h"
#include "graphics/render_list.h"
#include "platform/device_fake.h"

namespace {

constexpr int JOBS = 10000;

struct BENCH_JOB : RENDER_LIST::RENDER_JOB {
    D3DXVECTOR3 pos;
    int* drawn = nullptr;
    void render() override { ++*drawn; }
};

struct SCENE {
    platform::FAKE_GRAPHICS sys;
    CAMERA cam;
    std::vector<BENCH_JOB> jobs;
    int drawn = 0;

    SCENE()
    {
        D3D_RENDERER* r = D3D_RENDERER::get_instance();
        r->set_graphics_system(&sys);
        r->create(nullptr, "/nonexistent/Game.ini");
        sys.set_recording(false);
        cam.init(nullptr, 0, 0, -50, 0.1f, 500.0f);
        cam.activate();
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> spread(-100.0f, 100.0f);
        jobs.resize(JOBS);
        for (BENCH_JOB& j : jobs) {
            j.pos = D3DXVECTOR3(spread(rng), spread(rng) * 0.1f, spread(rng));
            j.layer = static_cast<int>(rng() % 4);
            j.transparent = rng() % 3 == 0;
            j.sub_order = static_cast<int>(rng() % 3);
            j.drawn = &drawn;
        }
    }
    ~SCENE()
    {
        D3D_RENDERER* r = D3D_RENDERER::get_instance();
        r->set_camera(nullptr);
        r->destroy();
        r->set_graphics_system(nullptr);
    }

    void queue(int frame)
    {
        cam.set_position(0.01f * static_cast<float>(frame % 1000), 0, -50);
        RENDER_LIST* list = RENDER_LIST::get_instance();
        for (BENCH_JOB& j : jobs) {
            j.calc_depth(&j.pos);
            list->add_job(&j);
        }
    }
};

template <bool SORTED_RUN>
void frame_of_jobs(benchmark::State& state)
{
    SCENE scene;
    RENDER_LIST* list = RENDER_LIST::get_instance();
    int frame = 0;
    for (auto _ : state) {
        scene.queue(frame++);
        if (SORTED_RUN) {
            list->render_sorted();
        } else {
            list->render();
        }
    }
    if (scene.drawn != JOBS * frame) {
        state.SkipWithError("not every job was drawn");
    }
    state.SetItemsProcessed(static_cast<int64_t>(frame) * JOBS);
}

// The level's main pass: one sorted run of both kinds.
void BM_RenderSorted10000(benchmark::State& state) { frame_of_jobs<true>(state); }
// The sky-box pass: opaque, then transparent with the sub-order.
void BM_RenderTwoPasses10000(benchmark::State& state) { frame_of_jobs<false>(state); }

}  // namespace

BENCHMARK(BM_RenderSorted10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderTwoPasses10000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
