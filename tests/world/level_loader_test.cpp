// The loading screen as the game runs it on the recording fake device and the
// test mode's clock: redraws between loaded objects, the typed briefing's
// timeline, the progress bar and the file count written back, the threaded
// load and its Escape.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/camera.h"
#include "graphics/d3d_renderer.h"
#include "graphics/obj_collection.h"
#include "graphics/scene_fixture.h"
#include "platform/system_messages.h"
#include "platform/system_process.h"
#include "platform/system_window.h"
#include "world/game_run_fixture.h"
#include "world/level_loader.h"
#include "world/recording_events.h"
#include "effects/sound_manager.h"
#include "foundation/path_interface.h"
#include "graphics/background_fixture.h"
#include "support/audio_fixtures.h"
#include "support/font_files.h"

#include <sys/fsuid.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>

namespace {

using kt_test::GAME_RUN;
using namespace kt_test::scene_text;

constexpr const char* LEVEL_NAME = "Loader";
constexpr float FRAME = 1.0f / 60.0f;
constexpr float BAR_END_X = 10.0f;

// The loading scene: the bar from x = 0 to the end marker at x = 10, and the
// briefing's line markers (those named in `lines`).
std::string loading_scene(const std::vector<std::string>& lines = {"MARK_Line0", "MARK_Line1", "MARK_Line2"})
{
    std::string text = "[*OBJECTS*]\n" + collection_head("Bg_sky") + end() + collection_head("Loading") +
                       collection_head("LoadingBar") + end() + marker("MARK_EndLoad", BAR_END_X, 0, 0);
    for (size_t i = 0; i < lines.size(); ++i) text += marker(lines[i].c_str(), 0, -1.0f * i, 0);
    return text + end() + "[*END*]\n";
}

std::string loader_settings(int expect, float min_time, const char* threaded, int redraw, const char* export_to = "none")
{
    char text[1024];
    std::snprintf(text, sizeof text,
                  "[REC] Name= screen\n"
                  "; kept as it stands\n"
                  "[Settings]\nStart= screen END\nExpectFiles=   %d\nMinTime= %g\nThreaded= %s\nExport= %s\n"
                  "Redraw= %d\n",
                  expect, min_time, threaded, export_to, redraw);
    return text;
}

// A frontline collection of `objects` loaded objects: the collection, then
// simple objects whose meshes are missing (each one a cached mesh all the same).
std::string level_scene(int objects)
{
    std::string text = "[*OBJECTS*]\n" + collection_head("LvL_front");
    for (int i = 1; i < objects; ++i) {
        const std::string id = "S" + std::to_string(i);
        text += simple(id.c_str(), ("Gone" + std::to_string(i) + ".MSH").c_str());
    }
    return text + end() + "[*END*]\n";
}

int g_exit_code = -1;

class LEVEL_LOADER_RUN : public GAME_RUN {
protected:
    void SetUp() override
    {
        GAME_RUN::SetUp();
        use_fake_device();
        kt_test::register_recording_events();
        write_settings(std::string("[Settings]\nStartLevel=") + LEVEL_NAME + "\n");
        loading_frames_count = true;
        g_exit_code = -1;
    }
    void TearDown() override
    {
        LEVEL_LOADER::fail_thread_start_for_tests = false;
        LEVEL_LOADER::min_display_time = 0.0f;
        GAME_RUN::TearDown();
    }
    void write(const char* file, const std::string& text) { write_level_file(LEVEL_NAME, file, text); }
    std::string read(const char* file) { return kt_test::read_file(data_folder(std::string("Levels/") + LEVEL_NAME) + "/" + file); }

    // Runs the level for `level_frames` frames after its load; the frames the
    // loading screen presented, and `each` called on every one of them.
    int play_loading(int level_frames, std::function<void(LEVEL_LOADER*)> each = {})
    {
        int loading = 0, running = 0;
        play(0, [&](int) {
            if (LEVEL_LOADER* loader = LEVEL_LOADER::current) {
                ++loading;
                if (each) each(loader);
                return;
            }
            if (running == 0) files_after_load = LEVEL_LOADER::get_loaded_file_count();
            if (++running >= level_frames) level->set_state(LEVEL::QUIT);
        });
        return loading;
    }
    float now() const { return D3D_RENDERER::get_instance()->get_frametimer()->get_time(FALSE); }

