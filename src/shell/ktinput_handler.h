#pragma once
// The game's input: the game window's message handler (every message of the
// game window arrives through GAME::handle_message), the held state of keys,
// mouse buttons, left Alt and joystick buttons, press counters that a poller
// consumes exactly once, the last typed letters and digits for the cheat
// codes, the joystick and cursor sampled once per frame, and the keyboard hook
// that keeps the Windows key and Alt away from the desktop. The players' input
// sets read everything from here.
//
// Routing: while a level loads, the default handling only; while a menu is
// open, the menu manager alone; otherwise the level sees the message first,
// then the handler records it.
//
// The hook acts on the keys of the game's own windows, that is while the game
// has the keyboard (the focused game window grabs it while the hook is in).
// Posted messages go to the game window: joystick presses as 0x401..0x405, and
// keys pressed with Alt held as plain WM_KEYDOWN / WM_KEYUP with the sided key
// code and lParam 0.
//
// Main thread only; the hook runs on it, inside the message pump.
#include "foundation/input_handler.h"
#include "foundation/joystick.h"
#include "foundation/names.h"

class KTINPUT_HANDLER : public INPUT_HANDLER {
public:
    static constexpr int JOY_BUTTONS = 5;
    // Joystick button n (1..5) pressed: posted as WM_JOY_BUTTON + n.
    static constexpr UINT WM_JOY_BUTTON = 0x400;
    static constexpr int TYPED_KEYS = 16;

    // A player's named set of bindings; a stand-in that keeps only the name
    // until the input sets are built.
    class SET {
    public:
        explicit SET(const char* name) : name_(name) {}
        virtual ~SET() = default;
        ID_STRING* get_id() { return &name_; }

    private:
        ID_STRING name_;
    };

    // Built by the game window's first message; the hook goes in with it and
    // leaves with it at program exit.
    static KTINPUT_HANDLER* get_instance();
    ~KTINPUT_HANDLER() override;
    KTINPUT_HANDLER(const KTINPUT_HANDLER&) = delete;
    KTINPUT_HANDLER& operator=(const KTINPUT_HANDLER&) = delete;

    // The first attached joystick for the game window; none is not an error.
    void init();
    void release();
    // At every level start: every count, held key, joystick value, the typed
    // ring and Alt back to 0. The mouse buttons' held flags stay.
    void reset();
    // Once per frame: the cursor in back-buffer pixels, the joystick poll; new
    // button presses are posted and counted when they arrive.
    void update();
    LRESULT handle_message(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) override;

    // Consuming reads: whether a press is pending, taking one away.
    BOOL was_key_pressed(int vk);
    BOOL was_alt_pressed();
    BOOL was_left_clicked();
    BOOL was_right_clicked();
    BOOL was_middle_clicked();
    BOOL was_joy_button_pressed(int n);  // n clamped to 0..4

    BOOL is_left_button_down() const { return left_down; }
    BOOL is_right_button_down() const { return right_down; }
    BOOL is_middle_button_down() const { return middle_down; }
    BOOL is_alt_down() const { return alt_down_; }
    BOOL is_joy_button_down(int i) const;  // i clamped to 0..4
    float get_joystick_x() const { return joy_x_; }
    float get_joystick_y() const { return joy_y_; }
    int get_cursor_x() const { return mouse_x; }
    int get_cursor_y() const { return mouse_y; }
    float get_mouse_sensitivity() const { return mouse_sensitivity_; }
    // Null while the last poll found no joystick.
    JOYSTICK* get_joystick() { return has_joystick_ ? &joystick_ : nullptr; }

    // A released key enters the ring when its code is a letter or digit (the
    // keypad's digits and F1..F11 fall on lower-case letters); a cheat code
    // found in the ring empties it.
    void add_typed_key(int vk);
    // The ring's letters and digits, oldest first, upper-cased: the text the
    // cheat check is given. out holds size bytes (at least 1); answers the length.
    int get_typed_text(char* out, int size) const;

    static LRESULT keyboard_hook_proc(int code, WPARAM wparam, LPARAM lparam);

private:
    KTINPUT_HANDLER();

    void record_key(int vk, LPARAM lparam, BOOL down);
    void count_release(int vk);
    void alt_released();
    // Focus lost: nothing may stay held; what was counted stays.
    void release_held();
    void update_cursor();

    JOYSTICK joystick_;
    BOOL has_joystick_ = FALSE;
    BOOL joy_down_[JOY_BUTTONS] = {};
    float joy_x_ = 0.0f;
    float joy_y_ = 0.0f;
    float mouse_sensitivity_ = 1.0f;
    BYTE key_releases_[256] = {};  // saturates at 255
    char typed_[TYPED_KEYS] = {};
    int typed_pos_ = 0;
    int left_clicks_ = 0;
    int right_clicks_ = 0;
    int middle_clicks_ = 0;
    int joy_presses_[JOY_BUTTONS] = {};
    BOOL alt_down_ = FALSE;
    int alt_releases_ = 0;

    static HHOOK hook_;
    static KTINPUT_HANDLER* self_;  // for the hook; null outside the handler's life
};
