#pragma once
// The bonuses of the demo data in "Boni\": each "<name>.dsc" (a turning gem
// or crate) and "<name>.Bon" (who may take it, its times, its throw when it
// is dropped, and what taking it does through its events):
//   Gem     500 points for the player who takes it
//   Weapon  a faster cannon in the "Gun" slot
//   Life    a life
//   Repair  30 hit points
// The bonus manager of this build is a stand-in, so the ".Bon" files are read
// back through the event manager (every event section made) and the
// descriptor reader token by token, not through a bonus.
#include "demo_tree.h"

namespace demo_bonuses {

void write_bonuses(DEMO_TREE* tree);

}  // namespace demo_bonuses
