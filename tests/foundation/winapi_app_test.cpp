/*
 * Drives WIN_WINDOW and the cursor helpers through windows on a live display. RECORDING_WINDOW
 * logs what reaches the handler and then lets the base class act, so a test sees both the messages
 * and their effect. No message loop runs by itself: tests pull from the queue with take_next or
 * drain, or call the window procedure directly. A test that makes a window destroys it as its last
 * step.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "foundation/system_helpers.h"
#include "foundation/winapi_app.h"
#include "platform/system_window.h"
#include "support/test_support.h"

namespace {

// A window that records what reaches its handler and whether the window already
// knew its object at that moment.
class RECORDING_WINDOW : public WIN_WINDOW {
public:
    LRESULT handle_message(HWND h, UINT msg, WPARAM w, LPARAM l) override
    {
        seen.push_back(msg);
        // Compared on each message, so a single one that arrives before the object pointer is
        // stored in the window sets the flag for good.
        if (platform::get_window_user_data(h) != reinterpret_cast<intptr_t>(this)) {
            unknown_owner = true;
        }
        return WIN_WINDOW::handle_message(h, msg, w, l);
    }
    std::vector<UINT> seen;
    bool unknown_owner = false;
};

// Polls for up to three seconds, since the display's events arrive some time after they are
// caused. A timeout gives a message number of 0, which callers use as the end mark.
MSG take_next()
{
    MSG m = {};
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < deadline) {
        if (platform::peek_message(&m, nullptr, 0, 0, PM_REMOVE)) {
            return m;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return MSG{};
}

void drain()
{
    MSG m;
    while (platform::peek_message(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
}

class WinWindow : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(kt_test::ensure_display()); }
};

}  // namespace

TEST_F(WinWindow, ClientAreaIsExactlyTheRequestedSizeAndMessagesArriveDuringCreate)
{
    RECORDING_WINDOW win;
    // This style has a frame and a caption, so the outer window must come out larger than 1024 by
    // 768 for the client checks to hold.
    win.create("KorvanTide", 0, 0, 1024, 768, 0, WS_OVERLAPPEDWINDOW, 0, IDI_APPLICATION, IDC_ARROW, 5, nullptr,
               TRUE);
    ASSERT_NE(win.get_hwnd(), nullptr);
    EXPECT_EQ(win.get_client_width(), 1024);
    EXPECT_EQ(win.get_client_height(), 768);
    EXPECT_FALSE(win.seen.empty()) << "the game builds its input handler on its first messages";
    EXPECT_FALSE(win.unknown_owner);

    RECT screen;
    win.get_client_rect_screen(&screen);
    EXPECT_EQ(screen.right - screen.left, 1024);
    EXPECT_EQ(screen.bottom - screen.top, 768);
    platform::destroy_window(win.get_hwnd());
}

TEST_F(WinWindow, KeyPressAndCloseRequestThroughTheSharedWindowProcedure)
{
    RECORDING_WINDOW win;
    win.create_default(0);
    HWND h = win.get_hwnd();
    drain();
    win.seen.clear();

    platform::inject_key(h, 'Q', true, false, "q");
    platform::inject_key(h, 'Q', false, false, nullptr);
    platform::inject_close_request(h);
    std::vector<MSG> taken;
    for (MSG m = take_next(); m.message != 0; m = take_next()) {
        // Translating the key press is what yields WM_CHAR, and it has to reach the handler ahead
        // of the key's release.
        platform::translate_message(&m);
        platform::dispatch_message(&m);
        taken.push_back(m);
        // Stops once the close request has been dispatched; another take_next here would swallow
        // the WM_QUIT that the code below waits for.
        if (m.message == WM_CLOSE) break;
    }
    std::vector<UINT> keys;
    for (UINT id : win.seen) {
        if (id == WM_KEYDOWN || id == WM_CHAR || id == WM_KEYUP || id == WM_CLOSE) keys.push_back(id);
    }
    EXPECT_EQ(keys, (std::vector<UINT>{WM_KEYDOWN, WM_CHAR, WM_KEYUP, WM_CLOSE}));
    // The plain window's default quits on close and keeps the window. The X
    // server's own messages of the new window (its focus comes some 200 ms after
    // it is shown) may still stand before the quit; WM_QUIT comes last.
    MSG quit = take_next();
    while (quit.message != 0 && quit.message != WM_QUIT) {
        EXPECT_NE(quit.message, WM_DESTROY);
        platform::dispatch_message(&quit);
        quit = take_next();
    }
    EXPECT_EQ(quit.message, WM_QUIT);
    EXPECT_TRUE(platform::is_window(h));
    platform::destroy_window(h);
}

TEST_F(WinWindow, EscapeQuitsOtherKeysAreSwallowed)
{
    RECORDING_WINDOW win;
    win.create_default(0);
    HWND h = win.get_hwnd();
    drain();
    EXPECT_EQ(WIN_WINDOW::window_proc(h, WM_KEYDOWN, 'A', 0), 0);
    MSG m;
    // The filter admits WM_QUIT alone, so other messages still in the queue cannot upset the
    // check.
    EXPECT_FALSE(platform::peek_message(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(WIN_WINDOW::window_proc(h, WM_KEYDOWN, VK_ESCAPE, 0), 0);
    EXPECT_TRUE(platform::peek_message(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    platform::destroy_window(h);
}

TEST_F(WinWindow, SizesMovesAndCentres)
{
    RECORDING_WINDOW win;
    win.create("t", 100, 100, 300, 200, 0, WS_OVERLAPPEDWINDOW, 0, nullptr, nullptr, 0, nullptr, TRUE);
    int width = win.get_width();
    int frame_h = win.get_height() - win.get_client_height();
    // Only the client height is given; the outer height must become 150 plus the frame, with the
    // width untouched.
    win.set_client_height(150);
    EXPECT_EQ(win.get_client_height(), 150);
    EXPECT_EQ(win.get_height(), 150 + frame_h);
    EXPECT_EQ(win.get_width(), width);

    RECT desk;
    ASSERT_TRUE(platform::get_desktop_rect(&desk));
    win.move(0, 0, desk.right + 300, desk.bottom + 200);  // larger than the desktop
    // Moves the window off the origin first, or the expected 0, 0 would already be true before
    // centring.
    win.set_position(50, 60);
    // Plain centring would put the left edge at -300 / 2 = -150 and the top at -100; both are held
    // at 0 instead.
    win.center_on_desktop(0, 0);
    RECT r;
    win.get_window_rect(&r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);

    win.move(0, 0, 200, 100);
    win.center_on_desktop(10, -5);
    win.get_window_rect(&r);
    // On a desktop 1024 wide this is (1024 - 200) / 2 + 10 = 422.
    EXPECT_EQ(r.left, (desk.right - 200) / 2 + 10);
    EXPECT_EQ(r.top, (desk.bottom - 100) / 2 - 5);
    platform::destroy_window(win.get_hwnd());
}

TEST_F(WinWindow, ScrollRequestsMoveThePosition)
{
    RECORDING_WINDOW win;
    win.create_default(0);
    win.set_vscroll(10, 0, 110, 10);  // range 1..100, page 10
    const struct {
        WORD request;
        int track;
        int expected;
    } cases[] = {
        {SB_LINEDOWN, 0, 11}, {SB_LINEUP, 0, 10},   {SB_PAGEDOWN, 0, 20},
        {SB_PAGEUP, 0, 10},   {SB_THUMBTRACK, 42, 42}, {SB_THUMBPOSITION, 7, 7},
        {8, 0, 7},  // any other request leaves the position
    };
    // The rows depend on their order, as each starts where the last one ended: 10, 11, 10, 20, 10,
    // 42, 7, 7.
    for (const auto& c : cases) {
        // on_vscroll gets 0 as its second argument, so the 42 and the 7 can only come from the
        // track position stored here.
        SCROLL_INFO track = {SIF_TRACKPOS, 0, 0, 0, 0, c.track};
        platform::set_scroll_info(win.get_hwnd(), SB_VERT, &track);
        win.on_vscroll(c.request, 0);
        SCROLL_INFO now = {SIF_POS, 0, 0, 0, 0, 0};
        platform::get_scroll_info(win.get_hwnd(), SB_VERT, &now);
        EXPECT_EQ(now.pos, c.expected) << "request " << c.request;
    }
    platform::destroy_window(win.get_hwnd());
}

TEST(WinWindowClassNames, EveryWindowTakesTheNextNumber)
{
    char first[32];
    // The name is copied before the next call so that the check holds even if both calls return
    // the same buffer. The number itself is not fixed, because windows of earlier tests have used
    // some up.
    std::strcpy(first, WIN_WINDOW::make_class_name());
    int n = 0;
    ASSERT_EQ(std::sscanf(first, "WIN_WINDOW_%d", &n), 1);
    EXPECT_STREQ(WIN_WINDOW::make_class_name(), ("WIN_WINDOW_" + std::to_string(n + 1)).c_str());
}

namespace {
LRESULT plain_control_proc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_USER ? 1234 : 0; }
}  // namespace

TEST_F(WinWindow, SubclassedControlKeepsItsOwnBehaviour)
{
    HWND h = platform::create_window("control", 0, 0, 50, 20, 0, nullptr, &plain_control_proc, nullptr);
    ASSERT_NE(h, nullptr);
    struct CONTROL : WIN_MITEM {
        explicit CONTROL(HWND h) { hwnd = h; control_id = 7; }
    } item(h);
    // The shared procedure takes the control's place but must pass messages on: 1234 can only come
    // from plain_control_proc.
    item.subclass();
    EXPECT_EQ(platform::get_window_proc(h), &WIN_WINDOW::window_proc);
    EXPECT_EQ(platform::send_message(h, WM_USER, 0, 0), 1234);
    EXPECT_TRUE(item.is_item(7, h));
    EXPECT_FALSE(item.is_item(8, h));
    platform::destroy_window(h);
}

TEST_F(WinWindow, CursorHelpersCountAndWarpInClientCoordinates)
{
    RECORDING_WINDOW win;
    win.create("cursor", 100, 80, 300, 200, 0, WS_OVERLAPPEDWINDOW, 0, nullptr, nullptr, 0, nullptr, TRUE);
    hide_cursor();
    hide_cursor();
    // The call returns the counter after its change. One hide gives -1, so this probe gives 0; had
    // the second hide counted too, it would give -1. The call after it undoes the probe.
    EXPECT_EQ(platform::show_cursor(TRUE), 0) << "the second hide did not call the system";
    platform::show_cursor(FALSE);
    show_cursor();
    EXPECT_EQ(platform::show_cursor(FALSE), -1) << "show brought the counter back to 0";
    platform::show_cursor(TRUE);

    // Screen positions round-trip; client positions are those less the window's
    // origin (a new window's place on a busy X server settles later, so it is
    // read back rather than assumed).
    int x = 0, y = 0;
    set_cursor_pos(nullptr, 200, 150);
    get_cursor_pos(nullptr, &x, &y);
    EXPECT_EQ(x, 200);
    EXPECT_EQ(y, 150);
    POINT origin = {0, 0};
    platform::client_to_screen(win.get_hwnd(), &origin);
    get_cursor_pos(win.get_hwnd(), &x, &y);
    EXPECT_EQ(x, 200 - origin.x);
    EXPECT_EQ(y, 150 - origin.y);
    platform::destroy_window(win.get_hwnd());
}
