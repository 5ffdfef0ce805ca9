#pragma once
// The flat textured ground of a scene: a grid of square quads in the plane
// y = 0, centred on the world origin, each quad with its own texture
// coordinates (so one atlas texture can tile the ground), read from a ground
// file (graphics/ground_file.h) and drawn block by block: the blocks of N x N
// quads that lie in the active camera's view are written into the pooled
// dynamic buffer of 32-byte vertices one block at a time and drawn with one
// static index buffer shared by all blocks. The ground cannot be moved.
//
// Descriptor block: only the header; the id is the ground file's name in the
// meshes folder. The ground never tells the load callback.
//
// The ground owns its texture, index buffer, material and cells; the vertex
// buffer belongs to the renderer's pool. Main thread, or the level loader's
// thread while it loads.
#include "graphics/ground_file.h"
#include "graphics/index_buffer.h"
#include "graphics/lights.h"
#include "graphics/obj3d_base.h"
#include "graphics/render_states.h"
#include "graphics/texture.h"

class VERTEXBUFFER_DYN;
struct AABB;
struct MESH_VERTEX;

class OBJ_GROUND : public OBJ3D_BASE {
public:
    using QUAD = GROUND_QUAD;
    // The ground's render job sorts behind every other opaque job of its layer.
    static constexpr float DEPTH = 9999999.0f;

    OBJ_GROUND();
    ~OBJ_GROUND() override;

    // The id is copied (when not null), then the ground file of that name loads.
    void load(FILE_DESC* file, const char* id, PATH_INTERFACE* paths) override;
    void save(FILE_DESC* file, int flags) override;
    void reset() override {}
    void render() override;
    // Queues the render job every frame, whatever the flags; the parent is ignored.
    void update(const D3DXMATRIX* parent_world) override;
    void update_matrix(const D3DXMATRIX* parent_world) override {}
    void stop() override {}
    // A ground cannot be copied: a message box says so and the result is null.
    OBJ3D_BASE* clone() override;
    void transform(const D3DXMATRIX* m) override {}
    int get_type() override { return TYPE_GROUND; }

    // Reads the ground file `name` (no extension added) of the meshes folder and
    // its texture from the texture folder. The file is checked as a whole first:
    // one that cannot be opened or is refused (GROUND_FILE_DATA::load) costs one
    // log line and leaves the ground as it was, texture and `out` included.
    // `out`, when not null, holds GROUND_FILE_DATA::TEXTURE_NAME_LENGTH bytes and
    // gets the texture name of a file that loads.
    BOOL load_ground(const char* name, PATH_INTERFACE* paths, char* out_texture_name);

    // The world box of block (bx, bz): the quads from column N x bx and row N x bz
    // on, y within +-0.0001.
    void get_block_box(int bx, int bz, AABB* out) const;
    // The N x N x 4 vertices of block (bx, bz) as they are drawn: quad k = r x N + c
    // (row r, column c of the block) owns vertices 4k to 4k + 3, its corners A, B,
    // C, D with the cell's texture coordinates, normal up.
    void fill_block(int bx, int bz, MESH_VERTEX* out) const;

    const ARRAY2D<QUAD>* get_cells() const { return &cells_; }
    float get_quad_size() const { return quad_size_; }
    int get_block_size() const { return block_size_; }
    int get_blocks_across() const { return blocks_across_; }
    int get_blocks_along() const { return blocks_along_; }
    TEXTURE* get_texture() { return &texture_; }
    const LIGHTS::MATERIAL* get_material() const { return &material_; }
    RENDERSTATES* get_render_states() { return &states_; }
    const INDEXBUFFER_STATIC* get_index_buffer() const { return &indices_; }
    VERTEXBUFFER_DYN* get_vertex_buffer() const { return vertices_; }

private:
    // The -x/+z corner of the grid.
    D3DXVECTOR3 get_origin() const;
    void draw_block(int bx, int bz);
    BOOL make_indices();

    ARRAY2D<QUAD> cells_;
    float quad_size_ = 0;
    int block_size_ = 0;
    int blocks_across_ = 0;
    int blocks_along_ = 0;
    LIGHTS::MATERIAL material_;
    VERTEXBUFFER_DYN* vertices_ = nullptr;  // the pool's
    INDEXBUFFER_STATIC indices_;
    TEXTURE texture_;
    RENDERSTATES states_;
};
