/*
 * Feeds window messages straight into an input handler, without a window, and looks at the state
 * they leave. A small subclass counts two of the callbacks and opens the inherited key, mouse and
 * activation fields to the tests. State builds up from message to message within a test, so the
 * order of the calls matters. Closing is checked through the message queue instead, where the quit
 * message has to turn up.
 */
#include <gtest/gtest.h>

#include "foundation/input_handler.h"
#include "platform/system_window.h"

namespace {

class COUNTING_HANDLER : public INPUT_HANDLER {
public:
    // The overrides only count and do not call the base class, so the key and mouse state seen in
    // the tests comes from handle_message() itself.
    void on_key_down(WPARAM, LPARAM) override { ++key_downs; }
    void on_mouse_move(WPARAM, LPARAM) override { ++moves; }
    int key_downs = 0;
    int moves = 0;
    BYTE key(int vk) const { return keys[vk & 255]; }
    int x() const { return mouse_x; }
    int y() const { return mouse_y; }
    BOOL left() const { return left_down; }
    BOOL right() const { return right_down; }
    BOOL middle() const { return middle_down; }
    BOOL active() const { return app_active; }
};

}  // namespace

TEST(InputHandler, MessagesUpdateTheStateBeforeTheHandler)
{
    COUNTING_HANDLER h;
    EXPECT_EQ(h.active(), 1);
    // 0x141 & 0xFF is 0x41, the code of 'A'.
    EXPECT_EQ(h.handle_message(nullptr, WM_KEYDOWN, 0x141, 0), 0);
    EXPECT_EQ(h.is_key_down('A'), 1) << "the low 8 bits pick the key";
    h.handle_message(nullptr, WM_KEYDOWN, 'A', KF_REPEAT_BIT);
    EXPECT_EQ(h.key_downs, 2) << "auto-repeat calls the handler again";
    h.handle_message(nullptr, WM_KEYUP, 'A', 0);
    EXPECT_EQ(h.is_key_down('A'), 0);

    // The coordinates are taken as unsigned 16-bit words: -1 is packed as 0xFFFF and comes out as
    // 65535, not as a negative position.
    h.handle_message(nullptr, WM_MOUSEMOVE, 0, MAKELPARAM(-1, 300));
    EXPECT_EQ(h.x(), 65535);
    EXPECT_EQ(h.y(), 300);
    EXPECT_EQ(h.moves, 1);

    const struct {
        UINT msg;
        BOOL left, right, middle;
    } buttons[] = {
        {WM_LBUTTONDOWN, 1, 0, 0}, {WM_RBUTTONDOWN, 1, 1, 0}, {WM_MBUTTONDOWN, 1, 1, 1},
        {WM_LBUTTONUP, 0, 1, 1},   {WM_RBUTTONUP, 0, 0, 1},   {WM_MBUTTONUP, 0, 0, 0},
    };
    for (const auto& b : buttons) {
        EXPECT_EQ(h.handle_message(nullptr, b.msg, 0, 0), 0);
        EXPECT_EQ(h.left(), b.left) << b.msg;
        EXPECT_EQ(h.right(), b.right) << b.msg;
        EXPECT_EQ(h.middle(), b.middle) << b.msg;
    }
    h.handle_message(nullptr, WM_ACTIVATEAPP, 0, 0);
    EXPECT_EQ(h.active(), 0);
    // Characters and system keys are not this handler's.
    EXPECT_EQ(h.handle_message(nullptr, WM_SYSKEYDOWN, 'B', 0), 0);
    EXPECT_EQ(h.is_key_down('B'), 0);
}

TEST(InputHandler, CloseWithoutOverridePostsTheQuitMessage)
{
    COUNTING_HANDLER h;
    MSG m;
    // Empties the queue first, so that the message found below can only come from the close.
    while (platform::peek_message(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    h.handle_message(nullptr, WM_CLOSE, 0, 0);
    ASSERT_TRUE(platform::peek_message(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_QUIT);
}
