#include "foundation/log_file.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "foundation/memory.h"
#include "platform/file_system.h"
#include "platform/log_hook.h"

namespace {
std::mutex g_log_mutex;
LOGFILE* g_instance = nullptr;
bool g_reported_failure = false;

void platform_sink(const char* line)
{
    if (LOGFILE* log = LOGFILE::get_instance()) {
        log->write(line);
    }
}

// The platform layer's lines go to the same log.
struct HOOK_INSTALLER {
    HOOK_INSTALLER() { platform::set_log_hook(&platform_sink); }
} g_hook_installer;
}  // namespace

// A new log starts empty; only a regular file is removed, never a device such
// as "/dev/null" that a test or fuzz target logs to (a root process would
// otherwise delete it for the whole machine).
static void remove_old_log(const char* name)
{
    if (platform::fs_exists(name)) platform::fs_remove(name);
}

LOGFILE* LOGFILE::get_instance()
{
    std::lock_guard<std::mutex> lock(g_log_mutex);
    if (!g_instance) {
        g_instance = NEW LOGFILE("LogFile.TxT");
    }
    return g_instance;
}

void LOGFILE::redirect_for_tests(const char* file_name)
{
    LOGFILE* log = get_instance();
    std::lock_guard<std::mutex> lock(g_log_mutex);
    std::snprintf(log->file_name_, sizeof log->file_name_, "%s", file_name);
    remove_old_log(log->file_name_);
}

LOGFILE::LOGFILE(const char* file_name)
{
    std::snprintf(file_name_, sizeof file_name_, "%s", file_name ? file_name : "");
    remove_old_log(file_name_);
}

void LOGFILE::append(const char* a, const char* b, const char* c)
{
    std::lock_guard<std::mutex> lock(g_log_mutex);
    FILE* f = platform::fs_open(file_name_, "a+");
    if (!f) {
        // The line is dropped; say so once on standard error so it is not silent.
        if (!g_reported_failure) {
            g_reported_failure = true;
            std::fprintf(stderr, "log file %s cannot be written; log lines are dropped\n", file_name_);
        }
        return;
    }
    std::fputs(a ? a : "", f);
    std::fputs(b ? b : "", f);
    std::fputs(c ? c : "", f);
    std::fclose(f);
}

void LOGFILE::write(const char* line) { append(line, "\n", ""); }

void LOGFILE::write_joined(const char* a, const char* b) { append(a, b, "\n"); }

void LOGFILE::write_int(const char* text, int n)
{
    char number[24];
    std::snprintf(number, sizeof number, " %d\n", n);
    append(text, number, "");
}

void LOGFILE::vprintf(const char* fmt, va_list args)
{
    char buf[2048];
    std::vsnprintf(buf, sizeof buf, fmt, args);
    write(buf);
}

void LOGFILE::printf(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    vprintf(fmt, args);
    va_end(args);
}

void log_line(const char* line)
{
    if (LOGFILE* log = LOGFILE::get_instance()) {
        log->write(line);
    }
}

void log_printf(const char* fmt, ...)
{
    if (LOGFILE* log = LOGFILE::get_instance()) {
        va_list args;
        va_start(args, fmt);
        log->vprintf(fmt, args);
        va_end(args);
    }
}
