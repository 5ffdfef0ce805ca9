// Motion per frame: a wave of 1,000 Catmull-Rom flight paths (20 points, 4
// pivots, nose along the path) stepped once each, one path cloned as enemy
// waves clone in play (its arc-length table rebuilt), and a ray against a
// 20,000-triangle sphere mesh that hits it and that misses its box, on the
// recording fake device (its log switched off).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "graphics/d3d_renderer.h"
#include "graphics/mesh.h"
#include "graphics/mesh_builder.h"
#include "motion/geometry.h"
#include "motion/spline_ip.h"
#include "platform/device_fake.h"

using POS_INTERPOLATOR::SPLINE_IP;

namespace {

platform::FAKE_GRAPHICS g_graphics;

// A winding path of 20 points with 4 pivots; `seed` varies it.
std::unique_ptr<SPLINE_IP> make_path(int seed)
{
    D3DXVECTOR3 points[20];
    for (int i = 0; i < 20; ++i) {
        const float a = 0.4f * static_cast<float>(i) + 0.01f * static_cast<float>(seed);
        points[i] = D3DXVECTOR3(20.0f * std::sin(a), 2.0f * std::cos(0.5f * a), 10.0f * static_cast<float>(i));
    }
    auto ip = std::make_unique<SPLINE_IP>();
    ip->get_spline()->setup(FREE_SPLINE::CATMULL_ROM, 20, points, TRUE);
    ip->get_pivots()->resize(4);
    const D3DXVECTOR3 up(0, 1, 0);
    for (int i = 0; i < 4; ++i) {
        SPLINE_IP::PIVOT* p = ip->get_pivots()->at(i);
        p->parameter = 4.0f * static_cast<float>(i);
        p->speed = 2.0f + static_cast<float>(i);  // slow: the paths do not end while timed
        D3DXQuaternionRotationAxis(&p->orientation, &up, 0.3f * static_cast<float>(i));
        p->blend = i % 5;
    }
    ip->set_nose(TRUE);
    return ip;
}

void BM_SplineWaveStep(benchmark::State& state)
{
    std::vector<std::unique_ptr<SPLINE_IP>> wave;
    std::vector<D3DXMATRIX> placements(1000);
    for (int i = 0; i < 1000; ++i) {
        wave.push_back(make_path(i));
        wave.back()->reset(&placements[static_cast<size_t>(i)]);
    }
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) wave[static_cast<size_t>(i)]->update(&placements[static_cast<size_t>(i)]);
        benchmark::DoNotOptimize(placements.data());
    }
}
BENCHMARK(BM_SplineWaveStep)->Unit(benchmark::kMicrosecond);

void BM_SplineClone(benchmark::State& state)
{
    auto ip = make_path(7);
    for (auto _ : state) {
        POS_INTERPOLATOR::POS_IP_BASE* copy = ip->clone();
        benchmark::DoNotOptimize(copy);
        POS_INTERPOLATOR::delete_posip(copy);
    }
}
BENCHMARK(BM_SplineClone)->Unit(benchmark::kMicrosecond);

MESH* sphere_mesh()
{
    static MESH* mesh = nullptr;
    if (mesh) return mesh;
    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    r->set_graphics_system(&g_graphics);
    r->create(nullptr, "NoSuchSettings.ini");
    g_graphics.set_recording(false);
    MESH_BUILDER builder;
    builder.add_sphere(10.0f, 100, 101);  // 20,000 triangles
    MESH_FILE_DATA data;
    if (!builder.to_mesh(&data) || data.get_triangle_count() != 20000) std::exit(1);
    mesh = new MESH;
    if (!mesh->create(&data, nullptr, 1)) std::exit(1);
    return mesh;
}

void ray_against_sphere(benchmark::State& state, D3DXVECTOR3 from, BOOL want_hit)
{
    MESH* mesh = sphere_mesh();
    const D3DXVECTOR3 dir(0, 0, 1);
    RAY ray;
    ray.set(&from, &dir);
    float t = 0;
    if (intersect_ray_object(&ray, mesh, 1000.0f, &t) != want_hit) std::exit(1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(intersect_ray_object(&ray, mesh, 1000.0f, &t));
    }
}

void BM_RayHitsSphereMesh(benchmark::State& state) { ray_against_sphere(state, D3DXVECTOR3(1, 2, -50), TRUE); }
BENCHMARK(BM_RayHitsSphereMesh)->Unit(benchmark::kMicrosecond);

void BM_RayMissesSphereBox(benchmark::State& state) { ray_against_sphere(state, D3DXVECTOR3(30, 0, -50), FALSE); }
BENCHMARK(BM_RayMissesSphereBox)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
