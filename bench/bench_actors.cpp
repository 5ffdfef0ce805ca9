// The collision walks of one frame, on the fake device: two vehicles testing
// their contacts against 300 enemies of 8 parts each, a bare walk over 500
// colliders, and the worst spawn-place search among 500 registered enemies
// (every place blocked, the blocker last in the list). None of them may
// allocate: each reports the allocations of its timed loop and fails when
// there are any.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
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

namespace {

platform::FAKE_GRAPHICS g_graphics;
PATH_INTERFACE g_paths;
std::string g_dir;

class BENCH_ACTOR : public ACTOR {
public:
    explicit BENCH_ACTOR(int kind) { collider.kind = kind; }
    BOOL load_settings() override { return TRUE; }
};

std::string part(int i, const char* mesh, float x, float z)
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
void write_scene(const char* file, int parts, const char* mesh)
{
    std::string text = "[OBJ_COLLECTION]\nId= Actor\nMatrix= 1 0 0 0\nMatrix= 0 1 0 0\nMatrix= 0 0 1 0\n"
                       "Matrix= 0 0 0 1\nInterpolator= NO_IP\n";
    for (int i = 0; i < parts; ++i) text += part(i, mesh, (i % 2) * 2.0f - 1.0f, (i / 2) * 2.0f - 3.0f);
    text += "[END]\n";
    FILE* f = std::fopen(file, "w");
    if (!f || std::fputs(text.c_str(), f) < 0) std::exit(1);
    std::fclose(f);
}

void set_up()
{
    static bool done = false;
    if (done) return;
    done = true;
    g_dir = "/tmp/kt_bench_actors_" + std::to_string(::getpid());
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

std::unique_ptr<BENCH_ACTOR> make_actor(const char* scene, int kind, float x, float z)
{
    auto actor = std::make_unique<BENCH_ACTOR>(kind);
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

void stop_all(ACTORS* actors)
{
    for (auto& a : *actors) a->stop();
    COLLISION_MNGR::get_instance()->clear();
}

void report_allocations(benchmark::State& state, long before)
{
    const long during = bench::g_allocations.load() - before;
    state.counters["allocations"] = static_cast<double>(during);
    if (during != 0) state.SkipWithError("the timed loop allocated");
}

// What a vehicle's contact check does with every registered collider.
int contacts_of(ACTOR* vehicle)
{
    int touching = 0;
    for (COLLISION_MNGR::WALK walk; COLLISION_MNGR::COLLIDER* c = walk.next();) {
        if (c == vehicle->get_collider() || !c->owner || !c->owner->object->has_collision()) continue;
        if (c->kind != COLLISION_MNGR::KIND_ENEMY && c->kind != COLLISION_MNGR::KIND_LANDSCAPE_ENEMY) continue;
        if (vehicle->collides_with(static_cast<ACTOR*>(c->owner->object))) ++touching;
    }
    return touching;
}

void BM_TwoVehiclesContactsAgainst300ActorsOf8Parts(benchmark::State& state)
{
    set_up();
    ACTORS enemies;
    // 20 by 15 enemies, 12 units apart; each vehicle stands on one of them.
    for (int i = 0; i < 300; ++i) {
        enemies.push_back(make_actor("Eight.DSC", COLLISION_MNGR::KIND_ENEMY, (i % 20) * 12.0f, (i / 20) * 12.0f));
    }
    ACTORS vehicles;
    vehicles.push_back(make_actor("Eight.DSC", COLLISION_MNGR::KIND_JEEP_BOAT, 60.0f + 1.0f, 60.0f));
    vehicles.push_back(make_actor("Eight.DSC", COLLISION_MNGR::KIND_HELI, 120.0f, 24.0f + 2.0f));
    int touching = 0;
    const long before = bench::g_allocations.load();
    for (auto _ : state) {
        touching = contacts_of(vehicles[0].get()) + contacts_of(vehicles[1].get());
        benchmark::DoNotOptimize(touching);
    }
    report_allocations(state, before);
    state.counters["contacts"] = touching;
    if (touching != 2) state.SkipWithError("each vehicle should touch one enemy");
    stop_all(&enemies);
    stop_all(&vehicles);
}
BENCHMARK(BM_TwoVehiclesContactsAgainst300ActorsOf8Parts)->Unit(benchmark::kMicrosecond);

void BM_WalkOver500Colliders(benchmark::State& state)
{
    COLLISION_MNGR* m = COLLISION_MNGR::get_instance();
    std::vector<COLLISION_MNGR::COLLIDER> colliders(500);
    for (size_t i = 0; i < colliders.size(); ++i) {
        colliders[i].kind = static_cast<int>(i % 8);
        m->add_collider(&colliders[i]);
    }
    int enemies = 0;
    const long before = bench::g_allocations.load();
    for (auto _ : state) {
        enemies = 0;
        for (COLLISION_MNGR::WALK walk; COLLISION_MNGR::COLLIDER* c = walk.next();) {
            enemies += c->kind == COLLISION_MNGR::KIND_ENEMY;
        }
        benchmark::DoNotOptimize(enemies);
    }
    report_allocations(state, before);
    if (enemies != 63) state.SkipWithError("the walk missed colliders");
    m->clear();
}
BENCHMARK(BM_WalkOver500Colliders)->Unit(benchmark::kMicrosecond);

void BM_WorstFindFreePlaceAmong500Colliders(benchmark::State& state)
{
    set_up();
    ACTORS actors;
    // 499 enemies far away, tested and passed by every try; the slab that
    // blocks every place comes last.
    for (int i = 0; i < 499; ++i) {
        actors.push_back(make_actor("One.DSC", COLLISION_MNGR::KIND_ENEMY, 1000.0f + (i % 25) * 10.0f,
                                    1000.0f + (i / 25) * 10.0f));
    }
    actors.push_back(make_actor("Slab.DSC", COLLISION_MNGR::KIND_ENEMY, 0.0f, 0.0f));
    ACTORS jeep;
    jeep.push_back(make_actor("One.DSC", COLLISION_MNGR::KIND_JEEP_BOAT, 0.0f, 0.0f));
    const D3DXVECTOR3 pos(0.0f, 0.0f, 0.0f);
    D3DXMATRIX out;
    const long before = bench::g_allocations.load();
    for (auto _ : state) {
        jeep[0]->find_free_place(&out, &pos);
        benchmark::DoNotOptimize(out);
    }
    report_allocations(state, before);
    if (COLLISION_MNGR::get_instance()->get_count() != 501) state.SkipWithError("not every collider registered");
    stop_all(&actors);
    stop_all(&jeep);
}
BENCHMARK(BM_WorstFindFreePlaceAmong500Colliders)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    set_up();
    MESH_MANAGER::get_instance()->clear();
    D3D_RENDERER::get_instance()->destroy();
    D3D_RENDERER::get_instance()->set_graphics_system(nullptr);
    std::error_code ignored;
    if (::chdir("/") == 0) std::filesystem::remove_all(g_dir, ignored);
    return 0;
}
