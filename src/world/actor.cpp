// ACTOR: life cycle, hooks, hit points, invulnerable parts, contacts, weapons
// and shadows. The spawn-place search and the temporary interpolators are in
// actor_places.cpp.
#include "world/actor.h"

#include <cstring>

#include "foundation/file_desc.h"
#include "foundation/log_file.h"
#include "motion/pos_interpolator.h"
#include "platform/d3dx_math.h"

namespace {

constexpr const char* ON_START = "OnStart";
constexpr const char* ON_HIT = "OnHit";
constexpr const char* ON_HIT_INV = "OnHitInv";
constexpr const char* ON_SHOOT = "OnShoot";
constexpr const char* ON_DIE = "OnDie";
constexpr const char* WEAPONS = "Weapons";

// The search is case-sensitive and finds the rule anywhere in the name: "Wing_NC_2" matches "_NC",
// "wing_nc" does not.
BOOL name_has(OBJ3D_BASE* obj, const char* rule) { return std::strstr(obj->get_id()->c_str(), rule) != nullptr; }

}  // namespace

// ---- The collider --------------------------------------------------------------

void ACTOR::MYCOLLIDER::on_hit(float damage, const RAY* ray, float length) { actor->on_hit(damage, ray, length); }

void ACTOR::MYCOLLIDER::on_contact(float damage, OBJ3D_BASE* other) { actor->on_contact(damage, other); }

// ---- Construction ----------------------------------------------------------------

LIST<ACTOR::PLINK*>* ACTOR::get_plink_pool()
{
    // Built on the first call and shared by all actors from then on.
    static LIST<PLINK*> pool;
    return &pool;
}

ACTOR::ACTOR()
{
    // The part lists only point at objects of the scene tree; if they owned them, the same part
    // would be deleted twice.
    parts.set_owner(FALSE);
    invulnerable_parts.set_owner(FALSE);
    // The value 1 marks the object as an actor; hits_collider checks it before it casts the
    // object.
    owner_info.valid = 1;
    owner_info.object = this;
    owner_info.active = 1;
    weapons.set_owner(FALSE);
    collider.owner = &owner_info;
    collider.actor = this;
}

ACTOR::~ACTOR()
{
    // The collider points at this actor and its owner_info, so it must leave the collision lists
    // before either is gone.
    collider.unregister();
    // Parts still on a temporary interpolator keep it (it goes with the part);
    // the one each had before has no other owner.
    for (PLINK* rec = plinks.get_first(); rec; rec = rec->next) POS_INTERPOLATOR::delete_posip(rec->saved);
}

void ACTOR::load(FILE_DESC* file, const char* id, PATH_INTERFACE* paths)
{
    if (file && file->is_open()) {
        OBJ_COLLECTION::load(file, id, paths);
    } else {
        // Without an open file only the name is set. The settings are still read below, so
        // load_result_ tells how they went, not that the scene is absent.
        if (id) id_.set(id);
        log_printf("ACTOR::load: actor \"%s\" has no scene to read; it has no parts", id_.c_str());
    }
    recalc_bbox = has_animated_parts();
    // Emptied first, so that loading again does not list parts twice.
    parts.clear();
    collect_simple(&parts);
    load_result_ = load_settings();
}

// ---- Life cycle ----------------------------------------------------------------

void ACTOR::reset()
{
    // Invulnerability does not outlast a reset; whoever needs it must set it again afterwards.
    invulnerable_parts.clear();
    owner_info.active = 1;
    collision_ = TRUE;
    // Everything is switched on first, then the groups and the name rules switch their parts off.
    // In the other order this call would undo them.
    OBJ_COLLECTION::set_flags(TRUE);
    switch_group(WEAPONS, FALSE);
    switch_group(ON_DIE, FALSE);
    apply_part_name_rules();
    set_shadow_flag();
    update_matrix(nullptr);
    OBJ_COLLECTION::reset();
    // Of the five hook groups only OnStart runs from here; the other four stay paused until
    // take_hit, on_shoot or die resumes them.
    unpause_group(ON_START);
    pause_group(ON_HIT);
    pause_group(ON_HIT_INV);
    pause_group(ON_SHOOT);
    pause_group(ON_DIE);
    on_start_events.fire();
    weapons.for_each([](SHOT_MNGR::SEQUENCE* s) { s->restart(); });
    // Registered last, when the flags and matrices are already set; stop takes it out again.
    COLLISION_MNGR::get_instance()->add_collider(&collider);
}

