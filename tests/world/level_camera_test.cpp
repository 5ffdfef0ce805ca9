// The level camera: its place at the start, how it follows the players
// sideways, and how far up and down the ground its view reaches.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "actors/heli.h"
#include "graphics/camera.h"
#include "graphics/d3d_renderer.h"
#include "support/fake_clock.h"
#include "support/test_support.h"
#include "world/actor_fixture.h"
#include "world/game_run_fixture.h"
#include "world/level_passes.h"

namespace {

using kt_test::GAME_RUN;

// A player joins and the vehicle is put at a place of the world.
ACTOR* join_at(PLAYER::VEHICLE which, float x, float z = 0.0f)
{
    PLAYER* player = PLAYER::get_instance();
    if (which == PLAYER::HELI_VEHICLE) {
        player->next_life_heli(FALSE);
    } else {
        player->next_life_jeep(FALSE);
    }
    ACTOR* vehicle = which == PLAYER::HELI_VEHICLE ? player->get_heli() : player->get_jeep();
    const D3DXVECTOR3 place(x, 0.0f, z);
    vehicle->set_pos(&place);
    // The helicopter flies at its offset from the scroll position.
    if (which == PLAYER::HELI_VEHICLE) {
        D3DXVECTOR3 scroll;
        LEVEL::get_instance()->get_scroll_pos(&scroll);
        *static_cast<PLAYER::HELI*>(vehicle)->get_offset() = place - scroll;
    }
    return vehicle;
}

void reset_players()
{
    PLAYER::get_instance()->get_score1()->reset();
    PLAYER::get_instance()->get_score2()->reset();
}

TEST_F(GAME_RUN, the_camera_follows_the_player_sideways_only_within_its_lateral_limit)
{
    use_fake_device();
    const struct {
        const char* camera;  // the [CAMERA] values after the offset and the pitch
        float settled_x;
    } cases[] = {
        {"Limit= 0 Spread= 0 0 0 Smoothing= 1", 0.0f},
        {"Limit= 12 Spread= 0 0 0 Smoothing= 1", 12.0f},
        {"Limit= 100 Spread= 0 0 0 Smoothing= 1", 30.0f},
    };
    for (const auto& c : cases) {
        write_level_file("MainMenu", "Level.txt",
                         std::string("[CAMERA] Offset= 0 60 10 Pitch= 45 ") + c.camera + "\n");
        std::vector<float> xs;
        // Player 1 joins after the first frame; the camera then goes after it.
        play(61, [&](int frame) {
            if (frame == 1) join_at(PLAYER::HELI_VEHICLE, 30.0f);
            if (frame > 1) xs.push_back(game->get_camera()->get_position().x);
        });
        reset_players();
        ASSERT_EQ(xs.size(), 60u);
        float highest = 0.0f;
        for (float x : xs) highest = std::max(highest, x);
        EXPECT_NEAR(xs.back(), c.settled_x, 1e-3f) << c.camera;
        EXPECT_LE(highest, c.settled_x + 1e-4f) << c.camera << ": no overshoot";
        EXPECT_EQ(game->get_camera()->get_position().z, 11.0f) << "never forwards";
    }
}

TEST_F(GAME_RUN, the_view_reaches_as_far_up_and_down_the_ground_as_worked_out_by_hand)
{
    use_fake_device();
    // Camera 60 above the ground at z 11 (scroll 1 + offset 10), 45 degrees of
    // view (22.5 up and down), far plane 200. Looking forward, pitched by p, the
    // upper edge meets the ground at 11 + 60 / tan(p - 22.5), the lower one at
    // 11 + 60 / tan(p + 22.5) (behind the camera beyond 90 degrees); outside the
    // credits the bottom is never behind the camera's z.
    const struct {
        const char* level;
        float pitch;
        float bottom, top;
    } cases[] = {
        {"MainMenu", 45, 11.0f, 155.853f},  // the lower edge meets the ground at 35.85: cut to the camera
        {"MainMenu", 80, -2.301f, 49.224f},
        // Looking back along the scroll: the upper edge reaches back, the lower
        // one lies past the vertical, ahead of the camera, and is not cut.
        {"Credits", 80, -27.224f, 24.301f},
        {"Credits", 45, -133.853f, -13.853f},
        // A flat camera: the upper edge never meets the ground; the far corner's
        // own z (11 + 200) stands for it.
        {"MainMenu", 0, 11.0f, 211.0f},
    };
    for (const auto& c : cases) {
        write_settings(std::string("[Settings]\nStartLevel=") + c.level + "\n");
        write_level_file(c.level, "Level.txt",
                         "[CAMERA] Offset= 0 60 10 Pitch= " + std::to_string(c.pitch) +
                             " Limit= 0 Spread= 0 0 0 Smoothing= 1\n");
        float bottom = 0, top = 0;
        play(3, [&](int frame) {
            if (frame != 3) return;
            bottom = level->get_view_bottom_z();
            top = level->get_view_top_z();
        });
        EXPECT_NEAR(bottom, c.bottom, 2e-3f) << c.level << " pitch " << c.pitch;
        EXPECT_NEAR(top, c.top, 2e-3f) << c.level << " pitch " << c.pitch;
    }
}

// ---- The follow step on its own ------------------------------------------------------

class CAMERA_FOLLOW : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = kt_test::make_temp_folder("camera_follow");
        cwd = std::make_unique<kt_test::SCOPED_CWD>(folder);
        clock = std::make_unique<kt_test::FAKE_CLOCK>(D3D_RENDERER::get_instance()->get_frametimer());
        camera.init(nullptr, 0.0f, 60.0f, 11.0f, 0.1f, 200.0f);
        PLAYER::get_instance()->create_vehicles();
        join_at(PLAYER::HELI_VEHICLE, 30.0f);
        settings.lateral_limit = 100.0f;
    }
    void TearDown() override
    {
        PLAYER::get_instance()->release();
        COLLISION_MNGR::get_instance()->clear();
        reset_players();
        LEVEL::get_instance()->water_enabled = TRUE;
        clock.reset();
        cwd.reset();
    }
    float distance() const { return 30.0f - camera.get_position().x; }

    std::string folder;
    std::unique_ptr<kt_test::SCOPED_CWD> cwd;
    std::unique_ptr<kt_test::FAKE_CLOCK> clock;
    CAMERA camera;
    LEVEL::CAM_SETTINGS settings;
};

