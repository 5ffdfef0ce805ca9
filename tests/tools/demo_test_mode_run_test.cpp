// The built game run by a script in its test mode on the demo data, under the
// private Xvfb: the script's key and mouse lines reach the game through the
// window layer, the trace tells the level start, the script's lines, the menu
// that opened and the files written, at the frames the script gives; the
// automatic screenshots come with their frame, level and menu in the name;
// two runs give the same trace and the same pictures; a variable that does
// not read stops the game before it starts. The game takes the machine's
// single-instance lock, so the suite's name starts with GAME_LOCK.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "demo_data.h"
#include "foundation/file_ini.h"
#include "foundation/log_file.h"
#include "platform/image_codec.h"
#include "support/process_support.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

const std::string& demo_tree()
{
    static const std::string root = [] {
        const std::string folder = kt_test::make_temp_folder("scripttree");
        LOGFILE::redirect_for_tests((kt_test::make_temp_folder("scripttreelog") + "/LogFile.TxT").c_str());
        DEMO_TREE tree(folder.c_str());
        EXPECT_TRUE(write_demo_data(&tree, DEMO_OPTIONS()));
        return folder;
    }();
    return root;
}

// The main menu's level, its main menu open from the first frame: the
// pointer moved to the middle at frame 30, Escape at 40 (the main menu
// closes, then the quit menu opens), a shot of the quit menu 20 frames after
// it opened. The level has no pause menu to open.
constexpr const char* SCRIPT =
    "# the quit menu of the main menu\n"
    "level MainMenu 30 move 512 384\n"
    "level MainMenu 40 key Escape press\n"
    "menu QuitMenu 20 shot quit_open\n"
    "menu PauseMenu 1 key Return press\n";

struct SCRIPTED_RUN {
    std::string folder;
    int exit_code = -1;
    std::vector<std::string> trace;  // the run's folder written as "<run>"
    std::string stderr_text;
};

SCRIPTED_RUN run_script(const std::vector<std::string>& env, const char* script = SCRIPT)
{
    SCRIPTED_RUN run;
    run.folder = kt_test::make_temp_folder("scripted");
    fs::copy(demo_tree(), run.folder, fs::copy_options::recursive);
    kt_test::write_file(run.folder + "/script.txt", script);
    std::vector<std::string> add = {"KT_HEADLESS=1",
                                    "KT_TEST_FRAMES=200",
                                    "KT_TEST_SKIP_LOADING=1",
                                    "KT_TEST_STEP=1/30",
                                    "KT_TEST_INPUT=" + run.folder + "/script.txt",
                                    "KT_TEST_TRACE=" + run.folder + "/trace.txt",
                                    "KT_TEST_SHOT_DIR=" + run.folder + "/shots"};
    std::vector<std::string> drop = {"LP_NUM_THREADS"};
    for (const std::string& e : env) {
        // The case's value replaces the run's own and an inherited one.
        const std::string name = e.substr(0, e.find('=') + 1);
        std::erase_if(add, [&](const std::string& a) { return a.rfind(name, 0) == 0; });
        add.push_back(e);
        drop.push_back(name.substr(0, name.size() - 1));
    }
    const pid_t pid = kt_test::start_program({KT_GAME_PROGRAM, {}, run.folder, drop, add});
    run.exit_code = pid > 0 ? kt_test::wait_for_exit(pid, 240000) : -2;
    std::istringstream trace(kt_test::read_file(run.folder + "/trace.txt"));
    for (std::string line; std::getline(trace, line);) {
        for (size_t at; (at = line.find(run.folder)) != std::string::npos;) line.replace(at, run.folder.size(), "<run>");
        run.trace.push_back(line);
    }
    run.stderr_text = kt_test::read_file(run.folder + "/stderr.txt");
    return run;
}

std::set<std::string> shots_of(const SCRIPTED_RUN& run)
{
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(run.folder + "/shots", error)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

bool has_line(const SCRIPTED_RUN& run, const std::string& line)
{
    for (const std::string& l : run.trace) {
        if (l == line) return true;
    }
    return false;
}

class GAME_LOCK_ScriptedRun : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(kt_test::ensure_display()); }
};

