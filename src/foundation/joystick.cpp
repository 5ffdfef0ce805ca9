/*
 * Holds one open joystick and converts its readings into state_. A failed read in update closes
 * the device, and only another create opens one again; state_ outlives both that and destroy.
 */
#include "foundation/joystick.h"

#include <algorithm>
#include <cstring>

#include "foundation/log_file.h"
#include "platform/system_joystick.h"
#include "platform/system_window.h"

JOYSTICK::JOYSTICK() { std::memset(&state_, 0, sizeof state_); }

JOYSTICK::~JOYSTICK() { destroy(); }

// The 64-bit sum cannot overflow, and the clamp catches raw values outside the 16-bit range. For
// 16384: 49152 * 2000 / 65535 = 1500, less 1000 gives 500.
LONG JOYSTICK::scale_axis(int raw)
{
    // -32768 -> -1000, 0 -> 0, 32767 -> 1000.
    long long v = (static_cast<long long>(raw) + 32768) * 2000 / 65535 - 1000;
    return static_cast<LONG>(std::clamp<long long>(v, AXIS_MIN, AXIS_MAX));
}

BOOL JOYSTICK::create(HWND hwnd, void*)
{
    // Closes a device from an earlier create, whose handle would otherwise be overwritten and
    // lost.
    destroy();
    hwnd_ = hwnd;
    device_ = platform::joystick_open_first(name_, sizeof name_);
    if (!device_) {
        log_line("JOYSTICK::create: no joystick attached");
        return FALSE;
    }
    log_printf("JOYSTICK::create: using \"%s\"", name_);
    acquired_ = false;
    return TRUE;
}

BOOL JOYSTICK::update()
{
    if (!device_) {
        return FALSE;
    }
    if (hwnd_ && platform::is_in_background(hwnd_)) {
        acquired_ = false;
        return FALSE;
    }
    if (!acquired_) {
        acquired_ = true;
        return FALSE;
    }
    platform::JOY_READING r;
    if (!platform::joystick_read(device_, &r)) {
        log_printf("JOYSTICK::update: joystick \"%s\" is gone; its last state is kept", name_);
        platform::joystick_close(device_);
        device_ = nullptr;
        return FALSE;
    }
    LONG* axes[8] = {&state_.x, &state_.y, &state_.z, &state_.rx, &state_.ry, &state_.rz,
                     &state_.slider[0], &state_.slider[1]};
    // Axes the device does not have read as 0: with three axes, x, y and z are filled and the
    // other five cleared.
    for (int i = 0; i < 8; ++i) {
        *axes[i] = i < r.num_axes ? scale_axis(r.axes[i]) : 0;
    }
    for (int i = 0; i < 4; ++i) {
        state_.pov[i] = r.pov[i];
    }
    for (int i = 0; i < 128; ++i) {
        state_.buttons[i] = r.buttons[i] ? 0x80 : 0;
    }
    return TRUE;
}

void JOYSTICK::destroy()
{
    // Clearing the pointer lets destroy run again, as the destructor does after an explicit call.
    if (device_) {
        platform::joystick_close(device_);
        device_ = nullptr;
    }
}
