#pragma once
// The stand-in of the shell's menu manager, until it gets its own file. It
// keeps the real names and the calls the game and the level make; each call is
// noted (foundation/stand_in_calls.h). Main thread only.
#include "foundation/names.h"
#include "platform/system_messages.h"
#include "shell/ktinput_handler.h"

class MENU_MNGR {
public:
    static MENU_MNGR* get_instance();
    void init();
    void reset();
    void update();
    void release();
    // Notes the name ("none" for a null one); no menu opens.
    void set_menu(const char* name);
    void render_bounding_box();
    // No menu is ever open, unless a test says so.
    BOOL is_menu_open() const { return open_for_tests_; }
    // The default handling (the real manager hands menus their messages).
    LRESULT handle_message(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
    void set_open_for_tests(BOOL open) { open_for_tests_ = open; }

private:
    BOOL open_for_tests_ = FALSE;
};
