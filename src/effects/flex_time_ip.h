#pragma once
// A looping list of timed steps of N values each: each step blends from its
// values to the next step's over its duration (seconds of game time, which
// stands still while the game is paused), the last back into the first. The
// particle action drives its emission rate by one of a single value.
//
// Descriptor block:
//   StepCount= n
//   Step= duration value...   (n lines)
// Main thread only.
#include <algorithm>
#include <cmath>

#include "foundation/buffers.h"
#include "foundation/file_desc.h"
#include "foundation/log_file.h"
#include "graphics/d3d_renderer.h"

template <int N>
class FLEX_TIME_IP {
public:
    // Step durations are kept within these, so a step never divides by zero.
    static constexpr float MIN_DURATION = 0.0002f;
    static constexpr float MAX_DURATION = 1e20f;
    // Text of the shortest "Step=" line: the label, the duration and the values,
    // one character each with the white space before it.
    static constexpr long MIN_STEP_BYTES = 2 * (2 + N);

    template <int M>
    struct STEP {
        float duration = 1.0f;
        float progress = 0.0f;  // 0..1 through this step
        float value[M] = {};
    };

    FLEX_TIME_IP() = default;
    FLEX_TIME_IP(const FLEX_TIME_IP&) = delete;
    FLEX_TIME_IP& operator=(const FLEX_TIME_IP&) = delete;
    virtual ~FLEX_TIME_IP() = default;

    // Advances one frame: *out's values := between the current step and the next
    // (unchanged without steps). FALSE on the frame that completes a pass of the
    // list, TRUE otherwise.
    BOOL get(STEP<N>* out)
    {
        const int count = steps_.get_count();
        if (count == 0) {
            return TRUE;
        }
        STEP<N>* cur = steps_.at(index_);
        const STEP<N>* next = steps_.at(index_ + 1 < count ? index_ + 1 : 0);
        cur->progress += D3D_RENDERER::get_instance()->get_frametimer()->get_frame_time() / cur->duration;
        for (int k = 0; k < N; ++k) {
            out->value[k] = cur->value[k] + (next->value[k] - cur->value[k]) * cur->progress;
        }
        if (!(cur->progress > 1.0f)) {
            return TRUE;
        }
        cur->progress = 0.0f;
        if (++index_ < count) {
            return TRUE;
        }
        index_ = 0;
        return FALSE;
    }

    // Back to the first step with no progress in any.
    void reset()
    {
        index_ = 0;
        for (int i = 0; i < steps_.get_count(); ++i) {
            steps_.at(i)->progress = 0.0f;
        }
    }

    // Replaces the steps. A count larger than the rest of the file could hold
    // as "Step=" lines is cut to that (one log line), so a broken count never
    // sizes the buffer. source names the file in the log line.
    void load(FILE_DESC* f, const char* source = nullptr)
    {
        char label[FILE_DESC::NAME_LENGTH];
        int n = 0;
        f->read_word(label);
        f->read_int(&n);
        steps_.free();
        index_ = 0;
        if (n < 0) {
            log_printf("FLEX_TIME_IP: %s: StepCount= %d is below 0, no steps", where(source), n);
            n = 0;
        }
        const long fits = (f->bytes_left() + 1) / MIN_STEP_BYTES;
        const int room = n <= fits ? n : static_cast<int>(fits);
        if (room < n) {
            log_printf("FLEX_TIME_IP: %s: StepCount= %d, but the rest of the file holds at most %d steps; the "
                       "others are dropped",
                       where(source), n, room);
        }
        if (!steps_.resize(room)) {
            return;  // the buffer logged why
        }
        for (int i = 0; i < room; ++i) {
            STEP<N>* s = steps_.at(i);
            *s = STEP<N>{};
            f->read_word(label);
            f->read_float(&s->duration);
            for (int k = 0; k < N; ++k) {
                f->read_float(&s->value[k]);
            }
            s->duration = std::clamp(s->duration, MIN_DURATION, MAX_DURATION);
        }
    }

    void save(FILE_DESC* f) const
    {
        f->write_string("StepCount=", TRUE);
        f->write_int(steps_.get_count());
        for (int i = 0; i < steps_.get_count(); ++i) {
            const STEP<N>* s = steps_.get_data() + i;
            f->write_string("Step=", TRUE);
            f->write_float_long(s->duration);
            for (int k = 0; k < N; ++k) {
                f->write_float_long(s->value[k]);
            }
        }
    }

    // Values and durations of other's steps; index and progress start afresh.
    void copy_from(const FLEX_TIME_IP* other)
    {
        if (!other || other == this) {
            return;
        }
        steps_.assign(&other->steps_);
        reset();
    }

    // The steps, for owners that build them in code. Progress of the new ones 0.
    BOOL set_step_count(int n)
    {
        steps_.free();
        index_ = 0;
        if (!steps_.resize(n)) {
            return FALSE;
        }
        for (int i = 0; i < n; ++i) {
            *steps_.at(i) = STEP<N>{};
        }
        return TRUE;
    }
    int get_step_count() const { return steps_.get_count(); }
    STEP<N>* get_step(int i) { return i >= 0 && i < steps_.get_count() ? steps_.at(i) : nullptr; }
    int get_index() const { return index_; }

private:
    static const char* where(const char* source) { return source ? source : "a descriptor"; }

    int index_ = 0;
    MEMBUFFER<STEP<N>> steps_;
};
