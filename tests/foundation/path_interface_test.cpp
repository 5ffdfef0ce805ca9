/*
 * Checks how file paths are put together from a root, a folder chosen by a kind number, and a
 * name. There are two roots, one for get_path() and one for the data folders; the folder table is
 * shared, and set_level() fills in the entries that contain the level's name. Results with
 * backslashes are compared as text, while the file tests create real files and look them up in any
 * case. The later tests cover the length limit: a path that does not fit comes back as an empty
 * string and leaves a line in the log.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/log_file.h"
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
    // A second level must replace the first in the folder, not be added behind it.
    paths.set_level("Rural03");
    EXPECT_STREQ(paths.get_folder(11), "C:\\Game\\Data\\Levels\\Rural03\\Tiles\\");
    EXPECT_STREQ(paths.get_folder(99), "C:\\Game\\Data\\");
    // The data root is empty, so the folder comes out relative, without a leading backslash.
    EXPECT_STREQ(paths.get_data_folder(1), "Tex\\");
    const char* first = paths.get_path(0, "a");
    const char* second = paths.get_path(1, "b");
    // A result is valid only until the next call: first was built for "a" and now reads as the
    // path of "b". Callers that need two paths must copy the first.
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
    // The table was cleared, so setting a level has to build all of it and not only the level's
    // entries; kind 0 leads to Meshes again as well.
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
    // The two prefixes go to one root each and are put in front as they are, so they bring their
    // own backslash.
    paths.prefix_roots("Mod\\", "Base\\");
    EXPECT_STREQ(paths.get_root(), "Mod\\Data\\");
    EXPECT_STREQ(paths.get_data_root(), "Base\\Data\\");
    // When no value can be read, the roots set before must survive the call.
    paths.set_root_from_registry("SOFTWARE\\Korvantide", "Root", "DataRoot");  // nothing to read
    EXPECT_STREQ(paths.get_root(), "Mod\\Data\\");
}

TEST(PathInterface, LongLevelNamesAreCutAndFilesAreFoundInAnyCase)
{
    std::string dir = kt_test::make_temp_folder("paths_files");
    kt_test::write_file(dir + "/Level.TXT", "x");
    PATH_INTERFACE paths;
    paths.set_roots(dir.c_str(), dir.c_str());
    // The file was written as Level.TXT and is asked for as level.txt, so the lookup cannot rely
    // on a file system that minds the case.
    EXPECT_TRUE(paths.file_exists(paths.get_path(-1, "level.txt")));
    EXPECT_FALSE(paths.file_exists(paths.get_path(-1, "other.txt")));
    kt_test::write_file(dir + "/Levels/Desert02/Level.txt", "x");
    EXPECT_FALSE(paths.file_exists(paths.get_folder(-1)));  // a folder is no file
    EXPECT_FALSE(paths.file_exists(paths.get_path(-1, "LEVELS\\desert02")));
    // The name is cut after 24 characters, that is behind "Char", and the folders below the level
    // still follow it.
    paths.set_level("ANameOfFarMoreThan24Characters");
    EXPECT_EQ(std::string(paths.get_path(12, "x")), dir + "\\Levels\\ANameOfFarMoreThan24Char\\Player\\x");
    char text[8] = "abc";
    paths.add_backslash(text);
    EXPECT_STREQ(text, "abc\\");
    // A second call finds the backslash in place and adds none, so the text stays at four
    // characters.
    paths.add_backslash(text);
    EXPECT_STREQ(text, "abc\\");
}

namespace {

int count_of(const std::string& text, const std::string& part)
{
    int n = 0;
    // The search goes on one character after the last hit, so overlapping occurrences count as
    // well.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

}  // namespace

TEST(PathInterface, APathLongerThanItsBufferIsNeverBuiltAndLogsItsStartOnce)
{
    const std::string log = kt_test::make_temp_folder("paths_long") + "/LogFile.TxT";
    LOGFILE::redirect_for_tests(log.c_str());
    const std::string level(PATH_INTERFACE::MAX_LEVEL_NAME, 'L');
    const std::string tail = "Levels\\" + level + "\\Player\\Jeep.dsc";
    // The file name has 8 characters. With a level name of 24 the folder is 7 + 24 + 8 = 39
    // characters long and the whole tail 47. The next check ties the buffer for folders to this
    // longest case plus its terminator.
    EXPECT_EQ(PATH_INTERFACE::longest_folder(12) + 8, int(tail.size()));
    EXPECT_EQ(PATH_INTERFACE::longest_folder(12), PATH_INTERFACE::FOLDER_LENGTH - 1);
    const struct {
        int root_length;  // with its backslash
        int log_lines;    // 0: the path is built
    } cases[] = {
        {200, 0},
        {255 - int(tail.size()), 0},
        {256 - int(tail.size()), 1},
        {255, 1},  // the root fits, nothing under it does
        {300, 3},  // neither root fits (a line each), nor the path
    };
    PATH_INTERFACE paths;
    for (const auto& c : cases) {
        const std::string root = std::string(c.root_length - 1, 'r') + "\\";
        // Emptied for each case, so the number of lines belongs to this case alone.
        kt_test::write_file(log, "");
        paths.set_roots(root.c_str(), root.c_str());
        paths.set_level(level.c_str());
        // Copied into a string at once, because the result lives in a buffer that later calls
        // overwrite.
        const std::string path = paths.get_path(12, "Jeep.dsc");
        const std::string text = kt_test::read_file(log);
        EXPECT_EQ(count_of(text, "\n"), c.log_lines) << c.root_length << text;
        if (c.log_lines == 0) {
            EXPECT_EQ(path, root + tail) << c.root_length;
        } else {
            EXPECT_EQ(path, "") << c.root_length;
            // The message holds only the first 60 characters of the path, so even an overlong one
            // gives a short line.
            EXPECT_EQ(count_of(text, "PATH_INTERFACE: the path " + root.substr(0, 60) + "... is longer than 255"), 1)
                << c.root_length << text;
        }
    }
    // A root that was cut builds nothing, however short the rest.
    EXPECT_STREQ(paths.get_folder(-1), "");
    EXPECT_STREQ(paths.get_data_folder(0), "");
    paths.set_roots("R", "D");
    // Only the first root becomes too long; the data root keeps working, so the two are judged
    // separately.
    paths.prefix_roots(std::string(300, 'p').c_str(), "");
    EXPECT_STREQ(paths.get_path(0, "x"), "");
    EXPECT_STREQ(paths.get_data_folder(0), "D\\Meshes\\");
}

TEST(PathInterface, AWorkingDirectoryTooLongForARootBuildsNoPathUnderIt)
{
    // 260 characters lie beyond the 255 a path may have, so the directory cannot be held as a root
    // even before a name is added.
    const std::string dir = kt_test::make_temp_folder_of_length("paths_cwd_long", 260);
    ASSERT_EQ(dir.size(), 260u);
    kt_test::SCOPED_CWD cwd(dir);
    PATH_INTERFACE paths;
    paths.set_root_from_current_dir(nullptr);
    EXPECT_STREQ(paths.get_path(0, "x"), "");
    paths.set_roots("R", "D");  // a new root that fits builds again
    EXPECT_STREQ(paths.get_path(0, "x"), "R\\Meshes\\x");
}
