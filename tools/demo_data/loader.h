#pragma once
// The loading screen of a level: "LevelLoader.Dsc" (the collection "Loading"
// in front of the eye: a backdrop, the bar "LoadingBar" that slides to
// "MARK_EndLoad" as the level loads, and the markers "MARK_Line0" to
// "MARK_Line2" where the briefing is typed), "LevelLoader.txt" (the loader's
// settings: no start events, the files it expects, its minimum time, whether
// the level loads on a worker thread, no export, a redraw every few objects)
// and "Briefing.txt", the briefing's three lines. "ExpectFiles" stays the
// second entry of [Settings], where the game writes back what it loaded.
#include <string>

#include "demo_tree.h"

namespace demo_loader {

struct BRIEFING {
    std::string lines[3];
};

void write_loader(DEMO_TREE* tree, const char* level, const BRIEFING& briefing, bool threaded);

}  // namespace demo_loader
