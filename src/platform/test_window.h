#pragma once
// Windows for tests and benchmarks, made the way the game's window layer makes
// them (an SDL window for OpenGL), whose handle the graphics device takes, so
// device tests need no message queue and no SDL header. Call
// kt_test::ensure_display first.
#include "platform/win_types.h"

namespace platform {

// Null (one log line) when no window can be made.
HWND create_test_window(int width, int height);
void destroy_test_window(HWND window);
// Resizes the window (the device's back buffer keeps its own size).
void resize_test_window(HWND window, int width, int height);

}  // namespace platform
