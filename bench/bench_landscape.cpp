// The landscape on the recording fake device (its log switched off):
// - 10,000 vertical height queries a frame (what the jeep, the enemies on the
//   ground and the shots of a busy frame ask) on a 20,000-triangle ground of
//   100 x 100 cells, gently rolling: through the landscape (the window's box
//   test, the ray into the tile's space, the hash) and on the hash alone;
// - the window search of the landscape's update on a chain of 50 tiles, with
//   the scroll moving along the chain and with the scroll past the last tile
//   (1001 probes of every tile's box each frame).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "foundation/log_file.h"
#include "foundation/path_interface.h"
#include "graphics/d3d_renderer.h"
#include "graphics/mesh_builder.h"
#include "graphics/mesh_file.h"
#include "graphics/mesh_manager.h"
#include "motion/geometry.h"
#include "platform/device_fake.h"
#include "platform/file_system.h"
#include "world/landscape.h"
#include "world/landscape_area.h"
#include "world/landscape_ground.h"
#include "world/level.h"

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

// A level folder with the rolling ground "Big" (200 deep) and the tile "Small"
// (a 20 x 20 grid, 20 deep) in a temporary data tree.
struct LEVEL_TREE {
    platform::FAKE_GRAPHICS graphics;
    std::string dir = "/tmp/kt_bench_landscape_" + std::to_string(::getpid());

    static std::string marker(const char* id, float z)
    {
        char text[200];
        std::snprintf(text, sizeof text,
                      "[MARKER]\nId= %s\nMatrix= 1 0 0 0\nMatrix= 0 1 0 0\nMatrix= 0 0 1 0\nMatrix= 0 0 %g 1\n", id, z);
        return text;
    }
    static std::string tile(const char* mesh, float depth)
    {
        return std::string("[*OBJECTS*]\n[OBJ_COLLECTION]\nId= Tile\nMatrix= 1 0 0 0\nMatrix= 0 1 0 0\n"
                           "Matrix= 0 0 1 0\nMatrix= 0 0 0 1\nInterpolator= NO_IP\n[OBJ_SIMPLE]\nId= Ground\nMeshID= ") +
               mesh +
               "\nMatrix= 1 0 0 0\nMatrix= 0 1 0 0\nMatrix= 0 0 1 0\nMatrix= 0 0 0 1\nShadow= 0\n"
               "Renderstates= 5 6 Yes Yes No No\nInterpolator= NO_IP\nRenderPri= 0 0\nEnvMap= NoEnvMap\n" +
               marker("MARK_South", -depth / 2) + marker("MARK_North", depth / 2) + "[END]\n[*END*]\n";
    }
    static void write(const std::string& path, const std::string& text)
    {
        if (!platform::fs_write_whole_file(path.c_str(), text.data(), text.size())) std::exit(1);
    }

    LEVEL_TREE()
    {
        LOGFILE::redirect_for_tests("/dev/null");
        std::filesystem::create_directories(dir + "/Meshes");
        std::filesystem::create_directories(dir + "/Levels/Bench/Tiles");
        if (::chdir(dir.c_str()) != 0) std::exit(1);
        PATH_INTERFACE* paths = LEVEL::get_instance()->get_path_interface();
        paths->set_roots("", "");
        paths->init_sub_folders();
        paths->set_level("Bench");
        D3D_RENDERER* r = D3D_RENDERER::get_instance();
        r->set_graphics_system(&graphics);
        r->create(nullptr, "NoSuchSettings.ini");
        graphics.set_recording(false);
        static GROUND_MESH big;
        if (!big.data.save("Meshes/Big.MSH")) std::exit(1);
        MESH_BUILDER small;
        small.add_grid(20.0f, 20.0f, 4, 4);
        MESH_FILE_DATA data;
        if (!small.to_mesh(&data) || !data.save("Meshes/Small.MSH")) std::exit(1);
        write("Levels/Bench/Tiles/Big", tile("Big.MSH", SIZE));
        write("Levels/Bench/Tiles/Small", tile("Small.MSH", 20.0f));
    }
    ~LEVEL_TREE()
    {
        LANDSCAPE::get_instance()->clear();
        MESH_MANAGER::get_instance()->clear();
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    // "Landscape.txt" naming `count` tiles of that name, loaded.
    void load(const char* name, int count)
    {
        std::string words;
        for (int i = 0; i < count; ++i) words += std::string(name) + "\n";
        write("Levels/Bench/Landscape.txt", words);
        LANDSCAPE::get_instance()->clear();
        LANDSCAPE::get_instance()->load();
    }
};

LEVEL_TREE* tree()
{
    static LEVEL_TREE t;
    return &t;
}

void scroll_to(float z) { LEVEL::get_instance()->set_scroll_pos_for_tests(D3DXVECTOR3(0.0f, 0.0f, z)); }

void BM_LandscapeHeightQueries(benchmark::State& state)
{
    tree()->load("Big", 1);
    // The tile's south marker sits at the origin: the ground spans z 0 to 200.
    scroll_to(1.0f);
    LANDSCAPE::get_instance()->update_active_areas();
    const D3DXVECTOR3 down(0.0f, -1.0f, 0.0f);
    int hits = 0;
    for (auto _ : state) {
        float sum = 0.0f;
        for (int i = 0; i < QUERIES; ++i) {
            D3DXVECTOR3 p = query_point(i);
            p.z += SIZE / 2;
            RAY r;
            r.set(&p, &down);
            LANDSCAPE::AREA* area = nullptr;
            sum += LANDSCAPE::get_instance()->get_height(&r, &area, nullptr);
            hits += area ? 1 : 0;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["tile_share"] = static_cast<double>(hits) / (static_cast<double>(state.iterations()) * QUERIES);
}
BENCHMARK(BM_LandscapeHeightQueries)->Unit(benchmark::kMicrosecond);

// The scroll moves one unit a frame along the 1000 units of the chain.
void BM_LandscapeWindowSearch50Tiles(benchmark::State& state)
{
    tree()->load("Small", 50);
    float z = 0.5f;
    for (auto _ : state) {
        scroll_to(z);
        LANDSCAPE::get_instance()->update_active_areas();
        z = z + 1.0f < 1000.0f ? z + 1.0f : 0.5f;
    }
    state.counters["window"] = LANDSCAPE::get_instance()->get_active_areas()->get_count();
}
BENCHMARK(BM_LandscapeWindowSearch50Tiles)->Unit(benchmark::kMicrosecond);

void BM_LandscapeWindowSearchPastTheLastTile(benchmark::State& state)
{
    tree()->load("Small", 50);
    scroll_to(1500.0f);
    for (auto _ : state) LANDSCAPE::get_instance()->update_active_areas();
    state.counters["window"] = LANDSCAPE::get_instance()->get_active_areas()->get_count();
}
BENCHMARK(BM_LandscapeWindowSearchPastTheLastTile)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
