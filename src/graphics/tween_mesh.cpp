/*
 * Draws keyframe-animated meshes with several levels of detail and builds them from a file or from
 * static meshes. load and create_levels fill one file record; attach_levels then points a drawing
 * level at each of its levels and copies the distances into the LOD table. The caller sets the LOD
 * position and the current keys before a draw; render picks a level by distance and blends two
 * keyframes straight into a locked dynamic vertex buffer. The drawing levels keep pointers into
 * the record, so they are freed before it, and its level array must not be resized while they are
 * attached.
 */
#include "graphics/tween_mesh.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "foundation/log_file.h"
#include "foundation/test_info.h"
#include "graphics/camera.h"
#include "graphics/d3d_renderer.h"
#include "graphics/shadow_registry.h"
#include "graphics/texture.h"
#include "platform/vertex_format.h"

using namespace platform;

namespace MESHES {

// ---------------------------------------------------------------------------
void LOD_INFO::set_count(int n)
{
    // A negative count becomes an empty table, for which select returns -1 and nothing is drawn.
    thresholds_.resize(n > 0 ? n : 0);
    for (int i = 0; i < thresholds_.get_count(); ++i) {
        *thresholds_.at(i) = 0.0f;
    }
}

void LOD_INFO::set_distance(int i, float d)
{
    // Squaring here lets select compare with a squared length and take no root on each draw.
    if (i >= 0 && i < thresholds_.get_count()) {
        *thresholds_.at(i) = d * d;
    }
}

float LOD_INFO::get_distance(int i) const
{
    int count = thresholds_.get_count();
    if (count <= 0) {
        return 0.0f;
    }
    i = std::clamp(i, 0, count - 1);
    return std::sqrt(thresholds_.get_data()[i]);
}

// Takes the first level whose squared distance exceeds the object's. With distances 10, 30 and 80
// the table holds 100, 900 and 6400; an object 20 away has d2 = 400, so level 0 fails and level 1
// is returned. The distances must rise with the index, or a nearer match hides a later one.
int LOD_INFO::select() const
{
    const int last = thresholds_.get_count() - 1;
    // Covers two cases without a camera: no levels gives -1, a single level gives 0.
    if (last < 1) {
        return last;
    }
    const CAMERA* camera = D3D_RENDERER::get_instance()->get_camera();
    if (!camera) {
        return 0;
    }
    const D3DXVECTOR3 d = position - camera->get_position();
    const float d2 = d.x * d.x + d.y * d.y + d.z * d.z;
    // The last level is not compared, since it is drawn however far away the object is; its stored
    // distance has no effect here.
    for (int i = 0; i < last; ++i) {
        if (thresholds_.get_data()[i] > d2) {
            return i;
        }
    }
    return last;
}

// ---------------------------------------------------------------------------

void MESH_TWEENLEVEL::attach(const TWEEN_FILE_DATA::LEVEL* data)
{
    // Drops the index buffer and shadow table of an earlier record first; a null record therefore
    // leaves the level empty.
    release();
    data_ = data;
    if (data_) {
        indices_.create(data_->indices.get_count(), data_->indices.get_data());
        // Must follow the creation of the index buffer, because the triangle count is read from
        // it.
        TESTINFO::get_instance()->add_count(TESTINFO::DYNAMIC_TRIANGLES_MAX, get_triangle_count());
    }
}

// Reads data_ unchecked, so the caller has to test it first, as render does.
VERTEXBUFFER_DYN* MESH_TWEENLEVEL::draw_buffer(const VFORMAT& format)
{
    return D3D_RENDERER::get_instance()->get_resource_manager()->get_vb_dyn(
        format.fvf, static_cast<DWORD>(data_->vertex_count));
}

// The order is lock, blend, draw: lock reserves room for the whole level, blend fills it, and
// draw_indexed unlocks it before drawing. The buffer comes from a shared pool, so the vertices are
// written anew for each draw.
void MESH_TWEENLEVEL::render(int key_from, int key_to, float weight, TEXTURE* env_map)
{
    if (!data_ || data_->get_keyframe_count() <= 0 || data_->vertex_count <= 0) {
        return;
    }
    VERTEXBUFFER_DYN* vb = draw_buffer(VF_XYZ_NORMAL_TEX1);
    if (!vb) {
        return;
    }
    TESTINFO::get_instance()->add_count(TESTINFO::DYNAMIC_TRIANGLES_DRAWN, get_triangle_count());
    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    if (env_map) {
        mesh_env_map::begin(env_map, FALSE);
    }
    // A scale in the world matrix also scales the normals; the device brings them back to unit
    // length so that lighting doesn't change with object size. It is switched off afterwards,
    // whatever it was before.
    r->set_render_state(RS_NORMALIZENORMALS, TRUE);
    void* memory = nullptr;
    vb->lock(data_->vertex_count, &memory);
    // The pointer stays null when the lock fails or the buffer was lost with the device; the draw
    // is skipped, but the states set above are still undone below.
    if (memory) {
        data_->blend(key_from, key_to, weight, static_cast<MESH_VERTEX*>(memory));
        vb->draw_indexed(&indices_, 0, get_triangle_count());
    } else {
        vb->unlock();
    }
    r->set_render_state(RS_NORMALIZENORMALS, FALSE);
    if (env_map) {
        mesh_env_map::end(FALSE);
    }
}

// Blends into system memory instead of a pooled buffer, which also leaves the vertices readable
// through get_blended until the next call or release.
void MESH_TWEENLEVEL::render_plain(const D3DXMATRIX* world, D3DCOLOR colour, int key_from, int key_to, float weight)
{
    // Gives 0 without a record, so it may come before the test of data_.
    const int n = get_vertex_count();
    if (!data_ || data_->get_keyframe_count() <= 0 || n <= 0 || !blended_.resize(n)) {
        return;
    }
    data_->blend(key_from, key_to, weight, blended_.get_data());
    draw_plain_vertices(world, colour, blended_.get_data(), n, &indices_);
}

void MESH_TWEENLEVEL::build_shadow_data(const char* name, PATH_INTERFACE* paths)
{
    // An existing table is kept until release, so repeated calls cost nothing; if the build
    // returned null, the next call tries again.
    if (shadow_ || !data_ || data_->get_keyframe_count() <= 0) {
        return;
    }
    std::vector<D3DXVECTOR3> positions(static_cast<size_t>(data_->vertex_count));
    data_->decode_positions(0, positions.data());
    shadow_ = STENCIL_SHADOW_MANAGER::get_instance()->build_edges_12(
        name, paths, positions.data(), data_->vertex_count, data_->indices.get_data(), data_->indices.get_count(),
        &shadow_edges_);
}

// The shadow table is owned and deleted here; the record belongs to the mesh, so its pointer is
// only cleared. May be called repeatedly, as attach and the destructor both do.
void MESH_TWEENLEVEL::release()
{
    delete shadow_;
    shadow_ = nullptr;
    shadow_edges_ = 0;
    indices_.release();
    blended_.free();
    data_ = nullptr;
}

}  // namespace MESHES

