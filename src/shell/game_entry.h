#pragma once
// The entry of the game program. One instance at a time: a second one ends at
// once without a message. The very first start hands over to the settings
// launcher; every other start runs the game. The command line is not used.
// Returns 0, except for a test mode asked for with a KT_TEST_FRAMES that is
// not a frame count (shell/game_test_mode.h): then nothing starts and the
// program ends with BAD_TEST_MODE_EXIT_CODE.
#include "platform/win_types.h"

constexpr const char* GAME_INSTANCE_LOCK = "CCqfwxx1207079";
constexpr int BAD_TEST_MODE_EXIT_CODE = 2;

int game_main(HINSTANCE instance);
