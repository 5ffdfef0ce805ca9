#pragma once
// The menu folder of the demo tree: for each of the game's eight menus its
// scene "<name>.dsc" with every object its class binds (buttons of a plate and
// a pixel-font label with a greyed "Disabled" part behind, the volume knobs, the
// steer menu's drums with a face per input set and their valid and invalid
// markers, the results rows and markers, the highscore row icons) and its
// settings "<name>.Menu" (empty hooks, a short close, the results menu's start
// delay, the highscore table's origin, columns and spacing); the pointer
// "Mouse.dsc" and the menu lamp "MenuLights.dsc".
#include "demo_tree.h"

namespace demo_menus {

void write_menus(DEMO_TREE* tree);

}  // namespace demo_menus
