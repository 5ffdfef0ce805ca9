// The helicopter in the running game (the test mode): a recording holds fire
// for 2 s and left for the last 0.5 s of it. On the recording fake device the
// helicopter's gun fires at three enemies ahead, it leans left and drifts, its
// shots go back to their pool, and a second run flies the same; on OpenGL
// under Xvfb it is seen with its stream of shots and their flat shadows over
// the ground, and the debug view draws the shots' paths.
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
#include "world/heli_run_fixture.h"
#include "world/recording_events.h"

namespace {

using kt_test::GAME_RUN;
using SET = KTINPUT_HANDLER::SET;

constexpr float SPEED = 6.0f;
// The interval 0.24 s lies just under 15 frames: a shot leaves every 15th
// frame, whatever the rounding of the game time.
constexpr int INTERVAL_FRAMES = 15;
constexpr float DAMAGE = 10.0f;
constexpr uint32_t WHITE = 0xFFFFFFFF;
constexpr uint32_t HELI_RED = 0xFFE01010;
constexpr uint32_t SHOT_BLUE = 0xFF1020E0;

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
        const std::string data = data_root();
        data_folder("Meshes");
        data_folder("Tex");
        data_folder("Shots");
        level_dir = data_folder("Levels/Desert00");
        write_picture(data + "/Tex/white.bmp", WHITE);
        write_picture(data + "/Tex/red.bmp", HELI_RED);
        write_picture(data + "/Tex/blue.bmp", SHOT_BLUE);
        ASSERT_TRUE(kt_test::run_mesh_tool("box \"" + data + "/Meshes/Box.MSH\" --size 2 2 2 --texture white.bmp"));
        ASSERT_TRUE(kt_test::run_mesh_tool("box \"" + data + "/Meshes/Red.MSH\" --size 2 2 2 --texture red.bmp"));
        ASSERT_TRUE(kt_test::run_mesh_tool("box \"" + data + "/Meshes/Blue.MSH\" --size 2 2 2 --texture blue.bmp"));
        ASSERT_TRUE(kt_test::run_mesh_tool("box \"" + data + "/Meshes/Ground.MSH\" --size 120 0.2 120 --texture white.bmp"));
        ASSERT_TRUE(kt_test::run_mesh_tool("box \"" + data + "/Meshes/Wide.MSH\" --size 10 2 2 --texture white.bmp"));
        // Straight down on the scroll position from 60 above it.
        kt_test::write_file(level_dir + "/Level.txt",
                            "[CAMERA] Offset= 0 60 0 Pitch= 90 Limit= 0 Spread= 0 0 0 Smoothing= 1\n");
        kt_test::HELI_SPEC heli;
        heli.body_mesh = "Red.MSH";
        heli.speed = SPEED;
        heli.roll_acceleration = 3600.0f;
        heli.max_roll = 30.0f;
        heli.on_shoot = "shot";
        heli.events = "[REC] Name= shot\n";
        kt_test::write_heli(level_dir, heli);
        kt_test::SHOT_SPEC pellet;
        pellet.damage[COLLISION_MNGR::KIND_ENEMY] = DAMAGE;
        pellet.lifetime = 1.0f;
        pellet.finish_delay = 0.5f;
        pellet.solid = true;  // solid shots cast flat shadows
        kt_test::write_file(data + "/Shots/Pellet.dsc",
                            "[*OBJECTS*]\n" + kt_test::scene_text::collection_head("Pellet") +
                                kt_test::actor_text::part("Body", "Blue.MSH", 0, 0, 0) + kt_test::scene_text::end() +
                                "[*END*]\n");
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
        kt_test::write_recording(level_dir + "/Heli.rec", records);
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
    static void write_picture(const std::string& path, uint32_t argb)
    {
        platform::IMAGE image;
        image.resize(8, 8, argb);
        ASSERT_TRUE(platform::write_bmp_image(path.c_str(), image));
    }
    // An enemy of that scene at (x, 10, z), live, with 100 hit points.
    std::unique_ptr<kt_test::TEST_ACTOR> target(const char* scene, float x, float z)
    {
        auto a = kt_test::load_scene_actor(level_dir + "/" + scene, COLLISION_MNGR::KIND_ENEMY,
                                           level->get_path_interface(), D3DXVECTOR3(x, 10.0f, z));
        a->set_hp(100.0f, 100.0f);
        return a;
    }

