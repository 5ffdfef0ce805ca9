#pragma once
// "Game.ini" of the demo tree: the game starts at once (no first-start launcher),
// windowed at 1024 x 768, in 32-bit colour, in the level that StartLevel names.
#include "demo_tree.h"

namespace demo_settings {

// `start_level` null or empty keeps "MainMenu".
void write_settings(DEMO_TREE* tree, const char* start_level = nullptr);

}  // namespace demo_settings
