/*
 * Records key, button and pointer state from window messages, then passes each one to its virtual
 * handler. The state is stored before the call, so an overriding handler already sees the new
 * value.
 */
#include "foundation/input_handler.h"

#include "platform/system_window.h"

void INPUT_HANDLER::on_close(WPARAM, LPARAM) { platform::post_quit_message(0); }

// Unlike keys and buttons, this flag is stored in the handler itself, so an override must call
// this one to keep app_active current.
void INPUT_HANDLER::on_activate_app(WPARAM wparam, LPARAM) { app_active = static_cast<BOOL>(wparam); }

LRESULT INPUT_HANDLER::handle_message(HWND hwnd, UINT msg, WPARAM w, LPARAM l)
{
    switch (msg) {
    case WM_CLOSE: on_close(w, l); break;
    case WM_ACTIVATEAPP: on_activate_app(w, l); break;
    // The mask keeps the index inside the 256 entries and matches the one in is_key_down.
    case WM_KEYDOWN: keys[w & 255] = 1; on_key_down(w, l); break;
    case WM_KEYUP: keys[w & 255] = 0; on_key_up(w, l); break;
    case WM_MOUSEMOVE:
        mouse_x = LOWORD(static_cast<uintptr_t>(l));
        mouse_y = HIWORD(static_cast<uintptr_t>(l));
        on_mouse_move(w, l);
        break;
    case WM_LBUTTONDOWN: left_down = 1; on_lbutton_down(w, l); break;
    case WM_LBUTTONUP: left_down = 0; on_lbutton_up(w, l); break;
    case WM_RBUTTONDOWN: right_down = 1; on_rbutton_down(w, l); break;
    case WM_RBUTTONUP: right_down = 0; on_rbutton_up(w, l); break;
    case WM_MBUTTONDOWN: middle_down = 1; on_mbutton_down(w, l); break;
    case WM_MBUTTONUP: middle_down = 0; on_mbutton_up(w, l); break;
    default: return platform::def_window_proc(hwnd, msg, w, l);
    }
    return 0;
}
