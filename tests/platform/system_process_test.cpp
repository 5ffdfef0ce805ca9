/*
 * Tests the single-instance lock, the starting of programs and the ending of the process with real
 * processes. Forked children answer through their exit code, while the started kt_probe program
 * answers through a file in a temporary folder. Lock names are built before the fork, so that
 * parent and child compete for the same one.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/log_hook.h"
#include "platform/system_process.h"
#include "support/test_support.h"

namespace {

// The process id keeps two test runs on one machine from taking each other's names.
std::string unique_name(const char* tag) { return std::string("kt-test-") + tag + "-" + std::to_string(getpid()); }

// Runs fn in a child process and answers its exit code.
template <class FN>
int in_child(FN fn)
{
    pid_t pid = fork();
    if (pid == 0) {
        // True becomes 0 and false 1. _exit keeps the child from running the exit handlers and the
        // remaining tests it inherited from the test program.
        _exit(fn() ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal gives -1, which matches neither answer.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> g_log;
void capture_log(const char* line) { g_log.emplace_back(line); }

}  // namespace

TEST(InstanceMutex, SecondProcessFailsWhileTheFirstHoldsTheName)
{
    std::string name = unique_name("held");
    ASSERT_TRUE(platform::create_instance_mutex(name.c_str()));
    EXPECT_EQ(in_child([&] { return platform::create_instance_mutex(name.c_str()); }), 1);
    // Another name is free.
    std::string other = unique_name("other");
    EXPECT_EQ(in_child([&] { return platform::create_instance_mutex(other.c_str()); }), 0);
}

TEST(InstanceMutex, TheNameIsFreeAgainWhenTheHolderEnds)
{
    std::string name = unique_name("ends");
    EXPECT_EQ(in_child([&] { return platform::create_instance_mutex(name.c_str()); }), 0);
    EXPECT_TRUE(platform::create_instance_mutex(name.c_str()));
}

TEST(RunProgram, AStartedProgramSeesTheHeldLockAndDoesNotInheritIt)
{
    std::string dir = kt_test::make_temp_folder("proc");
    std::string name = unique_name("child");
    std::string out = dir + "/lock.txt";
    // A holder that starts a long-running program and ends at once: the program
    // must not keep the name taken.
    ASSERT_EQ(in_child([&] {
                  // The program is started only once the lock is held, and without waiting, so it
                  // is meant to outlive its holder.
                  return platform::create_instance_mutex(name.c_str()) &&
                         platform::run_program("kt_probe.exe sleep 1000", platform::WAIT_MODE::NONE);
              }),
              0);
    ASSERT_TRUE(platform::create_instance_mutex(name.c_str()));
    // While this process holds it, a started program finds it taken.
    std::string cmd = "kt_probe.exe lock " + name + " \"" + out + "\"";
    // Waiting for the end makes sure the answer file is written before it is read.
    ASSERT_TRUE(platform::run_program(cmd.c_str(), platform::WAIT_MODE::UNTIL_ENDED));
    EXPECT_EQ(kt_test::read_file(out), "busy");
}

TEST(RunProgram, ExeNamesTheSiblingProgramAndArgumentsAreSplitWithoutAShell)
{
    std::string dir = kt_test::make_temp_folder("args");
    kt_test::SCOPED_CWD cwd(dir);
    // After the C++ escapes the tail reads \"q\", which must arrive as "q" with its quotes. A
    // shell would have cut the line at the semicolon and replaced $HOME.
    ASSERT_TRUE(platform::run_program("KT_PROBE.EXE args out.txt \"two words\" plain;echo $HOME \\\"q\\\"",
                                      platform::WAIT_MODE::UNTIL_ENDED));
    // getcwd is asked because the path it reports can differ from dir when a link lies on the way.
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    EXPECT_EQ(kt_test::read_file(dir + "/out.txt"),
              std::string(here) + "\ntwo words\nplain;echo\n$HOME\n\"q\"\n");
}

TEST(RunProgram, ExeNamesAProgramInTheWorkingDirectoryWhenNoneIsBesideUs)
{
    std::string dir = kt_test::make_temp_folder("cwdprog");
    kt_test::write_file(dir + "/kt_local_probe",
                        kt_test::read_file(std::string(platform::executable_folder()) + "kt_probe"));
    // The copy needs the execute bit before it can be started.
    ASSERT_EQ(chmod((dir + "/kt_local_probe").c_str(), 0755), 0);
    kt_test::SCOPED_CWD cwd(dir);
    ASSERT_TRUE(platform::run_program("kt_local_probe.exe args out.txt local", platform::WAIT_MODE::UNTIL_ENDED));
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    EXPECT_EQ(kt_test::read_file(dir + "/out.txt"), std::string(here) + "\nlocal\n");
}

TEST(RunProgram, NoWaitReturnsAtOnceAndAMissingProgramFailsWithALogLine)
{
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(platform::run_program("kt_probe.exe sleep 800", platform::WAIT_MODE::NONE));
    EXPECT_TRUE(platform::run_program("kt_probe.exe sleep 800", platform::WAIT_MODE::UNTIL_STARTED));
    // Both sleeping programs were started within this one limit, so neither call waited for its
    // program to end.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));

    g_log.clear();
    platform::set_log_hook(&capture_log);
    EXPECT_FALSE(platform::run_program("NoSuchGame.exe", platform::WAIT_MODE::NONE));
    EXPECT_FALSE(platform::run_program("", platform::WAIT_MODE::NONE));
    platform::set_log_hook(nullptr);
    // One line for each failed start, the empty command included.
    ASSERT_EQ(g_log.size(), 2u);
    EXPECT_NE(g_log[0].find("NoSuchGame.exe"), std::string::npos);
}

TEST(ExitProcess, EndsAtOnceWithoutExitHandlers)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    if (pid == 0) {
        // atexit takes a plain function, so the lambda cannot capture; a static is how it reaches
        // the pipe.
        static int fd = fds[1];
        std::atexit([] { (void)!write(fd, "x", 1); });
        // Without this the guard would turn the exit code 0 into a failure, as the next test
        // shows. Only the child's copy is cleared.
        platform::set_exit_guard_for_tests(nullptr);
        platform::exit_process(0);
        _exit(7);
    }
    // The parent's own write end must go first, or the read below would never see the end of the
    // pipe. A read of 0 bytes then means that no handler wrote its x.
    close(fds[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    char c;
    EXPECT_EQ(read(fds[0], &c, 1), 0) << "an exit handler ran";
    close(fds[0]);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(ExitProcess, AnEndInsideARunningTestFailsTheTestProgram)
{
    // The threadsafe style starts the test program anew for the death test instead of only forking
    // it.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    // Code 0 would pass for success, so the guard replaces it; code 3 is a failure already and
    // goes through unchanged.
    EXPECT_EXIT(platform::exit_process(0), testing::ExitedWithCode(kt_test::EXIT_INSIDE_TEST),
                "ended with code 0 inside the test ExitProcess.AnEndInsideARunningTestFailsTheTestProgram");
    EXPECT_EXIT(platform::exit_process(3), testing::ExitedWithCode(3), "ended with code 3");
}
