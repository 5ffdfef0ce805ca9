/*
 * Fills a vertex and an index buffer from a checked file record, then draws, transforms, measures
 * and saves them. load reads the record and hands it to create, which replaces whatever the mesh
 * held. render needs the device buffer, while render_plain, saving and shadow building work from
 * the CPU copies. The shadow table belongs to the mesh, is built on request and goes with the
 * buffers in release.
 */
#include "graphics/mesh.h"

#include <cstdio>

#include "foundation/log_file.h"
#include "foundation/test_info.h"
#include "graphics/d3d_renderer.h"
#include "graphics/shadow_registry.h"
#include "graphics/texture.h"

// get_vertices casts the buffer's raw bytes to MESH_VERTEX, so the struct must match the stride or
// the vertices after the first would be read from wrong offsets.
static_assert(sizeof(MESH_VERTEX) == VF_XYZ_NORMAL_TEX1.stride);

MESH::~MESH() { MESH::release(); }

BOOL MESH::load(const char* name, PATH_INTERFACE* paths, int mesh_folder, int texture_folder)
{
    name_.copy(name);
    char path[PATH_INTERFACE::PATH_LENGTH];
    make_path(paths, mesh_folder, name, path);
    MESH_FILE_DATA data;
    BOOL ok = data.load(path) && create(&data, paths, texture_folder);
    if (!ok) {
        release();
    }
    // Runs after a failure too, so that the box is worked out from the released buffers and not
    // left over from an earlier mesh.
    update_bbox();
    TESTINFO::get_instance()->add_count(TESTINFO::STATIC_TRIANGLES_LOADED, get_triangle_count());
    return ok;
}

BOOL MESH::create(const MESH_FILE_DATA* data, PATH_INTERFACE* paths, int texture_folder)
{
    // Checked before release, so a rejected record leaves the present buffers alone when create is
    // called directly; load releases them on failure.
    if (const char* fault = data->find_fault()) {
        log_printf("MESH %s: %s", name_.c_str(), fault);
        return FALSE;
    }
    release();
    take_head(&data->head, paths, texture_folder);
    vertices_.create(&VF_XYZ_NORMAL_TEX1, data->get_vertex_count(), data->vertices.get_data());
    indices_.create(data->get_index_count(), data->indices.get_data());
    update_bbox();
    return TRUE;
}

void MESH::get_file_data(MESH_FILE_DATA* out) const
{
    out->clear();
    fill_head(&out->head);
    if (out->vertices.resize(vertices_.get_count()) && vertices_.get_data()) {
        out->vertices.copy_from(get_vertices());
    }
    if (out->indices.resize(indices_.get_count()) && indices_.get_data()) {
        out->indices.copy_from(indices_.get_data());
    }
}

BOOL MESH::save(const char* path)
{
    MESH_FILE_DATA data;
    get_file_data(&data);
    return data.save(path);
}

void MESH::render(TEXTURE* env_map)
{
    if (!vertices_.get_buffer()) {
        return;
    }
    TESTINFO::get_instance()->add_count(TESTINFO::STATIC_TRIANGLES_DRAWN, get_triangle_count());
    apply_surface();
    if (env_map) {
        mesh_env_map::begin(env_map, TRUE);
    }
    vertices_.draw_indexed(&indices_, 0, vertices_.get_count(), 0, get_triangle_count());
    if (env_map) {
        mesh_env_map::end(TRUE);
    }
}

void MESH::render_plain(const D3DXMATRIX* world, D3DCOLOR colour)
{
    draw_plain_vertices(world, colour, get_vertices(), vertices_.get_count(), &indices_);
    TESTINFO::get_instance()->add_count(TESTINFO::DYNAMIC_TRIANGLES_DRAWN, get_triangle_count());
}

void MESH::release()
{
    vertices_.release();
    indices_.release();
    delete shadow_;
    shadow_ = nullptr;
    shadow_edges_ = 0;
}

void MESH::transform(const D3DXMATRIX* m, BOOL normals)
{
    vertices_.transform(m, normals);
    calc_bbox(&box_);
}

BOUNDING_SPHERE* MESH::calc_bounding_sphere(BOUNDING_SPHERE* out)
{
    vertices_.calc_bounding_sphere(out);
    return out;
}

COLL::BBOX* MESH::calc_bbox(COLL::BBOX* out)
{
    vertices_.calc_bbox(out);
    return out;
}

void MESH::get_info(MESH_INFO* out)
{
    // A name too long for the field is cut and still ends in a zero.
    std::snprintf(out->name, sizeof out->name, "%s", name_.c_str());
    out->vertex_count = get_vertex_count();
    out->triangle_count = get_triangle_count();
    out->alpha = alpha_;
    out->material = *material_.get();
    calc_bounding_sphere(&out->sphere);
}

void MESH::build_shadow_data(PATH_INTERFACE* paths)
{
    // A table already built is kept; after release, or when the build gave null, the next call
    // builds again.
    if (shadow_) {
        return;
    }
    shadow_ = STENCIL_SHADOW_MANAGER::get_instance()->build_edges_32(
        name_, paths, vertices_.get_data(), vertices_.get_count(), indices_.get_data(), indices_.get_count(),
        &shadow_edges_);
}
