#pragma once
// Every placed thing of a scene is an OBJ3D_BASE: a mesh (OBJ_SIMPLE), a
// tweened mesh (OBJ_SIMPLE_TWEEN), a named position (MARKER), the ground grid
// (OBJ_GROUND), a collection of any of these (OBJ_COLLECTION) and every game
// object derived from a collection. Objects are made by section keyword while a
// descriptor is read (OBJ3D_BASE::create), move once per frame through update
// and draw through the render job they embed, which they queue themselves.
//
// Object blocks: "[KEYWORD]", the label "Id=" and the id, then the class's own
// values. The owner reads the header (read_section, then two words), asks
// create for the object and lets the object's load read the rest; save writes
// the whole block, header included.
//
// Matrices are row-vector matrices, world = local x parent world (a null parent
// gives world = local).
//
// The factory hook, the load callback and the debug-box switch are single
// program-wide values without a lock: one thread at a time makes and loads
// objects (the main thread, or the level loader while it loads).
#include "foundation/names.h"
#include "graphics/render_list.h"
#include "platform/d3dx_types.h"
#include "platform/win_types.h"

class FILE_DESC;
class MESH_BASE;
class PATH_INTERFACE;
template <class T>
class CONTAINER_BASE;
namespace POS_INTERPOLATOR {
class POS_IP_BASE;
}

class OBJ3D_BASE {
public:
    // get_type of the engine's classes. Game classes answer codes of their own,
    // which collections treat as opaque leaves.
    enum TYPE { TYPE_GROUND = 0, TYPE_SIMPLE = 1, TYPE_SIMPLE_TWEEN = 2, TYPE_COLLECTION = 3, TYPE_MARKER = 4 };

    // The object's entry in the render list; the list never owns it.
    class MYRENDERJOB : public RENDER_LIST::RENDER_JOB {
    public:
        explicit MYRENDERJOB(OBJ3D_BASE* owner) : owner_(owner) {}
        void render() override { owner_->render(); }
        OBJ3D_BASE* get_owner() const { return owner_; }

    private:
        OBJ3D_BASE* owner_;
    };

    // The game's factory, installed around one load (it lives on the
    // installer's stack). Asked first for every section keyword.
    class CREATER_BASE {
    public:
        virtual ~CREATER_BASE() = default;
        // A new object for a keyword this creater knows, else null.
        virtual OBJ3D_BASE* create(const char* keyword, char* id) = 0;
        // Whether the engine's keywords are tried after create answered null.
        virtual BOOL allow_default() { return TRUE; }
    };

    // Told of every collection, simple, tweened and marker load (not grounds),
    // before the object reads anything. The level loader's loading screen.
    class LOAD_CALLBACK {
    public:
        virtual ~LOAD_CALLBACK() = default;
        virtual void on_load(const char* id) = 0;
    };

    OBJ3D_BASE() : render_job_(this) {}
    OBJ3D_BASE(const OBJ3D_BASE&) = delete;
    OBJ3D_BASE& operator=(const OBJ3D_BASE&) = delete;

    // The game derives its actors, markers and parts from this table: keep the order.
    virtual void set_visible(BOOL on) { visible_ = on; }
    virtual void set_shadow(BOOL on) { shadow_ = on; }
    virtual void set_collision(BOOL on) { collision_ = on; }
    // Visible, collision and shadow at once (collections: the whole tree and
    // its actions).
    virtual void set_flags(BOOL on) { visible_ = collision_ = shadow_ = on; }
    virtual ~OBJ3D_BASE() = default;
    // Reads the block after its header; the object takes id when it is not null.
    virtual void load(FILE_DESC* file, const char* id, PATH_INTERFACE* paths) = 0;
    // The whole block, header included; flags go on to the interpolator's and
    // the actions' savers.
    virtual void save(FILE_DESC* file, int flags) = 0;
    virtual void reset() = 0;
    // Draws a copy placed by world x m (flat shadows and mirror images).
    virtual void render_projected(const D3DXMATRIX* m) {}
    // Draws now, with the current world matrix (called through the render job).
    virtual void render() = 0;
    // The per-frame step: moves, computes the world matrix, queues the job.
    virtual void update(const D3DXMATRIX* parent_world) = 0;
    // The world matrix again without advancing anything.
    virtual void update_matrix(const D3DXMATRIX* parent_world) = 0;
    // Leaves play: the counterpart of reset.
    virtual void stop() = 0;
    virtual D3DXMATRIX* get_world_matrix() { return nullptr; }
    virtual D3DXMATRIX* get_local_matrix() { return nullptr; }
    virtual ID_STRING* get_id() { return &id_; }
    // The address of the interpolator pointer, so the game can swap it in
    // place; null for objects without one.
    virtual POS_INTERPOLATOR::POS_IP_BASE** get_posip() { return nullptr; }
    // A new independent copy; null when the kind cannot be copied or memory runs out.
    virtual OBJ3D_BASE* clone() = 0;
    // local := local x m.
    virtual void transform(const D3DXMATRIX* m) = 0;
    // Dissolves a hierarchy into leaves carrying their full placement; leaves
    // append themselves to out, which then owns them.
    virtual void flatten(CONTAINER_BASE<OBJ3D_BASE*>* out, const D3DXMATRIX* parent) {}
    virtual MESH_BASE* get_mesh() { return nullptr; }
    // Leaves queue their job without the view test while set.
    virtual void set_always_draw(BOOL on) { always_draw_ = on; }
    virtual RENDER_LIST::RENDER_JOB* get_render_job() { return &render_job_; }
    virtual int get_type() = 0;
    // The flat shadow of every visible shadow-casting leaf onto the plane.
    virtual void render_flat_shadows(const D3DXPLANE* ground_plane, BOOL enabled) {}

    BOOL is_visible() const { return visible_; }
    BOOL has_collision() const { return collision_; }
    BOOL has_shadow() const { return shadow_; }
    BOOL get_always_draw() const { return always_draw_; }

    // Not owned; null removes it.
    static void set_creater(CREATER_BASE* creater);
    static CREATER_BASE* get_creater();
    static void set_load_callback(LOAD_CALLBACK* callback);
    static LOAD_CALLBACK* get_load_callback();
    // The installed creater first (its non-null answer wins; null and
    // allow_default 0 end there), then "OBJ_SIMPLE", "OBJ_GROUND",
    // "OBJ_SIMPLE_TWEEN", "OBJ_COLLECTION" and "MARKER", each exactly and in
    // any case. Null for any other word and without memory. The new object
    // keeps its automatic id until its load.
    static OBJ3D_BASE* create(const char* keyword, char* id);

    // The word is the keyword, in any case.
    static BOOL is_obj_simple(const char* word);
    static BOOL is_obj_collection(const char* word);
    static BOOL is_marker(const char* word);
    static BOOL is_end(const char* word);
    static BOOL is_actions(const char* word);

    // While set, every simple object draws its debug box after itself. The
    // game sets it from its debug mode.
    static BOOL debug_boxes;

    // The object list link: written only by the LIST the object is in (at most one).
    OBJ3D_BASE* next = nullptr;

protected:
    // The first step of every load but the ground's: the load callback is told
    // and the id copied (when not null).
    void begin_load(const char* id);
    // "\n\n", "[keyword]" and "Id=" with the id: the head of every saved block.
    void save_header(FILE_DESC* file, const char* keyword);

    BOOL always_draw_ = FALSE;
    MYRENDERJOB render_job_;
    ID_STRING id_;
    BOOL visible_ = TRUE;
    BOOL collision_ = TRUE;
    BOOL shadow_ = TRUE;
};
