#pragma once
// The player vehicles as the player manager builds them (PLAYER::make_vehicle):
// the helicopter (actors/heli.h), and stand-ins of the jeep and the boat until
// each gets its own file: actors with a player vehicle's life state, start
// place, death and respawn, and nothing of driving, firing or touching. Their
// weapon switch, ammunition and contact check note each call
// (foundation/stand_in_calls.h). Main thread only.
#include <functional>

#include "actors/heli.h"
#include "actors/player.h"
#include "world/actor.h"

class PLAYER_VEHICLE_STAND_IN : public ACTOR {
public:
    explicit PLAYER_VEHICLE_STAND_IN(PLAYER::VEHICLE kind);

    // Reads no settings file.
    BOOL load_settings() override { return TRUE; }
    // Its start place beside the scroll position, the life state spawning.
    void reset() override;
    // The life state; once dead: stopped, and its player's next life.
    void update(const D3DXMATRIX* parent_world) override;
    void stop() override;
    // Dying, with the explosion; nothing while dying or dead.
    void die() override;
    // Marks itself as the vehicle in its contact check for the duration.
    void check_collisions();
    void set_weapons_enabled(BOOL on);
    int get_ammo(ID_STRING* shot);

    PLAYER::VEHICLE get_kind() const { return kind_; }
    PLAYER::VEHICLE_STATE* get_life_state() { return &life_; }
    int get_contact_checks() const { return contact_checks_; }

    // What a vehicle's own events would run inside its reset ("OnStart") and
    // inside its contact check (a bonus's events); tests set them.
    static inline std::function<void(PLAYER_VEHICLE_STAND_IN*)> on_reset_for_tests;
    static inline std::function<void(PLAYER_VEHICLE_STAND_IN*)> on_contact_check_for_tests;

private:
    PLAYER::VEHICLE kind_;
    PLAYER::VEHICLE_STATE life_;
    int contact_checks_ = 0;
};

class PLAYER::JEEP : public PLAYER_VEHICLE_STAND_IN {
public:
    JEEP() : PLAYER_VEHICLE_STAND_IN(JEEP_VEHICLE) {}
};

class PLAYER::BOAT : public PLAYER_VEHICLE_STAND_IN {
public:
    BOAT() : PLAYER_VEHICLE_STAND_IN(BOAT_VEHICLE) {}
};
