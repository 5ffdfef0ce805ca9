#pragma once
// The game's windows and their message queue, over SDL. A window handle is
// never given twice in a run, so a handle kept past its window reaches nothing;
// game windows are made with OpenGL support so the device layer can make its
// context on them. Every function is for the main
// thread, except post_message, which any thread may call.
//
// Rectangles: the client area is the drawable part; the window rectangle adds the
// frame the desktop puts around it (none on a bare X server). Sizes passed to
// create_window and set_window_pos are outer sizes, as the game's window classes
// expect; they size the client area themselves.
#include "platform/system_messages.h"

namespace platform {

// Starts SDL's video subsystem once; later calls answer the first result.
bool sdl_init_video();

// Creates a window; `proc` receives its messages. WM_CREATE is sent to `proc`
// before the call returns, with `create_param` as lparam. The window starts
// hidden unless `style` has WS_VISIBLE. WS_POPUP gives a window without frame,
// WS_POPUP | WS_MAXIMIZE a full-screen one. Null (and a log line) on failure.
HWND create_window(const char* title, int x, int y, int w, int h, DWORD style, HWND parent,
                   WNDPROC proc, void* create_param);
// Sends WM_DESTROY, then drops the window and its queued messages. The SDL
// window is only hidden until release_destroyed_windows, which frees the
// destroyed windows that no graphics device holds a context on; the message
// pump (peek_message) calls it before it looks at the queue, so a program
// without a renderer (the launcher) frees them too.
void destroy_window(HWND hwnd);
void release_destroyed_windows();
// Destroyed windows not freed yet (a device still holds them, or no pump ran).
int destroyed_windows_kept();
bool is_window(HWND hwnd);

intptr_t get_window_user_data(HWND hwnd);
void set_window_user_data(HWND hwnd, intptr_t data);
WNDPROC get_window_proc(HWND hwnd);
WNDPROC set_window_proc(HWND hwnd, WNDPROC proc);  // the previous procedure
// Calls `proc` (the default handling when it is null).
LRESULT call_window_proc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
// Calls the window's procedure at once; 0 and a log line for a window that is gone.
LRESULT send_message(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

bool get_client_rect(HWND hwnd, RECT* out);  // left and top 0
bool get_window_rect(HWND hwnd, RECT* out);  // screen coordinates, frame included
bool client_to_screen(HWND hwnd, POINT* p);
bool screen_to_client(HWND hwnd, POINT* p);
bool get_desktop_rect(RECT* out);
// Moves and sizes by the outer rectangle (flags SWP_*); sends WM_MOVE and WM_SIZE
// to the window's procedure when they change.
bool set_window_pos(HWND hwnd, int x, int y, int w, int h, UINT flags);
bool show_window(HWND hwnd, int cmd);  // sends WM_SHOWWINDOW
void update_window(HWND hwnd);         // sends WM_PAINT
bool set_window_text(HWND hwnd, const char* text);
bool set_focus(HWND hwnd);
bool has_focus(HWND hwnd);
// True once the window has lost the focus, until it gets it back (and for a
// window that is gone).
bool is_in_background(HWND hwnd);
bool is_window_enabled(HWND hwnd);
bool set_window_fullscreen(HWND hwnd, bool fullscreen);
HWND set_parent(HWND child, HWND parent);  // the previous parent

bool set_scroll_info(HWND hwnd, int bar, const SCROLL_INFO* info);
bool get_scroll_info(HWND hwnd, int bar, SCROLL_INFO* info);

// The message queue of the main thread. peek_message first takes what SDL has
// gathered; a window close request becomes WM_CLOSE. WM_QUIT comes out only when
// nothing else waits. `filter` null takes messages of every window; min = max = 0
// takes every id.
bool peek_message(MSG* out, HWND filter, UINT min, UINT max, UINT remove);
// From now on SIGINT and SIGTERM (Ctrl+C in a terminal, a desktop logout) are
// a close request of hwnd: the next peek_message queues WM_CLOSE for it. A null
// window keeps the request for the window given next. A second signal before
// the request was taken ends the process as the signal would.
void close_on_termination_signals(HWND hwnd);
// True while keyboard or mouse messages wait in the queue.
bool get_input_state();
// Posts WM_CHAR (single Windows-1252 bytes, or 8, 9, 13, 27) for a key press taken
// from the queue; false when the message makes no character.
bool translate_message(const MSG* msg);
LRESULT dispatch_message(const MSG* msg);
// Any id; a null window posts to the thread. False and a log line for a window
// that is gone.
bool post_message(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
void post_quit_message(int exit_code);
// Text typed as UTF-8 in the single bytes of Windows-1252; a character it has no
// byte for becomes '?'. Answers the number of bytes written.
int utf8_to_cp1252(const char* text, char* out, int out_size);
// As the system's default: WM_CLOSE destroys the window; Alt+F4 (WM_SYSKEYDOWN
// of VK_F4 with the Alt bit) posts WM_SYSCOMMAND SC_CLOSE to the top-level
// window, and SC_CLOSE sends it WM_CLOSE. Everything answers 0.
LRESULT def_window_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

// One low-level keyboard hook at a time. While one is installed the focused game
// window grabs the keyboard, so Alt and the Super key stay with the game.
HHOOK set_keyboard_hook(HOOKPROC proc);
bool remove_keyboard_hook(HHOOK hook);
LRESULT call_next_hook(HHOOK hook, int code, WPARAM wparam, LPARAM lparam);

// The cursor's display counter: +1 or -1 per call, the cursor shows while it is
// not negative; answers the new value. Starts at 0.
int show_cursor(BOOL show);
bool get_cursor_pos(POINT* screen);
bool set_cursor_pos(int screen_x, int screen_y);
// Warps within a window's client area.
bool warp_cursor(HWND hwnd, int x, int y);

// Synthetic input, fed through SDL's event queue exactly as the devices' events
// (for tests and tools). `text` is the UTF-8 text the key types, or null.
bool inject_key(HWND hwnd, int vk, bool down, bool repeat, const char* text);
bool inject_mouse_move(HWND hwnd, int x, int y);
bool inject_mouse_button(HWND hwnd, int button, bool down, int x, int y);  // 1 left, 2 middle, 3 right
bool inject_close_request(HWND hwnd);
bool inject_focus(HWND hwnd, bool gained);
// From now on (while `on`) the queue takes the keyboard, text, mouse, focus,
// pointer and close events of the synthetic input only: the display's own are
// dropped unread. Every other window event and the termination signals still come.
void take_only_synthetic_input(bool on);
// Tests: while false, the synthetic input leaves no mark, so its events stand
// for the display's own.
void mark_synthetic_input_for_tests(bool mark);

}  // namespace platform
