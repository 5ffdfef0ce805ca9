#pragma once
// Raw joysticks over SDL's joystick interface (not the game-controller one: the
// game's bindings use raw button numbers). Main thread only.
#include <cstdint>

namespace platform {

struct JOY_DEVICE;

struct JOY_READING {
    static constexpr int MAX_AXES = 8, MAX_HATS = 4, MAX_BUTTONS = 128;
    int num_axes, num_hats, num_buttons;
    int16_t axes[MAX_AXES];         // -32768 .. 32767
    uint32_t pov[MAX_HATS];         // hundredths of a degree clockwise from up; 0xFFFFFFFF centred
    uint8_t buttons[MAX_BUTTONS];   // 1 while pressed
};

// False (logged once) when the joystick subsystem cannot start: then there are
// simply no joysticks.
bool joystick_init();
int joystick_count();
// Opens the first device attached now; null when there is none.
JOY_DEVICE* joystick_open_first(char* name, int name_size);
void joystick_close(JOY_DEVICE* device);
// False when the device has been unplugged; the reading is left as it was.
bool joystick_read(JOY_DEVICE* device, JOY_READING* out);

// A virtual device that behaves like a plugged-in joystick, for tests and tools.
// Answers its index among the attached devices, or -1.
int joystick_attach_virtual(int axes, int buttons, int hats);
bool joystick_set_virtual_axis(int index, int axis, int16_t value);
bool joystick_set_virtual_button(int index, int button, bool down);
bool joystick_set_virtual_hat(int index, int hat, int sdl_hat_bits);
bool joystick_detach_virtual(int index);

// Hat bits for joystick_set_virtual_hat.
constexpr int JOY_HAT_UP = 1, JOY_HAT_RIGHT = 2, JOY_HAT_DOWN = 4, JOY_HAT_LEFT = 8;

}  // namespace platform
