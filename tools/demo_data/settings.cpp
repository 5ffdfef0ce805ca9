#include "settings.h"

#include <vector>

#include "foundation/file_ini.h"
#include "platform/file_system.h"

namespace demo_settings {

namespace {

struct KEY {
    const char* section;
    const char* key;
    std::string value;
};

}  // namespace

void write_settings(DEMO_TREE* tree, const char* start_level)
{
    // The keys the data relies on; every other key of an existing file (the
    // volumes the game saves, the launcher's choices) stays as it is.
    const std::vector<KEY> keys = {
        {"StartUp", "FirstStart", "No"},
        {"Grafics", "Windowed", "Yes"},
        {"Grafics", "Xres", "1024"},
        {"Grafics", "Yres", "768"},
        {"Grafics", "Format", "22"},                 // X8R8G8B8
        {"Grafics", "TextureNonAlphaFormat", "22"},  // X8R8G8B8: the sky's gradients stay smooth
        {"Grafics", "TextureAlphaFormat", "21"},     // A8R8G8B8
        {"Grafics", "GenerateMipMaps", "Yes"},
        {"Grafics", "ZBufferFormat", "75"},          // D24S8: the flat shadows count with the stencil
        {"Grafics", "Shadows", "Yes"},
        {"Grafics", "Reflexions", "Yes"},
        {"Settings", "StartLevel", start_level && *start_level ? start_level : "MainMenu"},
    };
    const std::string rel = "Game.ini";
    const std::string present = tree->full_path(rel);
    auto write = [&](const char* path) {
        std::string old;
        if (platform::fs_read_whole_file(present.c_str(), &old) &&
            !platform::fs_write_whole_file(path, old.data(), old.size())) {
            return false;
        }
        FILE_INI ini(path);
        for (const KEY& k : keys) {
            ini.write_string(k.section, k.key, k.value.c_str());
        }
        return true;
    };
    auto check = [&](const char* path, std::string* why) {
        FILE_INI ini(path);
        for (const KEY& k : keys) {
            const std::string got = ini.get_string(k.section, k.key, "NF");
            if (got != k.value) {
                *why = std::string("[") + k.section + "] " + k.key + " reads " + got + ", not " + k.value;
                return false;
            }
        }
        return true;
    };
    tree->add_file(rel, write, check);
}

}  // namespace demo_settings
