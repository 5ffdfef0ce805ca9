// The helicopter in the running game (the test mode, on the recording fake
// device): a recording holds fire for 2 s and left for the last 0.5 s of it;
// the helicopter's gun fires at three enemies ahead, it leans left and
// drifts, its shots go back to their pool, and a second run flies the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "actors/heli.h"
#include "actors/shot_fixture.h"
#include "foundation/file_desc.h"
#include "graphics/background_fixture.h"
#include "graphics/d3d_renderer.h"
#include "platform/image_codec.h"
#include "world/game_run_fixture.h"
#include "world/recording_events.h"

namespace {

using kt_test::GAME_RUN;
using SET = KTINPUT_HANDLER::SET;

constexpr float SPEED = 6.0f;
// The interval 0.24 s lies just under 15 frames: a shot leaves every 15th
// frame, whatever the rounding of the game time.
constexpr int INTERVAL_FRAMES = 15;
constexpr float DAMAGE = 10.0f;

// What one run saw.
struct FLIGHT_LOG {
    std::vector<D3DXMATRIX> heli;  // the helicopter's world matrix after each frame it flew
    int fire_frames = 0;
    int left_frames = 0;
    float offset_before_left = 0.0f;  // x, the frame before the first with left held
    float offset_last_left = 0.0f;    // x, the last frame with left held
    int shots = 0;        // frames the gun fired in
    int pooled_at_end = 0;
    int most_shots = 0;   // live and pooled, at the most
    int live_at_end = -1;
    float hp[3] = {};
};

class HELI_RUN : public GAME_RUN {
protected:
    void SetUp() override
    {
        GAME_RUN::SetUp();
        use_fake_device();
        const std::string data = data_root();
        data_folder("Meshes");
        data_folder("Tex");
        data_folder("Shots");
        level_dir = data_folder("Levels/Desert00");
        write_white(data + "/Tex/white.bmp");
        ASSERT_TRUE(kt_test::run_mesh_tool("box \"" + data + "/Meshes/Box.MSH\" --size 2 2 2 --texture white.bmp"));
        ASSERT_TRUE(kt_test::run_mesh_tool("box \"" + data + "/Meshes/Wide.MSH\" --size 10 2 2 --texture white.bmp"));
        // Straight down on the scroll position from 60 above it.
        kt_test::write_file(level_dir + "/Level.txt",
                            "[CAMERA] Offset= 0 60 0 Pitch= 90 Limit= 0 Spread= 0 0 0 Smoothing= 1\n");
        kt_test::write_file(level_dir + "/Player/Heli.dsc",
                            "[*OBJECTS*]\n" + kt_test::scene_text::collection_head("Heli") +
                                kt_test::actor_text::part("Body", "Box.MSH", 0, 0, 0) + kt_test::scene_text::end());
        char flight[512];
        std::snprintf(flight, sizeof flight,
                      "[REC] Name= shot\n"
                      "[SETTINGS]\nOnStart= END\nOnHit= END\nOnHitInv= END\nOnShoot= shot END\nOnDie= END\n"
                      "Energy= 10\nStartOffset= 0 10 0\nDyingTime= 1\n"
                      "[FLIGHTMODEL]\nSpeed= %g\nPitchAcc= 0\nMaxPitch= 0\nPitchDamping= 1\n"
                      "RollAcc= 3600\nMaxRoll= 30\nRollDamping= 1\n"
                      "[CREATE_WEAPONS_SLOT]\nName= Gun\nTrigger= Fire\n",
                      SPEED);
        kt_test::write_file(level_dir + "/Player/Heli.txt", flight);
        kt_test::SHOT_SPEC pellet;
        pellet.damage[COLLISION_MNGR::KIND_ENEMY] = DAMAGE;
        pellet.lifetime = 1.0f;
        pellet.finish_delay = 0.5f;
        kt_test::write_file(data + "/Shots/Pellet.dsc", kt_test::shot_scene("Pellet"));
        kt_test::write_file(data + "/Shots/Pellet.Shot", kt_test::shot_behaviour(pellet));
        kt_test::write_file(level_dir + "/Pellets.txt", "Shot= Pellet\nIntervals= 0.24 END\nOffset= 0 0 2\n"
                                                        "Part= none\nCount= -1\n");
        // A wide enemy straight ahead, one to each side out of the line of fire.
        kt_test::write_file(level_dir + "/Wide.DSC", kt_test::scene_text::collection_head("Target") +
                                                         kt_test::actor_text::part("Body", "Wide.MSH", 0, 0, 0) +
                                                         kt_test::scene_text::end());
        kt_test::write_file(level_dir + "/Small.DSC", kt_test::scene_text::collection_head("Target") +
                                                          kt_test::actor_text::part("Body", "Box.MSH", 0, 0, 0) +
                                                          kt_test::scene_text::end());
        // Fire from the start for 2 s, left for its last 0.5 s.
        const std::vector<SET::RECORD> records = {
            {0.0f, SET::FIRE, 1}, {1.5f, SET::LEFT, 1}, {2.0f, SET::LEFT, 0}, {2.0f, SET::FIRE, 0}};
        kt_test::write_file(level_dir + "/Heli.rec",
                            std::string(reinterpret_cast<const char*>(records.data()), records.size() * 12));
        write_settings("[Settings]\nStartLevel=Desert00\n");
        kt_test::register_recording_events();  // the shoot hook notes each frame that fired
        SET::replay_end_mode = SET::HOLD;
    }
    void TearDown() override
    {
        targets.clear();
        SET::replay_end_mode = SET::WRAP;
        PLAYER::get_instance()->get_score1()->reset();
        PLAYER::get_instance()->get_score2()->reset();
        GAME_RUN::TearDown();
    }
    static void write_white(const std::string& path)
    {
        platform::IMAGE image;
        image.resize(8, 8, 0xFFFFFFFF);
        ASSERT_TRUE(platform::write_bmp_image(path.c_str(), image));
    }
    // An enemy of that scene at (x, 10, z), live.
    std::unique_ptr<kt_test::TEST_ACTOR> target(const char* scene, float x, float z)
    {
        FILE_DESC f;
        EXPECT_TRUE(f.open_read((level_dir + "/" + scene).c_str()));
        char keyword[FILE_DESC::NAME_LENGTH], label[FILE_DESC::NAME_LENGTH], name[ID_STRING::LENGTH];
        EXPECT_TRUE(f.read_section(keyword) && f.read_word(label) && f.read_word(name, sizeof name));
        auto a = std::make_unique<kt_test::TEST_ACTOR>(COLLISION_MNGR::KIND_ENEMY);
        a->load(&f, name, level->get_path_interface());
        a->set_hp(100.0f, 100.0f);
        const D3DXVECTOR3 pos(x, 10.0f, z);
        a->set_pos(&pos);
        a->reset();
        return a;
    }
    SHOT_MNGR::SEQUENCE* pellets()
    {
        FILE_DESC f;
        EXPECT_TRUE(f.open_read((level_dir + "/Pellets.txt").c_str()));
        auto* seq = new SHOT_MNGR::SEQUENCE;
        seq->load(&f);
        return seq;
    }

