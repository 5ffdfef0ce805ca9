#include "support/fake_clock.h"

#include <cmath>

#include "platform/system_clock.h"

namespace kt_test {
namespace {

int64_t g_ticks = 0;
int64_t g_start = 0;
int64_t g_frequency = 1000;

const platform::CLOCK_SOURCE SOURCE = {
    [](int64_t* t) {
        *t = g_ticks;
        return true;
    },
    [](int64_t* f) {
        *f = g_frequency;
        return true;
    },
    [] { return static_cast<DWORD>(g_ticks * 1000 / g_frequency); }};

}  // namespace

FAKE_CLOCK::FAKE_CLOCK(FRAMETIMER* timer) : timer_(timer)
{
    g_frequency = timer->get_frequency();
    g_ticks = g_start = 1000;
    platform::set_clock_source_for_tests(&SOURCE);
    timer->reset();
}

FAKE_CLOCK::~FAKE_CLOCK()
{
    timer_->pause(FALSE);
    platform::set_clock_source_for_tests(nullptr);
    timer_->reset();
}

void FAKE_CLOCK::frame(double seconds)
{
    advance(seconds);
    timer_->update();
}

void FAKE_CLOCK::advance(double seconds) { g_ticks += std::llround(seconds * static_cast<double>(g_frequency)); }

void FAKE_CLOCK::settle(double seconds)
{
    // Twenty frames hold a whole ten-frame window wherever the timer's count stood.
    for (int i = 0; i < 20; ++i) frame(seconds);
}

double FAKE_CLOCK::now() const { return static_cast<double>(g_ticks - g_start) / static_cast<double>(g_frequency); }

long FAKE_CLOCK::now_ms() const { return std::lround(now() * 1000.0); }

}  // namespace kt_test
