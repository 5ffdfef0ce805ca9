/*
 * Derives game time, real time and a smoothed frame time from one tick counter. While running,
 * update sums clamped frame lengths and publishes their mean; while paused, it adds the ticks to
 * paused_ticks_, which get_time subtracts. The limiter and the interval checks work from the same
 * samples. A reset restarts both clocks but leaves the frame times as they were.
 */
#include "foundation/frame_timer.h"

#include <cmath>

#include "platform/system_clock.h"

namespace {
constexpr float MAX_FRAME = 0.2f;  // a longer frame (a stall, a breakpoint) counts as this
constexpr int FRAMES_IN_MEAN = 10;
}  // namespace

FRAMETIMER::FRAMETIMER()
{
    int64_t f = 0;
    // The fallback of 1000 ticks per second matches the millisecond clock in sample.
    frequency_ = platform::query_frequency(&f) && f > 0 ? f : 1000;
    frequency_f_ = static_cast<float>(frequency_);
}

// The counter, or the millisecond clock when there is none; never 0.
int64_t FRAMETIMER::sample() const
{
    int64_t now = 0;
    if (!platform::query_counter(&now)) {
        return static_cast<int64_t>(platform::milliseconds());
    }
    return now == 0 ? 1 : now;
}

void FRAMETIMER::reset()
{
    int64_t now = sample();
    start_sample_ = now;
    last_sample_ = now;
    paused_ticks_ = 0;
    game_time_ = 0.0f;
    paused_ = FALSE;
}

void FRAMETIMER::update()
{
    int64_t now = sample();
    int64_t delta = now - last_sample_;
    if (paused_) {
        paused_ticks_ += delta;
        if (delta == 0) {
            return;
        }
        real_frame_time_ = static_cast<float>(delta) / frequency_f_;
        last_sample_ = now;
        return;
    }
    if (delta == 0) {
        return;
    }
    ++frames_in_sum_;
    float dt = static_cast<float>(delta) / frequency_f_;
    last_sample_ = now;
    // The clamp affects only the mean, since game_time_ comes from raw ticks. Nine frames of 0.02
    // s and one stall of 3 s give a sum of 0.38 and a mean of 0.038, while game time advances by
    // the full 3.18 s.
    if (!(dt <= MAX_FRAME)) {
        dt = MAX_FRAME;
    }
    sum_ += dt;
    if (frames_in_sum_ >= FRAMES_IN_MEAN) {
        float mean = sum_ / FRAMES_IN_MEAN;
        game_frame_time_ = mean;
        real_frame_time_ = mean;
        frames_in_sum_ = 0;
        sum_ = 0.0f;
    }
    game_time_ = get_time(TRUE);
}

void FRAMETIMER::limit(unsigned max_fps)
{
    if (max_fps == 0) {
        return;
    }
    // Whole ticks, rounded down: 1000 ticks per second at 60 fps wait 16 ticks.
    int64_t wait = frequency_ / max_fps;
    while (sample() - last_sample_ < wait) {
    }
}

void FRAMETIMER::pause(BOOL paused)
{
    paused_ = paused ? TRUE : FALSE;
    // Zero stops scaled movement at once. On resuming, the last real frame time stands in until
    // update publishes a new mean.
    game_frame_time_ = paused_ ? 0.0f : real_frame_time_.load();
}

float FRAMETIMER::get_time(BOOL sample_now) const
{
    if (!sample_now) {
        return game_time_;
    }
    return static_cast<float>(sample() - paused_ticks_ - start_sample_) / frequency_f_;
}

float FRAMETIMER::get_real_time() const { return static_cast<float>(sample() - start_sample_) / frequency_f_; }

namespace {
BOOL interval_reached(float now, float* next_time, float interval)
{
    if (now < *next_time) {
        return FALSE;
    }
    *next_time = now + interval;
    return TRUE;
}
}  // namespace

BOOL FRAMETIMER::check_interval(float* next_time, float interval) const
{
    return interval_reached(get_time(FALSE), next_time, interval);
}

BOOL FRAMETIMER::check_interval_real(float* next_time, float interval) const
{
    return interval_reached(get_real_time(), next_time, interval);
}
