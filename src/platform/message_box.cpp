/*
 * Passes each box to the observer, if set, then either to the sink, which ends the call, or to the
 * log and the screen. One mutex guards both callbacks.
 */
#include "platform/message_box.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/log_hook.h"

namespace {
std::mutex g_sink_mutex;
MESSAGE_BOX_SINK g_sink;
MESSAGE_BOX_OBSERVER g_observer = nullptr;

bool headless()
{
    const char* h = std::getenv("KT_HEADLESS");
    // A value starting with 0 counts as unset, and the display variables then decide.
    if (h && *h && *h != '0') {
        return true;
    }
    const char* d = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return !(d && *d) && !(w && *w);
}
}  // namespace

void set_message_box_sink(MESSAGE_BOX_SINK sink)
{
    std::lock_guard<std::mutex> lock(g_sink_mutex);
    g_sink = std::move(sink);
}

void set_message_box_observer(MESSAGE_BOX_OBSERVER observer)
{
    std::lock_guard<std::mutex> lock(g_sink_mutex);
    g_observer = observer;
}

void message_box(const char* text, const char* caption)
{
    const char* t = text ? text : "";
    const char* c = caption ? caption : "";
    {
        // Both callbacks run under this lock, which is not recursive, so they must not call
        // message_box or the two setters.
        std::lock_guard<std::mutex> lock(g_sink_mutex);
        if (g_observer) g_observer(t, c);
        if (g_sink) {
            g_sink(t, c);
            return;
        }
    }
    platform::log_printf("[%s] %s", c, t);
    // Headless runs never reach SDL; an SDL failure also falls back to standard error.
    if (headless() || SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, c, t, nullptr) != 0) {
        std::fprintf(stderr, "%s: %s\n", c, t);
    }
}
