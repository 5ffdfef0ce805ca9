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

#include "actor_bench.h"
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

using namespace actor_bench;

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
    tear_down();
    return 0;
}
