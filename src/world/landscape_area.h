#pragma once
// One tile of the landscape: a scene file of the level's tile folder (an
// "OBJECTS" block whose first section is an "OBJ_COLLECTION"). While it loads,
// the tile's creater turns objects with special names into game objects:
//   OBJ_SIMPLE     "SPLINE_..."         a path object (the landscape's spline list)
//                  "..._SHAD_..."       a shadow decal
//   OBJ_COLLECTION "..._EN"             a landscape enemy
//                  "..._GRAV"           a ramp collection (the jeep follows its boxes)
//   MARKER         "MARK_North/South"   a plain marker: where the tile is placed
//                  "MARK_Respawn"       a respawn point
//                  "MARK_EV_<event>"    starts the level's event when it nears the view
//                  any other            spawns the enemy named by the id without
//                                       its first five characters
// (tested in this order, ids in any case; anything else is built as usual).
// "Ground" is the tile's ground mesh (a static mesh), "Water" is drawn by the
// level's water job, "Wolken" draws at layer 1100, "Credits" at 2000 in the
// credits level.
//
// Loads wherever the level loads (the creater is installed for the time of one
// tile's load); updated and drawn on the main thread, only while the tile is in
// the landscape's window. A tile is never reset: each marker fires once a level.
#include "foundation/list2d.h"
#include "graphics/marker.h"
#include "graphics/obj_collection.h"
#include "graphics/obj_simple.h"
#include "world/landscape.h"

class LANDSCAPE::AREA {
public:
    // Markers fire this far ahead of the view's top edge.
    static constexpr float MARKER_LEAD = 35.0f;

    class EN_MARKER : public MARKER {
    public:
        ~EN_MARKER() override = default;
        void update(const D3DXMATRIX* parent_world) override;
        BOOL is_fired() const { return fired_; }

    private:
        BOOL fired_ = FALSE;
    };

    // Starts its event directly, without an owner: the landscape's update runs
    // no event manager.
    class EV_MARKER : public MARKER {
    public:
        ~EV_MARKER() override = default;
        void update(const D3DXMATRIX* parent_world) override;
        BOOL is_fired() const { return fired_; }

    private:
        BOOL fired_ = FALSE;
    };

    class RESPAWN_MARKER : public MARKER {
    public:
        ~RESPAWN_MARKER() override = default;
        LIST2D_LINK<RESPAWN_MARKER*>* get_link(int) { return &link_; }

    private:
        LIST2D_LINK<RESPAWN_MARKER*> link_;
    };

    // A ramp collection: drawn, but casting no shadow and never hit.
    class COLL_GRAVITY : public OBJ_COLLECTION {
    public:
        ~COLL_GRAVITY() override = default;
        void load(FILE_DESC* file, const char* id, PATH_INTERFACE* paths) override;
        // The box of the first direct simple child whose world box holds pos.
        COLL::BBOX* find_box(const D3DXVECTOR3* pos);
        LIST2D_LINK<COLL_GRAVITY*>* get_link(int) { return &link_; }

    private:
        LIST2D_LINK<COLL_GRAVITY*> link_;
    };

    // A flat shadow decal on the ground, drawn only where the stencil is still 0
    // and inverting it there, so overlapping decals darken a pixel once.
    class OBJ_SIMPLE_TREE : public OBJ_SIMPLE {
    public:
        ~OBJ_SIMPLE_TREE() override = default;
        void render() override;
    };

    // Made by the tile's creater for the time of its load.
    class MYCREATER : public OBJ3D_BASE::CREATER_BASE {
    public:
        explicit MYCREATER(AREA* area) : area_(area) {}
        OBJ3D_BASE* create(const char* keyword, char* id) override;
        BOOL allow_default() override { return TRUE; }

    private:
        AREA* area_;
    };

    static constexpr int FOLDER_KIND = 11;  // PATH_INTERFACE::LEVEL_TILES

    // Builds and loads the tile of that name.
    explicit AREA(const char* name);
    virtual ~AREA();
    AREA(const AREA&) = delete;
    AREA& operator=(const AREA&) = delete;

    LIST2D_LINK<AREA*>* get_link(int) { return &link_; }
    void load(const char* name);
    static int get_folder_kind() { return FOLDER_KIND; }
    // Puts the tile's south marker on north_world.
    void attach(const D3DXMATRIX* north_world);
    D3DXMATRIX* get_north_matrix();
    // The ground box first; precise: then the ground's triangles.
    BOOL intersect_ray(BOOL precise, const RAY* ray, float max_dist, float* out_dist);
    void update();
    void stop();

    LIST2D<ENEMY*>* get_enemies() { return &enemies_; }
    LIST2D<RESPAWN_MARKER*>* get_respawn_markers() { return &respawn_markers_; }
    LIST2D<COLL_GRAVITY*>* get_gravity_objects() { return &gravity_; }
    void render_low_shadows(const D3DXPLANE* plane);
    void render_high_shadows(const D3DXPLANE* plane);
    void render_water();
    void draw_debug();
    ID_STRING* get_id() { return collection_.get_id(); }

    OBJ_COLLECTION* get_collection() { return &collection_; }
    OBJ3D_BASE* get_north() { return north_; }
    OBJ3D_BASE* get_south() { return south_; }
    OBJ_SIMPLE* get_ground_object() { return ground_object_; }
    GROUND* get_ground() { return ground_; }
    OBJ_COLLECTION* get_water() { return water_; }
    // Why the tile cannot be placed and queried (no ground, no static ground
    // mesh, no south marker), or null when it can. A file that did not open
    // was logged by its open already: then "" (nothing more to say).
    const char* get_fault() const;

private:
    LIST2D_LINK<AREA*> link_;
    OBJ_COLLECTION collection_;
    LIST2D<ENEMY*> enemies_;
    LIST2D<RESPAWN_MARKER*> respawn_markers_;
    LIST2D<COLL_GRAVITY*> gravity_;
    OBJ3D_BASE* north_ = nullptr;
    OBJ3D_BASE* south_ = nullptr;
    OBJ_SIMPLE* ground_object_ = nullptr;
    GROUND* ground_ = nullptr;
    OBJ_COLLECTION* water_ = nullptr;
    BOOL opened_ = FALSE;
};

// A path of the tile ("SPLINE_..."): never drawn and never moved; script events
// borrow its interpolator as a camera path. It leaves the landscape's spline
// list when it is deleted.
class LANDSCAPE::SPLINE_DUMMY : public OBJ_SIMPLE {
public:
    SPLINE_DUMMY() = default;
    ~SPLINE_DUMMY() override;
    void reset() override {}
    void update(const D3DXMATRIX* parent_world) override {}
    LIST2D_LINK<SPLINE_DUMMY*>* get_link(int) { return &link_; }

private:
    LIST2D_LINK<SPLINE_DUMMY*> link_;
};
