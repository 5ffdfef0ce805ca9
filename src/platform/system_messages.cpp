// The message queue of the main thread and the translation of SDL's events into
// the game's window messages.
#include <signal.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>

#include "platform/log_hook.h"
#include "platform/system_clock.h"
#include "platform/system_window.h"
#include "platform/system_window_internal.h"

namespace platform {
namespace {

// Typed bytes beyond this many for one key press are dropped.
constexpr int MAX_CHARS = 8;

// A message together with the characters its key typed. They travel with the key press until
// translate_message turns them into messages of their own.
struct QUEUED {
    MSG msg;
    char chars[MAX_CHARS];
    int num_chars;
    bool awaits_text;  // a key press whose typed text may still arrive
};

// Guards the queue, the quit request and the record of the last key. It is not recursive, so code
// holding it must not call enqueue.
std::mutex g_queue_mutex;
std::deque<QUEUED> g_queue;
bool g_quit_posted = false;
int g_quit_code = 0;

// The key press last taken from the queue, so translate_message finds its text.
MSG g_last_key = {};
char g_last_chars[MAX_CHARS];
int g_last_num_chars = 0;

HOOKPROC g_hook = nullptr;
// Hook handles are this number cast to a pointer type; they must not be dereferenced.
uintptr_t g_hook_serial = 0;
HWND g_focus = nullptr;
bool g_alt_down = false;
bool g_text_swallowed = false;  // the hook took the key whose text follows
// Written by the pump on the main thread, read by post_message on any thread.
// Packed into one word (x low, y high) so every compiler makes it lock-free.
std::atomic<uint64_t> g_mouse_screen_word{0};

POINT mouse_screen()
{
    uint64_t w = g_mouse_screen_word.load();
    return POINT{static_cast<LONG>(static_cast<uint32_t>(w)), static_cast<LONG>(static_cast<uint32_t>(w >> 32))};
}

// Each coordinate goes through uint32_t first. An x of -5 becomes 0xFFFFFFFB in the low half;
// widened directly, its sign bits would overwrite y.
void set_mouse_screen(POINT p)
{
    g_mouse_screen_word.store(static_cast<uint64_t>(static_cast<uint32_t>(p.x)) |
                              (static_cast<uint64_t>(static_cast<uint32_t>(p.y)) << 32));
}
Uint32 g_buttons = 0;  // SDL button mask, kept from the button events themselves

bool is_key_message(UINT m) { return m >= WM_KEYFIRST && m <= WM_KEYLAST; }
bool is_mouse_message(UINT m) { return m >= WM_MOUSEFIRST && m <= WM_MOUSELAST; }

// Stamps the message with the current time and the last tracked cursor position, so the position
// must be updated before this is called. The memset leaves the message with no characters and not
// waiting for text.
QUEUED make(HWND hwnd, UINT msg, WPARAM w, LPARAM l)
{
    QUEUED q;
    std::memset(&q, 0, sizeof q);
    q.msg = MSG{hwnd, msg, w, l, milliseconds(), mouse_screen()};
    return q;
}

void enqueue(const QUEUED& q)
{
    std::lock_guard<std::mutex> lock(g_queue_mutex);
    g_queue.push_back(q);
}

void enqueue(HWND hwnd, UINT msg, WPARAM w, LPARAM l) { enqueue(make(hwnd, msg, w, l)); }

HWND window_of(Uint32 window_id)
{
    SDL_Window* w = SDL_GetWindowFromID(window_id);
    return w ? find_window_handle(w) : nullptr;
}

// SDL's keyboard grab delivers system shortcuts such as Alt+Tab to the window, which lets the hook
// see them. An unknown window is ignored.
void set_grab(HWND hwnd, bool on)
{
    if (WINDOW_RECORD* rec = find_window(hwnd)) {
        SDL_SetWindowKeyboardGrab(rec->sdl, on ? SDL_TRUE : SDL_FALSE);
    }
}

int generic_vk(int vk)
{
    switch (vk) {
    case VK_LSHIFT:
    case VK_RSHIFT:
        return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL:
        return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU:
        return VK_MENU;
    default:
        return vk;
    }
}

// Buttons come from g_buttons, which the button events update first: a press message includes its
// own button and a release message does not.
WPARAM mouse_key_state()
{
    Uint32 buttons = g_buttons;
    WPARAM w = 0;
    if (buttons & SDL_BUTTON_LMASK) w |= MK_LBUTTON;
    if (buttons & SDL_BUTTON_RMASK) w |= MK_RBUTTON;
    if (buttons & SDL_BUTTON_MMASK) w |= MK_MBUTTON;
    SDL_Keymod mod = SDL_GetModState();
    if (mod & KMOD_SHIFT) w |= MK_SHIFT;
    if (mod & KMOD_CTRL) w |= MK_CONTROL;
    return w;
}

// The single byte of Windows-1252 for a code point; '?' when it has none.
char cp1252_from_code_point(uint32_t cp)
{
    static const uint16_t HIGH[32] = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    // These ranges have the same value in both encodings. Only 0x80 to 0x9F need the table, where
    // the index is the offset from 0x80: 0x2019 is entry 18 and gives 0x92. Zero entries mark
    // bytes with no character.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
        return static_cast<char>(cp);
    }
    for (int i = 0; i < 32; ++i) {
        if (HIGH[i] != 0 && HIGH[i] == cp) {
            return static_cast<char>(0x80 + i);
        }
    }
    return '?';
}

}  // namespace

