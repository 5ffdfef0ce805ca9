#pragma once
// Every piece of geometry the game shows is a named mesh behind this interface:
// a static MESH from a ".MSH" file or a keyframe-tweened MESH_TWEEN from a
// ".TWM" file. Meshes are made and owned by the MESH_MANAGER cache and shared
// by every object that shows them; nothing deletes a single mesh.
//
// Objects set the world matrix and call render from their render jobs, and
// render_plain for the flat shadows. Material, texture and alpha flag come from
// the file head; the texture belongs to the texture cache.
// One thread at a time: the main thread, or the level loader while it loads.
#include "foundation/names.h"
#include "foundation/path_interface.h"
#include "graphics/lights.h"
#include "graphics/mesh_file.h"
#include "motion/geometry.h"
#include "platform/d3dx_types.h"

class TEXTURE;
namespace MESHES {
class MESH_ANIMATION;
}

class MESH_BASE {
public:
    enum TYPE { TYPE_MESH = 1, TYPE_TWEEN = 3 };

    MESH_BASE() = default;
    MESH_BASE(const MESH_BASE&) = delete;
    MESH_BASE& operator=(const MESH_BASE&) = delete;
    virtual ~MESH_BASE() = default;

    // Reads the file `name` of folder kind mesh_folder, its texture from folder
    // kind texture_folder. A missing or broken file costs one log line naming it
    // and what was wrong: the mesh stays empty (it draws nothing) and FALSE.
    virtual BOOL load(const char* name, PATH_INTERFACE* paths, int mesh_folder, int texture_folder) = 0;
    virtual BOOL load_default(const char* name, PATH_INTERFACE* paths) { return load(name, paths, 0, 1); }
    // Writes the mesh file at a full path; FALSE (log line) when it cannot.
    virtual BOOL save(const char* path) = 0;

    // The very name buffer, or equal ignoring case.
    virtual BOOL has_name(const char* name) const;
    virtual char* get_name() { return name_; }
    const ID_STRING& get_id() const { return name_; }

    // Tweened meshes only: the object's world position for the level of detail,
    // and its animation's blend, both set just before each draw.
    virtual void set_lod_position(const D3DXVECTOR3*) {}
    virtual void apply_animation(const MESHES::MESH_ANIMATION*) {}
    // A copy of clip list `index` into out; FALSE when there is none.
    virtual BOOL get_animation(MESHES::MESH_ANIMATION*, int) { return FALSE; }

    // Draws with the caller's world matrix, render states and lights; env_map
    // null for none.
    virtual void render(TEXTURE* env_map) = 0;
    // The triangles in one colour, placed by world: no material or texture is
    // set, the caller's states (blending, stencil) apply. For flat shadows.
    virtual void render_plain(const D3DXMATRIX* world, D3DCOLOR colour) = 0;
    // Stencil volumes are not drawn by this engine: always FALSE.
    virtual BOOL render_shadow_volume(const D3DXMATRIX*, const D3DXVECTOR3*) { return FALSE; }
    // Frees the geometry and the shadow table; name, material and texture stay.
    virtual void release() = 0;

    virtual BOOL has_alpha() const { return alpha_; }
    // Bakes m into the shared vertices (every object that uses the mesh sees it).
    virtual void transform(const D3DXMATRIX* m, BOOL normals) = 0;
    // The unit sphere or box at the origin for a mesh without geometry.
    virtual BOUNDING_SPHERE* calc_bounding_sphere(BOUNDING_SPHERE* out) = 0;
    virtual COLL::BBOX* calc_bbox(COLL::BBOX* out) = 0;
    virtual COLL::BBOX* get_bbox() { return &box_; }
    virtual LIGHTS::MATERIAL* get_material() { return &material_; }
    // Null is refused (FALSE, texture kept). The alpha flag stays as loaded.
    virtual BOOL set_texture(TEXTURE* t);
    virtual TEXTURE* get_texture() const { return texture_; }
    virtual int get_type() const = 0;

    MESH_BASE* next = nullptr;  // the cache list

protected:
    // Takes the material and texture of a loaded file head (the texture from the
    // texture cache, "NoTexture" looked up like any name).
    void take_head(const MESH_FILE_HEAD* head, PATH_INTERFACE* paths, int texture_folder);
    // The head that save writes: the material as the file held it, the
    // texture's name or "NoTexture".
    void fill_head(MESH_FILE_HEAD* out) const;
    // Path of `name` in folder kind `folder` into out (PATH_INTERFACE::PATH_LENGTH).
    static void make_path(PATH_INTERFACE* paths, int folder, const char* name, char* out);
    static void set_unit_box(COLL::BBOX* box);
    // The material on the device and the texture on stage 0 (none: stage 0
    // cleared, so a texture of the mesh drawn before does not show).
    void apply_surface() const;

    ID_STRING name_;
    LIGHTS::MATERIAL material_;
    MESH_MATERIAL file_material_{};  // as read, so a save writes the file's bytes
    // The texture name a save writes: the file's, or that of the texture set
    // since. Not the texture's own name: a missing image loads under another.
    char texture_name_[MESH_FILE_HEAD::NAME_LENGTH] = "NoTexture";
    TEXTURE* texture_ = nullptr;
    BOOL alpha_ = FALSE;
    COLL::BBOX box_{};
};

// Texture stage 1 as an environment map's camera-space reflection, blended
// over stage 0 by the map's alpha, around one draw; the address modes of the
// stage are set to wrap when asked. end leaves the stage without texture and
// with texture coordinate set 0.
namespace mesh_env_map {
void begin(TEXTURE* env_map, BOOL set_address);
void end(BOOL set_address);
}  // namespace mesh_env_map

class INDEXBUFFER_STATIC;
// The positions of `count` vertices in one colour through the renderer's pooled
// VF_XYZ_DIFFUSE buffer, placed by world, with the caller's states.
void draw_plain_vertices(const D3DXMATRIX* world, D3DCOLOR colour, const MESH_VERTEX* vertices, int count,
                         INDEXBUFFER_STATIC* indices);

// What get_info of a static mesh reports.
struct MESH_INFO {
    char name[ID_STRING::LENGTH];
    int vertex_count;
    int triangle_count;
    BOOL alpha;
    platform::DEVICE_MATERIAL material;
    BOUNDING_SPHERE sphere;
};