TEST_F(GAME_LOCK_ScriptedRun, the_script_opens_the_quit_menu_and_the_trace_and_shots_tell_when)
{
    const SCRIPTED_RUN run = run_script({});
    ASSERT_EQ(run.exit_code, 0) << run.stderr_text;
    // The frame numbers as the script gives them. Escape at 40 closes the main
    // menu in its 0.3 s (ten frames of 1/30 s, the first past it), so the
    // quit menu is current from 51. The main menu's level does not stop its
    // clock for its menus: 60 frames of 1/30 s are 2 s.
    const std::vector<std::string> expected = {
        "0 level start MainMenu",
        "1 menu MainMenu",
        "30 input line 2",
        "40 input line 3",
        "51 menu QuitMenu",
        "60 time 2.0000 scroll 0.000 0.000 1.000",
        "71 input line 4",
        "71 file written <run>/shots/000072_MainMenu_quit_open.png",
        "119 file written <run>/shots/000120_MainMenu_level.png",
        "120 time 4.0000 scroll 0.000 0.000 1.000",
        "140 file written <run>/shots/000141_MainMenu_menu_QuitMenu.png",
        "180 time 6.0000 scroll 0.000 0.000 1.000",
        "200 frame budget spent",
        "200 level end MainMenu",
    };
    for (const std::string& line : expected) EXPECT_TRUE(has_line(run, line)) << "the trace lacks: " << line;
    EXPECT_FALSE(has_line(run, "input line 5")) << "no pause menu opened";
    // Lines come in the order of their frames.
    int last = -1;
    for (const std::string& line : run.trace) {
        const int frame = std::stoi(line);
        EXPECT_GE(frame, last) << line;
        last = frame;
    }
    EXPECT_EQ(shots_of(run), (std::set<std::string>{"000001_MainMenu_loading.png", "000072_MainMenu_quit_open.png",
                                                    "000120_MainMenu_level.png",
                                                    "000141_MainMenu_menu_QuitMenu.png"}));
    platform::IMAGE shot;
    ASSERT_TRUE(platform::decode_image_file((run.folder + "/shots/000120_MainMenu_level.png").c_str(), &shot));
    EXPECT_EQ(shot.width, 1024);
    EXPECT_EQ(shot.height, 768);
}

// A scripted click lands where a mouse click would: the menus read the cursor
// itself, so the script's click moves it there first. "EXIT", the main menu's
// last button, stands at (200, 590) at 1024x768.
TEST_F(GAME_LOCK_ScriptedRun, a_scripted_click_presses_the_menu_button_under_it)
{
    const SCRIPTED_RUN run = run_script({"KT_TEST_FRAMES=90"}, "menu MainMenu 30 click 200 590\n");
    ASSERT_EQ(run.exit_code, 0) << run.stderr_text;
    bool quit_menu = false;
    for (const std::string& line : run.trace) quit_menu = quit_menu || line.find(" menu QuitMenu") != std::string::npos;
    EXPECT_TRUE(quit_menu) << "the quit menu opened";
}

TEST_F(GAME_LOCK_ScriptedRun, two_runs_give_the_same_trace_and_pictures)
{
    const SCRIPTED_RUN first = run_script({"KT_TEST_SEED=4242"});
    const SCRIPTED_RUN second = run_script({"KT_TEST_SEED=4242"});
    ASSERT_EQ(first.exit_code, 0);
    ASSERT_EQ(second.exit_code, 0);
    EXPECT_EQ(first.trace, second.trace);
    ASSERT_EQ(shots_of(first), shots_of(second));
    for (const std::string& name : shots_of(first)) {
        EXPECT_EQ(kt_test::read_file(first.folder + "/shots/" + name), kt_test::read_file(second.folder + "/shots/" + name))
            << name;
    }
}

TEST_F(GAME_LOCK_ScriptedRun, a_variable_that_does_not_read_stops_the_game_with_2_and_a_line)
{
    const struct {
        std::string variable;
        const char* said;
    } cases[] = {
        {"KT_TEST_STEP=nan", "KT_TEST_STEP \"nan\" is not a step"},
        {"KT_TEST_SEED=-3", "KT_TEST_SEED \"-3\" is not a seed"},
        {"KT_TEST_INPUT=/nonexistent/script.txt", "KT_TEST_INPUT \"/nonexistent/script.txt\" is no file"},
        {"KT_TEST_TRACE=/proc/no/trace.txt", "KT_TEST_TRACE \"/proc/no/trace.txt\" cannot be written"},
        {"KT_TEST_SHOT_DIR=/proc/version", "KT_TEST_SHOT_DIR \"/proc/version\" is no folder"},
    };
    for (const auto& c : cases) {
        const SCRIPTED_RUN run = run_script({c.variable});
        EXPECT_EQ(run.exit_code, 2) << c.variable;
        EXPECT_NE(run.stderr_text.find(c.said), std::string::npos) << c.variable << ": " << run.stderr_text;
        EXPECT_TRUE(shots_of(run).empty()) << c.variable;
    }
    // A script line that does not read names its line.
    const SCRIPTED_RUN run = run_script({}, "level MainMenu 30 move 512\n");
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_NE(run.stderr_text.find("line 1: \"move\" takes x and y"), std::string::npos) << run.stderr_text;
}

}  // namespace
