/*
 * Finds and opens menu files through the running level's path interface and reads up to the point
 * where the caller's own data begins. A missing file, block or section is an ordinary result,
 * given back as FALSE or an empty path, so callers have to test for it.
 */
#include "shell/menu_files.h"

#include <cmath>

#include "foundation/fixed_string.h"
#include "foundation/log_file.h"
#include "shell/menu_manager.h"
#include "world/level.h"

namespace menu_files {

std::string path_of(int folder_kind, const char* file_name)
{
    // The result is a string of its own and does not depend on the path interface's buffer later.
    // Null becomes an empty path, which the readers below treat as a missing file.
    const char* path = LEVEL::get_instance()->get_path_interface()->get_path(folder_kind, file_name);
    return path ? path : "";
}

BOOL read_settings(const char* menu_name, EVENT_MNGR* events, OWNER_INFO* owner,
                   const std::function<void(FILE_DESC*)>& read_section)
{
    const std::string path = path_of(MENU_MNGR::MENU::FOLDER_KIND, (std::string(menu_name) + ".Menu").c_str());
    // The event pass logs a missing file; the hooks then stay empty.
    events->load_path(path.c_str(), owner);
    FILE_DESC file;
    if (path.empty() || !LEVEL::get_instance()->get_path_interface()->file_exists(path.c_str()) ||
        !file.open_read(path.c_str())) {
        return FALSE;
    }
    EVENT_MNGR::SOURCE_SCOPE source(path.c_str());
    char section[FILE_DESC::NAME_LENGTH];
    while (file.read_section(section)) {
        // The loop reads on from wherever the callback stopped, so the callback must not read past
        // its own section.
        if (str_equal(section, "SETTINGS")) read_section(&file);
    }
    return TRUE;
}

float read_seconds(FILE_DESC* file)
{
    char label[FILE_DESC::NAME_LENGTH];
    file->read_word(label);
    float seconds = 0.0f;
    file->read_float(&seconds);
    return std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0f;
}

BOOL open_first_collection(FILE_DESC* file, const std::string& path, const char* who)
{
    if (path.empty() || !LEVEL::get_instance()->get_path_interface()->file_exists(path.c_str()) ||
        !file->open_read(path.c_str())) {
        if (who) log_printf("%s: no scene \"%s\"", who, path.c_str());
        return FALSE;
    }
    if (!file->find_objects_block()) {
        if (who) log_printf("%s: \"%s\" has no OBJECTS block", who, path.c_str());
        return FALSE;
    }
    char section[FILE_DESC::NAME_LENGTH];
    while (file->read_section(section)) {
        if (!str_equal(section, "OBJ_COLLECTION")) continue;
        // This buffer has the length of an id, not NAME_LENGTH, so its size goes with both calls.
        char word[ID_STRING::LENGTH];
        file->read_word(word, sizeof word);  // the label
        file->read_word(word, sizeof word);  // the id, which the caller replaces
        return TRUE;
    }
    if (who) log_printf("%s: \"%s\" has no OBJ_COLLECTION section", who, path.c_str());
    return FALSE;
}

}  // namespace menu_files
