// The level as the game runs it: the order in which it drives its managers,
// the pause, Escape, the transitions between levels and the log of an empty level.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effects/sound_manager.h"
#include "platform/system_window.h"
#include "support/stub_menus.h"
#include "world/game_run_fixture.h"
#include "world/recording_events.h"

namespace {

using kt_test::GAME_RUN;
using CALLS = std::vector<std::string>;

// Writes "frame N" into the same record as the managers' calls, so calls_between can cut one frame
// out of it. Play calls this after the frame has been updated and drawn, so what lies between
// "frame 1" and "frame 2" is the work of frame 2.
void mark_frame(int frame) { STAND_IN::record(("frame " + std::to_string(frame)).c_str()); }

TEST_F(GAME_RUN, the_level_loads_starts_updates_and_ends_its_managers_in_order)
{
    use_fake_device();
    // Without shadows on, the low and high shadow passes expected below would not be queued.
    write_settings("Shadows=Yes\n");
    // The REC_UPDATE event in Level.txt has to be a known type before play loads the level.
    kt_test::register_recording_events();
    // The level's events note their start and every update.
    write_level_file("MainMenu", "Level.txt", "[REC_UPDATE] Name= tick\n[SETTINGS] Start= tick END\n");
    play(2, mark_frame);

    // The loader lives only while the level loads, so its constructor and destructor mark the two
    // ends of the loading.
    const CALLS load = calls_between("LEVEL_LOADER::LEVEL_LOADER", "LEVEL_LOADER::~LEVEL_LOADER");
    EXPECT_EQ(load, (CALLS{"LANDSCAPE::load", "PLAYER::make_vehicle PLAYER::JEEP",
                           "PLAYER::make_vehicle PLAYER::HELI", "PLAYER::make_vehicle PLAYER::BOAT",
                           "ENEMY_MNGR::load", "LEVEL::load_precreate"}));

    // The slice stops at the first update of the event, which leaves just the start. The event
    // listed under Start comes last, after the shots are allowed to fire.
    const CALLS start = calls_between("LEVEL_LOADER::~LEVEL_LOADER", "update tick");
    EXPECT_EQ(start, (CALLS{"ENEMY_MNGR::reset_sequence",
                            "LANDSCAPE::add_collider", "SHOT_MNGR::allow_fire", "start tick"}));

    // One frame: the update in its order, then the passes the render list draws,
    // each walking the managers in its own order.
    const CALLS frame = calls_between("frame 1", "frame 2");
    // The level's own events update before the managers, and the collision test runs once both
    // enemies and shots have been updated.
    const CALLS update = {"update tick",      "BONUS_MNGR::update",
                          "LANDSCAPE::update", "ENEMY_MNGR::update", "SHOT_MNGR::update", "SHOT_MNGR::collide"};
    const CALLS low = {"BONUS_MNGR::render_low_shadows", "ENEMY_MNGR::render_low_shadows",
                       "SHOT_MNGR::render_low_shadows", "LANDSCAPE::render_low_shadows"};
    const CALLS water = {"BONUS_MNGR::render_mirrored", "ENEMY_MNGR::render_mirrored", "LANDSCAPE::render_water"};
    const CALLS high = {"BONUS_MNGR::render_high_shadows", "ENEMY_MNGR::render_high_shadows",
                        "SHOT_MNGR::render_high_shadows", "LANDSCAPE::render_high_shadows"};
    // The low shadows and the water have the same keys; either may come first.
    CALLS low_then_water = update, water_then_low = update;
    // Both candidates begin with the update and end with the high shadows. Only the two middle
    // passes may swap as whole blocks; calls of one mixed into the other match neither list.
    low_then_water.insert(low_then_water.end(), low.begin(), low.end());
    low_then_water.insert(low_then_water.end(), water.begin(), water.end());
    water_then_low.insert(water_then_low.end(), water.begin(), water.end());
    water_then_low.insert(water_then_low.end(), low.begin(), low.end());
    low_then_water.insert(low_then_water.end(), high.begin(), high.end());
    water_then_low.insert(water_then_low.end(), high.begin(), high.end());
    EXPECT_TRUE(frame == low_then_water || frame == water_then_low) << ::testing::PrintToString(frame);

    // Frame 2 is the last one played, so its marker is followed only by the level's end.
    const CALLS end = calls_between("frame 2", "");
    EXPECT_EQ(end, (CALLS{"SHOT_MNGR::clear", "LANDSCAPE::clear", "ENEMY_MNGR::clear",
                          "BONUS_MNGR::clear"}));
}

TEST_F(GAME_RUN, shadows_off_in_the_settings_queue_no_shadow_pass_and_the_water_pass_stays)
{
    use_fake_device();
    write_settings("Shadows=No\n");
    play(3);
    EXPECT_EQ(count_calls("SHOT_MNGR::render_low_shadows"), 0);
    EXPECT_EQ(count_calls("SHOT_MNGR::render_high_shadows"), 0);
    // One water pass for each of the three frames shows that the scene was drawn, so the zero
    // counts above come from the setting and not from an idle renderer.
    EXPECT_EQ(count_calls("LANDSCAPE::render_water"), 3);
}

TEST_F(GAME_RUN, escape_pauses_the_scroll_and_the_game_time_until_the_level_is_resumed)
{
    use_fake_device();
    kt_test::STUB_MENUS_SCOPE stub_menus;
    // The scroll needs a speed of its own, or a paused level would look the same as a running one.
    level->set_scroll_speed(6.0f);
    FRAMETIMER* timer = D3D_RENDERER::get_instance()->get_frametimer();
    std::vector<float> scroll, time;
    // Entry i of both vectors belongs to frame i + 1, because frames count from 1: scroll[5] is
    // frame 6.
    play(100, [&](int frame) {
        D3DXVECTOR3 p;
        scroll.push_back(level->get_scroll_pos(&p)->z);
        time.push_back(timer->get_time(FALSE));
        if (frame == 5 || frame == 30) {
            // The second one reaches the open pause menu, not the level.
            platform::inject_key(game->get_hwnd(), VK_ESCAPE, false, false, nullptr);
        }
        // Frame 70 is already done when this runs, so frame 71, entry 70, is the first to move
        // again. The 29 steps from there to frame 100 are worth about 2.9 units at 0.1 a frame,
        // well above the 0.5 asked for below.
        if (frame == 70) level->set_pause(FALSE);
    });
    ASSERT_EQ(scroll.size(), 100u);
    EXPECT_GT(scroll[4], scroll[0]);
    // The key-up reaches the level in frame 6's pump; from then on nothing moves.
    for (int f = 6; f < 70; ++f) {
        EXPECT_EQ(scroll[f], scroll[5]) << "frame " << f + 1;
        EXPECT_EQ(time[f], time[5]) << "frame " << f + 1;
    }
    // One resume is enough: the second Escape stacked no second pause.
    EXPECT_GT(scroll[99], scroll[70] + 0.5f);
    EXPECT_GT(time[99], time[70]);
    EXPECT_EQ(count_calls("menu start PauseMenu"), 1);
    EXPECT_EQ(count_calls("menu stop PauseMenu"), 1) << "at the end of the level";
}

TEST_F(GAME_RUN, a_level_left_during_the_pause_does_not_hold_up_the_next_one)
{
    use_fake_device();
    // The speed is set once and still holds in the second level, which the distance checked at the
    // end depends on.
    level->set_scroll_speed(6.0f);
    std::vector<std::pair<std::string, float>> seen;  // level, scroll z
    play(16, [&](int frame) {
        D3DXVECTOR3 p;
        seen.emplace_back(level->get_level_name(), level->get_scroll_pos(&p)->z);
        if (frame == 3) platform::inject_key(game->get_hwnd(), VK_ESCAPE, false, false, nullptr);
        // A failed ASSERT leaves only this callback, not the test. The level would then not be
        // changed, and the check for "Next" after the run stops the test instead.
        if (frame == 8) {
            ASSERT_TRUE(level->is_paused());
            game->set_level("Next");
            level->set_state(LEVEL::LEAVE);
        }
    });
    ASSERT_EQ(seen.size(), 16u);
    // The change is asked for at the end of frame 8, so entry 8, frame 9, is the first frame of
    // the new level.
    ASSERT_EQ(seen[8].first, "Next");
    EXPECT_FALSE(level->is_paused());
    // One frame's scroll (6 units a second at 60 frames) from the start at z 1.
    EXPECT_NEAR(seen[8].second, 1.1f, 0.01f);
}

TEST_F(GAME_RUN, escape_in_the_credits_goes_to_the_main_menu_without_a_pause)
{
    use_fake_device();
    kt_test::STUB_MENUS_SCOPE stub_menus;
    write_settings("[Settings]\nStartLevel=Credits\n");
    std::vector<std::string> levels;
    play(12, [&](int frame) {
        // Adds a name only when it differs from the last one, so twelve frames shrink to the
        // sequence of levels.
        if (levels.empty() || levels.back() != level->get_level_name()) levels.push_back(level->get_level_name());
        if (frame == 3) platform::inject_key(game->get_hwnd(), VK_ESCAPE, false, false, nullptr);
        // Checked in every frame, since a pause that ended with the change of level would not show
        // afterwards.
        EXPECT_FALSE(level->is_paused()) << "frame " << frame;
    });
    EXPECT_EQ(levels, (CALLS{"Credits", "MainMenu"}));
    EXPECT_EQ(count_calls("menu start PauseMenu"), 0);
}

TEST_F(GAME_RUN, a_new_name_runs_the_next_level_a_quit_message_reruns_it_and_closing_ends_the_game)
{
    use_fake_device();
    std::vector<std::string> runs;  // the name of every level start
    int frames = 0;
    play(200, [&](int frame) {
        frames = frame;
        // Compares the number of loads, not the names: the rerun of Rural02 has the same name as
        // the run before it and would otherwise go unnoticed.
        if (runs.size() < static_cast<size_t>(count_calls("LEVEL_LOADER::LEVEL_LOADER"))) {
            runs.push_back(level->get_level_name());
        }
        if (frame == 3) {
            game->set_level("Rural02");
            level->set_state(LEVEL::LEAVE);
        }
        // No new name is set here, so the level that starts next is Rural02 again.
        if (frame == 6) platform::post_quit_message(0);
        if (frame == 9) {
            // Changed just before closing, so finding these values in Game.ini afterwards shows
            // that the game saves its volumes when it ends.
            SOUND_MNGR::get_instance()->set_sound_volume(42.0f);
            SOUND_MNGR::get_instance()->set_music_volume(7.0f);
            platform::inject_close_request(game->get_hwnd());
        }
    });
    EXPECT_EQ(runs, (CALLS{"MainMenu", "Rural02", "Rural02"}));
    EXPECT_EQ(frames, 10);  // the close request is pumped in frame 10, which still completes
    const std::string ini = kt_test::read_file(folder + "/Game.ini");
    EXPECT_NE(ini.find("SoundVolume=42.000000"), std::string::npos) << ini;
    EXPECT_NE(ini.find("MusicVolume=7.000000"), std::string::npos) << ini;
}

TEST_F(GAME_RUN, a_quit_message_behind_a_close_request_does_not_keep_the_game_running)
{
    use_fake_device();
    int frames = 0;
    play(50, [&](int frame) {
        frames = frame;
        // Both messages wait for the pump of frame 3. The quit message alone would rerun the
        // level, so the single load counted below shows that the close request wins.
        if (frame == 2) {
            platform::inject_close_request(game->get_hwnd());
            platform::post_quit_message(0);
        }
    });
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(count_calls("LEVEL_LOADER::LEVEL_LOADER"), 1);
}

TEST_F(GAME_RUN, a_level_without_its_folder_runs_empty_with_one_log_line_naming_it)
{
    use_fake_device();
    write_settings("[Settings]\nStartLevel=Rural03\n");
    play(3);
    // The level's own files say nothing more; the vehicles' files in its
    // folder are the players' and each says it is missing.
    EXPECT_EQ(log_lines_with("/Data/Levels/Rural03/"), 1) << kt_test::read_file(folder + "/LogFile.TxT");
    EXPECT_EQ(log_lines_with("Rural03\\Level"), 0);
    // Only one line names the folder at all, so this has to be that same line.
    EXPECT_EQ(log_lines_with("/Data/Levels/Rural03/ is missing"), 1);
    EXPECT_EQ(log_lines_with("runs empty"), 1);
}

TEST_F(GAME_RUN, a_start_level_name_too_long_for_the_folders_is_cut_and_runs_empty)
{
    use_fake_device();
    const std::string name(40, 'L');
    write_settings("[Settings]\nStartLevel=" + name + "\n");
    play(2);
    // The level still reports all 40 characters; the limit of 24 shows only in the log.
    EXPECT_EQ(level->get_level_name(), name);
    EXPECT_EQ(log_lines_with("longer than 24 characters"), 1) << kt_test::read_file(folder + "/LogFile.TxT");
    EXPECT_EQ(log_lines_with("runs empty"), 1);
}

TEST_F(GAME_RUN, the_debug_mode_picks_the_debug_views_drawn_after_the_render_list)
{
    use_fake_device();
    // With shadows on, the high shadow pass would follow the water. Without it the water is the
    // last pass, and only debug views can stand between it and the frame's marker.
    write_settings("Shadows=No\n");
    const struct {
        int mode;
        CALLS views;
    } cases[] = {
        {0, {}},
        {1, {"SHOT_MNGR::draw_debug"}},
        {2,
         {"SHOT_MNGR::draw_debug", "LANDSCAPE::draw_debug", "ENEMY_MNGR::render_bounding_boxes",
          "BONUS_MNGR::render_bounding_boxes"}},
    };
    for (const auto& c : cases) {
        // Each case plays a level of its own, and calls left from the case before would give
        // calls_between the wrong markers.
        STAND_IN::clear();
        game->set_debug_mode(c.mode);
        play(2, mark_frame);
        EXPECT_EQ(calls_between("LANDSCAPE::render_water", "frame 1"), c.views) << "mode " << c.mode;
    }
    // Does not leave the mode at the last case's 2 for whatever runs next.
    game->set_debug_mode(0);
}

TEST_F(GAME_RUN, a_lost_device_draws_nothing_while_the_level_goes_on)
{
    use_fake_device();
    level->set_scroll_speed(6.0f);
    fake.fail(platform::FAKE_OP::TEST_COOPERATIVE_LEVEL, platform::ERR_DEVICELOST);
    play(3, mark_frame);
    // The collision test closes the update, so three of them mean that all three frames were
    // updated in spite of the lost device.
    EXPECT_EQ(count_calls("SHOT_MNGR::collide"), 3);
    EXPECT_EQ(count_calls("LANDSCAPE::render_water"), 0);
    EXPECT_EQ(fake.count_of(platform::FAKE_OP::BEGIN_SCENE), 0u);
    // Frames that are not drawn must leave nothing queued, or the list would grow for as long as
    // the device is lost.
    EXPECT_EQ(RENDER_LIST::get_instance()->get_transparent_count(), 0);
}

}  // namespace
