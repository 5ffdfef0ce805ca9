#pragma once
// The players' vehicle settings of a demo level's player folder: "Heli.txt"
// (its hit points, start place above and ahead of the scroll position, dying
// time, flight model and the gun slot fired with fire), "Jeep.txt" and
// "Boat.txt" (hit points, start place, dying time and drive model). Written
// through DESC_WRITER and read back through each vehicle's own reader.
#include "demo_tree.h"

namespace demo_vehicle_text {

void write_heli_text(DEMO_TREE* tree, const char* level);
void write_jeep_text(DEMO_TREE* tree, const char* level);
void write_boat_text(DEMO_TREE* tree, const char* level);

}  // namespace demo_vehicle_text
