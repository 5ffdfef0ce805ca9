#pragma once
// Stand-ins of the game-world managers the level drives, until each gets its own
// file: the landscape, the event manager with its event holder, and the level
// loader. They keep the real names and the calls the level
// makes; each call is noted (foundation/stand_in_calls.h) and does nothing else,
// except where a comment says so. Main thread, except what the level's load
// calls (the level loader's thread when it loads in the background).
#include <atomic>

#include "foundation/container.h"
#include "platform/d3dx_types.h"
#include "platform/win_types.h"
#include "world/collision_manager.h"

class FILE_DESC;
namespace COLL {
struct BBOX;
}

class LANDSCAPE {
public:
    static LANDSCAPE* get_instance();
    void load();
    void add_collider();
    void update();
    void clear();
    void draw_debug();
    // A respawn marker's place for a box of that size; the stand-in finds none.
    BOOL find_respawn_point(D3DXVECTOR3* out, const COLL::BBOX* box);
};

// The minimal event manager: it remembers its owner record and reads no event
// from files yet, so holders loaded from a file hold nothing.
class EVENT_MNGR {
public:
    // What a holder starts.
    class EV_BASE {
    public:
        virtual ~EV_BASE() = default;
        virtual void start() {}
    };

    // Events started together: the level's start holder and its input holders,
    // an actor's "OnStart", "OnHit", "OnHitInv", "OnShoot" and "OnDie" lists.
    class HOLDER {
    public:
        HOLDER() { events_.set_owner(FALSE); }
        virtual ~HOLDER() = default;
        // A label word, then event names up to "END" (any case) or the end of
        // the file; each name is looked up in mngr and held when found.
        virtual void load(FILE_DESC* file, EVENT_MNGR* mngr);
        // Counts and notes the firing and starts every held event in order.
        virtual void fire();
        CONTAINER<EV_BASE*, 12, 32>* get_events() { return &events_; }
        int get_fire_count() const { return fire_count_; }

    private:
        CONTAINER<EV_BASE*, 12, 32> events_;  // not owning
        EVENT_MNGR* mngr_ = nullptr;
        int fire_count_ = 0;
    };

    virtual ~EVENT_MNGR() = default;
    // The events of a settings file; the stand-in keeps only the owner record.
    void load(const char* file, int folder, OWNER_INFO* owner);
    EV_BASE* find_event(const char* name) { return nullptr; }
    OWNER_INFO* get_owner() const { return owner_; }
    void update();
    void reset();
    void clear();

private:
    OWNER_INFO* owner_ = nullptr;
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
