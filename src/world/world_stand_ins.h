#pragma once
// Stand-in of the level loader, until it gets its own file (the landscape has
// its own: world/landscape.h). It keeps the real name and the calls the level
// makes; each call is noted (foundation/stand_in_calls.h). Main thread.
#include <atomic>

#include "actors/actor_stand_ins.h"
#include "foundation/container.h"
#include "foundation/list2d.h"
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

    // The load's progress in percent; the stand-in answers what a test set (0).
    static float progress() { return progress_for_tests.load(std::memory_order_relaxed); }
    static inline std::atomic<float> progress_for_tests{0.0f};
    // The scene the loading screen shows; the stand-in has none.
    static OBJ_COLLECTION* get_loading_scene() { return nullptr; }

    LEVEL_LOADER();  // LEVEL::load
    virtual ~LEVEL_LOADER();
    LEVEL_LOADER(const LEVEL_LOADER&) = delete;
    LEVEL_LOADER& operator=(const LEVEL_LOADER&) = delete;
};
