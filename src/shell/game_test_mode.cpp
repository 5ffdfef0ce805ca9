/*
 * Runs the game with a fixed time step, a fixed random seed, muted sound and scripted input, and
 * records it in a trace file and screenshots. enter_from_environment turns the KT_TEST_ variables
 * into SETTINGS, and enter puts them in force until leave. Around each present, before_present
 * takes the shots that are due and advances the clocks; after_present then counts the frame, looks
 * for a new menu, runs script lines and ends the game when the budget is spent. Level starts and
 * new menus become triggers from which the script lines count their frames. All of this works on
 * the one STATE behind state().
 */
#include "shell/game_test_mode.h"

#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "effects/sound_library.h"
#include "foundation/log_file.h"
#include "graphics/d3d_renderer.h"
#include "motion/random.h"
#include "platform/audio_device.h"
#include "platform/file_system.h"
#include "platform/message_box.h"
#include "platform/screenshot.h"
#include "platform/system_clock.h"
#include "platform/system_messages.h"
#include "platform/system_window.h"
#include "shell/menu_manager.h"
#include "world/level_loader.h"
#include "world/level.h"

namespace TEST_MODE {
namespace {

// One entry for each pair of kind and name, made when it first comes. Entries stay until enter or
// leave clears them, so `count` runs over the whole test and does not begin again with a new
// level.
struct TRIGGERED {
    INPUT_LINE::TRIGGER trigger;
    std::string name;
    int count = 0;  // how often it came
    int frame = 0;  // frames presented when it last came
};

struct STATE {
    bool active = false;
    SETTINGS settings;
    // Read by the trace's file lines, which a loading thread may write too.
    std::atomic<int> frames{0};
    FILE* trace = nullptr;
    std::mutex trace_lock;
    // Who watches the level starts and the menus (a trace, shots or a script).
    bool watching = false;
    // Whether the last present fell into a load; before_present compares it with the present state
    // to find the first frame of each load.
    bool was_loading = false;
    std::string level_name;
    // -1 here and in `menu_frame` means that no automatic shot is waiting.
    int level_start_frame = -1;
    std::string menu_name;
    int menu_frame = -1;
    std::vector<TRIGGERED> triggers;
};

STATE& state()
{
    // Never destroyed: a level may still present frames while statics go.
    static auto* s = new STATE;
    return *s;
}

// Frame numbers and budgets are plain decimal digits, 1 to MAX_FRAMES (some
// 19 days of frames): no sign, no spaces, no exponent. *end is left on the
// first character after the digits. False for anything else.
bool read_frame_number(const char* text, const char** end, int* out, bool zero_allowed = false)
{
    long long value = 0;
    const char* p = text;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        // Tested after each digit, so an endless run of digits is refused long before `value`
        // could overflow.
        if (value > MAX_FRAMES) return false;
    }
    // p == text means there was no digit at all. Leading zeros pass, so "007" reads as 7, while 0
    // itself needs zero_allowed.
    if (p == text || (value <= 0 && !zero_allowed)) return false;
    *end = p;
    *out = static_cast<int>(value);
    return true;
}

// "120:end.png" -> (120, "end.png"); false for anything else.
bool read_screenshot(const char* entry, std::pair<int, std::string>* out)
{
    const char* rest = nullptr;
    int frame = 0;
    // The entry splits at its first colon, so the file name may hold further colons. It cannot
    // hold a comma, because read_screenshots has already cut the list there.
    if (!read_frame_number(entry, &rest, &frame) || *rest != ':' || rest[1] == 0) return false;
    *out = {frame, std::string(rest + 1)};
    return true;
}

// Shots after the budget's last frame never come: each is logged and left out.
std::vector<std::pair<int, std::string>> read_screenshots(const char* list, int frame_budget)
{
    std::vector<std::pair<int, std::string>> shots;
    std::string text = list ? list : "";
    size_t start = 0;
    // The last entry ends at text.size() and moves `start` one past it, which ends the loop:
    // "5:a.png" has 7 characters, so `comma` becomes 7 and `start` 8. Empty entries, from a null
    // list or a doubled comma, pass without a log line.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        const std::string entry = text.substr(start, comma - start);
        std::pair<int, std::string> shot;
        if (!read_screenshot(entry.c_str(), &shot)) {
            if (!entry.empty()) {
                log_printf("test mode: KT_TEST_SHOTS entry \"%s\" is not frame:file.png; no screenshot for it",
                           entry.c_str());
            }
        } else if (shot.first > frame_budget) {
            log_printf("test mode: KT_TEST_SHOTS entry \"%s\" comes after the frame budget of %d frames; no "
                       "screenshot for it",
                       entry.c_str(), frame_budget);
        } else {
            shots.push_back(shot);
        }
        start = comma + 1;
    }
    return shots;
}

