#pragma once
// The players' vehicle settings of a demo level's player folder: "Heli.txt"
// (its hit points, start place above and ahead of the scroll position, dying
// time, flight model and the gun slot fired with fire), "Jeep.txt" and
// "Boat.txt" (hit points, start place, dying time and drive model). Written
// through DESC_WRITER and read back through each vehicle's own reader.
#include <functional>
#include <string>
#include <vector>

#include "demo_tree.h"

class DESC_WRITER;

namespace demo_vehicle_text {

// What a level may add to its vehicles (the test overlay's): events written
// after the weapon slots and named in the start list after the arming events.
struct START_EXTRA {
    std::function<void(DESC_WRITER*)> write;
    std::vector<std::string> start;
};

void write_heli_text(DEMO_TREE* tree, const char* level, const START_EXTRA* extra = nullptr);
void write_jeep_text(DEMO_TREE* tree, const char* level, const START_EXTRA* extra = nullptr);
void write_boat_text(DEMO_TREE* tree, const char* level, const START_EXTRA* extra = nullptr);

}  // namespace demo_vehicle_text