    int files_after_load = -1;
};

TEST_F(LEVEL_LOADER_RUN, the_interval_redraws_after_every_nth_loaded_object_the_first_always_a_negative_one_never)
{
    constexpr int OBJECTS = 10;
    write("Level.DSC", level_scene(OBJECTS));
    write("LevelLoader.Dsc", loading_scene({}));
    struct CASE {
        int interval;
        int redraws;  // during the load
    };
    const CASE cases[] = {{-1, 0}, {1, OBJECTS}, {5, 2}, {0, OBJECTS}, {OBJECTS + 5, 1}};
    int baseline = -1;
    for (const CASE& c : cases) {
        write("LevelLoader.txt", loader_settings(0, 0.0f, "No", c.interval));
        const int frames = play_loading(2);
        // The lead-in and the one pass of the wait are the same in every case.
        if (baseline < 0) {
            baseline = frames;
            EXPECT_GE(frames, 180) << "the 3 s lead-in";
            EXPECT_LE(frames, 182);
        }
        EXPECT_EQ(frames - baseline, c.redraws) << "N = " << c.interval;
    }
}

TEST_F(LEVEL_LOADER_RUN, a_negative_interval_still_ends_the_wait_for_the_minimum_time_with_a_redraw_each_pass)
{
    write("Level.DSC", level_scene(3));
    write("LevelLoader.Dsc", loading_scene({}));
    write("LevelLoader.txt", loader_settings(0, 0.5f, "No", -1));
    float end_time = 0.0f;
    const int frames = play_loading(1, [&](LEVEL_LOADER*) { end_time = now(); });
    EXPECT_NEAR(frames, 180 + 30, 2);
    EXPECT_NEAR(end_time, 3.5f, 2 * FRAME);
    EXPECT_FLOAT_EQ(LEVEL_LOADER::min_display_time, 0.5f);
}

TEST_F(LEVEL_LOADER_RUN, the_briefing_is_drawn_see_through_after_an_opaque_loading_scene)
{
    const std::string root = data_root();
    for (const char* dir : {"Tex", "Other"}) data_folder(dir);
    ASSERT_TRUE(kt_font::write_cell_texture((root + "/Tex/Font.tga").c_str(), 64, 64, 4, 4, 0xFFFFFFFF));
    ASSERT_TRUE(kt_font::write_font_file((root + "/Other/Font1.fon").c_str(), kt_font::FONT_FILE{}));
    write("LevelLoader.Dsc", loading_scene());
    write("LevelLoader.txt", loader_settings(0, 0.0f, "No", 1));
    write("Briefing.txt", "\"AB\"\n\"\"\n\"C\"\n");
    // In every loading frame with typed text the frame's last draw, the
    // briefing's, finds alpha blending and the alpha test on.
    using OP = platform::FAKE_OP;
    int frames_checked = 0;
    play_loading(1, [&](LEVEL_LOADER* loader) {
        DWORD blend = 0, test = 0, blend_at_draw = 0, test_at_draw = 0;
        for (const platform::FAKE_CALL& c : fake.calls()) {
            if (c.op == OP::SET_RENDER_STATE && c.args[0] == platform::RS_ALPHABLENDENABLE) blend = c.args[1];
            if (c.op == OP::SET_RENDER_STATE && c.args[0] == platform::RS_ALPHATESTENABLE) test = c.args[1];
            if (c.op == OP::DRAW_PRIMITIVE || c.op == OP::DRAW_INDEXED_PRIMITIVE || c.op == OP::DRAW_PRIMITIVE_UP ||
                c.op == OP::DRAW_INDEXED_PRIMITIVE_UP) {
                blend_at_draw = blend;
                test_at_draw = test;
            }
        }
        fake.clear_calls();
        if (loader->get_briefing()->get_line(0)->typed == 0) return;
        ++frames_checked;
        EXPECT_EQ(blend_at_draw, 1u);
        EXPECT_EQ(test_at_draw, 1u);
    });
    EXPECT_GT(frames_checked, 0);
}

TEST_F(LEVEL_LOADER_RUN, the_briefing_types_its_lines_pauses_between_them_and_blinks_its_cursor_on_the_last_typed_line)
{
    write("LevelLoader.Dsc", loading_scene());
    write("LevelLoader.txt", loader_settings(0, 0.0f, "No", 1));
    write("Briefing.txt", "\"AB\"\n\"\"\n\"C\"\n");
    struct STEP {
        float time;
        int state, line, typed0, typed2;
    };
    std::vector<STEP> changes;
    std::vector<std::string> drawn_with_c;
    play_loading(1, [&](LEVEL_LOADER* loader) {
        const LEVEL_LOADER::BRIEFING* b = loader->get_briefing();
        // The update of this frame saw the clock of the frame before.
        const STEP step{now() - FRAME, b->get_state(), b->get_current_line(), b->get_line(0)->typed,
                        b->get_line(2)->typed};
        if (changes.empty() || changes.back().state != step.state || changes.back().typed0 != step.typed0 ||
            changes.back().typed2 != step.typed2 || changes.back().line != step.line) {
            changes.push_back(step);
        }
        if (b->get_line(2)->typed == 1) {
            char text[8];
            for (int i = 0; i < 3; ++i) {
                b->get_drawn_text(i, text, sizeof text);
                drawn_with_c.push_back(text);
            }
        }
    });
    // Each step waits for the first frame at or after its time: 4 frames a
    // character at 60 frames a second, 1 s after a line, 2 s after the last.
    using S = LEVEL_LOADER::BRIEFING;
    const std::vector<STEP> expected = {
        {0.0f, S::TYPING, 0, 0, 0},         {4 * FRAME, S::TYPING, 0, 1, 0},
        {8 * FRAME, S::LINE_PAUSE, 1, 2, 0}, {68 * FRAME, S::TYPING, 1, 2, 0},
        // The empty line ends at its first step.
        {72 * FRAME, S::LINE_PAUSE, 2, 2, 0}, {132 * FRAME, S::TYPING, 2, 2, 0},
        {136 * FRAME, S::FINAL_PAUSE, 2, 2, 1}, {256 * FRAME, S::FINISHED, 2, 2, 1},
    };
    ASSERT_EQ(changes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(changes[i].time, expected[i].time, 1.5f * FRAME) << "change " << i;
        EXPECT_EQ(changes[i].state, expected[i].state) << "change " << i;
        EXPECT_EQ(changes[i].line, expected[i].line) << "change " << i;
        EXPECT_EQ(changes[i].typed0, expected[i].typed0) << "change " << i;
        EXPECT_EQ(changes[i].typed2, expected[i].typed2) << "change " << i;
    }
    // The cursor blinks on the last typed line only; the first line never has it.
    const std::string cursor = std::string("C") + static_cast<char>(LEVEL_LOADER::CURSOR_GLYPH);
    bool shown = false, hidden = false;
    for (size_t i = 0; i + 2 < drawn_with_c.size(); i += 3) {
        EXPECT_EQ(drawn_with_c[i], "AB");
        EXPECT_EQ(drawn_with_c[i + 1], "");
        shown |= drawn_with_c[i + 2] == cursor;
        hidden |= drawn_with_c[i + 2] == "C";
    }
    EXPECT_TRUE(shown && hidden);
}

TEST_F(LEVEL_LOADER_RUN, broken_loading_screens_still_load_the_level_with_one_log_line_each)
{
    struct CASE {
        const char* name;
        std::string scene, settings, briefing;
        const char* logged;  // empty: nothing logged by the loader
        int briefing_state;
    };
    const std::string settings = loader_settings(0, 0.0f, "No", 1);
    const CASE cases[] = {
        {"no loading scene", "", settings, "\"a\" \"b\" \"c\"", "", LEVEL_LOADER::BRIEFING::NOTHING},
        {"no Loading", "[*OBJECTS*]\n" + collection_head("Other") + end() + "[*END*]\n", settings, "", "no collection \"Loading\"",
         LEVEL_LOADER::BRIEFING::NOTHING},
        {"no end marker", "[*OBJECTS*]\n" + collection_head("Loading") + collection_head("LoadingBar") + end() + end() + "[*END*]\n",
         settings, "", "no \"MARK_EndLoad\"", LEVEL_LOADER::BRIEFING::NOTHING},
        {"no briefing file", loading_scene(), settings, "", "Briefing.txt is missing", LEVEL_LOADER::BRIEFING::NOTHING},
        {"a line marker missing", loading_scene({"MARK_Line0", "MARK_Line2"}), settings, "\"a\" \"b\" \"c\"",
         "no marker \"MARK_Line1\"", LEVEL_LOADER::BRIEFING::NOTHING},
        {"no settings section", loading_scene({}), "[REC] Name= screen\n", "", "has no [Settings]",
         LEVEL_LOADER::BRIEFING::NOTHING},
        {"a line longer than its buffer", loading_scene(), settings, "\"" + std::string(400, 'x') + "\" \"\" \"\"", "",
         LEVEL_LOADER::BRIEFING::FINISHED},
    };
    for (const CASE& c : cases) {
        const std::string folder = data_folder(std::string("Levels/") + LEVEL_NAME);
        std::filesystem::remove_all(folder);
        write("Level.DSC", level_scene(2));
        if (!c.scene.empty()) write("LevelLoader.Dsc", c.scene);
        write("LevelLoader.txt", c.settings);
        if (!c.briefing.empty()) write("Briefing.txt", c.briefing);
        const int before = log_lines_with("LEVEL_LOADER");
        const int before_own = *c.logged ? log_lines_with(c.logged) : 0;
        int state = -1, longest = 0;
        const int frames = play_loading(3, [&](LEVEL_LOADER* loader) {
            state = loader->get_briefing()->get_state();
            longest = std::max<int>(longest, static_cast<int>(std::strlen(loader->get_briefing()->get_line(0)->text)));
        });
        EXPECT_GE(frames, 180) << c.name;
        EXPECT_EQ(level->get_state(), LEVEL::QUIT) << c.name << ": the level ran";
        EXPECT_EQ(state, c.briefing_state) << c.name;
        EXPECT_LE(longest, LEVEL_LOADER::LINE_LENGTH - 1) << c.name;
        if (*c.logged) {
            EXPECT_EQ(log_lines_with(c.logged) - before_own, 1) << c.name;
        } else {
            EXPECT_EQ(log_lines_with("LEVEL_LOADER"), before) << c.name;
        }
    }
}

TEST_F(LEVEL_LOADER_RUN, the_count_written_back_brings_the_next_bar_to_its_end_at_the_last_file)
{
    write("Level.DSC", level_scene(6));
    write("LevelLoader.Dsc", loading_scene({}));
    const std::string first = loader_settings(0, 0.0f, "No", 1);
    write("LevelLoader.txt", first);

    float highest = -1.0f, bar_x = -1.0f, last = -1.0f;
    auto watch = [&](LEVEL_LOADER*) {
        last = LEVEL_LOADER::progress;
        highest = std::max(highest, last);
        if (OBJ_COLLECTION* scene = LEVEL_LOADER::get_loading_scene()) {
            bar_x = scene->find_collection("LoadingBar")->get_local_matrix()->_41;
        }
    };
    // A new file: no count known, the bar stays at its start.
    play_loading(1, watch);
    EXPECT_EQ(highest, 0.0f);
    EXPECT_EQ(bar_x, 0.0f);
    ASSERT_GT(files_after_load, 0);
    // Every other byte of the file stays as it was.
    std::string expected = first;
    const std::string key = "ExpectFiles=   0";
    expected.replace(expected.find(key), key.size(), "ExpectFiles=   " + std::to_string(files_after_load));
    EXPECT_EQ(read("LevelLoader.txt"), expected);

    // The next load: the bar ends with the last file (the wait's passes show it).
    write("LevelLoader.txt", loader_settings(files_after_load, 1.0f, "No", 1));
    highest = -1.0f;
    play_loading(1, watch);
    EXPECT_FLOAT_EQ(last, 100.0f);
    EXPECT_FLOAT_EQ(bar_x, BAR_END_X);

    // More files than expected: the progress passes 100, the bar stops at its end.
    write("LevelLoader.txt", loader_settings(files_after_load / 2, 1.0f, "No", 1));
    highest = -1.0f;
    play_loading(1, watch);
    EXPECT_GT(highest, 100.0f);
    EXPECT_FLOAT_EQ(bar_x, BAR_END_X);
}

TEST_F(LEVEL_LOADER_RUN, the_start_holder_fires_when_the_screen_starts)
{
    write("LevelLoader.Dsc", loading_scene({}));
    write("LevelLoader.txt", loader_settings(0, 0.0f, "No", 1));
    play_loading(1);
    EXPECT_EQ(count_calls("start screen"), 1);
}

TEST_F(LEVEL_LOADER_RUN, escape_ends_a_threaded_load_with_0_and_is_not_read_during_a_main_thread_load)
{
    platform::set_exit_hook_for_tests([](int code) { g_exit_code = code; });
    struct CASE {
        bool threaded_loading;
        bool fail_start;
        int exit_code;
    };
    const CASE cases[] = {{true, false, 0}, {false, false, -1}, {true, true, -1}};
    for (const CASE& c : cases) {
        write("Level.DSC", level_scene(4));
        write("LevelLoader.Dsc", loading_scene({}));
        write("LevelLoader.txt", loader_settings(0, 0.5f, "Yes", 1));
        threaded_loading = c.threaded_loading;
        LEVEL_LOADER::fail_thread_start_for_tests = c.fail_start;
        g_exit_code = -1;
        int frame = 0;
        BOOL finished_inside = TRUE;
        const int frames = play_loading(1, [&](LEVEL_LOADER*) {
            finished_inside &= !LEVEL_LOADER::loading_finished.load();
            if (++frame == 3) platform::post_message(nullptr, WM_KEYUP, VK_ESCAPE, 0);
        });
        EXPECT_EQ(g_exit_code, c.exit_code) << c.threaded_loading << c.fail_start;
        EXPECT_TRUE(finished_inside);
        EXPECT_TRUE(LEVEL_LOADER::loading_finished.load());
        // The main-thread load has its lead-in; the threaded one draws while
        // the worker loads (as long as that takes) and waits out the minimum time.
        if (c.threaded_loading && !c.fail_start) {
            EXPECT_GE(frames, 30);
        } else {
            EXPECT_GE(frames, 180);
        }
    }
    EXPECT_EQ(log_lines_with("the loading thread cannot start"), 1);
}

}  // namespace

