/*
 * Turns game path names into Linux paths and does the program's file work on them. Calls that
 * touch the disk first pass their path through native_path, which cleans it up as text and then
 * checks it against the disk one component at a time. Reading and sizing go through fs_open; a
 * whole-file write goes to a temporary file that is renamed over the target. Opens with "w",
 * removals, renames and whole-file writes report to one shared observer, which gets the path as
 * the caller spelled it.
 */
#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/log_hook.h"

namespace platform {
namespace {

// lstat does not follow links, so even a link whose target is missing counts as present and keeps
// its name.
bool exists_any(const std::string& p)
{
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0;
}

// The entry of `dir` whose name equals `name` ignoring case; empty when none.
// The first match in byte order wins, so the choice does not depend on the
// order the file system lists entries in.
std::string find_ignoring_case(const std::string& dir, const std::string& name)
{
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    // A folder that cannot be listed gives no match, and the caller keeps the name as written.
    if (!d) {
        return {};
    }
    std::string best;
    while (dirent* e = ::readdir(d)) {
        if (::strcasecmp(e->d_name, name.c_str()) == 0) {
            // With "DATA" and "Data" both on disk, "data" finds "DATA", since 'A' is 65 and 'a' is
            // 97.
            if (best.empty() || std::strcmp(e->d_name, best.c_str()) < 0) {
                best = e->d_name;
            }
        }
    }
    ::closedir(d);
    return best;
}

}  // namespace

// Works in two passes: the text is split and its dots resolved, then each component is looked up
// on disk below those already resolved. Null gives an empty path.
std::string native_path(const char* path)
{
    if (!path) {
        return {};
    }
    std::string in(path);
    for (char& c : in) {
        if (c == '\\') {
            c = '/';
        }
    }
    const bool absolute = !in.empty() && in[0] == '/';
    std::vector<std::string> parts;
    size_t start = 0;
    // The last component has no slash after it, so its end is the string's end and start then goes
    // past the size. For "a/b", start runs 0, 2, 4.
    while (start <= in.size()) {
        size_t slash = in.find('/', start);
        if (slash == std::string::npos) {
            slash = in.size();
        }
        std::string part = in.substr(start, slash - start);
        start = slash + 1;
        // "." and ".." are taken by their text, as Windows does: "Nope\..\Data"
        // is "Data" whether or not "Nope" exists.
        if (part.empty() || part == ".") {
            continue;
        }
        // Only a real name is cancelled; leading ".." components stay, so "a/../../b" becomes
        // "../b".
        if (part == ".." && !parts.empty() && parts.back() != "..") {
            parts.pop_back();
            continue;
        }
        if (part == ".." && absolute) {
            continue;  // above the root is the root
        }
        parts.push_back(part);
    }
    // "a/.." comes down to ".", while an empty path stays empty.
    if (parts.empty() && !absolute) {
        return in.empty() ? std::string() : std::string(".");
    }
    std::string out = absolute ? "/" : "";
    bool resolving = true;
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        std::string candidate = out + part;
        // An exact name wins over a match in another case; the folder is listed only when the
        // exact name is missing.
        if (resolving && part != ".." && !exists_any(candidate)) {
            std::string dir = out.empty() ? "." : out;
            std::string match = find_ignoring_case(dir, part);
            if (!match.empty()) {
                candidate = out + match;
            } else {
                resolving = false;  // nothing below a missing folder can exist
            }
        }
        out = candidate;
        if (i + 1 < parts.size()) {
            out += '/';
        }
    }
    // A slash at the end survives the split; the last test keeps "/" from becoming "//".
    if (!in.empty() && in.back() == '/' && !out.empty() && out.back() != '/') {
        out += '/';
    }
    return out;
}

namespace {
std::atomic<FILE_WRITE_OBSERVER> g_write_observer{nullptr};

// The pointer is loaded once, so the one tested is the one called even if another thread changes
// it meanwhile.
void tell_write(const char* path, const char* what)
{
    if (FILE_WRITE_OBSERVER observer = g_write_observer.load()) observer(path, what);
}
}  // namespace

void set_file_write_observer(FILE_WRITE_OBSERVER observer) { g_write_observer.store(observer); }

