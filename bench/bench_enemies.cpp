// The wave enemies of one frame, on the fake device: 200 active enemies of
// four parts, each with a hit-point bar and a weapon firing every 0.5 s,
// updated and queued on the render list, with the shot manager moving their
// shots; the same without weapons; and spawning an enemy from the pool and
// putting it back, which must not allocate.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "actors/enemy_manager.h"
#include "actors/shot_manager.h"
#include "actors/shot_weapons.h"
#include "counting_new.h"
#include "foundation/file_desc.h"
#include "foundation/stand_in_calls.h"
#include "graphics/camera.h"
#include "graphics/d3d_renderer.h"
#include "graphics/mesh_builder.h"
#include "graphics/mesh_manager.h"
#include "graphics/render_list.h"
#include "platform/device_fake.h"
#include "platform/file_system.h"
#include "platform/image_codec.h"
#include "platform/system_clock.h"
#include "world/collision_manager.h"
#include "world/level.h"

namespace {

// Ties together the pool size written to PreCreate.txt, the number spawn_all takes out and the
// counts checked after the timed loops.
constexpr int ENEMIES = 200;
// Set by set_up, which also makes it the working directory, and removed by main at the end.
std::string g_dir;
// The renderer keeps using this device layer between benchmarks, so it lives at file scope, and
// main detaches it after destroying the renderer.
platform::FAKE_GRAPHICS g_graphics;
CAMERA g_camera;

// Ends the whole process on failure, because the later loads depend on these files.
void write(const char* path, const std::string& text)
{
    FILE* f = std::fopen(path, "w");
    if (!f || std::fputs(text.c_str(), f) < 0) std::exit(1);
    std::fclose(f);
}

// Identity axes with the position in the fourth matrix row: part("WingL", -2, 0) gives "Matrix= -2
// 0 0 1". The height stays 0.
std::string part(const char* id, float x, float z)
{
    char text[512];
    std::snprintf(text, sizeof text,
                  "[OBJ_SIMPLE]\nId= %s\nMeshID= Box.MSH\nMatrix= 1 0 0 0\nMatrix= 0 1 0 0\nMatrix= 0 0 1 0\n"
                  "Matrix= %g 0 %g 1\nShadow= 0\nRenderstates= 5 6 Yes Yes No No\nInterpolator= NO_IP\n"
                  "RenderPri= 0 0\nEnvMap= NoEnvMap\n",
                  id, x, z);
    return text;
}

// The opening of a descriptor only. Whoever uses it appends the parts and must close with [END]
// and [*END*].
const std::string COLLECTION = "[*OBJECTS*]\n[OBJ_COLLECTION]\nId= Model\nMatrix= 1 0 0 0\nMatrix= 0 1 0 0\n"
                               "Matrix= 0 0 1 0\nMatrix= 0 0 0 1\nInterpolator= NO_IP\n";

void set_up()
{
    // Each benchmark calls this, and the library may run one benchmark function several times to
    // settle its iteration count. The singletons and the pool must be filled just once.
    static bool done = false;
    if (done) return;
    done = true;
    g_dir = "/tmp/kt_bench_enemies_" + std::to_string(::getpid());
    platform::fs_make_folder(g_dir.c_str());
    // The relative paths from here on, and the empty roots given to the path interface, depend on
    // this folder being current.
    if (::chdir(g_dir.c_str()) != 0) std::exit(1);
    for (const char* folder : {"Meshes", "Tex", "DynE", "Shots", "Levels/Bench"}) platform::fs_make_folder(folder);
    // From here time moves only when frame() advances it, so the simulated load does not depend on
    // the machine's speed.
    platform::use_manual_clock_for_tests();
    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    r->set_graphics_system(&g_graphics);
    r->create(nullptr, "NoSuchSettings.ini");
    r->get_resource_manager()->create_frame_pool();
    // Keeps the cost of the fake's call log out of the timings.
    g_graphics.set_recording(false);
    g_camera.init(nullptr, 0, 0, -10, 1, 400);
    g_camera.activate();
    PATH_INTERFACE* paths = LEVEL::get_instance()->get_path_interface();
    paths->set_roots("", "");
    paths->init_sub_folders();
    paths->set_level("Bench");
    MESH_BUILDER box;
    box.add_box(1.5f, 1.5f, 1.5f);
    MESH_FILE_DATA mesh;
    if (!box.to_mesh(&mesh) || !mesh.save("Meshes\\Box.MSH")) std::exit(1);
    for (int i = 0; i < ENEMY_MNGR::HP_DISPLAY::BAR_TEXTURES; ++i) {
        platform::IMAGE image;
        // A different shade per texture: number 3 becomes Enemy_HP_03.tga filled with 0xFF000024,
        // since 3 * 12 is 0x24.
        image.resize(8, 8, 0xFF000000u | static_cast<uint32_t>(i * 12));
        image.has_alpha = true;
        char name[64];
        std::snprintf(name, sizeof name, "Tex/Enemy_HP_%02d.tga", i);
        platform::write_tga_image(name, image);
    }
    // Four parts around the origin, and the marker MARK_HP 3 units above it.
    write("DynE/Drone.dsc", COLLECTION + part("Body", 0, 0) + part("WingL", -2, 0) + part("WingR", 2, 0) +
                                part("Tail", 0, -2) +
                                "[MARKER]\nId= MARK_HP\nMatrix= 1 0 0 0\nMatrix= 0 1 0 0\nMatrix= 0 0 1 0\n"
                                "Matrix= 0 3 0 1\n[END]\n[*END*]\n");
    // The life time is far longer than a run should last, since update_frames expects all the
    // enemies to be still active at its end.
    write("DynE/Drone.end", "[SETTINGS]\nOnStart= END\nOnHit= END\nOnHitInv= END\nOnShoot= END\nOnDie= END\n"
                            "OnImpactGround= END\nOnImpactLSE= END\nEnergy= 10\nLifeTime= 1e9\nDyingTime= 1\n"
                            "Contact= 1 1\nKillPoints= 10\n");
    write("DynE/HP.dsc", COLLECTION + part("Enemy_HP", 0, 0) + "[END]\n[*END*]\n");
    write("Gun.txt", "Shot= EnemyGun Intervals= 0.5 END Offset= 0 0 2 Emitter= none Count= 3\n");
    write("PreCreate.txt", "Drone " + std::to_string(ENEMIES) + "\nEND\n");
    FILE_DESC pool;
    if (!pool.open_read("PreCreate.txt")) std::exit(1);
    ENEMY_MNGR::get_instance()->load_pool(&pool);
    // Enough idle shots for two seconds of fire of every enemy.
    SHOT_MNGR::SHOT_DESC* gun = SHOT_MNGR::get_instance()->get_desc("EnemyGun");
    for (int i = 0; i < 8; ++i) gun->precreate(SHOT_MNGR::MAX_PRECREATE);
}

// The clock has to move before the frame timer reads it. At 1/60 s a step, the weapons' 0.5 s
// interval spans 30 frames.
void frame()
{
    platform::advance_manual_clock(1.0 / 60.0);
    D3D_RENDERER::get_instance()->get_frametimer()->update();
}

// 200 enemies in a grid in view of the camera, each with its own weapon or none.
std::vector<std::unique_ptr<SHOT_MNGR::SEQUENCE>> spawn_all(bool armed)
{
    ENEMY_MNGR* mngr = ENEMY_MNGR::get_instance();
    std::vector<std::unique_ptr<SHOT_MNGR::SEQUENCE>> weapons;
    for (int i = 0; i < ENEMIES; ++i) {
        ENEMY_MNGR::ENEMY* e = mngr->get_enemy("Drone");
        if (armed) {
            // Opened anew for each weapon, so that every load reads Gun.txt from its start.
            FILE_DESC text;
            if (!text.open_read("Gun.txt")) std::exit(1);
            weapons.push_back(std::make_unique<SHOT_MNGR::SEQUENCE>());
            weapons.back()->load(&text);
            // The enemy gets a plain pointer while the returned vector owns the sequence, so the
            // caller must keep the vector until put_all_back.
            e->add_weapon(nullptr, weapons.back().get());
        }
        // Rows of 20, 3 units apart: enemy 0 stands at (-30, 0, 40) and enemy 199 at (27, 0, 67).
        const D3DXVECTOR3 pos((i % 20) * 3.0f - 30.0f, 0.0f, (i / 20) * 3.0f + 40.0f);
        mngr->spawn_at(e, &pos);
    }
    return weapons;
}

void put_all_back(std::vector<std::unique_ptr<SHOT_MNGR::SEQUENCE>>* weapons)
{
    ENEMY_MNGR* mngr = ENEMY_MNGR::get_instance();
    // Asks for the first enemy each time instead of stepping on, because releasing one takes it
    // off the list being walked. The loop ends when the list is empty.
    while (ENEMY_MNGR::ENEMY* e = mngr->get_active()->get_first()) {
        if (!weapons->empty()) e->remove_weapon(nullptr, weapons->front()->get_id());
        e->stop();
        mngr->release_enemy(e);
    }
    // The sequences are freed only after the loop, when the enemies that pointed to them are back
    // in the pool.
    weapons->clear();
    COLLISION_MNGR::get_instance()->clear();
    RENDER_LIST::get_instance()->clear();
    STAND_IN::clear();
}

void update_frames(benchmark::State& state, bool armed)
{
    set_up();
    std::vector<std::unique_ptr<SHOT_MNGR::SEQUENCE>> weapons = spawn_all(armed);
    ENEMY_MNGR* mngr = ENEMY_MNGR::get_instance();
    SHOT_MNGR* shots = SHOT_MNGR::get_instance();
    RENDER_LIST* list = RENDER_LIST::get_instance();
    // Read after spawn_all, so that loading the weapons is not counted against the frames.
    const long before = bench::g_allocations.load();
    long frames = 0;
    for (auto _ : state) {
        frame();
        // Without this the jobs of every frame would pile up. It also makes queued_jobs below the
        // count of the last frame alone.
        list->clear();
        mngr->update();
        // The unarmed run leaves the shot manager out, so the two runs differ by the weapons and
        // the moving of their shots.
        if (armed) shots->update();
        ++frames;
    }
    // An average over the loop, which is reported but does not fail the run, unlike in the
    // spawning benchmark.
    state.counters["allocations_per_frame"] = static_cast<double>(bench::g_allocations.load() - before) / frames;
    state.counters["live_shots"] = shots->get_live_shots()->get_count();
    state.counters["queued_jobs"] = list->get_opaque_count() + list->get_transparent_count();
    // An enemy that dropped out would make later frames cheaper and the timing meaningless.
    if (mngr->get_active()->get_count() != ENEMIES) state.SkipWithError("enemies left the active list");
    put_all_back(&weapons);
}

void BM_200ArmedEnemiesWithBarsUpdatedAndQueued(benchmark::State& state) { update_frames(state, true); }
BENCHMARK(BM_200ArmedEnemiesWithBarsUpdatedAndQueued)->Unit(benchmark::kMicrosecond);

void BM_200UnarmedEnemiesWithBarsUpdatedAndQueued(benchmark::State& state) { update_frames(state, false); }
BENCHMARK(BM_200UnarmedEnemiesWithBarsUpdatedAndQueued)->Unit(benchmark::kMicrosecond);

// One enemy makes the round trip per iteration. The allocation count covers the whole loop, so a
// single allocation in any iteration fails the run.
void BM_SpawnFromThePoolAndPutBack(benchmark::State& state)
{
    set_up();
    ENEMY_MNGR* mngr = ENEMY_MNGR::get_instance();
    const D3DXVECTOR3 pos(0.0f, 0.0f, 30.0f);
    const long before = bench::g_allocations.load();
    for (auto _ : state) {
        ENEMY_MNGR::ENEMY* e = mngr->get_enemy("Drone");
        mngr->spawn_at(e, &pos);
        e->stop();
        mngr->release_enemy(e);
    }
    // Taken before the counter is stored, as adding an entry to the counters may itself allocate.
    const long during = bench::g_allocations.load() - before;
    state.counters["allocations"] = static_cast<double>(during);
    if (during != 0) state.SkipWithError("spawning from the pool allocated");
    // Holds only if the earlier benchmarks also put back every enemy they took.
    if (mngr->get_pool()->get_count() != ENEMIES) state.SkipWithError("the pool lost enemies");
}
BENCHMARK(BM_SpawnFromThePoolAndPutBack)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // A filter may have kept every benchmark from running. Setting up here gives the clean-up
    // below the same state either way; otherwise it returns at once.
    set_up();
    // The managers are emptied while the renderer still exists, and the renderer is destroyed
    // while its graphics system is still attached.
    ENEMY_MNGR::get_instance()->clear();
    SHOT_MNGR::get_instance()->clear();
    MESH_MANAGER::get_instance()->clear();
    D3D_RENDERER::get_instance()->destroy();
    D3D_RENDERER::get_instance()->set_graphics_system(nullptr);
    std::error_code ignored;
    // Leaves the folder before deleting it. The error code overload reports a failed removal
    // without throwing.
    if (::chdir("/") == 0) std::filesystem::remove_all(g_dir, ignored);
    return 0;
}
