#pragma once
// Timed triggers: asked once per frame whether a timed event is due. The texture
// animation steps its frames on one, the game's spawn events release enemies on
// the interval-list kind.
//
// A trigger runs on the game clock of the renderer's frame timer (which stands
// still while the game is paused) unless its real-time flag is set: the menus set
// it so that their animations go on while the game is paused.
//
// Descriptor line (everything after the key on the key's line):
//   Trigger= TRIG_TIMED first_delay min max base
//   Trigger= TRIG_TIMEDEXT count interval...
// Event scripts give an interval list as a key word and numbers up to "END".
// Main thread only.
#include "foundation/file_desc.h"
#include "platform/win_types.h"

namespace TRIGGER {

class TRIG_BASE {
public:
    TRIG_BASE() = default;
    TRIG_BASE(const TRIG_BASE&) = delete;
    TRIG_BASE& operator=(const TRIG_BASE&) = delete;
    virtual ~TRIG_BASE() = default;

    // The values behind the kind word. FALSE, with one log line, when one is
    // missing or out of range.
    virtual BOOL load(FILE_DESC* file) = 0;
    // The whole "Trigger=" line, kind word included.
    virtual void save(FILE_DESC* file) const = 0;
    // Arms the trigger from now on its clock.
    virtual void start() = 0;
    // Once per frame: TRUE on the frames on which the trigger fires. *wrapped (when
    // given) is FALSE after every call but the firing that completes a cycle.
    virtual BOOL check(BOOL* wrapped) = 0;
    // Null when memory runs out.
    virtual TRIG_BASE* clone() const = 0;

    void set_real_time(BOOL on) { real_time_ = on ? TRUE : FALSE; }
    BOOL is_real_time() const { return real_time_; }

protected:
    // Seconds on the trigger's clock.
    float now() const;
    // FRAMETIMER::check_interval on the trigger's clock.
    BOOL interval_reached(float* next_time, float interval) const;

    BOOL real_time_ = FALSE;
};

// The first firing comes first_delay s after start, every further one base plus
// a fresh random amount between min and max seconds later.
class TRIG_TIMED : public TRIG_BASE {
public:
    BOOL load(FILE_DESC* file) override;
    void save(FILE_DESC* file) const override;
    void start() override;
    BOOL check(BOOL* wrapped) override;
    TRIG_BASE* clone() const override;

private:
    float random_min_ = 0.0f;
    float random_max_ = 0.0f;
    float first_delay_ = 0.0f;
    float base_interval_ = 0.3f;
    float next_time_ = 0.0f;
    int count_ = 0;
    int max_count_ = 100000000;
};

class TRIG_TIMEDEXT : public TRIG_BASE {
public:
    // Longer lists are cut (load_list) or refused (load).
    static constexpr int MAX_INTERVALS = 1024;

    TRIG_TIMEDEXT() = default;
    ~TRIG_TIMEDEXT() override;

    // count, then count intervals; a count out of 0..1024 or an interval missing
    // leaves the list empty.
    BOOL load(FILE_DESC* file) override;
    void save(FILE_DESC* file) const override;
    // An event script's list: a key word, then words up to "END" (any case) or the
    // end of the file, each read as its leading number (0 when it has none). The
    // index and the clock are left as they are.
    void load_list(FILE_DESC* file);
    void start() override;
    // Fires after intervals[0], then intervals[1], ... and again from the first;
    // each firing is timed from the frame on which the previous one was noticed.
    // An empty list never fires.
    BOOL check(BOOL* wrapped) override;
    // The intervals only: index 0, next time 0, game clock.
    TRIG_BASE* clone() const override;

    int get_interval_count() const { return count_; }
    float get_interval(int i) const { return intervals_[i]; }

private:
    // The list := count values (none when memory runs out, with a log line).
    BOOL set_intervals(const float* values, int count);
    float interval_at(int index) const;

    float next_time_ = 0.0f;
    float* intervals_ = nullptr;
    int count_ = 0;
    int index_ = 0;
};

// Makes the trigger of a factory's own kind when load_trigger meets a kind word
// it does not know. create reads the trigger's values itself.
class CREATER_BASE {
public:
    virtual ~CREATER_BASE() = default;
    virtual TRIG_BASE* create(FILE_DESC* file, const char* kind) = 0;
};

// "TRIG_TIMED" or "TRIG_TIMEDEXT" in any case; null for any other word.
TRIG_BASE* create_trigger(const char* kind);
// Reads the key word and the kind word, makes the kind (the factory, when given,
// for words create_trigger does not know) and lets it read its values. Null, with
// one log line, for an unknown kind or a file that ends first; a trigger whose
// values are broken is still returned, with what it could read.
TRIG_BASE* load_trigger(FILE_DESC* file, CREATER_BASE* factory = nullptr);

}  // namespace TRIGGER
