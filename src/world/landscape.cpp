/*
 * Turns the words of the tile list into a chain of placed tiles and keeps a short window of them
 * running. load builds each tile, and append_area hangs it on the chain's end or deletes it, so
 * areas_ holds only tiles that have a place. update moves the window to the scroll position before
 * it runs the window's tiles. The height, respawn and ramp queries and the drawing passes look at
 * the window alone, while the search for the current tile may go through the whole chain.
 */
#include "world/landscape.h"

#include <cmath>

#include "foundation/file_desc.h"
#include "foundation/log_file.h"
#include "foundation/path_interface.h"
#include "foundation/stand_in_calls.h"
#include "graphics/mesh_manager.h"
#include "motion/geometry.h"
#include "world/landscape_area.h"
#include "world/landscape_enemy.h"
#include "world/landscape_ground.h"
#include "world/level.h"

namespace {

using RESPAWN_MARKER = LANDSCAPE::AREA::RESPAWN_MARKER;

// By the exact z of the world position, a NaN after every number.
int compare_respawn_z(RESPAWN_MARKER* const* a, RESPAWN_MARKER* const* b)
{
    // Without the NaN case a NaN would compare equal to every number and the sort order would
    // contradict itself. NaN against 5 gives 1 - 0 = 1, so the NaN goes behind.
    const float za = (*a)->get_world_matrix()->_43, zb = (*b)->get_world_matrix()->_43;
    const bool na = std::isnan(za), nb = std::isnan(zb);
    if (na || nb) return static_cast<int>(na) - static_cast<int>(nb);
    return za < zb ? -1 : (za > zb ? 1 : 0);
}

}  // namespace

LANDSCAPE::MYCOLLIDER::MYCOLLIDER()
{
    owner = &owner_info;
    kind = COLLISION_MNGR::KIND_GROUND;
}

LANDSCAPE* LANDSCAPE::get_instance()
{
    static LANDSCAPE instance;
    return &instance;
}

LANDSCAPE::LANDSCAPE()
{
    D3DXMatrixIdentity(&start_placement_);
    active_.set_owner(FALSE);
    splines_.set_owner(FALSE);
}

// Clearing cannot be left to the members' destructors: they run in reverse order of declaration,
// so splines_ would be gone before areas_ deletes the tiles, whose spline objects still look
// themselves up in it.
LANDSCAPE::~LANDSCAPE() { clear(); }

// ---- Level calls ----------------------------------------------------------------------

void LANDSCAPE::load()
{
    STAND_IN::record("LANDSCAPE::load");
    // Only the window is emptied. Tiles already in areas_ stay and new ones are hung on their end,
    // so clear has to come before a second load.
    active_.clear();
    PATH_INTERFACE* paths = LEVEL::get_instance()->get_path_interface();
    const char* path = paths->get_path(PATH_INTERFACE::LEVEL, "Landscape.txt");
    FILE_DESC f;
    // A level without the file has no landscape, which is no fault: nothing is logged.
    if (!paths->file_exists(path) || !f.open_read(path)) return;
    char word[FILE_DESC::NAME_LENGTH];
    BOOL chain_ended = FALSE;
    while (f.read_word(word)) {
        // With tiles A, B, C, D and no north marker in B, C is built and refused by append_area,
        // which sets the flag; D is only logged and never built.
        if (chain_ended) {
            log_printf("LANDSCAPE::load: tile \"%s\" follows a tile without \"MARK_North\"; it is not loaded", word);
            continue;
        }
        AREA* area = NEW AREA(word);
        if (area) append_area(area, &chain_ended);
    }
    update_active_areas();
}

BOOL LANDSCAPE::append_area(AREA* area, BOOL* chain_ended)
{
    // Null means a usable tile, an empty text one whose file did not open, which the reader has
    // logged. A faulty tile does not end the chain: chain_ended stays as it is and the next tile
    // is tried at the same place.
    if (const char* fault = area->get_fault()) {
        if (*fault) log_printf("LANDSCAPE::load: tile \"%s\" is left out: %s", area->get_id()->c_str(), fault);
        delete area;
        return FALSE;
    }
    AREA* last = areas_.get_first() ? areas_.get_at(areas_.get_count() - 1) : nullptr;
    // This test has to precede attach, because the north matrix of such a tile is null.
    if (last && !last->get_north()) {
        log_printf("LANDSCAPE::load: tile \"%s\" has no \"MARK_North\"; the chain ends there and \"%s\" is not loaded",
                   last->get_id()->c_str(), area->get_id()->c_str());
        *chain_ended = TRUE;
        delete area;
        return FALSE;
    }
    area->attach(last ? last->get_north_matrix() : &start_placement_);
    areas_.add(area);
    return TRUE;
}

