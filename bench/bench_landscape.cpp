// The landscape's ground queries: 10,000 vertical height queries a frame (what
// the jeep, the enemies on the ground and the shots of a busy frame ask) on a
// 20,000-triangle ground of 100 x 100 cells, gently rolling.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

#include "foundation/log_file.h"
#include "graphics/mesh_builder.h"
#include "graphics/mesh_file.h"
#include "motion/geometry.h"
#include "world/landscape_ground.h"

namespace {

constexpr int QUERIES = 10000;
constexpr float SIZE = 200.0f;

D3DXVECTOR3 roll(const D3DXVECTOR3& p, const void*)
{
    return D3DXVECTOR3(p.x, 2.0f * std::sin(p.x * 0.1f) + std::cos(p.z * 0.07f), p.z);
}

struct GROUND_MESH {
    MESH_FILE_DATA data;
    GROUND_MESH()
    {
        MESH_BUILDER builder;
        builder.add_grid(SIZE, SIZE, 100, 100);
        builder.deform(&roll, nullptr);
        if (!builder.to_mesh(&data)) std::exit(1);
    }
};

// Query points spread over the ground by a fixed sequence.
D3DXVECTOR3 query_point(int i)
{
    const float u = static_cast<float>((i * 7919) % 10007) / 10007.0f;
    const float v = static_cast<float>((i * 104729) % 10009) / 10009.0f;
    return D3DXVECTOR3((u - 0.5f) * SIZE * 0.98f, 100.0f, (v - 0.5f) * SIZE * 0.98f);
}

void BM_GroundHeightQueries(benchmark::State& state)
{
    LOGFILE::redirect_for_tests("/dev/null");
    static GROUND_MESH mesh;
    LANDSCAPE::GROUND ground(mesh.data.vertices.get_data(), mesh.data.get_vertex_count(), mesh.data.indices.get_data(),
                             mesh.data.get_index_count(), SIZE);
    const D3DXVECTOR3 down(0.0f, -1.0f, 0.0f);
    int hits = 0;
    for (auto _ : state) {
        float sum = 0.0f;
        for (int i = 0; i < QUERIES; ++i) {
            const D3DXVECTOR3 p = query_point(i);
            RAY r;
            r.set(&p, &down);
            float d = 0.0f;
            if (ground.intersect(&r, 1e20f, &d)) {
                sum += 100.0f - d;
                ++hits;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["hit_share"] = static_cast<double>(hits) / (static_cast<double>(state.iterations()) * QUERIES);
}
BENCHMARK(BM_GroundHeightQueries)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
