// "PreCreate.txt" in the running game: the level's load fills the shot, enemy
// and interpolator pools, scripts take from the interpolator pool during play,
// and the level's end empties it.
#include <gtest/gtest.h>

#include <string>

#include "actors/enemy_manager.h"
#include "actors/shot_manager.h"
#include "world/game_run_fixture.h"
#include "world/level_posips.h"

namespace {

using kt_test::GAME_RUN;

TEST_F(GAME_RUN, a_level_pools_what_its_precreate_names_and_its_end_empties_the_interpolator_pool)
{
    use_fake_device();
    write_level_file("MainMenu", "Level.txt", "[WATER] On= No Height= 0\n");
    write_level_file("MainMenu", "Motions.txt",
                     "[POS_IP]\nName= Fall\nKind= CRASH_IP\nAcc= 0 -10 0\nSpin= 0 90 0\nSpinAcc= 0 0 0\n"
                     "Spread= 5 5 5\nAlign= No\n"
                     "[POS_IP]\nName= Turret\nKind= FOLLOW_PLAYER_IP\nYaw= Gunpack\nPitch= Gun\nAimHeight= 1\n"
                     "YawSpeed= 90\nPitchSpeed= 45\nYawRange= -60 60\nPitchRange= -5 45\n");
    write_level_file("MainMenu", "PreCreate.txt",
                     "[ENEMIES_DYN]\nDrone 2\nEND\n[POS_IPS]\nMotions.txt Fall 3\nMotions.txt Turret 2\nEND\n"
                     "[BONI]\nCoin 3\nEND\n[SHOTS]\nGun 4\nEND\n[POS_IPS]\nMotions.txt fall 1\nEND\n"
                     "[*END*]\n[POS_IPS]\nMotions.txt Fall 5\nEND\n");
    int pooled = -1, enemies = -1, crash_type = -1, left_after_take = -1;
    bool gun_described = false;
    play(3, [&](int frame) {
        if (frame != 1) return;
        pooled = level->get_posip_pool()->get_count();
        enemies = ENEMY_MNGR::get_instance()->get_pool()->get_count();
        gun_described = SHOT_MNGR::get_instance()->get_descs()->find("Gun") != nullptr;
        POS_INTERPOLATOR::POS_IP_BASE* ip = level->take_pooled_posip("Motions.txt", "FALL");
        crash_type = ip ? ip->get_type() : -1;
        left_after_take = level->get_posip_pool()->get_count();
        // Back to the pool, as a refused attach does: the level's end deletes it.
        level->put_pooled_posip(ip);
    });
    // Sections repeat and come in any order; nothing after "*END*" is read.
    EXPECT_EQ(pooled, 6);
    EXPECT_EQ(enemies, 2);
    EXPECT_TRUE(gun_described);
    EXPECT_EQ(crash_type, LEVEL::EN_CRASH_IP::TYPE);
    EXPECT_EQ(left_after_take, 5);
    EXPECT_EQ(level->get_posip_pool()->get_count(), 0);
    EXPECT_EQ(log_lines_with("LEVEL::load_posip"), 0);
    EXPECT_EQ(log_lines_with("PreCreate"), 0);
}

}  // namespace
