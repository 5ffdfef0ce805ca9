// Player 2 in the running game (the test mode): a recording presses fire to
// join and then holds up for two seconds. On a dry level the jeep drives up
// the screen on the ground while the boat stays parked; on a water level the
// boat does the same floating over the water and the jeep stays parked. Over
// a flat tile with a ramp box the jeep jumps off the ramp and collects a bonus
// in its way, whose collection credits player 2.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/bonus_manager.h"
#include "actors/driven_scene.h"
#include "actors/player_vehicles.h"
#include "graphics/background_fixture.h"
#include "graphics/scene_fixture.h"
#include "world/actor_fixture.h"
#include "world/game_run_fixture.h"
#include "world/recording_events.h"

namespace {

using kt_test::GAME_RUN;
using SET = KTINPUT_HANDLER::SET;

// Both vehicles share these settings. StartOffset's 0.5 is the height the first test expects above
// dry ground or water. The second test searches this text for exactly "OnStartJump= END", so a
// change to that line's spelling or spacing must be made there too.
const char* const DRIVEN_SETTINGS =
    "[SETTINGS]\nOnStart= END\nOnHit= END\nOnHitInv= END\nOnShoot= END\nOnDie= END\nOnStartJump= END\n"
    "Energy= 10\nStartOffset= 0 0.5 0\nDyingTime= 1\n"
    "[DRIVEMODEL]\nAccel= 20\nRetention= 0.5\nAirRetention= 0.9\nSteerRate= 180\nMaxSteer= 30\n"
    "Gravity= -9.81\nJumpImpulse= 8\n";

// SetUp writes the files that both tests share, except "Level.txt": each case writes that itself
// through write_level_txt before it calls play, because the [WATER] line is what decides between
// jeep and boat.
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
        // Jeep and boat get the same box and the same settings, so a difference between the cases
        // comes from the water and not from the vehicles' files.
        for (const char* v : {"Jeep", "Boat"}) {
            kt_test::write_file(level_dir + "/Player/" + v + ".dsc", kt_test::driven_scene(v, "Box.MSH"));
            kt_test::write_file(level_dir + "/Player/" + v + ".txt", DRIVEN_SETTINGS);
        }
        // Fire joins, then up for two seconds.
        const std::vector<SET::RECORD> records = {
            {0.0f, SET::FIRE, 1}, {0.1f, SET::FIRE, 0}, {0.5f, SET::UP, 1}, {2.5f, SET::UP, 0}};
        // The records go to disk as they lie in memory, so this relies on a RECORD being 12 bytes,
        // the size write_recording in heli_run_fixture.h asserts.
        kt_test::write_file(level_dir + "/Jeep.rec",
                            std::string(reinterpret_cast<const char*>(records.data()), records.size() * 12));
        write_settings("[Settings]\nStartLevel=Desert00\n");
        // This mode is static and outlives the fixture, so TearDown has to put WRAP back or later
        // tests would replay with HOLD.
        SET::replay_end_mode = SET::HOLD;
    }
    void TearDown() override
    {
        // The replay mode and the PLAYER instance are shared by the whole test program. Both are
        // put back here, ahead of the base class's own teardown.
        SET::replay_end_mode = SET::WRAP;
        PLAYER::get_instance()->get_score1()->reset();
        PLAYER::get_instance()->get_score2()->reset();
        GAME_RUN::TearDown();
    }
    // "Level.txt": the camera straight above, and the [WATER] line given.
    void write_level_txt(const char* water)
    {
        kt_test::write_file(level_dir + "/Level.txt",
                            std::string("[CAMERA] Offset= 0 60 0 Pitch= 90 Limit= 0 Spread= 0 0 0 Smoothing= 1\n") +
                                water);
    }
    // The two levels: dry and with water at 1.5.
    static constexpr const char* DRY = "[WATER] Enabled= No Height= 0\n";
    static constexpr const char* WET = "[WATER] Enabled= Yes Height= 1.5\n";

    std::string level_dir;
};

