/*
 * Answers the cockpit's calls by writing one line of text for each into the call record; nothing
 * is drawn or computed. Callers reach the one shared object through get_instance, and it keeps no
 * state, so its methods may be called in any order. The calls that concern a vehicle or a weapon
 * turn the pointers into names first.
 */
#include "shell/shell_stand_ins.h"

#include <string>

#include "foundation/exit_trace.h"
#include "foundation/stand_in_calls.h"
#include "shell/game.h"
#include "platform/system_window.h"
#include "world/actor.h"
#include "world/level.h"
#include "world/world_stand_ins.h"

COCKPIT* COCKPIT::get_instance()
{
    static COCKPIT instance;
    return &instance;
}

void COCKPIT::create() { STAND_IN::record("COCKPIT::create"); }
void COCKPIT::reset() { STAND_IN::record("COCKPIT::reset"); }
void COCKPIT::update() { STAND_IN::record("COCKPIT::update"); }
void COCKPIT::destroy() { STAND_IN::record("COCKPIT::destroy"); }

namespace {

std::string name_of(ACTOR* vehicle) { return vehicle ? vehicle->get_id()->c_str() : "none"; }
std::string name_of(ID_STRING* weapon) { return weapon ? weapon->c_str() : "none"; }

}  // namespace

// The joined string is a temporary, so its c_str pointer is good only until this statement ends.
void COCKPIT::flash_player(ACTOR* vehicle) { STAND_IN::record(("COCKPIT::flash_player " + name_of(vehicle)).c_str()); }

void COCKPIT::add_upgrade(ACTOR* vehicle, ID_STRING* weapon)
{
    STAND_IN::record(("COCKPIT::add_upgrade " + name_of(vehicle) + " " + name_of(weapon)).c_str());
}

void COCKPIT::remove_upgrade(ACTOR* vehicle, ID_STRING* weapon)
{
    STAND_IN::record(("COCKPIT::remove_upgrade " + name_of(vehicle) + " " + name_of(weapon)).c_str());
}

void COCKPIT::clear_upgrades(ACTOR* vehicle)
{
    STAND_IN::record(("COCKPIT::clear_upgrades " + name_of(vehicle)).c_str());
}
