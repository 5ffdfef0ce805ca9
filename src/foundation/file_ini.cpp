/*
 * Turns typed reads and writes of settings into text calls on the platform's profile functions,
 * against the one path the constructor settled. That path stays empty when it does not fit, and
 * the reads and writes check it through has_path before they touch a file. Booleans and floats are
 * read as text with a marker as default, which tells a missing key from a present one. The typed
 * writers format their value and hand it to write_string.
 */
#include "foundation/file_ini.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "foundation/log_file.h"
#include "foundation/names.h"
#include "foundation/number_text.h"
#include "platform/profile_strings.h"

namespace {
// Marks a missing key, so the caller's default can apply.
constexpr const char* MISSING = "NF";
}  // namespace

FILE_INI::FILE_INI(const char* file_name)
{
    result_[0] = 0;
    path_[0] = 0;
    const char* name = file_name ? file_name : "";
    std::string path = name;
    // A path of this system (a slash) counts as a path too.
    if (!std::strpbrk(name, "\\/")) {
        std::error_code error;
        // The error_code overload gives an empty path on failure instead of throwing
        // filesystem_error.
        const std::string folder = std::filesystem::current_path(error).string();
        // A root such as "C:\" already ends in a separator and gets no second one.
        const bool ends_with_separator = !folder.empty() && (folder.back() == '\\' || folder.back() == '/');
        path = folder + (ends_with_separator ? "" : "\\") + name;
    }
    // The terminator needs the last byte: 255 characters fit, 256 do not.
    if (path.size() >= sizeof path_) {
        log_printf("FILE_INI: the path %.60s... of %s is longer than %d characters; its settings are neither read "
                   "nor written",
                   path.c_str(), name, PATH_LENGTH - 1);
        return;
    }
    std::memcpy(path_, path.c_str(), path.size() + 1);
}

int FILE_INI::get_int(const char* section, const char* key, int def)
{
    return has_path() ? platform::profile_get_int(section, key, def, path_) : def;
}

const char* FILE_INI::get_string(const char* section, const char* key, const char* def)
{
    // Without a path the file is missing: the default, as profile_get_string gives it.
    platform::profile_get_string(section, key, def, result_, sizeof result_, has_path() ? path_ : nullptr);
    return result_;
}

BOOL FILE_INI::get_bool(const char* section, const char* key, BOOL def)
{
    char text[VALUE_LENGTH];
    if (!has_path()) {
        return def;
    }
    platform::profile_get_string(section, key, MISSING, text, sizeof text, path_);
    if (str_equal(text, MISSING)) {
        return def;
    }
    return str_equal(text, "Yes");
}

float FILE_INI::get_float(const char* section, const char* key, float def)
{
    char text[VALUE_LENGTH];
    if (!has_path()) {
        return def;
    }
    platform::profile_get_string(section, key, MISSING, text, sizeof text, path_);
    if (str_equal(text, MISSING)) {
        return def;
    }
    // Blanks and tabs are stepped over so that the scan starts at the number itself: " 0.75x"
    // gives 0.75.
    const char* start = text;
    while (*start == ' ' || *start == '\t') {
        ++start;
    }
    int length = scan_decimal(start, static_cast<int>(std::strlen(start)), true);
    return decimal_to_float(start, length);
}

void FILE_INI::write_string(const char* section, const char* key, const char* value)
{
    if (has_path()) {
        platform::profile_write_string(section, key, value, path_);
    }
}

void FILE_INI::write_bool(const char* section, const char* key, BOOL v)
{
    write_string(section, key, v ? "Yes" : "No");
}

void FILE_INI::write_float(const char* section, const char* key, float v)
{
    char text[80];
    // format_float returns the length and the terminator is set here. The longest finite float
    // takes 47 characters: sign, 39 digits, point and 6 decimals.
    text[format_float(text, v, 6)] = 0;
    write_string(section, key, text);
}

void FILE_INI::write_int(const char* section, const char* key, int v)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", v);
    write_string(section, key, text);
}
