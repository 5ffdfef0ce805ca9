#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "support/test_support.h"

TEST(FileSystem, BackslashPathsFindFilesWhateverTheirCase)
{
    std::string dir = kt_test::make_temp_folder("fs");
    kt_test::write_file(dir + "/Data/Meshes/heli.msh", "mesh");
    std::string game_path = dir + "\\DATA\\meshes\\HELI.MSH";
    EXPECT_TRUE(platform::fs_exists(game_path.c_str()));
    EXPECT_EQ(platform::fs_size(game_path.c_str()), 4);
    EXPECT_EQ(platform::native_path(game_path.c_str()), dir + "/Data/Meshes/heli.msh");
}

TEST(FileSystem, WriteReusesAFileThatExistsInAnotherCase)
{
    std::string dir = kt_test::make_temp_folder("fs");
    kt_test::write_file(dir + "/Game.ini", "old");
    std::string path = dir + "\\GAME.INI";
    FILE* f = platform::fs_open(path.c_str(), "wt");
    ASSERT_NE(f, nullptr);
    std::fputs("new", f);
    std::fclose(f);
    EXPECT_EQ(kt_test::read_file(dir + "/Game.ini"), "new");
}

TEST(FileSystem, MissingFileAndFolderAnswerNothing)
{
    EXPECT_FALSE(platform::fs_exists("/no/such/folder/file.txt"));
    EXPECT_EQ(platform::fs_size("/no/such/folder/file.txt"), 0);
    EXPECT_EQ(platform::fs_open("/no/such/folder/file.txt", "rb"), nullptr);
}

TEST(FileSystem, WholeFileWriteReplacesAtomically)
{
    std::string dir = kt_test::make_temp_folder("fs");
    std::string path = dir + "/settings.ini";
    kt_test::write_file(path, "before");
    ASSERT_TRUE(platform::fs_write_whole_file(path.c_str(), "after", 5));
    EXPECT_EQ(kt_test::read_file(path), "after");
    EXPECT_FALSE(platform::fs_exists((path + ".new").c_str()));
    EXPECT_FALSE(platform::fs_write_whole_file("/no/such/folder/x.ini", "a", 1));
}

TEST(FileSystem, MakeFolderMakesParents)
{
    std::string dir = kt_test::make_temp_folder("fs");
    std::string path = dir + "\\Levels\\Desert00\\Tiles";
    EXPECT_TRUE(platform::fs_make_folder(path.c_str()));
    EXPECT_TRUE(platform::fs_is_folder((dir + "/Levels/Desert00/Tiles").c_str()));
}