void ACTOR::update(const D3DXMATRIX* parent_world)
{
    // An inactive actor stands still: its parts, events and weapons all miss this update.
    if (!owner_info.active) return;
    OBJ_COLLECTION::update(parent_world);
    events.update();
    // One counter is passed to all sequences, so on_shoot runs once per update however many fired:
    // three shots at once still give one OnShoot.
    int fired = 0;
    weapons.for_each([this, &fired](SHOT_MNGR::SEQUENCE* s) { s->update(this, &fired); });
    if (fired) on_shoot();
}

void ACTOR::stop()
{
    COLLISION_MNGR::get_instance()->remove_collider(&collider);
    OBJ_COLLECTION::stop();
    restore_posips();
}

void ACTOR::set_stencil_ref(int ref)
{
    // A negative ref means choose by height: strictly above HIGH_Y gives 2, anything else 1. A ref
    // of zero or more is taken as given.
    if (ref < 0) ref = world_._42 > HIGH_Y ? 2 : 1;
    for (int i = 0; i < parts.get_count(); ++i) {
        OBJ_SIMPLE* part = parts.get_unchecked(i);
        // Transparent parts draw after the shadows; they must not take the
        // high pass's reference.
        part->stencil_ref = ref == 2 && part->get_render_job()->transparent ? 1 : static_cast<DWORD>(ref);
    }
}

// ---- Part-name rules ------------------------------------------------------------

void ACTOR::apply_part_name_rules()
{
    // These rules only switch things off, so they have to run again after each step that may
    // switch parts on, as reset and die do.
    for (int i = 0; i < parts.get_count(); ++i) {
        OBJ_SIMPLE* part = parts.get_unchecked(i);
        if (name_has(part, "_NC")) part->set_collision(FALSE);
        if (name_has(part, "_MF")) part->set_flags(FALSE);
    }
}

void ACTOR::set_shadow_flag()
{
    class DISABLE_SHADOW_CALLBACK : public FOR_EACH_OBJ_CALLBACK {
    public:
        void call(OBJ3D_BASE* obj) override
        {
            if (name_has(obj, "_NS")) obj->set_shadow(FALSE);
        }
    };
    DISABLE_SHADOW_CALLBACK callback;
    for_each_obj(&callback);
}

// ---- Hooks -----------------------------------------------------------------------

void ACTOR::on_hit(float damage, const RAY* ray, float length)
{
    take_hit(hits_invulnerable_part(ray, length), damage);
}

// A contact brings no ray to tell which part was touched, so a single invulnerable part with
// collision on shields the whole actor.
void ACTOR::on_contact(float damage, OBJ3D_BASE*) { take_hit(has_invulnerable_part(), damage); }

// Shared end of hits and contacts. A shielded one plays the OnHitInv group and events and costs no
// hit points; any other plays OnHit first and then subtracts the damage, which may lead on to die.
void ACTOR::take_hit(BOOL shielded, float damage)
{
    if (shielded) {
        unpause_group(ON_HIT_INV);
        on_hit_inv_events.fire();
        return;
    }
    unpause_group(ON_HIT);
    on_hit_events.fire();
    add_hp(-damage, FALSE);
}

void ACTOR::on_shoot()
{
    unpause_group(ON_SHOOT);
    on_shoot_events.fire();
}

void ACTOR::die()
{
    unpause_group(ON_DIE);
    on_die_events.fire();
    pause_group(ON_START);
    // The intact parts give way to the wreck: the OnStart group goes off and OnDie comes on.
    switch_group(ON_START, FALSE);
    switch_group(ON_DIE, TRUE);
    // The sequences stay in the list with no shots left; restart in reset readies them again.
    weapons.for_each([](SHOT_MNGR::SEQUENCE* s) { s->set_shots_left(0); });
    // Switching the OnDie group on may also have switched on parts whose names forbid it, so both
    // rules are applied once more.
    apply_part_name_rules();
    set_shadow_flag();
    sync_destroyed_guns();
}

// Adds or, with a negative delta, takes hit points. With hp 90, max_hp 100 and delta 25 the result
// is 100, or 115 with no_clamp. The test for death is below zero: hp 10 less 10 leaves 0 and does
// not call die.
void ACTOR::add_hp(float delta, BOOL no_clamp)
{
    hp += delta;
    if (!no_clamp && hp > max_hp) hp = max_hp;
    if (hp < 0.0f) die();
}

