#pragma once
// Window messages turned into held keys, mouse buttons and the mouse position,
// with one virtual handler per kind of message. The game's own handler derives
// from it; the game window hands it every message. Main thread only.
#include "platform/system_messages.h"

class INPUT_HANDLER {
public:
    INPUT_HANDLER() = default;

    virtual void on_close(WPARAM wparam, LPARAM lparam);  // posts the quit message
    virtual void on_mouse_move(WPARAM wparam, LPARAM lparam) {}
    virtual void on_lbutton_down(WPARAM wparam, LPARAM lparam) {}
    virtual void on_lbutton_up(WPARAM wparam, LPARAM lparam) {}
    virtual void on_rbutton_down(WPARAM wparam, LPARAM lparam) {}
    virtual void on_rbutton_up(WPARAM wparam, LPARAM lparam) {}
    virtual void on_mbutton_down(WPARAM wparam, LPARAM lparam) {}
    virtual void on_mbutton_up(WPARAM wparam, LPARAM lparam) {}
    virtual void on_key_down(WPARAM wparam, LPARAM lparam) {}
    virtual void on_key_up(WPARAM wparam, LPARAM lparam) {}
    virtual void on_activate_app(WPARAM wparam, LPARAM lparam);  // stores the active flag
    virtual ~INPUT_HANDLER() = default;
    // Updates the state, then calls the handler; 0 for the messages it handles,
    // the default handling for the rest.
    virtual LRESULT handle_message(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

    BYTE is_key_down(int vk) const { return keys[vk & 255]; }

protected:
    BYTE keys[256] = {};
    BOOL left_down = 0;
    BOOL right_down = 0;
    BOOL middle_down = 0;
    int mouse_x = 0;  // client coordinates as unsigned 16-bit values
    int mouse_y = 0;
    BOOL app_active = 1;
};
