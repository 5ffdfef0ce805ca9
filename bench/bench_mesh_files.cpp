// Loading the mesh files into their CPU records, and blending one frame of a
// tweened mesh between two keyframes, as the tweened mesh does every draw.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "graphics/mesh_builder.h"
#include "graphics/shadow_table.h"

namespace {

// Measures the cost of reading a static mesh and a tweened mesh from disk, of blending two
// keyframes and of building a shadow table. The inputs are built on first use and kept in
// function-local statics, so every benchmark that asks for the same path or tween data shares one
// copy. Both temporary files carry the process id, which keeps two runs at once apart, and main
// removes them after the last benchmark.
std::string temp_path(const char* name)
{
    return "/tmp/kt_bench_" + std::to_string(::getpid()) + "_" + name;
}

// A grid of 20,000 vertices (199 by 99 cells).
const std::string& static_path()
{
    static std::string path;
    if (path.empty()) {
        path = temp_path("Grid.MSH");
        MESH_BUILDER b;
        // 199 by 99 cells have 200 * 100 = 20,000 corners, the count checked below before anything
        // is saved.
        b.add_grid(100, 50, 199, 99);
        MESH_FILE_DATA mesh;
        if (b.get_vertex_count() != 20000 || !b.to_mesh(&mesh) || !mesh.save(path.c_str())) {
            std::fprintf(stderr, "cannot make %s\n", path.c_str());
            std::exit(1);
        }
    }
    return path;
}

// One level of 5,000 vertices (a 99 by 49 cell grid flapping) and 30 keyframes.
const TWEEN_FILE_DATA& tween_data()
{
    static TWEEN_FILE_DATA tween;
    // No levels means not built yet; later calls skip straight to the return.
    if (tween.levels.get_count() == 0) {
        TWEEN_SHAPE shape;
        shape.keyframes = 30;
        shape.levels = 1;
        // Sized once and never grown, so the addresses collected in pointers stay valid until
        // build has read them.
        std::vector<MESH_FILE_DATA> frames(30);
        std::vector<const MESH_FILE_DATA*> pointers;
        for (int j = 0; j < 30; ++j) {
            MESH_BUILDER b;
            b.add_grid(10, 5, 99, 49);
            b.to_mesh(&frames[static_cast<size_t>(j)]);
            for (int i = 0; i < frames[static_cast<size_t>(j)].get_vertex_count(); ++i) {
                // Height grows with both keyframe and vertex: keyframe 0 is flat, and vertex 2500
                // of keyframe 10 sits at 0.01 * 10 * 0.5 = 0.05.
                frames[static_cast<size_t>(j)].vertices.at(i)->position.y = 0.01f * j * i / 5000.0f;
            }
            pointers.push_back(&frames[static_cast<size_t>(j)]);
        }
        tween.levels.resize(1);
        tween.clip_lists.resize(1);
        if (!tween.levels.at(0)->build(pointers.data(), 30, 50.0f) || tween.levels.at(0)->vertex_count != 5000) {
            std::fprintf(stderr, "cannot make the tweened mesh\n");
            std::exit(1);
        }
    }
    return tween;
}

const std::string& tween_path()
{
    static std::string path;
    if (path.empty()) {
        path = temp_path("Wing.TWM");
        if (!tween_data().save(path.c_str())) {
            std::exit(1);
        }
    }
    return path;
}

void BM_LoadStaticMesh20000Vertices(benchmark::State& state)
{
    // Fetched before the loop, so making the file is not timed.
    const std::string& path = static_path();
    for (auto _ : state) {
        MESH_FILE_DATA mesh;
        benchmark::DoNotOptimize(mesh.load(path.c_str()));
    }
}
BENCHMARK(BM_LoadStaticMesh20000Vertices)->Unit(benchmark::kMicrosecond);

void BM_LoadTweenedMesh5000Vertices30Keyframes(benchmark::State& state)
{
    const std::string& path = tween_path();
    for (auto _ : state) {
        // A new record each pass makes every load start from empty; its construction and
        // destruction are part of the figure.
        TWEEN_FILE_DATA tween;
        benchmark::DoNotOptimize(tween.load(path.c_str()));
    }
}
BENCHMARK(BM_LoadTweenedMesh5000Vertices30Keyframes)->Unit(benchmark::kMicrosecond);

void BM_BlendTweenFrame5000Vertices(benchmark::State& state)
{
    const TWEEN_FILE_DATA::LEVEL& level = tween_data().levels.get_data()[0];
    // One slot per blended vertex; it must match the vertex_count that tween_data checks.
    std::vector<MESH_VERTEX> out(5000);
    float weight = 0.0f;
    for (auto _ : state) {
        level.blend(3, 4, weight, out.data());
        benchmark::DoNotOptimize(out.data());
        // The weight climbs by 0.01 a pass and restarts at 0 once past 0.99, so the blend stays
        // between keyframes 3 and 4.
        weight = weight > 0.99f ? 0.0f : weight + 0.01f;
    }
}
BENCHMARK(BM_BlendTweenFrame5000Vertices)->Unit(benchmark::kMicrosecond);

void BM_BuildShadowTable20000Vertices(benchmark::State& state)
{
    MESH_FILE_DATA mesh;
    mesh.load(static_path().c_str());
    // The load and this conversion stay outside the loop, leaving only the table build timed.
    SHADOW_SOURCE src = make_shadow_source(mesh);
    for (auto _ : state) {
        SHADOW_TABLE table;
        benchmark::DoNotOptimize(table.build(src));
    }
}
BENCHMARK(BM_BuildShadowTable20000Vertices)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // If a filter skipped the benchmarks that use a file, this call first makes it and then
    // removes it.
    std::remove(static_path().c_str());
    std::remove(tween_path().c_str());
    return 0;
}
