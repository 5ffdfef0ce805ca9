#include "platform/profile_strings.h"

#include <charconv>
#include <climits>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "platform/log_hook.h"

namespace platform {
namespace {

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && is_blank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && is_blank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_name(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// One line of the file: [start, content_end) is its text, [content_end, next)
// its line ending ("\n", "\r\n" or nothing at the end of the file).
struct LINE {
    size_t start;
    size_t content_end;
    size_t next;
};

LINE line_at(const std::string& text, size_t start)
{
    size_t lf = text.find('\n', start);
    size_t end = lf == std::string::npos ? text.size() : lf;
    size_t next = lf == std::string::npos ? text.size() : lf + 1;
    if (end > start && text[end - 1] == '\r') {
        --end;
    }
    return {start, end, next};
}

// A section header's name, or false for a line that is none. A header without
// its ']' names the rest of the line.
bool header_name(std::string_view line, std::string_view* name)
{
    line = trim(line);
    if (line.empty() || line.front() != '[') {
        return false;
    }
    line.remove_prefix(1);
    size_t close = line.find(']');
    *name = trim(close == std::string_view::npos ? line : line.substr(0, close));
    return true;
}

// Where a key stands in the file, and where its section ends.
struct PLACE {
    bool section_found = false;
    bool key_found = false;
    size_t value_start = 0;  // just after the key's '='
    size_t value_end = 0;    // before the key's line ending
    size_t insert_at = 0;    // after the section's last line that is not blank
    bool insert_needs_break = false;  // that line ends the file without a line ending
};

PLACE find_key(const std::string& text, std::string_view section, std::string_view key)
{
    PLACE place;
    for (size_t pos = 0; pos < text.size();) {
        LINE line = line_at(text, pos);
        pos = line.next;
        std::string_view content(text.data() + line.start, line.content_end - line.start);
        std::string_view name;
        if (header_name(content, &name)) {
            if (place.section_found) {
                break;  // only the first section of a name counts
            }
            place.section_found = same_name(name, section);
        } else if (!place.section_found) {
            continue;
        } else if (size_t eq = content.find('=');
                   eq != std::string_view::npos && same_name(trim(content.substr(0, eq)), key)) {
            place.key_found = true;
            place.value_start = line.start + eq + 1;
            place.value_end = line.content_end;
            return place;
        } else if (trim(content).empty()) {
            continue;  // blank lines at a section's end stay after the keys added to it
        }
        if (place.section_found) {
            place.insert_at = line.next;
            // the file's last line has no line feed (it may end in a lone CR)
            place.insert_needs_break = line.next == text.size() && (line.next == 0 || text[line.next - 1] != '\n');
        }
    }
    return place;
}

// The value of a key as the readers see it; false when the key is missing.
bool lookup(const char* section, const char* key, const char* path, std::string* file, std::string_view* value)
{
    if (!section || !key || !path || !fs_read_whole_file(path, file)) {
        return false;
    }
    PLACE place = find_key(*file, trim(section), trim(key));
    if (!place.key_found) {
        return false;
    }
    std::string_view v = trim(std::string_view(*file).substr(place.value_start, place.value_end - place.value_start));
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        v = v.substr(1, v.size() - 2);
    }
    *value = v;
    return true;
}

// The line ending the file already uses; LF for a new file.
const char* line_ending_of(const std::string& text)
{
    size_t lf = text.find('\n');
    return (lf != std::string::npos && lf > 0 && text[lf - 1] == '\r') ? "\r\n" : "\n";
}

bool breaks_lines(const char* s, const char* forbidden)
{
    return std::strpbrk(s, forbidden) != nullptr;
}

}  // namespace

int profile_get_string(const char* section, const char* key, const char* def, char* out, int size, const char* path)
{
    if (!out || size < 1) {
        return 0;
    }
    std::string file;
    std::string_view value;
    if (!lookup(section, key, path, &file, &value)) {
        value = def ? std::string_view(def) : std::string_view();
        while (!value.empty() && value.back() == ' ') {
            value.remove_suffix(1);
        }
    }
    size_t n = value.size() < static_cast<size_t>(size - 1) ? value.size() : static_cast<size_t>(size - 1);
    std::memcpy(out, value.data(), n);
    out[n] = 0;
    return static_cast<int>(n);
}

int profile_get_int(const char* section, const char* key, int def, const char* path)
{
    std::string file;
    std::string_view value;
    if (!lookup(section, key, path, &file, &value) || value.empty()) {
        return def;
    }
    bool negative = value.front() == '-';
    if (value.front() == '-' || value.front() == '+') {
        value.remove_prefix(1);
    }
    long long v = 0;
    for (char c : value) {
        if (c < '0' || c > '9') {
            break;
        }
        v = v < INT_MAX ? v * 10 + (c - '0') : v;
    }
    v = negative ? -v : v;
    v = v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : v);
    return static_cast<int>(v);
}

bool profile_write_string(const char* section, const char* key, const char* value, const char* path)
{
    if (!section || !key || !path) {
        return false;
    }
    if (breaks_lines(section, "\r\n]") || breaks_lines(key, "\r\n=") || trim(key).empty() ||
        trim(key).front() == '[') {
        log_printf("%s: cannot write the key \"%s\" of section \"%s\": the name would break the file", path, key,
                   section);
        return false;
    }
    std::string_view v = value ? std::string_view(value) : std::string_view();
    v = v.substr(0, v.find_first_of("\r\n"));

    std::string file;
    if (fs_exists(path) && !fs_read_whole_file(path, &file)) {
        log_printf("%s: cannot read the settings file to change it", path);
        return false;
    }
    const std::string eol = line_ending_of(file);
    std::string updated = file;
    PLACE place = find_key(file, trim(section), trim(key));
    if (place.key_found) {
        updated.replace(place.value_start, place.value_end - place.value_start, v);
    } else if (place.section_found) {
        std::string brk;
        if (place.insert_needs_break) {
            brk = file[place.insert_at - 1] == '\r' ? std::string("\n") : eol;
        }
        std::string line = brk + key + "=" + std::string(v) + eol;
        updated.insert(place.insert_at, line);
    } else {
        if (!updated.empty() && updated.back() != '\n') {
            updated += eol;
        }
        updated += "[" + std::string(section) + "]" + eol + key + "=" + std::string(v) + eol;
    }
    if (updated == file && fs_exists(path)) {
        return true;
    }
    return fs_write_whole_file(path, updated.data(), updated.size());
}

}  // namespace platform