namespace {

TEST_F(LEVEL_LOADER_RUN, a_minimum_time_negative_or_beyond_reason_is_cut_and_logged)
{
    struct CASE {
        const char* text;
        float kept;
        int logged;
    };
    // A word where the time stands keeps the time of the level before (0 here).
    const CASE cases[] = {{"nan", 0.0f, 0}, {"-4", 0.0f, 0}, {"1e30", LEVEL_LOADER::MAX_DISPLAY_SECONDS, 1}};
    for (const CASE& c : cases) {
        write("LevelLoader.Dsc", loading_scene({}));
        std::string settings = loader_settings(0, 0.0f, "No", 1);
        settings.replace(settings.find("MinTime= 0"), 10, std::string("MinTime= ") + c.text);
        write("LevelLoader.txt", settings);
        const int before = log_lines_with("is cut to");
        play_loading(1);
        EXPECT_FLOAT_EQ(LEVEL_LOADER::min_display_time, c.kept) << c.text;
        EXPECT_EQ(log_lines_with("is cut to") - before, c.logged) << c.text;
    }
}

}  // namespace

namespace {

TEST_F(LEVEL_LOADER_RUN, a_threaded_load_looks_up_its_samples_while_the_screen_looks_up_and_plays_its_own)
{
    // Run under ThreadSanitizer too: the worker's look-ups (the level's cheat
    // sound) and the main thread's (the loading screen's, here one a frame)
    // share the sample cache; the typing sound plays meanwhile.
    const std::string sounds = data_folder("Sounds");
    for (const char* name : {"CountChars.wav", "cheat.wav", "Screen0.wav"}) {
        kt_test::write_file(sounds + "/" + name, kt_test::make_wav(1, 22050, 200));
    }
    write("Level.DSC", level_scene(40));
    write("LevelLoader.Dsc", loading_scene());
    write("LevelLoader.txt", loader_settings(0, 0.5f, "Yes", 1));
    write("Briefing.txt", "\"ABCDEFGH\" \"IJ\" \"K\"\n");
    threaded_loading = true;
    int frame = 0, typed = 0;
    SOUND_MNGR* manager = SOUND_MNGR::get_instance();
    // The level's paths are the worker's while it loads; the screen has its own.
    PATH_INTERFACE paths;
    paths.set_roots(level->get_path_interface()->get_root(), level->get_path_interface()->get_data_root());
    paths.init_sub_folders();
    play_loading(1, [&](LEVEL_LOADER* loader) {
        const std::string name = "Screen" + std::to_string(frame++ % 4) + ".wav";
        SOUND_MNGR::SOUND* sound = manager->get_sound(name.c_str(), FALSE, &paths);
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(sound, manager->get_sound(name.c_str(), FALSE, &paths)) << "cached once";
        typed = std::max(typed, loader->get_briefing()->get_line(0)->typed);
    });
    EXPECT_GE(frame, 30);
    EXPECT_GT(typed, 0) << "the briefing typed while the worker loaded";
    // The worker's sample is in the cache, loaded once, with its sample.
    SOUND_MNGR::SOUND* cheat = manager->get_sound("cheat.wav", FALSE, nullptr);
    if (cheat) {
        EXPECT_NE(cheat->sample, 0u);
    }
}

// Makes this thread's file accesses those of the user "nobody" (the tests run
// as root, whom no folder refuses), for as long as it lives.
struct AS_NOBODY {
    AS_NOBODY() { setfsuid(65534); }
    ~AS_NOBODY() { setfsuid(0); }
};

TEST_F(LEVEL_LOADER_RUN, a_level_folder_that_cannot_be_written_keeps_the_old_count_with_one_log_line)
{
    write("Level.DSC", level_scene(4));
    write("LevelLoader.Dsc", loading_scene({}));
    const std::string settings = loader_settings(7, 0.0f, "No", 1);
    write("LevelLoader.txt", settings);
    const std::string level_dir = data_folder(std::string("Levels/") + LEVEL_NAME);
    // Readable and passable for everyone, the level folder not writable; the log open to all.
    for (std::filesystem::path p = level_dir; p != p.root_path(); p = p.parent_path()) {
        if (p == std::filesystem::temp_directory_path()) break;
        ::chmod(p.c_str(), 0755);
    }
    ::chmod(folder.c_str(), 0777);
    ::chmod(level_dir.c_str(), 0555);
    std::unique_ptr<AS_NOBODY> nobody;
    bool refused = false;
    play_loading(1, [&](LEVEL_LOADER*) {
        if (nobody) return;
        ::chmod((folder + "/LogFile.TxT").c_str(), 0666);  // made by the game's start
        nobody = std::make_unique<AS_NOBODY>();
        // The check that the folder really refuses this thread.
        const std::string probe = level_dir + "/probe";
        refused = ::open(probe.c_str(), O_WRONLY | O_CREAT, 0644) < 0;
    });
    nobody.reset();
    ::chmod(level_dir.c_str(), 0755);
    ASSERT_TRUE(refused) << "the folder must refuse the writer for this test to mean anything";
    EXPECT_EQ(read("LevelLoader.txt"), settings) << "the old count stays";
    EXPECT_EQ(log_lines_with("LevelLoader.txt"), 1);
    EXPECT_EQ(log_lines_with("cannot write"), 1);
    EXPECT_EQ(level->get_state(), LEVEL::QUIT) << "the level ran all the same";
}

TEST_F(LEVEL_LOADER_RUN, the_export_copies_every_mesh_file_and_texture_cache_into_new_folders)
{
    const std::string root = data_root();
    data_folder("Meshes");
    data_folder("Tex");
    {
        platform::IMAGE image;
        image.resize(8, 8, 0xFF806040);
        ASSERT_TRUE(platform::write_bmp_image((root + "/Tex/crate.bmp").c_str(), image));
        image.has_alpha = true;
        ASSERT_TRUE(platform::write_tga_image((root + "/Tex/glass.tga").c_str(), image));
    }
    // Their compressed caches, as an earlier run made them: 2 x 2 blocks, one level.
    for (const auto& [name, block] : {std::pair<std::string, uint32_t>{"crate.DXT1", 8}, {"glass.DXT5", 16}}) {
        const uint32_t header[4] = {2, 2, block, 1};
        std::string bytes(reinterpret_cast<const char*>(header), sizeof header);
        for (uint32_t i = 0; i < 4 * block; ++i) bytes += static_cast<char>(i * 7 + block);
        kt_test::write_file(root + "/Tex/" + name, bytes);
    }
    ASSERT_TRUE(kt_test::run_mesh_tool("box \"" + root + "/Meshes/Crate.MSH\" --size 1 1 1 --texture crate.bmp"));
    ASSERT_TRUE(kt_test::run_mesh_tool("box \"" + root + "/Meshes/Glass.MSH\" --size 1 1 1 --texture glass.tga"));
    write("Level.DSC", "[*OBJECTS*]\n" + collection_head("LvL_front") + simple("A", "Crate.MSH") +
                           simple("B", "Glass.MSH", 2, 0, 0) + simple("C", "Crate.MSH", 4, 0, 0) + end() + "[*END*]\n");
    write("LevelLoader.Dsc", loading_scene({}));
    const std::string target = folder + "/Export/Deep/Er";
    std::string target_written = target;  // as a level file names it
    for (char& c : target_written) c = c == '/' ? '\\' : c;
    write("LevelLoader.txt", loader_settings(0, 0.0f, "No", 1, target_written.c_str()));
    LEVEL_LOADER::skip_export_for_tests = false;
    play_loading(1);
    struct COPY {
        std::string from, to;
    };
    const COPY copies[] = {
        {root + "/Meshes/Crate.MSH", target + "/Meshes/Crate.MSH"},
        {root + "/Meshes/Glass.MSH", target + "/Meshes/Glass.MSH"},
        {root + "/Tex/crate.DXT1", target + "/Textures/crate.DXT1"},
        {root + "/Tex/glass.DXT5", target + "/Textures/glass.DXT5"},
    };
    // The copies take the names of the caches (the mesh cache keeps its names in capitals).
    auto find_nocase = [](const std::string& path) {
        const std::filesystem::path p(path);
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(p.parent_path(), error)) {
            if (strcasecmp(entry.path().filename().c_str(), p.filename().c_str()) == 0) return entry.path().string();
        }
        return std::string();
    };
    for (const COPY& c : copies) {
        const std::string to = find_nocase(c.to);
        ASSERT_FALSE(to.empty()) << c.to;
        EXPECT_EQ(kt_test::read_file(to), kt_test::read_file(c.from)) << c.to;
    }
    EXPECT_EQ(log_lines_with("export:"), 0);
}

}  // namespace

