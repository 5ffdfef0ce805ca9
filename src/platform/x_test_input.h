#pragma once
// Input from outside a program, as a user at the X display gives it: find a
// window of another process by its title and click into it or type, through the
// X server's test extension. For tests that start the programs as processes.
#include "platform/win_types.h"

namespace platform {

// The outer rectangle (screen pixels) of the first mapped top-level window whose
// title is `title`, waiting up to `timeout_ms` for it to appear.
bool find_x_window(const char* title, RECT* out, int timeout_ms);
// Moves the pointer to the screen position and clicks the left button.
bool x_click(int x, int y);
// Presses and releases a key named as X names it ("Escape", "Return", "space").
bool x_key(const char* keysym_name);

}  // namespace platform
