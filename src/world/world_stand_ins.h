#pragma once
// Stand-ins of the game-world managers the level drives, until each gets its own
// file: the landscape and the level loader. They keep the real names and the
// calls the level makes; each call is noted (foundation/stand_in_calls.h) and
// does nothing else, except where a comment says so. Main thread, except what the level's load
// calls (the level loader's thread when it loads in the background).
#include <atomic>

#include "actors/actor_stand_ins.h"
#include "foundation/container.h"
#include "foundation/list2d.h"
#include "platform/d3dx_types.h"
#include "platform/win_types.h"
#include "world/collision_manager.h"
#include "world/event_manager.h"

class OBJ_COLLECTION;
namespace COLL {
struct BBOX;
}

class LANDSCAPE {
public:
    // A tile's path object ("SPLINE_..."), world/spline_dummy_stand_in.h.
    class SPLINE_DUMMY;

    static LANDSCAPE* get_instance();
    // The tiles' path objects, not owned; the stand-in loads none, tests add
    // them (each leaves the list when deleted).
    LIST2D<SPLINE_DUMMY*>* get_spline_list();
    void load();
    void add_collider();
    void update();
    void clear();
    void draw_debug();
    // A respawn marker's place for a box of that size; the stand-in finds none.
    BOOL find_respawn_point(D3DXVECTOR3* out, const COLL::BBOX* box);
    // A ray against the ground of the active tiles within max_dist (precise:
    // the triangles, else the tiles' boxes); the stand-in has no ground and
    // answers a miss, out_dist untouched.
    BOOL intersect_ray(BOOL precise, const RAY* ray, float max_dist, float* out_dist) { return FALSE; }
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

// Loads the level on the thread that builds it (the main thread) and marks the
// end of loading; the loading screen and the briefing come with the real one.
class LEVEL_LOADER {
public:
    // 0 from the start of a loader's constructor to the end of its destructor,
    // and at program start; read by the camera mover and the input handler.
    static inline std::atomic<BOOL> loading_finished{FALSE};

    // The load's progress in percent; the stand-in answers what a test set (0).
    static float progress() { return progress_for_tests.load(std::memory_order_relaxed); }
    static inline std::atomic<float> progress_for_tests{0.0f};
    // The scene the loading screen shows; the stand-in has none.
    static OBJ_COLLECTION* get_loading_scene() { return nullptr; }

    LEVEL_LOADER();  // LEVEL::load
    virtual ~LEVEL_LOADER();
    LEVEL_LOADER(const LEVEL_LOADER&) = delete;
    LEVEL_LOADER& operator=(const LEVEL_LOADER&) = delete;
};
