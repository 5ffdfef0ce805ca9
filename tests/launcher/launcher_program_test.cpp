// The launcher as a program: started without a display, and clicked on the
// screen as a player would.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "launcher/launcher_fixture.h"
#include "support/process_support.h"
#include "support/test_support.h"
#include "platform/x_test_input.h"

namespace {

pid_t start(const std::string& program, const std::string& folder, const std::vector<std::string>& drop,
            const std::vector<std::string>& add)
{
    return kt_test::start_program({program, {}, folder, drop, add});
}

int wait_for(pid_t pid, int timeout_ms) { return kt_test::wait_for_exit(pid, timeout_ms); }

int lines_of(const std::string& text)
{
    int n = 0;
    for (char c : text) {
        n += c == '\n';
    }
    return n;
}

}  // namespace

TEST(LauncherProgram, WithoutADisplayItLogsOneLineAndEndsWithZero)
{
    std::string folder = kt_test::make_temp_folder("launcher_nodisplay");
    pid_t pid = start(KT_LAUNCHER_PROGRAM, folder, {"DISPLAY", "WAYLAND_DISPLAY"}, {});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(wait_for(pid, 20000), 0);
    std::string log = kt_test::read_file(folder + "/LogFile.TxT");
    EXPECT_EQ(lines_of(log), 1) << log;
    EXPECT_NE(log.find("display"), std::string::npos) << log;
    EXPECT_NE(kt_test::read_file(folder + "/stderr.txt").find("Error"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(folder + "/Game.ini"));
}

TEST(LauncherProgram, APlayerTicksShadowsAndStartsTheGameFromTheDialogOnTheScreen)
{
    ASSERT_TRUE(kt_test::ensure_display());
    std::string folder = kt_test::make_temp_folder("launcher_screen");
    // The launcher starts the game that lies beside it.
    std::string program = folder + "/KorvanTideConfig";
    std::filesystem::copy_file(KT_LAUNCHER_PROGRAM, program);
    kt_test::write_file(folder + "/Korvantide", "#!/bin/sh\ncat Game.ini > started.tmp && mv started.tmp started.txt\n");
    ASSERT_EQ(chmod((folder + "/Korvantide").c_str(), 0755), 0);

    pid_t pid = start(program, folder, {}, {"NO_AT_BRIDGE=1", "GDK_BACKEND=x11"});
    ASSERT_GT(pid, 0);
    RECT window;
    if (!platform::find_x_window("Korvantide- Optionen", &window, 15000)) {
        wait_for(pid, 0);
        FAIL() << "the dialog did not appear: " << kt_test::read_file(folder + "/stderr.txt");
    }
    EXPECT_EQ(window.right - window.left, 636);
    EXPECT_EQ(window.bottom - window.top, 419);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    POINT shadows = kt_test::control_centre_on_screen(IDC_SHADOWS, window);
    POINT start_button = kt_test::control_centre_on_screen(IDC_START, window);
    ASSERT_TRUE(platform::x_click(shadows.x - 30, shadows.y));  // on the box, left of the middle of its label
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(platform::x_click(start_button.x, start_button.y));
    EXPECT_EQ(wait_for(pid, 15000), 0) << kt_test::read_file(folder + "/stderr.txt");

    std::string seen;
    for (int i = 0; i < 500 && seen.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        seen = kt_test::read_file(folder + "/started.txt");
    }
    EXPECT_NE(seen.find("Shadows=Yes"), std::string::npos) << "the game found: " << seen;
    EXPECT_NE(seen.find("XRes=800"), std::string::npos) << seen;
    EXPECT_EQ(seen, kt_test::read_file(folder + "/Game.ini"));
}
