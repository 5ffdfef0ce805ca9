// The level's interpolator kinds at their heaviest: one frame of 200 follow
// turrets, each choosing its target among 200 helicopter colliders (the
// collider list holds the turrets and the enemies too), and 200 enemies flying
// their paths 5 units above the ground of a landscape of four tiles; and the
// load of a "PreCreate.txt" that pools 1,000 interpolators, half from a text
// file and half from a scene.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_text.h"
#include "actors/shot_weapons.h"
#include "foundation/file_desc.h"
#include "foundation/stand_in_calls.h"
#include "graphics/camera.h"
#include "graphics/d3d_renderer.h"
#include "graphics/mesh_builder.h"
#include "graphics/mesh_manager.h"
#include "graphics/render_list.h"
#include "platform/d3dx_math.h"
#include "platform/device_fake.h"
#include "platform/file_system.h"
#include "platform/system_clock.h"
#include "world/actor.h"
#include "world/collision_manager.h"
#include "world/landscape.h"
#include "world/level.h"
#include "world/level_posips.h"

namespace {

// Two timings on the fake device: a frame of turret and path interpolators, and load_precreate
// filling the level's pool from a text file and a scene. Both benchmarks call set_up first; it
// writes the meshes, scenes and landscape into a temporary folder once and leaves the process
// working there, because the file names used afterwards are relative. The renderer, level,
// landscape and collision manager are singletons that outlive a benchmark, so each one empties the
// interpolator pool it filled. main then tears down the rest and deletes the folder.
constexpr int COUNT = 200;
std::string g_dir;
platform::FAKE_GRAPHICS g_graphics;
CAMERA g_camera;

class BENCH_ACTOR : public ACTOR {
public:
    // The kind is in place before load_actor loads and resets the actor; HELI_GUN::can_hit decides
    // by it.
    explicit BENCH_ACTOR(int kind) { collider.kind = kind; }
    BOOL load_settings() override { return TRUE; }
};

// Hits helicopters only.
class HELI_GUN : public SHOT_MNGR::SEQUENCE {
public:
    // Does nothing, so one gun can be added to all 200 turrets without being tied to any of them.
    void attach(ACTOR*, BOOL) override {}
    BOOL can_hit(COLLISION_MNGR::COLLIDER* target, OBJ3D_BASE*) override
    {
        // Of the 600 actors' colliders this refuses the turrets and path followers, both
        // KIND_ENEMY, and leaves the 200 helicopters.
        return target->kind == COLLISION_MNGR::KIND_HELI ? TRUE : FALSE;
    }
};

void write(const char* path, const std::string& text)
{
    FILE* f = std::fopen(path, "w");
    if (!f || std::fputs(text.c_str(), f) < 0) std::exit(1);
    std::fclose(f);
}

using bench_text::matrix;

// The interpolator text goes in unchanged after its key, so a caller may pass a keyword with its
// parameters behind it, as the Path object in Ips.dsc does.
std::string simple(const char* id, const char* mesh, const char* interpolator = "NO_IP")
{
    return std::string("[OBJ_SIMPLE]\nId= ") + id + "\nMeshID= " + mesh + "\n" + matrix(0, 0, 0) +
           "Shadow= 0\nRenderstates= 5 6 Yes Yes No No\nInterpolator= " + interpolator +
           "\nRenderPri= 0 0\nEnvMap= NoEnvMap\n";
}

// The body stands between the header and [END], so collections can nest: in Turret.dsc, Turret
// holds Yaw, which holds Pitch.
std::string collection(const char* id, const std::string& body)
{
    return std::string("[OBJ_COLLECTION]\nId= ") + id + "\n" + matrix(0, 0, 0) + "Interpolator= NO_IP\n" + body +
           "[END]\n";
}

// CPCount must match the number of triples that follow: five points on a straight line, z from -10
// to 30 in steps of 10. Ips.txt and Ips.dsc share this text, and only Ips.txt adds a height.
const char* const PATH = "Nose= No PivotCount= 1 Pivot= 1 0 0 0 1 0 0 0 1 0 10 Lin Type= 1 CPCount= 5 "
                         "Controlpoints= 0 0 -10 0 0 0 0 0 10 0 0 20 0 0 30 PreCalcDistances= 20\n";

void set_up()
{
    // The library may call a benchmark function several times while it settles the iteration
    // count, and main calls this too; only the first call does the work.
    static bool done = false;
    if (done) return;
    done = true;
    // The process id keeps two runs at the same time out of each other's folder.
    g_dir = "/tmp/kt_bench_posips_" + std::to_string(::getpid());
    platform::fs_make_folder(g_dir.c_str());
    if (::chdir(g_dir.c_str()) != 0) std::exit(1);
    // Folders are made one at a time, so a parent has to stand before its children in this list.
    for (const char* folder : {"Meshes", "Tex", "Other", "Levels", "Levels/Bench", "Levels/Bench/Tiles"}) {
        platform::fs_make_folder(folder);
    }
    // From here time moves only when frame() advances it, so a slow machine gets the same
    // interpolator steps as a fast one.
    platform::use_manual_clock_for_tests();
    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    r->set_graphics_system(&g_graphics);
    r->create(nullptr, "NoSuchSettings.ini");
    r->get_resource_manager()->create_frame_pool();
    g_graphics.set_recording(false);
    g_camera.init(nullptr, 0, 60, 10, 1, 400);
    g_camera.activate();
    PATH_INTERFACE* paths = LEVEL::get_instance()->get_path_interface();
    // Empty roots keep the paths relative to the working folder, which is why the chdir comes
    // first.
    paths->set_roots("", "");
    paths->init_sub_folders();
    paths->set_level("Bench");
    MESH_BUILDER box;
    box.add_box(1.5f, 1.5f, 1.5f);
    MESH_FILE_DATA mesh;
    if (!box.to_mesh(&mesh) || !mesh.save("Meshes\\Box.MSH")) std::exit(1);
    MESH_BUILDER grid;
    grid.add_grid(20.0f, 20.0f, 8, 8);
    MESH_FILE_DATA ground;
    if (!grid.to_mesh(&ground) || !ground.save("Meshes\\Slab.MSH")) std::exit(1);
    write("Levels/Bench/Tiles/Plain",
          "[*OBJECTS*]\n" +
              collection("Tile", simple("Ground", "Slab.MSH") + "[MARKER]\nId= MARK_South\n" + matrix(0, 0, -10) +
                                     "[MARKER]\nId= MARK_North\n" + matrix(0, 0, 10)) +
              "[*END*]\n");
    write("Levels/Bench/Landscape.txt", "Plain Plain Plain Plain\n");
    // The ids Yaw and Pitch are the ones the Turret section of Ips.txt names; rename them in both
    // places.
    write("Turret.dsc", "[*OBJECTS*]\n" + collection("Turret", collection("Yaw", simple("Pitch", "Box.MSH"))) +
                            "[*END*]\n");
    write("Body.dsc", "[*OBJECTS*]\n" + collection("Body", simple("Hull", "Box.MSH")) + "[*END*]\n");
    write("Levels/Bench/Ips.txt",
          "[POS_IP]\nName= Turret\nKind= FOLLOW_PLAYER_IP\nYaw= Yaw\nPitch= Pitch\nAimHeight= 1\nYawSpeed= 90\n"
          "PitchSpeed= 45\nYawRange= -60 60\nPitchRange= -5 45\n"
          "[POS_IP]\nName= Path\nKind= SPLINE_IP\n" +
              std::string(PATH) + "Height= 5\n");
    write("Levels/Bench/Ips.dsc", "[*OBJECTS*]\n" + simple("Rock", "Box.MSH") +
                                      simple("Path", "Box.MSH", (std::string("SPLINE_IP ") + PATH).c_str()) +
                                      "[*END*]\n");
    // 500 and 500 make the 1,000 that the pre-create benchmark checks for; change the counts
    // together.
    write("Levels/Bench/PreCreate.txt", "[POS_IPS]\nIps.txt Path 500\nIps.dsc Path 500\nEND\n");
    LEVEL::get_instance()->water_enabled = FALSE;
    // Comes last, since the level, the renderer, the tile and its mesh must all be in place by
    // now.
    LANDSCAPE::get_instance()->load();
}

// The clock moves before the timer reads it; the other way round each frame would see the time of
// the one before.
void frame()
{
    platform::advance_manual_clock(1.0 / 60.0);
    D3D_RENDERER::get_instance()->get_frametimer()->update();
}

// Reads the section keyword, the "Id=" label and the name itself, so load() takes over just behind
// the name. The position is set before reset(). The caller owns the actor, and a file that can't
// be read ends the program.
std::unique_ptr<BENCH_ACTOR> load_actor(const char* file, int kind, float x, float y, float z)
{
    FILE_DESC f;
    char keyword[FILE_DESC::NAME_LENGTH], label[FILE_DESC::NAME_LENGTH], name[ID_STRING::LENGTH];
    if (!f.open_read(file) || !f.find_objects_block() || !f.read_section(keyword) || !f.read_word(label) ||
        !f.read_word(name, sizeof name)) {
        std::exit(1);
    }
    auto a = std::make_unique<BENCH_ACTOR>(kind);
    a->load(&f, name, LEVEL::get_instance()->get_path_interface());
    const D3DXVECTOR3 pos(x, y, z);
    a->set_pos(&pos);
    a->reset();
    return a;
}

void BM_200TurretsAmong200TargetsAnd200EnemyPathsOverTheGround(benchmark::State& state)
{
    set_up();
    LEVEL* level = LEVEL::get_instance();
    // The gun and the ids are declared before the actor lists, so on every way out, the early
    // return included, the actors are destroyed first.
    HELI_GUN gun;
    ID_STRING slot("Gun");
    ID_STRING whole("none");
    std::vector<std::unique_ptr<BENCH_ACTOR>> targets, turrets, enemies;
    for (int i = 0; i < COUNT; ++i) {
        // Rows of 20, 4 units apart: i = 45 gives x = 5 * 4 - 40 = -20 and z = 2 * 4 + 5 = 13. Its
        // target then hangs at (-20, 20, 73) and its path follower starts at (-18, 0, 13).
        const float x = (i % 20) * 4.0f - 40.0f, z = (i / 20) * 4.0f + 5.0f;
        targets.push_back(load_actor("Body.dsc", COLLISION_MNGR::KIND_HELI, x, 20.0f, z + 60.0f));
        turrets.push_back(load_actor("Turret.dsc", COLLISION_MNGR::KIND_ENEMY, x, 0.0f, z));
        turrets.back()->add_weapon(&slot, &gun);
        enemies.push_back(load_actor("Body.dsc", COLLISION_MNGR::KIND_ENEMY, x + 2.0f, 0.0f, z));
    }
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // The targets stand still, so one update before the loop is enough and their cost stays out of
    // the figure.
    for (auto& t : targets) t->update(&identity);
    for (int i = 0; i < COUNT; ++i) {
        if (!turrets[i]->set_posip(&whole, level->load_posip("Ips.txt", "Turret")) ||
            !enemies[i]->set_posip(&whole, level->load_posip("Ips.txt", "Path"))) {
            state.SkipWithError("an interpolator did not load");
            return;
        }
    }
    for (auto _ : state) {
        frame();
        for (auto& t : turrets) t->update(&identity);
        for (auto& e : enemies) e->update(&identity);
    }
    // The paths end after 2 s and start over: the enemies stay on the ground's first tile.
    state.counters["colliders"] = 3 * COUNT;
    // The gun is a local of this function, so it comes off every turret before it goes out of
    // scope.
    for (auto& t : turrets) t->get_weapons()->remove(&gun, FALSE);
    for (auto* list : {&targets, &turrets, &enemies}) {
        for (auto& a : *list) a->stop();
    }
    // These managers outlive the function, and whatever stayed in them would be carried into the
    // library's next call of it.
    level->get_posip_pool()->clear();
    COLLISION_MNGR::get_instance()->clear();
    RENDER_LIST::get_instance()->clear();
    STAND_IN::clear();
}
BENCHMARK(BM_200TurretsAmong200TargetsAnd200EnemyPathsOverTheGround)->Unit(benchmark::kMicrosecond);

void BM_PreCreatePooling1000InterpolatorsFromTextAndScene(benchmark::State& state)
{
    set_up();
    LEVEL* level = LEVEL::get_instance();
    for (auto _ : state) {
        level->load_precreate();
        // The count and the emptying are not part of the load, so the clock stands still for them.
        // The pool has to be empty again before the next pass, because the check expects exactly
        // 1,000.
        state.PauseTiming();
        if (level->get_posip_pool()->get_count() != 1000) state.SkipWithError("the pool is not 1,000 strong");
        level->get_posip_pool()->clear();
        STAND_IN::clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PreCreatePooling1000InterpolatorsFromTextAndScene)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // With a filter that matches no benchmark nothing has been set up yet; this call gives the
    // tear-down a renderer and a folder in that case too, and otherwise returns at once.
    set_up();
    LEVEL::get_instance()->get_posip_pool()->clear();
    LANDSCAPE::get_instance()->clear();
    MESH_MANAGER::get_instance()->clear();
    D3D_RENDERER::get_instance()->destroy();
    D3D_RENDERER::get_instance()->set_graphics_system(nullptr);
    std::error_code ignored;
    // The process leaves the folder before deleting it. If it can't, the folder stays; errors in
    // the deletion itself are ignored.
    if (::chdir("/") == 0) std::filesystem::remove_all(g_dir, ignored);
    return 0;
}
