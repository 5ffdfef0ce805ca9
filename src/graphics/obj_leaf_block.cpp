/*
 * Reads and writes the text block that the two mesh-drawing leaves share, and holds the small
 * steps both need around it. read and write mirror each other: items follow one fixed order, so a
 * change in one needs the same change in the other. read stores most values straight through the
 * caller's pointers but returns the mesh and environment map as names, which the caller then
 * resolves with find_mesh and find_env_map. For each frame, place builds the world matrix and
 * queue then takes the depth from it.
 */
#include "graphics/obj_leaf_block.h"

#include <cstdio>
#include <cstring>

#include "foundation/log_file.h"
#include "foundation/names.h"
#include "graphics/camera.h"
#include "graphics/d3d_renderer.h"
#include "graphics/lights.h"
#include "graphics/mesh.h"
#include "graphics/mesh_manager.h"
#include "graphics/texture.h"
#include "graphics/texture_manager.h"
#include "graphics/tween_mesh.h"
#include "motion/pos_interpolator.h"

namespace obj_leaf {

namespace {

// Four "Matrix=" rows; the matrix changes only when all four are there.
void read_matrix(LIGHTS::DESC_READER* r, D3DXMATRIX* out)
{
    D3DXMATRIX m;
    for (int row = 0; row < 4; ++row) {
        if (!r->floats("Matrix=", m.m[row], 4)) return;
    }
    *out = m;
}

// "Renderstates=", the two blend factors and four Yes/No flags; all or nothing.
void read_states(LIGHTS::DESC_READER* r, RENDERSTATES* out)
{
    int blend[2];
    if (!r->ints("Renderstates=", blend, 2)) return;
    // Starting from a copy keeps whatever the line does not name.
    RENDERSTATES s = *out;
    s.src_blend = blend[0];
    s.dest_blend = blend[1];
    for (int i = 0; i < RENDERSTATES::FLAG_COUNT; ++i) {
        char word[8];
        if (!r->word("Renderstates=", word, sizeof word)) return;
        // Word i sets bit i: the words in order are flags 1, 2, 4 and 8. A word that does not
        // match "Yes" clears its flag.
        s.set(static_cast<RENDERSTATES::FLAG>(1u << i), str_equal(word, "Yes"));
    }
    *out = s;
}

}  // namespace

void read(FILE_DESC* file, const char* who, const char* id, PATH_INTERFACE* paths, FIELDS* out)
{
    // The text around the id takes 9 characters and the terminator one, so the 16 extra bytes
    // suffice for an id of full length.
    char source[ID_STRING::LENGTH + 16];
    std::snprintf(source, sizeof source, "object \"%s\"", id ? id : "");
    LIGHTS::DESC_READER r(file, source);
    if (r.label("MeshID=")) r.word("MeshID=", out->mesh_name, sizeof out->mesh_name);
    read_matrix(&r, out->local);
    int shadow = 0;
    if (r.ints("Shadow=", &shadow, 1)) *out->shadow_mode = shadow;
    read_states(&r, out->states);
    // load_posip reads the file itself, not through r, so it may run only while r has not failed;
    // otherwise it would start at the wrong item.
    if (r.ok()) {
        POS_INTERPOLATOR::delete_posip(*out->posip);
        POS_INTERPOLATOR::POS_IP_BASE* ip = POS_INTERPOLATOR::load_posip(file, paths);
        *out->posip = ip ? ip : POS_INTERPOLATOR::NO_IP::get_instance();
    }
    // Both numbers are read before either is stored, so a layer never changes without its
    // sub_order.
    int priority[2];
    if (r.ints("RenderPri=", priority, 2)) {
        out->job->layer = priority[0];
        out->job->sub_order = priority[1];
    }
    if (r.label("EnvMap=")) r.word("EnvMap=", out->env_name, sizeof out->env_name);
    r.report(who, "the values not read keep their defaults");
}

void write(FILE_DESC* file, int flags, const SAVED& b)
{
    file->write_raw("\n\n");
    file->write_section(b.keyword);
    file->write_string("Id=", TRUE);
    file->write_string(b.id, FALSE);
    file->write_string("MeshID=", TRUE);
    file->write_string(b.mesh_name, FALSE);
    file->write_matrix(*b.local);
    file->write_string("Shadow=", TRUE);
    file->write_int(b.shadow_mode);
    b.states->write(file);
    b.posip->save(file, flags, TRUE);
    file->write_string("RenderPri=", TRUE);
    file->write_int(b.job->layer);
    file->write_int(b.job->sub_order);
    file->write_string("EnvMap=", TRUE);
    // The word keeps the label from standing without a value; find_env_map turns it back into
    // null.
    file->write_string(b.env_map ? b.env_map->get_name() : "NoEnvMap", FALSE);
}

MESH_BASE* find_mesh(const char* who, const char* id, const char* name, PATH_INTERFACE* paths)
{
    MESH_BASE* mesh = MESH_MANAGER::get_instance()->get_mesh(name, paths);
    if (!mesh) {
        log_printf("%s: object \"%s\": the mesh name \"%s\" is neither a .MSH nor a .TWM file (or no memory); "
                   "the object has no mesh and is not drawn",
                   who, id ? id : "", name);
    }
    return mesh;
}

TEXTURE* find_env_map(const char* name, PATH_INTERFACE* paths)
{
    if (!name[0] || str_equal(name, "NoEnvMap")) return nullptr;
    return D3D_RENDERER::get_instance()->get_texture_manager()->get_texture(name, paths);
}

void build_shadow_data(MESH_BASE* mesh, PATH_INTERFACE* paths)
{
    if (!mesh) return;
    // The mesh's own tag picks the cast, because an OBJ_SIMPLE may hold a tweened mesh. Null and
    // other kinds do nothing.
    if (mesh->get_type() == MESH_BASE::TYPE_MESH) {
        static_cast<MESH*>(mesh)->build_shadow_data(paths);
    } else if (mesh->get_type() == MESH_BASE::TYPE_TWEEN) {
        static_cast<MESH_TWEEN*>(mesh)->build_shadow_data(paths);
    }
}

POS_INTERPOLATOR::POS_IP_BASE* clone_posip(POS_INTERPOLATOR::POS_IP_BASE* ip)
{
    // The result is never null, so owners call their interpolator untested.
    POS_INTERPOLATOR::POS_IP_BASE* copy = ip ? ip->clone() : nullptr;
    return copy ? copy : POS_INTERPOLATOR::NO_IP::get_instance();
}

void queue(RENDER_LIST::RENDER_JOB* job, const D3DXMATRIX* world)
{
    // Depth is measured from the object's origin, not its box: an origin 3 and 4 units off along
    // two axes gives 25.
    const D3DXVECTOR3 pos(world->_41, world->_42, world->_43);
    job->calc_depth(&pos);
    RENDER_LIST::get_instance()->add_job(job);
}

void place(D3DXMATRIX* world, const D3DXMATRIX* local, const D3DXMATRIX* parent)
{
    if (parent) {
        // Local applies first: local x 2 under a parent that scales by 3 and moves by 10 gives 16.
        D3DXMatrixMultiply(world, local, parent);
    } else {
        *world = *local;
    }
}

}  // namespace obj_leaf
