// The test mode as the environment asks for it: a frame budget that reads, or
// a refusal, so that no run started by a script can go on forever.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "foundation/log_file.h"
#include "platform/system_messages.h"
#include "shell/game_test_mode.h"
#include "support/test_support.h"

namespace {

// Starts the test mode from environment variables and reads input scripts, holding the answers
// against tables of values that must be taken or refused. The fixture's enter() ends any running
// mode, redirects the log, sets or unsets the frame and screenshot variables, makes the call and
// returns the log text, so result, active state and logged line are judged together. Variables
// beside those two are set by the test around enter(). Environment, mode and log target belong to
// the whole process, so TearDown puts them back. The script tests work on strings in memory and
// need no fixture.
constexpr const char* OTHER_VARIABLES[] = {"KT_TEST_STEP", "KT_TEST_SEED", "KT_TEST_INPUT", "KT_TEST_TRACE",
                                           "KT_TEST_SHOT_DIR", "KT_TEST_SKIP_LOADING"};

class TEST_MODE_ENVIRONMENT : public ::testing::Test {
protected:
    void SetUp() override { log_path = kt_test::make_temp_folder("test_mode") + "/log.txt"; }
    void TearDown() override
    {
        // This also runs after a refused start, so leave() has to accept being called while no
        // mode is active.
        TEST_MODE::leave();
        ::unsetenv("KT_TEST_FRAMES");
        ::unsetenv("KT_TEST_SHOTS");
        // enter_from_environment() reads what the process holds, so a variable left set here would
        // change the outcome of the next test.
        for (const char* name : OTHER_VARIABLES) ::unsetenv(name);
        LOGFILE::redirect_for_tests("LogFile.TxT");
    }
    // The log of one call with the given variables (null: not set).
    std::string enter(const char* frames, const char* shots, TEST_MODE::ENVIRONMENT* result)
    {
        // The case before may have entered the mode; ending it first means that is_active() after
        // the call speaks for this call alone.
        TEST_MODE::leave();
        LOGFILE::redirect_for_tests(log_path.c_str());
        // Null unsets the variable, which is a different case from a variable set to an unusable
        // text: the first gives NOT_SET, the second REFUSED. The final 1 lets setenv() replace the
        // value of an earlier call.
        frames ? ::setenv("KT_TEST_FRAMES", frames, 1) : ::unsetenv("KT_TEST_FRAMES");
        shots ? ::setenv("KT_TEST_SHOTS", shots, 1) : ::unsetenv("KT_TEST_SHOTS");
        *result = TEST_MODE::enter_from_environment();
        // Read right after the call, possibly with the mode still active, so the lines must have
        // reached the file by the time the call returns.
        return kt_test::read_file(log_path);
    }
    std::string log_path;
};

// The budget is plain decimal digits from 1 to 100000000: signs, spaces and exponents are refused,
// while leading zeros do not matter, so 007 gives 7 frames. 4294967301 is 2^32 + 5 and would pass
// as 5 if it were cut to 32 bits; the row of 23 nines does not fit 64 bits either.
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
        // The mode is on after ENTERED and off after both other results.
        EXPECT_EQ(TEST_MODE::is_active(), c.result == E::ENTERED ? TRUE : FALSE) << name;
        EXPECT_NE(log.find(c.logged), std::string::npos) << name << ": " << log;
        if (c.result == E::REFUSED) {
            EXPECT_NE(log.find("the game does not start"), std::string::npos) << log;
        }
    }
}

// The budget is 12 frames, and a shot at frame 12 still counts while one at 13 does not. Faulty
// entries in the list are dropped one by one and the start goes on, unlike a faulty budget, which
// refuses it.
TEST_F(TEST_MODE_ENVIRONMENT, a_screenshot_after_the_last_frame_is_logged_by_name_and_left_out)
{
    TEST_MODE::ENVIRONMENT result;
    const std::string log = enter("12", "12:last.png,13:late.png,x:bad.png,0:zero.png", &result);
    EXPECT_EQ(result, TEST_MODE::ENVIRONMENT::ENTERED);
    EXPECT_NE(log.find("\"13:late.png\" comes after the frame budget of 12 frames"), std::string::npos) << log;
    EXPECT_NE(log.find("\"x:bad.png\" is not frame:file.png"), std::string::npos) << log;
    EXPECT_NE(log.find("\"0:zero.png\" is not frame:file.png"), std::string::npos) << log;
    // The good entry is not logged by name, so its file name must be absent.
    EXPECT_EQ(log.find("last.png"), std::string::npos) << log;
    // Four entries less the three left out make 1.
    EXPECT_NE(log.find("12 frames of 1/60 s, 1 screenshots"), std::string::npos) << log;
}