// "0.02" or "1/50" seconds, within the limits; false for anything else (a
// sign, an exponent, NaN, blanks).
bool read_step(const char* text, double* out)
{
    double value = 0.0;
    const char* slash = std::strchr(text, '/');
    if (slash) {
        const char* rest = nullptr;
        int divisor = 0;
        // Only a 1 may stand before the slash, and read_frame_number refuses 0, so the division
        // below is by 1 or more: "1/50" gives 0.02.
        if (std::strncmp(text, "1/", 2) != 0 || !read_frame_number(slash + 1, &rest, &divisor) || *rest) return false;
        value = 1.0 / divisor;
    } else {
        int digits = 0, dots = 0;
        for (const char* p = text; *p; ++p) {
            if (*p == '.') {
                ++dots;
            } else if (*p >= '0' && *p <= '9') {
                ++digits;
            } else {
                return false;
            }
        }
        // The loop let only digits and dots through, so strtod meets no sign, exponent or "nan". A
        // lone "." and "1.2.3" fail here.
        if (digits == 0 || dots > 1 || digits > 12) return false;
        value = std::strtod(text, nullptr);
    }
    if (!(value >= MIN_STEP_SECONDS && value <= MAX_STEP_SECONDS)) return false;
    *out = value;
    return true;
}

// Takes plain digits from 0 to 4294967295, the whole range of a DWORD. Empty text or any other
// character fails, and *out is written only on success.
bool read_seed(const char* text, DWORD* out)
{
    unsigned long long value = 0;
    const char* p = text;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + static_cast<unsigned>(*p - '0');
        if (value > 0xFFFFFFFFull) return false;
    }
    if (p == text || *p) return false;
    *out = static_cast<DWORD>(value);
    return true;
}

struct KEY_NAME {
    const char* name;
    int vk;
};
// read_key compares these names exactly, case included. Two names may share a code, as Return and
// Enter do.
constexpr KEY_NAME KEY_NAMES[] = {
    {"Return", VK_RETURN}, {"Enter", VK_RETURN},   {"Escape", VK_ESCAPE}, {"Space", VK_SPACE},
    {"Tab", VK_TAB},       {"Back", VK_BACK},      {"Left", VK_LEFT},     {"Right", VK_RIGHT},
    {"Up", VK_UP},         {"Down", VK_DOWN},      {"Shift", VK_SHIFT},   {"LShift", VK_LSHIFT},
    {"RShift", VK_RSHIFT}, {"Control", VK_CONTROL}, {"LControl", VK_LCONTROL}, {"RControl", VK_RCONTROL},
    {"Alt", VK_MENU},      {"LAlt", VK_LMENU},     {"RAlt", VK_RMENU},    {"Pause", VK_PAUSE},
    {"Home", VK_HOME},     {"End", VK_END},        {"Insert", VK_INSERT}, {"Delete", VK_DELETE},
    {"PageUp", VK_PRIOR},  {"PageDown", VK_NEXT},
};

// A key by name: a letter or digit, a name of the table, F1 to F12.
bool read_key(const std::string& name, int* vk)
{
    // The virtual key code of a letter or digit is the ASCII code of the capital letter or of the
    // digit, so "a" and "A" both give 0x41.
    if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0]))) {
        *vk = std::toupper(static_cast<unsigned char>(name[0]));
        return true;
    }
    for (const KEY_NAME& k : KEY_NAMES) {
        if (name == k.name) {
            *vk = k.vk;
            return true;
        }
    }
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F') {
        const char* rest = nullptr;
        int n = 0;
        // "F5" gives VK_F1 + 4, which is VK_F5; "F0" and "F13" find no key. A lone "F" was already
        // taken as the letter above.
        if (read_frame_number(name.c_str() + 1, &rest, &n) && !*rest && n <= 12) {
            *vk = VK_F1 + n - 1;
            return true;
        }
    }
    return false;
}

