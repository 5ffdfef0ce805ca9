// The game object: its level order and transitions, the save files, the camera
// mover and the start-up from "Game.ini".
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "world/level_loader.h"
#include "actors/player.h"
#include "effects/level_lights.h"
#include "foundation/test_info.h"
#include "graphics/texture.h"
#include "platform/system_window.h"
#include "support/fake_clock.h"
#include "world/game_run_fixture.h"

namespace {

using kt_test::GAME_RUN;

// The tests call the game object directly and read back the level name, the level state, the score
// records and the files. Choosing a level, continuing and starting anew do not load anything here:
// they set a name and put the level into LEAVE. GAME, LEVEL and PLAYER are shared by all tests, so
// a test puts back what it changed; SAVED_GAME does this for the records and the level state. The
// last two tests play a single frame on a fake device to see what the settings led to.
TEST_F(GAME_RUN, the_level_number_is_the_place_in_the_campaign_and_0_outside_it)
{
    const struct {
        const char* name;
        int number;
    } cases[] = {{"Desert00", 1}, {"suburbs04", 15}, {"MainMenu", 0}, {"CREDITS", 0}, {"Desert05", 16}};
    for (const auto& c : cases) {
        game->set_level(c.name);
        EXPECT_EQ(game->get_level_number(), c.number) << c.name;
    }
}

TEST_F(GAME_RUN, going_to_the_main_menu_leaves_the_level_unless_the_game_is_quitting)
{
    // A quit outranks the way to the menu: if go_to_main_menu() replaced QUIT by LEAVE, the game
    // would go on instead of ending. The level name must stay as well in that case.
    const struct {
        int state_before, state_after;
        const char* level_after;
    } cases[] = {{LEVEL::RUNNING, LEVEL::LEAVE, "MainMenu"}, {LEVEL::QUIT, LEVEL::QUIT, "Rural01"}};
    for (const auto& c : cases) {
        game->set_level("Rural01");
        level->set_state(c.state_before);
        game->go_to_main_menu();
        EXPECT_EQ(level->get_state(), c.state_after);
        EXPECT_STREQ(game->get_level_name(), c.level_after);
    }
    // The second case leaves the shared level in QUIT, which would end a later run.
    level->set_state(LEVEL::RUNNING);
}

class SAVED_GAME : public GAME_RUN {
protected:
    void SetUp() override
    {
        GAME_RUN::SetUp();
        // The save paths lead into "Data" below the working folder, and the temporary folder
        // starts without it.
        std::filesystem::create_directory(folder + "/Data");
        level->set_state(LEVEL::RUNNING);
        game->set_game_finished(FALSE);
    }
    void TearDown() override
    {
        level->set_state(LEVEL::RUNNING);
        score1()->reset();
        score2()->reset();
        // A test's own sets die with it: the records go back to the default one.
        score1()->set_inputset(nullptr);
        score2()->set_inputset(nullptr);
        GAME_RUN::TearDown();
    }
    PLAYER::SCORE* score1() { return PLAYER::get_instance()->get_score1(); }
    PLAYER::SCORE* score2() { return PLAYER::get_instance()->get_score2(); }
    // A record that reached `index`, with two extra lives banked.
    static void write_save(const char* path, int index)
    {
        // A record of its own, so that writing a file leaves the two players' records alone and a
        // test can tell loaded values from old ones.
        PLAYER::SCORE record;
        record.set_level_index(index);
        record.add_lives(2);
        record.commit();
        // A failed ASSERT leaves only this helper, not the test that called it; the test then
        // stumbles over the missing file.
        ASSERT_TRUE(record.save(path));
    }
    // The save file's place on disk ("Data\\Heli.sav" is a game path).
    std::string on_disk(const char* save) const
    {
        std::string path = folder + "/" + save;
        // On Linux a backslash is an ordinary character in a file name, so the game path would
        // name one odd file instead of a file in "Data".
        std::replace(path.begin(), path.end(), '\\', '/');
        return path;
    }
    std::string file(const char* save) const { return kt_test::read_file(on_disk(save)); }
    void cut(const char* save, size_t bytes)
    {
        const std::string whole = file(save);
        // Without this check a file that is already short would stay whole and the case would test
        // nothing.
        ASSERT_GT(whole.size(), bytes);
        kt_test::write_file(on_disk(save), whole.substr(0, bytes));
    }
};

TEST_F(SAVED_GAME, continuing_takes_the_level_player_1_reached_and_desert00_outside_the_order)
{
    // An index counts from 0: 14 is Suburbs04, whose level number is 15. Both -1 and 15 lie
    // outside the order and fall back to Desert00, while the record keeps the index as it was
    // saved.
    const struct {
        int index;
        const char* level;
    } cases[] = {{-1, "Desert00"}, {0, "Desert00"}, {14, "Suburbs04"}, {15, "Desert00"}};
    KTINPUT_HANDLER::SET heli_set("HeliKeys");
    for (const auto& c : cases) {
        write_save(GAME::SAVE_FILE_HELI, c.index);
        // The jeep's record holds 3 in every case, which shows that player 1's index alone picks
        // the level.
        write_save(GAME::SAVE_FILE_JEEP_BOAT, 3);
        // The round before left LEAVE, a new level name and a cleared finished flag. Setting them
        // again makes each round prove the change itself.
        level->set_state(LEVEL::RUNNING);
        game->set_level("MainMenu");
        game->set_game_finished(TRUE);
        ASSERT_TRUE(game->continue_game(&heli_set, nullptr)) << c.index;
        EXPECT_STREQ(game->get_level_name(), c.level) << c.index;
        EXPECT_EQ(level->get_state(), LEVEL::LEAVE);
        EXPECT_FALSE(game->is_game_finished());
        EXPECT_EQ(score1()->get_level_index(), c.index);
        // A fresh record has 5 lives, and the 2 banked in the file make 7.
        EXPECT_EQ(score1()->get_lives(), 7);
        EXPECT_EQ(score2()->get_level_index(), 3);
        EXPECT_EQ(score1()->get_inputset(), &heli_set);
        // A null set stands for the default one.
        EXPECT_EQ(score2()->get_inputset(), game->get_default_inputset());
    }
}

TEST_F(SAVED_GAME, a_missing_or_truncated_save_file_continues_nothing_and_changes_no_record)
{
    const struct {
        const char* what;
        bool heli, jeep_boat;
        size_t heli_bytes, jeep_boat_bytes;  // 0: whole
    } cases[] = {
        {"no helicopter file", false, true, 0, 0},
        {"no jeep file", true, false, 0, 0},
        {"helicopter file cut", true, true, 6, 0},
        {"jeep file cut after its numbers", true, true, 0, 13},
    };
    for (const auto& c : cases) {
        const size_t lines_before = log_lines().size();
        // Clears what the case before wrote, since a case creates only the files it needs.
        game->delete_saves();
        if (c.heli) write_save(GAME::SAVE_FILE_HELI, 9);
        if (c.jeep_boat) write_save(GAME::SAVE_FILE_JEEP_BOAT, 9);
        if (c.heli_bytes) cut(GAME::SAVE_FILE_HELI, c.heli_bytes);
        if (c.jeep_boat_bytes) cut(GAME::SAVE_FILE_JEEP_BOAT, c.jeep_boat_bytes);
        // 4 and 5 differ from the 9 in the files, so a record taken over by mistake would show.
        score1()->set_level_index(4);
        score2()->set_level_index(5);
        game->set_level("MainMenu");
        // Both files must be read whole before either record changes. In the second and fourth
        // case the helicopter file is good, and player 1 must still keep index 4 and 5 lives.
        EXPECT_FALSE(game->continue_game(nullptr, nullptr)) << c.what;
        EXPECT_EQ(score1()->get_level_index(), 4) << c.what;
        EXPECT_EQ(score2()->get_level_index(), 5) << c.what;
        EXPECT_EQ(score1()->get_lives(), 5) << c.what;
        EXPECT_STREQ(game->get_level_name(), "MainMenu");
        EXPECT_EQ(level->get_state(), LEVEL::RUNNING);
        // One line, naming the file that is missing or cut.
        const std::vector<std::string> lines = log_lines();
        ASSERT_EQ(lines.size(), lines_before + 1) << c.what;
        // The helicopter file is named when it is missing or cut, otherwise the jeep's: a
        // jeep_boat_bytes of 13 with heli_bytes of 0 gives "Data\\JB.sav".
        const char* name = c.heli_bytes || !c.heli ? "Data\\Heli.sav" : "Data\\JB.sav";
        EXPECT_NE(lines.back().find(name), std::string::npos) << lines.back();
        EXPECT_NE(lines.back().find("nothing to continue"), std::string::npos) << lines.back();
    }
}

TEST_F(SAVED_GAME, a_new_game_deletes_the_saves_and_starts_desert00_with_fresh_records)
{
    write_save(GAME::SAVE_FILE_HELI, 6);
    write_save(GAME::SAVE_FILE_JEEP_BOAT, 6);
    score1()->set_level_index(6);
    score1()->add_lives(3);
    game->set_game_finished(TRUE);
    KTINPUT_HANDLER::SET jeep_set("JeepKeys");
    game->new_game(nullptr, &jeep_set);
    EXPECT_FALSE(game->has_saved_game());
    // The second file is looked for on disk, so that a new game cannot leave half a pair behind.
    EXPECT_FALSE(std::filesystem::exists(folder + "/Data/JB.sav"));
    EXPECT_STREQ(game->get_level_name(), "Desert00");
    EXPECT_EQ(level->get_state(), LEVEL::LEAVE);
    EXPECT_FALSE(game->is_game_finished());
    EXPECT_EQ(score1()->get_level_index(), 0);
    EXPECT_EQ(score1()->get_lives(), 5);
    EXPECT_EQ(score1()->get_inputset(), game->get_default_inputset());
    EXPECT_EQ(score2()->get_inputset(), &jeep_set);
}

TEST_F(SAVED_GAME, saving_writes_both_records_and_a_complete_campaign_deletes_them)
{
    score1()->set_level_index(3);
    score2()->set_level_index(2);
    game->save_progress();
    PLAYER::SCORE heli, jeep_boat;
    ASSERT_TRUE(heli.load(GAME::SAVE_FILE_HELI));
    ASSERT_TRUE(jeep_boat.load(GAME::SAVE_FILE_JEEP_BOAT));
    EXPECT_EQ(heli.get_level_index(), 3);
    EXPECT_EQ(jeep_boat.get_level_index(), 2);
    // The exact list of entries also shows that saving leaves no temporary file beside the pair.
    EXPECT_EQ(kt_test::folder_entries(folder + "/Data"), (std::set<std::string>{"Heli.sav", "JB.sav"}));

    // An index equal to the number of levels means that none is left to play. Player 2 still
    // stands at 2, yet both files go, so player 1's record decides.
    score1()->set_level_index(GAME::LEVEL_COUNT);
    game->save_progress();
    EXPECT_TRUE(kt_test::folder_entries(folder + "/Data").empty());
}

TEST_F(SAVED_GAME, a_save_that_cannot_be_written_whole_keeps_the_old_pair)
{
    score1()->set_level_index(3);
    game->save_progress();
    const std::string heli = file(GAME::SAVE_FILE_HELI), jeep_boat = file(GAME::SAVE_FILE_JEEP_BOAT);
    // Two empty strings would compare equal below and hide a save that never happened.
    ASSERT_FALSE(heli.empty());

    // A disk that takes no more than 10 bytes a file.
    score1()->set_level_index(4);
    rlimit old_limit;
    getrlimit(RLIMIT_FSIZE, &old_limit);
    rlimit small = old_limit;
    // Only the soft limit is lowered; the hard one stays, so the old value can be set again
    // without special rights.
    small.rlim_cur = 10;
    // By default SIGXFSZ ends the process. Ignored, it lets the write fail with an error that the
    // game can handle.
    auto old_handler = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    game->save_progress();
    // The limit holds for every file this process writes, the log and test reports included, so it
    // is lifted before anything is checked.
    setrlimit(RLIMIT_FSIZE, &old_limit);
    signal(SIGXFSZ, old_handler);

    EXPECT_EQ(file(GAME::SAVE_FILE_HELI), heli);
    EXPECT_EQ(file(GAME::SAVE_FILE_JEEP_BOAT), jeep_boat);
    EXPECT_EQ(kt_test::folder_entries(folder + "/Data"), (std::set<std::string>{"Heli.sav", "JB.sav"}));
}

TEST_F(SAVED_GAME, a_save_file_that_cannot_be_replaced_keeps_the_old_pair_whole)
{
    // A folder in the place of a save file cannot be replaced by a file.
    const struct {
        const char* what;
        bool old_heli;       // a helicopter file saved before
        const char* folder;  // the save file that is a folder
        const char* logged;
    } cases[] = {
        {"the jeep file a folder, an old pair", true, GAME::SAVE_FILE_JEEP_BOAT, "the old Data\\Heli.sav is put back"},
        {"the jeep file a folder, no helicopter file", false, GAME::SAVE_FILE_JEEP_BOAT,
         "the new Data\\Heli.sav is taken away again"},
        {"the helicopter file a folder", false, GAME::SAVE_FILE_HELI, "Data\\Heli.sav cannot be replaced"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The case before left a folder where a save file belongs, so "Data" is made anew.
        std::filesystem::remove_all(folder + "/Data");
        std::filesystem::create_directory(folder + "/Data");
        score1()->set_level_index(3);
        score2()->set_level_index(3);
        // Writes a full pair with index 3 first; the lines below then take away or replace files
        // to get the state of the case.
        game->save_progress();
        const std::string old_heli = file(GAME::SAVE_FILE_HELI), old_jeep_boat = file(GAME::SAVE_FILE_JEEP_BOAT);
        if (!c.old_heli) std::filesystem::remove(on_disk(GAME::SAVE_FILE_HELI));
        // In the third case the helicopter file is already gone here; remove() reports that by its
        // result and does not throw.
        std::filesystem::remove(on_disk(c.folder));
        std::filesystem::create_directory(on_disk(c.folder));
        const size_t lines_before = log_lines().size();

        // Index 4 makes the new files differ from the old ones, so an equal file later means that
        // the old content is really back.
        score1()->set_level_index(4);
        score2()->set_level_index(4);
        game->save_progress();
        const bool heli_folder = std::string(c.folder) == GAME::SAVE_FILE_HELI;
        EXPECT_TRUE(std::filesystem::is_directory(on_disk(c.folder)));
        // The helicopter file is replaced first and the jeep file second. When the second step
        // fails, the first has to be undone: the old file comes back, or the new one goes if there
        // was none.
        if (!heli_folder) {
            EXPECT_EQ(std::filesystem::exists(on_disk(GAME::SAVE_FILE_HELI)), c.old_heli);
            if (c.old_heli) {
                EXPECT_EQ(file(GAME::SAVE_FILE_HELI), old_heli);
            }
        } else {
            // When the helicopter file already fails, the jeep file must not have been touched.
            EXPECT_EQ(file(GAME::SAVE_FILE_JEEP_BOAT), old_jeep_boat);
        }
        // "JB.sav" is there in every case, as a file or as the folder. "Heli.sav" is missing only
        // in the second case, where no old file existed.
        std::set<std::string> entries{"JB.sav"};
        if (heli_folder || c.old_heli) entries.insert("Heli.sav");
        EXPECT_EQ(kt_test::folder_entries(folder + "/Data"), entries) << "nothing left beside the pair";
        const std::vector<std::string> lines = log_lines();
        ASSERT_EQ(lines.size(), lines_before + 1);
        EXPECT_NE(lines.back().find(c.logged), std::string::npos) << lines.back();
        EXPECT_NE(lines.back().find("stay as they were"), std::string::npos) << lines.back();
    }
}

TEST(GAME_CAMERA_MOVE, the_mover_walks_five_times_faster_within_89_degrees_of_pitch)
{
    GAME::MYCAMERA_MOVE mover;
    EXPECT_NEAR(mover.get_speed(), 23.44f, 0.01f);
    // The huge mouse movement would turn the pitch far past the vertical; it stops at 89 degrees,
    // and at -89 the other way.
    mover.turn(0, 100000, 1.0f);
    EXPECT_FLOAT_EQ(mover.get_pitch(), 89.0f);
    mover.turn(0, -200000, 1.0f);
    EXPECT_FLOAT_EQ(mover.get_pitch(), -89.0f);
    EXPECT_EQ(mover.mode, GAME::MYCAMERA_MOVE::LEVEL_CAMERA);
}

TEST(GAME_CAMERA_MOVE, the_walk_mode_steers_the_level_camera_follows_the_scroll_and_nothing_moves_while_a_level_loads)
{
    kt_test::FAKE_CLOCK clock(D3D_RENDERER::get_instance()->get_frametimer());
    // Fixes the frame time at 0.1 s, so the distances below do not depend on the machine.
    clock.settle(0.1);
    // The level camera's target: 10 ahead of the scroll position (reached in
    // one step of 0.1 s).
    D3DXVECTOR3 scroll;
    LEVEL::get_instance()->get_scroll_pos(&scroll);
    // Walking gives 23.44 a second times 0.1 s, which is 2.344. While a level loads, both modes
    // leave the camera at 0, and so does the spline mode even with a loaded level.
    const struct {
        int mode;
        BOOL loaded;
        float z;
    } cases[] = {{GAME::MYCAMERA_MOVE::WALK, TRUE, 2.344f},
                 {GAME::MYCAMERA_MOVE::WALK, FALSE, 0.0f},
                 {GAME::MYCAMERA_MOVE::LEVEL_CAMERA, TRUE, scroll.z + 10.0f},
                 {GAME::MYCAMERA_MOVE::LEVEL_CAMERA, FALSE, 0.0f},
                 {GAME::MYCAMERA_MOVE::SPLINE, TRUE, 0.0f}};
    for (const auto& c : cases) {
        // A new mover and camera each round, because a position or a held key of the round before
        // would add to the result.
        GAME::MYCAMERA_MOVE mover;
        CAMERA camera;
        camera.init(&mover, 0.0f, 0.0f, 0.0f, 0.1f, 200.0f);
        mover.mode = c.mode;
        // The key is held in every case, which shows that the level camera and the spline do not
        // listen to it.
        mover.key_down(VK_UP);
        LEVEL_LOADER::loading_finished = c.loaded;
        mover.move(&camera);
        EXPECT_NEAR(camera.get_position().z, c.z, 0.01f) << "mode " << c.mode << " loaded " << c.loaded;
    }
    // The flag is static and would tell later tests that a level is loaded.
    LEVEL_LOADER::loading_finished = FALSE;
}

TEST_F(GAME_RUN, the_start_builds_the_window_device_buffers_and_camera_from_the_settings)
{
    use_fake_device();
    // The volumes are chosen to be changed: 150 lies above the limit and becomes 100, and 35.5
    // loses its fraction and becomes 35. The corrected values are also what is saved to
    // "Game.ini".
    write_settings("UseCompressedTextures=No\nReflexions=No\n[Settings]\nStartWireframed=Yes\nSoundVolume=150\n"
                   "MusicVolume=35.5\nStartLevel=Rural02\n");
    HWND window = nullptr;
    play(1, [&](int) {
        window = game->get_hwnd();
        RESOURCE_MANAGER* resources = D3D_RENDERER::get_instance()->get_resource_manager();
        EXPECT_EQ(resources->get_pool_count(), 4);
        for (const VFORMAT* f : {&VF_XYZ_NORMAL_TEX1, &VF_XYZ_DIFFUSE, &VF_XYZ_DIFFUSE_TEX1, &VF_XYZ_TEX1}) {
            // Asking for 65535 vertices checks that each format's dynamic buffer holds that many,
            // not just that there is one.
            EXPECT_NE(resources->get_vb_dyn(f->fvf, 65535), nullptr) << f->fvf;
        }
        EXPECT_EQ(D3D_RENDERER::get_instance()->get_camera(), game->get_camera());
        EXPECT_FLOAT_EQ(game->get_camera()->get_near(), 0.1f);
        EXPECT_FLOAT_EQ(game->get_camera()->get_far(), 200.0f);
        EXPECT_EQ(SOUND_MNGR::get_instance()->get_sound_volume(), 100.0f);
        EXPECT_EQ(SOUND_MNGR::get_instance()->get_music_volume(), 35.0f);
        EXPECT_STREQ(level->get_level_name(), "Rural02");
    });
    EXPECT_FALSE(UseCompressedTextures);
    EXPECT_FALSE(game->is_reflections_on());
    EXPECT_TRUE(game->is_shadows_on());
    EXPECT_TRUE(TESTINFO::get_instance()->wireframe);
    const std::vector<platform::FAKE_CALL> fill = fake.calls_of(platform::FAKE_OP::SET_RENDER_STATE);
    bool wireframe_set = false;
    // The first argument of the recorded call is the render state and the second its value; 2 is
    // Direct3D's wireframe fill mode.
    for (const auto& c : fill) wireframe_set = wireframe_set || (c.args[0] == platform::RS_FILLMODE && c.args[1] == 2);
    EXPECT_TRUE(wireframe_set);
    RECT client;
    ASSERT_TRUE(platform::get_client_rect(window, &client));
    EXPECT_EQ(client.right, 1024);
    EXPECT_EQ(client.bottom, 768);
    const std::string ini = kt_test::read_file(folder + "/Game.ini");
    EXPECT_NE(ini.find("SoundVolume=100.000000"), std::string::npos) << ini;
    EXPECT_NE(ini.find("MusicVolume=35.000000"), std::string::npos) << ini;
    // Wireframe and the texture switch are shared by the whole test program, so both go back to
    // their usual values here.
    game->toggle_wireframe();
    UseCompressedTextures = TRUE;
}

TEST_F(GAME_RUN, a_full_screen_start_covers_the_screen_and_the_device_takes_the_mode_of_the_settings)
{
    use_fake_device();
    // The device offers two modes, so taking 800x600 shows that the settings were followed.
    fake.config.modes = {{800, 600, 60, platform::FMT_X8R8G8B8}, {1024, 768, 60, platform::FMT_X8R8G8B8}};
    // In Direct3D format 22 is X8R8G8B8, the format of both modes above; a format the device does
    // not offer would not match them.
    kt_test::write_file(folder + "/Game.ini", "[StartUp]\nFirstStart=No\n[Grafics]\nWindowed=No\nXres=800\nYres=600\nFormat=22\n");
    RECT window{}, desktop{};
    play(1, [&](int) {
        // The rectangles are read during the frame, while the window of this run is there.
        platform::get_window_rect(game->get_hwnd(), &window);
        platform::get_desktop_rect(&desktop);
    });
    // The window takes the size of the desktop, whatever the mode: only the back buffer has the
    // 800 of the settings.
    EXPECT_EQ(window.right - window.left, desktop.right - desktop.left);
    EXPECT_EQ(window.bottom - window.top, desktop.bottom - desktop.top);
    EXPECT_EQ(D3D_RENDERER::get_instance()->get_present_parameters()->back_buffer_width, 800u);
    EXPECT_FALSE(D3D_RENDERER::get_instance()->get_present_parameters()->windowed);
}

}  // namespace
