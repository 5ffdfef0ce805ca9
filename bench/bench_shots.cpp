// The shots of one frame, on the fake device: 1,000 live shots (half of them
// homing) flying among 200 enemies, through the shot manager's update and
// collision pass (aim: under 1 ms a frame); and a weapon firing every frame
// from a warm pool, which must not allocate.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "actors/shot_manager.h"
#include "counting_new.h"
#include "foundation/file_desc.h"
#include "foundation/path_interface.h"
#include "graphics/d3d_renderer.h"
#include "graphics/mesh_builder.h"
#include "platform/device_fake.h"
#include "platform/file_system.h"
#include "platform/system_clock.h"
#include "world/actor.h"
#include "world/collision_manager.h"
#include "world/level.h"

namespace {

// Two timings of the shot manager over one shared set-up. The first fires 1,000 long-lived shots
// once, then repeats update and collide among 200 enemies; the second lets a weapon fire from a
// small pool in every frame and counts the allocations made inside its update. Shots are fetched
// by name from descriptions that set_up writes into a temporary folder, so set_up has to run
// first, and time moves only in next_frame. Each benchmark clears the shots and colliders it
// leaves behind, since the managers are shared.
platform::FAKE_GRAPHICS g_graphics;

class BENCH_ACTOR : public ACTOR {
public:
    explicit BENCH_ACTOR(int kind) { collider.kind = kind; }
    // Reports success without reading anything, so a target needs no settings beside its scene
    // file.
    BOOL load_settings() override { return TRUE; }
};

void write(const char* file, const std::string& text)
{
    FILE* f = std::fopen(file, "w");
    if (!f || std::fputs(text.c_str(), f) < 0) std::exit(1);
    std::fclose(f);
}

// Returns the bare collection without the [*OBJECTS*] frame. The shots' scenes get that frame
// added in set_up; Target.DSC goes without, and make_actor reads it from its first section.
std::string box_collection(const char* id)
{
    return std::string("[OBJ_COLLECTION]\nId= ") + id +
           "\nMatrix= 1 0 0 0\nMatrix= 0 1 0 0\nMatrix= 0 0 1 0\nMatrix= 0 0 0 1\nInterpolator= NO_IP\n"
           "[OBJ_SIMPLE]\nId= Body\nMeshID= Box.MSH\nMatrix= 1 0 0 0\nMatrix= 0 1 0 0\nMatrix= 0 0 1 0\n"
           "Matrix= 0 0 0 1\nShadow= 0\nRenderstates= 5 6 Yes Yes No No\nInterpolator= NO_IP\nRenderPri= 0 0\n"
           "EnvMap= NoEnvMap\n[END]\n";
}

// A player's shot that may hit enemies; it lives for the whole run.
std::string behaviour(const char* motion, float lifetime, float finish)
{
    // The motion is used twice: as the keyword and to choose the lines behind it, Speed and Turn
    // for HOMING and the longer set for anything else. Finish is printed before Lifetime, the
    // reverse of the parameter order. Text beyond the buffer would be cut off, so mind its size
    // when adding keys.
    char text[1024];
    std::snprintf(text, sizeof text,
                  "[MOVE]\nInterpolator= %s\n%s[TARGETS]\nA= No 0\nB= No 0\nC= Yes 1\nD= Yes 0\nE= Yes 0\n"
                  "F= Yes 0\nG= Yes 0\nH= No 0\nSolid= No\nBlast= 0 0\n[SETTINGS]\nExplosion= 0\nFinish= %g\n"
                  "Lifetime= %g\nOnStart= END\nOnExplode= END\nOnHit= END\nExplodeAtEnd= No\n[*END*]\n",
                  motion,
                  std::string(motion) == "HOMING" ? "Speed= 1\nTurn= 0\n"
                                                  : "Speed= 1\nShares= 0 0 0\nFlatten= No\nAcceleration= 0 0 0\n"
                                                    "Orient= No\n",
                  finish, lifetime);
    return text;
}

void set_up()
{
    // Both benchmarks call this, and the library may call each of them more than once; the files
    // and the renderer are made the first time only.
    static bool done = false;
    if (done) return;
    done = true;
    const std::string dir = "/tmp/kt_bench_shots_" + std::to_string(::getpid());
    platform::fs_make_folder(dir.c_str());
    // Everything below is named relative to this folder, including the empty path roots.
    if (::chdir(dir.c_str()) != 0) std::exit(1);
    platform::fs_make_folder("Meshes");
    platform::fs_make_folder("Shots");
    LEVEL::get_instance()->get_path_interface()->set_roots("", "");
    LEVEL::get_instance()->water_enabled = FALSE;
    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    r->set_graphics_system(&g_graphics);
    r->create(nullptr, "NoSuchSettings.ini");
    g_graphics.set_recording(false);
    platform::use_manual_clock_for_tests();
    // The timer restarts on the manual clock that was put in place just above.
    r->get_frametimer()->reset();
    MESH_BUILDER box;
    box.add_box(2.0f, 2.0f, 2.0f);
    MESH_FILE_DATA mesh;
    if (!box.to_mesh(&mesh) || !mesh.save("Meshes\\Box.MSH")) std::exit(1);
    write("Target.DSC", box_collection("Target"));
    const char* names[] = {"Bullet", "Seeker", "Burst"};
    for (const char* name : names) write((std::string("Shots/") + name + ".dsc").c_str(),
                                         "[*OBJECTS*]\n" + box_collection(name) + "[*END*]\n");
    // A lifetime of 1e6 seconds is 60 million frames of 1/60 s, so no shot runs out during the
    // benchmark.
    write("Shots/Bullet.Shot", behaviour("THROW", 1e6f, 1.0f));
    write("Shots/Seeker.Shot", behaviour("HOMING", 1e6f, 1.0f));
    // Gone from play the frame after it was fired: the pool stays warm.
    write("Shots/Burst.Shot", behaviour("THROW", 0.0f, 0.0f));
}

std::unique_ptr<BENCH_ACTOR> make_actor(int kind, float x, float y, float z)
{
    auto actor = std::make_unique<BENCH_ACTOR>(kind);
    FILE_DESC f;
    char word[FILE_DESC::NAME_LENGTH];
    // Steps over the section keyword, then the "Id=" label and the name, all into the same buffer.
    // The name is not needed, because load() is given it as a literal, but it must be read so that
    // loading starts behind it.
    if (!f.open_read("Target.DSC") || !f.read_section(word) || !f.read_word(word) || !f.read_word(word)) std::exit(1);
    actor->load(&f, "Target", LEVEL::get_instance()->get_path_interface());
    const D3DXVECTOR3 pos(x, y, z);
    actor->set_pos(&pos);
    actor->reset();
    return actor;
}

// The timer is updated after the clock, so the shots see the full 1/60 s in this frame.
void next_frame()
{
    platform::advance_manual_clock(1.0 / 60.0);
    D3D_RENDERER::get_instance()->get_frametimer()->update();
}

void BM_UpdateAndCollide1000ShotsAmong200Colliders(benchmark::State& state)
{
    set_up();
    SHOT_MNGR* shots = SHOT_MNGR::get_instance();
    std::vector<std::unique_ptr<BENCH_ACTOR>> enemies;
    // A field of enemies above the shots' plane: every shot tests them all,
    // none is hit, so the thousand stay in play.
    for (int i = 0; i < 200; ++i) enemies.push_back(make_actor(COLLISION_MNGR::KIND_ENEMY, (i % 20) * 6.0f, 20.0f,
                                                               (i / 20) * 6.0f));
    D3DXMATRIX start;
    D3DXMatrixIdentity(&start);
    const D3DXVECTOR3 carrier(0, 0, 0);
    for (int i = 0; i < 1000; ++i) {
        // A plane of 40 by 25 shots, 3 units apart, at y = 0: i = 85 starts at x = 5 * 3 = 15 and
        // z = 2 * 3 = 6.
        start._41 = (i % 40) * 3.0f;
        start._43 = (i / 40) * 3.0f;
        // Odd numbers are seekers and even ones bullets, 500 of each. They are fired once, outside
        // the timed loop, without an owner and with a carrier at rest.
        shots->get_desc(i % 2 ? "Seeker" : "Bullet")->acquire_shot()->fire(nullptr, &start, &carrier);
    }
    for (auto _ : state) {
        next_frame();
        shots->update();
        shots->collide();
    }
    state.counters["live"] = shots->get_live_shots()->get_count();
    // The figure holds for 1,000 shots only if all are still in play after the last frame; a shot
    // that hit something or ran out makes the run an error.
    if (shots->get_live_shots()->get_count() != 1000) state.SkipWithError("shots left play");
    // Shots left alive would join the next call's 1,000 and fail its count.
    shots->clear();
    for (auto& e : enemies) e->stop();
    COLLISION_MNGR::get_instance()->clear();
}
// Takes the CPU time of the whole process rather than of the main thread alone.
BENCHMARK(BM_UpdateAndCollide1000ShotsAmong200Colliders)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

void BM_FiringFromAWarmPool(benchmark::State& state)
{
    set_up();
    SHOT_MNGR* shots = SHOT_MNGR::get_instance();
    shots->allow_fire();
    // Filled before the loop, so the first shots come from the pool too. A few are enough, because
    // each shot leaves play the frame after it was fired.
    shots->get_desc("Burst")->precreate(4);
    // Declared before the weapon attached to it, so the owner is destroyed after the weapon.
    std::unique_ptr<BENCH_ACTOR> owner = make_actor(COLLISION_MNGR::KIND_JEEP_BOAT, 0, 0, 0);
    SHOT_MNGR::SEQUENCE weapon(shots->get_desc("Burst"));
    // An interval of zero makes a shot due at every update.
    const float every_frame = 0.0f;
    weapon.set_intervals(&every_frame, 1);
    weapon.attach(owner.get(), TRUE);
    weapon.restart();
    long allocations = 0;
    int fired = 0;
    for (auto _ : state) {
        next_frame();
        shots->update();  // last frame's shot back into the pool
        // Only the weapon's own update lies between the two readings. What the clock or the shot
        // manager allocates in the frame is not counted, though its time is.
        const long before = bench::g_allocations.load();
        weapon.update(owner.get(), &fired);
        allocations += bench::g_allocations.load() - before;
    }
    state.counters["allocations"] = static_cast<double>(allocations);
    state.counters["pool"] = shots->get_desc("Burst")->get_pool()->get_count();
    if (allocations != 0) state.SkipWithError("firing from the pool allocated");
    // Without this check a weapon that never fired would pass with zero allocations.
    if (!fired) state.SkipWithError("the weapon did not fire");
    shots->clear();
    owner->stop();
    COLLISION_MNGR::get_instance()->clear();
}
BENCHMARK(BM_FiringFromAWarmPool)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
