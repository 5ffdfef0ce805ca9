#pragma once
// "POSIPCollection.txt" of a demo level: the interpolators the level's data
// names: "HeliLoop", the helicopter's loop on Action1 (up, over and down to
// where it began), and CRASH_PATH, the fall of a destroyed gunship (pulled
// down, spinning ever faster about its mast and tipping over). Written
// through DESC_WRITER and read back through the level's own kinds.
#include "demo_tree.h"

namespace demo_posips {

constexpr const char* COLLECTION_FILE = "POSIPCollection.txt";
constexpr const char* CRASH_PATH = "GunshipCrash";

void write_collection(DEMO_TREE* tree, const char* level);

}  // namespace demo_posips
