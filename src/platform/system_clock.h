#pragma once
// The monotonic high-resolution counter and the millisecond clock. Tests install
// their own clock to drive the frame timer frame by frame.
#include <cstdint>

#include "platform/win_types.h"

namespace platform {

// False when there is no counter (then the caller uses the millisecond clock).
bool query_counter(int64_t* ticks);
bool query_frequency(int64_t* ticks_per_second);
// Milliseconds since an arbitrary start, wrapping at 2^32.
DWORD milliseconds();

struct CLOCK_SOURCE {
    bool (*counter)(int64_t* ticks);
    bool (*frequency)(int64_t* ticks_per_second);
    DWORD (*milliseconds)();
};
// Null restores the system clock.
void set_clock_source_for_tests(const CLOCK_SOURCE* source);

// A clock for tests and benchmarks that stands still until it is advanced. It
// ticks at the system counter's frequency, so a frame timer made before it keeps
// its scale (reset the timer once it is installed). Installing it starts it again.
void use_manual_clock_for_tests();
void advance_manual_clock(double seconds);
// Seconds the manual clock has been advanced since it was installed.
double manual_clock_seconds();

}  // namespace platform