TEST_F(JEEP_RUN, player_2_drives_up_the_screen_in_the_jeep_on_dry_ground_and_in_the_boat_on_water)
{
    const struct {
        const char* what;
        const char* water;
        bool boat;
        // Height expected at the end of the run: StartOffset's 0.5 on dry ground at 0, and 1.5 +
        // 0.5 = 2.0 on the water.
        float rest_y;
    } cases[] = {{"dry", DRY, false, 0.5f}, {"water", WET, true, 2.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_level_txt(c.water);
        PLAYER* player = PLAYER::get_instance();
        float first_z = 0.0f, last_z = 0.0f, y = 0.0f, parked_z = 0.0f;
        int driven_frames = 0, state = -1;
        // 192 frames are 3.2 s at 60 frames a second, so the recording, whose last record is at
        // 2.5 s, runs out with about 0.7 s to spare.
        const int frames = 64 * 3;
        play(frames, [&](int frame) {
            SET* input = player->get_score2()->get_inputset();
            if (frame == 1) input->set_mode(SET::REPLAYING, "Jeep.rec");
            const bool active = c.boat ? player->is_boat_active() : player->is_jeep_active();
            // Frames before player 2 has joined are skipped, so the values below stay at their
            // initial ones if the join fails; the ASSERT on driven_frames catches that.
            if (!active) return;
            auto* v = static_cast<PLAYER_DRIVEN_VEHICLE*>(c.boat ? player->get_boat() : player->get_jeep());
            D3DXVECTOR3 scroll;
            level->get_scroll_pos(&scroll);
            // Measured from the scroll position, so that the level's own scrolling does not count
            // as driving: what is left is the way made up the screen.
            const float z = v->get_world_matrix()->_43 - scroll.z;
            // The post-increment makes this true on the first driven frame alone, which fixes the
            // start that last_z is compared with.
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
        // Compared exactly: the vehicle not in use has to stand at the parking constant itself,
        // not merely near it.
        EXPECT_EQ(parked_z, PLAYER::PARKED_Z);
        EXPECT_EQ(log_lines_with("PLAYER::"), 0);
    }
}

TEST_F(JEEP_RUN, player_2_jumps_off_the_ramp_and_collects_the_bonus_in_its_way_for_500_points)
{
    namespace text = kt_test::scene_text;
    kt_test::register_recording_events();
    const std::string data = data_root();
    ASSERT_TRUE(kt_test::run_mesh_tool("grid \"" + data + "/Meshes/Flat.MSH\" --size 40 40 --cells 8 8 --texture white.bmp"));
    // The tile's south marker at local z -20 comes to lie at world z 0, which shifts the tile by
    // 20. The ramp box at local -12 is therefore centred on 8 and, being 4 long, reaches from 6 to
    // 10.
    ASSERT_TRUE(kt_test::run_mesh_tool("box \"" + data + "/Meshes/Ramp.MSH\" --size 8 2 4 --texture white.bmp"));
    // One tile from z 0 to 40, its ramp box from z 6 to 10.
    write_level_file("Desert00", "Tiles/Flat",
                     "[*OBJECTS*]\n" + text::collection_head("Tile") + text::simple("Ground", "Flat.MSH") +
                         text::marker("MARK_South", 0, 0, -20) + text::marker("MARK_North", 0, 0, 20) +
                         text::collection_head("Ramp_GRAV") + text::simple("Box", "Ramp.MSH", 0, 0, -12) + text::end() +
                         text::end() + "[*END*]\n");
    write_level_file("Desert00", "Landscape.txt", "Flat\n");
    // The jump hook of both vehicles notes "start jump".
    std::string settings = std::string("[REC] Name= jump\n") + DRIVEN_SETTINGS;
    // 16 is the length of "OnStartJump= END". The name put in, "jump", has to match the [REC]
    // section placed ahead of the settings.
    settings.replace(settings.find("OnStartJump= END"), 16, "OnStartJump= jump END");
    for (const char* v : {"Jeep", "Boat"}) kt_test::write_file(level_dir + "/Player/" + v + ".txt", settings);
    // Collected at the first touch by the jeep or the boat; 500 points to whoever takes it.
    const std::string boni = data_folder("Boni");
    kt_test::write_file(boni + "/Star.dsc", "[*OBJECTS*]\n" + text::collection_head("Star") +
                                                kt_test::actor_text::part("Body", "Box.MSH", 0, 0, 0) + text::end() +
                                                "[*END*]\n");
    // The points event hangs on OnShoot, the hook through which a collected bonus pays out here.
    // LifeTime of 30 s far outlasts the 3.2 s run, so a bonus found back in the pool got there by
    // being collected and not by running out.
    kt_test::write_file(boni + "/Star.Bon",
                        "[ADD_SCORE] Name= points Points= 500\n[SETTINGS]\nHeli= No\nJeep= Yes\nBoat= Yes\n"
                        "OnStart= END\nOnHit= END\nOnHitInv= END\nOnDie= END\nOnShoot= points END\n"
                        "Energy= 0\nLifeTime= 30\nRemoveDelay= 0.5\nContact= 0 1\n");
    const struct {
        const char* what;
        const char* water;
        bool boat;
        int jumps;
    } cases[] = {{"dry: the jeep", DRY, false, 1}, {"water: the boat, which knows no ramps", WET, true, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_level_txt(c.water);
        PLAYER* player = PLAYER::get_instance();
        // Without this the second case would start with the 500 points of the first.
        player->get_score2()->reset();
        BONUS_MNGR* bonuses = BONUS_MNGR::get_instance();
        // The log keeps growing over both cases, so the counts from before the run are subtracted
        // in the checks below.
        const int bonus_lines = log_lines_with("BONUS"), silent_lines = log_lines_with("Collect.wav was not found");
        bool spawned = false, ramp_seen = false;
        int score = -1, lives_at_join = -1, lives = -1, pooled = -1, in_play = -1, jumps_at_join = 0;
        float parked_z = 0.0f;
        ACTOR* collector = nullptr;
        play(64 * 3, [&](int frame) {
            SET* input = player->get_score2()->get_inputset();
            if (frame == 1) input->set_mode(SET::REPLAYING, "Jeep.rec");
            const bool active = c.boat ? player->is_boat_active() : player->is_jeep_active();
            if (!active) return;
            ACTOR* v = c.boat ? player->get_boat() : player->get_jeep();
            // Spawned once, on the first active frame, because its x and height are taken from the
            // vehicle, which is in place only after the join.
            if (!spawned) {
                // In its way up the screen, beyond the ramp, at its height.
                D3DXMATRIX m;
                D3DXMatrixTranslation(&m, v->get_world_matrix()->_41, v->get_world_matrix()->_42, 16.0f);
                ID_STRING name("Star");
                bonuses->spawn(&name, &m);
                spawned = true;
                // Lives and jump calls are noted after the join, so neither the price of joining
                // nor calls from the case before enter the comparison.
                lives_at_join = player->get_score2()->get_lives();
                jumps_at_join = count_calls("start jump");
            }
            // Latched, since the jeep is on the ramp for a few frames only. The test for the boat
            // comes first and keeps the cast to JEEP from being applied to a boat.
            if (!c.boat && static_cast<PLAYER::JEEP*>(v)->is_on_ramp()) ramp_seen = true;
            // Once its remove delay is over the bonus leaves the active list and get_first gives
            // null, so the last collector seen is kept here. It is compared with null afterwards
            // and not dereferenced.
            if (BONUS_MNGR::BONUS* b = bonuses->get_active()->get_first()) collector = b->get_collector();
            // These are overwritten on each active frame, so the checks see the state at the end
            // of the run, after the bonus has gone back to its pool.
            score = player->get_score2()->get_pending_score();
            lives = player->get_score2()->get_lives();
            pooled = bonuses->get_pool()->get_count();
            in_play = bonuses->get_active()->get_count();
            parked_z = (c.boat ? player->get_jeep() : player->get_boat())->get_world_matrix()->_43;
        });
        ASSERT_TRUE(spawned) << "player 2 joined";
        EXPECT_EQ(score, 500);
        EXPECT_NE(collector, nullptr) << "collected while in play";
        EXPECT_EQ(pooled, 1) << "back in the pool after its remove delay";
        EXPECT_EQ(in_play, 0);
        EXPECT_EQ(count_calls("start jump") - jumps_at_join, c.jumps) << "the ramp's jump hook";
        EXPECT_EQ(ramp_seen, !c.boat);
        EXPECT_EQ(lives, lives_at_join);
        EXPECT_EQ(parked_z, PLAYER::PARKED_Z);
        EXPECT_EQ(log_lines_with("PLAYER::"), 0);
        EXPECT_EQ(log_lines_with("Collect.wav was not found") - silent_lines, 1) << "collected silently";
        // The missing sound's line is the one "BONUS" line allowed, so a further message from the
        // bonus code fails the case.
        EXPECT_EQ(log_lines_with("BONUS") - bonus_lines, 1) << "nothing else";
    }
}

}  // namespace
