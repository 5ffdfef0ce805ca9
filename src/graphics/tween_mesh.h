#pragma once
// The keyframe-tweened mesh of a ".TWM" file: levels of detail, nearest first,
// each with one triangle topology and keyframes stored quantised (9 bytes a
// vertex). Every draw blends two keyframes of the level chosen by the object's
// distance to the active camera into a pooled dynamic vertex buffer of the
// renderer; flat shadows always use the coarsest level.
//
// The current blend (keys and weight) and the LOD position are shared state:
// each object that draws the mesh sets both just before each of its draws.
#include "foundation/container.h"
#include "foundation/list.h"
#include "graphics/index_buffer.h"
#include "graphics/mesh.h"
#include "graphics/mesh_animation.h"
#include "graphics/shadow_table.h"
#include "graphics/tween_file.h"
#include "graphics/vertex_buffer.h"

namespace MESHES {

// Which level is drawn: level i while the object is nearer to the camera than
// its distance; the last level beyond.
class LOD_INFO {
public:
    LOD_INFO() = default;
    LOD_INFO(const LOD_INFO&) = delete;
    LOD_INFO& operator=(const LOD_INFO&) = delete;
    virtual ~LOD_INFO() = default;

    // n levels, every distance 0.
    void set_count(int n);
    // Kept squared; an index outside the table is ignored.
    void set_distance(int i, float d);
    // i clamped to the table; 0 without levels.
    float get_distance(int i) const;
    // The level for the LOD position and the active camera (level 0 without a
    // camera); -1 without levels.
    int select() const;

    int get_count() const { return thresholds_.get_count(); }
    D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};

private:
    MEMBUFFER<float> thresholds_;  // squared distances
};

// The drawing side of one level: its index buffer, shadow table and pooled
// draw buffer over the level's record, which its mesh owns.
class MESH_TWEENLEVEL {
public:
    MESH_TWEENLEVEL() = default;
    MESH_TWEENLEVEL(const MESH_TWEENLEVEL&) = delete;
    MESH_TWEENLEVEL& operator=(const MESH_TWEENLEVEL&) = delete;
    virtual ~MESH_TWEENLEVEL() { release(); }

    // Makes the index buffer of the record, which must outlive this level.
    void attach(const TWEEN_FILE_DATA::LEVEL* data);
    // Blends the keys (clamped, weight clamped to 0..1) and draws with the
    // caller's world matrix; nothing without keyframes.
    void render(int key_from, int key_to, float weight, TEXTURE* env_map);
    void render_plain(const D3DXMATRIX* world, D3DCOLOR colour, int key_from, int key_to, float weight);
    // The shadow table of keyframe 0, built (or read from its cache) once.
    void build_shadow_data(const char* name, PATH_INTERFACE* paths);
    void release();

    const TWEEN_FILE_DATA::LEVEL* get_data() const { return data_; }
    int get_vertex_count() const { return data_ ? data_->vertex_count : 0; }
    int get_keyframe_count() const { return data_ ? data_->get_keyframe_count() : 0; }
    int get_triangle_count() const { return indices_.get_count() / 3; }
    // The indices drawn: get_triangle_count() * 3 of them.
    const WORD* get_indices() const { return indices_.get_data(); }
    const SHADOW_TABLE* get_shadow_table() const { return shadow_; }
    int get_shadow_edge_count() const { return shadow_edges_; }
    // The vertices of the last blend (render_plain keeps them here).
    const MESH_VERTEX* get_blended() const { return blended_.get_data(); }

private:
    // The pooled buffer of `format` for this level's vertices; null (after the
    // renderer's error box) when the pool has none.
    VERTEXBUFFER_DYN* draw_buffer(const VFORMAT& format);

    const TWEEN_FILE_DATA::LEVEL* data_ = nullptr;
    SHADOW_TABLE* shadow_ = nullptr;
    int shadow_edges_ = 0;
    INDEXBUFFER_STATIC indices_;
    MEMBUFFER<MESH_VERTEX> blended_;
};

}  // namespace MESHES

class MESH_TWEEN : public MESH_BASE {
public:
    // One level for create_levels: keyframe meshes of one vertex order
    // (keyframe 0 gives indices and texture coordinates), not owned.
    struct CREATE_LEVELINFO {
        CREATE_LEVELINFO() { keyframes.set_owner(FALSE); }
        CONTAINER<MESH*, 10, 10> keyframes;
        float distance = 0.0f;
        CREATE_LEVELINFO* next = nullptr;
    };

    MESH_TWEEN();
    ~MESH_TWEEN() override;

    // The whole file is checked before anything is kept (counts against its
    // size, indices, keyframes, at most 65535 vertices a level).
    BOOL load(const char* name, PATH_INTERFACE* paths, int mesh_folder, int texture_folder) override;
    BOOL save(const char* path) override;
    // Takes over a record's levels and clip lists (the record is left empty);
    // its texture looked up in texture_folder. FALSE (log line) for a record no
    // file could hold.
    BOOL create(TWEEN_FILE_DATA* data, PATH_INTERFACE* paths, int texture_folder);

    void set_lod_position(const D3DXVECTOR3* p) override;
    void apply_animation(const MESHES::MESH_ANIMATION* anim) override;
    BOOL get_animation(MESHES::MESH_ANIMATION* out, int index) override;
    void render(TEXTURE* env_map) override;
    void render_plain(const D3DXMATRIX* world, D3DCOLOR colour) override;
    void release() override;
    // A tweened mesh is not baked.
    void transform(const D3DXMATRIX*, BOOL) override {}
    // Over keyframe 0 of level 0.
    BOUNDING_SPHERE* calc_bounding_sphere(BOUNDING_SPHERE* out) override;
    COLL::BBOX* calc_bbox(COLL::BBOX* out) override;
    int get_type() const override { return TYPE_TWEEN; }

    // Levels from static keyframe meshes, sorted by distance; material and
    // texture from the first keyframe of the nearest. FALSE, nothing changed,
    // for an empty list or a level that cannot be built (logged).
    virtual BOOL create_levels(LIST<CREATE_LEVELINFO*>* source);
    // Copies of the source's clip lists; null changes nothing.
    virtual void set_animations(CONTAINER_BASE<MESHES::MESH_ANIMATION*>* source);
    virtual int get_keyframe_count() const;
    virtual MEMBUFFER<MESHES::MESH_ANIMATION>* get_animations() { return &data_.clip_lists; }
    virtual MEMBUFFER<MESHES::MESH_TWEENLEVEL>* get_levels() { return &levels_; }
    // The shadow table of the coarsest level.
    virtual void build_shadow_data(PATH_INTERFACE* paths);

    MESHES::LOD_INFO* get_lod_info() { return &lod_; }
    const TWEEN_FILE_DATA* get_file_data() const { return &data_; }
    void get_blend(int* key_from, int* key_to, float* weight) const
    {
        *key_from = key_from_, *key_to = key_to_, *weight = weight_;
    }

private:
    // The drawing levels and LOD table for the record's levels.
    void attach_levels();

    MESHES::LOD_INFO lod_;
    MEMBUFFER<MESHES::MESH_TWEENLEVEL> levels_;
    TWEEN_FILE_DATA data_;  // levels, clip lists and head as in the file
    int key_from_ = 0;
    int key_to_ = 0;
    float weight_ = 0.0f;
};
