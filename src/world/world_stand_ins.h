#pragma once
// Stand-ins of the game-world managers the level drives, until each gets its own
// file: the landscape. They keep the real names and the
// calls the level makes; each call is noted (foundation/stand_in_calls.h) and
// does nothing else, except where a comment says so. Main thread, except what the level's load
// calls (the level loader's thread when it loads in the background).
#include <atomic>

#include "actors/actor_stand_ins.h"
#include "foundation/container.h"
#include "platform/d3dx_types.h"
#include "platform/win_types.h"
#include "world/collision_manager.h"
#include "world/event_manager.h"
#include "world/level_loader.h"

class OBJ_COLLECTION;
namespace COLL {
struct BBOX;
}

class LANDSCAPE {
public:
    static LANDSCAPE* get_instance();
    void load();
    void add_collider();
    void update();
    void clear();
    void draw_debug();
    // A respawn marker's place for a box of that size; the stand-in finds none.
    BOOL find_respawn_point(D3DXVECTOR3* out, const COLL::BBOX* box);
    // The landscape enemies' flat shadows and the active tiles' water.
    void render_low_shadows(const D3DXPLANE* plane) { enemies_.render_low_shadows(plane); }
    void render_high_shadows(const D3DXPLANE* plane) { enemies_.render_high_shadows(plane); }
    void render_water();

    // Landscape enemies and water collections a test puts in play (not owned;
    // clear forgets them).
    CONTAINER<ACTOR*, 16, 16>* get_stand_in_enemies() { return enemies_.get_stand_in_actors(); }
    CONTAINER<OBJ_COLLECTION*, 16, 16>* get_stand_in_water() { return &water_; }

private:
    STAND_IN_ACTORS enemies_{"LANDSCAPE"};
    CONTAINER<OBJ_COLLECTION*, 16, 16> water_;
};
