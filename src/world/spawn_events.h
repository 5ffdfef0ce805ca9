#pragma once
// The event classes that bring enemies and bonuses into play, watch for the
// last enemy of a kind, and move the owner's parts or the camera along paths.
// Each body begins with a label word and the event's name; every value after
// it has a label word of its own, but for the interpolator's name, which
// follows its file directly:
//   [SPAWN_DYNE]          Name= n  Enemy= e  Marker= m  Intervals= s s ... END  Child= No
//   [KILL_PARENT]         Name= n
//   [ON_NO_DYNE]          Name= n  Events= a END  Enemy= e
//   [SPAWN_BONUS]         Name= n  Bonus= b  Marker= m
//   [SET_POSIP_TO_ACTOR]  Name= n  File= f ip  Part= p|none
//   [SET_CAM_ON_SPLINE]   Name= n  Path= SPLINE_name
// Main thread only, except load (the level loader's thread).
#include "foundation/names.h"
#include "motion/trigger.h"
#include "platform/d3dx_types.h"
#include "world/event_manager.h"
#include "world/watch_event.h"

class OBJ3D_BASE;
namespace POS_INTERPOLATOR {
class POS_IP_BASE;
}

// Timed: from the start on, an enemy of the name comes at the owner's marker
// (found when the event loads) after each interval of the list in turn, the
// list over and over, at most one a frame. With the child flag and a wave
// enemy as owner the owner carries it along. Without owner object or marker it
// never spawns; an empty list never spawns.
class EVENT_MNGR::EV_SPAWN_DYNE : public EVENT_MNGR::EV_BASE {
public:
    void load(FILE_DESC* file) override;
    void start() override;
    void update() override;
    void reset() override { running_ = FALSE; }

    OBJ3D_BASE* get_marker() const { return marker_; }
    TRIGGER::TRIG_TIMEDEXT* get_trigger() { return &trigger_; }

private:
    ID_STRING enemy_;
    BOOL child_ = FALSE;
    TRIGGER::TRIG_TIMEDEXT trigger_;
    OBJ3D_BASE* marker_ = nullptr;
    BOOL running_ = FALSE;
};

// One-shot: a wave enemy owning the event has its parent die.
class EVENT_MNGR::EV_KILL_PARENT : public EVENT_MNGR::EV_BASE {
public:
    void load(FILE_DESC* file) override { read_name(file); }
    void start() override;
};

// Watching: fires once per start when no enemy of the name is in play.
class EVENT_MNGR::EV_ON_NO_DYNE : public ONCE_WATCH_EVENT {
public:
    void load(FILE_DESC* file) override;
    void update() override;

private:
    ID_STRING enemy_;
    char lowered_[ID_STRING::LENGTH] = "";  // the name in lower case, for the watch
};

// One-shot: a bonus of the name comes at the world position of the owner's
// marker (found at load), else of the owner object, without rotation.
class EVENT_MNGR::EV_SPAWN_BONUS : public EVENT_MNGR::EV_BASE {
public:
    void load(FILE_DESC* file) override;
    void start() override;

    const ID_STRING* get_bonus() const { return &bonus_; }
    // The owner's marker the bonus drops at; null: at the owner itself.
    OBJ3D_BASE* get_marker() const { return marker_; }

private:
    ID_STRING bonus_;
    OBJ3D_BASE* marker_ = nullptr;
};

// One-shot: the owner actor's part moves along the named interpolator of the
// file (the level's pool). A file name of more than 99 characters is refused
// with a log line.
class EVENT_MNGR::EV_SET_POSIP_TO_ACTOR : public EVENT_MNGR::EV_BASE {
public:
    static constexpr int FILE_LENGTH = 100;

    void load(FILE_DESC* file) override;
    void start() override;
    const char* get_file() const { return file_; }
    const char* get_posip_name() const { return posip_.c_str(); }
    const char* get_part() const { return part_.c_str(); }

private:
    char file_[FILE_LENGTH] = "";
    ID_STRING posip_;
    ID_STRING part_;
};

// Timed: the camera follows the landscape's path of that name (its spline
// interpolator, borrowed) and loops along it while the camera mover stays in
// its spline mode. Reset lets the path go; the mover's mode stays.
class EVENT_MNGR::EV_SET_CAM_ON_SPLINE : public EVENT_MNGR::EV_BASE {
public:
    void load(FILE_DESC* file) override;
    void start() override;
    void update() override;
    void reset() override { path_ = nullptr; }
    BOOL has_path() const { return path_ ? TRUE : FALSE; }

private:
    ID_STRING path_name_;
    POS_INTERPOLATOR::POS_IP_BASE* path_ = nullptr;  // borrowed from the path object
};
