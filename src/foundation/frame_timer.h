#pragma once
// The clock of the whole game. Game time stops while paused, real time does not.
// The frame time is the mean of ten frames, each clamped to 0.2 s, refreshed
// every tenth frame; everything that moves is scaled by it.
// Advanced once per presented frame on the main thread; the level-loading thread
// may read it at the same time, so the values it reads are atomics.
#include <atomic>
#include <cstdint>

#include "platform/win_types.h"

class FRAMETIMER {
public:
    FRAMETIMER();
    virtual ~FRAMETIMER() = default;

    void reset();
    void update();
    // Busy-waits until 1/max_fps s have passed since the last update's sample; 0 returns at once.
    void limit(unsigned max_fps);
    void pause(BOOL paused);
    BOOL is_paused() const { return paused_; }

    // Seconds since reset without the paused spans; sample_now false gives the
    // value taken at the last update.
    float get_time(BOOL sample_now) const;
    // Seconds since reset, paused spans included.
    float get_real_time() const;
    float get_frame_time() const { return game_frame_time_.load(std::memory_order_relaxed); }
    float get_real_frame_time() const { return real_frame_time_.load(std::memory_order_relaxed); }
    float scale_by_frame_time(float per_second) const { return per_second * get_frame_time(); }
    float scale_by_real_frame_time(float per_second) const { return per_second * get_real_frame_time(); }

    // True when the game time of this frame has reached *next_time; then
    // *next_time := that time + interval (counted from now, so late checks do not
    // catch up).
    BOOL check_interval(float* next_time, float interval) const;
    BOOL check_interval_real(float* next_time, float interval) const;

    int64_t get_frequency() const { return frequency_; }

private:
    int64_t sample() const;

    int64_t frequency_;
    float frequency_f_;
    std::atomic<int64_t> start_sample_{0};
    int64_t last_sample_ = 0;
    std::atomic<int64_t> paused_ticks_{0};
    std::atomic<float> game_frame_time_{0.01f};
    std::atomic<float> real_frame_time_{0.01f};
    float sum_ = 0.0f;
    int frames_in_sum_ = 0;
    std::atomic<float> game_time_{0.0f};
    BOOL paused_ = FALSE;
};