// Each variable beside the budget: what reads enters, the rest is refused
// with a line naming the variable and its value.
TEST_F(TEST_MODE_ENVIRONMENT, each_variable_beside_the_budget_reads_or_refuses_the_start)
{
    using E = TEST_MODE::ENVIRONMENT;
    const std::string folder = kt_test::make_temp_folder("test_mode_vars");
    kt_test::write_file(folder + "/script.txt", "level Desert00 10 key Return press\n");
    kt_test::write_file(folder + "/broken.txt", "level Desert00 10 jump\n");
    // The explicit length of 23 counts the 22 characters of the line and the zero byte after them;
    // without it the string would end before the zero and the file would be an ordinary good
    // script.
    kt_test::write_file(folder + "/zero.txt", std::string("level A 1 key A press\n\0", 23));
    kt_test::write_file(folder + "/a_file", "");
    const std::string long_name(5000, 'x');
    // A step of 0.02 is logged as 1/50, being one over a whole number; 0.015 is not (about
    // 1/66.67) and stays a decimal. Seeds span the unsigned 32-bit range: 0 and 4294967295 enter,
    // 4294967296 is refused.
    const struct {
        const char* variable;
        std::string value;
        E result;
        std::string logged;
    } cases[] = {
        {"KT_TEST_STEP", "0.02", E::ENTERED, "5 frames of 1/50 s"},
        {"KT_TEST_STEP", "1/30", E::ENTERED, "5 frames of 1/30 s"},
        {"KT_TEST_STEP", "0.015", E::ENTERED, "5 frames of 0.015 s"},
        {"KT_TEST_STEP", "0", E::REFUSED, "KT_TEST_STEP \"0\" is not a step"},
        {"KT_TEST_STEP", "-0.02", E::REFUSED, "KT_TEST_STEP \"-0.02\" is not a step"},
        {"KT_TEST_STEP", "nan", E::REFUSED, "KT_TEST_STEP \"nan\""},
        {"KT_TEST_STEP", "inf", E::REFUSED, "KT_TEST_STEP \"inf\""},
        {"KT_TEST_STEP", "1e-2", E::REFUSED, "KT_TEST_STEP \"1e-2\""},
        {"KT_TEST_STEP", "2", E::REFUSED, "KT_TEST_STEP \"2\""},
        {"KT_TEST_STEP", "1/0", E::REFUSED, "KT_TEST_STEP \"1/0\""},
        {"KT_TEST_STEP", "2/60", E::REFUSED, "KT_TEST_STEP \"2/60\""},
        {"KT_TEST_STEP", "", E::REFUSED, "KT_TEST_STEP \"\""},
        {"KT_TEST_SEED", "0", E::ENTERED, "seed 0,"},
        {"KT_TEST_SEED", "4294967295", E::ENTERED, "seed 4294967295,"},
        {"KT_TEST_SEED", "4294967296", E::REFUSED, "KT_TEST_SEED \"4294967296\" is not a seed"},
        {"KT_TEST_SEED", "-1", E::REFUSED, "KT_TEST_SEED \"-1\""},
        {"KT_TEST_SEED", "12 ", E::REFUSED, "KT_TEST_SEED \"12 \""},
        {"KT_TEST_SEED", "", E::REFUSED, "KT_TEST_SEED \"\""},
        {"KT_TEST_INPUT", folder + "/script.txt", E::ENTERED, "1 input lines"},
        {"KT_TEST_INPUT", folder + "/missing.txt", E::REFUSED, "missing.txt\" is no file that can be read"},
        {"KT_TEST_INPUT", folder, E::REFUSED, "is no file that can be read"},
        {"KT_TEST_INPUT", folder + "/broken.txt", E::REFUSED, "line 1: \"jump\" is no action"},
        {"KT_TEST_INPUT", folder + "/zero.txt", E::REFUSED, "holds a zero byte"},
        {"KT_TEST_INPUT", "", E::REFUSED, "KT_TEST_INPUT \"\" is no file"},
        {"KT_TEST_TRACE", folder + "/trace.txt", E::ENTERED, "trace " + folder + "/trace.txt"},
        {"KT_TEST_TRACE", folder + "/no/such/folder/trace.txt", E::REFUSED, "trace.txt\" cannot be written"},
        {"KT_TEST_TRACE", folder, E::REFUSED, "cannot be written"},
        {"KT_TEST_TRACE", "", E::REFUSED, "KT_TEST_TRACE \"\" cannot be written"},
        {"KT_TEST_SHOT_DIR", folder + "/shots/deeper", E::ENTERED, "screenshots into " + folder + "/shots/deeper"},
        {"KT_TEST_SHOT_DIR", folder + "/a_file", E::REFUSED, "a_file\" is no folder that can be made"},
        {"KT_TEST_SHOT_DIR", folder + "/a_file/below", E::REFUSED, "is no folder that can be made"},
        {"KT_TEST_SHOT_DIR", "", E::REFUSED, "KT_TEST_SHOT_DIR \"\""},
        {"KT_TEST_SKIP_LOADING", "1", E::ENTERED, "5 frames of 1/60 s"},
        {"KT_TEST_SKIP_LOADING", "yes", E::REFUSED, "KT_TEST_SKIP_LOADING \"yes\" is neither 0 nor 1"},
        // A value too long for the line is cut in it, never overruns it.
        {"KT_TEST_SEED", long_name, E::REFUSED, "is not a seed"},
    };
    for (const auto& c : cases) {
        // The value is cut to 60 characters for the failure messages alone; the 5000-character one
        // is still set in full.
        const std::string name = std::string(c.variable) + "=" + c.value.substr(0, 60);
        ::setenv(c.variable, c.value.c_str(), 1);
        E result = E::NOT_SET;
        // The budget of 5 is good in itself, so a refusal here comes from c.variable.
        const std::string log = enter("5", nullptr, &result);
        ::unsetenv(c.variable);
        EXPECT_EQ(result, c.result) << name << ": " << log;
        // One bad variable keeps the mode off even though the frame budget beside it reads.
        EXPECT_EQ(TEST_MODE::is_active(), c.result == E::ENTERED ? TRUE : FALSE) << name;
        EXPECT_NE(log.find(c.logged), std::string::npos) << name << ": " << log;
        if (c.result == E::REFUSED) {
            EXPECT_NE(log.find("the game does not start"), std::string::npos) << log;
        }
    }
}

