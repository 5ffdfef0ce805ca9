#pragma once
// Stand-in of the level loader, until it gets its own file (the landscape has
// its own: world/landscape.h). It keeps the real name and the calls the level
// makes; each call is noted (foundation/stand_in_calls.h). Main thread.
#include <atomic>

#include "actors/actor_stand_ins.h"
#include "foundation/container.h"
#include "platform/d3dx_types.h"
#include "platform/win_types.h"
#include "world/collision_manager.h"
#include "world/event_manager.h"
#include "world/landscape.h"

// Loads the level on the thread that builds it (the main thread) and marks the
// end of loading; the loading screen and the briefing come with the real one.
class LEVEL_LOADER {
public:
    // 0 from the start of a loader's constructor to the end of its destructor,
    // and at program start; read by the camera mover and the input handler.
    static inline std::atomic<BOOL> loading_finished{FALSE};

    LEVEL_LOADER();  // LEVEL::load
    virtual ~LEVEL_LOADER();
    LEVEL_LOADER(const LEVEL_LOADER&) = delete;
    LEVEL_LOADER& operator=(const LEVEL_LOADER&) = delete;
};