TEST_F(CAMERA_FOLLOW, at_sixty_frames_a_second_each_step_halves_the_distance)
{
    clock->settle(1.0 / 60.0);
    settings.follow(&camera);
    EXPECT_NEAR(distance(), 15.0f, 1e-3f);
    settings.follow(&camera);
    EXPECT_NEAR(distance(), 7.5f, 1e-3f);
    EXPECT_NEAR(camera.get_position().y, 60.0f, 1e-4f);
}

TEST_F(CAMERA_FOLLOW, slow_frames_and_any_smoothing_never_overshoot_or_drive_the_camera_away)
{
    const struct {
        double frame_time;
        float smoothing;
        bool paused;
        float after_one, after_ten;  // the distance left
    } cases[] = {
        {0.2, 1.0f, false, 0.0f, 0.0f},    // t would be 6
        {0.05, 1.0f, false, 0.0f, 0.0f},   // t would be 1.5
        {0.2, -1.0f, false, 30.0f, 30.0f},  // t would be -6
        {0.2, 1.0f, true, 30.0f, 30.0f},   // the game frame time is 0
        // Smoothings a file may give: 1e39 reads as the largest float.
        {1.0 / 60.0, FLT_MAX, false, 0.0f, 0.0f},
        {1.0 / 60.0, FLT_MAX, true, 30.0f, 30.0f},  // t would be the largest float times 0
        {1.0 / 60.0, INFINITY, false, 0.0f, 0.0f},
        {1.0 / 60.0, INFINITY, true, 30.0f, 30.0f},
        {1.0 / 60.0, -INFINITY, false, 30.0f, 30.0f},
        {1.0 / 60.0, NAN, false, 30.0f, 30.0f},
    };
    for (const auto& c : cases) {
        camera.set_position(0.0f, 60.0f, 11.0f);
        settings.smoothing = c.smoothing;
        clock->settle(c.frame_time);
        FRAMETIMER* timer = D3D_RENDERER::get_instance()->get_frametimer();
        timer->pause(c.paused);
        settings.follow(&camera);
        EXPECT_NEAR(distance(), c.after_one, 1e-4f) << c.frame_time << " s, smoothing " << c.smoothing << (c.paused ? ", paused" : "");
        for (int i = 0; i < 9; ++i) settings.follow(&camera);
        EXPECT_NEAR(distance(), c.after_ten, 1e-4f) << c.frame_time << " s, smoothing " << c.smoothing << (c.paused ? ", paused" : "");
        timer->pause(FALSE);
    }
}

TEST_F(CAMERA_FOLLOW, two_players_move_the_target_to_their_centre_plus_the_spread)
{
    LEVEL::get_instance()->water_enabled = FALSE;
    join_at(PLAYER::JEEP_VEHICLE, -10.0f, 40.0f);
    settings.spread_factor = D3DXVECTOR3(0.0f, 1.0f, 0.5f);
    D3DXVECTOR3 centre;
    float spread = -1.0f;
    settings.get_player_centre(&centre, &spread);
    // Jeep first, helicopter last: the spread is the helicopter's x from the centre.
    EXPECT_EQ(centre, D3DXVECTOR3(10.0f, 0.0f, 20.0f));
    EXPECT_EQ(spread, 20.0f);
    D3DXVECTOR3 target;
    D3DXVECTOR3 scroll;
    LEVEL::get_instance()->get_scroll_pos(&scroll);
    settings.get_target(&target);
    EXPECT_EQ(target, D3DXVECTOR3(10.0f, scroll.y + 60.0f + 20.0f, scroll.z + 10.0f + 10.0f));
    // Player 2 out of play: one player, no spread.
    PLAYER::get_instance()->get_score2()->set_status(PLAYER::SCORE::NOT_JOINED);
    settings.get_player_centre(&centre, &spread);
    EXPECT_EQ(centre, D3DXVECTOR3(30.0f, 0.0f, 0.0f));
    EXPECT_EQ(spread, 0.0f);
    PLAYER::get_instance()->get_score1()->set_status(PLAYER::SCORE::OUT);
    settings.get_player_centre(&centre, &spread);
    EXPECT_EQ(centre, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
}

}  // namespace
