// The launcher as a program: started without a display, and clicked on the
// screen as a player would.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "launcher/launcher_resources.h"
#include "support/test_support.h"
#include "platform/x_test_input.h"

extern char** environ;

namespace {

// Starts `program` in `folder` with the environment of the test, less the
// names in `drop` and plus the entries in `add`; standard error goes to
// folder/stderr.txt. Answers the process id, or -1.
pid_t start(const std::string& program, const std::string& folder, const std::vector<std::string>& drop,
            const std::vector<std::string>& add)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        bool dropped = false;
        for (const auto& d : drop) {
            dropped = dropped || entry.rfind(d + "=", 0) == 0;
        }
        if (!dropped) {
            env.push_back(entry);
        }
    }
    env.insert(env.end(), add.begin(), add.end());
    std::vector<char*> envp;
    for (auto& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    std::string arg0 = program;
    char* argv[] = {arg0.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, 2, (folder + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = -1;
    int err = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return err == 0 ? pid : -1;
}

// The exit code, or -1 when the process did not end in time (it is then stopped).
int wait_for(pid_t pid, int timeout_ms)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGTERM);
    waitpid(pid, &status, 0);
    return -1;
}

int lines_of(const std::string& text)
{
    int n = 0;
    for (char c : text) {
        n += c == '\n';
    }
    return n;
}

// The centre of a control of the settings dialog on the screen.
POINT centre_of(int id, const RECT& client)
{
    const platform::DIALOG_TEMPLATE* tpl = find_dialog_template(IDD_OPTIONS);
    for (int i = 0; i < tpl->control_count; ++i) {
        if (tpl->controls[i].id == id) {
            RECT r = platform::control_rect_pixels(tpl->controls[i]);
            return POINT{client.left + (r.left + r.right) / 2, client.top + (r.top + r.bottom) / 2};
        }
    }
    return POINT{-1, -1};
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
    POINT shadows = centre_of(IDC_SHADOWS, window);
    POINT start_button = centre_of(IDC_START, window);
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
