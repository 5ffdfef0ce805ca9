#pragma once
// The stand-in of the shell's cockpit, until it gets its own file. It keeps
// the real names and the calls the game and the level make; each call is noted (foundation/stand_in_calls.h). Main thread only.
#include "foundation/names.h"
#include "platform/system_messages.h"
#include "shell/ktinput_handler.h"

class ACTOR;

class COCKPIT {
public:
    static COCKPIT* get_instance();
    void create();
    void reset();
    void update();
    void destroy();
    // The vehicles' display: a flash when a hit or contact costs more than one
    // hit point, and the row of weapon-upgrade icons of each vehicle. Noted as
    // "COCKPIT::flash_player <vehicle>", "COCKPIT::add_upgrade <vehicle> <weapon>"
    // ("none" for a null one).
    void flash_player(ACTOR* vehicle);
    void add_upgrade(ACTOR* vehicle, ID_STRING* weapon);
    void remove_upgrade(ACTOR* vehicle, ID_STRING* weapon);
    void clear_upgrades(ACTOR* vehicle);
};
