#pragma once
// Drives a FRAMETIMER frame by frame on the platform's manual clock, which starts
// at the timer's reset and gives the system clock back when this goes. One at a time.
#include <cstdint>

#include "foundation/frame_timer.h"

namespace kt_test {

class FAKE_CLOCK {
public:
    explicit FAKE_CLOCK(FRAMETIMER* timer);
    ~FAKE_CLOCK();
    FAKE_CLOCK(const FAKE_CLOCK&) = delete;
    FAKE_CLOCK& operator=(const FAKE_CLOCK&) = delete;

    // The counter moves on by `seconds`, then the timer is updated: one frame.
    void frame(double seconds);
    // The counter moves on by `seconds` alone: the next FRAMETIMER::update (the
    // renderer's present) ends the frame.
    void advance(double seconds);
    // Frames of `seconds` until the game and real frame times are that long.
    void settle(double seconds);
    // Seconds since the reset, as the counter says (paused spans included).
    double now() const;
    // Milliseconds since the reset, rounded: for tables of firing times.
    long now_ms() const;

private:
    FRAMETIMER* timer_;
};

}  // namespace kt_test