TEST(TEST_MODE_SCRIPT, its_lines_read_into_triggers_and_actions)
{
    using L = TEST_MODE::INPUT_LINE;
    const std::string text =
        "# a comment, then a blank line\n"
        "\n"
        "menu MainMenu 30 click 412 300\r\n"
        "level Desert00#2 0 key LShift down\n"
        "level Desert00 120 key F12 up\n"
        "menu ResultsMenu 5 type AB C\n"
        "menu HighScoreMenu 1 button right down 0 32767\n"
        "level Credits 7 move 1 2\n"
        "level Credits 8 shot pause_open\n"
        "menu PauseMenu 9 key a press\n";
    std::vector<L> lines;
    std::string error;
    ASSERT_TRUE(TEST_MODE::read_input_script(text, &lines, &error)) << error;
    // The comment and the blank line yield nothing, so ten text lines give eight. The ASSERT also
    // keeps expected[i] below from being read past its eight rows.
    ASSERT_EQ(lines.size(), 8u);
    // What a line leaves out has a fixed default: occurrence 0 without a count after #, button 1,
    // coordinates 0. Right is button 3, the inner space of AB C is kept, a lower-case key a reads
    // as 'A', and the carriage return before a line end is dropped.
    const struct {
        L::TRIGGER trigger;
        const char* name;
        int occurrence, frames;
        L::ACTION action;
        int key;
        const char* text;
        int button, x, y, line;
    } expected[] = {
        {L::MENU_CURRENT, "MainMenu", 0, 30, L::CLICK, 0, "", 1, 412, 300, 3},
        {L::LEVEL_START, "Desert00", 2, 0, L::KEY_DOWN, VK_LSHIFT, "", 1, 0, 0, 4},
        {L::LEVEL_START, "Desert00", 0, 120, L::KEY_UP, VK_F12, "", 1, 0, 0, 5},
        {L::MENU_CURRENT, "ResultsMenu", 0, 5, L::TYPE, 0, "AB C", 1, 0, 0, 6},
        {L::MENU_CURRENT, "HighScoreMenu", 0, 1, L::BUTTON_DOWN, 0, "", 3, 0, 32767, 7},
        {L::LEVEL_START, "Credits", 0, 7, L::MOVE, 0, "", 1, 1, 2, 8},
        {L::LEVEL_START, "Credits", 0, 8, L::SHOT, 0, "pause_open", 1, 0, 0, 9},
        {L::MENU_CURRENT, "PauseMenu", 0, 9, L::KEY_PRESS, 'A', "", 1, 0, 0, 10},
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        const L& l = lines[i];
        const auto& e = expected[i];
        EXPECT_EQ(l.trigger, e.trigger) << i;
        EXPECT_EQ(l.name, e.name) << i;
        EXPECT_EQ(l.occurrence, e.occurrence) << i;
        EXPECT_EQ(l.frames, e.frames) << i;
        EXPECT_EQ(l.action, e.action) << i;
        // The key is compared just for key actions; for the others the table's 0 means that it is
        // not checked.
        if (e.key) {
            EXPECT_EQ(l.key, e.key) << i;
        }
        EXPECT_EQ(l.text, e.text) << i;
        EXPECT_EQ(l.button, e.button) << i;
        EXPECT_EQ(l.x, e.x) << i;
        EXPECT_EQ(l.y, e.y) << i;
        EXPECT_EQ(l.line_number, e.line) << i;
    }
}