void LANDSCAPE::add_collider()
{
    STAND_IN::record("LANDSCAPE::add_collider");
    COLLISION_MNGR::get_instance()->add_collider(&collider_);
}

void LANDSCAPE::update()
{
    STAND_IN::record("LANDSCAPE::update");
    update_active_areas();
    for (int i = 0; i < active_.get_count(); ++i) active_.get_unchecked(i)->update();
}

void LANDSCAPE::clear()
{
    STAND_IN::record("LANDSCAPE::clear");
    // The tiles' objects still point at their grounds only through the tiles,
    // which go right after.
    grounds_.set_owner(TRUE);
    grounds_.clear();
    areas_.set_owner(TRUE);
    areas_.clear();
    active_.clear();
    splines_.clear();
}

LANDSCAPE::GROUND* LANDSCAPE::get_ground(const char* mesh_name)
{
    if (!mesh_name) return nullptr;
    // Tiles that name the same mesh share one ground, which lives until clear even if its tile is
    // refused. A failure is not remembered, so the next request tries again.
    if (GROUND* g = grounds_.find(mesh_name)) return g;
    MESH_BASE* mesh = MESH_MANAGER::get_instance()->get_mesh(mesh_name, LEVEL::get_instance()->get_path_interface());
    if (!mesh) return nullptr;
    GROUND* g = NEW GROUND(mesh);
    if (g) grounds_.push_front(g);
    return g;
}

// ---- The window -------------------------------------------------------------------------

void LANDSCAPE::update_active_areas()
{
    AREA* cur = find_area_at_scroll();
    // Entry 0 is the current tile, so while it is unchanged the rest of the window still fits.
    if (active_.get_count() > 0 && active_.get_unchecked(0) == cur) return;
    active_.clear();
    if (!cur) return;
    active_.add(cur);
    if (AREA* behind = areas_.get_prev(cur)) {
        active_.add(behind);
        // Going from tile 2 to tile 3 makes the window 3, 2, 4, 5 and stops tile 1, which was the
        // one behind before.
        if (AREA* gone = areas_.get_prev(behind)) gone->stop();
    }
    if (AREA* ahead = areas_.get_next(cur)) {
        active_.add(ahead);
        if (AREA* further = areas_.get_next(ahead)) active_.add(further);
    }
}

LANDSCAPE::AREA* LANDSCAPE::find_area_at_scroll()
{
    D3DXVECTOR3 pos;
    LEVEL::get_instance()->get_scroll_pos(&pos);
    AREA* area = find_area_at(&pos, TRUE);
    // With the position at z 10 and the next ground box beginning at 14.5, the fifth step, at 15,
    // finds it. If all steps miss, the null result empties the window.
    for (int step = 0; !area && step < SEARCH_STEPS; ++step) {
        pos.z += 1.0f;
        area = find_area_at(&pos, TRUE);
    }
    return area;
}

// ---- Queries ------------------------------------------------------------------------------

LANDSCAPE::AREA* LANDSCAPE::find_area_hit(const RAY* ray, float max_dist, BOOL search_all)
{
    for (int i = 0; i < active_.get_count(); ++i) {
        AREA* a = active_.get_unchecked(i);
        if (a->intersect_ray(FALSE, ray, max_dist, nullptr)) return a;
    }
    if (!search_all) return nullptr;
    for (AREA* a = areas_.get_first(); a; a = areas_.get_next(a)) {
        if (a->intersect_ray(FALSE, ray, max_dist, nullptr)) return a;
    }
    return nullptr;
}

LANDSCAPE::AREA* LANDSCAPE::find_area_at(const D3DXVECTOR3* pos, BOOL search_all)
{
    RAY ray;
    ray.origin = D3DXVECTOR3(pos->x, DOWN_RAY_Y, pos->z);
    ray.direction = D3DXVECTOR3(0.0f, -1.0f, 0.0f);
    return find_area_hit(&ray, GEOMETRY_HUGE, search_all);
}

