/*
 * Keeps one process-wide function pointer and hands it the names passed to note.
 */
#include "foundation/exit_trace.h"

#include <atomic>

namespace EXIT_TRACE {
namespace {
constinit std::atomic<SINK> g_sink{nullptr};
}

void set_sink(SINK sink) { g_sink.store(sink); }

bool is_watched() { return g_sink.load() != nullptr; }

void note(const char* name)
{
    // Loaded once, so the pointer tested is the pointer called.
    if (SINK sink = g_sink.load()) sink(name);
}

}  // namespace EXIT_TRACE
