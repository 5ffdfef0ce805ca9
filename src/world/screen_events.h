#pragma once
// The event classes that act on the screen, the camera and the game: the
// camera shake, the debug display, the free camera, the particle switch, the
// menus, the end of the game and the watch on the load progress. Each body
// begins with a label word and the event's name; every value after it has a
// label word of its own:
//   [RUMBLE]                   Name= n  Duration= s  Strength= percent  Interval= ms
//   [SCREENBLENDER]            Name= n  <blender text>  Renderstates= src dest flags x4
//   [FLIP_TEXTURE]             Name= n  Object= o  Mode= Loop|other  Steps= s tex s tex ... END
//   [TOGGLE_DEBUGMODE] / [TOGGLE_FREECAM] / [GAME_FINISHED]  Name= n
//   [SETTESTFLAGS]             Name= n  On= Yes
//   [SET_MENU]                 Name= n  Menu= name|none  Pause= Yes
//   [STARTEVENTS_LOADREACHED]  Name= n  Events= a END  Percent= p
// Main thread only, except load (the level loader's thread).
#include <vector>

#include "effects/screen_blender.h"
#include "graphics/render_list.h"
#include "graphics/render_states.h"
#include "platform/d3dx_types.h"
#include "world/event_manager.h"
#include "world/watch_event.h"

class OBJ_SIMPLE;
class TEXTURE;

// Timed: the camera turns by random rates (each drawn between -180 and 180
// degrees a second times strength/100, anew after a random 0.03 s to the
// longest interval) until the duration is over. The camera's orientation at
// the start comes back at the end and at reset; its position is left alone.
class EVENT_MNGR::EV_RUMBLE : public EVENT_MNGR::EV_BASE {
public:
    void load(FILE_DESC* file) override;
    void start() override;
    void update() override;
    void reset() override { stop(); }
    BOOL is_running() const { return running_; }

private:
    void draw_rates();
    void stop();

    float duration_ = 0.0f;
    float strength_ = 0.0f;
    float longest_interval_ms_ = 0.0f;
    BOOL running_ = FALSE;
    float next_change_ = 0.0f;
    float change_interval_ = 0.0f;
    float end_time_ = 0.0f;
    float rates_[3] = {0.0f, 0.0f, 0.0f};  // yaw, pitch, roll, degrees a second
    D3DXMATRIX start_orientation_;
};

// One-shot: the debug display's next mode (0, 1, 2, 0 ...).
class EVENT_MNGR::EV_TOGGLE_DEBUGMODE : public EVENT_MNGR::EV_BASE {
public:
    void load(FILE_DESC* file) override { read_name(file); }
    void start() override;
};

// One-shot: the camera mover leaves for the free walk camera (synchronised with
// the renderer's camera), or from it back to the level camera.
class EVENT_MNGR::EV_TOGGLE_FREECAM : public EVENT_MNGR::EV_BASE {
public:
    void load(FILE_DESC* file) override { read_name(file); }
    void start() override;
};

// One-shot: the particle draw switch := on.
class EVENT_MNGR::EV_SETTESTFLAGS : public EVENT_MNGR::EV_BASE {
public:
    void load(FILE_DESC* file) override;
    void start() override;

private:
    BOOL on_ = FALSE;
};

// One-shot: the level pauses or resumes, then the menu opens ("none": none).
class EVENT_MNGR::EV_SET_MENU : public EVENT_MNGR::EV_BASE {
public:
    void load(FILE_DESC* file) override;
    void start() override;

private:
    ID_STRING menu_;
    BOOL pause_ = FALSE;
};

// One-shot: the game is finished (the results menu reads it).
class EVENT_MNGR::EV_GAME_FINISHED : public EVENT_MNGR::EV_BASE {
public:
    void load(FILE_DESC* file) override { read_name(file); }
    void start() override;
};

// Watching: fires once per start when the level loader's progress reaches the
// percentage.
class EVENT_MNGR::EV_STARTEVENTS_LOADREACHED : public ONCE_WATCH_EVENT {
public:
    void load(FILE_DESC* file) override;
    void update() override;

private:
    float percent_ = 0.0f;
};

// Timed: the blend restarts and draws from a transparent job over everything
// (layer 9999999), queued once a frame while it runs; the blend steps on real
// time, so it goes on while the game is paused. The job, drawn, says whether
// the blend goes on. Reset stops the queueing; a job queued already draws once.
class EVENT_MNGR::EV_SCREENBLENDER : public EVENT_MNGR::EV_BASE {
public:
    class MYRENDERJOB : public RENDER_LIST::RENDER_JOB {
    public:
        explicit MYRENDERJOB(EV_SCREENBLENDER* event) : event_(event) {}
        void render() override;

    private:
        EV_SCREENBLENDER* event_;
    };

    EV_SCREENBLENDER();
    // A job still queued this frame must not outlive the event: the render
    // list forgets this frame's jobs (the level's end does so anyway).
    ~EV_SCREENBLENDER() override;
    void load(FILE_DESC* file) override;
    void start() override;
    void update() override;
    void reset() override { running_ = FALSE; }

    OTHER_FX::SCREEN_BLENDER* get_blender() { return &blender_; }
    RENDERSTATES* get_render_states() { return &render_states_; }
    MYRENDERJOB* get_job() { return &job_; }
    BOOL is_running() const { return running_; }
    BOOL is_queued() const { return queued_; }

private:
    void queue();

    OTHER_FX::SCREEN_BLENDER blender_;
    RENDERSTATES render_states_;
    MYRENDERJOB job_;
    BOOL running_ = FALSE;
    BOOL queued_ = FALSE;
};

// Timed: the named object's mesh takes each step's texture in turn, each after
// its step's time; "Loop" begins again after the last, any other mode keeps
// setting the last one. The object is the loading scene's while the level
// loads, the owner actor's afterwards. At most MAX_STEPS steps are kept (the
// rest are logged and dropped); a texture not found skips its step's change.
class EVENT_MNGR::EV_FLIP_TEXTURE : public EVENT_MNGR::EV_BASE {
public:
    static constexpr int MAX_STEPS = 256;
    struct STEP {
        float time = 0.0f;
        TEXTURE* texture = nullptr;
    };

    void load(FILE_DESC* file) override;
    void start() override;
    void update() override;
    void reset() override { running_ = FALSE; }

    int get_step_count() const { return static_cast<int>(steps_.size()); }
    BOOL is_looping() const { return loop_; }
    BOOL is_running() const { return running_; }

private:
    ID_STRING object_;
    BOOL loop_ = FALSE;
    std::vector<STEP> steps_;
    OBJ_SIMPLE* target_ = nullptr;
    int index_ = 0;
    float next_time_ = 0.0f;
    BOOL running_ = FALSE;
};
