#pragma once
// A clock the test moves by hand, installed under the frame timers for as long
// as it lives. It ticks at the given frequency: pass the frame timer's own
// (FRAMETIMER::get_frequency), since a timer reads the frequency only when it
// is made. One at a time.
#include <cstdint>

#include "platform/system_clock.h"

namespace kt_test {

class FAKE_CLOCK {
public:
    explicit FAKE_CLOCK(int64_t frequency)
    {
        frequency_ = frequency > 0 ? frequency : 1000;
        ticks_ = 1;
        static const platform::CLOCK_SOURCE source{
            [](int64_t* t) {
                *t = ticks_;
                return true;
            },
            [](int64_t* f) {
                *f = frequency_;
                return true;
            },
            [] { return static_cast<DWORD>(ticks_ * 1000 / frequency_); }};
        platform::set_clock_source_for_tests(&source);
    }
    ~FAKE_CLOCK() { platform::set_clock_source_for_tests(nullptr); }
    FAKE_CLOCK(const FAKE_CLOCK&) = delete;
    FAKE_CLOCK& operator=(const FAKE_CLOCK&) = delete;

    void advance(double seconds) { ticks_ += static_cast<int64_t>(seconds * static_cast<double>(frequency_) + 0.5); }

private:
    static inline int64_t ticks_ = 1;
    static inline int64_t frequency_ = 1000;
};

}  // namespace kt_test
