/*
 * Starts child programs, takes the single-instance lock and ends the process. A command line
 * passes through three steps: it is split into words, its first word is resolved to a file or left
 * for a PATH search, and the result goes to posix_spawn. The instance lock is a flock on a
 * per-user file whose name is derived from the caller's. The exit path first consults two
 * replaceable function pointers, which are atomic because they may be set on one thread and read
 * on another.
 */
#include "platform/system_process.h"

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_system.h"
#include "platform/log_hook.h"

extern char** environ;

namespace platform {
namespace {

std::atomic<EXIT_HOOK> g_exit_hook{nullptr};
std::atomic<EXIT_HOOK> g_exit_guard{nullptr};

// Breaks on blanks outside quotes, so a"b c"d becomes the one word ab cd, and "" yields an empty
// argument. A quote left open runs to the end of the line.
std::vector<std::string> split_command_line(const char* line)
{
    std::vector<std::string> args;
    const char* p = line;
    while (*p) {
        while (*p == ' ' || *p == '\t') {
            ++p;
        }
        if (!*p) {
            break;
        }
        std::string arg;
        bool quoted = false;
        for (; *p && (quoted || (*p != ' ' && *p != '\t')); ++p) {
            // Only a backslash directly before a quote is an escape, inside quotes as well as
            // outside. Other backslashes are kept, so dir\tool stays as written.
            if (*p == '\\' && p[1] == '"') {
                arg += '"';
                ++p;
            } else if (*p == '"') {
                quoted = !quoted;
            } else {
                arg += *p;
            }
        }
        args.push_back(arg);
    }
    return args;
}

bool ends_with_exe(const std::string& s)
{
    // The size must exceed 4, so a bare ".exe" does not count and stripping never leaves an empty
    // name.
    return s.size() > 4 && strcasecmp(s.c_str() + s.size() - 4, ".exe") == 0;
}

bool is_program(const std::string& path)
{
    struct stat st;
    // Directories usually carry the execute bit too, so access alone would accept them; hence the
    // regular-file test.
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The file to start for the first word of a command line; empty when only a
// search of PATH is left.
std::string resolve_program(const std::string& word)
{
    // The name without .exe is tried ahead of the full word in the same folder: "tool.exe" starts
    // "tool" if both exist.
    std::string stripped = ends_with_exe(word) ? word.substr(0, word.size() - 4) : word;
    std::vector<std::string> candidates;
    if (word.find_first_of("/\\") != std::string::npos) {
        candidates = {native_path(stripped.c_str()), native_path(word.c_str())};
    } else {
        std::string beside = executable_folder();
        candidates = {native_path((beside + stripped).c_str()), native_path(stripped.c_str()),
                      native_path((beside + word).c_str()), native_path(word.c_str())};
    }
    for (auto& c : candidates) {
        if (c.find('/') == std::string::npos) {
            c = "./" + c;  // a name in the working directory, not a PATH search
        }
        if (is_program(c)) {
            return c;
        }
    }
    return {};
}

std::string lock_path(const char* name)
{
    // Other characters, slashes included, become '_', so the name cannot leave the folder. Names
    // that differ only in such characters share a lock: "my app" and "my_app" both give my_app.
    std::string safe;
    for (const char* p = name; *p; ++p) {
        char c = *p;
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        safe += ok ? c : '_';
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st;
    // The runtime folder is used only if it is a directory owned by this user. Otherwise /tmp
    // serves, where the uid in the file name keeps users apart.
    if (runtime && *runtime && ::stat(runtime, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid()) {
        return std::string(runtime) + "/korvantide-" + safe + ".lock";
    }
    return "/tmp/korvantide-" + std::to_string(::getuid()) + "-" + safe + ".lock";
}

}  // namespace

const char* executable_folder()
{
    // Computed once, on the first call; the returned pointer refers to this static string, so
    // callers must not free it.
    static std::string folder = [] {
        char buf[4096];
        // readlink writes no terminator, so one byte is held back for it.
        ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
        if (n <= 0) {
            return std::string("./");
        }
        buf[n] = 0;
        std::string s(buf);
        // Cuts after the last slash: "/opt/g/app" gives "/opt/g/".
        return s.substr(0, s.rfind('/') + 1);
    }();
    return folder.c_str();
}

bool run_program(const char* command_line, WAIT_MODE wait)
{
    std::vector<std::string> args = split_command_line(command_line ? command_line : "");
    if (args.empty()) {
        log_line("run_program: empty command line");
        return false;
    }
    std::string file = resolve_program(args[0]);
    // PATH is left for bare words without .exe. A word with a slash, or one ending in .exe, must
    // have been found above.
    bool search_path = file.empty() && !ends_with_exe(args[0]) && args[0].find_first_of("/\\") == std::string::npos;
    if (file.empty() && !search_path) {
        log_printf("run_program: %s: no such program beside %s or in the working directory", args[0].c_str(),
                   executable_folder());
        return false;
    }
    // The pointers refer into the strings of args, which must stay unchanged until the spawn call
    // returns. The list ends with a null pointer, as exec requires.
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);

    // Nothing of ours reaches the child but the standard streams.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = 0;
    // These calls return the error number directly and do not report through errno.
    int err = search_path ? posix_spawnp(&pid, args[0].c_str(), &actions, nullptr, argv.data(), environ)
                          : posix_spawn(&pid, file.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0) {
        log_printf("run_program: %s cannot be started: %s", args[0].c_str(), std::strerror(err));
        return false;
    }
    if (wait == WAIT_MODE::UNTIL_ENDED) {
        // Retried when a signal interrupts the wait. The exit status is dropped, so true means the
        // program was started, not that it succeeded.
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    } else {
        // Other wait modes return at once, while this thread collects the child so that it does
        // not remain a zombie.
        std::thread([pid] {
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    }
    return true;
}

bool create_instance_mutex(const char* name)
{
    if (!name || !*name) {
        log_line("create_instance_mutex: no name");
        return false;
    }
    std::string path = lock_path(name);
    // O_NOFOLLOW makes the open fail on a symbolic link, and O_CLOEXEC keeps the descriptor, and
    // with it the lock, out of executed programs.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        log_printf("create_instance_mutex: lock file %s cannot be opened: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    // Does not wait. A lock already held gives EWOULDBLOCK and a silent false, also when this
    // process took it through an earlier call. The kernel drops the lock at process end, so a
    // leftover file does not mean it is held.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK) {
            log_printf("create_instance_mutex: lock file %s cannot be locked: %s", path.c_str(), std::strerror(errno));
        }
        ::close(fd);
        return false;
    }
    // The descriptor stays open for the life of the process: that is the lock.
    return true;
}

void exit_process(int code)
{
    if (EXIT_HOOK hook = g_exit_hook.load()) {
        hook(code);
        return;
    }
    // The guard may end the process itself; if it returns, _exit still follows with the original
    // code.
    if (EXIT_HOOK guard = g_exit_guard.load()) guard(code);
    ::_exit(code);
}

void set_exit_hook_for_tests(EXIT_HOOK hook) { g_exit_hook.store(hook); }

void set_exit_guard_for_tests(EXIT_HOOK guard) { g_exit_guard.store(guard); }

}  // namespace platform
