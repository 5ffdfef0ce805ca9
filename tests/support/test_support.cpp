#include "support/test_support.h"

#include <errno.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

namespace kt_test {
namespace {

std::mutex g_mutex;
pid_t g_xvfb = 0;
std::vector<std::string> g_temp_folders;

void stop_all()
{
    if (g_xvfb > 0) {
        ::kill(g_xvfb, SIGTERM);
        ::waitpid(g_xvfb, nullptr, 0);
        g_xvfb = 0;
    }
    std::error_code ec;
    for (const auto& f : g_temp_folders) {
        std::filesystem::remove_all(f, ec);
    }
}

struct CLEANUP {
    CLEANUP() { std::atexit(stop_all); }
} g_cleanup;

}  // namespace

namespace {

// A private Xvfb with one screen of `screen` ("1280x1024x24"); DISPLAY names it.
// The caller holds g_mutex.
bool start_xvfb(const char* screen)
{
    // Pick a display number from the process id so parallel test programs differ.
    for (int attempt = 0; attempt < 20; ++attempt) {
        int num = 100 + static_cast<int>((::getpid() * 7 + attempt * 131) % 5000);
        char lock_name[64];
        std::snprintf(lock_name, sizeof lock_name, "/tmp/.X%d-lock", num);
        if (::access(lock_name, F_OK) == 0) {
            continue;
        }
        char display[16];
        std::snprintf(display, sizeof display, ":%d", num);
        int fds[2];
        if (::pipe(fds) != 0) {
            return false;
        }
        pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            char fd_text[16];
            std::snprintf(fd_text, sizeof fd_text, "%d", fds[1]);
            std::freopen("/dev/null", "w", stderr);
            std::freopen("/dev/null", "w", stdout);
            ::execlp("Xvfb", "Xvfb", display, "-screen", "0", screen, "-nolisten", "tcp",
                     "-displayfd", fd_text, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        if (pid < 0) {
            ::close(fds[0]);
            return false;
        }
        // Xvfb writes the display number and a line feed to the pipe once it
        // accepts clients, sometimes in two writes. Read through the line feed:
        // closing the pipe before the second write kills the server with SIGPIPE,
        // and the tests then run on no display at all.
        char buf[32] = {0};
        size_t n = 0;
        while (n < sizeof buf - 1 && (n == 0 || buf[n - 1] != '\n')) {
            ssize_t got = ::read(fds[0], buf + n, sizeof buf - 1 - n);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                break;
            }
            n += static_cast<size_t>(got);
        }
        ::close(fds[0]);
        if (n > 0) {
            g_xvfb = pid;
            ::setenv("DISPLAY", display, 1);
            return true;
        }
        ::waitpid(pid, nullptr, 0);
    }
    return false;
}

}  // namespace

bool ensure_display()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // llvmpipe draws on the calling thread alone. Its worker threads are no help
    // for the tests' tiny frames, and at exit the sanitizer build's leak checker,
    // which stops every thread to scan it, now and then crashes on one of them.
    ::setenv("LP_NUM_THREADS", "0", 0);
    const char* d = std::getenv("DISPLAY");
    if (d && *d) {
        return true;
    }
    return start_xvfb("1280x1024x24");
}

bool start_private_display(int width, int height)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_xvfb > 0 || width <= 0 || height <= 0) {
        return false;
    }
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    return start_xvfb(screen.c_str());
}

std::string make_temp_folder(const char* tag)
{
    std::string pattern = std::filesystem::temp_directory_path().string() + "/kt_" + (tag ? tag : "test") + "_XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    char* made = ::mkdtemp(buf.data());
    std::string folder = made ? made : "";
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!folder.empty()) {
        g_temp_folders.push_back(folder);
    }
    return folder;
}

std::string make_temp_folder_of_length(const char* tag, size_t length)
{
    std::string folder = make_temp_folder(tag);
    if (folder.size() + 2 > length) {
        return {};
    }
    while (folder.size() < length) {
        // Each component has one character at least, after its slash.
        const size_t rest = length - folder.size() - 1;
        const size_t part = rest > 100 ? (rest - 100 >= 2 ? 100 : rest - 2) : rest;
        folder += "/" + std::string(part, 'd');
    }
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return error ? std::string() : folder;
}

SCOPED_CWD::SCOPED_CWD(const std::string& folder)
{
    previous = std::filesystem::current_path().string();
    std::filesystem::current_path(folder);
}

SCOPED_CWD::~SCOPED_CWD()
{
    std::error_code ec;
    std::filesystem::current_path(previous, ec);
}

void write_file(const std::string& path, const std::string& bytes)
{
    std::filesystem::path p(path);
    if (p.has_parent_path()) {
        std::filesystem::create_directories(p.parent_path());
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::set<std::string> folder_entries(const std::string& folder)
{
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

}  // namespace kt_test
