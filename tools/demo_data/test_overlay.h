#pragma once
// What `kt_demo_data --test` writes over the demo tree for the scripted runs of
// the whole game (see test_overlay.cpp for the designed outcomes):
//   - every campaign level becomes its replay variant: both players join at its
//     start and replay "Heli.rec" and "JeepBoat.rec" of its folder against a few
//     targets that never fire, so what each player kills and scores follows
//     from the design; a timeout shows a box and quits when the results never
//     come;
//   - "TestLost", a level in which both players lose every life;
//   - "Test\Buttons.txt", the client pixel of every clickable menu object at
//     1024x768 and 800x600.
// Every other file of the tree keeps the bytes it has without the option.
#include <string>
#include <vector>

#include "demo_tree.h"

namespace demo_test_overlay {

void write_test_overlay(DEMO_TREE* tree);

// One line of the button manifest.
struct BUTTON_POINT {
    int width = 0, height = 0;
    std::string menu, object;
    int x = 0, y = 0;
};
// The manifest's lines read back; false when a line does not read.
bool read_button_manifest(const std::string& text, std::vector<BUTTON_POINT>* out, std::string* why);

}  // namespace demo_test_overlay
