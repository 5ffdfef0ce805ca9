#pragma once
// The whole game in the test process: GAME::init, run and shutdown in a fresh
// working folder with its own "Game.ini", in the test mode (1/60 s a frame, a
// frame budget, a callback after every frame), on the recording fake device or
// on OpenGL under the private Xvfb. Message boxes and the process exit are
// caught. Stand-in calls are cleared before each test.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "foundation/stand_in_calls.h"
#include "graphics/d3d_renderer.h"
#include "platform/device_fake.h"
#include "platform/message_box.h"
#include "platform/system_process.h"
#include "shell/game.h"
#include "shell/game_test_mode.h"
#include "support/test_support.h"
#include "world/level.h"

namespace kt_test {

inline std::vector<std::pair<std::string, std::string>> g_game_boxes;  // text, caption

class GAME_RUN : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ensure_display());
        folder = make_temp_folder("game");
        cwd = std::make_unique<SCOPED_CWD>(folder);
        write_settings("");
        g_game_boxes.clear();
        set_message_box_sink([](const char* text, const char* caption) { g_game_boxes.emplace_back(text, caption); });
        platform::set_exit_hook_for_tests([](int code) { ADD_FAILURE() << "the game ended the process with " << code; });
        STAND_IN::clear();
        game = GAME::get_instance();
        level = LEVEL::get_instance();
    }
    void TearDown() override
    {
        TEST_MODE::leave();
        // The renderer and its clock live as long as the process. A test that
        // ends with the clock paused (a lost device never reset) would leave a
        // game frame time of 0, which a new device's clock reset keeps, for
        // whatever the next test times before its level starts.
        D3D_RENDERER::get_instance()->get_frametimer()->pause(FALSE);
        D3D_RENDERER::get_instance()->destroy();
        D3D_RENDERER::get_instance()->set_graphics_system(nullptr);
        set_message_box_sink({});
        platform::set_exit_hook_for_tests(nullptr);
        level->set_scroll_speed(0.0f);
        level->reset_level_values_for_tests();
        for (const std::string& dir : data_folders) std::filesystem::remove_all(dir);
        cwd.reset();
    }

    // "Game.ini": past the first start, windowed, and the lines given.
    void write_settings(const std::string& lines)
    {
        write_file(folder + "/Game.ini", "[StartUp]\nFirstStart=No\n[Grafics]\nWindowed=Yes\n" + lines);
    }
    void use_fake_device() { D3D_RENDERER::get_instance()->set_graphics_system(&fake); }
    // The game's data root: the game keeps the root of the first test of the
    // process, whatever folder a later test works in.
    std::string data_root() const
    {
        std::string root = game->get_data_root_path();
        for (char& c : root) c = c == '\\' ? '/' : c;
        return root;
    }
    // A folder under the data root ("Meshes", "Levels/Desert00"), removed again
    // when the test ends; its path.
    std::string data_folder(const std::string& relative)
    {
        const std::string dir = data_root() + "/" + relative;
        std::filesystem::create_directories(dir);
        data_folders.push_back(dir);
        return dir;
    }
    // A file of the level folder "Levels\<level>\".
    void write_level_file(const std::string& level_name, const std::string& file, const std::string& text)
    {
        write_file(data_folder("Levels/" + level_name) + "/" + file, text);
    }

    // init, run until the budget is spent or the game ends, shutdown. Frames,
    // shots and the budget count the levels' own frames, not the loading
    // screen's, unless loading_frames_count says so.
    void play(int budget, std::function<void(int frame)> on_frame = {},
              std::vector<std::pair<int, std::string>> screenshots = {})
    {
        TEST_MODE::SETTINGS settings;
        settings.skip_loading_frames = !loading_frames_count;
        settings.threaded_loading = threaded_loading;
        settings.frame_budget = budget;
        settings.on_frame = std::move(on_frame);
        settings.screenshots = std::move(screenshots);
        settings.trace_file = trace_file;
        TEST_MODE::enter(settings);
        game->init();
        game->run();
        game->shutdown();
        TEST_MODE::leave();
    }

    // The stand-in calls from the first one equal to `from` up to, not
    // including, the next one equal to `to` (to the end for an empty `to`).
    static std::vector<std::string> calls_between(const std::string& from, const std::string& to, int skip = 0)
    {
        const std::vector<std::string>& all = STAND_IN::calls();
        std::vector<std::string> out;
        bool inside = false;
        for (const std::string& c : all) {
            if (!inside && c == from && skip-- == 0) {
                inside = true;
                continue;
            }
            if (inside && !to.empty() && c == to) break;
            if (inside) out.push_back(c);
        }
        return out;
    }
    static int count_calls(const std::string& call)
    {
        int n = 0;
        for (const std::string& c : STAND_IN::calls()) n += c == call;
        return n;
    }
    std::vector<std::string> log_lines() const
    {
        std::vector<std::string> lines;
        std::istringstream in(read_file(folder + "/LogFile.TxT"));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    int log_lines_with(const std::string& part) const
    {
        int n = 0;
        for (const std::string& line : log_lines()) n += line.find(part) != std::string::npos;
        return n;
    }

    platform::FAKE_GRAPHICS fake;
    bool loading_frames_count = false;
    bool threaded_loading = false;
    std::string folder;
    std::vector<std::string> data_folders;
    // The test mode's trace goes to this file when it is not empty.
    std::string trace_file;
    std::unique_ptr<SCOPED_CWD> cwd;
    GAME* game = nullptr;
    LEVEL* level = nullptr;
};

}  // namespace kt_test
