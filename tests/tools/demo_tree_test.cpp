// The whole demo tree: the same bytes on every run, small enough to ship, and a
// second run over it keeps what the game wrote there.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>

#include "demo_data.h"
#include "foundation/file_ini.h"
#include "foundation/log_file.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

// Every file below the folder by its relative path, with its bytes.
std::map<std::string, std::string> files_below(const std::string& root)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            files[fs::relative(entry.path(), root).string()] = kt_test::read_file(entry.path().string());
        }
    }
    return files;
}

std::string write_tree(const char* tag)
{
    const std::string root = kt_test::make_temp_folder(tag);
    LOGFILE::redirect_for_tests((kt_test::make_temp_folder("demolog") + "/LogFile.TxT").c_str());
    DEMO_TREE tree(root.c_str());
    EXPECT_TRUE(write_demo_data(&tree, DEMO_OPTIONS()));
    for (const std::string& fault : tree.get_faults()) ADD_FAILURE() << fault;
    return root;
}

ino_t inode_of(const std::string& path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST(DemoTree, TwoRunsWriteTheSameBytesAndTheTreeStaysSmall)
{
    const auto first = files_below(write_tree("demotree_a"));
    const auto second = files_below(write_tree("demotree_b"));
    ASSERT_EQ(first.size(), second.size());
    size_t bytes = 0;
    for (const auto& [path, content] : first) {
        auto other = second.find(path);
        ASSERT_NE(other, second.end()) << path;
        EXPECT_TRUE(other->second == content) << path << " differs between the runs";
        bytes += content.size();
    }
    EXPECT_LT(bytes, size_t(20) << 20);
    for (const char* kind : {"Game.ini", "Data/Tex/Default.bmp", "Data/Meshes/SkyFront.MSH", "Data/Meshes/Bird.TWM",
                             "Data/Sounds/cheat.wav", "Data/Other/MainMenu.mod", "Data/Other/Credits.mod",
                             "Game.cfg", "Data/Levels/MainMenu/Level.DSC", "Data/Levels/Credits/Level.txt",
                             "Data/Levels/Desert00/Level.DSC", "Data/Meshes/Desert00.GND"}) {
        EXPECT_EQ(first.count(kind), 1u) << kind;
    }
    // The sky is drawn as a band: no bottom face, nor its picture.
    for (const char* none : {"Data/Meshes/SkyBottom.MSH", "Data/Tex/SkyBottom.bmp"}) {
        EXPECT_EQ(first.count(none), 0u) << none;
    }
}

TEST(DemoTree, ASecondRunKeepsWhatTheGameWroteAndMendsWhatChanged)
{
    const std::string root = write_tree("demotree_again");
    const auto meant = files_below(root);
    auto at = [&](const char* rel) { return root + "/" + rel; };
    // What the game writes into its tree: a log, a save, caches of pictures and
    // meshes, its volumes in the settings.
    kt_test::write_file(at("LogFile.TxT"), "a log line\n");
    kt_test::write_file(at("Data/Heli.sav"), "a saved player");
    kt_test::write_file(at("Data/Tex/Sand.DXT1"), "cache of an unchanged picture");
    kt_test::write_file(at("Data/Meshes/Rock1.Shw"), "shadow table of an unchanged mesh");
    FILE_INI(at("Game.ini").c_str()).write_float("Settings", "SoundVolume", 55.0f);
    // A picture and a mesh spoilt since, with the caches made from them.
    kt_test::write_file(at("Data/Tex/Grass.bmp"), "not a picture");
    kt_test::write_file(at("Data/Tex/Grass.DXT1"), "cache of the spoilt picture");
    kt_test::write_file(at("Data/Meshes/Heli.MSH"), "not a mesh");
    kt_test::write_file(at("Data/Meshes/Heli.Shw"), "shadow table of the spoilt mesh");
    const ino_t untouched = inode_of(at("Data/Tex/Sand.bmp"));

    DEMO_TREE tree(root.c_str());
    EXPECT_TRUE(write_demo_data(&tree, DEMO_OPTIONS()));

    const auto now = files_below(root);
    for (const auto& [path, content] : meant) {
        if (path == "Game.ini") continue;
        EXPECT_TRUE(now.at(path) == content) << path << " is not what the generator writes";
    }
    EXPECT_EQ(now.at("LogFile.TxT"), "a log line\n");
    EXPECT_EQ(now.at("Data/Heli.sav"), "a saved player");
    EXPECT_EQ(now.at("Data/Tex/Sand.DXT1"), "cache of an unchanged picture");
    EXPECT_EQ(now.at("Data/Meshes/Rock1.Shw"), "shadow table of an unchanged mesh");
    EXPECT_EQ(now.count("Data/Tex/Grass.DXT1"), 0u) << "the cache of a changed picture would be read instead of it";
    EXPECT_EQ(now.count("Data/Meshes/Heli.Shw"), 0u) << "the shadow table of a changed mesh would be read instead";
    EXPECT_EQ(inode_of(at("Data/Tex/Sand.bmp")), untouched) << "a file whose bytes were right is left alone";
    FILE_INI ini(at("Game.ini").c_str());
    EXPECT_FLOAT_EQ(ini.get_float("Settings", "SoundVolume", 0.0f), 55.0f);
    EXPECT_STREQ(ini.get_string("StartUp", "FirstStart", ""), "No");
}

TEST(DemoTree, ARunOverGameIniKeepsThePlayersChoicesAndAStartLevelGivenIsWritten)
{
    const std::string root = write_tree("demotree_choices");
    const std::string path = root + "/Game.ini";
    // The launcher's choices, a hand-edited window and start level, a format key
    // spoilt, and a choice taken out of the file.
    {
        FILE_INI ini(path.c_str());
        ini.write_int("Grafics", "XRes", 640);
        ini.write_int("Grafics", "YRes", 480);
        ini.write_bool("Grafics", "Shadows", FALSE);
        ini.write_bool("Grafics", "Windowed", FALSE);
        ini.write_string("Settings", "StartLevel", "Desert00");
        ini.write_int("Grafics", "Format", 16);
    }
    std::string text = kt_test::read_file(path);
    const size_t line = text.find("Reflexions=Yes\n");
    ASSERT_NE(line, std::string::npos) << text;
    kt_test::write_file(path, text.erase(line, std::string("Reflexions=Yes\n").size()));

    const struct {
        const char* section;
        const char* key;
        const char* again;       // after a run as tools/play.sh makes it
        const char* with_level;  // after a run with --start-level Credits
    } keys[] = {
        {"Grafics", "Xres", "640", "640"},
        {"Grafics", "Yres", "480", "480"},
        {"Grafics", "Shadows", "No", "No"},
        {"Grafics", "Windowed", "No", "No"},
        {"Grafics", "Reflexions", "Yes", "Yes"},  // a file that lacks a choice gets the generator's
        {"Grafics", "Format", "22", "22"},        // the data relies on it
        {"Settings", "StartLevel", "Desert00", "Credits"},
    };
    DEMO_OPTIONS options;
    for (const char* level : {static_cast<const char*>(nullptr), "Credits"}) {
        options.start_level = level;
        DEMO_TREE tree(root.c_str());
        EXPECT_TRUE(write_demo_data(&tree, options)) << (level ? level : "no start level");
        for (const std::string& fault : tree.get_faults()) ADD_FAILURE() << fault;
        FILE_INI ini(path.c_str());
        for (const auto& k : keys) {
            EXPECT_STREQ(ini.get_string(k.section, k.key, "missing"), level ? k.with_level : k.again)
                << k.key << (level ? " with --start-level" : "");
        }
    }
}

}  // namespace
