#pragma once
// The whole demo data tree, module by module: "Game.ini", the pictures, fonts,
// meshes, sounds, music and the levels. A new kind of file is one module with a write_<kind>
// (DEMO_TREE*) function, called from write_demo_data in the order its files
// are needed (a module that names files of another comes after it, or the
// names are checked at the end anyway).
#include "demo_tree.h"

struct DEMO_OPTIONS {
    const char* start_level = nullptr;  // written as StartLevel; null: the file's, else "MainMenu"
    // The test overlay too (test_overlay.h): replay variants of the campaign
    // levels, "TestLost" and the button manifest.
    bool test = false;
};

// Writes every file into the tree and checks at the end that every file named
// by another is there. True when the tree is whole and every file read back as
// meant; the faults were printed, one line each.
bool write_demo_data(DEMO_TREE* tree, const DEMO_OPTIONS& options);
