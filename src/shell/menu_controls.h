#pragma once
// The controls inside menus, each bound to a child collection of the menu's
// scene: the push button with its hover, press and click; the spring that
// presses a button object in; the rotary knob dragged round its pivot; the
// selector that turns a rotator one position per click of its two buttons.
//
// Buttons and knobs run on the real clock, so they work while the game is
// paused; the selector's turn runs on game time. A control without object is
// never hit, never clicks and moves nothing. Main thread only.
#include "effects/sound_manager.h"
#include "motion/geometry.h"
#include "shell/menu_manager.h"

class MENU_MNGR::BUTTON {
public:
    enum STATE { IDLE = 0, HOVERED = 1, PRESSED = 2, DISABLED = 3, CLICKED = 4 };
    enum SOUND { SOUND_UP = 0, SOUND_DOWN, SOUND_OVER, SOUND_COUNT };
    // Seconds of real time between the release and the click.
    static constexpr float CLICK_DELAY = 0.2f;
    static constexpr int LAYER = 3030;

    BUTTON();
    virtual ~BUTTON() = default;

    // The object and its tree draw on the buttons' layer.
    void set_object(OBJ_COLLECTION* object);
    OBJ_COLLECTION* get_object() const { return object_; }
    BOOL is_hit(const RAY* ray);
    // True exactly once per completed click.
    BOOL update(const RAY* ray);
    void press(const RAY* ray);
    void release(const RAY* ray);
    // Disabled shows only the "Disabled" child of the object.
    void set_enabled(BOOL on);
    void reset() { state_ = IDLE; }
    int get_state() const { return state_; }
    // How often each sound was asked to play (also when the file is missing).
    int get_play_count(SOUND s) const { return plays_[s]; }

private:
    void play(SOUND s);

    OBJ_COLLECTION* object_ = nullptr;
    float click_end_ = 0.0f;
    SOUND_MNGR::SND_2DSETTINGS sounds_[SOUND_COUNT];
    int state_ = IDLE;
    int plays_[SOUND_COUNT] = {};
};

// Presses a button object in along its parent's z axis: back while hovered,
// in while pressed, dying away otherwise; on the real frame time.
class MENU_MNGR::BUTTON_POS_IP {
public:
    virtual ~BUTTON_POS_IP() = default;
    // Label, hover speed, press speed; label, minimum, maximum offset; label, decay.
    void load(FILE_DESC* file);
    // The button must have an object.
    void init(BUTTON* button);
    void update();
    float get_offset() const { return offset_; }
    void set_values(float hover_speed, float press_speed, float min_offset, float max_offset, float decay);

private:
    BUTTON* button_ = nullptr;
    D3DXVECTOR3 base_{0, 0, 0};
    float offset_ = 0.0f;
    float min_offset_ = 0.0f;
    float max_offset_ = 0.0f;
    float hover_speed_ = 0.0f;
    float press_speed_ = 0.0f;
    float decay_ = 0.0f;
};

// A knob turned about its z axis by dragging it in the view plane, in whole
// click steps between its two end angles.
class MENU_MNGR::ROTKNOB {
public:
    ROTKNOB();
    virtual ~ROTKNOB() = default;

    void init(OBJ_COLLECTION* object);
    OBJ_COLLECTION* get_object() const { return object_; }
    // Degrees; set by the knob's interpolator.
    void set_range(float min_angle, float max_angle, float click_step);
    void set_value(float value);
    float get_value() const { return value_; }
    float get_angle() const { return angle_; }
    void press(const RAY* ray);
    void release(const RAY*) { grabbed_ = FALSE; }
    // True when the value changed this frame.
    BOOL update(const RAY* ray);
    BOOL is_grabbed() const { return grabbed_; }
    int get_click_count() const { return clicks_; }

private:
    BOOL grab(const RAY* ray);
    void apply_rotation();

    SOUND_MNGR::SND_2DSETTINGS click_sound_;
    OBJ_COLLECTION* object_ = nullptr;
    D3DXVECTOR3 drag_dir_{0, 1, 0};
    D3DXVECTOR3 pivot_{0, 0, 0};
    float angle_ = 0.0f;
    BOOL grabbed_ = FALSE;
    float value_ = 0.0f;
    float min_angle_ = 0.0f;
    float max_angle_ = 0.0f;
    float click_step_ = 0.0f;
    int clicks_ = 0;
};

// A rotator turned about its y axis to one of N positions by a forward and a
// back button.
class MENU_MNGR::ROTSELECTOR {
public:
    static constexpr float SPEED = 500.0f;  // degrees per second

    ROTSELECTOR();
    virtual ~ROTSELECTOR() = default;

    void init(OBJ_COLLECTION* rotator, OBJ_COLLECTION* forward, OBJ_COLLECTION* back, int positions);
    // True when one of its buttons clicked this frame.
    BOOL update(const RAY* ray);
    void press(const RAY* ray);
    void release(const RAY* ray);
    BUTTON* get_button(OBJ_COLLECTION* object);
    void set_index(int index, BOOL animate);
    // 0 to N - 1.
    int get_index() const;
    float get_angle() const { return angle_; }
    BOOL is_idle() const { return idle_; }
    BUTTON* get_forward() { return &forward_; }
    BUTTON* get_back() { return &back_; }

private:
    void rotate(int dir, BOOL with_sound);
    void animate();
    void apply_rotation();

    SOUND_MNGR::SND_2DSETTINGS start_sound_;
    BUTTON forward_;
    BUTTON back_;
    OBJ_COLLECTION* rotator_ = nullptr;
    float step_ = 0.0f;
    float speed_ = SPEED;
    float angle_ = 0.0f;
    float target_ = 0.0f;
    int index_ = 0;
    int positions_ = 0;
    BOOL idle_ = TRUE;
};
