#pragma once
// The hierarchy node of a scene: a local and a world matrix, an interpolator
// that moves the local one, child objects, looping actions that follow the
// collection's world matrix, a velocity and a box around the children. Scenes,
// vehicles, enemies, shots, menus and the cockpit are collections; the game
// derives its actor (which keeps type 3) from this class. A collection draws
// nothing itself.
//
// Descriptor block after "[OBJ_COLLECTION]" and "Id=" (labels skipped unread):
//   four "Matrix=" rows / Interpolator= kind ... / child sections, each a whole
//   object block; "[ACTIONS]" with an action list; "[END]" closes the block.
// Children and actions go to the front of their lists as they are read, so a
// loaded collection holds them in the reverse of the file order; save writes
// list order, so a block loaded and saved again comes out reversed. A child
// keyword nobody makes (the creater and the engine's words all decline) makes
// nothing and its sections are read as the outer collection's. Collections
// nested deeper than MAX_DEPTH are handled the same way, with one log line.
//
// The collection owns its children, its actions and its interpolator (unless
// it is the shared NO_IP). A child of a code other than 1, 2 and 3 (a game
// leaf) gets the per-frame calls but is left out of every type-driven
// operation. Walks over the children use the list's own cursor: an operation
// on a collection must not be started from inside another walk of the same
// collection's children (a callback must not call back into its visitor).
// One thread at a time.
#include "effects/action.h"
#include "foundation/container.h"
#include "foundation/list.h"
#include "graphics/obj3d_base.h"
#include "motion/geometry.h"

class MARKER;
class MESH;
class OBJ_SIMPLE;

class OBJ_COLLECTION : public OBJ3D_BASE {
public:
    // Collections deeper than this below the top of a load are not made.
    static constexpr int MAX_DEPTH = 64;

    class FOR_EACH_OBJ_CALLBACK {
    public:
        virtual ~FOR_EACH_OBJ_CALLBACK() = default;
        virtual void call(OBJ3D_BASE* obj) = 0;
    };
    class FOR_EACH_ACTION_CALLBACK {
    public:
        virtual ~FOR_EACH_ACTION_CALLBACK() = default;
        virtual void call(ACTION::AC_LOOP_BASE* action) = 0;
    };

    // Identity matrices, the shared NO_IP, no children, flags and actions on,
    // the unit box.
    OBJ_COLLECTION();
    // Derived classes' destructors end with this one: the interpolator, the
    // actions, then the children are deleted (nothing is stopped first).
    ~OBJ_COLLECTION() override;

    // The flag setters store their value and go down to every child.
    void set_visible(BOOL on) override;
    void set_shadow(BOOL on) override;
    void set_collision(BOOL on) override;
    // Also the actions_active flag of this and every nested collection.
    void set_flags(BOOL on) override;
    void load(FILE_DESC* file, const char* id, PATH_INTERFACE* paths) override;
    void save(FILE_DESC* file, int flags) override;
    // The interpolator rewinds, the velocity is 0, children reset, actions start.
    void reset() override;
    void render() override {}
    // Interpolator, world := local x parent, box, velocity, children, actions.
    void update(const D3DXMATRIX* parent_world) override;
    void update_matrix(const D3DXMATRIX* parent_world) override;
    void stop() override;
    D3DXMATRIX* get_world_matrix() override { return &world_; }
    D3DXMATRIX* get_local_matrix() override { return &local_; }
    POS_INTERPOLATOR::POS_IP_BASE** get_posip() override { return &posip_; }
    // A deep copy in the same order; children and actions whose copy cannot be
    // made are left out. Flags, priority and recalc_bbox start afresh.
    OBJ3D_BASE* clone() override;
    // local := local x m; the interpolator's path moves along.
    void transform(const D3DXMATRIX* m) override;
    // Hands every leaf of the tree to out with its full placement and empties
    // the tree; what is not handed over (nested collections, markers, grounds,
    // every leaf when out is null) is deleted.
    void flatten(CONTAINER_BASE<OBJ3D_BASE*>* out, const D3DXMATRIX* parent) override;
    void set_always_draw(BOOL on) override;
    int get_type() override { return TYPE_COLLECTION; }
    void render_flat_shadows(const D3DXPLANE* ground_plane, BOOL enabled) override;

