#pragma once
// What the menus with settings of their own share: the folders' paths, the
// settings file read twice (its events, then each "SETTINGS" section, the last
// one winning) and the search for a scene's first collection.
// Main thread only.
#include <functional>
#include <string>

#include "foundation/file_desc.h"
#include "world/event_manager.h"

namespace menu_files {

// The file of that folder kind through the running level's folders; empty
// when its path does not fit.
std::string path_of(int folder_kind, const char* file_name);

// "<menu name>.Menu" of the menu folder: its events into `events`, then every
// "SETTINGS" section before "*END*" handed to read_section at its first word.
// False when the file is missing (the event pass logs it).
BOOL read_settings(const char* menu_name, EVENT_MNGR* events, OWNER_INFO* owner,
                   const std::function<void(FILE_DESC*)>& read_section);

// A label word and a float: seconds, 0 for a value that is no number or below 0.
float read_seconds(FILE_DESC* file);

// Opens the scene at path and reads up to the id word of the first
// "OBJ_COLLECTION" section of its "OBJECTS" block, so that the collection's
// body comes next. False when the file is missing or has no such block or
// section; with `who`, one log line saying so.
BOOL open_first_collection(FILE_DESC* file, const std::string& path, const char* who);

}  // namespace menu_files
