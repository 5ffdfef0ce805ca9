// Waves in the running game (the test mode, on the recording fake device):
// "Enemies.txt" sends two rounds of four enemies straight at the helicopter,
// which replays a recording of fire held; what it destroys is credited to
// player 1 by kind, the one whose lifetime runs out goes back to the pool
// unharmed, and the second round is played by the pooled enemies of the first.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "actors/enemy_manager.h"
#include "actors/heli.h"
#include "actors/shot_fixture.h"
#include "foundation/file_desc.h"
#include "graphics/mesh_builder.h"
#include "graphics/mesh_file.h"
#include "world/game_run_fixture.h"
#include "world/heli_run_fixture.h"

namespace {

using kt_test::GAME_RUN;
using SET = KTINPUT_HANDLER::SET;

class WAVES_RUN : public GAME_RUN {
protected:
    void SetUp() override
    {
        GAME_RUN::SetUp();
        use_fake_device();
        const std::string data = data_root();
        data_folder("Meshes");
        data_folder("Tex");
        data_folder("Shots");
        data_folder("DynE");
        level_dir = data_folder("Levels/Desert00");
        MESH_BUILDER builder;
        builder.add_box(2.0f, 2.0f, 2.0f);
        MESH_FILE_DATA mesh;
        ASSERT_TRUE(builder.to_mesh(&mesh));
        ASSERT_TRUE(mesh.save((data + "/Meshes/Box.MSH").c_str()));
        // Straight down on the scroll position from 60 above it; the level stands still.
        kt_test::write_file(level_dir + "/Level.txt",
                            "[CAMERA] Offset= 0 60 0 Pitch= 90 Limit= 0 Spread= 0 0 0 Smoothing= 1\n");
        kt_test::write_heli(level_dir, kt_test::HELI_SPEC{});
        kt_test::SHOT_SPEC pellet;
        pellet.damage[COLLISION_MNGR::KIND_ENEMY] = 10.0f;
        pellet.lifetime = 1.0f;
        kt_test::write_weapon(data, level_dir + "/Pellets.txt", "Pellet", pellet, 0.25f, 2.0f);
        // Five hit points: one pellet destroys any of them. The scout lives a
        // second, out of the line of fire.
        enemy("Drone_a", 100, 60.0f);
        enemy("drone_B", 150, 60.0f);
        enemy("Tank", 500, 60.0f);
        enemy("Scout", 1000, 1.0f);
        const std::string round = ".............A\n.............B\n.............C\n...D\n";
        kt_test::write_file(level_dir + "/Enemies.txt",
                            "[SETTINGS]\nCode= Drone_a A\nCode= drone_B B\nCode= Tank C\nCode= Scout D\nEND\n"
                            "[SEQUENCE]\nDelay=1\ny=10\nz=14\n" +
                                round + round + "END\n");
        // Fire held for 11 s from the start.
        const std::vector<SET::RECORD> records = {{0.0f, SET::FIRE, 1}, {11.0f, SET::FIRE, 0}};
        kt_test::write_recording(level_dir + "/Heli.rec", records);
        write_settings("[Settings]\nStartLevel=Desert00\n");
    }
    void TearDown() override
    {
        PLAYER::get_instance()->get_score1()->reset();
        PLAYER::get_instance()->get_score2()->reset();
        GAME_RUN::TearDown();
    }
    void enemy(const char* name, int points, float lifetime)
    {
        kt_test::write_wave_enemy(data_root(), name, points, lifetime, 0.5f);
    }

    std::string level_dir;
};

TEST_F(WAVES_RUN, the_helicopters_kills_are_credited_by_kind_and_the_second_round_comes_from_the_pool)
{
    PLAYER* player = PLAYER::get_instance();
    ENEMY_MNGR* mngr = ENEMY_MNGR::get_instance();
    PLAYER::SCORE* record = player->get_score1();
    kt_test::HELI_ARMING arming(level_dir + "/Pellets.txt");
    int lives_at_join = -1, lives_at_end = -2, score = 0, drones = 0, tanks = 0, scouts = 0;
    int objects_after_first_round = 0, pooled = 0, active = 0;
    bool scout_pooled_alive = false;
    std::set<ENEMY_MNGR::ENEMY*> seen;
    const int FRAMES = 60 * 12;
    play(FRAMES, [&](int frame) {
        if (frame == 1) record->get_inputset()->set_mode(SET::REPLAYING, "Heli.rec");
        arming.step();
        if (arming.joined) lives_at_join = record->get_lives();
        for (LIST2D<ENEMY_MNGR::ENEMY*>* list : {mngr->get_active(), mngr->get_pool()}) {
            list->for_each([&](ENEMY_MNGR::ENEMY* e) { seen.insert(e); });
        }
        if (frame == 60 * 6) objects_after_first_round = static_cast<int>(seen.size());
        if (frame == FRAMES) {
            lives_at_end = record->get_lives();
            score = record->get_pending_score();
            auto kills = [&](const char* kind) {
                PLAYER::SCORE::COUNTED_ITEM* item = record->find_item(kind);
                return item ? item->count_level : 0;
            };
            drones = kills("Drone");
            tanks = kills("Tank");
            scouts = kills("Scout");
            pooled = mngr->get_pool()->get_count();
            active = mngr->get_active()->get_count();
            mngr->get_pool()->for_each([&](ENEMY_MNGR::ENEMY* e) {
                if (*e->get_id() == "Scout") scout_pooled_alive = !e->is_dead();
            });
        }
    });
    ASSERT_TRUE(arming.get()) << "player 1 joined with the recording's fire";
    EXPECT_EQ(drones, 4) << "Drone_a and drone_B count as one kind, twice each";
    EXPECT_EQ(tanks, 2);
    EXPECT_EQ(scouts, 0);
    EXPECT_EQ(score, 2 * (100 + 150 + 500));
    EXPECT_EQ(lives_at_end, lives_at_join);
    EXPECT_TRUE(scout_pooled_alive) << "its lifetime ended: back in the pool, never destroyed";
    EXPECT_EQ(active, 0);
    EXPECT_EQ(pooled, 4);
    EXPECT_EQ(objects_after_first_round, 4);
    EXPECT_EQ(static_cast<int>(seen.size()), 4) << "the second round is played by the first round's enemies";
}

}  // namespace
