#pragma once
// The players' vehicle settings of a demo level's player folder: "Heli.txt"
// (its hit points, start place above and ahead of the scroll position, dying
// time, flight model and the gun slot fired with fire). Written through
// DESC_WRITER and read back through the helicopter's own settings reader.
#include "demo_tree.h"

namespace demo_vehicle_text {

void write_heli_text(DEMO_TREE* tree, const char* level);

}  // namespace demo_vehicle_text
