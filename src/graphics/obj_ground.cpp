/*
 * Loads a flat ground of textured square cells and draws it block by block through one dynamic
 * vertex buffer. load_ground reads the ground file, takes a pooled buffer big enough for a single
 * block and has make_indices build the index list that every block shares. update only queues the
 * render job; render then sets the common states and calls draw_block, which culls the block,
 * picks its lights, fills the buffer and draws. Because the blocks share the buffer, each must be
 * drawn before the next is filled. Block counts of zero mean that there is nothing to draw.
 */
#include "graphics/obj_ground.h"

#include <cstring>

#include "effects/level_lights.h"
#include "foundation/file_desc.h"
#include "foundation/log_file.h"
#include "foundation/path_interface.h"
#include "graphics/camera.h"
#include "graphics/d3d_renderer.h"
#include "graphics/mesh_file.h"
#include "graphics/resource_manager.h"
#include "graphics/vertex_buffer.h"
#include "platform/d3dx_math.h"
#include "platform/message_box.h"

namespace {
const D3DXVECTOR3 UP(0, 1, 0);
// The ground lies at y = 0; this gives the block boxes a small height, so that they are not
// completely flat in the frustum and light tests.
constexpr float HALF_THICKNESS = 0.0001f;
}  // namespace

OBJ_GROUND::OBJ_GROUND()
{
    material_.set_specular(0.1f, 0.1f, 0.1f);
    material_.set_power(10.0f);
    render_job_.depth = DEPTH;
    render_job_.transparent = FALSE;
}

OBJ_GROUND::~OBJ_GROUND() = default;

// The id doubles as the name of the ground file, and a null id keeps the present one. Nothing is
// read from file, so the descriptor's position does not move.
void OBJ_GROUND::load(FILE_DESC* file, const char* id, PATH_INTERFACE* paths)
{
    if (id) {
        id_.copy(id);
    }
    load_ground(id_.c_str(), paths, nullptr);
}

// Cells, sizes and texture are not written, since load takes them from the ground file named by
// the id.
void OBJ_GROUND::save(FILE_DESC* file, int flags)
{
    save_header(file, "OBJ_GROUND");
}

OBJ3D_BASE* OBJ_GROUND::clone()
{
    message_box("OBJ_GROUND::clone() noch nicht implementiert", "Message");
    return nullptr;
}

BOOL OBJ_GROUND::load_ground(const char* name, PATH_INTERFACE* paths, char* out_texture_name)
{
    if (!paths) {
        log_printf("OBJ_GROUND %s: no folder table to find the ground file in; the ground stays as it was",
                   name ? name : "");
        return FALSE;
    }
    GROUND_FILE_DATA data;
    if (!data.load(paths->get_path(PATH_INTERFACE::MESHES, name ? name : ""))) {
        return FALSE;  // logged by the reader
    }
    const int n = data.block_size;
    // Four vertices of its own for each quad of one block: a block size of 8 gives 64 quads and
    // 256 vertices. Up to here no member has changed, so a failure leaves the old ground drawable.
    VERTEXBUFFER_DYN* pooled =
        D3D_RENDERER::get_instance()->get_resource_manager()->get_vb_dyn(VF_XYZ_NORMAL_TEX1.fvf, n * n * 4);
    if (!pooled) {
        return FALSE;  // after the pool's fatal box
    }
    if (!cells_.create(data.cells.get_width(), data.cells.get_height())) {
        blocks_across_ = blocks_along_ = 0;  // the old cells are gone: draw nothing (logged by the grid)
        return FALSE;
    }
    // An empty grid has no first element to copy to or from.
    if (cells_.get_size() > 0) {
        std::memcpy(cells_.get_linear(0), data.cells.get_linear(0), sizeof(QUAD) * cells_.get_size());
    }
    // The caller's buffer must hold the full size of data.texture, as the whole array is copied,
    // not just the string.
    if (out_texture_name) {
        std::memcpy(out_texture_name, data.texture, sizeof data.texture);
    }
    texture_.load_default(paths->get_path(PATH_INTERFACE::TEXTURES, data.texture));
    block_size_ = n;
    blocks_across_ = data.blocks_across;
    blocks_along_ = data.blocks_along;
    quad_size_ = data.quad_size;
    vertices_ = pooled;
    // Reads block_size_, so it has to follow the assignments above.
    if (!make_indices()) {
        blocks_across_ = blocks_along_ = 0;  // no indices for this block size: draw nothing (logged)
        return FALSE;
    }
    return TRUE;
}

// Indices are WORDs, which reach up to a block size of 128: 128 x 128 x 4 = 65536 vertices, the
// last being 65535.
BOOL OBJ_GROUND::make_indices()
{
    const int quads = block_size_ * block_size_;
    MEMBUFFER<WORD> indices;
    if (!indices.resize(quads * 6)) {
        return FALSE;
    }
    WORD* out = indices.get_data();
    for (int q = 0; q < quads; ++q) {
        // Quad q owns vertices 4q to 4q + 3. For q = 2 the triangles are 8, 9, 11 and 9, 10, 11,
        // sharing the diagonal from 9 to 11. The order relies on the corner sequence in
        // fill_block.
        const WORD v = static_cast<WORD>(4 * q);
        const WORD triangles[6] = {v, static_cast<WORD>(v + 1), static_cast<WORD>(v + 3),
                                   static_cast<WORD>(v + 1), static_cast<WORD>(v + 2), static_cast<WORD>(v + 3)};
        std::memcpy(out + 6 * q, triangles, sizeof triangles);
    }
    indices_.create(quads * 6, out);
    return TRUE;
}

