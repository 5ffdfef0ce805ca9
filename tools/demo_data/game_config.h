#pragma once
// "Game.cfg" of the demo tree, beside "Game.ini": the input sets the players
// choose from, the rank names by rank score, the three texts of the cockpit and
// the results, and the textures that must stay uncompressed (the fonts, whose
// thin strokes block compression smears, and the sky's smooth gradients).
// The first four input sets are the steer menu's four positions; [MENUSCALES]
// sizes the enemies' scenes on the results menu.
#include <string>
#include <vector>

#include "demo_tree.h"

namespace demo_game_config {

struct INPUT_SET {
    const char* name;
    const char* words[8];  // up, down, left, right, fire, second weapon, action 1, action 2
};

struct RANK {
    const char* name;
    int threshold;
};

const std::vector<INPUT_SET>& input_sets();
struct MENU_SCALE {
    const char* name;  // the enemy kind
    float scale;
};

const std::vector<RANK>& ranks();  // by rising threshold
const char* const* texts();        // three
const std::vector<MENU_SCALE>& menu_scales();
const std::vector<std::string>& uncompressed_textures();

void write_game_config(DEMO_TREE* tree);

}  // namespace demo_game_config
