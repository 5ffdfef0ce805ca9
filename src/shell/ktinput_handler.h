#pragma once
// The game's input: the game window's message handler (every message of the
// game window arrives through GAME::handle_message), the held state of keys,
// mouse buttons, left Alt and joystick buttons, press counters that a poller
// consumes exactly once, the last typed letters and digits for the cheat
// codes, the joystick and cursor sampled once per frame, and the keyboard hook
// that keeps the Windows key and Alt away from the desktop. The players' input
// sets (SET, bindings, recording and replay: shell/input_set.cpp) read
// everything from here.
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
#include <cstdint>

#include "foundation/input_handler.h"
#include "foundation/joystick.h"
#include "foundation/list2d.h"
#include "foundation/names.h"
#include "platform/d3dx_types.h"

class FILE_DESC;

class KTINPUT_HANDLER : public INPUT_HANDLER {
public:
    static constexpr int JOY_BUTTONS = 5;
    // Joystick button n (1..5) pressed: posted as WM_JOY_BUTTON + n.
    static constexpr UINT WM_JOY_BUTTON = 0x400;
    static constexpr int TYPED_KEYS = 16;

    // One action's input: a key, left Alt, a mouse button or axis, or a
    // joystick button or axis, read from the handler's held states, pending
    // presses, cursor and joystick values.
    struct BINDING {
        enum CODE {
            KEY = 0x100,
            ALT = 0x104,
            LMB = 0x201,
            RMB = 0x204,
            MMB = 0x207,
            JOY_BUTTON_1 = 0x401,  // .. JOY_BUTTON_1 + 4
            JOY_AXIS_RIGHT = 0x406,
            JOY_AXIS_LEFT = 0x407,
            JOY_AXIS_UP = 0x408,
            JOY_AXIS_DOWN = 0x409,
            MOUSE_AXIS_RIGHT = 0x40A,
            MOUSE_AXIS_LEFT = 0x40B,
            MOUSE_AXIS_UP = 0x40C,
            MOUSE_AXIS_DOWN = 0x40D,
        };
        // Joystick axes count from this far off centre (-1..1).
        static constexpr float JOY_DEAD_ZONE = 0.05f;
        // Mouse axes count from this many back-buffer pixels off centre.
        static constexpr int MOUSE_DEAD_ZONE = 5;

        // A label word, then the word of the input ("Game.cfg").
        void parse(FILE_DESC* file);
        // Mouse words, joystick words, "ALT", key names, then one letter or
        // digit (its upper-case character code), any case. Any other word is
        // refused: the binding becomes a key binding that keeps its key.
        BOOL set_word(const char* word);
        // active, and value for the axes, from the handler's present state.
        void poll();
        // Takes one pending press of the input; axes have none.
        BOOL was_pressed();

        int code = KEY;
        int key = 0;          // for KEY; only the low 8 bits count
        BOOL active = FALSE;  // from the last poll or replayed record
        float value = 1.0f;   // axes 0..1 (below 0 while inactive); else 1
    };

    // A player's named set of eight bindings, polled once per frame by the
    // player manager, or replaying a ".rec" file of the level's folder instead
    // of live input, or recording the changes of its actions into one.
    class SET {
    public:
        enum ACTION { UP = 0, DOWN, LEFT, RIGHT, FIRE, SECOND_WEAPON, ACTION1, ACTION2, ACTION_COUNT };
        enum MODE { LIVE = 0, RECORDING = 1, REPLAYING = 2 };
        enum END_MODE { WRAP = 0, HOLD = 1 };  // any other value ends the replay
        // 87381 records fill 1 MiB less 4 bytes; a recording stops there.
        static constexpr int MAX_RECORDS = 87381;
        static constexpr float NEVER = 1e20f;

        // One change of one action, as the ".rec" file holds it: little-endian,
        // back to back, no header.
        struct RECORD {
            float time;    // game seconds since the recording began
            int32_t action;
            int32_t state;  // 0 or 1
        };

        // What every set's replay does after its last record; the play script
        // event sets it.
        static inline int replay_end_mode = WRAP;

        // The built-in bindings: arrows, left and right mouse button, keypad 0,
        // right Ctrl.
        explicit SET(const char* name = "Default");
        ~SET();
        SET(const SET&) = delete;
        SET& operator=(const SET&) = delete;

        // An [INPUTSET] body: a label word, the name, eight bindings in action
        // order.
        void load(FILE_DESC* file);
        // Once per frame: the replay, or the recording of the last poll's
        // changes and then the poll.
        void update();
        // The level's folder gets the recording when it is left with a file
        // name; a replay reads the file of the level's folder. Changing to the
        // mode it is in does nothing.
        void set_mode(int mode, const char* file);
        int get_mode() const { return mode_; }

        // action clamped to 0..7.
        BOOL is_active(int action) const { return bindings_[clamp(action)].active; }
        BINDING* get_binding(int action) { return &bindings_[clamp(action)]; }
        // x: right minus left, z: up minus down, y 0; by the active bindings' values.
        D3DXVECTOR3* get_direction(D3DXVECTOR3* out) const;

        ID_STRING* get_id() { return &name_; }
        LIST2D_LINK<SET*>* get_link(int) { return &link_; }

        // Recording: records written; replay: the next record to apply.
        int get_index() const { return index_; }
        // Recording: room for records; replay: records read from the file.
        int get_capacity() const { return capacity_; }

        // The players' recordings and replays stop, as the stop script event
        // and the level's end do: player 2's set (when that player plays and
        // jeep_boat is set) writes "JeepBoat.rec", player 1's (heli set)
        // "Heli.rec"; then every other set, the default one included, leaves
        // its mode without a file.
        static void stop_players(BOOL jeep_boat, BOOL heli);

        // The ".rec" form of `count` records at a path of this machine or a
        // game path: a new file beside, then a rename, so a full disk keeps the
        // old file; a failure is logged with the file and the reason. The
        // recording's own writer, and a generator's.
        static BOOL write_records(const char* path, const RECORD* records, int count);

    private:
        static int clamp(int action) { return action < 0 ? 0 : action >= ACTION_COUNT ? ACTION_COUNT - 1 : action; }
        void record_step();
        void replay_step();
        void leave_mode(const char* file);
        void start_recording();
        void start_replay(const char* file);
        void release_all();
        void write_recording(const char* file);

        int mode_ = LIVE;
        RECORD* events_ = nullptr;  // recording or replay buffer; owned
        int capacity_ = 0;
        int index_ = 0;
        int last_states_[ACTION_COUNT] = {};
        float next_event_time_ = 0.0f;
        float start_time_ = 0.0f;
        LIST2D_LINK<SET*> link_;
        ID_STRING name_;
        BINDING bindings_[ACTION_COUNT];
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
