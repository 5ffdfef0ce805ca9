#pragma once
// "POSIPCollection.txt" of a demo level: the interpolators the level's data
// names, among them "HeliLoop", the helicopter's loop on Action1: up, over and
// down to where it began. Written through DESC_WRITER and read back through
// the level's own kind.
#include "demo_tree.h"

namespace demo_posips {

void write_collection(DEMO_TREE* tree, const char* level);

}  // namespace demo_posips
