/*
 * Decides, frame by frame, whether a timed event is due, and reads, writes and copies the settings
 * that say when. Both trigger kinds keep an absolute next firing time on one of the frame timer's
 * two clocks: start sets it from now, and check hands it to the timer together with the interval
 * that is to follow the firing. The values come from a descriptor line or an event script, and
 * load_trigger picks the kind from its word before the object reads the rest. Loading arms
 * nothing, so start has to come after the values and the choice of clock.
 */
#include "motion/trigger.h"

#include <cmath>
#include <cstring>

#include "foundation/log_file.h"
#include "foundation/memory.h"
#include "foundation/names.h"
#include "foundation/number_text.h"
#include "graphics/d3d_renderer.h"
#include "graphics/lights.h"
#include "motion/random.h"

namespace TRIGGER {

namespace {

// What an empty interval list waits: for ever, in practice.
constexpr float NEVER = 1e20f;

FRAMETIMER* timer() { return D3D_RENDERER::get_instance()->get_frametimer(); }

// An event-script word as atof reads it: its leading number, else 0.
float leading_number(const char* word)
{
    const int n = scan_decimal(word, static_cast<int>(std::strlen(word)), true);
    return n > 0 ? decimal_to_float(word, n) : 0.0f;
}

void write_kind(FILE_DESC* f, const char* kind)
{
    f->write_string("Trigger=", TRUE);
    f->write_string(kind, FALSE);
}

}  // namespace

// ---------------------------------------------------------------------------
float TRIG_BASE::now() const { return real_time_ ? timer()->get_real_time() : timer()->get_time(FALSE); }

// next_time has to have been set on the same clock, so switching the real-time flag calls for a
// new start.
BOOL TRIG_BASE::interval_reached(float* next_time, float interval) const
{
    return real_time_ ? timer()->check_interval_real(next_time, interval)
                      : timer()->check_interval(next_time, interval);
}

// ---------------------------------------------------------------------------
BOOL TRIG_TIMED::load(FILE_DESC* file)
{
    LIGHTS::DESC_READER r(file, nullptr);
    // Read into a scratch array first, so that a broken line changes none of the members.
    float v[4];
    if (r.values("Trigger= TRIG_TIMED", v, 4)) {
        first_delay_ = v[0];
        random_min_ = v[1];
        random_max_ = v[2];
        base_interval_ = v[3];
    }
    r.report("TRIGGER::TRIG_TIMED::load", "the trigger keeps its earlier timing");
    return r.ok();
}

void TRIG_TIMED::save(FILE_DESC* file) const
{
    write_kind(file, "TRIG_TIMED");
    for (float v : {first_delay_, random_min_, random_max_, base_interval_}) file->write_float(v);
}

void TRIG_TIMED::start()
{
    next_time_ = now() + first_delay_;
    count_ = 0;
}

// The interval passed on is the one after this firing, not the one being waited for. With min 0.5,
// max 1.5 and base 2, the next firing is due 2.5 to 3.5 s later.
BOOL TRIG_TIMED::check(BOOL* wrapped)
{
    if (wrapped) *wrapped = FALSE;
    // Drawn on every call, fired or not, so the random sequence does not depend
    // on when the trigger fires.
    const float interval = random_float(random_min_, random_max_) + base_interval_;
    if (!interval_reached(&next_time_, interval)) return FALSE;
    // A cycle is max_count_ + 1 firings: with a maximum of 2 the count goes 1, 2, then 3 exceeds
    // it, returns to 0 and reports the wrap.
    if (++count_ > max_count_) {
        count_ = 0;
        if (wrapped) *wrapped = TRUE;
    }
    return TRUE;
}

TRIG_BASE* TRIG_TIMED::clone() const
{
    TRIG_TIMED* c = NEW TRIG_TIMED;
    if (!c) return nullptr;
    c->real_time_ = real_time_;
    c->random_min_ = random_min_;
    c->random_max_ = random_max_;
    c->first_delay_ = first_delay_;
    c->base_interval_ = base_interval_;
    // The due time and the count go along with the clock flag, so the copy continues the running
    // schedule and needs no start.
    c->next_time_ = next_time_;
    c->count_ = count_;
    c->max_count_ = max_count_;
    return c;
}

// ---------------------------------------------------------------------------
TRIG_TIMEDEXT::~TRIG_TIMEDEXT() { delete[] intervals_; }

BOOL TRIG_TIMEDEXT::set_intervals(const float* values, int count)
{
    // The old list is freed before the new one is copied, so values must not point into this
    // object's own intervals_.
    delete[] intervals_;
    intervals_ = nullptr;
    count_ = 0;
    if (count <= 0) return TRUE;
    intervals_ = NEW float[count];
    if (!intervals_) {
        log_printf("TRIGGER::TRIG_TIMEDEXT: no memory for %d intervals; the list is left empty", count);
        return FALSE;
    }
    std::memcpy(intervals_, values, sizeof(float) * count);
    count_ = count;
    return TRUE;
}

BOOL TRIG_TIMEDEXT::load(FILE_DESC* file)
{
    LIGHTS::DESC_READER r(file, nullptr);
    float count = 0.0f;
    // The count is read as a float, so a fraction such as 2.5 is caught by the trunc test before
    // the cast could cut it to 2. The upper bound also protects the fixed array below.
    if (r.values("Trigger= TRIG_TIMEDEXT count", &count, 1) &&
        (count != std::trunc(count) || count < 0.0f || count > MAX_INTERVALS)) {
        log_printf("TRIGGER::TRIG_TIMEDEXT::load: a count of %g intervals is not within 0..%d (near byte %ld); "
                   "the list is left empty",
                   count, MAX_INTERVALS, file->tell());
        set_intervals(nullptr, 0);
        return FALSE;
    }
    const int n = static_cast<int>(count);
    float values[MAX_INTERVALS];
    r.values("Trigger= TRIG_TIMEDEXT interval", values, n);
    if (!r.ok()) {
        r.report("TRIGGER::TRIG_TIMEDEXT::load", "the list is left empty");
        set_intervals(nullptr, 0);
        return FALSE;
    }
    return set_intervals(values, n);
}

void TRIG_TIMEDEXT::save(FILE_DESC* file) const
{
    write_kind(file, "TRIG_TIMEDEXT");
    file->write_int(count_);
    for (int i = 0; i < count_; ++i) file->write_float(intervals_[i]);
}

void TRIG_TIMEDEXT::load_list(FILE_DESC* file)
{
    char word[FILE_DESC::NAME_LENGTH];
    if (!file->read_word(word)) {
        log_line("TRIGGER::TRIG_TIMEDEXT::load_list: the file ends before the list; the list is left empty");
        set_intervals(nullptr, 0);
        return;
    }
    float values[MAX_INTERVALS];
    int count = 0;
    int skipped = 0;
    // Reading goes on past the limit without storing, so that the file is left behind the END word
    // and not in the middle of the list.
    while (file->read_word(word) && !FILE_DESC::is_end(word)) {
        if (count < MAX_INTERVALS) {
            values[count++] = leading_number(word);
        } else {
            ++skipped;
        }
    }
    if (skipped > 0) {
        log_printf("TRIGGER::TRIG_TIMEDEXT::load_list: the list holds %d intervals, more than %d (near byte %ld); "
                   "the last %d are left out",
                   count + skipped, MAX_INTERVALS, file->tell(), skipped);
    }
    set_intervals(values, count);
}

// The index must lie within a list that is not empty. After a start on an empty list the due time
// stays at NEVER, so a list loaded later fires only once start is called again.
float TRIG_TIMEDEXT::interval_at(int index) const { return count_ > 0 ? intervals_[index] : NEVER; }

void TRIG_TIMEDEXT::start()
{
    index_ = 0;
    next_time_ = now() + interval_at(0);
}

// index_ is the interval being waited for, and the one after it is armed when it fires. With
// intervals 1, 2, 5 and a start at 10 s, firings come at about 11, 13 and 18 s. The third reports
// the wrap and arms the 1 again.
BOOL TRIG_TIMEDEXT::check(BOOL* wrapped)
{
    if (wrapped) *wrapped = FALSE;
    if (count_ == 0) return FALSE;
    // A list reloaded shorter than the index wraps like the end of the list.
    int next = index_ + 1;
    const BOOL wraps = next >= count_;
    if (wraps) next = 0;
    if (!interval_reached(&next_time_, intervals_[next])) return FALSE;
    index_ = next;
    if (wraps && wrapped) *wrapped = TRUE;
    return TRUE;
}

TRIG_BASE* TRIG_TIMEDEXT::clone() const
{
    TRIG_TIMEDEXT* c = NEW TRIG_TIMEDEXT;
    if (!c) return nullptr;
    if (!c->set_intervals(intervals_, count_)) {
        delete c;
        return nullptr;
    }
    return c;
}

// ---------------------------------------------------------------------------
TRIG_BASE* create_trigger(const char* kind)
{
    if (str_equal(kind, "TRIG_TIMED")) return NEW TRIG_TIMED;
    if (str_equal(kind, "TRIG_TIMEDEXT")) return NEW TRIG_TIMEDEXT;
    return nullptr;
}

// The built-in kinds are tried first, so a factory cannot replace them. The result of load is not
// passed on: a caller sees broken values only in the log.
TRIG_BASE* load_trigger(FILE_DESC* file, CREATER_BASE* factory)
{
    char key[FILE_DESC::NAME_LENGTH];
    char kind[FILE_DESC::NAME_LENGTH];
    if (!file->read_word(key) || !file->read_word(kind)) {
        log_line("TRIGGER::load_trigger: the file ends before the trigger's kind; no trigger");
        return nullptr;
    }
    TRIG_BASE* t = create_trigger(kind);
    if (t) {
        t->load(file);
        return t;
    }
    if (factory && (t = factory->create(file, kind))) return t;
    log_printf("TRIGGER::load_trigger: \"%s\" is no trigger kind (near byte %ld); no trigger", kind, file->tell());
    return nullptr;
}

}  // namespace TRIGGER