    // The box around the children's boxes in the collection's space; the unit
    // box without any.
    virtual void calc_bbox();
    virtual void collect_simple(CONTAINER_BASE<OBJ_SIMPLE*>* out);
    virtual LIST<ACTION::AC_LOOP_BASE*>* get_actions() { return &actions_; }
    virtual LIST<OBJ3D_BASE*>* get_children() { return &children_; }
    virtual COLL::BBOX* get_bbox() { return &box_; }
    // Itself, a direct child (the first in list order), else the first match
    // of the nested collections; ids compare ignoring case, null finds nothing.
    virtual OBJ3D_BASE* find_obj(const char* id);
    virtual ACTION::AC_LOOP_BASE* find_action(const char* id);
    // find_obj's answer when it is of that type, else null.
    virtual OBJ_COLLECTION* find_collection(const char* id);
    virtual MARKER* find_marker(const char* id);
    virtual OBJ_SIMPLE* find_simple(const char* id);
    // Moves the collection's origin to m (rigid) without moving anything in
    // the world.
    virtual void set_pivot(const D3DXMATRIX* m);
    // The own actions of the nested collection of that id; nothing when absent.
    virtual void set_actions_paused(const char* collection_id, BOOL paused);
    virtual void set_all_actions_paused(BOOL paused);
    // Every object of the tree once, parents before their children.
    virtual void for_each_obj(FOR_EACH_OBJ_CALLBACK* cb);
    virtual void for_each_action(FOR_EACH_ACTION_CALLBACK* cb);
    // The nearest mesh along a world ray, whatever the flags; out values
    // untouched without a hit.
    virtual BOOL pick_mesh(const RAY* ray, float* out_dist, MESH_BASE** out_mesh);
    virtual BOOL intersect_sphere(BOOL boxes_only, const BOUNDING_SPHERE* s);
    // The nearest hit within max_dist among the children with the collision
    // flag. The triangle test counts a triangle behind the origin when the
    // origin is inside the mesh's box.
    virtual BOOL intersect_ray(BOOL boxes_only, const RAY* ray, float max_dist, float* out_dist);
    // Scales the shared static meshes themselves (every user sees it), then scale.
    virtual void scale_meshes(float s);
    virtual void scale(float s);
    virtual void scale_local(float s);
    // Each distinct static mesh of the simple leaves.
    virtual void collect_meshes(CONTAINER_BASE<MESH*>* out);
    // The own interpolator first, then every descendant's.
    virtual void collect_posips(CONTAINER_BASE<POS_INTERPOLATOR::POS_IP_BASE*>* out);
    virtual void set_render_priority(int layer, int sub_order);
    virtual void set_flags_of(const char* id, BOOL on);
    virtual void set_stencil_ref(int ref);
    virtual D3DXVECTOR3* get_velocity(D3DXVECTOR3* out);
    // Every visible shadow-casting leaf drawn once more by world x m.
    virtual void render_projected_all(const D3DXMATRIX* m);

    // What every owner of objects does after read_section gave a section's
    // keyword: the label and the id, the object made by keyword (create) and
    // loaded. Null (one log line) when nothing is made: the reader then goes on
    // at the next section. Collections nested deeper than MAX_DEPTH loads are
    // not made.
    static OBJ3D_BASE* load_object(FILE_DESC* file, const char* keyword, PATH_INTERFACE* paths);

    // Debug drawing of the box; 0 colours take the defaults.
    void render_bbox(D3DCOLOR line, D3DCOLOR fill);

    BOOL get_actions_active() const { return actions_active_; }
    ACTION::FRAME* get_action_frame() { return &frame_; }

    // When set, update rebuilds the box from the children every frame (the
    // game's actors with animated parts).
    BOOL recalc_bbox = FALSE;

protected:
    // The child sections up to "[END]".
    void load_children(FILE_DESC* file, PATH_INTERFACE* paths);

    D3DXMATRIX world_;
    D3DXMATRIX local_;
    POS_INTERPOLATOR::POS_IP_BASE* posip_;
    LIST<OBJ3D_BASE*> children_;
    LIST<ACTION::AC_LOOP_BASE*> actions_;
    D3DXVECTOR3 velocity_{0.0f, 0.0f, 0.0f};
    ACTION::FRAME frame_;
    COLL::BBOX box_{};
    BOOL actions_active_ = TRUE;
};