    // Runs the level; with_targets: the three enemies come when player 1 joins.
    FLIGHT_LOG fly(int frames, std::vector<std::pair<int, std::string>> screenshots = {}, bool with_targets = true)
    {
        FLIGHT_LOG log;
        PLAYER* player = PLAYER::get_instance();
        player->get_score1()->reset();
        STAND_IN::clear();
        kt_test::HELI_ARMING arming(level_dir + "/Pellets.txt");
        bool left_before = false;
        float last_x = 0.0f;
        play(frames, [&](int frame) {
            SET* input = player->get_score1()->get_inputset();
            if (frame == 1) input->set_mode(SET::REPLAYING, "Heli.rec");
            PLAYER::HELI* heli = arming.step();
            if (arming.joined) {
                // Joined by the fire of the recording: the gun and the enemies ahead.
                targets.clear();
                if (with_targets) {
                    targets.push_back(target("Wide.DSC", 0.0f, 14.0f));
                    targets.push_back(target("Small.DSC", -12.0f, 14.0f));
                    targets.push_back(target("Small.DSC", 12.0f, 14.0f));
                }
            }
            if (!heli) return;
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
                for (size_t i = 0; i < targets.size(); ++i) log.hp[i] = targets[i]->get_hp();
                targets.clear();  // before the level's end clears the colliders
            }
        }, std::move(screenshots));
        return log;
    }

    std::string level_dir;
    std::vector<std::unique_ptr<kt_test::TEST_ACTOR>> targets;
};

