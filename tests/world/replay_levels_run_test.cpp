// Two levels played by their scripts in the running game (the test mode, fake
// device): the first starts both players, records their keys and stops after
// three seconds, writing "JeepBoat.rec" and "Heli.rec"; the second replays
// them with "HOLD" and ends when the helicopter's shots have scored enough,
// with a box and the exit. Two runs of the second play the same frames to the
// same scores.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "actors/driven_scene.h"
#include "actors/player_vehicles.h"
#include "graphics/background_fixture.h"
#include "platform/file_system.h"
#include "platform/system_window.h"
#include "world/game_run_fixture.h"
#include "world/heli_run_fixture.h"

namespace {

using kt_test::GAME_RUN;
using SET = KTINPUT_HANDLER::SET;

constexpr const char* CAMERA =
    "[CAMERA] Offset= 0 60 0 Pitch= 90 Limit= 0 Spread= 0 0 0 Smoothing= 1\n[WATER] Enabled= No Height= 0\n";
constexpr const char* DRIVEN_SETTINGS =
    "[SETTINGS]\nOnStart= END\nOnHit= END\nOnHitInv= END\nOnShoot= END\nOnDie= END\nOnStartJump= END\n"
    "Energy= 10\nStartOffset= 0 0.5 0\nDyingTime= 1\n"
    "[DRIVEMODEL]\nAccel= 20\nRetention= 0.5\nAirRetention= 0.9\nSteerRate= 180\nMaxSteer= 30\n"
    "Gravity= -9.81\nJumpImpulse= 8\n";

// What one run of a level saw.
struct RUN {
    int frames = 0;
    int heli_score = 0, jeep_score = 0;
    float heli_x = 0.0f;  // the helicopter's offset at the end
    float jeep_z = 0.0f;  // how far up the screen the jeep went
};

class REPLAY_LEVELS : public GAME_RUN {
protected:
    void SetUp() override
    {
        GAME_RUN::SetUp();
        use_fake_device();
        const std::string data = data_root();
        data_folder("Meshes");
        data_folder("Tex");
        data_folder("Shots");
        ASSERT_TRUE(kt_test::run_mesh_tool("box \"" + data + "/Meshes/Box.MSH\" --size 2 2 2 --texture white.bmp"));
        kt_test::write_file(folder + "/Game.cfg",
                            "[INPUTSET] Name= MouseKeys Up= UP Down= DOWN Left= LEFT Right= RIGHT Fire= SPACE "
                            "Second= TAB A1= INSERT A2= END\n"
                            "[INPUTSET] Name= KeysOnly Up= w Down= s Left= a Right= d Fire= RETURN Second= q "
                            "A1= e A2= r\n");
        kt_test::SHOT_SPEC pellet;
        pellet.lifetime = 0.5f;
        for (const char* level_name : {"Rec01", "Play02"}) {
            const std::string dir = data_folder(std::string("Levels/") + level_name);
            // Every shot the helicopter fires scores 100 for player 1.
            kt_test::HELI_SPEC heli;
            heli.speed = 6.0f;
            heli.roll_acceleration = 3600.0f;
            heli.max_roll = 30.0f;
            heli.on_shoot = "points";
            heli.events = "[ADD_SCORE] Name= points Points= 100\n";
            kt_test::write_heli(dir, heli);
            kt_test::write_weapon(data, dir + "/Pellets.txt", "Pellet", pellet, 0.24f, 2.0f);
            kt_test::write_file(dir + "/Player/Jeep.dsc", kt_test::driven_scene("Jeep", "Box.MSH"));
            kt_test::write_file(dir + "/Player/Jeep.txt", DRIVEN_SETTINGS);
            kt_test::write_file(dir + "/Player/Boat.dsc", kt_test::driven_scene("Boat", "Box.MSH"));
            kt_test::write_file(dir + "/Player/Boat.txt", DRIVEN_SETTINGS);
            std::filesystem::create_directories(rec_file(level_name, ""));
        }
        // The first level: both players on, their keys recorded, stopped and
        // left after three seconds.
        write_level_file("Rec01", "Level.txt",
                         std::string(CAMERA) +
                             "[ACTIVATE_PLAYER] Name= on JeepBoat= Yes Heli= Yes\n"
                             "[RECORD_PLAYERMOVEMENT] Name= rec\n"
                             "[STOP_RECPLAY_PLAYERMOVEMENT] Name= stop JeepBoat= Yes Heli= Yes\n"
                             "[EXIT] Name= bye\n"
                             "[START_EVENTS] Name= later Events= stop bye END Delay= 3\n"
                             "[SETTINGS] Start= on rec later END\n");
        // The second: both on, both replayed, and the end at 500 points.
        write_level_file("Play02", "Level.txt",
                         std::string(CAMERA) +
                             "[ACTIVATE_PLAYER] Name= on JeepBoat= Yes Heli= Yes\n"
                             "[PLAY_PLAYERMOVEMENT] Name= play JeepBoat= JeepBoat.rec HOLD Heli= Heli.rec HOLD\n"
                             "[BOX] Name= done Text= \"Both replays scored 500\"\n"
                             "[EXIT] Name= bye\n"
                             "[ON_REACH_SCORE] Name= goal Events= done bye END T1= 0 T2= 0 T3= 500\n"
                             "[SETTINGS] Start= on play END\n");
    }
    void TearDown() override
    {
        SET::replay_end_mode = SET::WRAP;
        PLAYER::get_instance()->get_score1()->reset();
        PLAYER::get_instance()->get_score2()->reset();
        GAME_RUN::TearDown();
    }
    // A file of the level's folder under the game's root, where recordings go.
    std::string rec_file(const char* level_name, const char* name) const
    {
        return platform::native_path(
                   (std::string(game->get_root_path()) + "\\Levels\\" + level_name + "\\").c_str()) +
               name;
    }
    static void key(HWND g, int vk, bool down) { EXPECT_TRUE(platform::inject_key(g, vk, down, false, nullptr)); }

