#pragma once
// The menu folder of the demo tree: for each of the game's eight menus its
// scene "<name>.dsc" with every object its class binds (buttons of a plate and
// a pixel-font label with a greyed "Disabled" part behind, the volume knobs, the
// steer menu's drums with a face per input set and their valid and invalid
// markers, the results rows and markers, the highscore row icons) and its
// settings "<name>.Menu" (empty hooks, a short close, the results menu's start
// delay, the highscore table's origin, columns and spacing); the pointer
// "Mouse.dsc" and the menu lamp "MenuLights.dsc".
#include <string>
#include <vector>

#include "demo_tree.h"

namespace demo_menus {

void write_menus(DEMO_TREE* tree);

// One object's motion in a menu: the interpolator of "Other\MenuPaths.txt"
// its menu's start hook gives it.
struct MOTION {
    std::string part;
    std::string posip;
};

// "<menu>.Menu" of the plain settings whose start hook gives each motion.
// Refused before writing: an exploding button (it flies in disabled and is
// enabled when it arrives) on a button whose state its menu sets itself: the
// steer menu's "Ok", the results menu's "Continue" and "MainMenu".
void write_menu_settings(DEMO_TREE* tree, const char* menu, const std::vector<MOTION>& motions);

// What the menus' interpolators of "Other\MenuPaths.txt" are made of.
struct MENU_PATHS {
    // No menu object flies longer than this, whatever the menus' close time.
    static constexpr float LONGEST_FLIGHT = 0.5f;

    // A button's press-in: its speeds toward the eye while hovered and away
    // while pressed (units a second), the bounds of its offset, and the share of
    // the offset kept a second after it was let go.
    float hover_speed = 1.5f, press_speed = 4.0f;
    float min_offset = -0.15f, max_offset = 0.12f;
    float decay = 0.001f;
    // The volume knobs: the angle at no volume and at full volume, one click
    // (degrees; a click above 9.9 degrees is heard).
    float knob_min = -135.0f, knob_max = 135.0f, knob_step = 10.0f;
    // How far out a flight goes (units) and its speeds there and at the rest.
    float reach = 9.0f, far_speed = 70.0f, rest_speed = 15.0f;
    // The longest flight allowed: the menus' close time, so that a flight out
    // ends before its menu does.
    float longest = 0.3f;
};

// Refused before writing: a knob range that is empty, reversed or more than a
// whole turn, a click step outside the range, a press-in that leaves a button
// at rest off its place, a flight that never ends; refused at the read-back: a
// flight longer than `longest` or LONGEST_FLIGHT.
void write_menu_paths(DEMO_TREE* tree, const MENU_PATHS& paths);

}  // namespace demo_menus
