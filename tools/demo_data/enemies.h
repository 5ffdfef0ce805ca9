#pragma once
// "Enemies.txt" of a demo level: the codes of its wave enemies and its wave
// grid. The demo levels send no waves yet: an empty code list and a grid of
// no enemies, so that the level's enemy manager finds its file. Written
// through DESC_WRITER and read back through the enemy manager's own reader.
#include "demo_tree.h"

namespace demo_enemies {

void write_waves(DEMO_TREE* tree, const char* level);

}  // namespace demo_enemies
