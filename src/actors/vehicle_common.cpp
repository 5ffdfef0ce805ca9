// The player vehicles' shared weapon, settings and view helpers.
#include "actors/vehicle_common.h"

#include <algorithm>
#include <cmath>

#include "actors/bonus_manager.h"
#include "actors/enemy_manager.h"
#include "foundation/file_desc.h"
#include "foundation/log_file.h"
#include "foundation/memory.h"
#include "graphics/camera.h"
#include "graphics/d3d_renderer.h"
#include "shell/cockpit.h"
#include "world/actor.h"

namespace vehicle {

namespace {

// Where a horizontal ray from pos along dir meets the plane; (0, 0, 0) when it
// runs along it.
D3DXVECTOR3 cut(const D3DXVECTOR3& pos, const D3DXVECTOR3& dir, const PLANE* plane)
{
    RAY ray;
    ray.origin = pos;
    ray.direction = dir;
    float t = 0.0f;
    if (!RAY::intersect_plane(&ray, plane, &t)) return D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    return pos + dir * t;
}

SHOT_MNGR::SLOT* find_slot(LIST2D<SHOT_MNGR::SLOT*>* slots, ID_STRING* name)
{
    // A null name finds no slot, so add_weapon then deletes its sequence and remove_weapon does
    // nothing.
    return name ? slots->find(name->c_str()) : nullptr;
}

}  // namespace

void add_weapon(LIST2D<SHOT_MNGR::SLOT*>* slots, ID_STRING* slot_name, SHOT_MNGR::SEQUENCE* seq)
{
    if (SHOT_MNGR::SLOT* slot = find_slot(slots, slot_name)) {
        // The caller gives seq up in either case: it is handed to the slot here or deleted below,
        // so it must not be deleted again after this call.
        slot->add_sequence(seq);
    } else {
        delete seq;
    }
}

void remove_weapon(LIST2D<SHOT_MNGR::SLOT*>* slots, ID_STRING* slot_name, ID_STRING* shot_name)
{
    if (SHOT_MNGR::SLOT* slot = find_slot(slots, slot_name)) slot->remove_sequence(shot_name);
}

void set_weapons_enabled(LIST2D<SHOT_MNGR::SLOT*>* slots, BOOL on)
{
    // The switch is set on the slots, not on their sequences, and count_ammo and the slots' own
    // state follow from it.
    slots->for_each([on](SHOT_MNGR::SLOT* slot) { slot->set_enabled(on); });
}

int count_ammo(LIST2D<SHOT_MNGR::SLOT*>* slots, ID_STRING* shot)
{
    if (!shot) return 0;
    // Two unlimited sequences would overflow an int: the sum saturates.
    long long sum = 0;
    for (SHOT_MNGR::SLOT* slot = slots->get_first(); slot; slot = slots->get_next(slot)) {
        // A switched-off slot keeps its sequences but adds nothing, so the same weapons can count
        // 0 now and their full number once enabled again.
        if (!slot->is_enabled()) continue;
        LIST2D<SHOT_MNGR::SEQUENCE*>* seqs = slot->get_sequences();
        for (SHOT_MNGR::SEQUENCE* s = seqs->get_first(); s; s = seqs->get_next(s)) {
            const ID_STRING* name = s->get_id();
            if (name && str_equal(name->c_str(), shot->c_str())) sum += s->get_shots_left();
        }
    }
    // The cap is applied once, after the whole walk: an unlimited sequence plus one with 50 shots
    // sums to 2147483697 in the long long and comes back as 2147483647.
    return static_cast<int>(std::min<long long>(sum, SHOT_MNGR::SEQUENCE::UNLIMITED));
}

void fire_slots(LIST2D<SHOT_MNGR::SLOT*>* slots, KTINPUT_HANDLER::SET* input, ACTOR* owner)
{
    int fired = 0;
    // All slots share one counter, and the owner's hook waits for the end of the walk, so two
    // slots firing in the same pass still give one on_shoot.
    for (SHOT_MNGR::SLOT* slot = slots->get_first(); slot; slot = slots->get_next(slot)) slot->update(input, &fired);
    if (fired) owner->on_shoot();
}

void load_slot(LIST2D<SHOT_MNGR::SLOT*>* slots, FILE_DESC* file, ACTOR* owner)
{
    auto* slot = NEW SHOT_MNGR::SLOT;
    // Without memory the slot's line stays unread in the file and the list is unchanged.
    if (!slot) return;
    slot->load(file, owner);
    slots->add(slot);
}

void die(ACTOR* v, PLAYER::VEHICLE_STATE* life)
{
    const int state = life->get_state();
    // This guard keeps a second fatal hit from running the actor's death and the explosion sound
    // again.
    if (state == PLAYER::VEHICLE_STATE::DYING || state == PLAYER::VEHICLE_STATE::DEAD) return;
    v->set_collision(FALSE);
    // The state changes before the actor's death runs, so a die that comes back here from inside
    // it returns at the guard above.
    life->set_state(PLAYER::VEHICLE_STATE::DYING);
    // The qualified name runs ACTOR's own die; an unqualified call could enter a vehicle's
    // override and lead back here, where the state is already DYING.
    v->ACTOR::die();
    PLAYER::get_instance()->play_explosion_sound();
}

void stop(ACTOR* v)
{
    v->ACTOR::stop();
    PLAYER* player = PLAYER::get_instance();
    // The mark is cleared only when it names this vehicle, so stopping one vehicle does not
    // disturb another that is being processed.
    if (player->get_processed_actor() == v) player->set_processed_actor(nullptr);
    COCKPIT::get_instance()->clear_upgrades(v);
}

namespace {

// A hit or contact that costs more hit points than this flashes the display.
constexpr float FLASH_DAMAGE = 1.0f;

void flash_if_hurt(ACTOR* v, float hp_before)
{
    // The test uses the hit points really lost, not the damage passed in: from 10 to 9 there is no
    // flash, from 10 to 8.5 there is. As the difference is absolute, a gain of more than 1 would
    // flash too.
    if (std::fabs(v->get_hp() - hp_before) > FLASH_DAMAGE) COCKPIT::get_instance()->flash_player(v);
}

}  // namespace

void take_hit(ACTOR* v, PLAYER::VEHICLE_STATE* life, float damage, const RAY* ray, float length)
{
    if (life->get_state() != PLAYER::VEHICLE_STATE::ALIVE) return;
    const float before = v->get_hp();
    v->ACTOR::on_hit(damage, ray, length);
    flash_if_hurt(v, before);
}

void take_contact(ACTOR* v, PLAYER::VEHICLE_STATE* life, float damage, OBJ3D_BASE* other)
{
    if (life->get_state() != PLAYER::VEHICLE_STATE::ALIVE) return;
    const float before = v->get_hp();
    // A dying enemy's wreck costs nothing.
    if (ENEMY_MNGR::is_dead_enemy(other)) damage = 0.0f;
    // A contact with a dead enemy still reaches the actor, with damage 0, instead of being
    // dropped.
    v->ACTOR::on_contact(damage, other);
    flash_if_hurt(v, before);
}

ACTOR* touchable(COLLISION_MNGR::COLLIDER* c)
{
    const OWNER_INFO* owner = c->owner;
    // Enemies, landscape objects and bonuses are actors.
    if (!owner || owner->valid != 1 || !owner->object || !owner->object->has_collision()) return nullptr;
    // static_cast checks nothing at run time, so a new kind of collider owner that is not an ACTOR
    // has to be turned away before this line.
    return static_cast<ACTOR*>(owner->object);
}

BOOL may_collect(ACTOR* v, ACTOR* bonus)
{
    const BONUS_MNGR::BONUS* b = BONUS_MNGR::as_bonus(bonus);
    return b && b->is_collectable_by(v);
}

BOOL collect(ACTOR* v, ACTOR* bonus, BOOL allowed)
{
    if (!allowed || !v->collides_with(bonus)) return FALSE;
    // These calls are not qualified with ACTOR, unlike the one in take_contact, so a vehicle's own
    // on_contact rules apply to the bonus as well.
    v->on_contact(bonus->get_contact_damage(), bonus);
    bonus->on_contact(bonus->get_contact_damage_taken(), v);
    return TRUE;
}

void read_finite(LIGHTS::DESC_READER* r, const char* item, float* out, int count)
{
    // The buffer holds three floats, so count must lie between 0 and 3; read_settings passes 1 or
    // 3.
    float values[3];
    if (!r->floats(item, values, count)) return;
    for (int i = 0; i < count; ++i) {
        // All values are tested before any is copied: if the second of three is not finite, out
        // keeps all three old values, not a mix of old and new.
        if (!std::isfinite(values[i])) {
            r->fail(item);
            return;
        }
    }
    std::copy(values, values + count, out);
}

void not_negative(float* value, const char* who, const char* what, const char* path)
{
    // A NaN fails this comparison too and ends up as 0, while any value from 0 upwards is left
    // alone.
    if (*value >= 0.0f) return;
    log_printf("%s: %s: the %s %g is negative; it is taken as 0", who, path, what, *value);
    *value = 0.0f;
}

void read_settings(FILE_DESC* file, const char* path, const char* who, const SETTINGS_TARGET& target)
{
    // The hook lists stand before the numbers in the block, so they have to be read first from the
    // shared file position.
    for (int i = 0; i < target.hook_count; ++i) target.hooks[i]->load(file, target.events);
    LIGHTS::DESC_READER r(file, path);
    // Starting from the old maximum gives a broken Energy item a usable value: with a maximum of
    // 100 and 40 hit points left, both end up at 100.
    float energy = *target.max_hp;
    read_finite(&r, "Energy", &energy, 1);
    *target.hp = *target.max_hp = energy;
    // The three values are written through the address of x, which relies on x, y and z lying next
    // to each other in D3DXVECTOR3.
    read_finite(&r, "StartOffset", &target.start_offset->x, 3);
    read_finite(&r, "DyingTime", target.dying_time, 1);
    r.report(who, "the vehicle keeps the values read before");
}

BOOL view_limits(const D3DXVECTOR3& pos, float margin_x, float margin_z, VIEW_LIMITS* out)
{
    const CAMERA* camera = D3D_RENDERER::get_instance()->get_camera();
    // On this path out is not written, so a caller must test the result before using the limits.
    if (!camera) return FALSE;
    const PLANE* planes = camera->get_frustum()->planes;
    // With pos.x at 10, a left plane crossed at x = -50 and a margin of 5, the ray runs 60 units
    // and x_min is -45. A ray that misses its plane gives 0 from cut, and the limit is then the
    // margin alone.
    out->x_min = cut(pos, D3DXVECTOR3(-1, 0, 0), &planes[FRUSTUM::LEFT]).x + margin_x;
    out->x_max = cut(pos, D3DXVECTOR3(1, 0, 0), &planes[FRUSTUM::RIGHT]).x - margin_x;
    out->z_max = cut(pos, D3DXVECTOR3(0, 0, 1), &planes[FRUSTUM::TOP]).z - margin_z;
    out->z_min = cut(pos, D3DXVECTOR3(0, 0, -1), &planes[FRUSTUM::BOTTOM]).z + margin_z;
    return TRUE;
}

}  // namespace vehicle
