#pragma once
// One demo tree for a whole test program, written on first use into a folder of
// its own (the generator's log lines go to a log of their own); runs copy it,
// as a player's fresh folder. The generator runs in a child process: what it
// builds on its headless renderer (the particles' buffers among them) must not
// outlive it into a game this process then runs on OpenGL.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "demo_data.h"
#include "foundation/file_ini.h"
#include "foundation/log_file.h"
#include "support/test_support.h"

namespace kt_test {

// A tree written in a child process into a new folder; its folder.
inline std::string write_tree_apart(const char* name, const DEMO_OPTIONS& options)
{
    const std::string folder = make_temp_folder(name);
    LOGFILE::redirect_for_tests((make_temp_folder((std::string(name) + "log").c_str()) + "/LogFile.TxT").c_str());
    const pid_t child = fork();
    if (child == 0) {
        DEMO_TREE tree(folder.c_str());
        _exit(write_demo_data(&tree, options) ? 0 : 1);
    }
    int status = -1;
    EXPECT_GT(child, 0) << "no child for the generator";
    if (child > 0) waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the generator failed";
    return folder;
}

inline const std::string& demo_tree()
{
    static const std::string root = write_tree_apart("demotree", DEMO_OPTIONS());
    return root;
}

// The tree with the test overlay (kt_demo_data --test).
inline const std::string& demo_test_tree()
{
    static const std::string root = [] {
        DEMO_OPTIONS options;
        options.test = true;
        return write_tree_apart("demotesttree", options);
    }();
    return root;
}

// A player's fresh folder from a tree: its "Game.ini" (windowed, past the
// first start) and "Game.cfg" into `folder`, each folder of its "Data" copied
// to where data_folder(name) puts it (the game's data root), and an empty
// "Data" in `folder` for the saves.
template <class DATA_FOLDER>
void install_tree(const std::string& tree, const std::string& folder, DATA_FOLDER data_folder)
{
    namespace fs = std::filesystem;
    fs::copy_file(tree + "/Game.ini", folder + "/Game.ini", fs::copy_options::overwrite_existing);
    fs::copy_file(tree + "/Game.cfg", folder + "/Game.cfg", fs::copy_options::overwrite_existing);
    FILE_INI ini((folder + "/Game.ini").c_str());
    ini.write_string("StartUp", "FirstStart", "No");
    ini.write_string("Grafics", "Windowed", "Yes");
    for (const fs::directory_entry& e : fs::directory_iterator(tree + "/Data")) {
        const std::string to = data_folder(e.path().filename().string());
        fs::copy(e.path(), to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    fs::create_directories(folder + "/Data");
}

}  // namespace kt_test
