#pragma once
// The scrolling ground of a level: a chain of tiles named in the level's
// "Landscape.txt" (one word per tile, a tile file of the tile folder each),
// placed so that each tile's "MARK_South" sits on the previous tile's
// "MARK_North". Only a window of at most four tiles around the scroll position
// lives: the current tile, the one behind, the two ahead. They are updated
// (and so drawn, their markers fired, their landscape enemies run) every
// frame; the others stand still. The landscape answers the game's questions
// about the ground: heights, ray hits, the tile under a point, respawn places,
// ramp boxes and the tiles' "SPLINE_" paths.
//
// The level loads it (on the level loader's thread when it loads in the
// background), registers its collider at the start, updates it once a frame
// and clears it at the end. The level's calls are noted (foundation/
// stand_in_calls.h) so that tests can see the level drive it in order.
// Main thread otherwise.
#include "foundation/container.h"
#include "foundation/list.h"
#include "foundation/list2d.h"
#include "platform/d3dx_types.h"
#include "platform/win_types.h"
#include "world/collision_manager.h"

class OBJ3D_BASE;
struct RAY;
namespace COLL {
struct BBOX;
}

class LANDSCAPE {
public:
    class GROUND;
    class AREA;
    class ENEMY;
    class SPLINE_DUMMY;

    // The ground's entry among the colliders (kind 4), so that the collision
    // code sees one; hits and contacts do nothing.
    class MYCOLLIDER : public COLLISION_MNGR::COLLIDER {
    public:
        MYCOLLIDER();
        void on_hit(float damage, const RAY* ray, float length) override {}
        void on_contact(float damage, OBJ3D_BASE* other) override {}

        OWNER_INFO owner_info{0, nullptr, 1};
    };

    // The window holds at most four tiles.
    using WINDOW = CONTAINER<AREA*, 10, 10>;
    // The 1000 steps of one unit that bridge a gap before the next tile.
    static constexpr int SEARCH_STEPS = 1000;
    // Rays straight down start at this height.
    static constexpr float DOWN_RAY_Y = 100.0f;

    static LANDSCAPE* get_instance();
    LANDSCAPE();
    virtual ~LANDSCAPE();
    LANDSCAPE(const LANDSCAPE&) = delete;
    LANDSCAPE& operator=(const LANDSCAPE&) = delete;

    // Reads "Landscape.txt" of the level folder and builds the chain; without
    // the file the level has no landscape (every query misses).
    void load();
    void add_collider();
    void update();
    // Grounds, tiles (with their objects), the window and the spline list.
    void clear();

    // The shared ground of that mesh name (any case), built on first use.
    GROUND* get_ground(const char* mesh_name);
    void update_active_areas();
    AREA* find_area_at_scroll();
    // The first tile whose ground box the ray meets within max_dist: the window
    // first, then (search_all) the whole chain. Box test only.
    AREA* find_area_hit(const RAY* ray, float max_dist, BOOL search_all);
    AREA* find_area_at(const D3DXVECTOR3* pos, BOOL search_all);
    // The y of the first ground hit among the window's tiles, 0 without one.
    // Either out-parameter may be null.
    float get_height(const RAY* ray, AREA** out_area, float* out_dist);
    float get_height_below(OBJ3D_BASE* obj, AREA** out_area);
    // The window's tile under the ray's origin, asked with the same values.
    BOOL intersect_ray(BOOL precise, const RAY* ray, float max_dist, float* out_dist);
    // The rearmost respawn marker of the window at which the box is in view.
    BOOL find_respawn_point(D3DXVECTOR3* out, const COLL::BBOX* box);
    // The first ramp box of the window's "_GRAV" collections holding pos.
    COLL::BBOX* find_gravity_object(const D3DXVECTOR3* pos);
    LIST2D<SPLINE_DUMMY*>* get_spline_list() { return &splines_; }

    // The window's landscape enemies' flat shadows, water and debug boxes.
    void render_low_shadows(const D3DXPLANE* plane);
    void render_high_shadows(const D3DXPLANE* plane);
    void render_water();
    void draw_debug();

    LIST2D<AREA*>* get_areas() { return &areas_; }
    WINDOW* get_active_areas() { return &active_; }
    LIST<GROUND*>* get_grounds() { return &grounds_; }
    MYCOLLIDER* get_collider() { return &collider_; }

private:
    // Appends a loaded tile placed on the chain's end; a tile that cannot be
    // placed is logged and deleted. False when the chain cannot go on.
    BOOL append_area(AREA* area, BOOL* chain_ended);

    MYCOLLIDER collider_;
    D3DXMATRIX start_placement_;
    LIST<GROUND*> grounds_;    // owning, newest first
    LIST2D<AREA*> areas_;      // owning, in file order
    WINDOW active_;            // not owning
    LIST2D<SPLINE_DUMMY*> splines_;  // not owning: the tiles own them
};
