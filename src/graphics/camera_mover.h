#pragma once
// Movers place a camera once per frame. CAMERA_MOVE_WALK is the free-flight
// camera of the engine: arrow keys, Page Up / Page Down and Shift move it, the
// mouse turns it, and the cursor is kept at the window's centre. The game
// derives its own mover from it. Main thread only.
#include "platform/win_types.h"

class CAMERA;

class CAMERA_MOVE {
public:
    // One frame's step: the mover writes the camera's matrix and view.
    virtual void move(CAMERA* cam) = 0;
    // The camera was placed from outside: take the angles from it.
    virtual void sync(CAMERA* cam) = 0;
    virtual void mouse_look() = 0;
    virtual ~CAMERA_MOVE() = default;
    virtual void set_speed(float speed) = 0;
    virtual float get_speed() = 0;
    virtual void set_mouse_speed(float pitch_speed, float yaw_speed) = 0;
    virtual void key_up(int key) = 0;
    virtual void key_down(int key) = 0;
    virtual BYTE* get_keys() = 0;
};

class CAMERA_MOVE_WALK : public CAMERA_MOVE {
public:
    static constexpr float DEFAULT_SPEED = 4.6883335f;  // world units per second
    static constexpr int KEY_SHIFT = 0x10;
    static constexpr int KEY_PAGE_UP = 0x21;
    static constexpr int KEY_PAGE_DOWN = 0x22;
    static constexpr int KEY_LEFT = 0x25;
    static constexpr int KEY_UP = 0x26;
    static constexpr int KEY_RIGHT = 0x27;
    static constexpr int KEY_DOWN = 0x28;

    CAMERA_MOVE_WALK() = default;
    // Shows the mouse cursor again.
    ~CAMERA_MOVE_WALK() override;

    // Mouse look, then walk with the renderer's frame time.
    void move(CAMERA* cam) override;
    void sync(CAMERA* cam) override;
    // Turns by the cursor's offset from the window's centre and puts the cursor
    // back there. Without a window nothing turns.
    void mouse_look() override;
    void set_speed(float speed) override { speed_ = speed; }
    float get_speed() override { return speed_; }
    void set_mouse_speed(float pitch_speed, float yaw_speed) override;
    // Codes outside 0..255 are ignored.
    void key_up(int key) override;
    void key_down(int key) override;
    BYTE* get_keys() override { return keys_; }

    // The cursor moved (dx, dy) pixels over frame_time seconds; the pitch stays
    // within its limits.
    void turn(int dx, int dy, float frame_time);
    // One step of frame_time seconds from the held keys and the current angles:
    // forward and sideways stay horizontal, measured along the camera's axes of
    // the previous frame.
    void walk(CAMERA* cam, float frame_time);
    // The angles from a camera's look axis, without touching the cursor.
    void take_angles(const CAMERA* cam);

    float get_pitch() const { return pitch_; }  // degrees, positive looks down
    float get_yaw() const { return yaw_; }      // degrees, positive turns towards +x
    void set_angles(float pitch, float yaw);
    void set_pitch_limits(float pitch_min, float pitch_max);

private:
    float speed_ = DEFAULT_SPEED;
    BYTE keys_[256] = {};
    float pitch_ = 0.0f;
    float yaw_ = 0.0f;
    float pitch_max_ = 60.0f;
    float pitch_min_ = -60.0f;
    float pitch_speed_ = 10.0f;  // degrees per pixel and second
    float yaw_speed_ = 10.0f;
};
