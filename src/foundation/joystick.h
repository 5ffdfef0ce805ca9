#pragma once
// The first joystick attached at start, read once per frame. Axes lie in
// -1000..1000, a button is down when bit 0x80 of its byte is set, hats are
// point-of-view values in hundredths of a degree (0xFFFFFFFF centred). No
// joystick is not an error: the state stays zero. Main thread only.
#include "platform/win_types.h"

namespace platform {
struct JOY_DEVICE;
}

// The state record, field for field as the game's input code reads it.
struct JOY_STATE {
    LONG x, y, z;
    LONG rx, ry, rz;
    LONG slider[2];
    DWORD pov[4];
    BYTE buttons[128];
    LONG vx, vy, vz, vrx, vry, vrz;
    LONG vslider[2];
    LONG ax, ay, az, arx, ary, arz;
    LONG aslider[2];
    LONG fx, fy, fz, frx, fry, frz;
    LONG fslider[2];
};
static_assert(sizeof(JOY_STATE) == 272);

class JOYSTICK {
public:
    static constexpr LONG AXIS_MIN = -1000;
    static constexpr LONG AXIS_MAX = 1000;

    JOYSTICK();
    virtual ~JOYSTICK();

    // Opens the first attached joystick; `hwnd` is the window whose focus the
    // readings follow (null: always read). The second argument stands for a
    // shared input object and is unused. False when there is none.
    BOOL create(HWND hwnd, void* input = nullptr);
    // Reads the state; false when there is no joystick, on the first call after
    // opening or regaining the focus (it acquires), while the window is in the
    // background and when the joystick is gone. The state then keeps its last values.
    BOOL update();
    void destroy();

    const JOY_STATE& get_state() const { return state_; }
    LONG get_x() const { return state_.x; }
    LONG get_y() const { return state_.y; }
    LONG get_z() const { return state_.z; }
    DWORD get_pov(int i) const { return state_.pov[i & 3]; }
    BOOL is_button_down(int i) const { return (state_.buttons[i & 127] & 0x80) ? TRUE : FALSE; }
    BOOL has_device() const { return device_ != nullptr; }

    // Raw axis -32768..32767 in the range the game reads.
    static LONG scale_axis(int raw);

private:
    platform::JOY_DEVICE* device_ = nullptr;
    HWND hwnd_ = nullptr;
    bool acquired_ = false;
    char name_[128] = {};
    JOY_STATE state_;
};
