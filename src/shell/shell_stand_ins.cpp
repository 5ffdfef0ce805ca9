#include "shell/shell_stand_ins.h"

#include <string>

#include "foundation/exit_trace.h"
#include "foundation/stand_in_calls.h"
#include "shell/game.h"
#include "platform/system_window.h"
#include "world/level.h"
#include "world/world_stand_ins.h"

MENU_MNGR* MENU_MNGR::get_instance()
{
    static MENU_MNGR instance;
    return &instance;
}

void MENU_MNGR::init() { STAND_IN::record("MENU_MNGR::init"); }
void MENU_MNGR::reset() { STAND_IN::record("MENU_MNGR::reset"); }
void MENU_MNGR::update() { STAND_IN::record("MENU_MNGR::update"); }
void MENU_MNGR::release() { STAND_IN::record("MENU_MNGR::release"); }
void MENU_MNGR::render_bounding_box() { STAND_IN::record("MENU_MNGR::render_bounding_box"); }

LRESULT MENU_MNGR::handle_message(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    return platform::def_window_proc(hwnd, msg, wparam, lparam);
}

void MENU_MNGR::set_menu(const char* name)
{
    STAND_IN::record((std::string("MENU_MNGR::set_menu ") + (name ? name : "none")).c_str());
}

COCKPIT* COCKPIT::get_instance()
{
    static COCKPIT instance;
    return &instance;
}

void COCKPIT::create() { STAND_IN::record("COCKPIT::create"); }
void COCKPIT::reset() { STAND_IN::record("COCKPIT::reset"); }
void COCKPIT::update() { STAND_IN::record("COCKPIT::update"); }
void COCKPIT::destroy() { STAND_IN::record("COCKPIT::destroy"); }
void COCKPIT::add_upgrade(ACTOR*, const char* shot)
{
    STAND_IN::record((std::string("COCKPIT::add_upgrade ") + (shot ? shot : "")).c_str());
}
void COCKPIT::remove_upgrade(ACTOR*, const char* shot)
{
    STAND_IN::record((std::string("COCKPIT::remove_upgrade ") + (shot ? shot : "")).c_str());
}
