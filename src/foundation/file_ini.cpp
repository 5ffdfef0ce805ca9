#include "foundation/file_ini.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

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
    const char* name = file_name ? file_name : "";
    // A path of this system (a slash) counts as a path too.
    if (std::strpbrk(name, "\\/")) {
        std::snprintf(path_, sizeof path_, "%s", name);
        return;
    }
    std::error_code error;
    std::string folder = std::filesystem::current_path(error).string();
    bool ends_with_separator = !folder.empty() && (folder.back() == '\\' || folder.back() == '/');
    std::snprintf(path_, sizeof path_, "%s%s%s", folder.c_str(), ends_with_separator ? "" : "\\", name);
}

int FILE_INI::get_int(const char* section, const char* key, int def)
{
    return platform::profile_get_int(section, key, def, path_);
}

const char* FILE_INI::get_string(const char* section, const char* key, const char* def)
{
    platform::profile_get_string(section, key, def, result_, sizeof result_, path_);
    return result_;
}

BOOL FILE_INI::get_bool(const char* section, const char* key, BOOL def)
{
    char text[VALUE_LENGTH];
    platform::profile_get_string(section, key, MISSING, text, sizeof text, path_);
    if (str_equal(text, MISSING)) {
        return def;
    }
    return str_equal(text, "Yes");
}

float FILE_INI::get_float(const char* section, const char* key, float def)
{
    char text[VALUE_LENGTH];
    platform::profile_get_string(section, key, MISSING, text, sizeof text, path_);
    if (str_equal(text, MISSING)) {
        return def;
    }
    const char* start = text;
    while (*start == ' ' || *start == '\t') {
        ++start;
    }
    int length = scan_decimal(start, static_cast<int>(std::strlen(start)), true);
    return decimal_to_float(start, length);
}

void FILE_INI::write_string(const char* section, const char* key, const char* value)
{
    platform::profile_write_string(section, key, value, path_);
}

void FILE_INI::write_bool(const char* section, const char* key, BOOL v)
{
    write_string(section, key, v ? "Yes" : "No");
}

void FILE_INI::write_float(const char* section, const char* key, float v)
{
    char text[80];
    text[format_float(text, v, 6)] = 0;
    write_string(section, key, text);
}

void FILE_INI::write_int(const char* section, const char* key, int v)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", v);
    write_string(section, key, text);
}
