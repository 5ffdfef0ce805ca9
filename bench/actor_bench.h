#pragma once
// What the actor benchmarks share, on the fake device in a folder of their
// own: box meshes ("BOX.MSH" 1.8 units wide, "SLAB.MSH" 400), scenes of one
// collection ("Eight.DSC" 8 boxes in a 2 by 4 row, "One.DSC", "Slab.DSC"),
// actors loaded from them and live at a place, and the allocation check of a
// timed loop (counting_new.h: include this header in one source file only).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "counting_new.h"
#include "foundation/file_desc.h"
#include "foundation/path_interface.h"
#include "graphics/d3d_renderer.h"
#include "graphics/mesh_builder.h"
#include "graphics/mesh_manager.h"
#include "platform/d3dx_math.h"
#include "platform/device_fake.h"
#include "platform/file_system.h"
#include "world/actor.h"
#include "world/collision_manager.h"
#include "world/level.h"


namespace actor_bench {

inline platform::FAKE_GRAPHICS g_graphics;
inline PATH_INTERFACE g_paths;
inline std::string g_dir;

class BENCH_ACTOR : public ACTOR {
public:
    explicit BENCH_ACTOR(int kind) { collider.kind = kind; }
    BOOL load_settings() override { return TRUE; }
};

inline std::string part(int i, const char* mesh, float x, float z)
{
    char text[512];
    std::snprintf(text, sizeof text,
                  "[OBJ_SIMPLE]\nId= Part%d\nMeshID= %s\nMatrix= 1 0 0 0\nMatrix= 0 1 0 0\nMatrix= 0 0 1 0\n"
                  "Matrix= %g 0 %g 1\nShadow= 0\nRenderstates= 5 6 Yes Yes No No\nInterpolator= NO_IP\n"
                  "RenderPri= 0 0\nEnvMap= NoEnvMap\n",
                  i, mesh, x, z);
    return text;
}

// A scene file of one collection: `parts` boxes in a row of 2 by 4 (8 parts
// cover about 4 by 8 units), or one slab.
inline void write_scene(const char* file, int parts, const char* mesh)
{
    std::string text = "[OBJ_COLLECTION]\nId= Actor\nMatrix= 1 0 0 0\nMatrix= 0 1 0 0\nMatrix= 0 0 1 0\n"
                       "Matrix= 0 0 0 1\nInterpolator= NO_IP\n";
    for (int i = 0; i < parts; ++i) text += part(i, mesh, (i % 2) * 2.0f - 1.0f, (i / 2) * 2.0f - 3.0f);
    text += "[END]\n";
    FILE* f = std::fopen(file, "w");
    if (!f || std::fputs(text.c_str(), f) < 0) std::exit(1);
    std::fclose(f);
}

inline void set_up()
{
    static bool done = false;
    if (done) return;
    done = true;
    g_dir = "/tmp/kt_bench_actor_scenes_" + std::to_string(::getpid());
    platform::fs_make_folder(g_dir.c_str());
    if (::chdir(g_dir.c_str()) != 0) std::exit(1);
    platform::fs_make_folder("Meshes");
    g_paths.set_roots("", "");
    g_paths.init_sub_folders();
    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    r->set_graphics_system(&g_graphics);
    r->create(nullptr, "NoSuchSettings.ini");
    g_graphics.set_recording(false);
    const struct {
        const char* name;
        float size;
    } meshes[] = {{"Meshes\\BOX.MSH", 1.8f}, {"Meshes\\SLAB.MSH", 400.0f}};
    for (const auto& m : meshes) {
        MESH_BUILDER box;
        box.add_box(m.size, 2.0f, m.size);
        MESH_FILE_DATA mesh;
        if (!box.to_mesh(&mesh) || !mesh.save(m.name)) std::exit(1);
    }
    write_scene("Eight.DSC", 8, "Box.MSH");
    write_scene("One.DSC", 1, "Box.MSH");
    write_scene("Slab.DSC", 1, "Slab.MSH");
    // The spawn search reads the level's view; the level is built before any timing.
    LEVEL::get_instance();
}

template <class A = BENCH_ACTOR>
inline std::unique_ptr<A> make_actor(const char* scene, int kind, float x, float z)
{
    auto actor = std::make_unique<A>(kind);
    FILE_DESC f;
    char word[FILE_DESC::NAME_LENGTH];
    if (!f.open_read(scene) || !f.read_section(word) || !f.read_word(word) || !f.read_word(word)) std::exit(1);
    actor->load(&f, "Actor", &g_paths);
    const D3DXVECTOR3 pos(x, 0.0f, z);
    actor->set_pos(&pos);
    actor->reset();
    return actor;
}

using ACTORS = std::vector<std::unique_ptr<BENCH_ACTOR>>;

inline void stop_all(ACTORS* actors)
{
    for (auto& a : *actors) a->stop();
    COLLISION_MNGR::get_instance()->clear();
}

inline void report_allocations(benchmark::State& state, long before)
{
    const long during = bench::g_allocations.load() - before;
    state.counters["allocations"] = static_cast<double>(during);
    if (during != 0) state.SkipWithError("the timed loop allocated");
}

// After the benchmarks: the meshes, the device and the folder go.
inline void tear_down()
{
    set_up();
    MESH_MANAGER::get_instance()->clear();
    D3D_RENDERER::get_instance()->destroy();
    D3D_RENDERER::get_instance()->set_graphics_system(nullptr);
    std::error_code ignored;
    if (::chdir("/") == 0) std::filesystem::remove_all(g_dir, ignored);
}

}  // namespace actor_bench
