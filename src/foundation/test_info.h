#pragma once
// The game's wire-frame switch (the game flips it and sets the fill mode) and the
// triangle statistics the meshes keep. The loading thread adds to the counters
// of loaded triangles while the main thread draws, so they are atomic.
#include <atomic>

#include "platform/win_types.h"

class TESTINFO {
public:
    // The counters, in the order the meshes name them.
    enum COUNTER {
        STATIC_TRIANGLES_DRAWN = 0,   // first: static triangles sent to the card
        STATIC_TRIANGLES_LOADED = 1,  // second: static triangles loaded
        UNUSED_COUNTER = 2,           // third: kept for its place
        DYNAMIC_TRIANGLES_DRAWN = 3,  // fourth: dynamic triangles sent to the card
        DYNAMIC_TRIANGLES_MAX = 4,    // fifth: dynamic triangles at most sent to the card
        COUNTER_COUNT = 5
    };

    static TESTINFO* get_instance();
    virtual ~TESTINFO() = default;

    void add_count(COUNTER which, DWORD n) { counters_[which].fetch_add(n, std::memory_order_relaxed); }
    DWORD get_count(COUNTER which) const { return counters_[which].load(std::memory_order_relaxed); }
    void reset_counts()
    {
        for (auto& c : counters_) c.store(0, std::memory_order_relaxed);
    }

    BOOL wireframe = FALSE;

private:
    std::atomic<DWORD> counters_[COUNTER_COUNT] = {};
};