    // The level from a fresh start until its script quits; keys(frame) types.
    RUN run(const char* level_name, const std::function<void(int frame, HWND game)>& keys = {})
    {
        PLAYER* player = PLAYER::get_instance();
        player->get_score1()->reset();
        player->get_score2()->reset();
        write_settings(std::string("[Settings]\nStartLevel=") + level_name + "\n");
        kt_test::HELI_ARMING arming(data_root() + "/Levels/" + level_name + "/Pellets.txt");
        RUN r;
        float jeep_start = 0.0f;
        play(600, [&](int frame) {
            r.frames = frame;
            arming.step();
            if (keys) keys(frame, game->get_hwnd());
            if (auto* heli = static_cast<PLAYER::HELI*>(player->get_heli())) r.heli_x = heli->get_offset()->x;
            if (ACTOR* jeep = player->is_jeep_active() ? player->get_jeep() : nullptr) {
                D3DXVECTOR3 scroll;
                level->get_scroll_pos(&scroll);
                const float z = jeep->get_world_matrix()->_43 - scroll.z;
                if (frame == 1) jeep_start = z;
                r.jeep_z = z - jeep_start;
            }
            r.heli_score = PLAYER::get_instance()->get_score1()->get_pending_score() +
                           PLAYER::get_instance()->get_score1()->get_score();
            r.jeep_score = PLAYER::get_instance()->get_score2()->get_pending_score() +
                           PLAYER::get_instance()->get_score2()->get_score();
        });
        return r;
    }
};

TEST_F(REPLAY_LEVELS, the_first_level_records_both_players_and_the_second_replays_them_to_its_scripted_end)
{
    for (const char* file : {"Heli.rec", "JeepBoat.rec"}) std::filesystem::remove(rec_file("Rec01", file));
    // Player 1 fires from frame 10 to 130 and leans left from 40 to 70;
    // player 2 drives up from 20 to 100.
    const RUN recorded = run("Rec01", [&](int frame, HWND g) {
        if (frame == 10) key(g, VK_SPACE, true);
        if (frame == 130) key(g, VK_SPACE, false);
        if (frame == 40) key(g, VK_LEFT, true);
        if (frame == 70) key(g, VK_LEFT, false);
        if (frame == 20) key(g, 'W', true);
        if (frame == 100) key(g, 'W', false);
    });
    EXPECT_NEAR(recorded.frames, 180, 2) << "the script quits after three seconds";
    EXPECT_GT(recorded.heli_score, 0);
    EXPECT_LT(recorded.heli_x, -1.0f) << "leaned left and drifted";
    EXPECT_GT(recorded.jeep_z, 5.0f) << "drove up the screen";
    for (const char* file : {"Heli.rec", "JeepBoat.rec"}) {
        SCOPED_TRACE(file);
        const std::string bytes = kt_test::read_file(rec_file("Rec01", file));
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(bytes.size() % sizeof(SET::RECORD), 0u);
        std::filesystem::copy_file(rec_file("Rec01", file), rec_file("Play02", file),
                                   std::filesystem::copy_options::overwrite_existing);
    }

    // No keys now: the replays fly and drive the same, and the score ends it.
    const RUN first = run("Play02");
    EXPECT_LT(first.frames, 180) << "ended by the score, not by the budget";
    EXPECT_GE(first.heli_score + first.jeep_score, 500);
    EXPECT_LT(first.heli_x, -1.0f);
    EXPECT_GT(first.jeep_z, 5.0f);
    ASSERT_EQ(kt_test::g_game_boxes.size(), 1u);
    EXPECT_EQ(kt_test::g_game_boxes[0].first, "Both replays scored 500");
    const RUN second = run("Play02");
    EXPECT_EQ(second.frames, first.frames);
    EXPECT_EQ(second.heli_score, first.heli_score);
    EXPECT_EQ(second.jeep_score, first.jeep_score);
}

}  // namespace