// ---------------------------------------------------------------------------
MESH_TWEEN::MESH_TWEEN() { set_unit_box(&box_); }

// Members are destroyed in reverse order, data_ before levels_, so the levels are dropped here
// while the record they point into still exists.
MESH_TWEEN::~MESH_TWEEN() { MESH_TWEEN::release(); }

BOOL MESH_TWEEN::load(const char* name, PATH_INTERFACE* paths, int mesh_folder, int texture_folder)
{
    release();
    // The name is kept even when the file fails, so the cache finds the empty
    // mesh again instead of trying (and logging) the file on every request.
    name_.copy(name);
    char path[PATH_INTERFACE::PATH_LENGTH];
    make_path(paths, mesh_folder, name, path);
    // On failure the levels were already freed above, so the mesh draws nothing and has a unit
    // box.
    if (!data_.load(path)) {
        set_unit_box(&box_);
        return FALSE;
    }
    take_head(&data_.head, paths, texture_folder);
    attach_levels();
    // Needs the loaded levels, as the box is computed from the positions of the first keyframe.
    calc_bbox(&box_);
    return TRUE;
}

BOOL MESH_TWEEN::save(const char* path)
{
    // Fills the head first, because the record is written with the head it holds at that moment.
    fill_head(&data_.head);
    return data_.save(path);
}

