#pragma once
// The bonuses of the demo data in "Boni\": each "<name>.dsc" (a turning gem
// or crate) and "<name>.Bon" (who may take it, its times, its throw when it
// is dropped, and what taking it does through its events):
//   Gem     500 points for the player who takes it
//   Weapon  a faster cannon in the "Gun" slot
//   Life    a life
//   Repair  30 hit points
// Each ".Bon" is read back token by token and through the event manager as it
// is written; once the tree holds both files, each bonus is loaded by name
// through the bonus manager as a level pools it, and its numbers, scene and
// gift compared.
//
// Enemies drop bonuses through a "SPAWN_BONUS" event in their OnDie lists, at
// their DROP_MARKER.
#include "demo_tree.h"

class DESC_WRITER;

namespace demo_bonuses {

// An event marker: in a tile scene any other marker sends the enemy of its
// name, while a "MARK_EV_" marker only starts the level event of its name as
// it comes into view, and no demo level has an event "BonusDrop".
constexpr const char* DROP_MARKER = "MARK_EV_BonusDrop";

void write_bonuses(DEMO_TREE* tree);

// The "SPAWN_BONUS" event `event` that drops `bonus` at the owner's DROP_MARKER;
// the bonus's files are expected in the tree.
void write_drop(DESC_WRITER* d, DEMO_TREE* tree, const char* event, const char* bonus);

}  // namespace demo_bonuses
