#pragma once
// Stand-ins of the shell's input handler, menu manager and cockpit, until each
// gets its own file. They keep the real names and the calls the game and the
// level make; each call is noted (foundation/stand_in_calls.h). The input
// handler does route the game window's messages (see handle_message).
// Main thread only.
#include "foundation/names.h"
#include "platform/system_messages.h"

class KTINPUT_HANDLER {
public:
    // A player's named set of bindings; the stand-in keeps only the name.
    class SET {
    public:
        explicit SET(const char* name) : name_(name) {}
        virtual ~SET() = default;
        ID_STRING* get_id() { return &name_; }

    private:
        ID_STRING name_;
    };

    // Built by the game window's first message.
    static KTINPUT_HANDLER* get_instance();
    virtual ~KTINPUT_HANDLER();

    void init();     // the joystick, at game start
    void release();  // the joystick, at shutdown
    void reset();    // at every level start
    void update();   // once per frame
    // While a level loads: the default handling only. Otherwise the level sees
    // the message first (LEVEL::on_message), then the default handling.
    LRESULT handle_message(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
};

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
};

class COCKPIT {
public:
    static COCKPIT* get_instance();
    void create();
    void reset();
    void update();
    void destroy();
};