// Zero is allowed here, unlike in a frame budget, because pixel 0 is the left or top edge. The
// upper limit is the largest signed 16-bit value.
bool read_coordinate(const std::string& word, int* out)
{
    const char* rest = nullptr;
    int value = 0;
    if (!read_frame_number(word.c_str(), &rest, &value, true) || *rest || value > 32767) return false;
    *out = value;
    return true;
}

// The numbers 1, 2 and 3 go unchanged to platform::inject_mouse_button.
bool read_button(const std::string& word, int* out)
{
    if (word == "left") *out = 1;
    else if (word == "middle") *out = 2;
    else if (word == "right") *out = 3;
    else return false;
    return true;
}

// A name for a file: letters, digits, '-', '_' and '.' kept, the rest '_'.
std::string file_safe(const std::string& name)
{
    std::string out;
    // Only the first 64 characters count, so longer names that differ after them give the same
    // result.
    for (char c : name.substr(0, 64)) {
        const bool keep = std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
        out += keep ? c : '_';
    }
    return out.empty() ? "none" : out;
}

// Reports a refused variable both on stderr and in the log. The caller must still return REFUSED
// itself.
void refuse_line(const char* variable, const char* value, const char* reason)
{
    char text[768];
    // The value is cut to 200 characters so that the reason after it still finds room in the
    // buffer.
    std::snprintf(text, sizeof text, "test mode: %s \"%.200s\" %s; the game does not start", variable, value, reason);
    std::fprintf(stderr, "%s\n", text);
    log_line(text);
}

// Writes one line headed by the number of frames counted so far. It does nothing without a trace,
// so callers need not test for one.
void write_trace(STATE& s, const char* text)
{
    // File writes can be reported from a loading thread. The lock keeps lines whole, and as leave
    // closes the file under the same lock, `trace` cannot be closed between the test and the
    // write.
    std::lock_guard<std::mutex> hold(s.trace_lock);
    if (!s.trace) return;
    std::fprintf(s.trace, "%d %s\n", s.frames.load(), text);
    // Flushed line by line, so the lines written so far are out of the process's buffer if the
    // game crashes.
    std::fflush(s.trace);
}

// Observer that enter installs when there is a trace. It can run on a loading thread, so it
// touches only what write_trace guards.
void on_file_write(const char* path, const char* what)
{
    STATE& s = state();
    // The trace's own file and the screenshots of the mode are no game files.
    std::string line = std::string("file ") + what + " " + (path ? path : "");
    write_trace(s, line.c_str());
}

void on_message_box(const char* text, const char* caption)
{
    std::string line = std::string("message box [") + caption + "] " + text;
    // Line breaks become blanks, so that a message box of several lines remains one line of the
    // trace.
    for (char& c : line) c = c == '\n' || c == '\r' ? ' ' : c;
    write_trace(state(), line.c_str());
}

void take_shot(const std::string& file)
{
    platform::save_screenshot(D3D_RENDERER::get_instance()->get_device(), file.c_str());
}

// An automatic shot: the next frame's number, the level and what it shows in the name.
void take_named_shot(STATE& s, const std::string& what)
{
    if (s.settings.shot_folder.empty()) return;
    char number[16];
    // With 119 frames counted, level "a" and what "level", the file is 000120_a_level.png in the
    // shot folder. The six padded digits make the files sort by frame.
    std::snprintf(number, sizeof number, "%06d", s.frames.load() + 1);
    const std::string file = s.settings.shot_folder + "/" + number + "_" + file_safe(s.level_name) + "_" + what + ".png";
    take_shot(file);
}

// As a mouse moves: the cursor itself, which the menus read, and the motion
// message, which the input handler reads.
void move_mouse(HWND window, int x, int y)
{
    platform::warp_cursor(window, x, y);
    platform::inject_mouse_move(window, x, y);
}

