/*
 * Answers time queries through a table of three function pointers behind an atomic pointer. The
 * public queries load that pointer on each call, so a swapped source takes effect at the next
 * query. One table reads CLOCK_MONOTONIC as nanoseconds; the other reads a tick count that moves
 * only when advanced by hand.
 */
#include "platform/system_clock.h"

#include <time.h>

#include <atomic>
#include <cmath>

namespace platform {
namespace {

constexpr int64_t SYSTEM_FREQUENCY = 1000000000LL;

bool system_counter(int64_t* ticks)
{
    timespec ts;
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) {
        return false;
    }
    *ticks = static_cast<int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
    return true;
}

bool system_frequency(int64_t* ticks_per_second)
{
    *ticks_per_second = SYSTEM_FREQUENCY;
    return true;
}

DWORD system_milliseconds()
{
    // Starts at zero because a failed counter leaves it untouched; the answer is then 0.
    int64_t ns = 0;
    system_counter(&ns);
    return static_cast<DWORD>(static_cast<uint64_t>(ns / 1000000));
}

const CLOCK_SOURCE SYSTEM = {&system_counter, &system_frequency, &system_milliseconds};
std::atomic<const CLOCK_SOURCE*> g_source{&SYSTEM};

std::atomic<int64_t> g_manual_ticks{1};

const CLOCK_SOURCE MANUAL = {
    [](int64_t* ticks) {
        *ticks = g_manual_ticks.load();
        return true;
    },
    &system_frequency,
    [] { return static_cast<DWORD>(static_cast<uint64_t>(g_manual_ticks.load() / (SYSTEM_FREQUENCY / 1000))); }};

}  // namespace

bool query_counter(int64_t* ticks) { return g_source.load()->counter(ticks); }
bool query_frequency(int64_t* ticks_per_second) { return g_source.load()->frequency(ticks_per_second); }
DWORD milliseconds() { return g_source.load()->milliseconds(); }

void set_clock_source_for_tests(const CLOCK_SOURCE* source) { g_source.store(source ? source : &SYSTEM); }

void use_manual_clock_for_tests()
{
    // The count is reset before the source is switched, so a reader that sees the new source does
    // not see old ticks.
    g_manual_ticks.store(1);
    g_source.store(&MANUAL);
}

void advance_manual_clock(double seconds)
{
    g_manual_ticks.fetch_add(std::llround(seconds * static_cast<double>(SYSTEM_FREQUENCY)));
}

double manual_clock_seconds()
{
    // The count starts at 1, so that first tick is taken off.
    return static_cast<double>(g_manual_ticks.load() - 1) / static_cast<double>(SYSTEM_FREQUENCY);
}

}  // namespace platform
