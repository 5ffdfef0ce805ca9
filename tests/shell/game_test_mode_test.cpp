// The test mode as the environment asks for it: a frame budget that reads, or
// a refusal, so that no run started by a script can go on forever.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "foundation/log_file.h"
#include "shell/game_test_mode.h"
#include "support/test_support.h"

namespace {

class TEST_MODE_ENVIRONMENT : public ::testing::Test {
protected:
    void SetUp() override { log_path = kt_test::make_temp_folder("test_mode") + "/log.txt"; }
    void TearDown() override
    {
        TEST_MODE::leave();
        ::unsetenv("KT_TEST_FRAMES");
        ::unsetenv("KT_TEST_SHOTS");
        LOGFILE::redirect_for_tests("LogFile.TxT");
    }
    // The log of one call with the given variables (null: not set).
    std::string enter(const char* frames, const char* shots, TEST_MODE::ENVIRONMENT* result)
    {
        TEST_MODE::leave();
        LOGFILE::redirect_for_tests(log_path.c_str());
        frames ? ::setenv("KT_TEST_FRAMES", frames, 1) : ::unsetenv("KT_TEST_FRAMES");
        shots ? ::setenv("KT_TEST_SHOTS", shots, 1) : ::unsetenv("KT_TEST_SHOTS");
        *result = TEST_MODE::enter_from_environment();
        return kt_test::read_file(log_path);
    }
    std::string log_path;
};

TEST_F(TEST_MODE_ENVIRONMENT, a_frame_count_enters_the_test_mode_and_anything_else_set_is_refused)
{
    using E = TEST_MODE::ENVIRONMENT;
    const struct {
        const char* frames;
        E result;
        const char* logged;
    } cases[] = {
        {nullptr, E::NOT_SET, ""},
        {"5", E::ENTERED, "test mode: 5 frames of 1/60 s"},
        {"007", E::ENTERED, "test mode: 7 frames of 1/60 s"},
        {"100000000", E::ENTERED, "test mode: 100000000 frames"},
        {"0", E::REFUSED, "KT_TEST_FRAMES \"0\" is not a frame count from 1 to 100000000"},
        {"60 ", E::REFUSED, "KT_TEST_FRAMES \"60 \" is not a frame count"},
        {" 60", E::REFUSED, "KT_TEST_FRAMES \" 60\" is not a frame count"},
        {"1e3", E::REFUSED, "KT_TEST_FRAMES \"1e3\" is not a frame count"},
        {"-5", E::REFUSED, "KT_TEST_FRAMES \"-5\" is not a frame count"},
        {"+5", E::REFUSED, "KT_TEST_FRAMES \"+5\" is not a frame count"},
        {"", E::REFUSED, "KT_TEST_FRAMES \"\" is not a frame count"},
        {"100000001", E::REFUSED, "KT_TEST_FRAMES \"100000001\" is not a frame count"},
        {"4294967301", E::REFUSED, "KT_TEST_FRAMES \"4294967301\" is not a frame count"},
        {"99999999999999999999999", E::REFUSED, "is not a frame count"},
    };
    for (const auto& c : cases) {
        const char* name = c.frames ? c.frames : "(not set)";
        E result = E::NOT_SET;
        const std::string log = enter(c.frames, nullptr, &result);
        EXPECT_EQ(result, c.result) << name;
        EXPECT_EQ(TEST_MODE::is_active(), c.result == E::ENTERED ? TRUE : FALSE) << name;
        EXPECT_NE(log.find(c.logged), std::string::npos) << name << ": " << log;
        if (c.result == E::REFUSED) {
            EXPECT_NE(log.find("the game does not start"), std::string::npos) << log;
        }
    }
}

TEST_F(TEST_MODE_ENVIRONMENT, a_screenshot_after_the_last_frame_is_logged_by_name_and_left_out)
{
    TEST_MODE::ENVIRONMENT result;
    const std::string log = enter("12", "12:last.png,13:late.png,x:bad.png,0:zero.png", &result);
    EXPECT_EQ(result, TEST_MODE::ENVIRONMENT::ENTERED);
    EXPECT_NE(log.find("\"13:late.png\" comes after the frame budget of 12 frames"), std::string::npos) << log;
    EXPECT_NE(log.find("\"x:bad.png\" is not frame:file.png"), std::string::npos) << log;
    EXPECT_NE(log.find("\"0:zero.png\" is not frame:file.png"), std::string::npos) << log;
    EXPECT_EQ(log.find("last.png"), std::string::npos) << log;
    EXPECT_NE(log.find("12 frames of 1/60 s, 1 screenshots"), std::string::npos) << log;
}

}  // namespace
