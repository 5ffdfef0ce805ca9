#pragma once
// Stand-ins of the game-world managers the level drives, until each gets its own
// file: the landscape, the collision manager, the event manager with its event
// holder, and the level loader. They keep the real names and the calls the level
// makes; each call is noted (foundation/stand_in_calls.h) and does nothing else,
// except where a comment says so. Main thread, except what the level's load
// calls (the level loader's thread when it loads in the background).
#include <atomic>

#include "platform/win_types.h"

class LANDSCAPE {
public:
    static LANDSCAPE* get_instance();
    void load();
    void add_collider();
    void update();
    void clear();
    void draw_debug();
};

class COLLISION_MNGR {
public:
    static COLLISION_MNGR* get_instance();
    void clear();
};

class EVENT_MNGR {
public:
    // Events started together: the level's start holder and its input holders.
    class HOLDER {
    public:
        virtual ~HOLDER() = default;
        // Counts and notes the firing (the real holder starts its events).
        virtual void fire();
        int get_fire_count() const { return fire_count_; }

    private:
        int fire_count_ = 0;
    };

    virtual ~EVENT_MNGR() = default;
    void update();
    void clear();
};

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
