#pragma once
// The event classes that set a level's pace: the ramp of its scroll speed and
// the fade to its music. Each body begins with a label word and the event's
// name; every value after it has a label word of its own, but for the fade-in
// time, which follows the fade-out time directly:
//   [SET_FRONT_VELOCITY]  Name= n  Speed= units a second  Ramp= seconds
//   [PLAYMUSIC]           Name= n  File= module  FadeOutIn= out in  Volume= 0..100
// Main thread only, except load (the level loader's thread).
#include "world/event_manager.h"

// Timed: the level's scroll speed goes linearly from the speed at the start to
// the target over the ramp time (at least 0.0002 s, so a ramp of 0 reaches the
// target in the first update). Reset stops the ramp where it stands.
class EVENT_MNGR::EV_SET_FRONT_VELOCITY : public EVENT_MNGR::EV_BASE {
public:
    static constexpr float MIN_RAMP = 0.0002f;

    void load(FILE_DESC* file) override;
    void start() override;
    void update() override;
    void reset() override { running_ = FALSE; }

    float get_target() const { return target_; }
    float get_ramp() const { return ramp_; }
    BOOL is_running() const { return running_; }

private:
    float target_ = 0.0f;
    float ramp_ = MIN_RAMP;
    float start_speed_ = 0.0f;
    float fraction_ = 0.0f;
    BOOL running_ = FALSE;
};

// Timed: the music playing fades out, then the event's file (in the "Other"
// folder of the level's folder table) plays looping and fades in to the
// event's volume. Silent music (below 0.1) is replaced at once. The music
// level and its target are shared by every such event of the program: a fade
// goes from the volume the last event set. A start while a fade runs does
// nothing; reset stops the fade, the music keeps its volume.
class EVENT_MNGR::EV_PLAYMUSIC : public EVENT_MNGR::EV_BASE {
public:
    static constexpr int FILE_LENGTH = 48;
    static constexpr float MIN_FADE = 0.0002f;
    enum STATE { IDLE = 0, FADING_IN = 1, FADING_OUT = 2 };

    void load(FILE_DESC* file) override;
    void start() override;
    void update() override;
    void reset() override { state_ = IDLE; }

    const char* get_file() const { return file_; }
    float get_volume() const { return volume_; }
    int get_state() const { return state_; }
    // The program-wide level and target (-1 before the first music).
    static float get_music_level();
    static float get_music_target();
    static void reset_music_for_tests();

private:
    void play_own_music();

    char file_[FILE_LENGTH] = "";
    float fade_out_ = MIN_FADE;
    float fade_in_ = MIN_FADE;
    float volume_ = 0.0f;
    int state_ = IDLE;
};
