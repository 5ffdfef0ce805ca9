// The players' input sets: bindings read from "Game.cfg", the poll once per
// frame, and the recording and replay of the eight actions' changes through
// ".rec" files in the level's folder.
#include <bit>
#include <cmath>
#include <cstring>

#include "actors/player.h"
#include "foundation/file_bin.h"
#include "foundation/file_desc.h"
#include "foundation/log_file.h"
#include "foundation/memory.h"
#include "graphics/d3d_renderer.h"
#include "platform/file_system.h"
#include "platform/system_messages.h"
#include "shell/game.h"
#include "shell/ktinput_handler.h"
#include "world/level.h"

// start_replay divides the file size by this size and reads straight into RECORD objects, so
// padding or a wider field would shift what is read. The three 4-byte fields give 4 + 4 + 4 = 12.
static_assert(sizeof(KTINPUT_HANDLER::SET::RECORD) == 12, "a .rec record is 12 bytes");
// The buffer is the file: records are written and read as they lie in memory.
static_assert(std::endian::native == std::endian::little, ".rec files are little-endian");

namespace {

using BINDING = KTINPUT_HANDLER::BINDING;

struct WORD_CODE {
    const char* word;
    int code;
    // Virtual-key code that set_word copies for KEY rows; the 0 in the other rows is never read.
    int key;
};

// In the order the words are tried: mouse, joystick, Alt, key names.
constexpr WORD_CODE WORDS[] = {
    {"LMB", BINDING::LMB, 0},
    {"RMB", BINDING::RMB, 0},
    {"MMB", BINDING::MMB, 0},
    {"MOUSE_AXIS_RIGHT", BINDING::MOUSE_AXIS_RIGHT, 0},
    {"MOUSE_AXIS_LEFT", BINDING::MOUSE_AXIS_LEFT, 0},
    {"MOUSE_AXIS_UP", BINDING::MOUSE_AXIS_UP, 0},
    {"MOUSE_AXIS_DOWN", BINDING::MOUSE_AXIS_DOWN, 0},
    {"JOY_BUTTON_1", BINDING::JOY_BUTTON_1, 0},
    {"JOY_BUTTON_2", BINDING::JOY_BUTTON_1 + 1, 0},
    {"JOY_BUTTON_3", BINDING::JOY_BUTTON_1 + 2, 0},
    {"JOY_BUTTON_4", BINDING::JOY_BUTTON_1 + 3, 0},
    {"JOY_BUTTON_5", BINDING::JOY_BUTTON_1 + 4, 0},
    {"JOY_AXIS_RIGHT", BINDING::JOY_AXIS_RIGHT, 0},
    {"JOY_AXIS_LEFT", BINDING::JOY_AXIS_LEFT, 0},
    {"JOY_AXIS_UP", BINDING::JOY_AXIS_UP, 0},
    {"JOY_AXIS_DOWN", BINDING::JOY_AXIS_DOWN, 0},
    {"ALT", BINDING::ALT, 0},
    {"UP", BINDING::KEY, VK_UP},
    {"DOWN", BINDING::KEY, VK_DOWN},
    {"LEFT", BINDING::KEY, VK_LEFT},
    {"RIGHT", BINDING::KEY, VK_RIGHT},
    {"RETURN", BINDING::KEY, VK_RETURN},
    {"SPACE", BINDING::KEY, VK_SPACE},
    {"TAB", BINDING::KEY, VK_TAB},
    {"DEL", BINDING::KEY, VK_DELETE},
    {"END", BINDING::KEY, VK_END},
    {"PG_DOWN", BINDING::KEY, VK_NEXT},
    {"PG_UP", BINDING::KEY, VK_PRIOR},
    {"POS1", BINDING::KEY, VK_HOME},
    {"INSERT", BINDING::KEY, VK_INSERT},
    {"RSTRG", BINDING::KEY, VK_RCONTROL},
    {"LSTRG", BINDING::KEY, VK_LCONTROL},
    {"RSHIFT", BINDING::KEY, VK_RSHIFT},
    {"LSHIFT", BINDING::KEY, VK_LSHIFT},
    {"NUM_0", BINDING::KEY, VK_NUMPAD0},
    {"NUM_1", BINDING::KEY, VK_NUMPAD0 + 1},
    {"NUM_2", BINDING::KEY, VK_NUMPAD0 + 2},
    {"NUM_3", BINDING::KEY, VK_NUMPAD0 + 3},
    {"NUM_4", BINDING::KEY, VK_NUMPAD0 + 4},
    {"NUM_5", BINDING::KEY, VK_NUMPAD0 + 5},
    {"NUM_6", BINDING::KEY, VK_NUMPAD0 + 6},
    {"NUM_7", BINDING::KEY, VK_NUMPAD0 + 7},
    {"NUM_8", BINDING::KEY, VK_NUMPAD0 + 8},
    {"NUM_9", BINDING::KEY, VK_NUMPAD0 + 9},
};

// Indexed by ACTION, so the order must follow that enum: FIRE gets LMB, ACTION2 gets RSTRG. Each
// word must also stand in WORDS, because the constructor ignores set_word's answer.
constexpr const char* DEFAULT_WORDS[KTINPUT_HANDLER::SET::ACTION_COUNT] = {"UP",  "DOWN", "LEFT",  "RIGHT",
                                                                           "LMB", "RMB",  "NUM_0", "RSTRG"};

BOOL is_letter_or_digit(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// Recording and replay both measure from this clock, and records hold differences from
// start_time_, so a file does not depend on the clock's value when it was made.
float now() { return D3D_RENDERER::get_instance()->get_frametimer()->get_time(TRUE); }

// The axis value: how far past the centre, as a share of the half-size.
float axis_share(int offset, int half, float sensitivity)
{
    // With a half-width of 400 and sensitivity 1, an offset of 100 gives 0.25; with sensitivity 2,
    // an offset of 300 gives 1.5, cut to 1. half must not be 0, which poll checks first. A
    // negative offset stays negative.
    const float share = static_cast<float>(offset) / static_cast<float>(half) * sensitivity;
    return share < 1.0f ? share : 1.0f;
}

}  // namespace

// ---- Bindings ---------------------------------------------------------------------

BOOL KTINPUT_HANDLER::BINDING::set_word(const char* word)
{
    // The table has to come before the single-character test, which looks at word[0]: otherwise
    // "LMB" would bind the L key.
    for (const WORD_CODE& w : WORDS) {
        if (str_equal(word, w.word)) {
            code = w.code;
            // Mouse, joystick and Alt words leave key untouched, so a word refused later falls
            // back to the last key that was set.
            if (w.code == KEY) key = w.key;
            return TRUE;
        }
    }
    // Letters and digits are their upper-case character code on any layout.
    code = KEY;
    if (!word || !is_letter_or_digit(word[0])) return FALSE;
    // Virtual-key codes of letters and digits equal their upper-case ASCII codes: 'a' is 97 - 97 +
    // 65 = 65, the code of the A key, and '7' stays 55.
    key = word[0] >= 'a' && word[0] <= 'z' ? word[0] - 'a' + 'A' : word[0];
    return TRUE;
}

void KTINPUT_HANDLER::BINDING::parse(FILE_DESC* file)
{
    char word[FILE_DESC::NAME_LENGTH] = "";
    file->read_word(word);  // the label
    // Drops the label, so that if the second read stores nothing, set_word refuses an empty word
    // instead of taking the label for an input.
    word[0] = 0;
    file->read_word(word);
    if (!set_word(word)) {
        log_printf("Game.cfg: \"%s\" names no key, button or axis; the binding keeps key %d", word, key);
    }
}

// Keys, Alt and buttons write active and leave value as it was, 1.0 from the initialiser, so a
// held key counts as a full amount in get_direction. The axis branches write both.
void KTINPUT_HANDLER::BINDING::poll()
{
    KTINPUT_HANDLER* in = KTINPUT_HANDLER::get_instance();
    if (code == KEY) {
        active = in->is_key_down(key) ? TRUE : FALSE;
    } else if (code == ALT) {
        active = in->is_alt_down();
    } else if (code == LMB) {
        active = in->is_left_button_down();
    } else if (code == RMB) {
        active = in->is_right_button_down();
    } else if (code == MMB) {
        active = in->is_middle_button_down();
    } else if (code >= JOY_BUTTON_1 && code < JOY_BUTTON_1 + JOY_BUTTONS) {
        active = in->is_joy_button_down(code - JOY_BUTTON_1);
    } else if (code >= JOY_AXIS_RIGHT && code <= JOY_AXIS_DOWN) {
        const float x = in->get_joystick_x(), y = in->get_joystick_y();
        switch (code) {
        case JOY_AXIS_RIGHT: active = x > JOY_DEAD_ZONE; break;
        case JOY_AXIS_LEFT: active = x < -JOY_DEAD_ZONE; break;
        case JOY_AXIS_UP: active = y < -JOY_DEAD_ZONE; break;
        default: active = y > JOY_DEAD_ZONE; break;
        }
        // Relies on the enum order, RIGHT and LEFT before UP and DOWN. The value is written even
        // when the axis is inactive: at x = 0.6 the LEFT binding also gets 0.6, so a reader must
        // look at active first.
        value = code <= JOY_AXIS_LEFT ? std::fabs(x) : std::fabs(y);
    } else if (code >= MOUSE_AXIS_RIGHT && code <= MOUSE_AXIS_DOWN) {
        const D3D_RENDERER* renderer = D3D_RENDERER::get_instance();
        const int cx = renderer->get_width() / 2, cy = renderer->get_height() / 2;
        // A back buffer under 2 pixels has no centre to measure from.
        if (cx <= 0 || cy <= 0) {
            active = FALSE;
            value = 0.0f;
            return;
        }
        const int x = in->get_cursor_x(), y = in->get_cursor_y();
        const float s = in->get_mouse_sensitivity();
        switch (code) {
        // On a back buffer 640 wide, cx is 320: x = 325 is still inside the dead zone, x = 326 is
        // active with value 6 / 320 = 0.01875 at sensitivity 1.
        case MOUSE_AXIS_RIGHT: active = x > cx + MOUSE_DEAD_ZONE; value = axis_share(x - cx, cx, s); break;
        case MOUSE_AXIS_LEFT: active = x < cx - MOUSE_DEAD_ZONE; value = axis_share(cx - x, cx, s); break;
        case MOUSE_AXIS_UP: active = y < cy - MOUSE_DEAD_ZONE; value = axis_share(cy - y, cy, s); break;
        default: active = y > cy + MOUSE_DEAD_ZONE; value = axis_share(y - cy, cy, s); break;
        }
    }
}

// Takes the press from the handler's shared counters, so of two bindings on the same key the first
// to ask gets it. It ignores the set's mode: live presses are answered during a replay too.
BOOL KTINPUT_HANDLER::BINDING::was_pressed()
{
    KTINPUT_HANDLER* in = KTINPUT_HANDLER::get_instance();
    switch (code) {
    case KEY: return in->was_key_pressed(key);
    case ALT: return in->was_alt_pressed();
    case LMB: return in->was_left_clicked();
    case RMB: return in->was_right_clicked();
    case MMB: return in->was_middle_clicked();
    default:
        // Codes 0x401..0x405 become the handler's button numbers 0..4.
        if (code >= JOY_BUTTON_1 && code < JOY_BUTTON_1 + JOY_BUTTONS) return in->was_joy_button_pressed(code - JOY_BUTTON_1);
        return FALSE;
    }
}

// ---- Sets -------------------------------------------------------------------------

KTINPUT_HANDLER::SET::SET(const char* name) : name_(name ? name : "Default")
{
    for (int i = 0; i < ACTION_COUNT; ++i) bindings_[i].set_word(DEFAULT_WORDS[i]);
}

// Frees the buffer without writing it: a recording reaches its file only through set_mode with a
// file name.
KTINPUT_HANDLER::SET::~SET() { delete[] events_; }

void KTINPUT_HANDLER::SET::load(FILE_DESC* file)
{
    char word[FILE_DESC::NAME_LENGTH];
    file->read_word(word);  // the label
    if (file->read_word(word)) name_.set(word);
    // File order is action order. Each parse reads a label and a word, so with the set's own label
    // and name a full body is 2 + 8 * 2 = 18 words.
    for (BINDING& b : bindings_) b.parse(file);
}

void KTINPUT_HANDLER::SET::update()
{
    // A replay returns before the poll, or the live devices would overwrite the states it has just
    // applied.
    if (mode_ == REPLAYING) {
        replay_step();
        return;
    }
    // Recording compares the states of the previous poll, so it must run before the next one
    // replaces them. If it fills the buffer it switches the set to LIVE, and the poll still
    // follows.
    if (mode_ == RECORDING) record_step();
    for (BINDING& b : bindings_) b.poll();
}

D3DXVECTOR3* KTINPUT_HANDLER::SET::get_direction(D3DXVECTOR3* out) const
{
    // The active test hides values left by an inactive axis, which may be negative. Opposite keys
    // cancel out, and the result is not normalised: UP with RIGHT gives (1, 0, 1).
    auto amount = [this](int action) { return bindings_[action].active ? bindings_[action].value : 0.0f; };
    out->x = amount(RIGHT) - amount(LEFT);
    out->y = 0.0f;
    out->z = amount(UP) - amount(DOWN);
    return out;
}

// ---- Modes ------------------------------------------------------------------------

void KTINPUT_HANDLER::SET::set_mode(int mode, const char* file)
{
    if (mode == mode_) return;
    // Must run while mode_ still holds the old mode, since that decides whether a recording is
    // written. The same file name serves both ends: going from RECORDING to REPLAYING writes the
    // file and then replays it.
    leave_mode(file);
    // Set before start_recording, which puts mode_ back to LIVE when it gets no buffer.
    mode_ = mode;
    if (mode == RECORDING) start_recording();
    if (mode == REPLAYING) start_replay(file);
}

void KTINPUT_HANDLER::SET::leave_mode(const char* file)
{
    // Without a file name the recording is dropped. The write needs events_ and index_, so it
    // comes before both are cleared.
    if (mode_ == RECORDING && file) write_recording(file);
    delete[] events_;
    events_ = nullptr;
    capacity_ = index_ = 0;
}

void KTINPUT_HANDLER::SET::write_recording(const char* file)
{
    // index_ is the number of records made; the slots from there up to capacity_ were never
    // filled.
    write_records(LEVEL::get_instance()->get_path_interface()->get_path(LEVEL::FOLDER_KIND, file), events_, index_);
}

BOOL KTINPUT_HANDLER::SET::write_records(const char* path, const RECORD* records, int count)
{
    const size_t bytes = count > 0 && records ? static_cast<size_t>(count) * sizeof(RECORD) : 0;
    // A new file beside, then a rename: a full disk keeps the old recording.
    // A failure is logged there, with the file and the reason.
    return platform::fs_write_whole_file(path, records, bytes) ? TRUE : FALSE;
}

void KTINPUT_HANDLER::SET::start_recording()
{
    start_time_ = now();
    index_ = 0;
    // With all states taken as released, an action already held when recording begins is stored as
    // a press by the first record_step.
    std::memset(last_states_, 0, sizeof last_states_);
    // The whole buffer at once: a frame never allocates.
    events_ = NEW RECORD[MAX_RECORDS];
    capacity_ = events_ ? MAX_RECORDS : 0;
    if (!events_) {
        log_printf("KTINPUT_HANDLER::SET: no memory to record set \"%s\"; it stays on live input", name_.c_str());
        // Set directly, as set_mode is still running and there is no buffer to free. In LIVE mode
        // record_step is not called, so the null events_ is never written through.
        mode_ = LIVE;
    }
}

void KTINPUT_HANDLER::SET::start_replay(const char* file)
{
    start_time_ = now();
    index_ = 0;
    std::memset(last_states_, 0, sizeof last_states_);
    // Set before anything can fail: on the early returns below the set stays in REPLAYING, with
    // capacity_ still 0 from leave_mode, and replay_step does nothing.
    next_event_time_ = NEVER;
    const char* path = LEVEL::get_instance()->get_path_interface()->get_path(LEVEL::FOLDER_KIND, file ? file : "");
    const long size = platform::fs_size(path);
    // The division drops a cut-off last record: 100 bytes give 8 records and 4 bytes are ignored.
    long count = size / static_cast<long>(sizeof(RECORD));
    if (count <= 0) {
        log_printf("KTINPUT_HANDLER::SET: %s is missing or holds no whole record; set \"%s\" replays nothing", path,
                   name_.c_str());
        return;
    }
    if (count > MAX_RECORDS) {
        log_printf("KTINPUT_HANDLER::SET: %s holds %ld records; set \"%s\" replays the first %d", path, count,
                   name_.c_str(), MAX_RECORDS);
        count = MAX_RECORDS;
    }
    FILE_BIN in;
    events_ = NEW RECORD[count];
    if (!events_ || !in.open_read(path) || !in.read(events_, static_cast<int>(count * sizeof(RECORD)))) {
        log_printf("KTINPUT_HANDLER::SET: %s cannot be read; set \"%s\" replays nothing", path, name_.c_str());
        delete[] events_;
        events_ = nullptr;
        return;
    }
    // Set only after the whole read succeeded, so a capacity_ above 0 means events_ holds that
    // many records.
    capacity_ = static_cast<int>(count);
    next_event_time_ = start_time_ + events_[0].time;
    // A recording starts from every action released, so its replay does too:
    // a replay started again (a level restarted in the middle of it) must not
    // keep the actions the last one held.
    release_all();
}

void KTINPUT_HANDLER::SET::release_all()
{
    std::memset(last_states_, 0, sizeof last_states_);
    for (BINDING& b : bindings_) b.active = FALSE;
}

// Before the poll: what the last frame's poll changed.
void KTINPUT_HANDLER::SET::record_step()
{
    const float time = now() - start_time_;
    for (int a = 0; a < ACTION_COUNT; ++a) {
        const int state = bindings_[a].active ? 1 : 0;
        // Only changes are stored: a key held for ten seconds costs two records, the press and the
        // release.
        if (state == last_states_[a]) continue;
        last_states_[a] = state;
        events_[index_++] = RECORD{time, a, state};
        if (index_ >= capacity_) {
            log_printf("KTINPUT_HANDLER::SET: set \"%s\" recorded %d changes; the recording goes to Exceeded.rec",
                       name_.c_str(), index_);
            set_mode(LIVE, "Exceeded.rec");
            // set_mode has freed events_ and set index_ to 0, so the loop must not go on to the
            // remaining actions.
            return;
        }
    }
}

void KTINPUT_HANDLER::SET::replay_step()
{
    const float time = now();
    // A missing or empty file: nothing to apply until the mode changes.
    if (!events_ || capacity_ <= 0 || time < next_event_time_) return;
    // One record is applied per call, so changes recorded with the same time come out on
    // successive frames.
    const RECORD& r = events_[index_];
    // The action number comes from the file. One outside 0..7 is skipped, yet index_ still moves
    // past it.
    if (r.action >= 0 && r.action < ACTION_COUNT) {
        bindings_[r.action].active = r.state ? TRUE : FALSE;
        // A record holds no axis value, so a replayed axis counts as fully deflected.
        bindings_[r.action].value = 1.0f;
    }
    if (++index_ < capacity_) {
        next_event_time_ = start_time_ + events_[index_].time;
        return;
    }
    release_all();
    if (replay_end_mode == WRAP) {
        // The next round counts from this frame, so the first record's delay is waited out again.
        start_time_ = time;
        index_ = 0;
        next_event_time_ = start_time_ + events_[0].time;
    } else if (replay_end_mode == HOLD) {
        index_ = 0;
        // The set stays in REPLAYING with its buffer, but no clock time reaches NEVER, so the
        // actions stay released until the mode changes.
        next_event_time_ = NEVER;
    } else {
        // Frees events_, so r must not be used after this call; polling resumes with the next
        // update.
        set_mode(LIVE, nullptr);
    }
}

void KTINPUT_HANDLER::SET::stop_players(BOOL jeep_boat, BOOL heli)
{
    PLAYER* player = PLAYER::get_instance();
    PLAYER::SCORE* jeep_boat_score = player->get_score2();
    PLAYER::SCORE* heli_score = player->get_score1();
    if (jeep_boat && jeep_boat_score->get_status() == PLAYER::SCORE::PLAYING) {
        // The calls with file names must precede those with nullptr below: a set already in LIVE
        // returns at once there, whereas the reverse order would free a recording unwritten.
        jeep_boat_score->get_inputset()->set_mode(LIVE, "JeepBoat.rec");
    }
    if (heli && heli_score->get_status() == PLAYER::SCORE::PLAYING) {
        heli_score->get_inputset()->set_mode(LIVE, "Heli.rec");
    }
    GAME* game = GAME::get_instance();
    game->get_default_inputset()->set_mode(LIVE, nullptr);
    LIST2D<SET*>* sets = game->get_input_sets();
    for (SET* s = sets->get_first(); s; s = sets->get_next(s)) s->set_mode(LIVE, nullptr);
}