// Decodes UTF-8 into Windows-1252 bytes; broken sequences count as one '?' each.
int utf8_to_cp1252(const char* text, char* out, int out_size)
{
    // Counts the bytes written, which is also the result. No terminator is added, so the caller
    // must use the count.
    int n = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p && n < out_size) {
        // The lead byte gives the top bits and the number of bytes to follow. For E2 82 AC, cp
        // goes from 0x02 to 0x82 to 0x20AC, which is written as 0x80.
        uint32_t cp = *p;
        int extra = 0;
        if (cp >= 0xF0 && cp < 0xF8) {
            cp &= 0x07, extra = 3;
        } else if (cp >= 0xE0) {
            cp &= 0x0F, extra = 2;
        } else if (cp >= 0xC0) {
            cp &= 0x1F, extra = 1;
        } else if (cp >= 0x80) {
            cp = 0xFFFD;  // a stray continuation byte
        }
        ++p;
        for (int i = 0; i < extra; ++i, ++p) {
            // The offending byte is not consumed, so E2 41 gives '?' and then 'A'. The terminating
            // zero fails this test too, which keeps a cut-off sequence from reading past the end.
            if ((*p & 0xC0) != 0x80) {
                cp = 0xFFFD;
                break;
            }
            cp = (cp << 6) | (*p & 0x3F);
        }
        out[n++] = cp1252_from_code_point(cp);
    }
    return n;
}