void MESH_TWEEN::attach_levels()
{
    const int count = data_.levels.get_count();
    lod_.set_count(count);
    if (!levels_.resize(count)) {
        // Emptying the LOD table makes select return -1, so render draws nothing rather than
        // indexing levels that don't exist.
        lod_.set_count(0);
        return;
    }
    for (int i = 0; i < count; ++i) {
        const TWEEN_FILE_DATA::LEVEL* level = data_.levels.get_data() + i;
        lod_.set_distance(i, level->lod_distance);
        levels_.at(i)->attach(level);
    }
}

void MESH_TWEEN::release()
{
    // The levels go before the records they point to. Name, material, texture and the current
    // blend are left as they are.
    levels_.free();
    lod_.set_count(0);
    data_.levels.free();
    data_.clip_lists.free();
}

void MESH_TWEEN::set_lod_position(const D3DXVECTOR3* p)
{
    if (p) {
        lod_.position = *p;
    }
}

// The keys and weight stay in the mesh until the next call; null keeps the previous blend.
void MESH_TWEEN::apply_animation(const MESHES::MESH_ANIMATION* anim)
{
    if (anim) {
        anim->get_keys(&key_from_, &key_to_, &weight_);
    }
}

BOOL MESH_TWEEN::get_animation(MESHES::MESH_ANIMATION* out, int index)
{
    if (!out || index < 0 || index >= data_.clip_lists.get_count()) {
        return FALSE;
    }
    out->copy_from(data_.clip_lists.get_data() + index);
    return TRUE;
}

void MESH_TWEEN::render(TEXTURE* env_map)
{
    const int level = lod_.select();
    // Catches the -1 of a mesh without levels before any surface state is set.
    if (level < 0 || level >= levels_.get_count()) {
        return;
    }
    apply_surface();
    levels_.at(level)->render(key_from_, key_to_, weight_, env_map);
}

void MESH_TWEEN::render_plain(const D3DXMATRIX* world, D3DCOLOR colour)
{
    const int count = levels_.get_count();
    if (count > 0) {
        // Levels are ordered nearest first, so the last is the coarsest; the LOD position plays no
        // part, but the blend is the same one render uses.
        levels_.at(count - 1)->render_plain(world, colour, key_from_, key_to_, weight_);
    }
}

void MESH_TWEEN::build_shadow_data(PATH_INTERFACE* paths)
{
    const int count = levels_.get_count();
    if (count > 0) {
        levels_.at(count - 1)->build_shadow_data(name_, paths);
    }
}

int MESH_TWEEN::get_keyframe_count() const
{
    // Speaks for level 0 only; other levels may have another number of keyframes.
    return data_.levels.get_count() > 0 ? data_.levels.get_data()->get_keyframe_count() : 0;
}

namespace {

// Keyframe 0 of level 0, or an empty list.
std::vector<D3DXVECTOR3> rest_positions(const TWEEN_FILE_DATA& data)
{
    std::vector<D3DXVECTOR3> positions;
    if (data.levels.get_count() > 0 && data.levels.get_data()->get_keyframe_count() > 0) {
        positions.resize(static_cast<size_t>(data.levels.get_data()->vertex_count));
        data.levels.get_data()->decode_positions(0, positions.data());
    }
    return positions;
}

}  // namespace

