/*
 * Calls the free helpers for files, input and programs and checks their answers against a
 * temporary folder, a live window's message queue and a program that exists or does not.
 */
#include <gtest/gtest.h>

#include "foundation/system_helpers.h"
#include "platform/system_window.h"
#include "support/test_support.h"

TEST(SystemHelpers, FileChecksUseGamePaths)
{
    std::string dir = kt_test::make_temp_folder("helpers");
    kt_test::write_file(dir + "/Game.ini", "12345");
    kt_test::SCOPED_CWD cwd(dir);
    // Game.ini is looked up by relative names in another case, so cwd has to stay in scope until
    // the last check.
    EXPECT_TRUE(file_exists("game.INI"));
    EXPECT_EQ(get_file_size("GAME.ini"), 5);
    EXPECT_FALSE(file_exists("Missing.ini"));
    EXPECT_EQ(get_file_size("Missing.ini"), 0);
    EXPECT_FALSE(file_exists(nullptr));
}

TEST(SystemHelpers, FlushDropsPendingInputAndWhatStandsBeforeIt)
{
    ASSERT_TRUE(kt_test::ensure_display());
    HWND h = platform::create_window("flush", 0, 0, 64, 64, 0, nullptr, nullptr, nullptr);
    ASSERT_NE(h, nullptr);
    MSG m;
    while (platform::peek_message(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    platform::post_message(h, WM_USER + 1, 0, 0);
    platform::post_message(h, WM_KEYDOWN, 'A', 0);
    platform::post_message(h, WM_LBUTTONDOWN, 0, 0);
    platform::post_message(h, WM_USER + 2, 0, 0);
    flush_input_messages();
    // The second user message was posted after the key and the click, so it stays; the first stood
    // before them and goes with them.
    ASSERT_TRUE(platform::peek_message(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER + 2);
    EXPECT_FALSE(platform::peek_message(&m, nullptr, 0, 0, PM_REMOVE));
    platform::destroy_window(h);
}

TEST(SystemHelpers, RunProgramWaitModes)
{
    EXPECT_FALSE(run_program("NoSuchProgram.exe", 2));
    EXPECT_TRUE(run_program("true", 1));
}