// Carries out one script line by injecting input into the renderer's window, or by taking a shot.
// The trace line comes first, so whatever the action causes stands after it in the trace.
void act(STATE& s, const INPUT_LINE& line)
{
    HWND window = D3D_RENDERER::get_instance()->get_hwnd();
    char text[96];
    std::snprintf(text, sizeof text, "input line %d", line.line_number);
    write_trace(s, text);
    switch (line.action) {
    case INPUT_LINE::KEY_DOWN:
        platform::inject_key(window, line.key, true, false, nullptr);
        break;
    case INPUT_LINE::KEY_UP:
        platform::inject_key(window, line.key, false, false, nullptr);
        break;
    case INPUT_LINE::KEY_PRESS:
        platform::inject_key(window, line.key, true, false, nullptr);
        platform::inject_key(window, line.key, false, false, nullptr);
        break;
    case INPUT_LINE::TYPE:
        for (char c : line.text) {
            const unsigned char u = static_cast<unsigned char>(c);
            // Characters other than letters, digits and the blank have no key code here and go out
            // as 0 with their text. "a" and "A" share one code and differ only in the text; no
            // Shift key is injected.
            const int vk = std::isalnum(u) ? std::toupper(u) : c == ' ' ? VK_SPACE : 0;
            const char typed[2] = {c, 0};
            platform::inject_key(window, vk, true, false, typed);
            platform::inject_key(window, vk, false, false, nullptr);
        }
        break;
    case INPUT_LINE::MOVE:
        move_mouse(window, line.x, line.y);
        break;
    case INPUT_LINE::BUTTON_DOWN:
    case INPUT_LINE::BUTTON_UP:
        move_mouse(window, line.x, line.y);
        platform::inject_mouse_button(window, line.button, line.action == INPUT_LINE::BUTTON_DOWN, line.x, line.y);
        break;
    case INPUT_LINE::CLICK:
        // The cursor is moved first because the menus read the cursor itself and not the position
        // in the button message.
        move_mouse(window, line.x, line.y);
        platform::inject_mouse_button(window, line.button, true, line.x, line.y);
        platform::inject_mouse_button(window, line.button, false, line.x, line.y);
        break;
    case INPUT_LINE::SHOT:
        // The text comes from the script and becomes part of a path, hence file_safe.
        take_named_shot(s, file_safe(line.text));
        break;
    }
}

// The script's lines due now: those whose trigger came `frames` frames ago.
void run_due_lines(STATE& s)
{
    for (const INPUT_LINE& line : s.settings.input) {
        for (const TRIGGERED& t : s.triggers) {
            // A line waits on the trigger of its own kind and name. Occurrence 0 accepts each
            // coming, any other number only that one: "#2" acts when `count` is 2.
            if (t.trigger != line.trigger || t.name != line.name) continue;
            if (line.occurrence != 0 && line.occurrence != t.count) continue;
            // With the trigger at frame 100, a line with 30 frames acts at frame 130. The match is
            // exact, so a line whose frame passes without a call here does not act. If the trigger
            // comes again at frame 110, the wait starts over from there.
            if (s.frames - t.frame == line.frames) act(s, line);
        }
    }
}

// Notes that a level start or a menu has come, then runs the due lines at once, so that a line
// with 0 frames acts in the same frame as its trigger.
void trigger(STATE& s, INPUT_LINE::TRIGGER kind, const std::string& name)
{
    for (TRIGGERED& t : s.triggers) {
        if (t.trigger == kind && t.name == name) {
            ++t.count;
            t.frame = s.frames;
            run_due_lines(s);
            return;
        }
    }
    // The first coming has count 1, which is what "#1" in a script refers to.
    s.triggers.push_back({kind, name, 1, s.frames});
    run_due_lines(s);
}

// The menu that became current since the last frame, if any.
void watch_menus(STATE& s)
{
    MENU_MNGR::MENU* menu = MENU_MNGR::get_instance()->get_current_menu();
    const std::string name = menu ? menu->get_id()->c_str() : "";
    // Menus are told apart by name at each call, so a menu that closes and opens again between two
    // calls is not seen as new.
    if (name == s.menu_name) return;
    s.menu_name = name;
    s.menu_frame = name.empty() ? -1 : s.frames.load();
    if (name.empty()) {
        write_trace(s, "menu none");
        return;
    }
    write_trace(s, ("menu " + name).c_str());
    trigger(s, INPUT_LINE::MENU_CURRENT, name);
}

}  // namespace

