/*
 * Checks a text log by reading its file back after the writes. The shared instance is sent to a
 * path inside a temporary folder, and its first use replaces what an earlier run left there. The
 * redirection outlasts the test that made it, so the tests with a pipe or an unwritable path send
 * the log elsewhere before they end. One test builds a log object directly to see that a line is
 * in the file as soon as the call returns.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "foundation/log_file.h"
#include "support/test_support.h"

TEST(LogFile, FirstUseDeletesTheOldFileThenAppendsLines)
{
    std::string dir = kt_test::make_temp_folder("log");
    std::string path = dir + "/LogFile.TxT";
    kt_test::write_file(path, "old run\n");
    LOGFILE::redirect_for_tests(path.c_str());
    LOGFILE* log = LOGFILE::get_instance();
    log->write("first");
    // write_int() puts a blank between name and number itself, while write_joined() adds nothing,
    // so "Mesh " has to bring its own.
    log->write_int("Textures", 12);
    log->write_joined("Mesh ", "HELI.MSH");
    EXPECT_EQ(kt_test::read_file(path), "first\nTextures 12\nMesh HELI.MSH\n");
}

// A log sent to a device ("/dev/null" in fuzz targets and benchmarks) leaves it
// in place: run as root, removing it would take it from the whole machine. A
// named pipe stands for the device here.
TEST(LogFile, ALogSentToSomethingOtherThanAFileLeavesIt)
{
    std::string dir = kt_test::make_temp_folder("log");
    std::string pipe = dir + "/device";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0666), 0);
    // Only the redirection is tested and no line is written, since opening a pipe for writing
    // would block until somebody reads from it.
    LOGFILE::redirect_for_tests(pipe.c_str());
    struct stat st;
    ASSERT_EQ(::stat(pipe.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    LOGFILE::redirect_for_tests("LogFile.TxT");
}

TEST(LogFile, ALogOpenedInARunStartsEmptyAndKeepsEachLineAtOnce)
{
    std::string dir = kt_test::make_temp_folder("log");
    kt_test::write_file(dir + "/LogFile.TxT", "the previous run\n");
    kt_test::SCOPED_CWD cwd(dir);
    // The name is relative, so the working directory must be switched before the object is made.
    LOGFILE log("LogFile.TxT");
    EXPECT_EQ(kt_test::read_file(dir + "/LogFile.TxT"), "") << "the old run's lines are gone at the first use";
    log.write("Level 1");
    EXPECT_EQ(kt_test::read_file(dir + "/LogFile.TxT"), "Level 1\n") << "nothing waits in a buffer";
    log.write_int("Textures", 12);
    EXPECT_EQ(kt_test::read_file(dir + "/LogFile.TxT"), "Level 1\nTextures 12\n");
}

TEST(LogFile, UnwritableFolderDropsTheLineAndSaysSoOnStandardError)
{
    // The folder does not exist, so opening the file fails whatever rights the test runs with.
    LOGFILE::redirect_for_tests("/nonexistent-folder/for/sure/LogFile.TxT");
    testing::internal::CaptureStderr();
    LOGFILE::get_instance()->write("goes nowhere");
    LOGFILE::get_instance()->write("nor this");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("/nonexistent-folder/for/sure/LogFile.TxT cannot be written"), std::string::npos) << err;
    // The first and the last occurrence are at the same place only if the text occurs once,
    // although two lines were dropped.
    EXPECT_EQ(err.find("cannot be written"), err.rfind("cannot be written")) << "said once, not per line";
    std::string dir = kt_test::make_temp_folder("log");
    LOGFILE::redirect_for_tests((dir + "/LogFile.TxT").c_str());
}
