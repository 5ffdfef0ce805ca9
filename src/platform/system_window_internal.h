#pragma once
// Shared between the window and the queue halves of the window layer; never
// included above src/platform.
#include <SDL.h>

#include "platform/system_messages.h"

namespace platform {

struct WINDOW_RECORD {
    SDL_Window* sdl = nullptr;
    WNDPROC proc = nullptr;
    intptr_t user_data = 0;
    DWORD style = 0;
    HWND parent = nullptr;
    SCROLL_INFO scroll[2] = {};
    bool visible = false;
    bool background = false;  // lost the focus and not regained it
};

// A window handle is a number of its own, never given twice in a run, so a
// handle kept past its window's end reaches nothing, even once SDL makes a new
// window at the freed one's address.

// The record of a live window, null for a handle that is not (or no longer) one.
WINDOW_RECORD* find_window(HWND hwnd);
// The handle of the live window on an SDL window, null for none (a destroyed
// window that a device still holds included).
HWND find_window_handle(SDL_Window* w);
// An SDL window for OpenGL that asks for the depth and stencil buffers the
// game's settings name (24 and 8 bits), so that the device can draw into the
// window itself; a display without them gives its defaults. Null on failure.
SDL_Window* create_gl_window(const char* title, int x, int y, int w, int h, Uint32 flags);
// The SDL window a graphics device draws into: a live window's, or a bare
// window's (below). Null for any other handle.
SDL_Window* sdl_window_of(HWND hwnd);
// Windows made straight on SDL (tests and benchmarks) get a handle too, which
// only the device layer takes: it is no window of the message queue.
HWND adopt_bare_window(SDL_Window* w);
// The bare window's SDL window, which the caller destroys; null for any other handle.
SDL_Window* forget_bare_window(HWND hwnd);
// A graphics device holds the window while it has a context on it (any thread):
// a destroyed window is freed only once nothing holds it.
void hold_window(SDL_Window* w);
void let_go_window(SDL_Window* w);
// Drops the queued messages of a window that is being destroyed.
void drop_queued_messages(HWND hwnd);
// Turns the SDL events gathered so far into queued messages.
void pump_sdl_events();
bool keyboard_hook_installed();

// The mark the synthetic input leaves on its events (in fields SDL leaves
// alone), so that a run that takes only synthetic input can tell them apart.
constexpr Uint8 SYNTHETIC_MARK = 0x4B;
constexpr Uint32 SYNTHETIC_MOUSE_ID = 0x4B54;

// A synthetic pointer event moves the cursor as a device's does: from its
// pump on, the cursor position answers this screen point (until the display's
// own pointer moves, which counts only while the display's input is taken).
void move_cursor_synthetically(POINT screen);
// Whether only the synthetic input is taken (take_only_synthetic_input).
bool takes_only_synthetic_input();

// Key table lookups shared by the event pump and the synthetic input.
int vk_from_sdl_key(SDL_Scancode scancode, SDL_Keycode keycode, DWORD* scan_code, bool* extended);
SDL_Scancode sdl_scancode_from_vk(int vk);

}  // namespace platform