namespace {

// The loading screen drawn by OpenGL under the private Xvfb.
class LEVEL_LOADER_PICTURE : public LEVEL_LOADER_RUN {
protected:
    void SetUp() override
    {
        LEVEL_LOADER_RUN::SetUp();
        D3D_RENDERER::get_instance()->set_graphics_system(nullptr);
    }
};

constexpr uint32_t BAR_COLOUR = 0xFFE02020;

struct SPREAD {
    int pixels = 0;
    double mean_x = 0.0;
};

// Pixels near `argb` in the shot, and their mean column.
SPREAD pixels_like(const platform::IMAGE& image, uint32_t argb)
{
    SPREAD s;
    double sum = 0.0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const uint32_t p = image.at(x, y);
            bool close = true;
            for (int shift : {0, 8, 16}) close &= std::abs(int(p >> shift & 255) - int(argb >> shift & 255)) <= 48;
            if (!close) continue;
            ++s.pixels;
            sum += x;
        }
    }
    if (s.pixels) s.mean_x = sum / s.pixels;
    return s;
}

TEST_F(LEVEL_LOADER_PICTURE, the_bar_starts_at_its_start_then_ends_at_the_last_file_while_the_briefing_grows)
{
    const std::string root = data_root();
    for (const char* dir : {"Meshes", "Tex", "Other"}) data_folder(dir);
    {
        platform::IMAGE image;
        image.resize(8, 8, BAR_COLOUR);
        ASSERT_TRUE(platform::write_bmp_image((root + "/Tex/bar.bmp").c_str(), image));
    }
    ASSERT_TRUE(kt_test::run_mesh_tool("box \"" + root + "/Meshes/Bar.MSH\" --size 2 1 0.5 --texture bar.bmp"));
    ASSERT_TRUE(kt_font::write_cell_texture((root + "/Tex/Font.tga").c_str(), 64, 64, 4, 4, 0xFFFFFFFF));
    ASSERT_TRUE(kt_font::write_font_file((root + "/Other/Font1.fon").c_str(), kt_font::FONT_FILE{}));
    // In front of the screen's camera (at the origin, looking along z): the bar
    // travels from the left to the end marker on the right, the lines below.
    write("LevelLoader.Dsc",
          "[*OBJECTS*]\n" + collection_head("Loading") + collection_head("LoadingBar", -6, 2, 20) +
              kt_test::level_text::simple_with("BarBox", "Bar.MSH", "5 6 Yes Yes No No") + end() +
              marker("MARK_EndLoad", 6, 2, 20) + marker("MARK_Line0", -2, -0.4f, 5) +
              marker("MARK_Line1", -2, -0.7f, 5) + marker("MARK_Line2", -2, -1.0f, 5) + end() + "[*END*]\n");
    write("LevelLoader.txt", loader_settings(0, 2.0f, "No", 1));
    write("Briefing.txt", "\"ABCDEFGHIJ\"\n\"KLMNOPQRSTUVWXYZ\"\n\"END\"\n");
    write("Level.DSC", level_scene(8));

    const std::string shots[3] = {folder + "/first_early.png", folder + "/first_late.png", folder + "/second.png"};
    auto play_with_shots = [&](std::vector<std::pair<int, std::string>> at) {
        int running = 0;
        play(0,
             [&](int) {
                 if (!LEVEL_LOADER::current && ++running >= 2) level->set_state(LEVEL::QUIT);
             },
             std::move(at));
    };
    // The first load knows no count: the bar stays at its start. Frame 30 has
    // a few letters of the first line, frame 170 the second line half typed.
    play_with_shots({{30, shots[0]}, {170, shots[1]}});
    ASSERT_NE(read("LevelLoader.txt").find("ExpectFiles=   0"), 0u);
    EXPECT_EQ(read("LevelLoader.txt").find("ExpectFiles=   0"), std::string::npos) << "the count was written back";
    // The second one: after the lead-in and the load, the wait shows the bar at its end.
    play_with_shots({{300, shots[2]}});

    platform::IMAGE image[3];
    SPREAD bar[3], text[3];
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(platform::decode_image_file(shots[i].c_str(), &image[i])) << shots[i];
        bar[i] = pixels_like(image[i], BAR_COLOUR);
        text[i] = pixels_like(image[i], 0xFFFFFFFF);
    }
    const double middle = image[0].width / 2.0;
    EXPECT_GT(bar[0].pixels, 50);
    EXPECT_LT(bar[0].mean_x, middle - image[0].width / 8.0) << "the bar at its start";
    EXPECT_NEAR(bar[1].mean_x, bar[0].mean_x, 2.0) << "no count known: it stays there";
    EXPECT_GT(bar[2].pixels, 50);
    EXPECT_GT(bar[2].mean_x, middle + image[0].width / 8.0) << "the bar at its end";
    EXPECT_GT(text[0].pixels, 0) << "the first letters";
    EXPECT_GT(text[1].pixels, 2 * text[0].pixels) << "the briefing grew";
    EXPECT_GT(text[2].pixels, text[1].pixels) << "and, typed again, grew further";
}

}  // namespace
