/*
 * Exercises the joystick wrapper on virtual devices that the platform layer attaches, so no
 * hardware is needed. A test sets raw axes, buttons and hats on the device, then calls update()
 * and reads the converted state. The first update after create(), or after the window regains
 * focus, only acquires the device and answers false; data comes with the next one. Devices are
 * process-wide, so the tests that attach one detach it again, and the test without a joystick
 * relies on that.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/joystick.h"
#include "foundation/log_file.h"
#include "platform/system_joystick.h"
#include "platform/system_window.h"
#include "support/test_support.h"

namespace {

class Joystick : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The platform side has to be up before a test can count or attach devices. The log goes
        // to a folder of its own so that its text can be searched.
        ASSERT_TRUE(platform::joystick_init());
        dir = kt_test::make_temp_folder("joy");
        LOGFILE::redirect_for_tests((dir + "/LogFile.TxT").c_str());
    }
    std::string log() { return kt_test::read_file(dir + "/LogFile.TxT"); }
    std::string dir;
};

}  // namespace

TEST_F(Joystick, NoJoystickIsNotAnError)
{
    ASSERT_EQ(platform::joystick_count(), 0) << "the test machine has a joystick";
    // With no device, create() and update() both answer false, yet the getters can still be called
    // and give a centred stick with no button down.
    JOYSTICK joy;
    EXPECT_FALSE(joy.create(nullptr));
    EXPECT_FALSE(joy.update());
    EXPECT_EQ(joy.get_x(), 0);
    EXPECT_FALSE(joy.is_button_down(0));
    EXPECT_NE(log().find("no joystick"), std::string::npos);
}

TEST_F(Joystick, ReadsTheFirstDeviceInTheGamesUnits)
{
    int index = platform::joystick_attach_virtual(6, 4, 1);
    ASSERT_GE(index, 0);
    // The two ends of the raw range and its middle, which should come out as -1000, 1000 and 0.
    platform::joystick_set_virtual_axis(index, 0, -32768);
    platform::joystick_set_virtual_axis(index, 1, 32767);
    platform::joystick_set_virtual_axis(index, 2, 0);
    platform::joystick_set_virtual_button(index, 2, true);
    platform::joystick_set_virtual_hat(index, 0, platform::JOY_HAT_RIGHT | platform::JOY_HAT_UP);

    JOYSTICK joy;
    ASSERT_TRUE(joy.create(nullptr));
    EXPECT_FALSE(joy.update()) << "the first update acquires";
    ASSERT_TRUE(joy.update());
    EXPECT_EQ(joy.get_x(), -1000);
    EXPECT_EQ(joy.get_y(), 1000);
    EXPECT_EQ(joy.get_z(), 0);
    EXPECT_EQ(joy.get_state().buttons[2], 0x80);
    EXPECT_TRUE(joy.is_button_down(2));
    // Button numbers wrap at 128, so 130 reads button 2.
    EXPECT_TRUE(joy.is_button_down(2 + 128));
    EXPECT_FALSE(joy.is_button_down(0));
    // Up and right together are 45 degrees, given in hundredths. The device has one hat, so asking
    // for a second gives the same value as a centred hat.
    EXPECT_EQ(joy.get_pov(0), 4500u);
    EXPECT_EQ(joy.get_pov(1), 0xFFFFFFFFu);

    // Unplugged: a log line, no crash, the last state stays.
    ASSERT_TRUE(platform::joystick_detach_virtual(index));
    // Two updates in a row show that a lost device keeps failing and that the repeat does not
    // clear the kept state either.
    EXPECT_FALSE(joy.update());
    EXPECT_FALSE(joy.update());
    EXPECT_EQ(joy.get_x(), -1000);
    EXPECT_TRUE(joy.is_button_down(2));
    EXPECT_NE(log().find("is gone"), std::string::npos);
}

TEST(JoystickAxis, RawValuesScaleToPlusMinusThousand)
{
    const struct {
        // The two sides are not symmetric, as 32767 must still reach the full 1000: 32767 * 1000 /
        // 32768 is 999.97 and would be truncated to 999.
        int raw;
        LONG scaled;
    } cases[] = {{-32768, -1000}, {-16384, -500}, {0, 0}, {16384, 500}, {32767, 1000}};
    for (const auto& c : cases) {
        EXPECT_EQ(JOYSTICK::scale_axis(c.raw), c.scaled) << c.raw;
    }
}

TEST_F(Joystick, HatDirectionsAreHundredthsOfADegreeClockwiseFromUp)
{
    int index = platform::joystick_attach_virtual(2, 1, 1);
    ASSERT_GE(index, 0);
    JOYSTICK joy;
    ASSERT_TRUE(joy.create(nullptr));
    // Only acquires the device; without it the first case below would fail its assertion on
    // update().
    joy.update();
    using namespace platform;
    // Starting at up, the cases go round clockwise in steps of 4500. Up itself is 0, so a centred
    // hat needs a value outside the circle, 0xFFFFFFFF.
    const struct {
        int bits;
        DWORD pov;
    } cases[] = {
        {0, 0xFFFFFFFFu},
        {JOY_HAT_UP, 0},
        {JOY_HAT_UP | JOY_HAT_RIGHT, 4500},
        {JOY_HAT_RIGHT, 9000},
        {JOY_HAT_DOWN | JOY_HAT_RIGHT, 13500},
        {JOY_HAT_DOWN, 18000},
        {JOY_HAT_DOWN | JOY_HAT_LEFT, 22500},
        {JOY_HAT_LEFT, 27000},
        {JOY_HAT_UP | JOY_HAT_LEFT, 31500},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(joystick_set_virtual_hat(index, 0, c.bits));
        ASSERT_TRUE(joy.update());
        EXPECT_EQ(joy.get_pov(0), c.pov) << "hat bits " << c.bits;
    }
    joy.destroy();
    EXPECT_TRUE(joystick_detach_virtual(index));
}

TEST_F(Joystick, AWindowInTheBackgroundKeepsTheLastStateUntilItIsBack)
{
    ASSERT_TRUE(kt_test::ensure_display());
    HWND h = platform::create_window("joy", 0, 0, 64, 64, 0, nullptr, nullptr, nullptr);
    ASSERT_NE(h, nullptr);
    // Runs the message queue dry, which lets an injected focus change arrive before the joystick
    // is asked again.
    auto pump = [] {
        MSG m;
        while (platform::peek_message(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
    };
    int index = platform::joystick_attach_virtual(2, 2, 0);
    ASSERT_GE(index, 0);
    platform::joystick_set_virtual_axis(index, 0, 32767);
    JOYSTICK joy;
    // The stick is tied to a real window here, unlike in the other tests, since focus is what
    // decides whether it may be read.
    ASSERT_TRUE(joy.create(h));
    joy.update();
    ASSERT_TRUE(joy.update());
    EXPECT_EQ(joy.get_x(), 1000);

    platform::inject_focus(h, false);
    pump();
    // The device changes while the window is in the background. The old 1000 must stay, and the
    // new -32768 must show up once the window is back, without a further movement.
    platform::joystick_set_virtual_axis(index, 0, -32768);
    platform::joystick_set_virtual_button(index, 1, true);
    EXPECT_FALSE(joy.update());
    EXPECT_EQ(joy.get_x(), 1000) << "moves made while the game is in the background are not seen";
    EXPECT_FALSE(joy.is_button_down(1));

    platform::inject_focus(h, true);
    pump();
    EXPECT_FALSE(joy.update()) << "back in front, the stick is taken again first";
    ASSERT_TRUE(joy.update());
    EXPECT_EQ(joy.get_x(), -1000);
    EXPECT_TRUE(joy.is_button_down(1));
    // The wrapper lets go of the device before the device is detached, and the window it was
    // created with goes last.
    joy.destroy();
    EXPECT_TRUE(platform::joystick_detach_virtual(index));
    platform::destroy_window(h);
}
