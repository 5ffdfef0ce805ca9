// Player 2's jeep in one frame, on the fake device: its contact walk over 300
// registered enemies of 8 parts each (touching none, so every collider is
// tried), and its whole update (steering, drive, the three ground probes, the
// view, the turret) with the walk. Neither may allocate.
#include <benchmark/benchmark.h>

#include "actor_bench.h"
#include "actors/player_vehicles.h"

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
    for (int i = 0; i < 300; ++i) {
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

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    tear_down();
    return 0;
}