// ---- Invulnerable parts ----------------------------------------------------------

void ACTOR::set_invulnerable(BOOL all)
{
    // Cleared in both cases, so that switching all parts on cannot list one twice.
    invulnerable_parts.clear();
    if (!all) return;
    for (int i = 0; i < parts.get_count(); ++i) invulnerable_parts.add(parts.get_unchecked(i));
}

void ACTOR::set_part_invulnerable(ID_STRING* part, BOOL on)
{
    OBJ3D_BASE* obj = part ? find_obj(part->c_str()) : nullptr;
    if (!obj || obj->get_type() != TYPE_SIMPLE) return;
    OBJ_SIMPLE* simple = static_cast<OBJ_SIMPLE*>(obj);
    // Only drawn parts can be hit, so the set stays a subset of parts.
    if (!parts.contains(simple)) return;
    if (on) {
        invulnerable_parts.add_unique(simple);
    } else {
        invulnerable_parts.detach(simple);
    }
}

BOOL ACTOR::is_part_invulnerable(ID_STRING* part)
{
    OBJ3D_BASE* obj = part ? find_obj(part->c_str()) : nullptr;
    return obj && obj->get_type() == TYPE_SIMPLE && invulnerable_parts.contains(static_cast<OBJ_SIMPLE*>(obj));
}

// Parts with collision off are passed over, so an invulnerable part that is switched off shields
// nothing.
BOOL ACTOR::has_invulnerable_part()
{
    for (int i = 0; i < invulnerable_parts.get_count(); ++i) {
        if (invulnerable_parts.get_unchecked(i)->has_collision()) return TRUE;
    }
    return FALSE;
}

BOOL ACTOR::hits_invulnerable_part(const RAY* ray, float length)
{
    // Without a ray no part can be singled out, so one listed part is enough, whether its
    // collision is on or not.
    if (!ray) return invulnerable_parts.get_count() > 0;
    for (int i = 0; i < invulnerable_parts.get_count(); ++i) {
        OBJ_SIMPLE* part = invulnerable_parts.get_unchecked(i);
        MESH* mesh = part->get_static_mesh();
        if (!part->has_collision() || !mesh) continue;
        // Parts may be scaled: the full inverse, the direction made unit again
        // and the length taken into the part's units with it.
        D3DXMATRIX inverse;
        // A part scaled to zero has no inverse; the ray cannot be brought into its space and the
        // part is skipped.
        if (!D3DXMatrixInverse(&inverse, nullptr, part->get_world_matrix())) continue;
        RAY local;
        ray->transform_to(&local, &inverse);
        // With a unit ray and a part scaled by 2, the inverse halves the direction: scale is 0.5,
        // and a length of 10 becomes 5 in the part's own units.
        const float scale = D3DXVec3Length(&local.direction);
        if (scale <= 0.0f) continue;
        local.direction /= scale;
        if (intersect_ray_object(&local, mesh, length * scale, nullptr)) return TRUE;
    }
    return FALSE;
}

// ---- Contacts --------------------------------------------------------------------

COLL::BBOX* ACTOR::collides_with(ACTOR* other)
{
    if (!other || !collision_ || !other->has_collision()) return nullptr;
    // The boxes of the whole actors are compared first, which spares the test of each part against
    // each when they are apart.
    if (!COLL::BBOX::intersects(&box_, other->get_bbox())) return nullptr;
    for (int i = 0; i < parts.get_count(); ++i) {
        OBJ_SIMPLE* mine = parts.get_unchecked(i);
        if (!mine->has_collision()) continue;
        for (int j = 0; j < other->parts.get_count(); ++j) {
            OBJ_SIMPLE* theirs = other->parts.get_unchecked(j);
            // The first touching pair in list order ends the search, not the deepest or nearest.
            // The box returned is the other actor's own, so the caller must not keep it longer
            // than that actor.
            if (theirs->has_collision() && parts_collide(mine, theirs)) return theirs->get_bbox();
        }
    }
    return nullptr;
}

// Compares boxes only, so two parts can collide while their meshes do not touch.
BOOL ACTOR::parts_collide(OBJ_SIMPLE* a, OBJ_SIMPLE* b) { return COLL::BBOX::intersects(a->get_bbox(), b->get_bbox()); }

