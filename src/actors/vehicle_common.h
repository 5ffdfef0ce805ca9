#pragma once
// What the three player vehicles do alike: their weapon slots (handing out and
// taking back sequences, the weapons switch, the ammunition count, the firing
// pass), the checked numbers of their settings files and the edges of the view
// they keep inside. Main thread only.
#include "actors/player.h"
#include "actors/shot_weapons.h"
#include "foundation/list2d.h"
#include "graphics/lights.h"
#include "motion/geometry.h"
#include "world/actor.h"
#include "world/event_manager.h"

class FILE_DESC;

namespace vehicle {

// The sequence goes to the slot of that name (any case); without such a slot
// it is deleted.
void add_weapon(LIST2D<SHOT_MNGR::SLOT*>* slots, ID_STRING* slot_name, SHOT_MNGR::SEQUENCE* seq);
void remove_weapon(LIST2D<SHOT_MNGR::SLOT*>* slots, ID_STRING* slot_name, ID_STRING* shot_name);
void set_weapons_enabled(LIST2D<SHOT_MNGR::SLOT*>* slots, BOOL on);
// The shots left of that shot (any case) over the enabled slots; saturating at
// 2147483647 (an unlimited sequence counts that much alone).
int count_ammo(LIST2D<SHOT_MNGR::SLOT*>* slots, ID_STRING* shot);
// Every slot's update; the owner's shoot hook once when any of them fired.
void fire_slots(LIST2D<SHOT_MNGR::SLOT*>* slots, KTINPUT_HANDLER::SET* input, ACTOR* owner);
// Reads "CREATE_WEAPONS_SLOT"'s line into a new slot at the end of the list.
void load_slot(LIST2D<SHOT_MNGR::SLOT*>* slots, FILE_DESC* file, ACTOR* owner);

// The life rules every player vehicle follows.
// Dying: collision off, the dying state, the actor's death and the explosion;
// nothing while dying or dead.
void die(ACTOR* v, PLAYER::VEHICLE_STATE* life);
// Out of play: the actor's stop, no longer the processed actor, its upgrade
// icons gone from the cockpit.
void stop(ACTOR* v);
// A hit or contact counts only while alive; one that costs more than 1 hit
// point flashes the cockpit.
void take_hit(ACTOR* v, PLAYER::VEHICLE_STATE* life, float damage, const RAY* ray, float length);
void take_contact(ACTOR* v, PLAYER::VEHICLE_STATE* life, float damage, OBJ3D_BASE* other);

// The actor behind a collider that a vehicle may touch (a valid owner whose
// collision is on); null for any other.
ACTOR* touchable(COLLISION_MNGR::COLLIDER* c);
// Whether the actor behind a bonus collider is a bonus that vehicle v may
// collect (any other actor of that kind is not).
BOOL may_collect(ACTOR* v, ACTOR* bonus);
// A bonus collected by touch when the vehicle may take it and touches it: the
// vehicle takes the bonus's contact damage, then the bonus its own. Whether
// that was a contact.
BOOL collect(ACTOR* v, ACTOR* bonus, BOOL allowed);

// A vehicle's contact check: v is the player manager's processed actor while
// the registered colliders but its own are tried in order with touch; the
// first that reports a contact ends the walk. Whether there was one.
template <class TOUCH>
BOOL first_contact(ACTOR* v, TOUCH touch)
{
    PLAYER* player = PLAYER::get_instance();
    player->set_processed_actor(v);
    BOOL contact = FALSE;
    for (COLLISION_MNGR::WALK walk; COLLISION_MNGR::COLLIDER* c = walk.next();) {
        if (c != v->get_collider() && touch(c)) {
            contact = TRUE;
            break;
        }
    }
    // A respawn inside the walk may have named another vehicle already.
    if (player->get_processed_actor() == v) player->set_processed_actor(nullptr);
    return contact;
}

// count labelled floats that must all be finite; out keeps its values otherwise.
void read_finite(LIGHTS::DESC_READER* r, const char* item, float* out, int count);
// A value that must not be negative becomes 0, with a log line.
void not_negative(float* value, const char* who, const char* what, const char* path);

// "SETTINGS": the hook lists (each read by itself, its events resolved in
// events), then Energy (hit points and their maximum), StartOffset and
// DyingTime. who names the vehicle in the log line of a broken block.
struct SETTINGS_TARGET {
    EVENT_MNGR* events;
    EVENT_MNGR::HOLDER* const* hooks;
    int hook_count;
    float* hp;
    float* max_hp;
    D3DXVECTOR3* start_offset;
    float* dying_time;
};
void read_settings(FILE_DESC* file, const char* path, const char* who, const SETTINGS_TARGET& target);

// The inner edges of the active camera's view through pos: margin_x inside its
// left and right planes, margin_z inside its top and bottom ones. False
// without a camera.
struct VIEW_LIMITS {
    float x_min, x_max, z_min, z_max;
};
BOOL view_limits(const D3DXVECTOR3& pos, float margin_x, float margin_z, VIEW_LIMITS* out);

}  // namespace vehicle
