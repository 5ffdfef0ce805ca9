#include "shell/shell_stand_ins.h"

#include <string>

#include "foundation/exit_trace.h"
#include "foundation/stand_in_calls.h"
#include "shell/game.h"
#include "platform/system_window.h"
#include "world/actor.h"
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
