#pragma once
// The leaves that draw meshes. OBJ_SIMPLE places one mesh of the mesh cache
// (usually a static ".MSH", a ".TWM" works too) with its own render states,
// render priority, environment map, stencil reference and shadow behaviour;
// OBJ_SIMPLE_TWEEN places a keyframe-tweened mesh and plays a clip list on it,
// its own copy or one the game drives several objects with.
//
// Descriptor block after the header "[OBJ_SIMPLE]" / "[OBJ_SIMPLE_TWEEN]" and
// "Id=" (labels are skipped unread, only their order counts):
//   MeshID= name / four "Matrix=" rows of four numbers / Shadow= mode /
//   Renderstates= src dest ztest zwrite blend lighting / Interpolator= kind ... /
//   RenderPri= layer sub_order / EnvMap= texture (or "NoEnvMap")
// A value missing or a word where a number stands ends the reading there with
// one log line naming the object, the item and the byte position; what was not
// read keeps its constructor value. The blend flag always follows the mesh's
// alpha, whatever the file says, and so does the render job's transparent flag.
//
// A name the mesh cache refuses (neither ".MSH" nor ".TWM") leaves the object
// without a mesh: it stays in its collection and saves its name, but it is
// never queued, and collections leave it out of boxes, hit tests, collectors
// and scaling. The mesh belongs to the cache and the env map to the texture
// cache; the interpolator is owned unless it is the shared NO_IP.
// Main thread, or the level loader while it loads.
#include "graphics/mesh_animation.h"
#include "graphics/obj3d_base.h"
#include "graphics/render_states.h"
#include "graphics/shadow_registry.h"
#include "motion/geometry.h"

class TEXTURE;
class MESH;
// The bodies the two leaf kinds share (obj_simple.cpp).
struct OBJ_LEAF_OPS;

class OBJ_SIMPLE : public OBJ3D_BASE {
public:
    // Hooks around one object's drawing (a hit flash, the health bar's texture).
    // Set directly by the game, which keeps ownership.
    class RENDERCALLBACK {
    public:
        virtual ~RENDERCALLBACK() = default;
        virtual void before_render(OBJ_SIMPLE* obj) = 0;
        virtual void after_render(OBJ_SIMPLE* obj) = 0;
    };

    // The object's entry in the stencil shadow manager's registry.
    class OCCLUDER : public STENCIL_SHADOW_MANAGER::REG_OCCLUDER {
    public:
        explicit OCCLUDER(OBJ_SIMPLE* obj) { owner = obj; }
        void render_volume(const STENCIL_SHADOW_MANAGER::REG_LIGHT* light) override;
    };

    OBJ_SIMPLE();
    // Derived classes' destructors end with this one.
    ~OBJ_SIMPLE() override;

    void load(FILE_DESC* file, const char* id, PATH_INTERFACE* paths) override;
    void save(FILE_DESC* file, int flags) override;
    // The interpolator rewinds and writes its start placement.
    void reset() override;
    // A copy placed by world x m, while both the visible and the shadow flag
    // are set; no stencil reference and no debug box.
    void render_projected(const D3DXMATRIX* m) override;
    void render() override;
    // Queued while visible and in view (or always_draw), with a mesh.
    void update(const D3DXMATRIX* parent_world) override;
    void update_matrix(const D3DXMATRIX* parent_world) override;
    void stop() override {}
    D3DXMATRIX* get_world_matrix() override { return &world_; }
    D3DXMATRIX* get_local_matrix() override { return &local_; }
    POS_INTERPOLATOR::POS_IP_BASE** get_posip() override { return &posip_; }
    // Id, shadow mode, the cached mesh, matrices, render states, a copy of the
    // interpolator and the env map. Flags, priority, stencil reference and
    // callback start afresh.
    OBJ3D_BASE* clone() override;
    void transform(const D3DXMATRIX* m) override;
    void flatten(CONTAINER_BASE<OBJ3D_BASE*>* out, const D3DXMATRIX* parent) override;
    MESH_BASE* get_mesh() override { return mesh_; }
    int get_type() override { return TYPE_SIMPLE; }
    // The flattened copy for every flat-shadow light in reach, while the shadow
    // flag is set and the flattened box is in view. enabled is not consulted.
    void render_flat_shadows(const D3DXPLANE* ground_plane, BOOL enabled) override;

    // For objects the game makes: id (when not null) and the mesh; the
    // matrices and the other values stay.
    virtual void setup(const char* id, const char* mesh_name, PATH_INTERFACE* paths);
    // Mode 1: the mesh keeps stencil-shadow data, built now.
    virtual void set_shadow_mode(int mode, PATH_INTERFACE* paths);
    virtual int get_shadow_mode() { return shadow_mode_; }
    virtual BOOL render_shadow_volume(const STENCIL_SHADOW_MANAGER::REG_LIGHT* light);
    // Swaps the mesh of a live object; a name the cache refuses keeps the old one.
    virtual void set_mesh(const char* mesh_name, PATH_INTERFACE* paths);
    // The debug box while the collision flag is set; 0 colours take the defaults.
    virtual void render_bbox(D3DCOLOR line, D3DCOLOR fill);
    // After the mesh itself was scaled by s: a fresh copy of its box, the
    // translation times s.
    virtual void scale(float s);

