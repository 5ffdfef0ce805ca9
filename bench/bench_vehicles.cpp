// Player 2's jeep in one frame, on the fake device: its contact walk over 300
// registered enemies of 8 parts each (touching none, so every collider is
// tried), and its whole update (steering, drive, the three ground probes, the
// view, the turret) with the walk; 100 thrown bonuses in flight over a flat
// tile (each frame's step tested against the ground's triangles), alone and
// with the jeep's walk over the enemies and them. None may allocate.
#include <benchmark/benchmark.h>

#include "actor_bench.h"
#include "actors/bonus_manager.h"
#include "actors/player_vehicles.h"
#include "foundation/log_file.h"
#include "graphics/mesh_file.h"
#include "graphics/render_list.h"
#include "platform/system_clock.h"
#include "world/landscape.h"

namespace {

using namespace actor_bench;

std::unique_ptr<PLAYER::JEEP> make_jeep(float x, float z)
{
    auto jeep = std::make_unique<PLAYER::JEEP>();
    FILE_DESC f;
    char word[FILE_DESC::NAME_LENGTH];
    if (!f.open_read("Eight.DSC") || !f.read_section(word) || !f.read_word(word) || !f.read_word(word)) std::exit(1);
    jeep->load(&f, "Jeep", &g_paths);
    jeep->reset();
    jeep->get_life_state()->set_state(PLAYER::VEHICLE_STATE::ALIVE);
    const D3DXVECTOR3 pos(x, 0.5f, z);
    jeep->set_pos(&pos);
    // The first frame's one-time work (the walk's first use) stays out of the timing.
    jeep->update(nullptr);
    jeep->check_collisions();
    return jeep;
}

ACTORS enemy_grid()
{
    ACTORS enemies;
    // 20 by 15 enemies, 12 units apart; the jeep stands between four of them.
    for (int i = 0; i < 100; ++i) {
        enemies.push_back(make_actor("Eight.DSC", COLLISION_MNGR::KIND_ENEMY, (i % 20) * 12.0f, (i / 20) * 12.0f));
    }
    return enemies;
}

void BM_JeepContactWalkOver300Enemies(benchmark::State& state)
{
    set_up();
    ACTORS enemies = enemy_grid();
    std::unique_ptr<PLAYER::JEEP> jeep = make_jeep(66.0f, 66.0f);
    const long before = bench::g_allocations.load();
    for (auto _ : state) {
        jeep->check_collisions();
        benchmark::DoNotOptimize(jeep->get_contact_frames());
    }
    report_allocations(state, before);
    if (jeep->get_contact_frames() != 0) state.SkipWithError("the jeep should touch nothing");
    jeep->stop();
    stop_all(&enemies);
}
BENCHMARK(BM_JeepContactWalkOver300Enemies)->Unit(benchmark::kMicrosecond);

void BM_JeepFrameAmong300Enemies(benchmark::State& state)
{
    set_up();
    ACTORS enemies = enemy_grid();
    std::unique_ptr<PLAYER::JEEP> jeep = make_jeep(66.0f, 66.0f);
    const long before = bench::g_allocations.load();
    for (auto _ : state) {
        jeep->update(nullptr);
        jeep->check_collisions();
        benchmark::DoNotOptimize(jeep->get_world_matrix()->_43);
    }
    report_allocations(state, before);
    jeep->stop();
    stop_all(&enemies);
}
BENCHMARK(BM_JeepFrameAmong300Enemies)->Unit(benchmark::kMicrosecond);

void write_text(const char* path, const std::string& text)
{
    if (!platform::fs_write_whole_file(path, text.data(), text.size())) std::exit(1);
}

void next_frame();

// The level "Bench": one flat tile 200 wide and deep (a grid of 20 by 20
// cells, z 0 to 200), and the bonus "Star" of one box thrown forward.
void set_up_bonus_level()
{
    static bool done = false;
    if (done) return;
    done = true;
    LOGFILE::redirect_for_tests("/dev/null");
    platform::use_manual_clock_for_tests();
    platform::fs_make_folder("Boni");
    platform::fs_make_folder("Levels");
    platform::fs_make_folder("Levels/Bench");
    platform::fs_make_folder("Levels/Bench/Tiles");
    PATH_INTERFACE* paths = LEVEL::get_instance()->get_path_interface();
    paths->set_roots("", "");
    paths->init_sub_folders();
    paths->set_level("Bench");
    MESH_BUILDER grid;
    grid.add_grid(200.0f, 200.0f, 20, 20);
    MESH_FILE_DATA mesh;
    if (!grid.to_mesh(&mesh) || !mesh.save("Meshes/Flat.MSH")) std::exit(1);
    const char* matrix = "Matrix= 1 0 0 0\nMatrix= 0 1 0 0\nMatrix= 0 0 1 0\n";
    write_text("Levels/Bench/Tiles/Flat",
               std::string("[*OBJECTS*]\n[OBJ_COLLECTION]\nId= Tile\n") + matrix +
                   "Matrix= 0 0 0 1\nInterpolator= NO_IP\n[OBJ_SIMPLE]\nId= Ground\nMeshID= Flat.MSH\n" + matrix +
                   "Matrix= 0 0 0 1\nShadow= 0\nRenderstates= 5 6 Yes Yes No No\nInterpolator= NO_IP\n"
                   "RenderPri= 0 0\nEnvMap= NoEnvMap\n[MARKER]\nId= MARK_South\n" +
                   matrix + "Matrix= 0 0 -100 1\n[MARKER]\nId= MARK_North\n" + matrix +
                   "Matrix= 0 0 100 1\n[END]\n[*END*]\n");
    write_text("Levels/Bench/Landscape.txt", "Flat\n");
    std::string scene = "[*OBJECTS*]\n";
    FILE* one = std::fopen("One.DSC", "rb");
    if (!one) std::exit(1);
    char buffer[4096];
    scene.append(buffer, std::fread(buffer, 1, sizeof buffer, one));
    std::fclose(one);
    write_text("Boni/Star.dsc", scene + "[*END*]\n");
    write_text("Boni/Star.Bon",
               "[SETTINGS]\nHeli= Yes\nJeep= Yes\nBoat= Yes\nOnStart= END\nOnHit= END\nOnHitInv= END\nOnDie= END\n"
               "OnShoot= END\nEnergy= 1\nLifeTime= 1000\nRemoveDelay= 1\nContact= 0 0\n"
               "[MOVE]\nInterpolator= THROW\nSpeed= 6\nFlatten= No\nAcc= 0 -9.81 0\nOrient= No\n");
    LEVEL::get_instance()->water_enabled = FALSE;
    LEVEL::get_instance()->set_scroll_pos_for_tests(D3DXVECTOR3(0.0f, 0.0f, 1.0f));
    LANDSCAPE::get_instance()->load();
    // The window and the tiles' placement, as the level's frame makes them.
    LANDSCAPE::get_instance()->update();
    // The game clock settles on the manual clock's frames (its frame time is
    // a mean over several frames).
    for (int i = 0; i < 64; ++i) next_frame();
}

// A frame of the game clock, 1/64 s; the render list emptied as the level's
// frame does.
void next_frame()
{
    RENDER_LIST::get_instance()->clear();
    platform::advance_manual_clock(1.0 / 64.0);
    D3D_RENDERER::get_instance()->get_frametimer()->update();
}

// 100 bonuses thrown forward and up at 45 degrees from 2 above the ground, on
// a grid 10 apart: each lands after about 77 frames.
void throw_bonuses()
{
    BONUS_MNGR* bonuses = BONUS_MNGR::get_instance();
    if (bonuses->get_active()->get_count() == 0) {
        ID_STRING name("Star");
        D3DXMATRIX m;
        D3DXMatrixIdentity(&m);
        for (int i = 0; i < 100; ++i) bonuses->spawn(&name, &m);
    }
    int i = 0;
    for (BONUS_MNGR::BONUS* b = bonuses->get_active()->get_first(); b; b = bonuses->get_active()->get_next(b), ++i) {
        D3DXMATRIX m;
        D3DXMatrixRotationX(&m, -0.785398f);
        m._41 = -45.0f + (i % 10) * 10.0f;
        m._42 = 2.0f;
        m._43 = 20.0f + (i / 10) * 10.0f;
        b->set_matrix(&m);
        b->reset();
    }
}

// Every bonus in play's frame, as the manager's update runs them (without the
// note of the call it makes for the tests, a string a frame).
void update_bonuses()
{
    LIST2D<BONUS_MNGR::BONUS*>* active = BONUS_MNGR::get_instance()->get_active();
    for (BONUS_MNGR::BONUS* b = active->get_first(); b;) {
        BONUS_MNGR::BONUS* next = active->get_next(b);
        b->update(nullptr);
        b = next;
    }
}

// Frames of the 100 bonuses, thrown again every 64 frames (untimed) so that
// every timed frame tests each one's step against the ground.
template <class FRAME>
void run_thrown_bonuses(benchmark::State& state, FRAME frame)
{
    BONUS_MNGR* bonuses = BONUS_MNGR::get_instance();
    throw_bonuses();
    // The first ray queries' one-time work stays out of the timing.
    for (int i = 0; i < 2; ++i) {
        next_frame();
        frame();
    }
    int frames = 0, landed = 0;
    long before = bench::g_allocations.load();
    for (auto _ : state) {
        if (++frames % 64 == 0) {
            state.PauseTiming();
            // The throws' own allocations are not the frames'.
            const long throwing = bench::g_allocations.load();
            throw_bonuses();
            before += bench::g_allocations.load() - throwing;
            state.ResumeTiming();
        }
        next_frame();
        frame();
    }
    report_allocations(state, before);
    // Left alone, every one of them lands.
    for (int i = 0; i < 100; ++i) {
        next_frame();
        frame();
    }
    for (BONUS_MNGR::BONUS* b = bonuses->get_active()->get_first(); b; b = bonuses->get_active()->get_next(b)) {
        const auto* motion = static_cast<const BONUS_MNGR::POSIP_THROW*>(*b->get_posip());
        landed += motion->is_paused() && b->get_world_matrix()->_42 >= 0.0f ? 1 : 0;
    }
    if (landed != 100) state.SkipWithError("every bonus should have landed on the ground");
}

void BM_100ThrownBonusesLanding(benchmark::State& state)
{
    set_up();
    set_up_bonus_level();
    run_thrown_bonuses(state, [] { update_bonuses(); });
    BONUS_MNGR::get_instance()->clear();
}
BENCHMARK(BM_100ThrownBonusesLanding)->Unit(benchmark::kMicrosecond);

void BM_100ThrownBonusesAndTheJeepWalkOver300Enemies(benchmark::State& state)
{
    set_up();
    set_up_bonus_level();
    ACTORS enemies = enemy_grid();
    std::unique_ptr<PLAYER::JEEP> jeep = make_jeep(66.0f, 66.0f);
    run_thrown_bonuses(state, [&jeep] {
        update_bonuses();
        jeep->check_collisions();
    });
    jeep->stop();
    BONUS_MNGR::get_instance()->clear();
    stop_all(&enemies);
}
BENCHMARK(BM_100ThrownBonusesAndTheJeepWalkOver300Enemies)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    LANDSCAPE::get_instance()->clear();
    tear_down();
    return 0;
}