TEST(TEST_MODE_SCRIPT, a_line_that_does_not_read_names_its_number_and_fault)
{
    // Frame counts in a script may be 0, as the test above shows, but not negative, fractional or
    // above 100000000. A coordinate of 32767 reads there and 40000 is refused here; a count after
    // # starts from 1.
    const struct {
        const char* line;
        const char* error;
    } cases[] = {
        {"screen X 1 click 1 1", "line 2: \"screen\" is neither"},
        {"menu MainMenu 30", "line 2: a line is:"},
        {"menu MainMenu -1 click 1 1", "\"-1\" is not a frame count"},
        {"menu MainMenu 100000001 click 1 1", "is not a frame count"},
        {"menu MainMenu 1.5 click 1 1", "\"1.5\" is not a frame count"},
        {"menu MainMenu#0 1 click 1 1", "has no count from 1"},
        {"menu MainMenu#x 1 click 1 1", "has no count from 1"},
        {"menu # 1 click 1 1", "has no count from 1"},
        {"menu MainMenu 1 click 1", "\"click\" takes x and y"},
        {"menu MainMenu 1 click -4 1", "\"click\" takes x and y"},
        {"menu MainMenu 1 click 40000 1", "\"click\" takes x and y"},
        {"menu MainMenu 1 move 1 2 3", "\"move\" takes x and y"},
        {"menu MainMenu 1 key Hyper press", "\"Hyper\" is no key name"},
        {"menu MainMenu 1 key F13 press", "\"F13\" is no key name"},
        {"menu MainMenu 1 key F0 press", "\"F0\" is no key name"},
        {"menu MainMenu 1 key A hold", "\"hold\" is not down, up or press"},
        {"menu MainMenu 1 key A", "\"key\" takes a key"},
        {"menu MainMenu 1 type", "\"type\" takes the text"},
        {"menu MainMenu 1 button left sideways 1 1", "\"button\" takes left, middle or right"},
        {"menu MainMenu 1 button thumb down 1 1", "\"button\" takes left"},
        {"menu MainMenu 1 shot", "\"shot\" takes a name"},
        {"menu MainMenu 1 explode", "\"explode\" is no action"},
    };
    for (const auto& c : cases) {
        std::vector<TEST_MODE::INPUT_LINE> lines;
        std::string error;
        EXPECT_FALSE(TEST_MODE::read_input_script(std::string("level A 1 key A press\n") + c.line + "\n", &lines, &error))
            << c.line;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.line << ": " << error;
    }
    // A long type text and a long name are refused, never cut silently.
    std::vector<TEST_MODE::INPUT_LINE> lines;
    std::string error;
    // Apart from their length both scripts are well formed, so the length alone makes them fail.
    EXPECT_FALSE(TEST_MODE::read_input_script("menu M 1 type " + std::string(300, 'a') + "\n", &lines, &error));
    EXPECT_FALSE(TEST_MODE::read_input_script("menu " + std::string(300, 'm') + " 1 key A press\n", &lines, &error));
}

}  // namespace