// The parent matrix has no effect: the ground stays centred on the world origin.
void OBJ_GROUND::update(const D3DXMATRIX* parent_world)
{
    render_job_.depth = DEPTH;
    render_job_.transparent = FALSE;
    RENDER_LIST::get_instance()->add_job(&render_job_);
}

// The corner with the lowest x and the highest z, from which columns run towards +x and rows
// towards -z. 64 x 32 cells of size 2 give (-64, 0, 32).
D3DXVECTOR3 OBJ_GROUND::get_origin() const
{
    return D3DXVECTOR3(-static_cast<float>(cells_.get_width()) * quad_size_ / 2, 0,
                       static_cast<float>(cells_.get_height()) * quad_size_ / 2);
}

void OBJ_GROUND::get_block_box(int bx, int bz, AABB* out) const
{
    const D3DXVECTOR3 origin = get_origin();
    const float side = static_cast<float>(block_size_) * quad_size_;
    const float x0 = origin.x + static_cast<float>(block_size_ * bx) * quad_size_;
    // Rows descend in z, so z0 is the block's upper edge. With that origin and blocks of 8 cells,
    // block (1, 1) spans x from -48 to -32 and z from 0 to 16.
    const float z0 = origin.z - static_cast<float>(block_size_ * bz) * quad_size_;
    const D3DXVECTOR3 low(x0, -HALF_THICKNESS, z0 - side);
    const D3DXVECTOR3 high(x0 + side, HALF_THICKNESS, z0);
    out->set(&low, &high);
}

void OBJ_GROUND::fill_block(int bx, int bz, MESH_VERTEX* v) const
{
    const int n = block_size_;
    const int c0 = n * bx;
    const int r0 = n * bz;
    const D3DXVECTOR3 origin = get_origin();
    const D3DXVECTOR3 dx(quad_size_, 0, 0);
    const D3DXVECTOR3 dz(0, 0, -quad_size_);
    const D3DXVECTOR3 p0 = origin + dx * static_cast<float>(c0) + dz * static_cast<float>(r0);
    for (int r = 0; r < n; ++r) {
        // Cells are stored row by row across the whole ground, not by block: at width 64 and block
        // size 8, block (1, 1) starts at 8 x 64 + 8 = 520.
        const QUAD* row = cells_.get_linear((r0 + r) * cells_.get_width() + c0);
        for (int c = 0; c < n; ++c, v += 4) {
            const float* uv = row[c].uv;
            const D3DXVECTOR3 p = p0 + dx * static_cast<float>(c) + dz * static_cast<float>(r);
            // Clockwise seen from above, with x to the right and z upwards. The cell's uv pairs
            // are taken in the same order.
            const D3DXVECTOR3 corners[4] = {p, p + dx, p + dx + dz, p + dz};
            for (int k = 0; k < 4; ++k) {
                v[k].position = corners[k];
                v[k].normal = UP;
                v[k].u = uv[2 * k];
                v[k].v = uv[2 * k + 1];
            }
        }
    }
}

void OBJ_GROUND::render()
{
    if (!vertices_ || blocks_across_ <= 0 || blocks_along_ <= 0) {
        return;  // nothing loaded
    }
    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    states_.apply();
    texture_.set_to_stage(0);
    material_.apply();
    // fill_block writes world positions, so no world matrix may be applied to them.
    r->set_world_identity();
    for (int bz = 0; bz < blocks_along_; ++bz) {
        for (int bx = 0; bx < blocks_across_; ++bx) {
            draw_block(bx, bz);
        }
    }
}

void OBJ_GROUND::draw_block(int bx, int bz)
{
    AABB box;
    get_block_box(bx, bz, &box);
    const CAMERA* camera = D3D_RENDERER::get_instance()->get_camera();
    // Culling comes before lights and buffer, so a block out of view costs only its box. Without a
    // camera every block is drawn.
    if (camera && !FRUSTUM::is_aabb_visible(camera->get_frustum(), &box)) {
        return;
    }
    LEVELLIGHTS* lights = LEVELLIGHTS::get_instance();
    const D3DXVECTOR3 centre = (box.min + box.max) * 0.5f;
    // Lights are chosen for each block and switched off after its draw, so none carries over to
    // the next block.
    lights->select_lights_for_aabb(&centre, &box);

    const int n = block_size_;
    void* memory = nullptr;
    vertices_->lock(n * n * 4, &memory);
    if (memory) {  // null only while the device is lost
        fill_block(bx, bz, static_cast<MESH_VERTEX*>(memory));
    }
    vertices_->draw_indexed(&indices_, 0, n * n * 2);
    lights->disable_lights();
}
