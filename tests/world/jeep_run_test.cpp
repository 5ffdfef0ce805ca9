// Player 2 in the running game (the test mode): a recording presses fire to
// join and then holds up for two seconds. On a dry level the jeep drives up
// the screen on the ground while the boat stays parked; on a water level the
// boat does the same floating over the water and the jeep stays parked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/driven_scene.h"
#include "actors/player_vehicles.h"
#include "graphics/background_fixture.h"
#include "graphics/scene_fixture.h"
#include "world/actor_fixture.h"
#include "world/game_run_fixture.h"

namespace {

using kt_test::GAME_RUN;
using SET = KTINPUT_HANDLER::SET;

const char* const DRIVEN_SETTINGS =
    "[SETTINGS]\nOnStart= END\nOnHit= END\nOnHitInv= END\nOnShoot= END\nOnDie= END\nOnStartJump= END\n"
    "Energy= 10\nStartOffset= 0 0.5 0\nDyingTime= 1\n"
    "[DRIVEMODEL]\nAccel= 20\nRetention= 0.5\nAirRetention= 0.9\nSteerRate= 180\nMaxSteer= 30\n"
    "Gravity= -9.81\nJumpImpulse= 8\n";

class JEEP_RUN : public GAME_RUN {
protected:
    void SetUp() override
    {
        GAME_RUN::SetUp();
        const std::string data = data_root();
        data_folder("Meshes");
        data_folder("Tex");
        level_dir = data_folder("Levels/Desert00");
        ASSERT_TRUE(kt_test::run_mesh_tool("box \"" + data + "/Meshes/Box.MSH\" --size 2 2 2 --texture white.bmp"));
        for (const char* v : {"Jeep", "Boat"}) {
            kt_test::write_file(level_dir + "/Player/" + v + ".dsc", kt_test::driven_scene(v, "Box.MSH"));
            kt_test::write_file(level_dir + "/Player/" + v + ".txt", DRIVEN_SETTINGS);
        }
        // Fire joins, then up for two seconds.
        const std::vector<SET::RECORD> records = {
            {0.0f, SET::FIRE, 1}, {0.1f, SET::FIRE, 0}, {0.5f, SET::UP, 1}, {2.5f, SET::UP, 0}};
        kt_test::write_file(level_dir + "/Jeep.rec",
                            std::string(reinterpret_cast<const char*>(records.data()), records.size() * 12));
        write_settings("[Settings]\nStartLevel=Desert00\n");
        SET::replay_end_mode = SET::HOLD;
    }
    void TearDown() override
    {
        SET::replay_end_mode = SET::WRAP;
        PLAYER::get_instance()->get_score1()->reset();
        PLAYER::get_instance()->get_score2()->reset();
        GAME_RUN::TearDown();
    }
    std::string level_dir;
};

TEST_F(JEEP_RUN, player_2_drives_up_the_screen_in_the_jeep_on_dry_ground_and_in_the_boat_on_water)
{
    const struct {
        const char* what;
        const char* water;
        bool boat;
        float rest_y;
    } cases[] = {{"dry", "[WATER] Enabled= No Height= 0\n", false, 0.5f},
                 {"water", "[WATER] Enabled= Yes Height= 1.5\n", true, 2.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kt_test::write_file(level_dir + "/Level.txt",
                            std::string("[CAMERA] Offset= 0 60 0 Pitch= 90 Limit= 0 Spread= 0 0 0 Smoothing= 1\n") +
                                c.water);
        PLAYER* player = PLAYER::get_instance();
        float first_z = 0.0f, last_z = 0.0f, y = 0.0f, parked_z = 0.0f;
        int driven_frames = 0, state = -1;
        const int frames = 64 * 3;
        play(frames, [&](int frame) {
            SET* input = player->get_score2()->get_inputset();
            if (frame == 1) input->set_mode(SET::REPLAYING, "Jeep.rec");
            const bool active = c.boat ? player->is_boat_active() : player->is_jeep_active();
            if (!active) return;
            auto* v = static_cast<PLAYER_DRIVEN_VEHICLE*>(c.boat ? player->get_boat() : player->get_jeep());
            D3DXVECTOR3 scroll;
            level->get_scroll_pos(&scroll);
            const float z = v->get_world_matrix()->_43 - scroll.z;
            if (driven_frames++ == 0) first_z = z;
            last_z = z;
            y = v->get_world_matrix()->_42;
            state = v->get_life_state()->get_state();
            parked_z = (c.boat ? player->get_jeep() : player->get_boat())->get_world_matrix()->_43;
        });
        ASSERT_GT(driven_frames, 100) << "player 2 joined";
        EXPECT_GT(last_z - first_z, 5.0f) << "up the screen";
        EXPECT_NEAR(y, c.rest_y, 1e-3f);
        EXPECT_NE(state, PLAYER::VEHICLE_STATE::DYING);
        EXPECT_EQ(parked_z, PLAYER::PARKED_Z);
        EXPECT_EQ(log_lines_with("PLAYER::"), 0);
    }
}

}  // namespace
