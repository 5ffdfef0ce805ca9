#pragma once
// "Level.txt" of a demo level: the events its start list runs (the level's
// music, the scroll speed, the delayed stop at its end), the start list itself and the sections every level
// states, so that nothing carries over from the level run before it:
//   [SHADOWS]  flat shadows on or off, the shadow plane's height, its colour
//   [WATER]    water level or not, the water's height
//   [CAMERA]   offset from the scroll position, pitch, lateral limit, spread
//              factor, smoothing
//   [DEFAULT_ENL] the settings files of landscape enemies without their own
// Written through DESC_WRITER (so the traps of the format are refused) and read
// back through the level's event manager (every event made by a class of this
// build, every name of the start list found) and its camera reader.
#include <functional>
#include <string>
#include <vector>

#include "demo_tree.h"
#include "platform/d3dx_types.h"

class DESC_WRITER;

namespace demo_level_text {

struct LEVEL_TEXT {
    // The tracker module of the "Other" folder the level plays; none when empty.
    std::string music;
    float music_volume = 80.0f;
    // The scroll speed the level ramps to from its start, units per second.
    float scroll_speed = 0.0f;
    float scroll_ramp = 0.0f;  // seconds
    // After this many seconds the scroll ramps down to a stop over
    // `stop_ramp` seconds, before the level's scenery ends; never when 0.
    float stop_after = 0.0f;
    float stop_ramp = 3.0f;

    // The menu the level opens at its start (the main menu's own); none when empty.
    std::string start_menu;
    // Some seconds after the scroll stopped the results menu opens over the
    // paused level; never when 0.
    float results_after = 0.0f;
    // The campaign's last level: its end finishes the game, so the results
    // menu goes on to the highscores.
    bool finishes_game = false;

    // Landscape enemies without a settings file of their own take the file of
    // the first rule whose pattern begins their id, else the fallback ("none":
    // no settings). Every level states them: they hold into the next level.
    struct ENL_RULE {
        std::string pattern;
        std::string file;
    };
    std::string enl_fallback = "none";
    std::vector<ENL_RULE> enl_rules;

    bool shadows = true;
    float shadow_height = 0.02f;
    D3DCOLOR shadow_colour = 0x5A000000;  // black, alpha 90

    bool water = false;
    float water_height = 0.0f;

    D3DXVECTOR3 camera_offset{0.0f, 60.0f, 10.0f};
    float camera_pitch = 45.0f;
    float lateral_limit = 0.0f;
    D3DXVECTOR3 spread_factor{0.0f, 0.0f, 0.0f};
    float smoothing = 1.0f;

    // Further events (the test overlay's), each written by its writer (its
    // section, "Name=" first) after the others; the level starts those marked.
    struct EXTRA_EVENT {
        std::string name;
        bool at_start = false;
        std::function<void(DESC_WRITER*)> write;
    };
    std::vector<EXTRA_EVENT> extra_events;
};

void write_level_text(DEMO_TREE* tree, const char* level, const LEVEL_TEXT& text);
// The text last written for the level in this run; null before.
const LEVEL_TEXT* written_text(const char* level);

}  // namespace demo_level_text