// Reads the script line by line into *out. On the first bad line it returns false with its number
// and the reason in *error; *out then still holds the lines before it. "menu abc#2 30 click 400
// 300" clicks at 400, 300, 30 frames after menu abc became current for the second time.
bool read_input_script(const std::string& text, std::vector<INPUT_LINE>* out, std::string* error)
{
    out->clear();
    size_t start = 0;
    int number = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string raw = text.substr(start, end - start);
        start = end + 1;
        ++number;
        // Files with Windows line ends leave a carriage return, which would otherwise become part
        // of the last word.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        std::vector<std::string> words;
        size_t at = 0;
        std::string type_text;
        while (at < raw.size()) {
            while (at < raw.size() && (raw[at] == ' ' || raw[at] == '\t')) ++at;
            if (at >= raw.size()) break;
            // The text of "type" is the rest of the line, blanks included.
            if (words.size() == 4 && words[3] == "type") {
                // The blanks between "type" and its text were skipped above; blanks inside and
                // after the text are kept.
                type_text = raw.substr(at);
                break;
            }
            size_t word_end = at;
            while (word_end < raw.size() && raw[word_end] != ' ' && raw[word_end] != '\t') ++word_end;
            words.push_back(raw.substr(at, word_end - at));
            at = word_end;
        }
        // Empty lines and comment lines are skipped but were counted, so the numbers in errors and
        // in the trace match the file.
        if (words.empty() || words[0][0] == '#') continue;
        auto fail = [&](const std::string& why) {
            *error = "line " + std::to_string(number) + ": " + why;
            return false;
        };
        INPUT_LINE line;
        line.line_number = number;
        if (words[0] == "level") {
            line.trigger = INPUT_LINE::LEVEL_START;
        } else if (words[0] == "menu") {
            line.trigger = INPUT_LINE::MENU_CURRENT;
        } else {
            return fail("\"" + words[0].substr(0, 40) + "\" is neither \"level\" nor \"menu\"");
        }
        if (words.size() < 4) return fail("a line is: level|menu name[#n] frames action ...");
        line.name = words[1];
        const size_t hash = line.name.find('#');
        if (hash != std::string::npos) {
            const char* rest = nullptr;
            // 0 is refused because run_due_lines takes occurrence 0 to mean each coming.
            if (!read_frame_number(line.name.c_str() + hash + 1, &rest, &line.occurrence) || *rest) {
                return fail("\"" + line.name.substr(0, 60) + "\" has no count from 1 after its '#'");
            }
            line.name.erase(hash);
        }
        // Tested after the count is cut off, so a name made only of "#2" is refused too.
        if (line.name.empty() || line.name.size() > 255) return fail("the name is empty or too long");
        {
            const char* rest = nullptr;
            if (!read_frame_number(words[2].c_str(), &rest, &line.frames, true) || *rest) {
                return fail("\"" + words[2].substr(0, 40) + "\" is not a frame count from 0 to " +
                            std::to_string(MAX_FRAMES));
            }
        }
        const std::string& action = words[3];
        const size_t args = words.size() - 4;
        auto expect_args = [&](size_t n) { return args == n; };
        if (action == "key") {
            // The number of arguments is tested before words[4] and words[5] are read; without
            // that a short line would read past the end of `words`. The other actions follow the
            // same order.
            if (!expect_args(2)) return fail("\"key\" takes a key and down, up or press");
            if (!read_key(words[4], &line.key)) return fail("\"" + words[4].substr(0, 40) + "\" is no key name");
            if (words[5] == "down") line.action = INPUT_LINE::KEY_DOWN;
            else if (words[5] == "up") line.action = INPUT_LINE::KEY_UP;
            else if (words[5] == "press") line.action = INPUT_LINE::KEY_PRESS;
            else return fail("\"" + words[5].substr(0, 40) + "\" is not down, up or press");
        } else if (action == "type") {
            if (type_text.empty()) return fail("\"type\" takes the text to type");
            if (type_text.size() > 255) return fail("the text to type is longer than 255 characters");
            line.action = INPUT_LINE::TYPE;
            line.text = type_text;
        } else if (action == "move" || action == "click") {
            if (!expect_args(2) || !read_coordinate(words[4], &line.x) || !read_coordinate(words[5], &line.y)) {
                return fail("\"" + action + "\" takes x and y, client pixels from 0 to 32767");
            }
            line.action = action == "move" ? INPUT_LINE::MOVE : INPUT_LINE::CLICK;
        } else if (action == "button") {
            if (!expect_args(4) || !read_button(words[4], &line.button) ||
                (words[5] != "down" && words[5] != "up") || !read_coordinate(words[6], &line.x) ||
                !read_coordinate(words[7], &line.y)) {
                return fail("\"button\" takes left, middle or right, down or up, x and y");
            }
            line.action = words[5] == "down" ? INPUT_LINE::BUTTON_DOWN : INPUT_LINE::BUTTON_UP;
        } else if (action == "shot") {
            if (!expect_args(1)) return fail("\"shot\" takes a name");
            line.action = INPUT_LINE::SHOT;
            line.text = words[4];
        } else {
            return fail("\"" + action.substr(0, 40) + "\" is no action (key, type, move, button, click, shot)");
        }
        out->push_back(line);
    }
    return true;
}