namespace {

// Turns an SDL key event into a key message: work out the sided code, offer it to the hook, then
// queue it with the generic code. A press also records its characters or is marked as waiting for
// them.
void on_key(const SDL_KeyboardEvent& k)
{
    bool down = k.type == SDL_KEYDOWN;
    DWORD scan = 0;
    bool extended = false;
    int vk = vk_from_sdl_key(k.keysym.scancode, k.keysym.sym, &scan, &extended);
    bool is_alt = vk == VK_LMENU || vk == VK_RMENU;
    if (is_alt) {
        g_alt_down = down;  // the keyboard's state, whichever window the key went to
    }
    HWND hwnd = window_of(k.windowID);
    if (!hwnd || vk == 0) {
        return;
    }
    bool alt_held = g_alt_down || (k.keysym.mod & KMOD_ALT);
    // is_alt is tested separately because g_alt_down is already false when Alt itself is released,
    // and that release must still be a WM_SYSKEYUP.
    bool sys = alt_held || is_alt || vk == VK_F10;
    UINT msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    if (g_hook) {
        KEYBOARD_HOOK_INFO info = {static_cast<DWORD>(vk), scan,
                                   (extended ? LLKHF_EXTENDED : 0u) | (alt_held ? LLKHF_ALTDOWN : 0u) |
                                       (down ? 0u : LLKHF_UP),
                                   milliseconds(), 0};
        if (g_hook(HC_ACTION, msg, reinterpret_cast<LPARAM>(&info)) != 0) {
            // Only a swallowed press has text to suppress; a swallowed release clears the flag.
            g_text_swallowed = down;
            return;
        }
    }
    g_text_swallowed = false;
    // Repeat count 1 in the low word, scan code above it. Scan code 0x1E gives 0x001E0001 on a
    // first press; its release adds the repeat and up bits, making 0xC01E0001.
    LPARAM l = 1 | static_cast<LPARAM>(scan & 0xFF) << 16;
    if (extended) l |= KF_EXTENDED_BIT;
    // The release of Alt itself does not carry the Alt bit, even if the other Alt key is still
    // held.
    if (alt_held && !(msg == WM_SYSKEYUP && is_alt)) l |= KF_ALTDOWN_BIT;
    if (!down || k.repeat) l |= KF_REPEAT_BIT;
    if (!down) l |= KF_UP_BIT;
    QUEUED q = make(hwnd, msg, static_cast<WPARAM>(generic_vk(vk)), l);
    if (down) {
        // Keys whose characters SDL does not type.
        int c = vk == VK_BACK ? 8 : vk == VK_TAB ? 9 : vk == VK_RETURN ? 13 : vk == VK_ESCAPE ? 27 : 0;
        if (c) {
            q.chars[0] = static_cast<char>(c);
            q.num_chars = 1;
        } else {
            // on_text fills in the characters if SDL sends text while this press is still queued.
            q.awaits_text = true;
        }
    }
    enqueue(q);
}

// Attaches typed text to the key press that produced it, or queues it as WM_CHAR messages when
// that press is no longer waiting in the queue.
void on_text(const SDL_TextInputEvent& t)
{
    HWND hwnd = window_of(t.windowID);
    if (!hwnd || g_text_swallowed) {
        g_text_swallowed = false;
        return;
    }
    char bytes[SDL_TEXTINPUTEVENT_TEXT_SIZE];
    int n = utf8_to_cp1252(t.text, bytes, sizeof bytes);
    std::lock_guard<std::mutex> lock(g_queue_mutex);
    // The text belongs to the key press just before it, when that is still queued.
    for (auto it = g_queue.rbegin(); it != g_queue.rend(); ++it) {
        // Messages of other windows and non-key messages, such as a mouse move queued in between,
        // do not break the link between key and text.
        if (it->msg.hwnd != hwnd || !is_key_message(it->msg.message)) {
            continue;
        }
        // The mark stays set, so further text for the same press is appended until MAX_CHARS is
        // reached.
        if (it->awaits_text) {
            for (int i = 0; i < n && it->num_chars < MAX_CHARS; ++i) {
                it->chars[it->num_chars++] = bytes[i];
            }
            return;
        }
        break;
    }
    for (int i = 0; i < n; ++i) {
        // Pushed directly because the lock is already held. The unsigned cast keeps byte 0xE9 as
        // 233 instead of a sign-extended value.
        g_queue.push_back(make(hwnd, WM_CHAR, static_cast<unsigned char>(bytes[i]), 1));
    }
}

void on_window(const SDL_WindowEvent& w)
{
    HWND hwnd = window_of(w.windowID);
    if (!hwnd) {
        return;
    }
    switch (w.event) {
    case SDL_WINDOWEVENT_CLOSE:
        enqueue(hwnd, WM_CLOSE, 0, 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        g_focus = hwnd;
        find_window(hwnd)->background = false;
        // The keyboard is grabbed only while a hook is installed; set_keyboard_hook covers a hook
        // that arrives after the focus.
        if (g_hook) {
            set_grab(hwnd, true);
        }
        enqueue(hwnd, WM_ACTIVATEAPP, TRUE, 0);
        enqueue(hwnd, WM_SETFOCUS, 0, 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        find_window(hwnd)->background = true;
        // If another window has already gained the focus, a late loss event must not clear it.
        if (g_focus == hwnd) {
            g_focus = nullptr;
        }
        set_grab(hwnd, false);
        // The release of Alt may go to another program, as after Alt+Tab. Left set, the flag would
        // turn later keys into system keys.
        g_alt_down = false;
        enqueue(hwnd, WM_KILLFOCUS, 0, 0);
        enqueue(hwnd, WM_ACTIVATEAPP, FALSE, 0);
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        enqueue(hwnd, WM_SIZE, 0, MAKELPARAM(w.data1, w.data2));
        break;
    case SDL_WINDOWEVENT_MOVED:
        enqueue(hwnd, WM_MOVE, 0, MAKELPARAM(w.data1, w.data2));
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        enqueue(hwnd, WM_PAINT, 0, 0);
        break;
    default:
        break;
    }
}

// Records the cursor in screen coordinates. It must run before the mouse message is queued, since
// make stamps the message with this position. If the conversion fails, the previous position
// stays.
void track_mouse(HWND hwnd, int x, int y, Uint32 which)
{
    POINT p = {x, y};
    if (client_to_screen(hwnd, &p)) {
        set_mouse_screen(p);
        if (which == SYNTHETIC_MOUSE_ID) move_cursor_synthetically(p);
    }
}

void on_event(const SDL_Event& e)
{
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        on_key(e.key);
        break;
    case SDL_TEXTINPUT:
        on_text(e.text);
        break;
    case SDL_MOUSEMOTION:
        if (HWND hwnd = window_of(e.motion.windowID)) {
            track_mouse(hwnd, e.motion.x, e.motion.y, e.motion.which);
            enqueue(hwnd, WM_MOUSEMOVE, mouse_key_state(), MAKELPARAM(e.motion.x, e.motion.y));
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (HWND hwnd = window_of(e.button.windowID)) {
            bool down = e.type == SDL_MOUSEBUTTONDOWN;
            UINT msg = 0;
            if (e.button.button == SDL_BUTTON_LEFT) msg = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
            if (e.button.button == SDL_BUTTON_RIGHT) msg = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
            if (e.button.button == SDL_BUTTON_MIDDLE) msg = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
            // Buttons other than left, right and middle leave msg at 0 and produce nothing.
            if (msg) {
                Uint32 mask = SDL_BUTTON(e.button.button);
                g_buttons = down ? (g_buttons | mask) : (g_buttons & ~mask);
                track_mouse(hwnd, e.button.x, e.button.y, e.button.which);
                enqueue(hwnd, msg, mouse_key_state(),
                        MAKELPARAM(e.button.x, e.button.y));
            }
        }
        break;
    case SDL_MOUSEWHEEL:
        if (HWND hwnd = window_of(e.wheel.windowID)) {
            // One notch is 120 and a flipped direction is undone. A delta of -120 is stored as
            // 0xFF88 in the high word of wparam.
            int delta = (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y) * WHEEL_DELTA;
            WPARAM w = mouse_key_state() |
                       (static_cast<WPARAM>(static_cast<WORD>(delta)) << 16);
            // Wheel messages carry screen coordinates, while the move and button messages carry
            // client coordinates.
            POINT at = mouse_screen();
            enqueue(hwnd, WM_MOUSEWHEEL, w, MAKELPARAM(at.x, at.y));
        }
        break;
    case SDL_WINDOWEVENT:
        on_window(e.window);
        break;
    default:
        break;  // SDL_QUIT included: closing is the window's WM_CLOSE
    }
}

// A null filter accepts every window, and 0 for both limits means no range. With a window given,
// messages without a window do not match.
bool matches(const MSG& m, HWND filter, UINT min, UINT max)
{
    if (filter && m.hwnd != filter) {
        return false;
    }
    return (min == 0 && max == 0) || (m.message >= min && m.message <= max);
}

}  // namespace

namespace {

std::atomic<bool> g_synthetic_only{false};
// The text of a synthetic key comes as an event of its own, unmarked, right
// after its key-down: taken when that key-down was.
bool g_text_follows_synthetic_key = false;

// Whether an event reaches the queue while only synthetic input is taken.
bool admitted(const SDL_Event& e)
{
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const bool synthetic = e.key.padding2 == SYNTHETIC_MARK;
        // Every key event sets this anew, so a real key or a synthetic release cancels the text
        // still expected.
        g_text_follows_synthetic_key = synthetic && e.type == SDL_KEYDOWN;
        return synthetic;
    }
    case SDL_TEXTINPUT: {
        const bool taken = g_text_follows_synthetic_key;
        g_text_follows_synthetic_key = false;
        return taken;
    }
    case SDL_MOUSEMOTION:
        return e.motion.which == SYNTHETIC_MOUSE_ID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        return e.button.which == SYNTHETIC_MOUSE_ID;
    case SDL_MOUSEWHEEL:
        // Wheel events are refused without looking at their source.
        return false;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_ENTER:
        case SDL_WINDOWEVENT_LEAVE:
        case SDL_WINDOWEVENT_CLOSE:
        case SDL_WINDOWEVENT_TAKE_FOCUS:
            return e.window.padding1 == SYNTHETIC_MARK;
        default:
            // Size, move and expose events still pass, so the window's messages about its geometry
            // and painting continue.
            return true;
        }
    default:
        return true;
    }
}

}  // namespace

