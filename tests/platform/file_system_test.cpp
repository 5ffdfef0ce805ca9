/*
 * Checks that game paths, with backslashes and any letter case, reach the right files on a file
 * system that tells cases apart. Most tests build a tree in a temporary folder through kt_test,
 * call the platform functions with a differently spelled path, then look at the result under its
 * exact native name. Others pin down what missing files, folders in place of files and ".." give,
 * and that temporary names differ between threads and processes.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <thread>

#include "platform/file_system.h"
#include "support/test_support.h"

TEST(FileSystem, BackslashPathsFindFilesWhateverTheirCase)
{
    // The folder is native text with forward slashes, so game_path mixes both separators, and both
    // must work in one path.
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
    // Reading by the exact old name is what proves the reuse: had the write made a second file
    // GAME.INI, this one would still hold "old".
    EXPECT_EQ(kt_test::read_file(dir + "/Game.ini"), "new");
}

TEST(FileSystem, MissingFileAndFolderAnswerNothing)
{
    EXPECT_FALSE(platform::fs_exists("/no/such/folder/file.txt"));
    // A missing file and an empty one both have size 0, so a caller who must tell them apart needs
    // fs_exists.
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
    // The listing shows that no temporary file stays beside the target after a successful write.
    // The call below shows that a missing folder is a failure and is not created on the way.
    EXPECT_EQ(kt_test::folder_entries(dir), std::set<std::string>{"settings.ini"});
    EXPECT_FALSE(platform::fs_write_whole_file("/no/such/folder/x.ini", "a", 1));
}

TEST(FileSystem, EveryWriterOfOneFileGetsATemporaryNameOfItsOwn)
{
    // Two threads and a second process ask for temporary names of one file.
    const char* path = "Data\\Tex\\rock.DXT1";
    std::set<std::string> names;
    std::string other_thread;
    std::thread t([&] { other_thread = platform::fs_temp_name(path); });
    names.insert(platform::fs_temp_name(path));
    names.insert(platform::fs_temp_name(path));
    // other_thread may be read only after the join. Joining before the fork matters too: fork
    // copies just the calling thread, so a lock held by another one would stay locked in the
    // child.
    t.join();
    names.insert(other_thread);
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    const pid_t child = ::fork();
    // The child leaves through _exit, which skips exit handlers and stdio buffers copied from the
    // parent. Without it the child would run on through the rest of the tests as a second test
    // process.
    if (child == 0) {
        const std::string name = platform::fs_temp_name(path);
        (void)!::write(pipe_ends[1], name.data(), name.size());
        ::_exit(0);
    }
    ::close(pipe_ends[1]);
    char buf[512] = {};
    // The parent has closed its own write end by now, so if the child ends without writing, this
    // read returns 0 instead of waiting for ever.
    const ssize_t got = ::read(pipe_ends[0], buf, sizeof buf - 1);
    ::close(pipe_ends[0]);
    ::waitpid(child, nullptr, 0);
    ASSERT_GT(got, 0);
    names.insert(std::string(buf, static_cast<size_t>(got)));
    // The set drops duplicates, so four entries mean that the two names from this thread, the
    // other thread's and the child's all differ.
    EXPECT_EQ(names.size(), 4u);
    for (const std::string& name : names) {
        EXPECT_EQ(name.rfind(std::string(path) + ".", 0), 0u) << name;  // beside the file
        // The search starts behind the original path, whose own backslashes are allowed. One in
        // the added part would move the temporary file to another folder.
        EXPECT_EQ(name.find('\\', std::strlen(path)), std::string::npos) << name;
    }
}

TEST(FileSystem, MakeFolderMakesParents)
{
    std::string dir = kt_test::make_temp_folder("fs");
    // None of the three folders exists yet, so one call has to create each level in turn.
    std::string path = dir + "\\Levels\\Desert00\\Tiles";
    EXPECT_TRUE(platform::fs_make_folder(path.c_str()));
    EXPECT_TRUE(platform::fs_is_folder((dir + "/Levels/Desert00/Tiles").c_str()));
}

TEST(FileSystem, DotDotIsTakenByItsTextAsOnWindows)
{
    std::string dir = kt_test::make_temp_folder("fs");
    kt_test::write_file(dir + "/Data/Tex/Sky.bmp", "sky");
    // The third case folds to Data\Sky.bmp, which does not exist. The fourth climbs to the parent
    // of the temporary folder and comes back down through the folder's own name.
    struct CASE {
        std::string game_path;
        bool found;
    } cases[] = {
        {dir + "\\DATA\\Meshes\\..\\TEX\\sky.BMP", true},  // a missing folder before ".." does not matter
        {dir + "\\data\\tex\\..\\..\\Data\\.\\Tex\\SKY.bmp", true},
        {dir + "\\Data\\Tex\\..\\Sky.bmp", false},
        {dir + "\\Data\\..\\..\\" + dir.substr(dir.rfind('/') + 1) + "\\Data\\Tex\\Sky.bmp", true},
    };
    for (const CASE& c : cases) {
        EXPECT_EQ(platform::fs_exists(c.game_path.c_str()), c.found) << c.game_path;
    }
    EXPECT_EQ(platform::native_path((dir + "\\data\\Nope\\..\\tex\\").c_str()), dir + "/Data/Tex/");
    // A path that cancels out entirely becomes "." and not an empty string. Leading ".." parts
    // have nothing to cancel and stay, while above the root they are dropped.
    EXPECT_EQ(platform::native_path("Data\\.."), ".");
    EXPECT_EQ(platform::native_path("..\\..\\x"), "../../x");
    EXPECT_EQ(platform::native_path("/..\\.."), "/");
}

TEST(FileSystem, AFolderIsNoFileWhereAFileIsExpected)
{
    std::string dir = kt_test::make_temp_folder("fs");
    ASSERT_TRUE(platform::fs_make_folder((dir + "\\Data\\Level.txt").c_str()));
    const std::string path = dir + "\\data\\LEVEL.TXT";
    // On Linux a plain open for reading succeeds on a folder and only the later read fails, so
    // this refusal needs a check of its own.
    EXPECT_EQ(platform::fs_open(path.c_str(), "rb"), nullptr);
    EXPECT_EQ(platform::fs_open(path.c_str(), "wb"), nullptr);
    EXPECT_FALSE(platform::fs_exists(path.c_str()));
    EXPECT_EQ(platform::fs_size(path.c_str()), 0);
    std::string bytes = "kept";
    EXPECT_FALSE(platform::fs_read_whole_file(path.c_str(), &bytes));
    EXPECT_FALSE(platform::fs_write_whole_file(path.c_str(), "x", 1));
    EXPECT_TRUE(platform::fs_is_folder(path.c_str()));
    // The refused whole-file write must leave no temporary file next to the folder either.
    EXPECT_EQ(kt_test::folder_entries(dir + "/Data"), std::set<std::string>{"Level.txt"});
}

TEST(FileSystem, ANameThatExistsTwiceInDifferentCasesAlwaysMeansTheSameFile)
{
    // The two names differ only in case, so the test needs a file system that keeps them as two
    // files.
    std::string dir = kt_test::make_temp_folder("fs");
    kt_test::write_file(dir + "/heli.msh", "small");
    kt_test::write_file(dir + "/HELI.MSH", "CAPITALS");
    // The exact name wins; any other spelling takes the first name in byte order.
    EXPECT_EQ(platform::native_path((dir + "\\heli.msh").c_str()), dir + "/heli.msh");
    EXPECT_EQ(platform::native_path((dir + "\\HELI.MSH").c_str()), dir + "/HELI.MSH");
    const std::string other = dir + "\\Heli.Msh";
    // Capital H is 0x48 and small h is 0x68, so HELI.MSH comes first in byte order. A fixed rule
    // keeps the write and the read below on the same file, whatever order the folder lists its
    // entries in.
    EXPECT_EQ(platform::native_path(other.c_str()), dir + "/HELI.MSH");
    ASSERT_TRUE(platform::fs_write_whole_file(other.c_str(), "new", 3));
    std::string bytes;
    ASSERT_TRUE(platform::fs_read_whole_file(other.c_str(), &bytes));
    EXPECT_EQ(bytes, "new");
    EXPECT_EQ(kt_test::read_file(dir + "/HELI.MSH"), "new");
    EXPECT_EQ(kt_test::read_file(dir + "/heli.msh"), "small");  // the other file is left alone
}
