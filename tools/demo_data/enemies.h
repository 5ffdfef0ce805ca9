#pragma once
// The wave enemies of the demo data, in "DynE\": each "<name>.dsc" (its scene)
// and "<name>.end" (its weapons, hook lists and numbers), and "HP.dsc", the bar
// every enemy with a "MARK_HP" marker shows its hit points on, with its 20
// pictures "Enemy_HP_00.tga" (full) to "Enemy_HP_19.tga":
//   Drone    a flapping drone that flies at the helicopter's height and spits
//            glowing balls
//   Tank     a tank on the ground, its turret firing at the road ahead of it
//   Gunship  the boss: a heavy helicopter with missiles, bombs and a cannon;
//            destroyed, it falls along the crash path "GunshipCrash" of the
//            level's "POSIPCollection.txt" and drops a Life
// Each is heard exploding as it dies ("OnDie" group); the gunship once more
// as its wreck hits the ground ("OnImpactGround").
// Each enemy is read back as the enemy manager loads it by name, every number,
// its bar and its weapon event compared.
//
// "Enemies.txt" of a level: the codes of its wave enemies and its wave grid,
// written through DESC_WRITER and read back through the enemy manager's own
// reader, codes and rows compared.
#include <string>
#include <vector>

#include "demo_tree.h"

namespace demo_enemies {

void write_enemies(DEMO_TREE* tree);

// A level's waves: codes (letter and enemy name) and the grid's rows, each a
// command ("Delay=2", "z=70", "y=9", "Dx=3", "Vel=8") or a row of cells.
struct WAVES {
    struct CODE {
        char letter;
        const char* enemy;
    };
    std::vector<CODE> codes;
    std::vector<std::string> rows;

    // A row of cells holding `letter` in the given columns (0 to 24; column
    // 13 is the middle of the view), dots elsewhere.
    static std::string cells(char letter, const std::vector<int>& columns);
};

void write_waves(DEMO_TREE* tree, const char* level, const WAVES& waves = WAVES());

}  // namespace demo_enemies
