#pragma once
// The menu folder of the demo tree: for each of the game's eight menus an
// empty scene "<name>.dsc" and a settings file "<name>.Menu" without events
// (no hooks, closing at once), and the empty pointer and menu-light scenes
// "Mouse.dsc" and "MenuLights.dsc". The menus open, take Escape and close; what
// they show comes with their controls.
#include "demo_tree.h"

namespace demo_menus {

void write_menus(DEMO_TREE* tree);

}  // namespace demo_menus
