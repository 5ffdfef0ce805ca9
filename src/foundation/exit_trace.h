#pragma once
// Program exit, watched. The objects built before the entry function and the
// singletons of the game name themselves here as they are destroyed, so a test
// program can check the order of destruction. Without a sink (always, outside
// such tests) this does nothing. Safe to call during exit: the sink is a plain
// function pointer that is never destroyed.
namespace EXIT_TRACE {

using SINK = void (*)(const char* name);
void set_sink(SINK sink);
bool is_watched();  // a sink is installed
void note(const char* name);

}  // namespace EXIT_TRACE