// Starts the mode with the given settings and resets all counters. A budget of 0 or less runs
// without an end, as after_present tests the budget only when it is above 0.
void enter(const SETTINGS& settings)
{
    STATE& s = state();
    // Leaving first closes the old trace and removes the observers before `settings` and `trace`
    // are overwritten.
    if (s.active) leave();
    s.active = true;
    s.settings = settings;
    // Settings can come straight from a caller and not through read_step, so the step is checked
    // again; one out of range, or NaN, becomes FRAME_SECONDS.
    if (!(s.settings.step_seconds >= MIN_STEP_SECONDS && s.settings.step_seconds <= MAX_STEP_SECONDS)) {
        s.settings.step_seconds = FRAME_SECONDS;
    }
    s.frames = 0;
    s.was_loading = false;
    s.level_name.clear();
    s.level_start_frame = -1;
    s.menu_name.clear();
    s.menu_frame = -1;
    s.triggers.clear();
    s.trace = nullptr;
    if (!s.settings.trace_file.empty()) {
        s.trace = platform::fs_open(s.settings.trace_file.c_str(), "wb");
        if (!s.trace) log_printf("test mode: the trace %s cannot be written; no trace", s.settings.trace_file.c_str());
    }
    // Without a trace, a shot folder or a script nobody needs the triggers, and after_present then
    // skips the menu check.
    s.watching = s.trace || !s.settings.shot_folder.empty() || !s.settings.input.empty();
    // Stands still between presents; each level start resets the frame timer on it.
    platform::use_manual_clock_for_tests();
    MERSENNE_TWISTER::get_instance()->seed(s.settings.seed);
    BRIDGE_BASS::force_mute(TRUE);
    platform::use_music_test_clock(true);
    platform::take_only_synthetic_input(true);
    // The observers write only to the trace, so they are set once it is open.
    if (s.trace) {
        platform::set_file_write_observer(on_file_write);
        set_message_box_observer(on_message_box);
    }
}

// Undoes what enter switched on: observers, trace, test clocks, synthetic input and mute. The
// random generator keeps its state and the frame count stays readable. A call outside the mode
// does nothing.
void leave()
{
    STATE& s = state();
    if (!s.active) return;
    s.active = false;
    // The observers go before the trace is closed, so no new report is started for a file that is
    // about to close.
    platform::set_file_write_observer(nullptr);
    set_message_box_observer(nullptr);
    {
        std::lock_guard<std::mutex> hold(s.trace_lock);
        if (s.trace) std::fclose(s.trace);
        s.trace = nullptr;
    }
    s.watching = false;
    s.settings = SETTINGS{};
    s.triggers.clear();
    platform::set_clock_source_for_tests(nullptr);
    platform::use_music_test_clock(false);
    platform::take_only_synthetic_input(false);
    BRIDGE_BASS::force_mute(FALSE);
}

BOOL is_active() { return state().active ? TRUE : FALSE; }

int get_frame_count() { return state().frames; }

