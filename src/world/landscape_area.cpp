/*
 * Builds one tile from its file, then places, runs and queries it. While the file is read, the
 * constructor's creater picks a class by keyword and id and also enters enemies, ramps and respawn
 * markers in the tile's lists and splines in the landscape's. Afterwards get_fault tells whether
 * the tile is usable, and attach joins it to the chain. Updating the collection reaches the
 * markers, which spawn an enemy or start a level event once they are due. Ray queries test the
 * ground's box first and its mesh only on demand.
 */
#include "world/landscape_area.h"

#include <cstring>

#include "actors/enemy_manager.h"
#include "foundation/file_desc.h"
#include "foundation/log_file.h"
#include "foundation/path_interface.h"
#include "graphics/d3d_renderer.h"
#include "graphics/mesh_base.h"
#include "motion/math_helpers.h"
#include "shell/game.h"
#include "world/landscape_enemy.h"
#include "world/landscape_ground.h"
#include "world/level.h"

namespace {

// The id ends in suffix (any case) and is longer than it.
bool ends_with(const char* id, const char* suffix)
{
    const size_t n = std::strlen(id), m = std::strlen(suffix);
    // The length test also keeps the offset from going negative. "Rock_EN" is compared from 7 - 3
    // = 4 on, while "_EN" alone is no match.
    return n > m && str_equal(id + n - m, suffix);
}

bool contains_upper(const char* id, const char* upper_part)
{
    // Only the id is raised, so upper_part must already be in capitals: "tree_shad_1" becomes
    // "TREE_SHAD_1", which holds "_SHAD_".
    char upper[ID_STRING::LENGTH];
    size_t i = 0;
    for (; id[i] && i + 1 < sizeof upper; ++i) {
        const char c = id[i];
        upper[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    upper[i] = '\0';
    return std::strstr(upper, upper_part) != nullptr;
}

// The marker's name after its prefix, "" for an id no longer than the prefix.
const char* name_after(ID_STRING* id, size_t prefix)
{
    const char* text = id->c_str();
    return std::strlen(text) > prefix ? text + prefix : "";
}

// The enemy manager's enemy of that name, activated at the marker.
void spawn_enemy_at(const char* name, OBJ3D_BASE* marker)
{
    if (!*name) return;
    ENEMY_MNGR* enemies = ENEMY_MNGR::get_instance();
    if (ENEMY_MNGR::ENEMY* e = enemies->get_enemy(name)) enemies->activate(e, marker, nullptr);
}

// Fires once the marker's world position comes within the lead of the view's top.
bool due(const D3DXMATRIX* world)
{
    return world->_43 < LEVEL::get_instance()->get_view_top_z() + LANDSCAPE::AREA::MARKER_LEAD;
}

}  // namespace

// ---- Markers and tile objects -------------------------------------------------------

void LANDSCAPE::AREA::EN_MARKER::update(const D3DXMATRIX* parent_world)
{
    place(parent_world);
    if (fired_ || !due(&world_)) return;
    // Set before the spawn, so a marker whose name is empty or fits no enemy is spent too and is
    // not looked up again every frame.
    fired_ = TRUE;
    spawn_enemy_at(name_after(&id_, 5), this);  // the length of "MARK_"
}

void LANDSCAPE::AREA::EV_MARKER::update(const D3DXMATRIX* parent_world)
{
    place(parent_world);
    if (fired_ || !due(&world_)) return;
    fired_ = TRUE;
    const char* name = name_after(&id_, 8);  // the length of "MARK_EV_"
    if (!*name) return;
    if (EVENT_MNGR::EV_BASE* ev = LEVEL::get_instance()->get_event_mngr()->find_event(name)) ev->start();
}

void LANDSCAPE::AREA::COLL_GRAVITY::load(FILE_DESC* file, const char* id, PATH_INTERFACE* paths)
{
    OBJ_COLLECTION::load(file, id, paths);
    set_shadow(FALSE);
    set_collision(FALSE);
    set_stencil_ref(2);
}

COLL::BBOX* LANDSCAPE::AREA::COLL_GRAVITY::find_box(const D3DXVECTOR3* pos)
{
    COLL::BBOX* found = nullptr;
    children_.for_each([&](OBJ3D_BASE* c) {
        // for_each does not stop at a hit, so later children are passed over here. The type test
        // guards the cast below; boxes inside nested collections are not searched.
        if (found || c->get_type() != TYPE_SIMPLE) return;
        COLL::BBOX* box = static_cast<OBJ_SIMPLE*>(c)->get_bbox();
        if (COLL::BBOX::contains(box, pos)) found = box;
    });
    return found;
}

void LANDSCAPE::AREA::OBJ_SIMPLE_TREE::render()
{
    if (!mesh_) return;
    render_states.set(RENDERSTATES::Z_TEST, FALSE);
    render_states.set(RENDERSTATES::Z_WRITE, FALSE);
    render_states.apply();
    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    // The reference 0 is greater than or equal to the stored value only where the stencil holds 0,
    // the value the tile's constructor gives the ground. Passing inverts that 0, so overlapping
    // parts draw a pixel once. With the depth test off, the stencil alone limits where the shadow
    // appears.
    r->set_render_state(platform::RS_STENCILFUNC, platform::CMP_GREATEREQUAL);
    r->set_render_state(platform::RS_STENCILPASS, platform::STENCILOP_INVERT);
    r->set_stencil_ref(0);
    const D3DXVECTOR3 pos(world_._41, world_._42, world_._43);
    mesh_->set_lod_position(&pos);
    r->set_world(&world_, 0);
    mesh_->render(env_map_);
    // Back to the states the level sets at the start of its frame.
    r->set_render_state(platform::RS_STENCILFUNC, platform::CMP_ALWAYS);
    r->set_render_state(platform::RS_STENCILPASS, platform::STENCILOP_REPLACE);
    if (debug_boxes) OBJ_SIMPLE::render_bbox(0, 0);
}

LANDSCAPE::SPLINE_DUMMY::~SPLINE_DUMMY()
{
    LIST2D<SPLINE_DUMMY*>* list = LANDSCAPE::get_instance()->get_spline_list();
    if (list->index_of(this) >= 0) list->remove(this, FALSE);
}

OBJ3D_BASE* LANDSCAPE::AREA::MYCREATER::create(const char* keyword, char* id)
{
    if (!keyword || !id) return nullptr;
    if (OBJ3D_BASE::is_obj_simple(keyword)) {
        if (str_starts_with(id, "SPLINE_")) {
            SPLINE_DUMMY* s = NEW SPLINE_DUMMY;
            if (s) LANDSCAPE::get_instance()->get_spline_list()->add(s);
            return s;
        }
        if (contains_upper(id, "_SHAD_")) return NEW OBJ_SIMPLE_TREE;
        return nullptr;
    }
    if (OBJ3D_BASE::is_obj_collection(keyword)) {
        if (ends_with(id, "_EN")) {
            ENEMY* e = NEW ENEMY(area_);
            if (e) area_->enemies_.add(e);
            return e;
        }
        if (ends_with(id, "_GRAV")) {
            COLL_GRAVITY* g = NEW COLL_GRAVITY;
            if (g) area_->gravity_.add(g);
            return g;
        }
        return nullptr;
    }
    if (OBJ3D_BASE::is_marker(keyword)) {
        if (str_equal(id, "MARK_North") || str_equal(id, "MARK_South")) return nullptr;
        if (str_equal(id, "MARK_Respawn")) {
            RESPAWN_MARKER* m = NEW RESPAWN_MARKER;
            if (m) area_->respawn_markers_.add(m);
            return m;
        }
        // This has to stand before the enemy marker, which takes any remaining id: "MARK_EV_Boss"
        // would otherwise look for an enemy named "EV_Boss".
        if (str_starts_with(id, "MARK_EV_")) return NEW EV_MARKER;
        return NEW EN_MARKER;
    }
    return nullptr;
}

// ---- The tile -----------------------------------------------------------------------

LANDSCAPE::AREA::AREA(const char* name)
{
    // The collection owns the objects and these lists only point to them, which must be settled
    // before load fills the lists.
    enemies_.set_owner(FALSE);
    respawn_markers_.set_owner(FALSE);
    gravity_.set_owner(FALSE);
    MYCREATER creater(this);
    OBJ3D_BASE::CREATER_BASE* previous = OBJ3D_BASE::get_creater();
    // The creater is a local object, so the hook must not keep pointing at it after this
    // constructor.
    OBJ3D_BASE::set_creater(&creater);
    load(name);
    // The hook of whoever loads around the tile (none in the game) comes back.
    OBJ3D_BASE::set_creater(previous);
    if (ground_object_) ground_object_->stencil_ref = 0;
    if (water_) water_->set_visible(FALSE);
    if (OBJ_COLLECTION* clouds = collection_.find_collection("Wolken")) clouds->set_render_priority(1100, 0);
    if (GAME::get_instance()->is_credits()) {
        if (OBJ_COLLECTION* credits = collection_.find_collection("Credits")) credits->set_render_priority(2000, 0);
    }
}

LANDSCAPE::AREA::~AREA() = default;

void LANDSCAPE::AREA::load(const char* name)
{
    collection_.get_id()->set(name);
    PATH_INTERFACE* paths = LEVEL::get_instance()->get_path_interface();
    FILE_DESC f;
    // A file that does not open is logged by the reader.
    if (!f.open_read(paths->get_path(FOLDER_KIND, name))) return;
    // The early returns below leave ground_object_ null, so get_fault reports a missing ground for
    // them; only a file that did not open gives the empty text.
    opened_ = TRUE;
    char word[FILE_DESC::NAME_LENGTH];
    if (!f.find_objects_block()) return;
    if (!f.read_section(word) || !str_equal(word, "OBJ_COLLECTION")) return;
    // Both words are dropped; the collection goes by the name from the tile list.
    f.read_word(word);
    f.read_word(word);
    collection_.load(&f, name, paths);
    north_ = collection_.find_obj("MARK_North");
    south_ = collection_.find_obj("MARK_South");
    ground_object_ = collection_.find_simple("Ground");
    if (ground_object_ && ground_object_->get_static_mesh()) {
        ground_ = LANDSCAPE::get_instance()->get_ground(ground_object_->get_mesh()->get_name());
    }
    water_ = collection_.find_collection("Water");
}

const char* LANDSCAPE::AREA::get_fault() const
{
    // A missing north marker is no fault here, since such a tile can still be the last of the
    // chain.
    if (!opened_) return "";
    if (!ground_object_) return "it has no simple object \"Ground\"";
    if (!ground_) return "its \"Ground\" shows no static mesh";
    if (!south_) return "it has no marker \"MARK_South\"";
    return nullptr;
}

void LANDSCAPE::AREA::attach(const D3DXMATRIX* north_world)
{
    D3DXMATRIX inverse_south, placement;
    invert_rigid(&inverse_south, south_->get_local_matrix());
    // A point goes through the inverse of the south marker first, then through the previous north.
    // With the south marker at z -50 in the tile and that north at 150, the tile lands at 50 + 150
    // = 200 and its south marker at 200 - 50 = 150. south_ is used unchecked, so get_fault must
    // have returned null before.
    D3DXMatrixMultiply(&placement, &inverse_south, north_world);
    *collection_.get_local_matrix() = placement;
    *collection_.get_world_matrix() = placement;
    // The children take over the new placement here, because the next tile is attached to the
    // north marker's world matrix.
    collection_.update_matrix(nullptr);
}

D3DXMATRIX* LANDSCAPE::AREA::get_north_matrix() { return north_ ? north_->get_world_matrix() : nullptr; }

BOOL LANDSCAPE::AREA::intersect_ray(BOOL precise, const RAY* ray, float max_dist, float* out_dist)
{
    if (!ground_object_) return FALSE;
    float t = 0.0f;
    if (!COLL::BBOX::intersects_ray(ground_object_->get_bbox(), ray, &t) || t > max_dist) return FALSE;
    if (!precise) return TRUE;
    if (!ground_) return FALSE;
    D3DXMATRIX inverse;
    // The mesh is tested in its own space. A rigid inverse keeps lengths, so t can be compared
    // with max_dist and handed out as a world distance. The origin is moved as a point, the
    // direction only turned.
    invert_rigid(&inverse, ground_object_->get_world_matrix());
    RAY local;
    D3DXVec3TransformCoord(&local.origin, &ray->origin, &inverse);
    D3DXVec3TransformNormal(&local.direction, &ray->direction, &inverse);
    // Written this way round, the comparison also refuses a NaN distance.
    if (!ground_->intersect(&local, max_dist, &t) || !(t <= max_dist)) return FALSE;
    if (out_dist) *out_dist = t;
    return TRUE;
}

void LANDSCAPE::AREA::update() { collection_.update(nullptr); }

void LANDSCAPE::AREA::stop() { collection_.stop(); }

void LANDSCAPE::AREA::render_low_shadows(const D3DXPLANE* plane)
{
    enemies_.for_each([plane](ENEMY* e) { e->render_low_shadows(plane); });
}

void LANDSCAPE::AREA::render_high_shadows(const D3DXPLANE* plane)
{
    enemies_.for_each([plane](ENEMY* e) { e->render_high_shadows(plane); });
}

void LANDSCAPE::AREA::render_water()
{
    // Water is optional: load leaves the pointer null without reporting a fault.
    if (!water_) return;
    // Hidden from the ordinary jobs; leaves draw their copies only while visible.
    water_->set_visible(TRUE);
    water_->render_projected_all(nullptr);
    water_->set_visible(FALSE);
}

void LANDSCAPE::AREA::draw_debug()
{
    enemies_.for_each([](ENEMY* e) { e->render_bbox(0, 0); });
}