BOOL ACTOR::hits_collider(const COLL::BBOX* box, COLLISION_MNGR::COLLIDER* c)
{
    // The actor's own collider is passed over; otherwise it could block the place it already
    // stands in.
    if (c == &collider) return FALSE;
    if (c->kind != COLLISION_MNGR::KIND_ENEMY && c->kind != COLLISION_MNGR::KIND_LANDSCAPE_ENEMY) return FALSE;
    const OWNER_INFO* owner = c->owner;
    // Enemies and landscape enemies are actors (valid 1): their box is the collection's.
    if (!owner || owner->valid != 1 || !owner->object || !owner->object->has_collision()) return FALSE;
    return COLL::BBOX::intersects(box, static_cast<OBJ_COLLECTION*>(owner->object)->get_bbox());
}

BOOL ACTOR::is_place_free(const COLL::BBOX* box)
{
    // The walk ends when next returns null. One enemy or landscape enemy in the box settles it;
    // colliders of other kinds do not count.
    for (COLLISION_MNGR::WALK walk; COLLISION_MNGR::COLLIDER* c = walk.next();) {
        if (hits_collider(box, c)) return FALSE;
    }
    return TRUE;
}

BOOL ACTOR::can_hit(COLLISION_MNGR::COLLIDER* target, OBJ3D_BASE* emitter)
{
    if (!target || target == &collider) return FALSE;
    // A target whose object has collision off cannot be hit; one without an owner or object is
    // still put to the weapons.
    if (target->owner && target->owner->object && !target->owner->object->has_collision()) return FALSE;
    for (SHOT_MNGR::SEQUENCE* s = weapons.get_first(); s; s = weapons.get_next(s)) {
        if (s->can_hit(target, emitter)) return TRUE;
    }
    return FALSE;
}

// ---- Weapons -----------------------------------------------------------------------

void ACTOR::add_weapon(ID_STRING*, SHOT_MNGR::SEQUENCE* seq)
{
    // A sequence held already stays once in the list.
    if (!seq || weapons.index_of(seq) >= 0) return;
    weapons.add(seq);
    // Attached before the restart, so the sequence already knows its actor when it begins;
    // remove_weapon reverses this with FALSE.
    seq->attach(this, TRUE);
    seq->restart();
}

void ACTOR::remove_weapon(ID_STRING*, ID_STRING* shot_name)
{
    SHOT_MNGR::SEQUENCE* seq = shot_name ? weapons.find(shot_name->c_str()) : nullptr;
    if (!seq) return;
    seq->attach(this, FALSE);
    weapons.remove(seq, FALSE);
}

// ---- Placement and shadows -----------------------------------------------------------

void ACTOR::set_pos(const D3DXVECTOR3* pos)
{
    // Only the translation row changes, so the rotation stays. World is then copied from local,
    // which holds for an actor without a parent transform.
    local_._41 = pos->x;
    local_._42 = pos->y;
    local_._43 = pos->z;
    world_ = local_;
}

void ACTOR::render_low_shadows(const D3DXPLANE* plane)
{
    const float y = world_._42;
    if (y >= LOW_Y && y <= HIGH_Y) render_flat_shadows(plane, TRUE);
}

void ACTOR::render_high_shadows(const D3DXPLANE* plane)
{
    if (world_._42 >= HIGH_Y) render_flat_shadows(plane, TRUE);
}

void ACTOR::sync_destroyed_guns()
{
    // The destroyed gun takes over the pose of the intact one, so the wreck points where the gun
    // last aimed. Actors that lack one of the four objects are left as they are.
    OBJ3D_BASE* gunpack = find_obj("Gunpack");
    OBJ3D_BASE* gunpack_d = find_obj("Gunpack_d");
    OBJ3D_BASE* gun = find_obj("Gun");
    OBJ3D_BASE* gun_d = find_obj("Gun_d");
    if (!gunpack || !gunpack_d || !gun || !gun_d) return;
    D3DXMATRIX* matrices[4] = {gunpack->get_local_matrix(), gunpack_d->get_local_matrix(), gun->get_local_matrix(),
                               gun_d->get_local_matrix()};
    // All four matrices are checked before the first copy, so the mount and the gun are either
    // both matched or both left alone.
    for (D3DXMATRIX* m : matrices) {
        if (!m) return;
    }
    *matrices[1] = *matrices[0];
    *matrices[3] = *matrices[2];
}