BOUNDING_SPHERE* MESH_TWEEN::calc_bounding_sphere(BOUNDING_SPHERE* out)
{
    std::vector<D3DXVECTOR3> positions = rest_positions(data_);
    if (positions.empty()) {
        // Without positions the result is a unit sphere at the origin, so callers still get a
        // usable radius.
        out->local_centre = out->world_centre = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        out->radius = out->radius_sq = 1.0f;
    } else {
        out->calc(positions.data(), static_cast<int>(positions.size()), FVF_XYZ);
    }
    return out;
}

COLL::BBOX* MESH_TWEEN::calc_bbox(COLL::BBOX* out)
{
    std::vector<D3DXVECTOR3> positions = rest_positions(data_);
    if (positions.empty()) {
        set_unit_box(out);
    } else {
        out->calc(positions.data(), static_cast<int>(positions.size()), FVF_XYZ);
    }
    return out;
}

void MESH_TWEEN::set_animations(CONTAINER_BASE<MESHES::MESH_ANIMATION*>* source)
{
    if (!source) {
        return;
    }
    const int count = source->get_count();
    // Old lists go first, so if the resize fails the mesh has none rather than a mixture.
    data_.clip_lists.free();
    if (!data_.clip_lists.resize(count)) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        // A null entry keeps its place as an untouched list, so indices still match those of the
        // source.
        if (const MESHES::MESH_ANIMATION* src = source->get(i)) {
            data_.clip_lists.at(i)->copy_from(src);
        }
    }
}

BOOL MESH_TWEEN::create_levels(LIST<CREATE_LEVELINFO*>* source)
{
    std::vector<CREATE_LEVELINFO*> entries;
    if (source) {
        source->for_each([&](CREATE_LEVELINFO* e) { entries.push_back(e); });
    }
    // Tests the first entry in list order, before sorting; up to here a FALSE leaves the mesh
    // unchanged.
    if (entries.empty() || entries.front()->keyframes.get_count() <= 0) {
        return FALSE;
    }
    // Puts the nearest level at index 0, as select expects. Equal distances keep their list order:
    // 50, 10, 50 becomes 10, first 50, second 50.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const CREATE_LEVELINFO* a, const CREATE_LEVELINFO* b) { return a->distance < b->distance; });
    // From here on the old levels are gone, and a later FALSE leaves an empty mesh.
    release();
    if (!data_.levels.resize(static_cast<int>(entries.size()))) {
        return FALSE;
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        CREATE_LEVELINFO* e = entries[i];
        const int k = e->keyframes.get_count();
        // Sized in full before the loop, because frames stores pointers to its elements and
        // growing it would invalidate them.
        std::vector<MESH_FILE_DATA> meshes(static_cast<size_t>(k));
        std::vector<const MESH_FILE_DATA*> frames;
        for (int j = 0; j < k; ++j) {
            if (MESH* m = e->keyframes.get(j)) {
                m->get_file_data(&meshes[static_cast<size_t>(j)]);
            }
            frames.push_back(&meshes[static_cast<size_t>(j)]);
        }
        // A level that cannot be built (logged by build) leaves the mesh empty.
        if (!data_.levels.at(static_cast<int>(i))->build(frames.data(), k, e->distance)) {
            release();
            return FALSE;
        }
    }
    // After the sort, front is the nearest level, which need not be the first in the caller's
    // list.
    MESH* first = entries.front()->keyframes.get(0);
    if (first) {
        MESH_FILE_DATA head_source;
        first->get_file_data(&head_source);
        // The file material comes from the mesh's file data, the one in use from its current
        // material; the two may differ.
        file_material_ = head_source.head.material;
        material_ = *first->get_material();
        data_.head = head_source.head;
        std::snprintf(texture_name_, sizeof texture_name_, "%s", head_source.head.texture);
        // Without a texture on the source, the previous texture and alpha flag stay.
        if (first->get_texture()) {
            texture_ = first->get_texture();
            alpha_ = texture_->has_alpha();
        }
    }
    // Last, since it takes pointers into the level array, which is now complete.
    attach_levels();
    return TRUE;
}