    FLIGHT_LOG fly(int frames)
    {
        FLIGHT_LOG log;
        PLAYER* player = PLAYER::get_instance();
        player->get_score1()->reset();
        STAND_IN::clear();
        PLAYER::HELI* armed = nullptr;
        bool left_before = false;
        float last_x = 0.0f;
        play(frames, [&](int frame) {
            SET* input = player->get_score1()->get_inputset();
            if (frame == 1) input->set_mode(SET::REPLAYING, "Heli.rec");
            auto* heli = static_cast<PLAYER::HELI*>(player->get_heli());
            if (player->is_heli_active() && heli && !armed) {
                // Joined by the fire of the recording: the gun and the enemies ahead.
                armed = heli;
                ID_STRING gun("Gun");
                heli->add_weapon(&gun, pellets());
                targets.clear();
                targets.push_back(target("Wide.DSC", 0.0f, 14.0f));
                targets.push_back(target("Small.DSC", -12.0f, 14.0f));
                targets.push_back(target("Small.DSC", 12.0f, 14.0f));
            }
            if (!armed) return;
            log.heli.push_back(*heli->get_world_matrix());
            const bool left = input->is_active(SET::LEFT);
            if (left && !left_before) log.offset_before_left = last_x;
            if (left) log.offset_last_left = heli->get_offset()->x;
            left_before = left;
            last_x = heli->get_offset()->x;
            log.left_frames += left ? 1 : 0;
            log.fire_frames += input->is_active(SET::FIRE) ? 1 : 0;
            SHOT_MNGR* shots = SHOT_MNGR::get_instance();
            const int pooled = shots->get_desc("Pellet")->get_pool()->get_count();
            log.most_shots = std::max(log.most_shots, pooled + shots->get_live_shots()->get_count());
            if (frame == frames) {
                log.shots = count_calls("start shot");
                log.pooled_at_end = pooled;
                log.live_at_end = shots->get_live_shots()->get_count();
                for (int i = 0; i < 3; ++i) log.hp[i] = targets[i]->get_hp();
                targets.clear();  // before the level's end clears the colliders
            }
        });
        return log;
    }

