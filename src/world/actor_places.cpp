// ACTOR: the spawn-place search and the temporary interpolators that scripts
// put on single parts.
#include "world/landscape.h"
#include "foundation/memory.h"
#include "foundation/names.h"
#include "motion/pos_interpolator.h"
#include "motion/random.h"
#include "platform/d3dx_math.h"
#include "world/actor.h"
#include "world/level.h"

namespace {

// The grid tried around a spawn position, as (x, z) offsets, in order.
constexpr float GRID_STEP = 20.0f;
// Offsets count in steps of GRID_STEP: {1, 2} tries pos.x + 20 and pos.z + 40. The first cell is
// the wanted place itself, and no cell goes below its z.
constexpr float GRID[15][2] = {
    {0, 0}, {1, 0}, {-1, 0}, {0, 1}, {1, 1}, {-1, 1}, {0, 2}, {1, 2}, {-1, 2},
    {2, 0}, {-2, 0}, {2, 1}, {-2, 1}, {2, 2}, {-2, 2},
};
constexpr float SPAWN_MARGIN = 0.5f;
constexpr int RANDOM_TRIES = 100;
constexpr float RANDOM_HALF_WIDTH = 80.0f;

// The search places one box again and again, which relies on transform starting from the box's
// local data each time, not from the last placement.
void place_box(COLL::BBOX* box, const D3DXVECTOR3& at)
{
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, at.x, at.y, at.z);
    box->transform(&m);
}

}  // namespace

D3DXMATRIX* ACTOR::find_free_place(D3DXMATRIX* out, const D3DXVECTOR3* pos)
{
    COLL::BBOX box = box_;
    place_box(&box, *pos);
    D3DXVECTOR3 marker;
    if (LANDSCAPE::get_instance()->find_respawn_point(&marker, &box)) {
        // The marker gives only x and z; the height stays the caller's.
        return D3DXMatrixTranslation(out, marker.x, pos->y, marker.z);
    }
    // Grown once, after the marker test, so the marker is tried with the plain size while grid and
    // random tries share the margin. The box is a copy; box_ keeps its size.
    for (float& e : box.extent) e += SPAWN_MARGIN;
    for (const auto& cell : GRID) {
        const D3DXVECTOR3 at(pos->x + cell[0] * GRID_STEP, pos->y, pos->z + cell[1] * GRID_STEP);
        place_box(&box, at);
        if (is_place_free(&box)) return D3DXMatrixTranslation(out, at.x, at.y, at.z);
    }
    const LEVEL* level = LEVEL::get_instance();
    D3DXVECTOR3 at = *pos;
    for (int i = 0; i < RANDOM_TRIES; ++i) {
        at.z = random_float(level->get_view_bottom_z(), level->get_view_top_z());
        at.x = random_float(-RANDOM_HALF_WIDTH, RANDOM_HALF_WIDTH);
        place_box(&box, at);
        if (is_place_free(&box)) break;
    }
    // The last try, free or not.
    return D3DXMatrixTranslation(out, at.x, at.y, at.z);
}

BOOL ACTOR::has_animated_parts()
{
    CONTAINER<POS_INTERPOLATOR::POS_IP_BASE*, 32, 32> posips;
    // The container only borrows the interpolators; as owner it would delete them under the parts
    // that still use them.
    posips.set_owner(FALSE);
    collect_posips(&posips);
    // The first is the actor's own.
    for (int i = 1; i < posips.get_count(); ++i) {
        if (posips.get_unchecked(i)->get_type() != POS_INTERPOLATOR::KIND_NO_IP) return TRUE;
    }
    return FALSE;
}

// A record handed out as new sits in neither list: the caller must fill it and push it on plinks,
// or restore_posips never reaches it.
ACTOR::PLINK* ACTOR::get_plink(OBJ3D_BASE* part, int* is_new)
{
    for (PLINK* rec = plinks.get_first(); rec; rec = rec->next) {
        if (rec->object == part) {
            *is_new = 0;
            return rec;
        }
    }
    *is_new = 1;
    LIST<PLINK*>* pool = get_plink_pool();
    pool->reset_iterator();
    if (PLINK* rec = pool->get_next()) {
        pool->remove_current(FALSE);
        return rec;
    }
    return NEW PLINK;
}

BOOL ACTOR::set_posip(ID_STRING* part, POS_INTERPOLATOR::POS_IP_BASE* ip)
{
    if (!ip) return FALSE;
    OBJ3D_BASE* target = !part || str_equal(part->c_str(), "none") ? this : find_obj(part->c_str());
    if (!target) return FALSE;
    POS_INTERPOLATOR::POS_IP_BASE** slot = target->get_posip();
    D3DXMATRIX* local = target->get_local_matrix();
    // Tested before get_plink, so a refusal here takes no record out of the pool.
    if (!slot || !local) return FALSE;
    int is_new = 0;
    PLINK* rec = get_plink(target, &is_new);
    if (!rec) return FALSE;
    if (is_new) {
        rec->object = target;
        // Saved on the first replacement only. When a part with A gets B and then C, saved stays
        // A, B goes back to the level's pool, and restore_posips later puts A back.
        rec->saved = *slot;
        plinks.push_front(rec);
    } else if (*slot != ip) {
        // The temporary one in place goes back; the part's own stays saved.
        LEVEL::get_instance()->put_pooled_posip(*slot);
    }
    *slot = ip;
    ip->place_at(local);
    ip->attach(local, this, target);
    return TRUE;
}

void ACTOR::restore_posips()
{
    LIST<PLINK*>* pool = get_plink_pool();
    plinks.reset_iterator();
    for (PLINK* rec = plinks.get_next(); rec; rec = plinks.get_next()) {
        POS_INTERPOLATOR::POS_IP_BASE** slot = rec->object->get_posip();
        if (*slot) (*slot)->detach();
        LEVEL::get_instance()->put_pooled_posip(*slot);
        *slot = rec->saved;
        // Cleared so that a pooled record keeps no pointer to a part that may be gone.
        rec->object = nullptr;
        rec->saved = nullptr;
        // A record has a single next pointer, so it must leave plinks before the pool links it in.
        plinks.remove_current(FALSE);
        pool->push_front(rec);
    }
}
