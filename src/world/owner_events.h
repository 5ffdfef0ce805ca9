#pragma once
// The event classes that act on the object owning their manager: its collider,
// actions, collision, update, movement and parts' invulnerability. Each body
// begins with a label word and the event's name; every value after it has a
// label word of its own:
//   [DEFINE_COLLISION]        Name= n  HeightTolerance= f  BoxOnly= Yes
//   [PAUSE_ACTION]            Name= n  Action= a  Pause= Yes
//   [TOGGLE_PAUSE_ACTION]     Name= n  Action= a
//   [PAUSE_ON_START_ACTIONS]  Name= n  Actions= a b END  Pause= Yes   (also _HIT_, _SHOOT_, _DIE_)
//   [DISABLE_COLLISION]       Name= n  Disable= Yes
//   [TOGGLE_COLLISION]        Name= n
//   [DISABLE_UPDATE]          Name= n  Disable= Yes
//   [DISABLE_MOVEMENT]        Name= n  Pause= Yes
//   [TOGGLE_INVINCIBILITY]    Name= n  Parts= a b END
//   [PAUSE_DYNE_CREATION]     Name= n  Pause= Yes
// Three degrees of owner: the record (actors and shots have one), the object
// (the record names one) and the actor (the record says it is one). An event
// needing one does nothing without it. Main thread only, except load.
#include "foundation/container.h"
#include "foundation/names.h"
#include "world/event_manager.h"

namespace ACTION {
class AC_LOOP_BASE;
}
class OBJ_COLLECTION;
struct OWNER_INFO;

// One-shot: the owner actor's collider takes the height tolerance and the
// box-only flag.
class EVENT_MNGR::EV_DEFINE_COLLISION : public EVENT_MNGR::EV_BASE {
public:
    void load(FILE_DESC* file) override;
    void start() override;

private:
    float height_tolerance_ = 0.0f;
    BOOL box_only_ = FALSE;
};

// One-shot: the action found in the owner object when the event loaded is
// paused or resumed.
class EVENT_MNGR::EV_PAUSE_ACTION : public EVENT_MNGR::EV_BASE {
public:
    void load(FILE_DESC* file) override;
    void start() override;
    ACTION::AC_LOOP_BASE* get_action() const { return action_; }

protected:
    void find_action(FILE_DESC* file);
    ACTION::AC_LOOP_BASE* action_ = nullptr;

private:
    BOOL pause_ = FALSE;
};

// One-shot: the action found at load turns to the opposite of its pause.
class EVENT_MNGR::EV_TOGGLE_PAUSE_ACTION : public EVENT_MNGR::EV_PAUSE_ACTION {
public:
    void load(FILE_DESC* file) override { find_action(file); }
    void start() override;
};

// One-shot: the kept actions, or every action of the owner's group when none
// was kept, are paused or resumed. The list and the flag are read only when
// the group exists at load (the section is skipped otherwise).
class EVENT_MNGR::EV_PAUSE_ON_START_ACTIONS : public EVENT_MNGR::EV_BASE {
public:
    EV_PAUSE_ON_START_ACTIONS() { actions_.set_owner(FALSE); }
    void load(FILE_DESC* file) override;
    void start() override;
    // The owner object's child collection of the group; null without one.
    virtual OBJ_COLLECTION* get_group(OWNER_INFO* owner);
    int get_kept_count() const { return actions_.get_count(); }

protected:
    OBJ_COLLECTION* group_named(OWNER_INFO* owner, const char* name);

private:
    BOOL pause_ = FALSE;
    CONTAINER<ACTION::AC_LOOP_BASE*, 12, 32> actions_;  // not owning
};

class EVENT_MNGR::EV_PAUSE_ON_HIT_ACTIONS : public EVENT_MNGR::EV_PAUSE_ON_START_ACTIONS {
public:
    OBJ_COLLECTION* get_group(OWNER_INFO* owner) override { return group_named(owner, "OnHit"); }
};

class EVENT_MNGR::EV_PAUSE_ON_SHOOT_ACTIONS : public EVENT_MNGR::EV_PAUSE_ON_START_ACTIONS {
public:
    OBJ_COLLECTION* get_group(OWNER_INFO* owner) override { return group_named(owner, "OnShoot"); }
};

class EVENT_MNGR::EV_PAUSE_ON_DIE_ACTIONS : public EVENT_MNGR::EV_PAUSE_ON_START_ACTIONS {
public:
    OBJ_COLLECTION* get_group(OWNER_INFO* owner) override { return group_named(owner, "OnDie"); }
};

// One-shot: the owner object's (a shot's too) collision := not disable.
class EVENT_MNGR::EV_DISABLE_COLLISION : public EVENT_MNGR::EV_BASE {
public:
    void load(FILE_DESC* file) override;
    void start() override;

private:
    BOOL disable_ = FALSE;
};

// One-shot: the owner object's collision flips.
class EVENT_MNGR::EV_TOGGLE_COLLISION : public EVENT_MNGR::EV_BASE {
public:
    void load(FILE_DESC* file) override { read_name(file); }
    void start() override;
};

// One-shot: the owner record's active := not disable (an inactive owner is not
// updated and runs no events of its own).
class EVENT_MNGR::EV_DISABLE_UPDATE : public EVENT_MNGR::EV_BASE {
public:
    void load(FILE_DESC* file) override;
    void start() override;

private:
    BOOL disable_ = FALSE;
};

// One-shot: the owner object's position interpolator, when it has one, is
// paused or resumed.
class EVENT_MNGR::EV_DISABLE_MOVEMENT : public EVENT_MNGR::EV_BASE {
public:
    void load(FILE_DESC* file) override;
    void start() override;

private:
    BOOL pause_ = FALSE;
};

// One-shot: each named part of the owner actor turns to the opposite of its
// invulnerability.
class EVENT_MNGR::EV_TOGGLE_INVINCIBILITY : public EVENT_MNGR::EV_BASE {
public:
    EV_TOGGLE_INVINCIBILITY() { parts_.set_owner(TRUE); }
    void load(FILE_DESC* file) override;
    void start() override;

private:
    CONTAINER<ID_STRING*, 8, 16> parts_;  // owning
};

// One-shot: the spawning of wave enemies pauses or resumes.
class EVENT_MNGR::EV_PAUSE_DYNE_CREATION : public EVENT_MNGR::EV_BASE {
public:
    void load(FILE_DESC* file) override;
    void start() override;

private:
    BOOL pause_ = FALSE;
};