TEST_F(HELI_RUN, the_gun_fires_by_its_interval_the_enemy_ahead_takes_every_hit_the_lean_drifts_and_a_rerun_flies_the_same)
{
    // 2 s of fire, then the last shot's lifetime and finish delay, and more.
    use_fake_device();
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

namespace {

// The picture's pixel of a point at height y: the camera 60 above the ground
// at the scroll position (0, 0, 1), looking straight down, screen up +z; 45
// degrees of view on a 4:3 screen of 1024 x 768.
std::pair<int, int> pixel_of(float x, float y, float z)
{
    const float half_height = (60.0f - y) * std::tan(22.5f * 3.14159265f / 180.0f);
    return {static_cast<int>(std::lround(512.0f + x / (half_height * 4.0f / 3.0f) * 512.0f)),
            static_cast<int>(std::lround(384.0f - (z - 1.0f) / half_height * 384.0f))};
}

struct RGB {
    int r, g, b;
};

RGB rgb_at(const platform::IMAGE& image, std::pair<int, int> at)
{
    const uint32_t p = image.at(at.first, at.second);
    return {static_cast<int>(p >> 16 & 255), static_cast<int>(p >> 8 & 255), static_cast<int>(p & 255)};
}

bool is_red(RGB c) { return c.r > 150 && c.g < 90 && c.b < 90; }
bool is_blue(RGB c) { return c.b > 150 && c.r < 90 && c.g < 110; }
bool is_path_green(RGB c) { return c.g > 200 && c.r > 60 && c.r < 160 && c.b > 60 && c.b < 160; }
int grey(RGB c) { return (c.r + c.g + c.b) / 3; }

// Pixels of the column band [x - 12, x + 12] between two rows that pass.
template <class TEST>
int count_in_band(const platform::IMAGE& image, int x, int row_from, int row_to, TEST test)
{
    int n = 0;
    for (int row = std::max(0, row_from); row <= std::min(image.height - 1, row_to); ++row) {
        for (int col = x - 12; col <= x + 12; ++col) n += test(rgb_at(image, {col, row})) ? 1 : 0;
    }
    return n;
}

TEST_F(HELI_RUN, on_screen_the_helicopter_and_its_stream_of_shots_cast_flat_shadows_and_debug_mode_1_draws_their_paths)
{
    // The ground 0.05 below the shadow plane, and a parallel sun from the
    // right: a shadow lies 0.6 of its height to the left of what casts it.
    write_level_file("Desert00", "Level.DSC",
                     "[*OBJECTS*]\n" + kt_test::scene_text::collection_head("lvl_Sun") +
                         "[ACTIONS]\nActionCount= 1\nAction= AC_SHADOW_CASTER\nID= sun\nData= 60 100 0 1000 Yes\n" +
                         kt_test::scene_text::end() + kt_test::scene_text::collection_head("LvL_Ground") +
                         kt_test::scene_text::leaf("OBJ_SIMPLE", "Ground", "Ground.MSH", 0, -0.15f, 0) +
                         kt_test::scene_text::end() + "[*END*]\n");
    write_level_file("Desert00", "Level.txt",
                     "[SHADOWS] On= Yes Height= 0 Colour= 0 0 0 128\n[WATER] On= No Height= 0\n"
                     "[CAMERA] Offset= 0 60 0 Pitch= 90 Limit= 0 Spread= 0 0 0 Smoothing= 1\n");
    write_settings("ZBufferFormat=75\n[Settings]\nStartLevel=Desert00\n");
    // A shot every 3 frames: 3.2 apart.
    kt_test::write_file(level_dir + "/Pellets.txt", "Shot= Pellet\nIntervals= 0.05 END\nOffset= 0 0 2\n"
                                                    "Part= none\nCount= -1\n");
    platform::IMAGE pictures[2];
    for (int debug = 0; debug < 2; ++debug) {
        SCOPED_TRACE(debug);
        game->set_debug_mode(debug);
        const std::string shot = folder + "/heli" + std::to_string(debug) + ".png";
        fly(45, {{45, shot}}, false);
        game->set_debug_mode(0);
        ASSERT_TRUE(platform::decode_image_file(shot.c_str(), &pictures[debug]));
        ASSERT_EQ(pictures[debug].width, 1024);
    }
    const platform::IMAGE& image = pictures[0];
    // The helicopter 10 above the ground at its start place, and its shots
    // going up the screen ahead of it.
    EXPECT_TRUE(is_red(rgb_at(image, pixel_of(0, 11, 1)))) << "the helicopter";
    const auto [x, heli_row] = pixel_of(0, 11, 1);
    const int top_row = pixel_of(0, 11, 20).second;
    EXPECT_GT(count_in_band(image, x, top_row, heli_row - 30, is_blue), 200) << "a stream of shots";
    // Their shadows on the white ground, 6 to the left; open ground beside.
    const auto [shadow_x, shadow_row] = pixel_of(-6, 0, 1);
    EXPECT_NEAR(grey(rgb_at(image, {shadow_x, shadow_row})), 127, 25) << "the helicopter's shadow";
    const int shadow_top = pixel_of(-6, 0, 24).second;
    EXPECT_GT(count_in_band(image, shadow_x, shadow_top, shadow_row - 40, [](RGB c) { return grey(c) < 160; }), 100)
        << "the shots' shadows";
    EXPECT_GT(grey(rgb_at(image, pixel_of(15, 0, 1))), 230) << "open ground";
    EXPECT_EQ(count_in_band(image, x, top_row, heli_row, is_path_green), 0) << "no path lines without debug";
    EXPECT_GT(count_in_band(pictures[1], x, top_row, heli_row, is_path_green), 5) << "the debug view's path lines";
}

}  // namespace
