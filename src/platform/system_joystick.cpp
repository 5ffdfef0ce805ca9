/*
 * Wraps SDL joysticks in an opaque handle and copies their state into fixed-size readings.
 * Counting, opening and attaching start the SDL subsystem on first use. Virtual devices are
 * addressed by device index instead of by handle, and the values set on them reach a reading
 * through the SDL_JoystickUpdate at the start of joystick_read.
 */
#include "platform/system_joystick.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/log_hook.h"

namespace platform {

struct JOY_DEVICE {
    SDL_Joystick* joystick;
};

namespace {

// Only the eight directions have an angle: up and right together give 4500, which is 45 degrees.
// Centred, or an impossible mix such as up with down, gives 0xFFFFFFFF.
uint32_t pov_from_hat(Uint8 hat)
{
    switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return 0xFFFFFFFFu;
    }
}

// Turns a device index into an SDL joystick. One that is already open is reused, since every
// SDL_JoystickOpen adds a reference that needs its own close.
SDL_Joystick* virtual_joystick(int index)
{
    SDL_JoystickUpdate();
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
    SDL_Joystick* j = id >= 0 ? SDL_JoystickFromInstanceID(id) : nullptr;
    return j ? j : SDL_JoystickOpen(index);
}

}  // namespace

bool joystick_init()
{
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] {
        // The game reads the stick only while its window has the focus itself.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        ok = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
        if (!ok) {
            log_printf("joystick: no joystick support: %s", SDL_GetError());
        }
    });
    return ok;
}

int joystick_count() { return joystick_init() ? std::max(0, SDL_NumJoysticks()) : 0; }

JOY_DEVICE* joystick_open_first(char* name, int name_size)
{
    // Counting also starts the subsystem, so callers need not call joystick_init first.
    if (joystick_count() == 0) {
        return nullptr;
    }
    SDL_Joystick* j = SDL_JoystickOpen(0);
    if (!j) {
        log_printf("joystick: the first joystick cannot be opened: %s", SDL_GetError());
        return nullptr;
    }
    // The name is optional; a long one is cut to fit and still terminated.
    if (name && name_size > 0) {
        const char* n = SDL_JoystickName(j);
        std::snprintf(name, name_size, "%s", n ? n : "joystick");
    }
    return new JOY_DEVICE{j};
}

void joystick_close(JOY_DEVICE* device)
{
    if (device) {
        SDL_JoystickClose(device->joystick);
        delete device;
    }
}

bool joystick_read(JOY_DEVICE* device, JOY_READING* out)
{
    if (!device) {
        return false;
    }
    SDL_JoystickUpdate();
    SDL_Joystick* j = device->joystick;
    if (!SDL_JoystickGetAttached(j)) {
        return false;
    }
    // SDL answers a negative count on failure, which becomes 0; a device with 150 buttons is read
    // as 128.
    out->num_axes = std::clamp(SDL_JoystickNumAxes(j), 0, JOY_READING::MAX_AXES);
    out->num_hats = std::clamp(SDL_JoystickNumHats(j), 0, JOY_READING::MAX_HATS);
    out->num_buttons = std::clamp(SDL_JoystickNumButtons(j), 0, JOY_READING::MAX_BUTTONS);
    // Slots beyond the device's own count get their rest value, so nothing from an earlier reading
    // remains in them.
    for (int i = 0; i < JOY_READING::MAX_AXES; ++i) {
        out->axes[i] = i < out->num_axes ? SDL_JoystickGetAxis(j, i) : 0;
    }
    for (int i = 0; i < JOY_READING::MAX_HATS; ++i) {
        out->pov[i] = i < out->num_hats ? pov_from_hat(SDL_JoystickGetHat(j, i)) : 0xFFFFFFFFu;
    }
    for (int i = 0; i < JOY_READING::MAX_BUTTONS; ++i) {
        out->buttons[i] = i < out->num_buttons && SDL_JoystickGetButton(j, i) ? 1 : 0;
    }
    return true;
}

int joystick_attach_virtual(int axes, int buttons, int hats)
{
    if (!joystick_init()) {
        return -1;
    }
    int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, axes, buttons, hats);
    if (index < 0) {
        log_printf("joystick: no virtual joystick: %s", SDL_GetError());
    }
    return index;
}

bool joystick_set_virtual_axis(int index, int axis, int16_t value)
{
    SDL_Joystick* j = virtual_joystick(index);
    return j && SDL_JoystickSetVirtualAxis(j, axis, value) == 0;
}

bool joystick_set_virtual_button(int index, int button, bool down)
{
    SDL_Joystick* j = virtual_joystick(index);
    return j && SDL_JoystickSetVirtualButton(j, button, down ? SDL_PRESSED : SDL_RELEASED) == 0;
}

bool joystick_set_virtual_hat(int index, int hat, int sdl_hat_bits)
{
    SDL_Joystick* j = virtual_joystick(index);
    return j && SDL_JoystickSetVirtualHat(j, hat, static_cast<Uint8>(sdl_hat_bits)) == 0;
}

bool joystick_detach_virtual(int index) { return SDL_JoystickDetachVirtual(index) == 0; }

}  // namespace platform
