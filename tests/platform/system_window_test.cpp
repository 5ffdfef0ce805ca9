/*
 * Feeds synthetic keys, mouse events, focus changes and close requests into the platform window
 * layer and checks the Win32 style messages that come out. A test injects input, run_until pumps
 * the queue until the awaited message has been dispatched, recording_proc notes what reaches the
 * window, and seen_in picks the messages to compare. The fixture gives its tests a fresh window
 * and starts them with empty records, after the messages of creation and focus have passed. The
 * records are globals, because window procedures, hooks and log hooks are plain functions.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/device.h"
#include "platform/log_hook.h"
#include "platform/system_window.h"
#include "support/test_support.h"

namespace {

// Every window made here uses the same procedure, so messages of several windows mix in this list;
// the hwnd field tells them apart.
std::vector<MSG> g_seen;
std::vector<std::string> g_log;

LRESULT recording_proc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    // Recorded before the default handling, so a message stands ahead of those its default causes,
    // such as WM_CLOSE ahead of WM_DESTROY. Time and point are not passed to a procedure and stay
    // zero.
    g_seen.push_back(MSG{h, m, w, l, 0, {}});
    return platform::def_window_proc(h, m, w, l);
}

void capture_log(const char* line) { g_log.emplace_back(line); }

bool logged(const char* part)
{
    for (const auto& l : g_log) {
        if (l.find(part) != std::string::npos) return true;
    }
    return false;
}

// Runs the message loop until a message with id `last` has been dispatched.
bool run_until(UINT last)
{
    // The limit turns a message that never comes into a failed check instead of a hanging test.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < deadline) {
        MSG m;
        while (platform::peek_message(&m, nullptr, 0, 0, PM_REMOVE)) {
            // Translation is what turns a key press into WM_CHAR, so it has to come before the
            // dispatch.
            platform::translate_message(&m);
            platform::dispatch_message(&m);
            // Checked after the dispatch, so the effects of the message are already recorded. The
            // loop stops at the first match and leaves later messages queued; a test that awaits
            // two key releases has to call this twice.
            if (m.message == last) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Both ends of the range count. The result is a copy in order of arrival, so it stays valid when
// g_seen is cleared.
std::vector<MSG> seen_in(UINT first, UINT last)
{
    std::vector<MSG> out;
    for (const MSG& m : g_seen) {
        if (m.message >= first && m.message <= last) out.push_back(m);
    }
    return out;
}

// Showing a window makes the X server give it the focus (without a window
// manager SDL asks for it itself), and SDL reports a focus change only some
// 200 ms after the server's event. Tests that count messages start once that has
// come, so a late focus message never lands among theirs. A desktop that does
// not hand out the focus only costs the wait.
void settle(HWND hwnd)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    MSG m;
    while (!platform::has_focus(hwnd) && std::chrono::steady_clock::now() < deadline) {
        while (platform::peek_message(&m, nullptr, 0, 0, PM_REMOVE)) {
            platform::dispatch_message(&m);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Takes what is still queued once the focus has come or the time is up, so that SetUp can
    // clear the records after it.
    while (platform::peek_message(&m, nullptr, 0, 0, PM_REMOVE)) {
        platform::dispatch_message(&m);
    }
}

// Only the synthetic input taken while it lives; the display's own after.
struct ONLY_SYNTHETIC_INPUT {
    ONLY_SYNTHETIC_INPUT() { platform::take_only_synthetic_input(true); }
    ~ONLY_SYNTHETIC_INPUT()
    {
        platform::take_only_synthetic_input(false);
        // A test may leave early through a failed ASSERT while its events are marked as the
        // display's own. Setting the mark back here keeps that from reaching the next test.
        platform::mark_synthetic_input_for_tests(true);
    }
};

class SystemWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp skips the test body, but TearDown still runs.
        ASSERT_TRUE(kt_test::ensure_display());
        ASSERT_TRUE(platform::sdl_init_video());
        platform::set_log_hook(&capture_log);
        hwnd = platform::create_window("test", 10, 10, 320, 200, WS_OVERLAPPEDWINDOW, nullptr, &recording_proc,
                                       nullptr);
        ASSERT_NE(hwnd, nullptr);
        platform::show_window(hwnd, SW_SHOW);
        settle(hwnd);
        // Cleared last: creating, showing and focusing the window all bring messages that would
        // spoil the counts in the tests.
        g_seen.clear();
        g_log.clear();
    }
    void TearDown() override
    {
        // Some tests have closed the window by now, so the handle may already be a dead one.
        platform::destroy_window(hwnd);
        // Frees the closed window here, as no message pump runs between this and the next test.
        platform::release_destroyed_windows();
        platform::set_log_hook(nullptr);
    }
    HWND hwnd = nullptr;
};

}  // namespace

TEST_F(SystemWindow, KeyPressBecomesKeyDownCharAndKeyUp)
{
    // The flags are down and repeat. The text goes with the press, and a release has none.
    ASSERT_TRUE(platform::inject_key(hwnd, 'A', true, false, "a"));
    ASSERT_TRUE(platform::inject_key(hwnd, 'A', false, false, nullptr));
    ASSERT_TRUE(run_until(WM_KEYUP));
    auto keys = seen_in(WM_KEYDOWN, WM_KEYLAST);
    // Exactly three, so one press types one character and the release types nothing.
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0].message, WM_KEYDOWN);
    EXPECT_EQ(keys[0].wparam, WPARAM('A'));
    // The low word is the repeat count and the next byte the scan code: 1 | 0x1E << 16 is
    // 0x001E0001.
    EXPECT_EQ(keys[0].lparam, LPARAM(1 | (0x1E << 16)));  // one press, scan code, was up
    EXPECT_EQ(keys[1].message, WM_CHAR);
    EXPECT_EQ(keys[1].wparam, WPARAM('a'));
    EXPECT_EQ(keys[2].message, WM_KEYUP);
    EXPECT_EQ(keys[2].wparam, WPARAM('A'));
    // A release carries the same count and scan code, plus the bits for "was down before" and "is
    // going up".
    EXPECT_EQ(keys[2].lparam, LPARAM(1 | (0x1E << 16)) | KF_REPEAT_BIT | KF_UP_BIT);
}

TEST_F(SystemWindow, ControlKeysTypeTheirCharacters)
{
    // No text is injected for these keys, so the character has to come from the key itself.
    const struct {
        int vk;
        WPARAM ch;
    } cases[] = {{VK_BACK, 8}, {VK_TAB, 9}, {VK_RETURN, 13}, {VK_ESCAPE, 27}};
    for (const auto& c : cases) {
        g_seen.clear();
        platform::inject_key(hwnd, c.vk, true, false, nullptr);
        ASSERT_TRUE(run_until(WM_CHAR)) << c.vk;
        auto chars = seen_in(WM_CHAR, WM_CHAR);
        ASSERT_EQ(chars.size(), 1u);
        EXPECT_EQ(chars[0].wparam, c.ch);
        platform::inject_key(hwnd, c.vk, false, false, nullptr);
        // The release is taken before the next round, or it would still be queued when the next
        // key is pressed.
        ASSERT_TRUE(run_until(WM_KEYUP));
    }
}

TEST_F(SystemWindow, AutoRepeatSetsThePreviousStateBitAndTypesAgain)
{
    platform::inject_key(hwnd, 'B', true, false, "b");
    // The second press is marked as a repeat, with no release between the two.
    platform::inject_key(hwnd, 'B', true, true, "b");
    platform::inject_key(hwnd, 'B', false, false, nullptr);
    ASSERT_TRUE(run_until(WM_KEYUP));
    auto downs = seen_in(WM_KEYDOWN, WM_KEYDOWN);
    ASSERT_EQ(downs.size(), 2u);
    EXPECT_EQ(downs[0].lparam & KF_REPEAT_BIT, 0);
    EXPECT_NE(downs[1].lparam & KF_REPEAT_BIT, 0);
    // One character for the first press and one for the repeat.
    EXPECT_EQ(seen_in(WM_CHAR, WM_CHAR).size(), 2u);
}

TEST_F(SystemWindow, TypedTextArrivesAsWindows1252Bytes)
{
    // The two UTF-8 bytes C3 A9 are code point E9, which Windows-1252 holds as the single byte E9.
    // Passing the bytes on one by one would give two characters.
    platform::inject_key(hwnd, 'E', true, false, "\xC3\xA9");  // e acute
    platform::inject_key(hwnd, 'E', false, false, nullptr);
    ASSERT_TRUE(run_until(WM_KEYUP));
    auto chars = seen_in(WM_CHAR, WM_CHAR);
    ASSERT_EQ(chars.size(), 1u);
    EXPECT_EQ(chars[0].wparam, WPARAM(0xE9));
}

TEST(Windows1252, CodePointsBecomeSingleBytes)
{
    const struct {
        const char* utf8;
        // A sequence that cannot be converted becomes one question mark, whatever its length: the
        // three bytes E4 B8 AD give a single one. The euro sign shows that the byte is not simply
        // the code point, since 20AC becomes 80.
        std::string bytes;
    } cases[] = {
        {"Az9", "Az9"},
        {"\xC3\xA4\xC3\x9F", "\xE4\xDF"},  // a umlaut, sharp s
        {"\xE2\x82\xAC", "\x80"},          // euro sign
        {"\xE2\x80\x9C", "\x93"},          // left double quote
        {"\xE4\xB8\xAD", "?"},             // a character Windows-1252 lacks
        {"\xC3", "?"},                     // cut-off sequence
        {"\x80", "?"},                     // stray continuation byte
    };
    for (const auto& c : cases) {
        char out[8];
        int n = platform::utf8_to_cp1252(c.utf8, out, sizeof out);
        // The text is built from the returned length and does not rely on a terminating zero.
        EXPECT_EQ(std::string(out, n), c.bytes) << c.utf8;
    }
}

namespace {
std::vector<KEYBOARD_HOOK_INFO> g_hooked;
std::vector<WPARAM> g_hooked_msgs;
LRESULT test_hook(int code, WPARAM w, LPARAM l)
{
    // The lparam is a pointer to the key's data; the hook stores a copy to be read after it has
    // returned.
    auto* info = reinterpret_cast<KEYBOARD_HOOK_INFO*>(l);
    g_hooked.push_back(*info);
    g_hooked_msgs.push_back(w);
    // A nonzero answer swallows the key. Other keys go on to the next hook, whose answer is passed
    // back.
    return info->vk_code == VK_LWIN ? 1 : platform::call_next_hook(nullptr, code, w, l);
}
}  // namespace

TEST_F(SystemWindow, HookSeesSidedCodesAndMaySwallow)
{
    g_hooked.clear();
    g_hooked_msgs.clear();
    HHOOK hook = platform::set_keyboard_hook(&test_hook);
    ASSERT_NE(hook, nullptr);
    platform::inject_key(hwnd, VK_LWIN, true, false, nullptr);
    platform::inject_key(hwnd, VK_RSHIFT, true, false, nullptr);
    platform::inject_key(hwnd, VK_LMENU, true, false, nullptr);
    platform::inject_key(hwnd, VK_F5, true, false, nullptr);
    platform::inject_key(hwnd, VK_F5, false, false, nullptr);
    // With Alt held, the release of F5 arrives as WM_SYSKEYUP, the last message of this sequence.
    ASSERT_TRUE(run_until(WM_SYSKEYUP));
    EXPECT_TRUE(platform::remove_keyboard_hook(hook));

    // The hook sees all five events, the one it swallows included.
    ASSERT_EQ(g_hooked.size(), 5u);
    EXPECT_EQ(g_hooked[0].vk_code, DWORD(VK_LWIN));
    EXPECT_EQ(g_hooked[1].vk_code, DWORD(VK_RSHIFT));
    EXPECT_EQ(g_hooked[2].vk_code, DWORD(VK_LMENU));
    EXPECT_EQ(g_hooked_msgs[2], WPARAM(WM_SYSKEYDOWN));
    EXPECT_NE(g_hooked[3].flags & LLKHF_ALTDOWN, 0u);
    EXPECT_NE(g_hooked[4].flags & LLKHF_UP, 0u);

    // The swallowed Windows key never becomes a message; the others carry generic codes.
    auto keys = seen_in(WM_KEYDOWN, WM_SYSKEYUP);
    // Five events less the swallowed one. The range also covers WM_CHAR, so this count shows that
    // none of these keys typed anything.
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys[0].message, WM_KEYDOWN);
    EXPECT_EQ(keys[0].wparam, WPARAM(VK_SHIFT));
    EXPECT_EQ(keys[1].message, WM_SYSKEYDOWN);
    EXPECT_EQ(keys[1].wparam, WPARAM(VK_MENU));
    EXPECT_EQ(keys[2].message, WM_SYSKEYDOWN);
    EXPECT_EQ(keys[2].wparam, WPARAM(VK_F5));
    EXPECT_NE(keys[2].lparam & KF_ALTDOWN_BIT, 0);
    EXPECT_EQ(keys[3].message, WM_SYSKEYUP);
    platform::inject_key(hwnd, VK_LMENU, false, false, nullptr);  // no Alt left down for later tests
    ASSERT_TRUE(run_until(WM_SYSKEYUP));
}

namespace {
LRESULT swallow_letters(int code, WPARAM w, LPARAM l)
{
    auto* info = reinterpret_cast<KEYBOARD_HOOK_INFO*>(l);
    // Press and release carry the same code, so both are swallowed.
    return info->vk_code == 'S' ? 1 : platform::call_next_hook(nullptr, code, w, l);
}
}  // namespace

TEST_F(SystemWindow, AKeyTheHookSwallowsTypesNothing)
{
    HHOOK hook = platform::set_keyboard_hook(&swallow_letters);
    // The text belongs to the press and has to vanish with it; otherwise an "s" would still arrive
    // as WM_CHAR.
    platform::inject_key(hwnd, 'S', true, false, "s");
    platform::inject_key(hwnd, 'S', false, false, nullptr);
    platform::inject_key(hwnd, 'T', true, false, "t");
    platform::inject_key(hwnd, 'T', false, false, nullptr);
    // The first key release to arrive is that of T, because S never becomes a message.
    ASSERT_TRUE(run_until(WM_KEYUP));
    EXPECT_TRUE(platform::remove_keyboard_hook(hook));
    auto keys = seen_in(WM_KEYDOWN, WM_KEYLAST);
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0].wparam, WPARAM('T'));
    EXPECT_EQ(keys[1].message, WM_CHAR);
    EXPECT_EQ(keys[1].wparam, WPARAM('t'));
    EXPECT_EQ(keys[2].message, WM_KEYUP);
}

TEST_F(SystemWindow, ExtendedKeysCarryTheirBitAndTypeNothing)
{
    platform::inject_key(hwnd, VK_RIGHT, true, false, nullptr);
    platform::inject_key(hwnd, VK_RIGHT, true, true, nullptr);
    platform::inject_key(hwnd, VK_RIGHT, false, false, nullptr);
    platform::inject_key(hwnd, VK_LSHIFT, true, false, nullptr);
    platform::inject_key(hwnd, VK_LSHIFT, false, false, nullptr);
    ASSERT_TRUE(run_until(WM_KEYUP));
    // The first wait ends at the release of the arrow key, this one at the release of Shift.
    ASSERT_TRUE(run_until(WM_KEYUP));
    auto keys = seen_in(WM_KEYDOWN, WM_KEYLAST);
    // Three messages for the arrow key and two for Shift, with no WM_CHAR among them.
    ASSERT_EQ(keys.size(), 5u);
    // What the arrow key's messages have in common; the repeat and the release add their bits to
    // it.
    const LPARAM right = 1 | (0x4D << 16) | KF_EXTENDED_BIT;
    EXPECT_EQ(keys[0].wparam, WPARAM(VK_RIGHT));
    EXPECT_EQ(keys[0].lparam, right);
    EXPECT_EQ(keys[1].lparam, right | KF_REPEAT_BIT);
    EXPECT_EQ(keys[2].message, WM_KEYUP);
    EXPECT_EQ(keys[2].lparam, right | KF_REPEAT_BIT | KF_UP_BIT);
    EXPECT_EQ(keys[3].wparam, WPARAM(VK_SHIFT)) << "the generic code, without a hook too";
    EXPECT_EQ(keys[3].lparam, LPARAM(1 | (0x2A << 16)));
    EXPECT_EQ(keys[4].message, WM_KEYUP);
}

TEST_F(SystemWindow, AltF4AsksTheWindowToClose)
{
    // F4 with Alt held is a system key. Its default handling queues WM_SYSCOMMAND with SC_CLOSE,
    // the default of that leads to WM_CLOSE, and the default of that destroys the window.
    platform::inject_key(hwnd, VK_LMENU, true, false, nullptr);
    platform::inject_key(hwnd, VK_F4, true, false, nullptr);
    platform::inject_key(hwnd, VK_F4, false, false, nullptr);
    platform::inject_key(hwnd, VK_LMENU, false, false, nullptr);
    // The wait ends after the dispatch of WM_SYSCOMMAND, by which time the close has run as well.
    ASSERT_TRUE(run_until(WM_SYSCOMMAND));
    auto cmds = seen_in(WM_SYSCOMMAND, WM_SYSCOMMAND);
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].wparam, SC_CLOSE);
    EXPECT_EQ(seen_in(WM_CLOSE, WM_CLOSE).size(), 1u);
    EXPECT_FALSE(platform::is_window(hwnd)) << "the default of WM_CLOSE destroys the window";
    // F4 without Alt is an ordinary key.
    EXPECT_EQ(platform::def_window_proc(nullptr, WM_KEYDOWN, VK_F4, 0), 0);
    MSG m;
    // Looks for WM_SYSCOMMAND alone, so other messages in the queue cannot disturb the check.
    EXPECT_FALSE(platform::peek_message(&m, nullptr, WM_SYSCOMMAND, WM_SYSCOMMAND, PM_REMOVE));
}

TEST_F(SystemWindow, MouseMessagesPackClientCoordinates)
{
    platform::inject_mouse_move(hwnd, 10, 20);
    // The numbers test the packing: 300 needs more than one byte, and -1, a point above the client
    // area, must become 0xFFFF in the high word without touching the low one.
    platform::inject_mouse_button(hwnd, 1, true, 300, -1);
    platform::inject_mouse_button(hwnd, 3, true, 5, 6);
    platform::inject_mouse_button(hwnd, 3, false, 5, 6);
    ASSERT_TRUE(run_until(WM_RBUTTONUP));
    auto mouse = seen_in(WM_MOUSEFIRST, WM_MOUSELAST);
    ASSERT_EQ(mouse.size(), 4u);
    EXPECT_EQ(mouse[0].message, WM_MOUSEMOVE);
    EXPECT_EQ(mouse[0].lparam, MAKELPARAM(10, 20));
    EXPECT_EQ(mouse[1].message, WM_LBUTTONDOWN);
    EXPECT_EQ(LOWORD(mouse[1].lparam), 300);
    EXPECT_EQ(HIWORD(mouse[1].lparam), 0xFFFF);
    EXPECT_EQ(mouse[1].wparam, MK_LBUTTON);
    EXPECT_EQ(mouse[2].message, WM_RBUTTONDOWN);
    // The wparam tells which buttons are down after the event: the left one is still held when the
    // right one goes down.
    EXPECT_EQ(mouse[2].wparam, MK_LBUTTON | MK_RBUTTON);
    EXPECT_EQ(mouse[3].message, WM_RBUTTONUP);
    // The released button is no longer in the state, while the left one, never released here,
    // still is.
    EXPECT_EQ(mouse[3].wparam, MK_LBUTTON);
}

TEST_F(SystemWindow, FocusChangesBecomeActivateAppMessages)
{
    platform::inject_focus(hwnd, true);
    platform::inject_focus(hwnd, false);
    // The order of the waits matters. WM_ACTIVATEAPP comes twice, and a wait for it alone would
    // stop at the gain of focus; after WM_KILLFOCUS the next one belongs to the loss.
    ASSERT_TRUE(run_until(WM_KILLFOCUS));
    ASSERT_TRUE(run_until(WM_ACTIVATEAPP));
    auto act = seen_in(WM_ACTIVATEAPP, WM_ACTIVATEAPP);
    ASSERT_EQ(act.size(), 2u);
    EXPECT_EQ(act[0].wparam, WPARAM(TRUE));
    EXPECT_EQ(act[1].wparam, WPARAM(FALSE));
    EXPECT_TRUE(platform::is_in_background(hwnd));
}

TEST_F(SystemWindow, CloseRequestIsWmCloseAndTheDefaultDestroysTheWindow)
{
    platform::inject_close_request(hwnd);
    ASSERT_TRUE(run_until(WM_CLOSE));
    EXPECT_FALSE(platform::is_window(hwnd));
    ASSERT_EQ(seen_in(WM_DESTROY, WM_DESTROY).size(), 1u);
    MSG m;
    // Closing a window does not end the program; WM_QUIT comes from post_quit_message.
    EXPECT_FALSE(platform::peek_message(&m, nullptr, 0, 0, PM_REMOVE)) << "no WM_QUIT follows a close";

    // Messages to the window that is gone are dropped with a log line.
    EXPECT_FALSE(platform::post_message(hwnd, WM_USER + 1, 0, 0));
    EXPECT_TRUE(logged("no longer exists"));
    // Cleared so that the line about the posted message cannot satisfy the next check.
    g_log.clear();
    // Stands for a message taken from the queue before its window went away. The log names it by
    // number: WM_USER is 0x0400, so WM_USER + 2 is 0x0402.
    MSG late = {hwnd, WM_USER + 2, 0, 0, 0, {}};
    EXPECT_EQ(platform::dispatch_message(&late), 0);
    EXPECT_TRUE(logged("0x0402"));
    RECT r;
    EXPECT_FALSE(platform::get_client_rect(hwnd, &r));
}

// A program without a renderer (the launcher) frees its closed windows too; a
// window that a device still draws into waits for the device.
TEST_F(SystemWindow, TheMessagePumpFreesDestroyedWindowsThatNoDeviceHolds)
{
    MSG m;
    auto pump = [&] {
        while (platform::peek_message(&m, nullptr, 0, 0, PM_REMOVE)) platform::dispatch_message(&m);
    };
    // Empties the queue and frees what is left over, so that the count starts at 0.
    pump();
    ASSERT_EQ(platform::destroyed_windows_kept(), 0);
    HWND dialog = platform::create_window("dialog", 10, 10, 64, 64, WS_OVERLAPPEDWINDOW, nullptr, &recording_proc,
                                          nullptr);
    ASSERT_NE(dialog, nullptr);
    platform::destroy_window(dialog);
    // Destroying only sets the window aside; the next run of the pump frees it.
    EXPECT_EQ(platform::destroyed_windows_kept(), 1);
    pump();
    EXPECT_EQ(platform::destroyed_windows_kept(), 0);

    HWND game = platform::create_window("game", 10, 10, 64, 64, WS_OVERLAPPEDWINDOW, nullptr, &recording_proc,
                                        nullptr);
    ASSERT_NE(game, nullptr);
    platform::GRAPHICS_SYSTEM* system = platform::create_gl_graphics_system();
    ASSERT_NE(system, nullptr);
    platform::PRESENT_PARAMETERS params{};
    params.back_buffer_width = params.back_buffer_height = 64;
    params.back_buffer_format = platform::FMT_X8R8G8B8;
    params.device_window = game;
    params.windowed = TRUE;
    platform::DEVICE* device = nullptr;
    ASSERT_EQ(system->create_device(0, platform::DEVTYPE_HAL, game, platform::CREATE_HARDWARE_VERTEXPROCESSING,
                                    &params, &device),
              S_OK);
    // The window goes while the device is still alive. The pump has to keep it, and presenting
    // must still succeed.
    platform::destroy_window(game);
    pump();
    EXPECT_EQ(platform::destroyed_windows_kept(), 1);  // the device's context is on it
    EXPECT_EQ(device->present(), S_OK);
    // Once the device is gone nothing holds the window, and the next pump frees it. The device is
    // deleted before the system that made it.
    delete device;
    pump();
    EXPECT_EQ(platform::destroyed_windows_kept(), 0);
    delete system;
}

// SDL makes a new window at the address of one the pump freed, again and again;
// the handles stay apart all the same. (The sanitizers' allocator never gives an
// address back that soon, so only the plain build shows the fault.)
TEST_F(SystemWindow, AHandleIsNeverGivenTwiceAndAStaleOneReachesNothing)
{
    MSG m;
    auto pump = [&] {
        while (platform::peek_message(&m, nullptr, 0, 0, PM_REMOVE)) platform::dispatch_message(&m);
    };
    // Starts with the fixture's window, whose handle must not come again either.
    std::set<HWND> given = {hwnd};
    HWND stale = nullptr;
    for (int round = 0; round < 50; ++round) {
        HWND w = platform::create_window("again", 10, 10, 64, 64, WS_OVERLAPPEDWINDOW, nullptr, &recording_proc,
                                         nullptr);
        ASSERT_NE(w, nullptr);
        // insert reports false when the set already holds the handle.
        EXPECT_TRUE(given.insert(w).second) << "round " << round << " gave a handle again";
        // The first round has no old handle yet. From the second on, the handle of the previous
        // round is tried while a new window is open.
        if (stale) {
            EXPECT_FALSE(platform::is_window(stale)) << "round " << round;
            EXPECT_FALSE(platform::post_message(stale, WM_USER + 7, 0, 0)) << "round " << round;
            RECT r;
            EXPECT_FALSE(platform::get_client_rect(stale, &r)) << "round " << round;
        }
        // If the message to the old handle had been queued for the new window, this would deliver
        // it and recording_proc would note it for the check after the loop.
        pump();
        platform::destroy_window(w);
        pump();  // frees the SDL window
        stale = w;
    }
    EXPECT_TRUE(seen_in(WM_USER + 7, WM_USER + 7).empty()) << "a message to a window that is gone reached another";
}

TEST_F(SystemWindow, PostedMessagesKeepTheirOrderAndQuitComesLast)
{
    platform::post_message(hwnd, WM_USER + 5, 7, 8);
    // Quit is asked for between two posted messages, yet both must come out ahead of it.
    platform::post_quit_message(3);
    platform::post_message(nullptr, WM_USER + 6, 0, 0);
    MSG m;
    // PM_NOREMOVE only looks, so the next call has to return the same message again.
    ASSERT_TRUE(platform::peek_message(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, WM_USER + 5);
    ASSERT_TRUE(platform::peek_message(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER + 5);
    EXPECT_EQ(m.wparam, 7u);
    EXPECT_EQ(m.lparam, 8);
    ASSERT_TRUE(platform::peek_message(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER + 6);
    // A message posted to no window keeps its null handle and is still found by a peek without a
    // window filter.
    EXPECT_EQ(m.hwnd, nullptr);
    ASSERT_TRUE(platform::peek_message(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_QUIT);
    // The exit code given to post_quit_message.
    EXPECT_EQ(m.wparam, 3u);
    EXPECT_FALSE(platform::peek_message(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(SystemWindow, InputStateSeesOnlyKeyboardAndMouse)
{
    // A posted message of another kind waits in the queue and must not count as input; a posted
    // mouse message does.
    platform::post_message(hwnd, WM_USER, 0, 0);
    EXPECT_FALSE(platform::get_input_state());
    platform::post_message(hwnd, WM_LBUTTONDOWN, 0, 0);
    EXPECT_TRUE(platform::get_input_state());
}

TEST_F(SystemWindow, OuterSizeSetsTheClientAreaAndCursorCountsLikeTheSystem)
{
    // The size given is that of the whole window with its frame, so the window rectangle is
    // compared with 1024x768 and the client area only with what WM_SIZE reported.
    ASSERT_TRUE(platform::set_window_pos(hwnd, 40, 50, 1024, 768, SWP_NOZORDER));
    RECT c, w;
    ASSERT_TRUE(platform::get_client_rect(hwnd, &c));
    ASSERT_TRUE(platform::get_window_rect(hwnd, &w));
    EXPECT_EQ(w.right - w.left, 1024);
    EXPECT_EQ(w.bottom - w.top, 768);
    EXPECT_EQ(c.left, 0);
    EXPECT_EQ(c.top, 0);
    // The last WM_SIZE counts, since the change may bring more than one.
    EXPECT_EQ(seen_in(WM_SIZE, WM_SIZE).back().lparam, MAKELPARAM(c.right, c.bottom));

    // Showing and hiding move a counter, and the call returns its new value. Two hides need two
    // shows, and the test ends at 0 as it began.
    EXPECT_EQ(platform::show_cursor(FALSE), -1);
    EXPECT_EQ(platform::show_cursor(FALSE), -2);
    EXPECT_EQ(platform::show_cursor(TRUE), -1);
    EXPECT_EQ(platform::show_cursor(TRUE), 0);
}

TEST_F(SystemWindow, TakingOnlySyntheticInputDropsTheDisplaysOwnInputAndKeepsTheRest)
{
    ONLY_SYNTHETIC_INPUT only_synthetic;
    // The display's own: a typed key, a click, a move, a focus change and a close request.
    platform::mark_synthetic_input_for_tests(false);
    platform::inject_key(hwnd, 'X', true, false, "x");
    platform::inject_key(hwnd, 'X', false, false, nullptr);
    platform::inject_mouse_move(hwnd, 5, 6);
    platform::inject_mouse_button(hwnd, 1, true, 5, 6);
    platform::inject_mouse_button(hwnd, 1, false, 5, 6);
    platform::inject_focus(hwnd, false);
    platform::inject_close_request(hwnd);
    // The synthetic input after them: the wait ends with its last message.
    platform::mark_synthetic_input_for_tests(true);
    platform::inject_key(hwnd, 'A', true, false, "a");
    platform::inject_key(hwnd, 'A', false, false, nullptr);
    // The dropped click was made with the left button, so a right press cannot be mistaken for it
    // and marks the end of the synthetic input.
    platform::inject_mouse_button(hwnd, 3, true, 7, 8);
    ASSERT_TRUE(run_until(WM_RBUTTONDOWN));
    // Key messages by their key; mouse messages by id (the button state of
    // earlier tests may linger in their wparam).
    std::vector<std::pair<UINT, WPARAM>> input;
    // Takes the kinds of message that the dropped events would have caused; anything else the
    // window received is left out of the comparison.
    for (const MSG& m : g_seen) {
        const bool keys = m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST;
        const bool mouse = m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST;
        if (keys || mouse || m.message == WM_KILLFOCUS || m.message == WM_CLOSE) {
            input.emplace_back(m.message, keys ? m.wparam : 0);
        }
    }
    const std::vector<std::pair<UINT, WPARAM>> expected = {
        {WM_KEYDOWN, 'A'}, {WM_CHAR, 'a'}, {WM_KEYUP, 'A'}, {WM_RBUTTONDOWN, 0}};
    EXPECT_EQ(input, expected);
    // Lets the button go again, so that this test leaves no right button held.
    platform::inject_mouse_button(hwnd, 3, false, 7, 8);
    run_until(WM_RBUTTONUP);
    EXPECT_TRUE(platform::is_window(hwnd)) << "the display's close request was dropped";
}

// A script's pointer moves the cursor as a mouse does, so what reads the
// cursor (a menu's pointer, a mouse axis) follows it: a move and a button
// press each leave the cursor where they happened; the display's own pointer
// events, dropped, leave it alone, and the game's own warp still moves it.
TEST_F(SystemWindow, TheSyntheticPointerMovesTheCursorWhileOnlySyntheticInputIsTaken)
{
    ONLY_SYNTHETIC_INPUT only_synthetic;
    auto cursor = [this]() {
        POINT p = {-1, -1};
        // The lambda returns a value, so it has to use EXPECT; ASSERT needs a function that
        // returns nothing. After a failed read the point may still be -1, -1, which matches none
        // of the expected places.
        EXPECT_TRUE(platform::get_cursor_pos(&p));
        EXPECT_TRUE(platform::screen_to_client(hwnd, &p));
        return std::pair<int, int>(p.x, p.y);
    };
    platform::inject_mouse_move(hwnd, 40, 50);
    ASSERT_TRUE(run_until(WM_MOUSEMOVE));
    EXPECT_EQ(cursor(), (std::pair<int, int>(40, 50))) << "a move";
    // Pressed away from the last move, with no move between: the press itself has to bring the
    // cursor from 40, 50 to 60, 70.
    platform::inject_mouse_button(hwnd, 1, true, 60, 70);
    ASSERT_TRUE(run_until(WM_LBUTTONDOWN));
    EXPECT_EQ(cursor(), (std::pair<int, int>(60, 70))) << "a press where it happened";
    platform::mark_synthetic_input_for_tests(false);
    platform::inject_mouse_move(hwnd, 5, 6);
    platform::mark_synthetic_input_for_tests(true);
    // The dropped move never arrives, so the synthetic release after it gives the wait its end.
    platform::inject_mouse_button(hwnd, 1, false, 60, 70);
    ASSERT_TRUE(run_until(WM_LBUTTONUP));
    EXPECT_EQ(cursor(), (std::pair<int, int>(60, 70))) << "the display's own move is dropped";
    POINT warp = {90, 100};
    // The cursor is set in screen coordinates, while the check reads it in client coordinates.
    ASSERT_TRUE(platform::client_to_screen(hwnd, &warp));
    ASSERT_TRUE(platform::set_cursor_pos(warp.x, warp.y));
    EXPECT_EQ(cursor(), (std::pair<int, int>(90, 100))) << "the game's own warp";
}