FILE* fs_open(const char* path, const char* mode)
{
    if (!path || !mode) {
        return nullptr;
    }
    char m[8];
    size_t n = 0;
    // Stops at six characters, leaving room for the 'e' and the closing zero in the 8-byte buffer.
    // "rt" becomes "re".
    for (const char* c = mode; *c && n + 2 < sizeof m; ++c) {
        if (*c != 't') {
            m[n++] = *c;
        }
    }
    m[n++] = 'e';  // close on exec: a started program never inherits our files
    m[n] = 0;
    FILE* f = std::fopen(native_path(path).c_str(), m);
    // Linux opens a folder for reading; a folder is never the file the game asked for.
    struct stat st;
    if (f && ::fstat(::fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::fclose(f);
        // Set after fclose, which may change errno itself.
        errno = EISDIR;
        return nullptr;
    }
    if (f && std::strchr(mode, 'w')) tell_write(path, "opened to write");
    return f;
}

// stat follows links, so a link to a readable regular file counts too.
bool fs_exists(const char* path)
{
    if (!path) {
        return false;
    }
    std::string p = native_path(path);
    struct stat st;
    if (::stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return false;
    }
    return ::access(p.c_str(), R_OK) == 0;
}

bool fs_is_folder(const char* path)
{
    struct stat st;
    return path && ::stat(native_path(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// An empty file also gives 0, so the result does not tell it from a missing one.
long fs_size(const char* path)
{
    FILE* f = fs_open(path, "rb");
    if (!f) {
        return 0;
    }
    std::fseek(f, 0, SEEK_END);
    long size = std::ftell(f);
    std::fclose(f);
    return size < 0 ? 0 : size;
}

bool fs_remove(const char* path)
{
    const bool removed = path && ::unlink(native_path(path).c_str()) == 0;
    if (removed) tell_write(path, "removed");
    return removed;
}

bool fs_rename(const char* from, const char* to)
{
    const bool renamed = from && to && std::rename(native_path(from).c_str(), native_path(to).c_str()) == 0;
    // A file put in place under its name counts as written there.
    if (renamed) tell_write(to, "written by renaming");
    return renamed;
}

bool fs_make_folder(const char* path)
{
    if (!path) {
        return false;
    }
    std::string p = native_path(path);
    // Makes each prefix in turn: "a/b/c" gives "a", "a/b", "a/b/c". Starting at 1 skips the empty
    // prefix before a leading slash.
    for (size_t i = 1; i <= p.size(); ++i) {
        if (i == p.size() || p[i] == '/') {
            std::string sub = p.substr(0, i);
            // EEXIST also covers a plain file of that name; the stat at the end settles whether
            // the path is a folder.
            if (::mkdir(sub.c_str(), 0755) != 0 && errno != EEXIST) {
                log_printf("cannot make folder %s: %s", sub.c_str(), std::strerror(errno));
                return false;
            }
        }
    }
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string fs_temp_name(const char* path)
{
    // The process id separates processes and the counter separates calls within one; relaxed order
    // is enough because only distinct values matter.
    static std::atomic<unsigned> counter{0};
    return std::string(path ? path : "") + "." + std::to_string(::getpid()) + "-" +
           std::to_string(counter.fetch_add(1, std::memory_order_relaxed)) + ".tmp";
}

bool fs_write_whole_file(const char* path, const void* data, size_t size)
{
    if (!path) {
        return false;
    }
    // Resolved before the temporary name is built, so both lie in one folder and the rename stays
    // within one directory.
    std::string target = native_path(path);
    std::string temp = fs_temp_name(target.c_str());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        log_printf("cannot write %s: %s", target.c_str(), std::strerror(errno));
        return false;
    }
    const char* p = static_cast<const char*>(data);
    size_t left = size;
    bool ok = true;
    // write may take fewer bytes than asked, so the loop goes on from where it stopped; an
    // interrupted call is repeated.
    while (left > 0) {
        ssize_t w = ::write(fd, p, left);
        if (w < 0 && errno == EINTR) {
            continue;
        }
        if (w <= 0) {
            ok = false;
            break;
        }
        p += w;
        left -= static_cast<size_t>(w);
    }
    // The data must reach the disk before the rename, or a crash could leave the new name on
    // unfinished contents.
    if (ok && ::fsync(fd) != 0) {
        ok = false;
    }
    if (::close(fd) != 0) {
        ok = false;
    }
    if (ok && std::rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
    }
    if (!ok) {
        log_printf("cannot write %s: %s", target.c_str(), std::strerror(errno));
        ::unlink(temp.c_str());
    }
    tell_write(path, ok ? "written" : "not written");
    return ok;
}

bool fs_read_whole_file(const char* path, std::string* out)
{
    FILE* f = fs_open(path, "rb");
    if (!f || !out) {
        if (f) {
            std::fclose(f);
        }
        return false;
    }
    // Cleared only once the file is open, so a failed open leaves the caller's string as it was. A
    // later read error leaves the part read so far.
    out->clear();
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        out->append(buf, n);
    }
    // fread returns 0 at the end and on an error alike; ferror tells them apart.
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

}  // namespace platform
