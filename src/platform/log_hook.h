#pragma once
// The platform layer reports trouble through one hook so it never depends on the
// game's log file; the foundation installs LOGFILE here. Without a hook lines go
// to standard error. Callable from any thread.
namespace platform {
using LOG_FN = void (*)(const char* line);
void set_log_hook(LOG_FN fn);
void log_line(const char* line);
void log_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
}  // namespace platform
