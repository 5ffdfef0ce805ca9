#pragma once
// Scenes of the demo data: object trees built in memory from the engine's own
// classes (collections, simple and tweened objects, markers, grounds, their
// interpolators and actions) and written by the objects' own save, so no second
// writer of the scene format exists.
//
// A level's "Level.DSC" holds both readers' parts: its blocks are
//   [*OBJECTS*]  the "Bg_" background objects, then the "LvL_" frontline
//                collections, each in the order it was added
//   [*ACTIONS*]  [LOOP_ACTIONS] and the background's loop actions
//   [*GLOBALS*]  [LEVELLIGHTS] with the light grid and [SKYBOX] with the id of
//                the background collection that is the sky box (when it has one)
// Before it is written every object is checked for the traps of the format:
// ids and file names that are single words of at most 79 characters, the
// prefix of every top-level object, no object inside another that carries a
// prefix (the loaders would take it out of its collection), splines with a
// distance table, and every mesh, texture and sound it names in the tree.
//
// The read-back goes through the game's readers: the background manager with
// the prefix "Bg_", the frontline load of "LvL_" collections as the level does
// it, the light-grid block reader. What they read, put back in file order and
// saved again, must give the file byte for byte (but for the size of each
// spline's distance table, which every load makes one entry larger).
//
// Building needs the renderer (the objects load their meshes through the mesh
// cache): one SCENE_SCOPE at a time, around the building, writing and checking
// of one level's scenes.
#include <string>
#include <vector>

#include "demo_tree.h"
#include "effects/action.h"
#include "effects/level_lights.h"
#include "foundation/path_interface.h"
#include "headless_renderer.h"
#include "platform/d3dx_types.h"

class MARKER;
class OBJ3D_BASE;
class OBJ_COLLECTION;
class OBJ_GROUND;
class OBJ_SIMPLE;
class OBJ_SIMPLE_TWEEN;

namespace demo_scenes {

// The renderer and the folder table of one level's scenes, rooted at the tree.
class SCENE_SCOPE {
public:
    SCENE_SCOPE(DEMO_TREE* tree, const char* level);
    // The sounds and fonts the objects took are let go with it.
    ~SCENE_SCOPE();
    SCENE_SCOPE(const SCENE_SCOPE&) = delete;
    SCENE_SCOPE& operator=(const SCENE_SCOPE&) = delete;

    DEMO_TREE* get_tree() { return tree_; }
    PATH_INTERFACE* get_paths() { return &paths_; }
    const std::string& get_level() const { return level_; }

private:
    HEADLESS_RENDERER renderer_;
    DEMO_TREE* tree_;
    PATH_INTERFACE paths_;
    std::string level_;
};

// The level's own folder table rooted at the tree for as long as it lives, so
// that the game's managers (shots, enemies) find the tree's files by name as
// they do in play; the roots before it come back with its end.
class LEVEL_PATHS {
public:
    LEVEL_PATHS(DEMO_TREE* tree, const char* level);
    ~LEVEL_PATHS();
    LEVEL_PATHS(const LEVEL_PATHS&) = delete;
    LEVEL_PATHS& operator=(const LEVEL_PATHS&) = delete;

private:
    std::string root_, data_root_;
};

// A placement: scaled, then turned (yaw about y, then pitch about x, then roll
// about z, in degrees, as D3DX orders them), then moved to `at`.
D3DXMATRIX place(const D3DXVECTOR3& at, float yaw = 0.0f, float pitch = 0.0f, float roll = 0.0f, float scale = 1.0f);

// Builders. With a parent the new object is its child (children keep the order
// in which they were added); without one the caller owns it.
OBJ_COLLECTION* collection(OBJ_COLLECTION* parent, const char* id, const D3DXMATRIX& m);
OBJ_SIMPLE* simple(SCENE_SCOPE* scope, OBJ_COLLECTION* parent, const char* id, const char* mesh, const D3DXMATRIX& m);
OBJ_SIMPLE_TWEEN* tween(SCENE_SCOPE* scope, OBJ_COLLECTION* parent, const char* id, const char* mesh,
                        const D3DXMATRIX& m);
MARKER* marker(OBJ_COLLECTION* parent, const char* id, const D3DXMATRIX& m);
// A ground file of the meshes folder; it lies where its file puts it.
OBJ_GROUND* ground(SCENE_SCOPE* scope, OBJ_COLLECTION* parent, const char* file);

// Interpolators, replacing the object's own. turn: degrees per second about its
// x, y and z axes. fly: a closed Catmull-Rom loop through `points` (in the
// parent's space) at `speed` units per second, nose along the path when asked.
void turn(OBJ3D_BASE* obj, float x, float y, float z);
void fly(OBJ3D_BASE* obj, const std::vector<D3DXVECTOR3>& points, float speed, bool nose);

// Appends an action to a collection's list (kept in the order added) and gives
// it the collection's frame.
void add_action(OBJ_COLLECTION* owner, ACTION::AC_LOOP_BASE* action);

// A light grid block: cells centred on the origin and the level's ambient colour.
struct GRID {
    float cell[3] = {400.0f, 200.0f, 400.0f};
    int count[3] = {1, 1, 1};
    float ambient[3] = {0.3f, 0.3f, 0.3f};
};

// Everything of one "Level.DSC"; owns its objects and actions.
class LEVEL_SCENE {
public:
    LEVEL_SCENE() = default;
    ~LEVEL_SCENE();
    LEVEL_SCENE(const LEVEL_SCENE&) = delete;
    LEVEL_SCENE& operator=(const LEVEL_SCENE&) = delete;

    // Each takes ownership.
    void add_background(OBJ3D_BASE* obj) { background_.push_back(obj); }
    void add_frontline(OBJ_COLLECTION* c) { frontline_.push_back(c); }
    void add_loop_action(ACTION::AC_LOOP_BASE* a) { actions_.push_back(a); }
    void set_grid(const GRID& grid) { grid_ = grid; }
    // A level whose camera never sees the horizon has none (empty).
    void set_sky(const char* id) { sky_id_ = id; }

    const std::vector<OBJ3D_BASE*>& get_background() const { return background_; }
    const std::vector<OBJ_COLLECTION*>& get_frontline() const { return frontline_; }
    const std::vector<ACTION::AC_LOOP_BASE*>& get_actions() const { return actions_; }
    const GRID& get_grid() const { return grid_; }
    const std::string& get_sky() const { return sky_id_; }

private:
    std::vector<OBJ3D_BASE*> background_;
    std::vector<OBJ_COLLECTION*> frontline_;
    std::vector<ACTION::AC_LOOP_BASE*> actions_;
    GRID grid_;
    std::string sky_id_;
};

// Checks and writes "Level.DSC" of the scope's level; false (with the fault
// line) when it was refused or does not read back as written.
bool write_level_scene(SCENE_SCOPE* scope, LEVEL_SCENE* scene);

// Checks and writes a scene file of one object: an objects block holding the
// collection `obj` alone (a player vehicle's "<name>.dsc" of the level's
// player folder), read back as the player manager reads it, the first
// "[OBJ_COLLECTION]" of the block loaded and saved again. The caller keeps `obj`.
bool write_object_file(SCENE_SCOPE* scope, const std::string& rel, OBJ_COLLECTION* obj);

// The traps of one object tree (exposed for the tests): `top_prefix` is the
// prefix its top-level object must carry ("LvL_" or "Bg_"; null for a scene
// file of its own). Every file the tree names is expected by `rel`.
bool check_tree(DEMO_TREE* tree, const std::string& rel, OBJ3D_BASE* obj, const char* top_prefix);

}  // namespace demo_scenes
