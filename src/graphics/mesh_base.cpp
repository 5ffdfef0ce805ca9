/*
 * Holds what mesh types share: the name test, the material and texture taken from a file head, and
 * the device state around a draw. take_head fills the fields that apply_surface later puts on the
 * device and that fill_head hands back for a save. The environment map calls work as a pair, since
 * end undoes the coordinate generation that begin switches on. draw_plain_vertices uses no mesh
 * fields and copies positions into a pooled buffer at each call.
 */
#include "graphics/mesh_base.h"

#include <cstdio>
#include <cstring>

#include "graphics/d3d_renderer.h"
#include "graphics/index_buffer.h"
#include "graphics/texture.h"
#include "graphics/texture_manager.h"

using namespace platform;

BOOL MESH_BASE::has_name(const char* name) const
{
    return name == name_.c_str() || str_equal(name_.c_str(), name);
}

BOOL MESH_BASE::set_texture(TEXTURE* t)
{
    if (!t) {
        return FALSE;
    }
    texture_ = t;
    // The name is stored along with the pointer because fill_head writes this text, not the
    // pointer's name, into a saved head.
    std::snprintf(texture_name_, sizeof texture_name_, "%s", t->get_name());
    return TRUE;
}

void MESH_BASE::take_head(const MESH_FILE_HEAD* head, PATH_INTERFACE* paths, int texture_folder)
{
    file_material_ = head->material;
    std::snprintf(texture_name_, sizeof texture_name_, "%s", head->texture);
    DEVICE_MATERIAL m;
    static_assert(sizeof m == sizeof head->material);
    std::memcpy(&m, &head->material, sizeof m);
    material_.set(&m);
    TEXTURE_MANAGER* textures = D3D_RENDERER::get_instance()->get_texture_manager();
    // Without a texture manager or a found texture the mesh stays untextured, and alpha_ keeps the
    // value it had before.
    texture_ = textures ? textures->get_texture_in(head->texture, paths, texture_folder) : nullptr;
    if (texture_) {
        alpha_ = texture_->has_alpha();
    }
}

void MESH_BASE::fill_head(MESH_FILE_HEAD* out) const
{
    out->set_texture(texture_name_);
    out->material = file_material_;
}

void MESH_BASE::make_path(PATH_INTERFACE* paths, int folder, const char* name, char* out)
{
    // Without a path interface the name itself serves as the path; out must have room for
    // PATH_LENGTH characters either way.
    std::snprintf(out, PATH_INTERFACE::PATH_LENGTH, "%s", paths ? paths->get_path(folder, name) : name);
}

void MESH_BASE::set_unit_box(COLL::BBOX* box)
{
    const D3DXVECTOR3 origin(0.0f, 0.0f, 0.0f), x(1.0f, 0.0f, 0.0f), y(0.0f, 1.0f, 0.0f), z(0.0f, 0.0f, 1.0f);
    box->set(&origin, &x, &y, &z, 1.0f, 1.0f, 1.0f);
}

void mesh_env_map::begin(TEXTURE* env_map, BOOL set_address)
{
    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    if (set_address) {
        r->set_texture_stage_state(1, TSS_ADDRESSU, TADDRESS_WRAP);
        r->set_texture_stage_state(1, TSS_ADDRESSV, TADDRESS_WRAP);
    }
    env_map->set_to_stage(1);
    // The coordinates are generated from each vertex's position and normal, so the mesh needs
    // normals but no second texture coordinate set.
    r->set_texture_stage_state(1, TSS_TEXCOORDINDEX, TCI_CAMERASPACEREFLECTIONVECTOR);
    r->set_texture_stage_state(1, TSS_TEXTURETRANSFORMFLAGS, TTFF_COUNT3);
    r->set_texture_stage_state(1, TSS_COLORARG1, TA_TEXTURE);
    // The map's alpha is the weight: at 0.25 the result is a quarter reflection and three quarters
    // of stage 0.
    r->set_texture_stage_state(1, TSS_COLOROP, TOP_BLENDTEXTUREALPHA);
    r->set_texture_stage_state(1, TSS_COLORARG2, TA_CURRENT);
}

void mesh_env_map::end(BOOL set_address)
{
    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    // The generation mode shares this state with the set number, so writing 0 also switches the
    // reflection vector off.
    r->set_texture_stage_state(1, TSS_TEXCOORDINDEX, 0);
    r->set_texture_stage_state(1, TSS_TEXTURETRANSFORMFLAGS, TTFF_DISABLE);
    D3D_RENDERER::clear_texture(1);
    if (set_address) {
        r->set_texture_stage_state(1, TSS_ADDRESSU, TADDRESS_WRAP);
        r->set_texture_stage_state(1, TSS_ADDRESSV, TADDRESS_WRAP);
    }
}

void MESH_BASE::apply_surface() const
{
    material_.apply();
    if (texture_) {
        texture_->set_to_stage(0);
    } else {
        D3D_RENDERER::clear_texture(0);
    }
}

namespace {
struct PLAIN_VERTEX {
    D3DXVECTOR3 position;
    D3DCOLOR colour;
};
// The vertices are written straight into the locked buffer, so the struct must match the format
// byte for byte: 12 bytes of position and 4 of colour.
static_assert(sizeof(PLAIN_VERTEX) == VF_XYZ_DIFFUSE.stride);
}  // namespace

void draw_plain_vertices(const D3DXMATRIX* world, D3DCOLOR colour, const MESH_VERTEX* vertices, int count,
                         INDEXBUFFER_STATIC* indices)
{
    if (count <= 0 || !vertices || !indices->get_buffer()) {
        return;
    }
    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    VERTEXBUFFER_DYN* vb = r->get_resource_manager()->get_vb_dyn(VF_XYZ_DIFFUSE.fvf, static_cast<DWORD>(count));
    if (!vb) {
        return;
    }
    r->set_world(world, 0);
    void* memory = nullptr;
    vb->lock(count, &memory);
    if (!memory) {
        vb->unlock();
        return;
    }
    PLAIN_VERTEX* out = static_cast<PLAIN_VERTEX*>(memory);
    for (int i = 0; i < count; ++i) {
        out[i] = PLAIN_VERTEX{vertices[i].position, colour};
    }
    // Three indices make a triangle, so 36 indices draw 12.
    vb->draw_indexed(indices, 0, indices->get_count() / 3);
}