// KT_TEST_FRAMES alone decides whether the mode is wanted; without it the other variables are not
// read. All values are checked before enter is called, so a refused one leaves the mode off. Bad
// entries in KT_TEST_SHOTS are the exception: they are logged and left out.
ENVIRONMENT enter_from_environment()
{
    const char* frames = std::getenv("KT_TEST_FRAMES");
    if (!frames) return ENVIRONMENT::NOT_SET;
    SETTINGS settings;
    const char* rest = nullptr;
    if (!read_frame_number(frames, &rest, &settings.frame_budget) || *rest != 0) {
        // Without a budget the run would never end, and a script waiting for it neither.
        char reason[96];
        std::snprintf(reason, sizeof reason, "is not a frame count from 1 to %d", MAX_FRAMES);
        refuse_line("KT_TEST_FRAMES", frames, reason);
        return ENVIRONMENT::REFUSED;
    }
    if (const char* step = std::getenv("KT_TEST_STEP")) {
        if (!read_step(step, &settings.step_seconds)) {
            refuse_line("KT_TEST_STEP", step, "is not a step in seconds (\"0.02\" or \"1/50\") from 0.0001 to 1");
            return ENVIRONMENT::REFUSED;
        }
    }
    if (const char* seed = std::getenv("KT_TEST_SEED")) {
        if (!read_seed(seed, &settings.seed)) {
            refuse_line("KT_TEST_SEED", seed, "is not a seed from 0 to 4294967295 in plain digits");
            return ENVIRONMENT::REFUSED;
        }
    }
    if (const char* input = std::getenv("KT_TEST_INPUT")) {
        std::string text, error;
        constexpr long MAX_SCRIPT_BYTES = 1 << 20;
        if (!*input || !platform::fs_exists(input)) {
            refuse_line("KT_TEST_INPUT", input, "is no file that can be read");
            return ENVIRONMENT::REFUSED;
        }
        // The size is tested before the read, so a huge file is never loaded.
        if (platform::fs_size(input) > MAX_SCRIPT_BYTES || !platform::fs_read_whole_file(input, &text)) {
            refuse_line("KT_TEST_INPUT", input, "cannot be read whole or is larger than 1 MB");
            return ENVIRONMENT::REFUSED;
        }
        // Numbers are read through c_str(), where a zero byte would end a word early and hide what
        // follows it.
        if (text.find('\0') != std::string::npos) {
            refuse_line("KT_TEST_INPUT", input, "holds a zero byte; it is no script");
            return ENVIRONMENT::REFUSED;
        }
        if (!read_input_script(text, &settings.input, &error)) {
            refuse_line("KT_TEST_INPUT", input, error.c_str());
            return ENVIRONMENT::REFUSED;
        }
    }
    if (const char* trace = std::getenv("KT_TEST_TRACE")) {
        // Opened here only to find out whether it can be written, which also empties an existing
        // file. enter opens it again for the run.
        FILE* f = *trace && !platform::fs_is_folder(trace) ? platform::fs_open(trace, "wb") : nullptr;
        if (!f) {
            refuse_line("KT_TEST_TRACE", trace, "cannot be written");
            return ENVIRONMENT::REFUSED;
        }
        std::fclose(f);
        settings.trace_file = trace;
    }
    if (const char* folder = std::getenv("KT_TEST_SHOT_DIR")) {
        if (!*folder || !platform::fs_make_folder(folder) || !platform::fs_is_folder(folder)) {
            refuse_line("KT_TEST_SHOT_DIR", folder, "is no folder that can be made");
            return ENVIRONMENT::REFUSED;
        }
        settings.shot_folder = folder;
    }
    if (const char* skip = std::getenv("KT_TEST_SKIP_LOADING")) {
        if (std::strcmp(skip, "0") != 0 && std::strcmp(skip, "1") != 0) {
            refuse_line("KT_TEST_SKIP_LOADING", skip, "is neither 0 nor 1");
            return ENVIRONMENT::REFUSED;
        }
        settings.skip_loading_frames = std::strcmp(skip, "1") == 0;
    }
    settings.screenshots = read_screenshots(std::getenv("KT_TEST_SHOTS"), settings.frame_budget);
    enter(settings);
    const int per_second = static_cast<int>(std::lround(1.0 / settings.step_seconds));
    // A step that is a whole fraction is logged as one: 0.02 gives 50 and prints 1/50. For 0.03
    // the rounding gives 33, but 1/33 is about 0.0303, so the step itself is printed.
    if (std::fabs(1.0 / per_second - settings.step_seconds) < 1e-12) {
        log_printf("test mode: %d frames of 1/%d s, %zu screenshots", settings.frame_budget, per_second,
                   settings.screenshots.size());
    } else {
        log_printf("test mode: %d frames of %g s, %zu screenshots", settings.frame_budget, settings.step_seconds,
                   settings.screenshots.size());
    }
    log_printf("test mode: seed %lu, %zu input lines%s%s%s%s", static_cast<unsigned long>(settings.seed),
               settings.input.size(), settings.trace_file.empty() ? "" : ", trace ", settings.trace_file.c_str(),
               settings.shot_folder.empty() ? "" : ", screenshots into ", settings.shot_folder.c_str());
    return ENVIRONMENT::ENTERED;
}

// False outside the mode, whatever the settings hold.
BOOL allows_threaded_loading()
{
    const STATE& s = state();
    return s.active && s.settings.threaded_loading;
}

