#pragma once
// "PreCreate.txt" of a demo level: what the level makes while it loads so that
// nothing is made during play. [SHOTS] pools the shots its weapons fire,
// [ENEMIES_DYN] the enemies of its waves, [POS_IPS] the interpolators its
// scripts and the helicopter's loop take (from "POSIPCollection.txt"), [BONI]
// the bonuses its enemies drop.
// A count above the loaders' bounds (100 shots a line, 1,000 of the others)
// is refused, since the game would make fewer than the file says. Read back
// through the shot manager's, the enemy manager's, the bonus manager's and the
// level's own readers, the pools counted.
#include <string>
#include <vector>

#include "demo_tree.h"

namespace demo_precreate {

constexpr int MAX_SHOTS = 100;
constexpr int MAX_OTHERS = 1000;

struct PRECREATE {
    struct ENTRY {
        std::string name;
        int count;
    };
    std::vector<ENTRY> shots;
    std::vector<ENTRY> enemies;
    std::vector<ENTRY> posips;  // interpolators of "POSIPCollection.txt"
    std::vector<ENTRY> bonuses;
};

void write_precreate(DEMO_TREE* tree, const char* level, const PRECREATE& p);

}  // namespace demo_precreate
