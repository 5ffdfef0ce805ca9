#include <gtest/gtest.h>

#include <string>

#include "foundation/path_interface.h"
#include "support/test_support.h"

TEST(PathInterface, BuildsPathsOfTheDataTreeAndTheLevel)
{
    PATH_INTERFACE paths;
    paths.set_roots("C:\\Game\\Data", nullptr);
    EXPECT_STREQ(paths.get_root(), "C:\\Game\\Data\\");
    EXPECT_STREQ(paths.get_data_root(), "");  // no backslash on an empty root
    paths.set_level("Desert02");
    struct CASE {
        int kind;
        const char* name;
        const char* path;
    } cases[] = {
        {10, "Level.txt", "C:\\Game\\Data\\Levels\\Desert02\\Level.txt"},
        {0, "Heli.MSH", "C:\\Game\\Data\\Meshes\\Heli.MSH"},
        {4, "a.end", "C:\\Game\\Data\\LSE\\a.end"},
        {9, "Cockpit", "C:\\Game\\Data\\Cockpit\\Cockpit"},
        {11, "T.dsc", "C:\\Game\\Data\\Levels\\Desert02\\Tiles\\T.dsc"},
        {12, "Heli.rec", "C:\\Game\\Data\\Levels\\Desert02\\Player\\Heli.rec"},
        {13, "x", "C:\\Game\\Data\\x"},
        {-1, "x", "C:\\Game\\Data\\x"},
    };
    for (const CASE& c : cases) {
        EXPECT_STREQ(paths.get_path(c.kind, c.name), c.path) << c.kind;
    }
    paths.set_level("Rural03");
    EXPECT_STREQ(paths.get_folder(11), "C:\\Game\\Data\\Levels\\Rural03\\Tiles\\");
    EXPECT_STREQ(paths.get_folder(99), "C:\\Game\\Data\\");
    EXPECT_STREQ(paths.get_data_folder(1), "Tex\\");
    const char* first = paths.get_path(0, "a");
    const char* second = paths.get_path(1, "b");
    EXPECT_EQ(first, second);  // one result buffer
    EXPECT_STREQ(first, "C:\\Game\\Data\\Tex\\b");
}

TEST(PathInterface, AnEmptyTableFallsBackToTheRoot)
{
    PATH_INTERFACE paths;
    EXPECT_STREQ(paths.get_path(0, "x"), "x");
    paths.set_roots("R", "D");
    paths.clear_sub_folders();
    EXPECT_STREQ(paths.get_path(0, "x"), "R\\x");
    EXPECT_STREQ(paths.get_data_folder(0), "D\\");
    paths.set_level("Credits");  // makes the table it needs
    EXPECT_STREQ(paths.get_path(10, "x"), "R\\Levels\\Credits\\x");
    EXPECT_STREQ(paths.get_path(0, "x"), "R\\Meshes\\x");
}

TEST(PathInterface, RootsFromTheProgramFileTheWorkingDirectoryAndPrefixes)
{
    PATH_INTERFACE paths;
    struct CASE {
        const char* file;
        const char* root;
    } cases[] = {
        {"X\\bin\\game.exe", "X\\"},
        {"C:\\Games\\Korvantide\\bin\\Korvantide.exe", "C:\\Games\\Korvantide\\"},
        {"bin\\game.exe", ""},
        {"game.exe", ""},
    };
    for (const CASE& c : cases) {
        paths.set_root_from_file(c.file);
        EXPECT_STREQ(paths.get_root(), c.root) << c.file;
        EXPECT_STREQ(paths.get_data_root(), c.root) << c.file;
    }
    std::string dir = kt_test::make_temp_folder("paths_cwd");
    kt_test::SCOPED_CWD cwd(dir);
    paths.set_root_from_current_dir("Data");
    EXPECT_EQ(std::string(paths.get_root()), dir + "\\Data\\");
    paths.set_roots("Data", "Data");
    paths.prefix_roots("Mod\\", "Base\\");
    EXPECT_STREQ(paths.get_root(), "Mod\\Data\\");
    EXPECT_STREQ(paths.get_data_root(), "Base\\Data\\");
    paths.set_root_from_registry("SOFTWARE\\Korvantide", "Root", "DataRoot");  // nothing to read
    EXPECT_STREQ(paths.get_root(), "Mod\\Data\\");
}

TEST(PathInterface, LongLevelNamesAreCutAndFilesAreFoundInAnyCase)
{
    std::string dir = kt_test::make_temp_folder("paths_files");
    kt_test::write_file(dir + "/Level.TXT", "x");
    PATH_INTERFACE paths;
    paths.set_roots(dir.c_str(), dir.c_str());
    EXPECT_TRUE(paths.file_exists(paths.get_path(-1, "level.txt")));
    EXPECT_FALSE(paths.file_exists(paths.get_path(-1, "other.txt")));
    kt_test::write_file(dir + "/Levels/Desert02/Level.txt", "x");
    EXPECT_FALSE(paths.file_exists(paths.get_folder(-1)));  // a folder is no file
    EXPECT_FALSE(paths.file_exists(paths.get_path(-1, "LEVELS\\desert02")));
    paths.set_level("ANameOfFarMoreThan24Characters");
    EXPECT_EQ(std::string(paths.get_path(12, "x")), dir + "\\Levels\\ANameOfFarMoreThan24Char\\Player\\x");
    char text[8] = "abc";
    paths.add_backslash(text);
    EXPECT_STREQ(text, "abc\\");
    paths.add_backslash(text);
    EXPECT_STREQ(text, "abc\\");
}
