/*
 * Plays a looped list of colour steps. Each call of get adds one frame's time to the current
 * step's progress, blends that step with its successor and moves the index on once the step is
 * full, so it is meant to be called once per frame. Progress and index are the playing state: a
 * reload with the same step count keeps them, while reset and set_steps start again from the first
 * step.
 */
#include "motion/color_interpolator.h"

#include <algorithm>

#include "foundation/log_file.h"
#include "graphics/d3d_renderer.h"
#include "graphics/lights.h"

BOOL COLOR_INTERPOLATOR::STEP::load(LIGHTS::DESC_READER* r)
{
    int rgb[3];
    float v[2];
    if (!r->ints("Step= red green blue", rgb, 3) || !r->values("Step= value duration", v, 2)) return FALSE;
    red = static_cast<BYTE>(rgb[0] & 0xFF);
    green = static_cast<BYTE>(rgb[1] & 0xFF);
    blue = static_cast<BYTE>(rgb[2] & 0xFF);
    value = v[0];
    duration = std::clamp(v[1], MIN_DURATION, MAX_DURATION);
    return TRUE;
}

void COLOR_INTERPOLATOR::STEP::save(FILE_DESC* file) const
{
    file->write_string("Step=", TRUE);
    file->write_int(red);
    file->write_int(green);
    file->write_int(blue);
    file->write_float(value);
    file->write_float_long(duration);
}

BOOL COLOR_INTERPOLATOR::load(FILE_DESC* file)
{
    LIGHTS::DESC_READER r(file, nullptr);
    int n = 0;
    r.count("StepCount=", &n, MAX_STEPS);
    // The same count keeps the steps' progress, as a reload of a running light does.
    if (r.ok() && !steps_.resize(n)) {
        index_ = 0;
        return FALSE;
    }
    // A failed read shows in r.ok(), which stops the loop, so the result of each load can be
    // ignored.
    for (int i = 0; r.ok() && i < n; ++i) steps_.at(i)->load(&r);
    if (!r.ok()) {
        r.report("COLOR_INTERPOLATOR::load", "no steps");
        steps_.free();
    }
    // A reload with fewer steps must not leave the index past the end.
    if (index_ >= steps_.get_count()) index_ = 0;
    return r.ok();
}

BOOL COLOR_INTERPOLATOR::set_steps(const STEP* steps, int n)
{
    index_ = 0;
    if (n < 0 || n > MAX_STEPS || (n > 0 && !steps) || !steps_.resize(n)) {
        steps_.free();
        return FALSE;
    }
    for (int i = 0; i < n; ++i) {
        STEP* s = steps_.at(i);
        *s = steps[i];
        s->progress = 0.0f;
        if (!(s->duration >= MIN_DURATION)) s->duration = MIN_DURATION;  // NaN too
        if (s->duration > MAX_DURATION) s->duration = MAX_DURATION;
    }
    return TRUE;
}

void COLOR_INTERPOLATOR::save(FILE_DESC* file) const
{
    file->write_string("StepCount=", TRUE);
    file->write_int(steps_.get_count());
    for (int i = 0; i < steps_.get_count(); ++i) get_step(i)->save(file);
}

void COLOR_INTERPOLATOR::reset()
{
    index_ = 0;
    for (int i = 0; i < steps_.get_count(); ++i) steps_.at(i)->progress = 0.0f;
}

BOOL COLOR_INTERPOLATOR::get(D3DCOLOR* colour, float* value)
{
    const int count = steps_.get_count();
    if (count == 0) {
        *colour = 0xFFFFFFFF;
        *value = 10.0f;
        return FALSE;
    }
    STEP* cur = steps_.at(index_);
    const STEP* next = steps_.at(index_ + 1 < count ? index_ + 1 : 0);
    // Taken before the index moves, so the frame that completes the last step but one still
    // answers TRUE.
    const BOOL before_last = index_ + 1 < count;

    const FRAMETIMER* t = D3D_RENDERER::get_instance()->get_frametimer();
    // Progress is a fraction of the step: a frame of 0.1 s in a 5 s step adds 0.02.
    cur->progress += (real_time_ ? t->get_real_frame_time() : t->get_frame_time()) / cur->duration;
    float f = cur->progress;
    // A finished step shows its end colour exactly and then starts over from 0 for the next round;
    // the time left over is dropped, and one call passes at most one step, however long the frame.
    if (cur->progress > 1.0f) {
        cur->progress = 0.0f;
        f = 1.0f;
        index_ = index_ + 1 < count ? index_ + 1 : 0;
    }
    // From 200 to 100 at f = 0.25 gives 175; a fraction is cut off, not rounded.
    auto blend = [f](BYTE a, BYTE b) {
        return static_cast<DWORD>(static_cast<int>(a + (static_cast<float>(b) - a) * f)) & 0xFFu;
    };
    *colour = 0xFF000000u | blend(cur->red, next->red) << 16 | blend(cur->green, next->green) << 8 |
              blend(cur->blue, next->blue);
    *value = cur->value + (next->value - cur->value) * f;
    return before_last;
}

void COLOR_INTERPOLATOR::copy_to(COLOR_INTERPOLATOR* dst) const
{
    if (!dst || dst == this) return;
    dst->index_ = index_;
    dst->real_time_ = real_time_;
    dst->steps_.assign(&steps_);
    // get reads the step at index_ without a check, so the index must lie inside the copied list.
    if (dst->index_ >= dst->steps_.get_count()) dst->index_ = 0;
}
