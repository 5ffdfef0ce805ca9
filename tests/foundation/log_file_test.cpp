#include <gtest/gtest.h>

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
    log->write_int("Textures", 12);
    log->write_joined("Mesh ", "HELI.MSH");
    EXPECT_EQ(kt_test::read_file(path), "first\nTextures 12\nMesh HELI.MSH\n");
}

TEST(LogFile, UnwritableFolderDropsTheLineWithoutCrashing)
{
    LOGFILE::redirect_for_tests("/nonexistent-folder/for/sure/LogFile.TxT");
    LOGFILE::get_instance()->write("goes nowhere");
    SUCCEED();
}
