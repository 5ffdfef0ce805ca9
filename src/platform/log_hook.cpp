/*
 * Sends each line to the installed hook or, without one, to standard error; the hook is atomic, so
 * it may be swapped while other threads log.
 */
#include "platform/log_hook.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace platform {
namespace {
std::atomic<LOG_FN> g_hook{nullptr};
}

void set_log_hook(LOG_FN fn) { g_hook.store(fn); }

void log_line(const char* line)
{
    if (LOG_FN fn = g_hook.load()) {
        fn(line);
    } else {
        std::fprintf(stderr, "%s\n", line);
    }
}

void log_printf(const char* fmt, ...)
{
    // Longer messages are cut to 1023 characters.
    char buf[1024];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    log_line(buf);
}
}  // namespace platform