void take_only_synthetic_input(bool on)
{
    g_synthetic_only.store(on);
    // Text expected from before the switch must not be admitted after it.
    g_text_follows_synthetic_key = false;
}

bool takes_only_synthetic_input() { return g_synthetic_only.load(); }

void pump_sdl_events()
{
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        return;
    }
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // A refused event has already left SDL's queue, so it is lost and does not come back when
        // the mode is switched off.
        if (g_synthetic_only.load() && !admitted(e)) continue;
        on_event(e);
    }
}

// Removes what still refers to a window: its queued messages, the characters of its last key and
// its focus. Takes the queue lock, so the caller must not hold it.
void drop_queued_messages(HWND hwnd)
{
    std::lock_guard<std::mutex> lock(g_queue_mutex);
    std::erase_if(g_queue, [hwnd](const QUEUED& q) { return q.msg.hwnd == hwnd; });
    if (g_last_key.hwnd == hwnd) {
        g_last_key = MSG{};
        g_last_num_chars = 0;
    }
    if (g_focus == hwnd) {
        g_focus = nullptr;
    }
}

bool keyboard_hook_installed() { return g_hook != nullptr; }

namespace {

// Set by the signal handler, taken by the pump.
std::atomic<HWND> g_signal_window{nullptr};
std::atomic<int> g_signal_pending{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free flag");

// Only sets a flag, because taking the queue lock here could deadlock with the code it
// interrupted. The raised second signal stays blocked until this handler returns, and then the
// default action runs.
void on_termination_signal(int signal_number)
{
    // A second signal before the pump took the first (a long load, a hang):
    // the signal's default action ends the process.
    if (g_signal_pending.exchange(1) != 0) {
        ::signal(signal_number, SIG_DFL);
        ::raise(signal_number);
    }
}

void take_termination_signal()
{
    if (g_signal_pending.load() == 0) {
        return;
    }
    HWND hwnd = g_signal_window.load();
    if (!hwnd) {
        return;  // the window is not made yet: it is closed as soon as it is
    }
    // If the window no longer exists, the request is dropped and the flag cleared all the same.
    if (find_window(hwnd)) {
        enqueue(hwnd, WM_CLOSE, 0, 0);
    }
    g_signal_pending.store(0);
}

}  // namespace

void close_on_termination_signals(HWND hwnd)
{
    // Stored on every call, so a later window replaces the earlier target, while the handlers are
    // installed once.
    g_signal_window.store(hwnd);
    static bool installed = false;
    if (installed) {
        return;
    }
    installed = true;
    struct sigaction action = {};
    action.sa_handler = &on_termination_signal;
    sigemptyset(&action.sa_mask);
    // System calls interrupted by the signal are resumed where possible instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

// Finds the oldest matching message after taking in signals and SDL events. It does not wait:
// false means nothing matched.
bool peek_message(MSG* out, HWND filter, UINT min, UINT max, UINT remove)
{
    take_termination_signal();
    // Between two messages no window procedure runs: a safe point to free the
    // windows destroyed meanwhile.
    release_destroyed_windows();
    // Pumped before the lock is taken, because the event handlers lock the queue themselves.
    pump_sdl_events();
    std::lock_guard<std::mutex> lock(g_queue_mutex);
    for (auto it = g_queue.begin(); it != g_queue.end(); ++it) {
        if (!matches(it->msg, filter, min, max)) {
            continue;
        }
        *out = it->msg;
        if (remove & PM_REMOVE) {
            // The queue entry is about to be erased, so its characters are copied for
            // translate_message. A peek without removal leaves the previous record in place.
            if (it->msg.message == WM_KEYDOWN || it->msg.message == WM_SYSKEYDOWN) {
                g_last_key = it->msg;
                std::memcpy(g_last_chars, it->chars, sizeof g_last_chars);
                g_last_num_chars = it->num_chars;
            }
            g_queue.erase(it);
        }
        return true;
    }
    // Quit is reported only when no queued message matched. It ignores the window filter but
    // respects the range: a request for mouse messages alone does not return it.
    if (g_quit_posted && matches(MSG{nullptr, WM_QUIT, 0, 0, 0, {}}, nullptr, min, max)) {
        *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(g_quit_code), 0, milliseconds(), mouse_screen()};
        if (remove & PM_REMOVE) {
            g_quit_posted = false;
        }
        return true;
    }
    return false;
}

// Tells whether a key, character or mouse message is waiting, without removing it.
bool get_input_state()
{
    pump_sdl_events();
    std::lock_guard<std::mutex> lock(g_queue_mutex);
    for (const QUEUED& q : g_queue) {
        if (is_key_message(q.msg.message) || is_mouse_message(q.msg.message)) {
            return true;
        }
    }
    return false;
}

// Queues the characters of the key press last removed by peek_message. Window, wparam, lparam and
// time must all agree, so another or an older key message gets none.
bool translate_message(const MSG* msg)
{
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) {
        return false;
    }
    std::lock_guard<std::mutex> lock(g_queue_mutex);
    if (g_last_num_chars == 0 || g_last_key.hwnd != msg->hwnd || g_last_key.wparam != msg->wparam ||
        g_last_key.lparam != msg->lparam || g_last_key.time != msg->time) {
        return false;
    }
    UINT char_msg = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
    // The characters come next, before anything queued after the key.
    for (int i = g_last_num_chars - 1; i >= 0; --i) {
        QUEUED q = make(msg->hwnd, char_msg, static_cast<unsigned char>(g_last_chars[i]), msg->lparam);
        // Pushed to the front from last to first: for "ab", b goes in and then a, so a is read
        // first.
        g_queue.push_front(q);
    }
    // Translating the same message again must not type its characters twice.
    g_last_num_chars = 0;
    return true;
}

