// The renderer under load: 2,000 small meshes of 200 triangles a frame through
// the pooled dynamic buffers at 1024x768 on the OpenGL device, and the engine's
// own cost per draw (world matrix, pool look-up, lock, draw) on the fake device.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "graphics/d3d_renderer.h"
#include "platform/d3dx_math.h"
#include "fan_mesh.h"
#include "draw_bench.h"
#include "platform/device_fake.h"
#include "platform/test_window.h"

using namespace platform;

namespace {

constexpr int MESHES = 2000;
constexpr int TRIANGLES = bench::FAN_TRIANGLES;
// No settings file: the windowed defaults, a back buffer of the window's size.
constexpr const char* NO_SETTINGS = "bench_renderer_defaults.ini";

using VERTEX = bench::FAN_VERTEX;
constexpr auto make_mesh = bench::make_fan_mesh;

void make_pool(D3D_RENDERER* r)
{
    r->get_resource_manager()->create_frame_pool();
}

// One mesh drawn the way the engine's particles and sprites draw.
void draw_meshes(D3D_RENDERER* r, const std::vector<VERTEX>& mesh, bool fill)
{
    const int count = static_cast<int>(mesh.size());
    D3DXMATRIX world;
    D3DXMatrixIdentity(&world);
    for (int m = 0; m < MESHES; ++m) {
        world._41 = -0.95f + 1.9f * static_cast<float>(m % 50) / 50.0f;
        world._42 = -0.95f + 1.9f * static_cast<float>(m / 50) / 40.0f;
        r->set_world(&world, 0);
        VERTEXBUFFER_DYN* vb = r->get_resource_manager()->get_vb_dyn(VF_XYZ_DIFFUSE.fvf, static_cast<DWORD>(count));
        void* p = nullptr;
        vb->lock(count, &p);
        if (p && fill) std::memcpy(p, mesh.data(), mesh.size() * sizeof(VERTEX));
        vb->draw_list();
    }
}

void BM_renderer_gl_frame_2000_meshes(benchmark::State& state)
{
    if (!bench::have_display(state)) return;
    HWND window = bench::open_gl_renderer(state, 1024, 768, NO_SETTINGS);
    if (!window) return;
    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    make_pool(r);
    const std::vector<VERTEX> mesh = make_mesh();
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    bench::FRAME_METER meter;
    for (auto _ : state) {
        meter.begin();
        if (r->begin_scene()) {
            r->clear_target(0xFF000000);
            r->clear_zbuffer_stencil();
            r->set_view(&identity);
            r->set_projection(&identity);
            r->enable_lighting(FALSE);
            draw_meshes(r, mesh, true);
            r->end_scene();
        }
        r->present(0);
        meter.end();
    }
    meter.report(state);
    r->destroy();
    destroy_test_window(window);
}
BENCHMARK(BM_renderer_gl_frame_2000_meshes)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);

// The engine's cost per draw on the fake with its log switched off; the vertex
// copy is the caller's and left out.
void BM_renderer_fake_draw_call(benchmark::State& state)
{
    FAKE_GRAPHICS sys;
    sys.set_recording(false);
    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    r->set_graphics_system(&sys);
    r->create(nullptr, NO_SETTINGS);
    make_pool(r);
    const std::vector<VERTEX> mesh = make_mesh();
    for (auto _ : state) {
        r->get_resource_manager()->begin_frame();
        draw_meshes(r, mesh, false);
    }
    state.counters["ns_per_draw"] = benchmark::Counter(static_cast<double>(state.iterations()) * MESHES * 1e-9,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    r->destroy();
    r->set_graphics_system(nullptr);
}
BENCHMARK(BM_renderer_fake_draw_call)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
