/*
 * Steps a frame timer by hand: the manual clock is put in before the timer's reset, so that its
 * times count from there, and each frame moves the clock before the update.
 */
#include "support/fake_clock.h"

#include <cmath>

#include "platform/system_clock.h"

namespace kt_test {

FAKE_CLOCK::FAKE_CLOCK(FRAMETIMER* timer) : timer_(timer)
{
    platform::use_manual_clock_for_tests();
    timer->reset();
}

FAKE_CLOCK::~FAKE_CLOCK()
{
    timer_->pause(FALSE);
    platform::set_clock_source_for_tests(nullptr);
    // Reset comes after the clock source is restored, so the timer does not keep a manual start
    // time.
    timer_->reset();
}

void FAKE_CLOCK::frame(double seconds)
{
    advance(seconds);
    timer_->update();
}

void FAKE_CLOCK::advance(double seconds) { platform::advance_manual_clock(seconds); }

void FAKE_CLOCK::settle(double seconds)
{
    // Twenty frames hold a whole ten-frame window wherever the timer's count stood.
    for (int i = 0; i < 20; ++i) frame(seconds);
}

double FAKE_CLOCK::now() const { return platform::manual_clock_seconds(); }

long FAKE_CLOCK::now_ms() const { return std::lround(now() * 1000.0); }

}  // namespace kt_test
