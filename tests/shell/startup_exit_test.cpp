// The program's start-up and exit, watched in a child process: the table of
// program-wide objects is built before main, the singletons go at exit in the
// reverse order of their first use, then the table in reverse. The run that
// meets the game's lock starts the game's entry, so the suite takes the lock.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "world/landscape.h"
#include "support/process_support.h"
#include "support/test_support.h"

namespace {

using LINES = std::vector<std::string>;

// Order matters: start-up is expected to print these names from first to last, each after "built
// ", and exit to print them bare from last to first. An object added to the program-wide table
// needs its entry here at its build position, and both expectations follow.
const LINES TABLE = {"ACTOR::PLINK pool",   "COCKPIT::UPGRADE pool",        "LANDSCAPE::ENEMY::DEF_ENL list",
                     "LANDSCAPE::ENEMY::DEF_ENL fallback", "AVOID_IMPACT_ON_LSE prefixes", "random generator",
                     "PS2::PNORMAL pool",   "PS2::PROTATING pool",          "ACTION::AC_LOOPSOUND list"};

LINES built_then_main()
{
    LINES lines;
    for (const std::string& step : TABLE) lines.push_back("built " + step);
    lines.push_back("main");
    return lines;
}

LINES table_in_reverse() { return LINES(TABLE.rbegin(), TABLE.rend()); }

LINES operator+(LINES a, const LINES& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// `code` is -2 when the child could not be started, which no test accepts, since each expects 0.
struct RUN {
    int code;
    LINES lines;
    std::string err;
};

RUN run_probe(const std::string& folder, const LINES& args)
{
    pid_t pid = kt_test::start_program({KT_STARTUP_PROBE, args, folder, {}, {"KT_HEADLESS=1"}, "out.txt"});
    // Braced initialisers run left to right, so the wait for the child ends before stderr.txt is
    // read; separate function arguments would not promise that order.
    RUN run{pid > 0 ? kt_test::wait_for_exit(pid, 60000) : -2, {}, kt_test::read_file(folder + "/stderr.txt")};
    std::istringstream out(kt_test::read_file(folder + "/out.txt"));
    for (std::string line; std::getline(out, line);) run.lines.push_back(line);
    return run;
}

TEST(GAME_LOCK_STARTUP, singletons_go_in_the_reverse_order_of_their_first_use_then_the_table_in_reverse)
{
    // The first case yields five names from four uses, because the renderer is never named there.
    // The second names it before the level, so `gone` is the plain reverse of `use`.
    const struct {
        LINES use;
        LINES gone;
    } cases[] = {
        {{"WINAPI_APP", "GAME", "SOUND_MNGR", "LEVEL"},
         // The level touches the renderer as it is built, so the renderer outlives it.
         {"LEVEL", "D3D_RENDERER", "SOUND_MNGR", "GAME", "WINAPI_APP"}},
        {{"SOUND_MNGR", "D3D_RENDERER", "LEVEL", "WINAPI_APP", "GAME"},
         {"GAME", "WINAPI_APP", "LEVEL", "D3D_RENDERER", "SOUND_MNGR"}},
    };
    for (const auto& c : cases) {
        const std::string folder = kt_test::make_temp_folder("exit_order");
        RUN run = run_probe(folder, LINES{"use"} + c.use);
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(run.lines, built_then_main() + c.gone + table_in_reverse()) << ::testing::PrintToString(c.use);
        // A sanitizer can print a report and still let the process exit with 0, so the exit code
        // alone would not show it.
        EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("runtime error"), std::string::npos) << run.err;
    }
}

TEST(GAME_LOCK_STARTUP, a_run_that_ends_at_the_single_instance_check_destroys_only_the_table)
{
    ASSERT_TRUE(kt_test::ensure_display());
    const std::string folder = kt_test::make_temp_folder("exit_locked");
    // The holder prints to its own file, because run_probe uses out.txt in the same folder.
    pid_t holder = kt_test::start_program({KT_STARTUP_PROBE, {"hold-lock"}, folder, {}, {}, "holder.txt"});
    ASSERT_GT(holder, 0);
    // Polls for up to 5 seconds (500 times 10 ms). The probe must not start before the lock is
    // held, or its entry would go past the instance check.
    for (int i = 0; i < 500 && kt_test::read_file(folder + "/holder.txt").find("locked") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    RUN run = run_probe(folder, {"entry"});
    // The holder has to outlive the probe's run. It is killed and reaped before the expectations,
    // so a failed one leaves no process behind.
    kill(holder, SIGKILL);
    kt_test::wait_for_exit(holder, 5000);
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.lines, built_then_main() + table_in_reverse());
}

TEST(GAME_LOCK_STARTUP, a_fatal_error_ends_the_process_without_any_exit_handler)
{
    const std::string folder = kt_test::make_temp_folder("exit_fatal");
    RUN run = run_probe(folder, {"fatal", "WINAPI_APP", "GAME"});
    EXPECT_EQ(run.code, 0) << run.err;
    // The output stops at "main": neither the two singletons used nor any table object reports its
    // end.
    EXPECT_EQ(run.lines, built_then_main());
    EXPECT_NE(run.err.find("get_vb_dyn"), std::string::npos) << run.err;
}

}  // namespace