    COLL::BBOX* get_bbox() { return &box_; }
    TEXTURE* get_env_map() { return env_map_; }
    // The static mesh when the object shows one, else null (no mesh, or a
    // tweened one): what triangle tests and mesh collectors take.
    MESH* get_static_mesh();

    // Public to the game, which changes them on single parts.
    RENDERSTATES render_states;
    DWORD stencil_ref = 0;
    RENDERCALLBACK* render_callback = nullptr;

protected:
    friend struct OBJ_LEAF_OPS;
    // Render steps 1 to 8 (callback, states, lights, level of detail, the
    // stencil reference when asked, world, mesh, callback).
    void draw(BOOL set_stencil);

    MESH_BASE* mesh_ = nullptr;
    D3DXMATRIX world_;
    D3DXMATRIX local_;
    POS_INTERPOLATOR::POS_IP_BASE* posip_;
    COLL::BBOX box_{};
    int shadow_mode_ = 0;
    OCCLUDER occluder_;
    TEXTURE* env_map_ = nullptr;
    // The name the block gave when the cache refused it, so a save keeps it.
    char missing_mesh_[ID_STRING::LENGTH] = "";
};

class OBJ_SIMPLE_TWEEN : public OBJ3D_BASE {
public:
    class OCCLUDER : public STENCIL_SHADOW_MANAGER::REG_OCCLUDER {
    public:
        explicit OCCLUDER(OBJ_SIMPLE_TWEEN* obj) { owner = obj; }
        void render_volume(const STENCIL_SHADOW_MANAGER::REG_LIGHT* light) override;
    };

    OBJ_SIMPLE_TWEEN();
    // Takes its occluder out of the stencil shadow manager's list.
    ~OBJ_SIMPLE_TWEEN() override;

    void load(FILE_DESC* file, const char* id, PATH_INTERFACE* paths) override;
    void save(FILE_DESC* file, int flags) override;
    // The interpolator rewinds; the own animation restarts, whichever plays.
    void reset() override;
    // A copy placed by world x m, whatever the flags.
    void render_projected(const D3DXMATRIX* m) override;
    void render() override;
    // The own animation advances (an outside one is the game's to advance);
    // shadow mode 1 registers the occluder; queued while visible and in view,
    // never for an id beginning with "sh_" (a shadow-only object).
    void update(const D3DXMATRIX* parent_world) override;
    // world := local x parent only with a parent; the box stays.
    void update_matrix(const D3DXMATRIX* parent_world) override;
    void stop() override {}
    D3DXMATRIX* get_world_matrix() override { return &world_; }
    D3DXMATRIX* get_local_matrix() override { return &local_; }
    POS_INTERPOLATOR::POS_IP_BASE** get_posip() override { return &posip_; }
    // As OBJ_SIMPLE's; the copy plays its own animation.
    OBJ3D_BASE* clone() override;
    void transform(const D3DXMATRIX* m) override;
    void flatten(CONTAINER_BASE<OBJ3D_BASE*>* out, const D3DXMATRIX* parent) override;
    MESH_BASE* get_mesh() override { return mesh_; }
    int get_type() override { return TYPE_SIMPLE_TWEEN; }

    virtual void set_shadow_mode(int mode, PATH_INTERFACE* paths);
    virtual int get_shadow_mode() { return shadow_mode_; }
    virtual BOOL render_shadow_volume(const STENCIL_SHADOW_MANAGER::REG_LIGHT* light);
    // The debug box, whatever the collision flag.
    virtual void render_bbox(D3DCOLOR line, D3DCOLOR fill);
    virtual void setup(const char* id, const char* mesh_name, PATH_INTERFACE* paths);
    // A name the cache refuses keeps the old mesh; either way the own animation
    // gets clip list 0 of the mesh held after it.
    virtual void set_mesh(const char* mesh_name, PATH_INTERFACE* paths);
    // Plays anim (not owned, not restarted) instead of the own animation.
    virtual void set_animation(MESHES::MESH_ANIMATION* anim);
    // Back to the own animation, restarted.
    virtual void use_own_animation();
    virtual MESHES::MESH_ANIMATION* get_animation() { return animation_; }

    COLL::BBOX* get_bbox() { return &box_; }
    TEXTURE* get_env_map() { return env_map_; }
    MESHES::MESH_ANIMATION* get_own_animation() { return &own_animation_; }
    // Whether the id marks a shadow-only object.
    BOOL is_shadow_only();

    RENDERSTATES render_states;

protected:
    friend struct OBJ_LEAF_OPS;
    void draw();

    MESHES::MESH_ANIMATION own_animation_;
    MESHES::MESH_ANIMATION* animation_;
    MESH_BASE* mesh_ = nullptr;
    D3DXMATRIX world_;
    D3DXMATRIX local_;
    POS_INTERPOLATOR::POS_IP_BASE* posip_;
    COLL::BBOX box_{};
    int shadow_mode_ = 0;
    OCCLUDER occluder_;
    TEXTURE* env_map_ = nullptr;
    char missing_mesh_[ID_STRING::LENGTH] = "";
    // Set once the occluder was handed to the manager, which may still list it.
    BOOL registered_ = FALSE;
};
