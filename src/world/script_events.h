#pragma once
// The event classes that drive a level's script by time and end it: the
// delayed start of other events, a message box, and the end of the program.
// Each body begins with a label word and the event's name; every value after
// it has a label word of its own:
//   [START_EVENTS]  Name= n  Events= a b ... END  Delay= seconds
//   [BOX]           Name= n  Text= "what the box says"
//   [EXIT]          Name= n
// Main thread only, except load (the level loader's thread).
#include "world/event_manager.h"

// Timed: a start while not waiting sets the due time (game time + delay); the
// first update at or after it fires the holder once. A start while waiting
// does nothing; reset stops the wait.
class EVENT_MNGR::EV_STARTEVENTS : public EVENT_MNGR::EV_BASE {
public:
    void load(FILE_DESC* file) override;
    void start() override;
    void update() override;
    void reset() override { waiting_ = FALSE; }

    HOLDER* get_holder() { return &holder_; }
    float get_delay() const { return delay_; }
    BOOL is_waiting() const { return waiting_; }

private:
    HOLDER holder_;
    float delay_ = 0.0f;  // seconds of game time
    float due_ = 0.0f;
    BOOL waiting_ = FALSE;
};

// One-shot: a modal box with the text, captioned with the event's name; the
// game waits until it is closed (headless it goes to the log).
class EVENT_MNGR::EV_BOX : public EVENT_MNGR::EV_BASE {
public:
    static constexpr int TEXT_LENGTH = 256;

    void load(FILE_DESC* file) override;
    void start() override;

    const char* get_text() const { return text_; }

private:
    char text_[TEXT_LENGTH] = "";
};

// One-shot: the level's state becomes 2, so the program ends after the frame.
class EVENT_MNGR::EV_EXIT : public EVENT_MNGR::EV_BASE {
public:
    void load(FILE_DESC* file) override { read_name(file); }
    void start() override;
};
