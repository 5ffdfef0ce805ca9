#include "settings.h"

#include <vector>

#include "foundation/file_ini.h"
#include "platform/file_system.h"

namespace demo_settings {

namespace {

// Marks a key the present file lacks.
constexpr const char* LACKING = "\x01 lacking";

struct KEY {
    const char* section;
    const char* key;
    std::string value;
    // A choice of the player's (the launcher's, or a hand-edited one): written
    // only into a file that lacks it.
    bool chosen;
    bool kept = false;  // the present file makes the choice: its line stays as it is
};

}  // namespace

void write_settings(DEMO_TREE* tree, const char* start_level)
{
    const bool start_level_given = start_level && *start_level;
    // The keys the data relies on are written every run; the player's choices
    // only where the file lacks them; every other key of an existing file (the
    // volumes the game saves, the launcher's other choices) stays as it is.
    std::vector<KEY> keys = {
        {"StartUp", "FirstStart", "No", false},
        {"Grafics", "Windowed", "Yes", true},
        {"Grafics", "Xres", "1024", true},
        {"Grafics", "Yres", "768", true},
        {"Grafics", "Format", "22", false},                 // X8R8G8B8
        {"Grafics", "TextureNonAlphaFormat", "22", false},  // X8R8G8B8: the sky's gradients stay smooth
        {"Grafics", "TextureAlphaFormat", "21", false},     // A8R8G8B8
        {"Grafics", "GenerateMipMaps", "Yes", false},
        {"Grafics", "ZBufferFormat", "75", false},          // D24S8: the flat shadows count with the stencil
        {"Grafics", "Shadows", "Yes", true},
        {"Grafics", "Reflexions", "Yes", true},
        // Naming a start level is what --start-level is for.
        {"Settings", "StartLevel", start_level_given ? start_level : "MainMenu", !start_level_given},
    };
    const std::string rel = "Game.ini";
    const std::string present = tree->full_path(rel);
    // What the file will hold: a choice the present file makes stays.
    {
        FILE_INI ini(present.c_str());
        for (KEY& k : keys) {
            const std::string now = ini.get_string(k.section, k.key, LACKING);
            if (k.chosen && now != LACKING) {
                k.value = now;
                k.kept = true;
            }
        }
    }
    auto write = [&](const char* path) {
        std::string old;
        if (platform::fs_read_whole_file(present.c_str(), &old) &&
            !platform::fs_write_whole_file(path, old.data(), old.size())) {
            return false;
        }
        FILE_INI ini(path);
        if (!ini.has_path()) return false;
        for (const KEY& k : keys) {
            if (!k.kept) ini.write_string(k.section, k.key, k.value.c_str());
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
