#pragma once
// The managers the level drives that do not exist yet stand in as small classes
// which only note each call here, in order, so that tests can see how the level
// and the game drive them. Each stand-in goes when its real class arrives.
// Main thread only.
#include <string>
#include <vector>

namespace STAND_IN {

void record(const char* call);
// The calls noted since the last clear, oldest first.
const std::vector<std::string>& calls();
void clear();

}  // namespace STAND_IN
