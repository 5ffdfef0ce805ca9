// The game's input handler as the running game feeds it: synthetic keys, focus
// changes and a virtual joystick go through the real message queue and the
// keyboard hook into the game window, frame by frame.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "actors/player.h"
#include "platform/system_joystick.h"
#include "platform/system_window.h"
#include "shell/ktinput_handler.h"
#include "shell/menu_manager.h"
#include "world/game_run_fixture.h"

namespace {

using kt_test::GAME_RUN;

// EXPECT_TRUE reports an injection that failed but lets the step go on, so the later checks of the
// same frame still run.
void press(HWND h, int vk) { EXPECT_TRUE(platform::inject_key(h, vk, true, false, nullptr)); }
void lift(HWND h, int vk) { EXPECT_TRUE(platform::inject_key(h, vk, false, false, nullptr)); }
// Both messages arrive in the same frame, so a poll afterwards finds the key up; only the press
// count and the typed text show that it was hit.
void tap(HWND h, int vk)
{
    press(h, vk);
    lift(h, vk);
}

std::string typed(KTINPUT_HANDLER* in)
{
    // One char more than the ring's length leaves room for the terminating zero.
    char text[KTINPUT_HANDLER::TYPED_KEYS + 1];
    in->get_typed_text(text, sizeof text);
    return text;
}

// What a case does after each presented frame: input injected then arrives
// with the next frame's messages, so a check sees what earlier frames sent.
using STEP = std::function<void(int frame, HWND game, KTINPUT_HANDLER* in)>;

// The game runs for the given number of frames, counted from 1. A check made in a frame beyond
// that number would never run.
struct INPUT_CASE {
    const char* name;
    int frames;
    STEP step;
};

// The holder is handed to the level and not deleted here; the caller keeps the pointer only to
// read the fire count in a later frame.
LEVEL::INPUT_EVENTHOLDER* add_holder(const char* keyword)
{
    auto* h = new LEVEL::INPUT_EVENTHOLDER;
    h->set_input(keyword);
    LEVEL::get_instance()->add_input_holder(h);
    return h;
}

TEST_F(GAME_RUN, keys_alt_the_windows_key_typing_focus_and_routing_reach_the_handler_as_the_game_expects)
{
    use_fake_device();
    // Declared outside the cases and captured by reference, so what frame 1 stores is still there
    // in the frame that checks it. Each case using it puts in its own holder first.
    LEVEL::INPUT_EVENTHOLDER* holder = nullptr;
    const std::vector<INPUT_CASE> cases = {
        {"a key pressed and released twice between two polls is two presses", 3,
         [](int frame, HWND g, KTINPUT_HANDLER* in) {
             // The four messages reach the handler with frame 2, between two checks, so a handler
             // that only compared held states would miss both presses.
             if (frame == 1) tap(g, 'K'), tap(g, 'K');
             if (frame == 3) {
                 EXPECT_TRUE(in->was_key_pressed('K'));
                 // 'K' + 256 is 331, whose low 8 bits are 75, 'K' again. The call takes the second
                 // press, which is why the next one finds none.
                 EXPECT_TRUE(in->was_key_pressed('K' + 256)) << "the low 8 bits choose the key";
                 EXPECT_FALSE(in->was_key_pressed('K'));
                 EXPECT_FALSE(in->is_key_down('K'));
             }
         }},
        {"Alt+F4 reaches the game as F4 and the window stays", 4,
         [&holder](int frame, HWND g, KTINPUT_HANDLER* in) {
             if (frame == 1) {
                 holder = add_holder("F4DOWN");
                 // Alt goes down first and stays down, so Windows would send the F4 as a system
                 // key, whose usual effect is to close the window.
                 press(g, VK_LMENU);
                 tap(g, VK_F4);
             }
             if (frame == 2) {
                 EXPECT_TRUE(in->is_alt_down());
                 // Released a frame later than F4, so that Alt can be seen held once before its
                 // release is counted.
                 lift(g, VK_LMENU);
             }
             if (frame == 4) {
                 EXPECT_TRUE(platform::is_window(g));
                 EXPECT_EQ(LEVEL::get_instance()->get_state(), LEVEL::RUNNING);
                 // The holder counts the key going down and was_key_pressed counts it going up, so
                 // together they show that both halves arrived as ordinary key messages.
                 EXPECT_EQ(holder->get_fire_count(), 1) << "WM_KEYDOWN of F4";
                 EXPECT_TRUE(in->was_key_pressed(VK_F4)) << "WM_KEYUP of F4";
                 EXPECT_FALSE(in->is_key_down(VK_F4));
                 EXPECT_FALSE(in->is_key_down(VK_MENU));
                 EXPECT_FALSE(in->is_alt_down());
                 // Alt has a press count of its own, taken by the first call like that of any
                 // other key.
                 EXPECT_TRUE(in->was_alt_pressed());
                 EXPECT_FALSE(in->was_alt_pressed()) << "one Alt release";
             }
         }},
        {"the left Windows key does nothing", 3,
         [](int frame, HWND g, KTINPUT_HANDLER* in) {
             if (frame == 1) press(g, VK_LWIN);
             if (frame == 3) {
                 // The key has not been lifted yet, so a false here means that its press was kept
                 // away from the handler.
                 EXPECT_FALSE(in->is_key_down(VK_LWIN));
                 EXPECT_FALSE(in->is_alt_down());
                 lift(g, VK_LWIN);
             }
         }},
        {"the keypad's 1 to 9 type A to I and its 0 nothing", 3,
         [](int frame, HWND g, KTINPUT_HANDLER* in) {
             if (frame == 1) {
                 // The virtual key codes of keypad 1 to 9 are 0x61 to 0x69, the ASCII codes of "a"
                 // to "i", which come out as capitals. Keypad 0 is 0x60, just below the letters,
                 // and types nothing.
                 for (int i = 1; i <= 9; ++i) tap(g, VK_NUMPAD0 + i);
                 tap(g, VK_NUMPAD0);
             }
             if (frame == 3) { EXPECT_EQ(typed(in), "ABCDEFGHI"); }
         }},
        {"F1 to F11 type P to Z", 3,
         [](int frame, HWND g, KTINPUT_HANDLER* in) {
             if (frame == 1) {
                 // F1 to F11 have the codes 0x70 to 0x7A, the ASCII codes of "p" to "z". F12 is
                 // 0x7B, one past the last letter, and must add nothing.
                 for (int vk = VK_F1; vk <= VK_F11; ++vk) tap(g, vk);
                 tap(g, VK_F12);
             }
             if (frame == 3) { EXPECT_EQ(typed(in), "PQRSTUVWXYZ"); }
         }},
        {"a cheat code among other keys matches once and empties the ring", 3,
         [](int frame, HWND g, KTINPUT_HANDLER* in) {
             // Static because the step is called anew for each frame: frame 1 stores the counts
             // and frame 3 compares with them.
             static int before[2];
             PLAYER* player = PLAYER::get_instance();
             if (frame == 1) {
                 before[0] = player->get_score1()->get_continues();
                 before[1] = player->get_score2()->get_continues();
                 // Capital letters equal their virtual key codes, so the characters can be
                 // injected as keys. ONEMORE is the code, with two letters before it and two
                 // after.
                 for (char c : std::string("QQONEMOREXY")) tap(g, c);
             }
             if (frame == 3) {
                 // One match gives both players a continue.
                 EXPECT_EQ(player->get_score1()->get_continues(), before[0] + 1);
                 EXPECT_EQ(player->get_score2()->get_continues(), before[1] + 1);
                 // The match empties the ring, so QQ is gone along with the code and only the
                 // letters typed after it are left.
                 EXPECT_EQ(typed(in), "XY");
             }
         }},
        {"right Ctrl and right Shift read as their side, the left ones as theirs", 5,
         [](int frame, HWND g, KTINPUT_HANDLER* in) {
             // One key from the right and one from the left, so that a mix-up of the sides shows
             // in either direction.
             if (frame == 1) press(g, VK_RCONTROL), press(g, VK_LSHIFT);
             if (frame == 2) {
                 EXPECT_TRUE(in->is_key_down(VK_RCONTROL)) << "RSTRG";
                 EXPECT_FALSE(in->is_key_down(VK_LCONTROL)) << "LSTRG";
                 // The general code is down as long as one of its two sides is.
                 EXPECT_TRUE(in->is_key_down(VK_CONTROL));
                 EXPECT_TRUE(in->is_key_down(VK_LSHIFT)) << "LSHIFT";
                 EXPECT_FALSE(in->is_key_down(VK_RSHIFT)) << "RSHIFT";
                 // Both sides change over within one frame's messages: releasing the right Ctrl
                 // must not clear the left one pressed just after it, and the same goes for Shift.
                 lift(g, VK_RCONTROL), lift(g, VK_LSHIFT);
                 press(g, VK_LCONTROL), press(g, VK_RSHIFT);
             }
             if (frame == 3) {
                 EXPECT_TRUE(in->is_key_down(VK_LCONTROL));
                 EXPECT_FALSE(in->is_key_down(VK_RCONTROL));
                 EXPECT_TRUE(in->is_key_down(VK_RSHIFT));
                 EXPECT_FALSE(in->is_key_down(VK_LSHIFT));
                 lift(g, VK_LCONTROL), lift(g, VK_RSHIFT);
             }
             if (frame == 5) {
                 for (int vk : {VK_LCONTROL, VK_RCONTROL, VK_LSHIFT, VK_RSHIFT}) {
                     EXPECT_FALSE(in->is_key_down(vk)) << vk;
                     // Each side went down and up once, so each has exactly one press to give,
                     // kept apart from that of the other side.
                     EXPECT_TRUE(in->was_key_pressed(vk)) << vk;
                     EXPECT_FALSE(in->was_key_pressed(vk)) << vk;
                 }
             }
         }},
        {"losing the focus with a key and Alt held leaves neither held, and keeps the counts", 4,
         [](int frame, HWND g, KTINPUT_HANDLER* in) {
             if (frame == 1) {
                 // J is already released when the focus goes, so its press is counted and has to
                 // outlive the loss; K, Alt and the button are still down and have to be dropped.
                 tap(g, 'J');
                 press(g, 'K');
                 press(g, VK_LMENU);
                 EXPECT_TRUE(platform::inject_mouse_button(g, 1, true, 10, 10));
             }
             if (frame == 2) {
                 EXPECT_TRUE(in->is_key_down('K'));
                 EXPECT_TRUE(in->is_alt_down());
                 EXPECT_TRUE(in->is_left_button_down());
                 // No release follows for what is held. Windows sends key releases to the window
                 // with the focus, so a handler waiting for them would see these keys down for
                 // good.
                 EXPECT_TRUE(platform::inject_focus(g, false));
             }
             if (frame == 4) {
                 EXPECT_FALSE(in->is_key_down('K'));
                 EXPECT_FALSE(in->is_alt_down());
                 EXPECT_FALSE(in->is_left_button_down());
                 EXPECT_TRUE(in->was_key_pressed('J'));
                 // The focus is given back so that the next cases' keys reach the game again.
                 EXPECT_TRUE(platform::inject_focus(g, true));
             }
         }},
        {"a middle click is held while down and counts once on release", 4,
         [](int frame, HWND g, KTINPUT_HANDLER* in) {
             if (frame == 1) { EXPECT_TRUE(platform::inject_mouse_button(g, 2, true, 5, 5)); }
             if (frame == 2) {
                 EXPECT_TRUE(in->is_middle_button_down());
                 // Held and clicked are separate: the button is already down here, but the click
                 // counts with the release that arrives after this frame.
                 EXPECT_FALSE(in->was_middle_clicked());
                 EXPECT_TRUE(platform::inject_mouse_button(g, 2, false, 5, 5));
             }
             if (frame == 4) {
                 EXPECT_FALSE(in->is_middle_button_down());
                 EXPECT_TRUE(in->was_middle_clicked());
                 EXPECT_FALSE(in->was_middle_clicked());
             }
         }},
        {"while a menu is open nothing is recorded and the level sees nothing", 3,
         [&holder](int frame, HWND g, KTINPUT_HANDLER* in) {
             if (frame == 1) {
                 holder = add_holder("KDOWN");
                 // Takes effect at once, while the injected input arrives with the next frame, so
                 // all of it meets an open menu.
                 MENU_MNGR::get_instance()->set_open_for_tests(TRUE);
                 tap(g, 'K');
                 EXPECT_TRUE(platform::inject_mouse_button(g, 1, true, 5, 5));
                 EXPECT_TRUE(platform::inject_mouse_button(g, 1, false, 5, 5));
             }
             if (frame == 3) {
                 // The menu is closed in the case's last frame, or the cases after it would record
                 // nothing either.
                 MENU_MNGR::get_instance()->set_open_for_tests(FALSE);
                 EXPECT_EQ(holder->get_fire_count(), 0);
                 // The release of K was swallowed as well as its press, since a press is counted
                 // when the key comes up.
                 EXPECT_FALSE(in->was_key_pressed('K'));
                 EXPECT_FALSE(in->was_left_clicked());
             }
         }},
        {"while a level loads nothing is recorded", 3,
         [](int frame, HWND g, KTINPUT_HANDLER* in) {
             if (frame == 1) {
                 // Cleared before the tap, so that its messages arrive while the level counts as
                 // loading.
                 LEVEL_LOADER::loading_finished.store(FALSE);
                 tap(g, 'K');
             }
             if (frame == 3) {
                 // Set again ahead of the checks; they do not stop the step when they fail, so the
                 // next case finds the flag as it expects it.
                 LEVEL_LOADER::loading_finished.store(TRUE);
                 EXPECT_FALSE(in->was_key_pressed('K'));
                 EXPECT_EQ(typed(in), "");
             }
         }},
    };
    for (const INPUT_CASE& c : cases) {
        // The cases share one test body, so the name is what tells in a failure message which of
        // them it came from.
        SCOPED_TRACE(c.name);
        KTINPUT_HANDLER* in = KTINPUT_HANDLER::get_instance();
        // Each case relies on its run starting with an empty ring: "ABCDEFGHI" would not match if
        // the K of the first case were still in it.
        play(c.frames, [&](int frame) { c.step(frame, game->get_hwnd(), in); });
        // A game that ended early, for instance because Alt+F4 closed its window, would skip the
        // later frames together with their checks; this comparison turns that into a failure.
        EXPECT_EQ(TEST_MODE::get_frame_count(), c.frames) << "the game ran every frame";
    }
}

TEST_F(GAME_RUN, a_virtual_joystick_button_held_for_ten_frames_is_one_press_and_an_unplugged_one_keeps_its_state)
{
    use_fake_device();
    ASSERT_TRUE(platform::joystick_init());
    // Two axes and five buttons, so the valid buttons are 0 to 4.
    const int stick = platform::joystick_attach_virtual(2, 5, 0);
    ASSERT_GE(stick, 0);
    KTINPUT_HANDLER* in = KTINPUT_HANDLER::get_instance();
    std::vector<int> presses;  // presses counted by the frame's end
    play(40, [&](int frame) {
        // Opened inside the run, after the stick is attached, so that the handler finds it.
        if (frame == 1) in->init();  // the test mode opens no joystick itself
        if (frame == 3) {
            platform::joystick_set_virtual_button(stick, 2, true);
            // The ends of the 16-bit axis range, which have to come out as exactly 1 and -1 in
            // frame 20.
            platform::joystick_set_virtual_axis(stick, 0, 32767);
            platform::joystick_set_virtual_axis(stick, 1, -32768);
        }
        // Ten frames after the press, during which repeated polls of a held button must not add
        // further presses.
        if (frame == 13) platform::joystick_set_virtual_button(stick, 2, false);
        if (frame == 16) platform::joystick_set_virtual_button(stick, 2, true);
        if (frame == 20) {
            EXPECT_TRUE(in->is_joy_button_down(2));
            EXPECT_FALSE(in->is_joy_button_down(3));
            EXPECT_FLOAT_EQ(in->get_joystick_x(), 1.0f);
            EXPECT_FLOAT_EQ(in->get_joystick_y(), -1.0f);
            EXPECT_NE(in->get_joystick(), nullptr);
            // Unplugged while held: one log line, and the last state stays.
            EXPECT_TRUE(platform::joystick_detach_virtual(stick));
        }
        // Emptied after each frame, so the number belongs to that frame alone and shows when a
        // press was counted as well as how many there were.
        int n = 0;
        while (in->was_joy_button_pressed(2)) ++n;
        presses.push_back(n);
    });
    // Confirms that the game ran all 40 frames, which the position of each count depends on.
    EXPECT_EQ(presses.size(), 40u);
    int total = 0;
    std::vector<int> at;
    for (size_t i = 0; i < presses.size(); ++i) {
        total += presses[i];
        // Turns the counts back into frame numbers: two presses at index 3 would be listed as 4,
        // 4.
        for (int k = 0; k < presses[i]; ++k) at.push_back(static_cast<int>(i) + 1);
    }
    EXPECT_EQ(total, 2) << "one press for ten frames held, one for the second press";
    ASSERT_EQ(at.size(), 2u);
    EXPECT_GT(at[0], 3);
    // Counted before the release in frame 13, so a joystick button counts when it goes down,
    // unlike a key, which counts when it comes up.
    EXPECT_LT(at[0], 13);
    EXPECT_GT(at[1], 16);
    // The button was never released before the stick went, so its last state is down.
    EXPECT_TRUE(in->is_joy_button_down(2)) << "held values stay after the stick is gone";
    EXPECT_EQ(in->get_joystick(), nullptr);
    // Twenty more frames run after the unplugging, so a message from each poll would show up here
    // as a larger number.
    EXPECT_EQ(log_lines_with("is gone"), 1);
    // Out-of-range buttons read the nearest one.
    EXPECT_EQ(in->is_joy_button_down(-3), in->is_joy_button_down(0));
    // 99 reads as button 4, the last of the five.
    EXPECT_EQ(in->is_joy_button_down(99), in->is_joy_button_down(4));
    EXPECT_FALSE(in->was_joy_button_pressed(-1));
}

TEST_F(GAME_RUN, the_cursor_is_read_in_back_buffer_pixels_after_the_window_is_resized)
{
    use_fake_device();
    KTINPUT_HANDLER* in = KTINPUT_HANDLER::get_instance();
    play(4, [&](int frame) {
        HWND g = game->get_hwnd();
        if (frame == 1) {
            RECT outer, client;
            ASSERT_TRUE(platform::get_window_rect(g, &outer));
            ASSERT_TRUE(platform::get_client_rect(g, &client));
            // The borders and the title bar belong to the outer size. They are added to the wanted
            // 512 by 384, so that the client area gets exactly that size.
            const int frame_w = (outer.right - outer.left) - client.right;
            const int frame_h = (outer.bottom - outer.top) - client.bottom;
            ASSERT_TRUE(platform::set_window_pos(g, 0, 0, 512 + frame_w, 384 + frame_h, SWP_NOMOVE | SWP_NOZORDER));
        }
        // A frame later than the resize, so that the position is meant for the new client area.
        if (frame == 2) { ASSERT_TRUE(platform::warp_cursor(g, 100, 50)); }
        if (frame == 4) {
            RECT client;
            ASSERT_TRUE(platform::get_client_rect(g, &client));
            // A window that did not take the size would make the expected coordinates wrong, so
            // the step stops here instead.
            ASSERT_EQ(client.right, 512);
            // The client position (100, 50) doubles to (200, 100): 512 by 384 window pixels stand
            // for a back buffer of 1024 by 768.
            EXPECT_EQ(in->get_cursor_x(), 200);
            EXPECT_EQ(in->get_cursor_y(), 100);
        }
    });
}

TEST_F(GAME_RUN, key_messages_with_any_wparam_use_its_low_byte)
{
    use_fake_device();
    KTINPUT_HANDLER* in = KTINPUT_HANDLER::get_instance();
    play(3, [&](int frame) {
        HWND g = game->get_hwnd();
        if (frame == 1) {
            // Only the low byte 0x51, 'Q', may be used as an index; the whole value would lie far
            // outside a table of 256 keys.
            platform::post_message(g, WM_KEYDOWN, static_cast<WPARAM>(0xFFFFFF00u) | 'Q', 0);
            platform::post_message(g, WM_KEYUP, ~static_cast<WPARAM>(0), 0);
        }
        if (frame == 3) {
            EXPECT_TRUE(in->is_key_down('Q'));
            // All bits set leave 255 as the low byte. The release counts as a press although no
            // key-down came before it.
            EXPECT_TRUE(in->was_key_pressed(255));
            EXPECT_FALSE(game->get_camera_move()->get_keys()['Q']) << "the mover takes codes up to 255 only";
        }
    });
}

TEST(KTINPUT_HANDLER_COUNTS, key_releases_stop_at_255_instead_of_wrapping)
{
    KTINPUT_HANDLER* in = KTINPUT_HANDLER::get_instance();
    // The handler is shared by the whole test program, so counts left by earlier tests are cleared
    // before this one begins.
    in->reset();
    LEVEL_LOADER::loading_finished.store(TRUE);
    // Releases alone are enough, since a press is counted on WM_KEYUP.
    for (int i = 0; i < 300; ++i) in->handle_message(nullptr, WM_KEYUP, VK_SPACE, 0);
    int n = 0;
    while (in->was_key_pressed(VK_SPACE)) ++n;
    // A byte that wrapped round would leave 300 - 256 = 44 presses; the count stays at its largest
    // value instead, and each call takes one.
    EXPECT_EQ(n, 255);
    // The flag is shared as well and goes back to FALSE, and the reset after it clears whatever
    // the messages left in the handler.
    LEVEL_LOADER::loading_finished.store(FALSE);
    in->reset();
}

}  // namespace
