#include "actors/player_vehicles.h"

#include <string>

#include "foundation/memory.h"
#include "foundation/stand_in_calls.h"
#include "world/level.h"

namespace {

constexpr const char* NAMES[] = {"PLAYER::JEEP", "PLAYER::HELI", "PLAYER::BOAT"};
// Where the jeep and the boat start, from the scroll position.
const D3DXVECTOR3 START_OFFSET(5.0f, 0.0f, 0.0f);

}  // namespace

void PLAYER::make_vehicle(VEHICLE kind)
{
    STAND_IN::record((std::string("PLAYER::make_vehicle ") + NAMES[kind]).c_str());
    switch (kind) {
    case JEEP_VEHICLE: jeep_ = NEW JEEP; break;
    case HELI_VEHICLE: heli_ = NEW HELI; break;
    case BOAT_VEHICLE: boat_ = NEW BOAT; break;
    }
}

PLAYER_VEHICLE_STAND_IN::PLAYER_VEHICLE_STAND_IN(PLAYER::VEHICLE kind) : kind_(kind)
{
    owner_info.valid = 1;
    owner_info.object = this;
    collider.kind = COLLISION_MNGR::KIND_JEEP_BOAT;
}

void PLAYER_VEHICLE_STAND_IN::reset()
{
    D3DXVECTOR3 pos;
    LEVEL::get_instance()->get_scroll_pos(&pos);
    pos += START_OFFSET;
    set_pos(&pos);
    // Where the start events run: before the actor's reset registers the collider.
    if (on_reset_for_tests) on_reset_for_tests(this);
    ACTOR::reset();
    life_.set_state(PLAYER::VEHICLE_STATE::SPAWNING);
}

void PLAYER_VEHICLE_STAND_IN::update(const D3DXMATRIX* parent_world)
{
    STAND_IN::record((std::string(NAMES[kind_]) + "::update").c_str());
    life_.update();
    if (life_.get_state() == PLAYER::VEHICLE_STATE::DEAD) {
        stop();
        PLAYER::get_instance()->next_life_jeep(TRUE);
        return;  // this object may be replaced by now
    }
    ACTOR::update(parent_world);
}

void PLAYER_VEHICLE_STAND_IN::stop()
{
    PLAYER* player = PLAYER::get_instance();
    if (player->get_processed_actor() == this) player->set_processed_actor(nullptr);
    ACTOR::stop();
}

void PLAYER_VEHICLE_STAND_IN::die()
{
    const int state = life_.get_state();
    if (state == PLAYER::VEHICLE_STATE::DYING || state == PLAYER::VEHICLE_STATE::DEAD) return;
    life_.set_state(PLAYER::VEHICLE_STATE::DYING);
    PLAYER::get_instance()->play_explosion_sound();
    ACTOR::die();
}

void PLAYER_VEHICLE_STAND_IN::check_collisions()
{
    STAND_IN::record((std::string(NAMES[kind_]) + "::check_collisions").c_str());
    PLAYER* player = PLAYER::get_instance();
    player->set_processed_actor(this);
    if (on_contact_check_for_tests) on_contact_check_for_tests(this);
    ++contact_checks_;
    if (player->get_processed_actor() == this) player->set_processed_actor(nullptr);
}

void PLAYER_VEHICLE_STAND_IN::set_weapons_enabled(BOOL on)
{
    STAND_IN::record((std::string(NAMES[kind_]) + "::set_weapons_enabled " + (on ? "1" : "0")).c_str());
}

int PLAYER_VEHICLE_STAND_IN::get_ammo(ID_STRING* shot)
{
    STAND_IN::record((std::string(NAMES[kind_]) + "::get_ammo " + (shot ? shot->c_str() : "none")).c_str());
    return 0;
}