float LANDSCAPE::get_height(const RAY* ray, AREA** out_area, float* out_dist)
{
    if (out_area) *out_area = nullptr;
    if (out_dist) *out_dist = 0.0f;
    AREA* area = find_area_hit(ray, GEOMETRY_HUGE, FALSE);
    if (!area) return 0.0f;
    if (out_area) *out_area = area;
    float d = 0.0f;
    // The box was met, but the mesh can still be missed. Then out_area names the tile although the
    // height is 0, so a 0 alone does not tell a miss from ground at that height.
    if (!area->intersect_ray(TRUE, ray, GEOMETRY_HUGE, &d)) return 0.0f;
    if (out_dist) *out_dist = d;
    return ray->origin.y + d * ray->direction.y;
}

float LANDSCAPE::get_height_below(OBJ3D_BASE* obj, AREA** out_area)
{
    const D3DXMATRIX* world = obj ? obj->get_world_matrix() : nullptr;
    if (!world) {
        if (out_area) *out_area = nullptr;
        return 0.0f;
    }
    RAY ray;
    ray.origin = D3DXVECTOR3(world->_41, DOWN_RAY_Y, world->_43);
    ray.direction = D3DXVECTOR3(0.0f, -1.0f, 0.0f);
    return get_height(&ray, out_area, nullptr);
}

BOOL LANDSCAPE::intersect_ray(BOOL precise, const RAY* ray, float max_dist, float* out_dist)
{
    // The tile is chosen by the point under the origin, so a slanting ray that runs on into the
    // next tile is still tested against this one only.
    AREA* area = find_area_at(&ray->origin, FALSE);
    return area ? area->intersect_ray(precise, ray, max_dist, out_dist) : FALSE;
}

BOOL LANDSCAPE::find_respawn_point(D3DXVECTOR3* out, const COLL::BBOX* box)
{
    COLL::BBOX copy = *box;
    CONTAINER<RESPAWN_MARKER*, 16, 16> markers;
    markers.set_owner(FALSE);
    for (int i = 0; i < active_.get_count(); ++i) {
        active_.get_unchecked(i)->get_respawn_markers()->for_each([&](RESPAWN_MARKER* m) { markers.add(m); });
    }
    // Markers at z 40, 12 and 25 are tried as 12, 25, 40. They are not collected in that order,
    // since the window begins with the current tile.
    markers.sort(&compare_respawn_z);
    for (int i = 0; i < markers.get_count(); ++i) {
        const D3DXMATRIX* w = markers.get_unchecked(i)->get_world_matrix();
        const D3DXVECTOR3 p(w->_41, w->_42, w->_43);
        D3DXMATRIX move;
        D3DXMatrixTranslation(&move, p.x, p.y, p.z);
        copy.transform(&move);
        // out is written only for a visible box, so it keeps its value when the result is FALSE.
        if (copy.is_visible()) {
            *out = p;
            return TRUE;
        }
    }
    return FALSE;
}

COLL::BBOX* LANDSCAPE::find_gravity_object(const D3DXVECTOR3* pos)
{
    for (int i = 0; i < active_.get_count(); ++i) {
        LIST2D<AREA::COLL_GRAVITY*>* ramps = active_.get_unchecked(i)->get_gravity_objects();
        for (AREA::COLL_GRAVITY* g = ramps->get_first(); g; g = ramps->get_next(g)) {
            if (COLL::BBOX* box = g->find_box(pos)) return box;
        }
    }
    return nullptr;
}

// ---- Passes ---------------------------------------------------------------------------------

void LANDSCAPE::render_low_shadows(const D3DXPLANE* plane)
{
    STAND_IN::record("LANDSCAPE::render_low_shadows");
    for (int i = 0; i < active_.get_count(); ++i) active_.get_unchecked(i)->render_low_shadows(plane);
}

void LANDSCAPE::render_high_shadows(const D3DXPLANE* plane)
{
    STAND_IN::record("LANDSCAPE::render_high_shadows");
    for (int i = 0; i < active_.get_count(); ++i) active_.get_unchecked(i)->render_high_shadows(plane);
}

void LANDSCAPE::render_water()
{
    STAND_IN::record("LANDSCAPE::render_water");
    for (int i = 0; i < active_.get_count(); ++i) active_.get_unchecked(i)->render_water();
}

void LANDSCAPE::draw_debug()
{
    STAND_IN::record("LANDSCAPE::draw_debug");
    for (int i = 0; i < active_.get_count(); ++i) active_.get_unchecked(i)->draw_debug();
}
