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

inline SDL_Window* to_sdl(HWND hwnd) { return reinterpret_cast<SDL_Window*>(hwnd); }
inline HWND to_hwnd(SDL_Window* w) { return reinterpret_cast<HWND>(w); }

// The record of a live window, null for a handle that is not (or no longer) one.
WINDOW_RECORD* find_window(HWND hwnd);
// A graphics device holds the window while it has a context on it (any thread):
// a destroyed window is freed only once nothing holds it.
void hold_window(SDL_Window* w);
void let_go_window(SDL_Window* w);
// Drops the queued messages of a window that is being destroyed.
void drop_queued_messages(HWND hwnd);
// Turns the SDL events gathered so far into queued messages.
void pump_sdl_events();
bool keyboard_hook_installed();

// Key table lookups shared by the event pump and the synthetic input.
int vk_from_sdl_key(SDL_Scancode scancode, SDL_Keycode keycode, DWORD* scan_code, bool* extended);
SDL_Scancode sdl_scancode_from_vk(int vk);

}  // namespace platform
