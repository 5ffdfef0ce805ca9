#pragma once
// A looping list of colour-and-value steps: each step blends from its colour and
// value to the next step's over its duration, the last back into the first. The
// animated light actions take their light's colour and range from one.
//
// Descriptor block:
//   StepCount= n
//   Step= red green blue value duration      (n lines; duration in seconds)
// Main thread only.
#include "foundation/buffers.h"
#include "foundation/file_desc.h"
#include "platform/d3dx_types.h"
#include "platform/win_types.h"

namespace LIGHTS {
class DESC_READER;
}

class COLOR_INTERPOLATOR {
public:
    // Longer lists are refused when read.
    static constexpr int MAX_STEPS = 1024;
    // Step durations are kept within these, so a step never divides by zero.
    static constexpr float MIN_DURATION = 0.0002f;
    static constexpr float MAX_DURATION = 1e20f;

    struct STEP {
        BYTE red = 255;
        BYTE green = 255;
        BYTE blue = 255;
        float duration = 5.0f;
        float progress = 0.0f;  // 0..1 through this step
        float value = 10.0f;

        // One "Step=" line: the colour's low bytes kept, the duration kept within
        // its bounds. FALSE (the step unchanged) when a number is missing.
        BOOL load(LIGHTS::DESC_READER* r);
        void save(FILE_DESC* file) const;
    };

    COLOR_INTERPOLATOR() = default;
    COLOR_INTERPOLATOR(const COLOR_INTERPOLATOR&) = delete;
    COLOR_INTERPOLATOR& operator=(const COLOR_INTERPOLATOR&) = delete;
    virtual ~COLOR_INTERPOLATOR() = default;

    // A count out of 0..1024 or a step that is missing or broken leaves no steps,
    // with one log line; FALSE then.
    BOOL load(FILE_DESC* file);
    void save(FILE_DESC* file) const;
    // For owners that build their steps in code (the demo data): copies of the
    // n steps, durations kept within their bounds, from the first step. FALSE
    // (no steps) for a count out of 0..1024 or without memory.
    BOOL set_steps(const STEP* steps, int n);
    // Back to the first step with no progress in any.
    void reset();
    // Advances one frame and gives the colour (alpha 255) and value between the
    // current step and the next. TRUE while the step being played is not the last.
    // No steps: opaque white, 10 and FALSE.
    BOOL get(D3DCOLOR* colour, float* value);
    // dst's steps (progress included), index and clock := these.
    void copy_to(COLOR_INTERPOLATOR* dst) const;

    // On: steps advance with the real frame time and go on while the game is paused.
    void set_real_time(BOOL on) { real_time_ = on ? TRUE : FALSE; }
    BOOL is_real_time() const { return real_time_; }
    int get_step_count() const { return steps_.get_count(); }
    const STEP* get_step(int i) const { return steps_.get_data() + i; }
    int get_index() const { return index_; }

private:
    MEMBUFFER<STEP> steps_;
    int index_ = 0;
    BOOL real_time_ = FALSE;
};
