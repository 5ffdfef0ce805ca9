#pragma once
// "Game.ini" of the demo tree: the game starts at once (no first-start launcher),
// windowed at 1024 x 768, in 32-bit colour, in the level that StartLevel names.
// A file that is there keeps the player's choices (window, resolution, shadows,
// reflections, start level) and every key the generator does not write.
#include "demo_tree.h"

namespace demo_settings {

// `start_level` null or empty keeps the file's StartLevel ("MainMenu" in a file
// without one); a name given is written over it.
void write_settings(DEMO_TREE* tree, const char* start_level = nullptr);

}  // namespace demo_settings