LRESULT dispatch_message(const MSG* msg)
{
    // Messages without a window, WM_QUIT among them, have no procedure to go to.
    if (!msg || !msg->hwnd) {
        return 0;
    }
    return send_message(msg->hwnd, msg->message, msg->wparam, msg->lparam);
}

bool post_message(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    // A null window is accepted and the message is queued without a target.
    if (hwnd && !find_window(hwnd)) {
        log_printf("window layer: message 0x%04X posted to a window that no longer exists was dropped", msg);
        return false;
    }
    enqueue(hwnd, msg, wparam, lparam);
    return true;
}

// Sets a flag instead of queuing, so messages already waiting are still delivered first. A second
// call before the quit is taken replaces the exit code.
void post_quit_message(int exit_code)
{
    std::lock_guard<std::mutex> lock(g_queue_mutex);
    g_quit_posted = true;
    g_quit_code = exit_code;
}

// Default handling, chiefly the path that closes a window: Alt+F4 posts SC_CLOSE to the outermost
// parent, SC_CLOSE sends WM_CLOSE, and WM_CLOSE destroys the window. A procedure can step in at
// each stage by not passing the message on.
LRESULT def_window_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    switch (msg) {
    case WM_CLOSE:
        destroy_window(hwnd);
        break;
    case WM_SYSKEYDOWN:
        if (wparam == WPARAM(VK_F4) && (lparam & KF_ALTDOWN_BIT)) {
            HWND top = hwnd;
            // The limit ends the walk even if the parent links form a loop.
            for (int depth = 0; depth < 16; ++depth) {
                WINDOW_RECORD* rec = find_window(top);
                if (!rec || !rec->parent || !find_window(rec->parent)) {
                    break;
                }
                top = rec->parent;
            }
            post_message(top, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        break;
    case WM_SYSCOMMAND:
        // The low four bits are masked off, so 0xF063 also counts as SC_CLOSE.
        if ((wparam & 0xFFF0) == SC_CLOSE) {
            send_message(hwnd, WM_CLOSE, 0, 0);
        }
        break;
    default:
        break;
    }
    return 0;
}

bool has_focus(HWND hwnd) { return hwnd && hwnd == g_focus && find_window(hwnd); }

bool is_in_background(HWND hwnd)
{
    WINDOW_RECORD* rec = find_window(hwnd);
    // An unknown window counts as being in the background.
    return !rec || rec->background;
}

HHOOK set_keyboard_hook(HOOKPROC proc)
{
    if (g_hook) {
        log_line("window layer: a keyboard hook is installed already; the new one replaces it");
    }
    g_hook = proc;
    // The focus event may already have passed, so the grab is brought into line at once.
    if (g_focus) {
        set_grab(g_focus, proc != nullptr);
    }
    // Each installation gets a new number, so the handle of a replaced hook can no longer remove
    // its successor.
    return proc ? reinterpret_cast<HHOOK>(++g_hook_serial) : nullptr;
}

bool remove_keyboard_hook(HHOOK hook)
{
    if (!hook || reinterpret_cast<uintptr_t>(hook) != g_hook_serial || !g_hook) {
        return false;
    }
    g_hook = nullptr;
    if (g_focus) {
        set_grab(g_focus, false);
    }
    return true;
}

// There is one hook at most and so no next one; a hook that returns this 0 lets the key through.
LRESULT call_next_hook(HHOOK hook, int code, WPARAM wparam, LPARAM lparam) { return 0; }

}  // namespace platform
