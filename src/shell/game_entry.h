#pragma once
// The entry of the game program. One instance at a time: a second one ends at
// once without a message. The very first start hands over to the settings
// launcher; every other start runs the game. The command line is not used.
// Returns 0 in every case.
#include "platform/win_types.h"

constexpr const char* GAME_INSTANCE_LOCK = "CCqfwxx1207079";

int game_main(HINSTANCE instance);