namespace {
// Such a frame moves the clocks on but is not counted, so the number of presents a load takes does
// not shift the frame numbers after it.
bool is_skipped_loading_frame(const STATE& s) { return s.settings.skip_loading_frames && LEVEL_LOADER::current; }
}  // namespace

// To be called before each present, paired with after_present. Shots come before the clocks
// advance, so they belong to the time the frame was drawn for.
void before_present()
{
    STATE& s = state();
    if (!s.active) return;
    const bool loading = LEVEL_LOADER::current != nullptr;
    // Only the first frame of a load gets this shot, and it is taken even when loading frames are
    // skipped. The level name is set now because level_started has not yet given it.
    if (loading && !s.was_loading) {
        s.level_name = LEVEL::get_instance()->get_level_name();
        take_named_shot(s, "loading");
    }
    s.was_loading = loading;
    const double step = s.settings.step_seconds;
    if (is_skipped_loading_frame(s)) {
        platform::advance_manual_clock(step);
        platform::advance_music_test_clock(step);
        return;
    }
    // The number this frame will have once after_present has counted it; with 119 frames counted,
    // a shot "120:end.png" is taken now.
    const int frame = s.frames + 1;
    for (const auto& shot : s.settings.screenshots) {
        if (shot.first == frame) take_shot(shot.second);
    }
    if (!loading && s.level_start_frame >= 0 && frame == s.level_start_frame + LEVEL_SHOT_FRAMES) {
        take_named_shot(s, "level");
    }
    if (!loading && s.menu_frame >= 0 && frame == s.menu_frame + MENU_SHOT_FRAMES) {
        take_named_shot(s, "menu_" + file_safe(s.menu_name));
    }
    platform::advance_manual_clock(step);
    platform::advance_music_test_clock(step);
}

void after_present()
{
    STATE& s = state();
    // Must use the same test as before_present, or frames that took no numbered shot would still
    // be counted.
    if (!s.active || is_skipped_loading_frame(s)) return;
    const int frame = ++s.frames;
    // Menus and script lines wait while a level loads, though loading frames that are not skipped
    // are still counted.
    if (s.watching && !LEVEL_LOADER::current) {
        watch_menus(s);
        run_due_lines(s);
    }
    if (s.trace && frame % TRACE_PERIOD == 0) {
        D3DXVECTOR3 scroll(0, 0, 0);
        LEVEL::get_instance()->get_scroll_pos(&scroll);
        char text[160];
        std::snprintf(text, sizeof text, "time %.4f scroll %.3f %.3f %.3f",
                      D3D_RENDERER::get_instance()->get_frametimer()->get_time(FALSE), scroll.x, scroll.y, scroll.z);
        write_trace(s, text);
    }
    if (s.settings.on_frame) s.settings.on_frame(frame);
    // The test on QUIT keeps the end from being logged and requested again on later frames, since
    // the game may present some more before it stops.
    if (s.settings.frame_budget > 0 && frame >= s.settings.frame_budget && LEVEL::get_instance()->get_state() != LEVEL::QUIT) {
        log_printf("test mode: the frame budget of %d frames is spent; the game ends", s.settings.frame_budget);
        write_trace(s, "frame budget spent");
        LEVEL::get_instance()->set_state(LEVEL::QUIT);
    }
}

// Makes this frame the start for the level shot and for the script lines that wait on the level. A
// null name counts as an empty one.
void level_started(const char* name)
{
    STATE& s = state();
    if (!s.active) return;
    s.level_name = name ? name : "";
    s.level_start_frame = s.frames;
    // A menu of the level before is no longer current.
    s.menu_name.clear();
    s.menu_frame = -1;
    write_trace(s, ("level start " + s.level_name).c_str());
    // Comes after the trace line, so the input lines it sets off stand below "level start".
    if (s.watching) trigger(s, INPUT_LINE::LEVEL_START, s.level_name);
}

// Cancels a level shot that is still waiting. The trigger stays, so script lines counted from the
// level's start can still come due.
void level_ended(const char* name)
{
    STATE& s = state();
    if (!s.active) return;
    write_trace(s, (std::string("level end ") + (name ? name : "")).c_str());
    s.level_start_frame = -1;
}

// Lets other code add a line to the trace in printf style. Without a trace nothing is formatted,
// and text beyond 511 characters is cut.
void trace(const char* format, ...)
{
    STATE& s = state();
    if (!s.active || !s.trace) return;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    write_trace(s, text);
}

}  // namespace TEST_MODE
