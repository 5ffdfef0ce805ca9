/*
 * Gathers window messages, hooked keys and per-frame samples into one shared input state. Down
 * messages set held flags and up messages clear them and raise counters, and each consuming read
 * takes one count away, so an event is answered once. The keyboard hook tracks left Alt itself and
 * posts other keys pressed with Alt back to the game window, where they return through
 * handle_message. The frame update samples the cursor and joystick and sends new button presses
 * the same way, so they pass the same loading and menu checks as keys. Released letters and digits
 * also feed a ring that is checked for cheat codes.
 */
#include "shell/ktinput_handler.h"

#include <cstring>

#include "foundation/exit_trace.h"
#include "graphics/d3d_renderer.h"
#include "platform/system_window.h"
#include "shell/game.h"
#include "shell/menu_manager.h"
#include "world/level.h"

namespace {

constexpr DWORD SCAN_RIGHT_SHIFT = 0x36;

BOOL is_letter_or_digit(int c)
{
    // By character code, whatever the locale says.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

char to_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The sided code of a generic Shift or Ctrl message, taken from lParam: right
// Shift has scan code 0x36, right Ctrl is the extended Ctrl. 0 for other keys.
int sided_key(int vk, LPARAM lparam)
{
    if (vk == VK_SHIFT) {
        // Bits 16..23 of lParam hold the scan code: 0x00360001 shifted right by 16 and masked
        // gives 0x36, right Shift. Any other scan code, 0 included, counts as left.
        return ((static_cast<uintptr_t>(lparam) >> 16) & 0xFF) == SCAN_RIGHT_SHIFT ? VK_RSHIFT : VK_LSHIFT;
    }
    if (vk == VK_CONTROL) return (lparam & KF_EXTENDED_BIT) ? VK_RCONTROL : VK_LCONTROL;
    return 0;
}

// The camera mover takes key codes 0..255 and ignores the rest.
int mover_key(WPARAM wparam) { return wparam <= 255 ? static_cast<int>(wparam) : -1; }

HWND game_window() { return GAME::get_instance()->get_hwnd(); }

void post_to_game(UINT msg, WPARAM wparam)
{
    // Posted, not sent: the handler runs later from the message queue, not inside the hook.
    // Without a window the message is dropped.
    if (HWND hwnd = game_window()) platform::post_message(hwnd, msg, wparam, 0);
}

BOOL take_one(int* counter)
{
    // A counter of 2 answers TRUE, TRUE, then FALSE, and never drops below 0.
    if (*counter <= 0) return FALSE;
    --*counter;
    return TRUE;
}

// Keeps the index inside the five-entry arrays: -3 gives 0 and 7 gives 4.
int clamp_button(int n) { return n < 0 ? 0 : n >= KTINPUT_HANDLER::JOY_BUTTONS ? KTINPUT_HANDLER::JOY_BUTTONS - 1 : n; }

}  // namespace

HHOOK KTINPUT_HANDLER::hook_ = nullptr;
KTINPUT_HANDLER* KTINPUT_HANDLER::self_ = nullptr;

// ---- Life cycle ------------------------------------------------------------------

KTINPUT_HANDLER* KTINPUT_HANDLER::get_instance()
{
    static KTINPUT_HANDLER instance;
    return &instance;
}

KTINPUT_HANDLER::KTINPUT_HANDLER()
{
    // Set before the hook goes in, because the callback reaches the handler through this pointer.
    self_ = this;
    hook_ = platform::set_keyboard_hook(&keyboard_hook_proc);
    has_joystick_ = FALSE;
    mouse_sensitivity_ = 1.0f;
    reset();
}

KTINPUT_HANDLER::~KTINPUT_HANDLER()
{
    EXIT_TRACE::note("KTINPUT_HANDLER");
    // The hook leaves before self_ is cleared; the callback also checks self_ and passes events on
    // when it is null.
    if (hook_) platform::remove_keyboard_hook(hook_);
    hook_ = nullptr;
    self_ = nullptr;
    joystick_.destroy();
}

void KTINPUT_HANDLER::init() { joystick_.create(game_window()); }

void KTINPUT_HANDLER::release()
{
    joystick_.destroy();
    // Makes get_joystick answer null once the device has been destroyed.
    has_joystick_ = FALSE;
}

void KTINPUT_HANDLER::reset()
{
    mouse_x = mouse_y = 0;
    joy_x_ = joy_y_ = 0.0f;
    left_clicks_ = right_clicks_ = middle_clicks_ = 0;
    std::memset(joy_presses_, 0, sizeof joy_presses_);
    std::memset(key_releases_, 0, sizeof key_releases_);
    std::memset(keys, 0, sizeof keys);
    // A joystick button held across a reset looks newly pressed to the next update and is posted
    // again.
    std::memset(joy_down_, 0, sizeof joy_down_);
    std::memset(typed_, 0, sizeof typed_);
    typed_pos_ = 0;
    alt_down_ = FALSE;
    alt_releases_ = 0;
}

// Release and click counters are left alone, so presses finished before the focus was lost can
// still be read. Joystick flags need no clearing here because update samples them afresh.
void KTINPUT_HANDLER::release_held()
{
    std::memset(keys, 0, sizeof keys);
    left_down = right_down = middle_down = FALSE;
    alt_down_ = FALSE;
    // The camera mover has its own table of held keys; left uncleared, it would go on moving for a
    // key whose release never arrives. The table must be at least 256 bytes long.
    std::memset(GAME::get_instance()->get_camera_move()->get_keys(), 0, 256);
}

// ---- The keyboard hook -------------------------------------------------------------

void KTINPUT_HANDLER::alt_released()
{
    alt_down_ = FALSE;
    ++alt_releases_;
}

LRESULT KTINPUT_HANDLER::keyboard_hook_proc(int code, WPARAM wparam, LPARAM lparam)
{
    // Hook codes other than HC_ACTION carry no key event to handle and must be passed along the
    // chain.
    if (code != HC_ACTION || !lparam || !self_) return platform::call_next_hook(hook_, code, wparam, lparam);
    const auto* info = reinterpret_cast<const KEYBOARD_HOOK_INFO*>(lparam);
    const int vk = static_cast<int>(info->vk_code & 255);
    switch (wparam) {
    case WM_KEYDOWN:
        // Returning 1 swallows the event, so the left Windows key does not open the Start menu.
        if (vk == VK_LWIN) return 1;
        break;
    case WM_KEYUP:
        if (vk == VK_LMENU) {
            self_->alt_released();
            return 1;
        }
        break;
    case WM_SYSKEYDOWN:
        if (vk == VK_LMENU) {
            // Set in the hook itself, so Alt is tracked even while a level loads or a menu is
            // open, unlike keys recorded by handle_message.
            self_->alt_down_ = TRUE;
        } else {
            // With Alt held, Tab arrives here as a system key: the game gets a plain WM_KEYDOWN
            // for it, and the return of 1 keeps the desktop from switching windows.
            post_to_game(WM_KEYDOWN, static_cast<WPARAM>(vk));
        }
        return 1;
    case WM_SYSKEYUP:
        // Left Alt's release comes as a system key; it is Alt's key-up all the
        // same, or Alt would stay held.
        if (vk == VK_LMENU) {
            self_->alt_released();
        } else {
            post_to_game(WM_KEYUP, static_cast<WPARAM>(vk));
        }
        return 1;
    default:
        break;
    }
    return platform::call_next_hook(hook_, code, wparam, lparam);
}

// ---- Messages --------------------------------------------------------------------

void KTINPUT_HANDLER::count_release(int vk)
{
    // A BYTE would wrap from 255 to 0 and lose every pending press. vk must lie in 0..255; the
    // callers mask it.
    if (key_releases_[vk] < 255) ++key_releases_[vk];
}

void KTINPUT_HANDLER::record_key(int vk, LPARAM lparam, BOOL down)
{
    // Generic Shift and Ctrl also set their sided entry, so that bindings of
    // one side see keys that did not come through the hook.
    const int side = sided_key(vk, lparam);
    keys[vk] = down ? 1 : 0;
    if (side) keys[side] = down ? 1 : 0;
    // Presses are counted on release, so the repeated key-downs of a held key only set the same
    // flag again and add no count.
    if (down) return;
    count_release(vk);
    if (side) count_release(side);
    add_typed_key(vk);
}

LRESULT KTINPUT_HANDLER::handle_message(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    // Losing the focus loses every key-up that follows, whatever is running.
    if (msg == WM_ACTIVATEAPP && !wparam) release_held();
    if (!LEVEL_LOADER::loading_finished.load(std::memory_order_acquire)) {
        return platform::def_window_proc(hwnd, msg, wparam, lparam);
    }
    MENU_MNGR* menus = MENU_MNGR::get_instance();
    // While a menu is open it gets the message alone: neither held flags nor counters change here.
    if (menus->is_menu_open()) return menus->handle_message(hwnd, msg, wparam, lparam);
    LEVEL::get_instance()->on_message(msg, wparam, lparam);
    CAMERA_MOVE* mover = GAME::get_instance()->get_camera_move();
    switch (msg) {
    case WM_KEYDOWN:
        // The mask keeps the table index within 0..255, while the mover gets the unmasked code and
        // with it -1 for anything larger.
        record_key(static_cast<int>(wparam & 255), lparam, TRUE);
        mover->key_down(mover_key(wparam));
        return 0;
    case WM_KEYUP:
        record_key(static_cast<int>(wparam & 255), lparam, FALSE);
        mover->key_up(mover_key(wparam));
        return 0;
    case WM_LBUTTONDOWN: left_down = TRUE; return 0;
    case WM_LBUTTONUP: left_down = FALSE; ++left_clicks_; return 0;
    case WM_RBUTTONDOWN: right_down = TRUE; return 0;
    case WM_RBUTTONUP: right_down = FALSE; ++right_clicks_; return 0;
    case WM_MBUTTONDOWN: middle_down = TRUE; return 0;
    case WM_MBUTTONUP: middle_down = FALSE; ++middle_clicks_; return 0;
    default:
        if (msg > WM_JOY_BUTTON && msg <= WM_JOY_BUTTON + JOY_BUTTONS) {
            // Message 0x403 is button 3 and goes to index 0x403 - 0x400 - 1 = 2. 0x400 itself is
            // excluded by the test above, as it would give -1.
            ++joy_presses_[msg - WM_JOY_BUTTON - 1];
            return 0;
        }
        return platform::def_window_proc(hwnd, msg, wparam, lparam);
    }
}

// ---- Once per frame --------------------------------------------------------------

void KTINPUT_HANDLER::update_cursor()
{
    D3D_RENDERER* renderer = D3D_RENDERER::get_instance();
    HWND hwnd = renderer->get_hwnd() ? renderer->get_hwnd() : game_window();
    POINT p;
    RECT client;
    // The frame that took the close request finishes on a window that is gone:
    // there is no cursor to follow then.
    if (!hwnd || !platform::is_window(hwnd) || !platform::get_cursor_pos(&p) ||
        !platform::screen_to_client(hwnd, &p) || !platform::get_client_rect(hwnd, &client)) {
        // The cursor keeps its position from the last successful call.
        return;
    }
    // A resized window keeps its back buffer: input sets and pick rays count
    // in back-buffer pixels.
    const long long cw = client.right - client.left, ch = client.bottom - client.top;
    const long long bw = renderer->get_width(), bh = renderer->get_height();
    // With a client area 1920 wide and a back buffer of 1280, cursor x 960 becomes 960 * 1280 /
    // 1920 = 640. A minimised window can have a client width of 0; the test avoids that division
    // and keeps the raw coordinate.
    mouse_x = cw > 0 && bw > 0 ? static_cast<int>(p.x * bw / cw) : p.x;
    mouse_y = ch > 0 && bh > 0 ? static_cast<int>(p.y * bh / ch) : p.y;
}

void KTINPUT_HANDLER::update()
{
    update_cursor();
    has_joystick_ = joystick_.update();
    if (!has_joystick_) return;
    for (int i = 0; i < JOY_BUTTONS; ++i) {
        const BOOL down = joystick_.is_button_down(i);
        // Posts only on the change from up to down: a button held for 60 frames sends one message.
        // joy_down_ still has the previous frame's state here, so it is updated afterwards.
        if (down && !joy_down_[i]) post_to_game(WM_JOY_BUTTON + 1 + i, 0);
        joy_down_[i] = down;
    }
    // A raw reading of 500 becomes 0.5, so the bindings' dead zone of 0.05 is 50 raw units.
    joy_x_ = static_cast<float>(joystick_.get_x()) / 1000.0f;
    joy_y_ = static_cast<float>(joystick_.get_y()) / 1000.0f;
}

// ---- Reads -------------------------------------------------------------------------

BOOL KTINPUT_HANDLER::was_key_pressed(int vk)
{
    // A reference, so the decrement below reaches the table itself.
    BYTE& pending = key_releases_[vk & 255];
    if (!pending) return FALSE;
    --pending;
    return TRUE;
}

BOOL KTINPUT_HANDLER::was_alt_pressed() { return take_one(&alt_releases_); }
BOOL KTINPUT_HANDLER::was_left_clicked() { return take_one(&left_clicks_); }
BOOL KTINPUT_HANDLER::was_right_clicked() { return take_one(&right_clicks_); }
BOOL KTINPUT_HANDLER::was_middle_clicked() { return take_one(&middle_clicks_); }
BOOL KTINPUT_HANDLER::was_joy_button_pressed(int n) { return take_one(&joy_presses_[clamp_button(n)]); }
BOOL KTINPUT_HANDLER::is_joy_button_down(int i) const { return joy_down_[clamp_button(i)]; }

// ---- Cheat codes -------------------------------------------------------------------

void KTINPUT_HANDLER::add_typed_key(int vk)
{
    if (!is_letter_or_digit(vk)) return;
    typed_[typed_pos_] = static_cast<char>(vk);
    // The index wraps from 15 to 0. It then names the next slot to overwrite, which is also the
    // oldest one once the ring is full.
    typed_pos_ = (typed_pos_ + 1) % TYPED_KEYS;
    char text[TYPED_KEYS + 1];
    get_typed_text(text, sizeof text);
    if (LEVEL::get_instance()->check_cheat_codes(text)) {
        // Without emptying the ring, the same code would still be in the text at the next typed
        // key and could be found again.
        typed_pos_ = 0;
        std::memset(typed_, 0, sizeof typed_);
    }
}

int KTINPUT_HANDLER::get_typed_text(char* out, int size) const
{
    int n = 0;
    // Starts at the oldest slot: with typed_pos_ at 3 it visits 3..15 and then 0..2, and slots
    // still 0 are skipped. One byte is kept for the terminator, so 17 bytes hold a full ring; a
    // smaller buffer loses the newest characters.
    for (int i = 0; i < TYPED_KEYS && n < size - 1; ++i) {
        const char c = typed_[(typed_pos_ + i) % TYPED_KEYS];
        if (is_letter_or_digit(c)) out[n++] = to_upper(c);
    }
    out[n] = 0;
    return n;
}
