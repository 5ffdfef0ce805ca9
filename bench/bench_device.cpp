// The device layer under load: 2,000 small meshes of 200 triangles a frame
// through dynamic buffers at 1024x768 on the OpenGL device, and the layer's own
// cost per draw measured on the fake device (no GL work behind it).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/device.h"
#include "fan_mesh.h"
#include "draw_bench.h"
#include "platform/device_fake.h"
#include "platform/test_window.h"

using namespace platform;

namespace {

constexpr int MESHES = 2000;
constexpr int TRIANGLES = bench::FAN_TRIANGLES;
constexpr DWORD FVF = FVF_XYZ | FVF_DIFFUSE;
constexpr UINT CAPACITY = 65535;

using VERTEX = bench::FAN_VERTEX;
constexpr auto make_mesh = bench::make_fan_mesh;

// Lock with no-overwrite while the batch fits, discard when it does not, as the
// engine's pooled dynamic buffers do.
void draw_frame(DEVICE* d, VERTEX_BUFFER* vb, UINT& position, const std::vector<VERTEX>& mesh, bool fill)
{
    const UINT count = static_cast<UINT>(mesh.size());
    D3DXMATRIX world{};
    world._11 = world._22 = world._33 = world._44 = 1.0f;
    d->set_stream_source(0, vb, sizeof(VERTEX));
    d->set_vertex_shader(FVF);
    for (int m = 0; m < MESHES; ++m) {
        world._41 = -0.95f + 1.9f * static_cast<float>(m % 50) / 50.0f;
        world._42 = -0.95f + 1.9f * static_cast<float>(m / 50) / 40.0f;
        d->set_transform(transform_world(0), &world);
        BYTE* p = nullptr;
        DWORD flags = LOCK_NOOVERWRITE | LOCK_NOSYSLOCK;
        if (position + count >= CAPACITY) {
            position = 0;
            flags = LOCK_DISCARD | LOCK_NOSYSLOCK;
        }
        vb->lock(position * sizeof(VERTEX), count * sizeof(VERTEX), &p, flags);
        if (p && fill) std::memcpy(p, mesh.data(), count * sizeof(VERTEX));
        vb->unlock();
        d->draw_primitive(PT_TRIANGLELIST, position, TRIANGLES);
        position += count;
    }
}

void BM_gl_frame_2000_meshes(benchmark::State& state)
{
    if (!bench::have_display(state)) return;
    HWND window = create_test_window(1024, 768);
    std::unique_ptr<GRAPHICS_SYSTEM> sys(create_gl_graphics_system());
    PRESENT_PARAMETERS p{};
    p.back_buffer_width = 1024;
    p.back_buffer_height = 768;
    p.back_buffer_format = FMT_X8R8G8B8;
    p.windowed = TRUE;
    p.enable_auto_depth_stencil = TRUE;
    p.auto_depth_stencil_format = FMT_D24S8;
    p.device_window = window;
    DEVICE* d = nullptr;
    if (!sys || !window || FAILED(sys->create_device(0, DEVTYPE_HAL, window, 0, &p, &d))) {
        state.SkipWithError("no device");
        return;
    }
    d->set_render_state(RS_LIGHTING, FALSE);
    VERTEX_BUFFER* vb = nullptr;
    d->create_vertex_buffer(CAPACITY * sizeof(VERTEX), USAGE_DYNAMIC | USAGE_WRITEONLY, FVF, POOL_DEFAULT, &vb);
    const std::vector<VERTEX> mesh = make_mesh();
    UINT position = CAPACITY;
    bench::FRAME_METER meter;
    for (auto _ : state) {
        meter.begin();
        d->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER | CLEAR_STENCIL, 0xFF000000, 1.0f, 0);
        d->begin_scene();
        draw_frame(d, vb, position, mesh, true);
        d->end_scene();
        d->present();
        meter.end();
    }
    meter.report(state);
    vb->release();
    delete d;
    sys.reset();
    destroy_test_window(window);
}
BENCHMARK(BM_gl_frame_2000_meshes)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);

// The layer's own cost per draw call (world transform, lock, unlock, draw) on the fake
// with its log switched off.
void BM_fake_draw_call(benchmark::State& state)
{
    FAKE_GRAPHICS sys;
    sys.set_recording(false);
    PRESENT_PARAMETERS p{};
    p.back_buffer_format = FMT_X8R8G8B8;
    p.windowed = TRUE;
    DEVICE* d = nullptr;
    sys.create_device(0, DEVTYPE_HAL, nullptr, 0, &p, &d);
    VERTEX_BUFFER* vb = nullptr;
    d->create_vertex_buffer(CAPACITY * sizeof(VERTEX), USAGE_DYNAMIC | USAGE_WRITEONLY, FVF, POOL_DEFAULT, &vb);
    const std::vector<VERTEX> mesh = make_mesh();
    UINT position = CAPACITY;
    for (auto _ : state) {
        draw_frame(d, vb, position, mesh, false);  // the caller's vertex copy is not the layer's cost
    }
    state.SetItemsProcessed(state.iterations() * MESHES);
    state.counters["ns_per_draw"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * MESHES, benchmark::Counter::kIsRate |
                                                                                 benchmark::Counter::kInvert);
    vb->release();
    delete d;
}
BENCHMARK(BM_fake_draw_call)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