    std::string level_dir;
    std::vector<std::unique_ptr<kt_test::TEST_ACTOR>> targets;
};

TEST_F(HELI_RUN, the_gun_fires_by_its_interval_the_enemy_ahead_takes_every_hit_the_lean_drifts_and_a_rerun_flies_the_same)
{
    // 2 s of fire, then the last shot's lifetime and finish delay, and more.
    const int FRAMES = 60 * 5;
    const FLIGHT_LOG first = fly(FRAMES);
    ASSERT_FALSE(first.heli.empty()) << "player 1 joined with the recording's fire";

    // Fire is held 2 s from the join. The gun is armed after the join frame
    // was presented, at the game time of the next frame: its first shot
    // leaves an interval after that frame, each next one an interval
    // (counted from the frame the last one left in) later.
    EXPECT_NEAR(first.fire_frames, 120, 1);
    const int held_after_arming = first.fire_frames - 1;
    EXPECT_EQ(first.shots, (held_after_arming - 1) / INTERVAL_FRAMES);
    EXPECT_GE(first.shots, 7);
    EXPECT_EQ(first.live_at_end, 0);
    EXPECT_EQ(first.pooled_at_end, first.most_shots) << "every shot back in its pool";
    EXPECT_EQ(first.hp[0], 100.0f - DAMAGE * first.shots) << "the enemy ahead takes every shot";
    EXPECT_EQ(first.hp[1], 100.0f);
    EXPECT_EQ(first.hp[2], 100.0f);

    // Leaning at its 30 degrees from the first frame of left, with a damping
    // of 1: each frame after that one slides speed x sin 30 x 1/60 to the left.
    EXPECT_EQ(first.left_frames, 30) << "0.5 s";
    EXPECT_NEAR(first.offset_last_left - first.offset_before_left, -SPEED * 0.5f * (first.left_frames - 1) / 60.0f,
                1e-3f);

    const FLIGHT_LOG second = fly(FRAMES);
    ASSERT_EQ(second.heli.size(), first.heli.size());
    EXPECT_EQ(std::memcmp(second.heli.data(), first.heli.data(), first.heli.size() * sizeof(D3DXMATRIX)), 0)
        << "the same flight to the bit";
    EXPECT_EQ(second.shots, first.shots);
}

}  // namespace
