// The geometry tests that run every frame: view culling of boxes, pick rays
// against triangles, and chains of matrix products. None of them allocates.
#include <benchmark/benchmark.h>

#include <vector>

#include "motion/geometry.h"
#include "motion/random.h"

namespace {

// Builds one pseudo-random scene and times each kind of test in bulk over it, with rates given per
// item where a pass handles many. The scene is made on the first call of scene() and shared as
// const; the benchmarks that need it fetch it before their timed loop, so building it stays out of
// the results. The matrix chain makes its own input. Results pass through DoNotOptimize, as the
// compiler could otherwise drop the work.
constexpr int COUNT = 10000;

struct SCENE {
    std::vector<COLL::BBOX> boxes;
    std::vector<AABB> aabbs;
    std::vector<D3DXVECTOR3> corners;  // three per triangle
    FRUSTUM frustum;

    SCENE()
    {
        // The seed is set before the first draw; adding or moving a draw below changes the data
        // that follows and so the timings.
        MERSENNE_TWISTER::get_instance()->seed(99);
        frustum.set_projection(200, 45, 1.3333334f);
        D3DXMATRIX view_to_world;
        D3DXMatrixRotationYawPitchRoll(&view_to_world, 0.2f, 0.9f, 0.0f);
        // The rotation call writes the whole matrix, so the translation in its fourth row must be
        // set afterwards.
        view_to_world._42 = 60;
        frustum.update(&view_to_world);
        boxes.resize(COUNT);
        aabbs.resize(COUNT);
        for (int i = 0; i < COUNT; ++i) {
            const D3DXVECTOR3 c(random_float(-300, 300), random_float(-50, 50), random_float(-100, 400));
            D3DXMATRIX turn;
            D3DXMatrixRotationYawPitchRoll(&turn, random_float(0, 6.3f), random_float(0, 6.3f), 0);
            const D3DXVECTOR3 x(turn._11, turn._12, turn._13), y(turn._21, turn._22, turn._23),
                z(turn._31, turn._32, turn._33);
            boxes[i].set(&c, &x, &y, &z, random_float(0.5f, 5), random_float(0.5f, 5), random_float(0.5f, 5));
            // Same centre and extents without the turn, not a bound around the turned box: centre
            // x 10 with extent 2 gives 8 to 12 whatever the rotation. The two frustum benchmarks
            // therefore need not find the same boxes visible.
            const D3DXVECTOR3 half(boxes[i].extent[0], boxes[i].extent[1], boxes[i].extent[2]);
            const D3DXVECTOR3 lo = c - half, hi = c + half;
            aabbs[i].set(&lo, &hi);
        }
        corners.resize(COUNT * 3);
        for (D3DXVECTOR3& p : corners) p = D3DXVECTOR3(random_float(-5, 5), random_float(-5, 5), random_float(5, 20));
    }
};

const SCENE& scene()
{
    static const SCENE s;
    return s;
}

void BM_FrustumAgainstOrientedBoxes(benchmark::State& state)
{
    const SCENE& s = scene();
    for (auto _ : state) {
        int visible = 0;
        for (const COLL::BBOX& b : s.boxes) visible += FRUSTUM::is_bbox_visible(&s.frustum, &b);
        benchmark::DoNotOptimize(visible);
    }
    state.SetItemsProcessed(state.iterations() * COUNT);
}
BENCHMARK(BM_FrustumAgainstOrientedBoxes);

void BM_FrustumAgainstAxisAlignedBoxes(benchmark::State& state)
{
    const SCENE& s = scene();
    for (auto _ : state) {
        int visible = 0;
        for (const AABB& b : s.aabbs) visible += FRUSTUM::is_aabb_visible(&s.frustum, &b);
        benchmark::DoNotOptimize(visible);
    }
    state.SetItemsProcessed(state.iterations() * COUNT);
}
BENCHMARK(BM_FrustumAgainstAxisAlignedBoxes);

void BM_RayAgainstTriangles(benchmark::State& state)
{
    const SCENE& s = scene();
    RAY ray;
    const D3DXVECTOR3 from(0, 0, 0), dir(0.05f, -0.02f, 1);
    ray.set(&from, &dir);
    for (auto _ : state) {
        int hits = 0;
        float nearest = GEOMETRY_HUGE;
        // Triangle i owns corners 3i to 3i + 2. t is read only after a hit; without one nearest
        // stays GEOMETRY_HUGE.
        for (int i = 0; i < COUNT; ++i) {
            float t;
            if (intersect_ray_triangle(&ray, &s.corners[i * 3], &s.corners[i * 3 + 1], &s.corners[i * 3 + 2], &t)) {
                ++hits;
                if (t < nearest) nearest = t;
            }
        }
        benchmark::DoNotOptimize(hits);
        benchmark::DoNotOptimize(nearest);
    }
    state.SetItemsProcessed(state.iterations() * COUNT);
}
BENCHMARK(BM_RayAgainstTriangles);

void BM_RayAgainstOrientedBoxes(benchmark::State& state)
{
    const SCENE& s = scene();
    RAY ray;
    // The ray slopes down through the boxes: it passes y 50 near z -17 and y -50 near z 317, both
    // within the range of the centres.
    const D3DXVECTOR3 from(0, 60, -50), dir(0.1f, -0.3f, 1);
    ray.set(&from, &dir);
    for (auto _ : state) {
        int hits = 0;
        for (const COLL::BBOX& b : s.boxes) hits += COLL::BBOX::intersects_ray(&b, &ray, nullptr);
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * COUNT);
}
BENCHMARK(BM_RayAgainstOrientedBoxes);

void BM_OrientedBoxPairs(benchmark::State& state)
{
    const SCENE& s = scene();
    for (auto _ : state) {
        int hits = 0;
        // Disjoint pairs, 0 with 1 up to 9998 with 9999, so 5,000 tests a pass; an odd COUNT would
        // leave its last box out.
        for (int i = 0; i + 1 < COUNT; i += 2) hits += COLL::BBOX::intersects(&s.boxes[i], &s.boxes[i + 1]);
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * (COUNT / 2));
}
BENCHMARK(BM_OrientedBoxPairs);

// A collection's world matrix: local rotation, position, then the parent's chain.
void BM_MatrixMultiplyChain(benchmark::State& state)
{
    D3DXMATRIX links[8];
    for (int i = 0; i < 8; ++i) {
        D3DXMatrixRotationYawPitchRoll(&links[i], 0.1f * i, 0.05f * i, 0.02f * i);
        links[i]._41 = static_cast<float>(i);
    }
    for (auto _ : state) {
        D3DXMATRIX world;
        D3DXMatrixIdentity(&world);
        // Each link multiplies from the left, so world ends as links[7] x ... x links[0] and link
        // 0 acts last on a row vector.
        for (const D3DXMATRIX& m : links) D3DXMatrixMultiply(&world, &m, &world);
        benchmark::DoNotOptimize(world);
    }
    state.SetItemsProcessed(state.iterations() * 8);
}
BENCHMARK(BM_MatrixMultiplyChain);

void BM_TransformBoxAndSphere(benchmark::State& state)
{
    // A copy, because transform works in place and the shared scene must stay as it is. The turns
    // add up over the iterations, but m has no translation, so the box circles the origin instead
    // of drifting away.
    COLL::BBOX box = scene().boxes[0];
    BOUNDING_SPHERE sphere;
    box.get_bounding_sphere(&sphere, FALSE);
    D3DXMATRIX m;
    D3DXMatrixRotationYawPitchRoll(&m, 0.3f, 0.2f, 0.1f);
    for (auto _ : state) {
        box.transform(&m);
        sphere.transform(&m);
        benchmark::DoNotOptimize(box);
        benchmark::DoNotOptimize(sphere);
    }
}
BENCHMARK(BM_TransformBoxAndSphere);

}  // namespace

BENCHMARK_MAIN();
