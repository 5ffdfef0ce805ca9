// The level's interpolators in the running game (the test mode, on the
// recording fake device): "PreCreate.txt" pools shots, an enemy, a crash and a
// turret motion; the enemy's "OnStart" takes the turret motion from the pool,
// and it follows the helicopter while that flies its loop ("HeliLoop" of the
// level's "POSIPCollection.txt"); its "OnDie" takes the crash, so it falls,
// tells its impact on the ground once and goes back to the enemies' pool; the
// level's end empties the interpolator pool.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "actors/enemy_manager.h"
#include "actors/heli.h"
#include "actors/shot_fixture.h"
#include "foundation/file_desc.h"
#include "foundation/stand_in_calls.h"
#include "world/hover_level_fixture.h"
#include "world/level_posips.h"
#include "world/recording_events.h"

namespace {

using kt_test::GAME_RUN;
using SET = KTINPUT_HANDLER::SET;
using ENEMY = ENEMY_MNGR::ENEMY;

constexpr int FPS = 60;

// "[T_ATTACH_IP] Name= n Part= p File= f Ip= i": its start moves the owning
// actor's part along the interpolator i of file f taken from the level's
// pool, as the script event will.
class EV_TEST_ATTACH_IP : public EVENT_MNGR::EV_BASE {
public:
    void load(FILE_DESC* file) override
    {
        read_name(file);
        char label[FILE_DESC::NAME_LENGTH];
        char word[FILE_DESC::NAME_LENGTH];
        file->read_word(label);
        if (file->read_word(word, ID_STRING::LENGTH)) part.set(word);
        file->read_word(label);
        if (file->read_word(word)) ip_file = word;
        file->read_word(label);
        if (file->read_word(word)) ip_name = word;
    }
    void start() override
    {
        OWNER_INFO* owner = EVENT_MNGR::current ? EVENT_MNGR::current->get_owner() : nullptr;
        if (!owner || !owner->valid || !owner->object) return;
        LEVEL::get_instance()->attach_posip(static_cast<ACTOR*>(owner->object), &part, ip_file.c_str(),
                                            ip_name.c_str());
    }
    ID_STRING part{"none"};
    std::string ip_file;
    std::string ip_name;
};

// Degrees between two directions in the ground plane.
float yaw_between(float ax, float az, float bx, float bz)
{
    const float d = std::atan2(ax, az) - std::atan2(bx, bz);
    return std::fabs(std::remainder(d, 2.0f * 3.14159265f)) * 180.0f / 3.14159265f;
}

class POSIPS_RUN : public kt_test::HOVER_LEVEL_RUN {
protected:
    void SetUp() override
    {
        HOVER_LEVEL_RUN::SetUp();
        use_fake_device();
        const std::string data = data_root();
        // No water: the ground is at 2.
        level_dir = write_hover_level("Desert00", "[WATER] On= No Height= 0\n");
        // The loop: 20 units up the screen at 10 a second, from where it starts.
        kt_test::write_file(level_dir + "/POSIPCollection.txt",
                            "[POS_IP]\nName= HeliLoop\nKind= HELI_SPLINE_IP\nNose= No PivotCount= 1 "
                            "Pivot= 1 0 0 0 1 0 0 0 1 0 10 Lin Type= 1 CPCount= 5 "
                            "Controlpoints= 0 0 -10 0 0 0 0 0 10 0 0 20 0 0 30 PreCalcDistances= 20\nUnused= 0\n");
        kt_test::write_file(level_dir + "/Motions.txt",
                            "[POS_IP]\nName= Fall\nKind= CRASH_IP\nAcceleration= 0 -20 0\nSpin= 0 0 0\n"
                            "SpinAcc= 0 0 0\nSpread= 0 0 0\nAlign= No\n"
                            "[POS_IP]\nName= Turret\nKind= FOLLOW_PLAYER_IP\nYaw= Gunpack\nPitch= Gun\nAimHeight= 0\n"
                            "YawSpeed= 180\nPitchSpeed= 45\nYawRange= -170 170\nPitchRange= -5 45\n");
        kt_test::write_file(level_dir + "/PreCreate.txt",
                            "[SHOTS]\nBullet 2\nEND\n[ENEMIES_DYN]\nGunner 1\nEND\n"
                            "[POS_IPS]\nMotions.txt Fall 1\nMotions.txt Turret 1\nEND\n");
        // The gunner's shots could hit the helicopter, for no damage.
        kt_test::SHOT_SPEC bullet;
        bullet.hits[1] = true;
        kt_test::write_file(data + "/Shots/Bullet.dsc", kt_test::shot_scene("Bullet"));
        kt_test::write_file(data + "/Shots/Bullet.Shot", kt_test::shot_behaviour(bullet));
        kt_test::write_file(level_dir + "/Gun.txt",
                            "Shot= Bullet\nIntervals= 100 END\nOffset= 0 0 2\nPart= none\nCount= 1\n");
        const std::string dir = data + "/DynE/";
        kt_test::write_file(dir + "Gunner.dsc",
                            "[*OBJECTS*]\n" + kt_test::scene_text::collection_head("Gunner") +
                                kt_test::actor_text::part("Body", "Box.MSH", 0, 0, 0) +
                                kt_test::actor_text::group("Gunpack",
                                                           kt_test::actor_text::part("Gun", "Box.MSH", 0, 1, 0)) +
                                kt_test::scene_text::end() + "[*END*]\n");
        kt_test::write_file(dir + "Gunner.end",
                            "[T_ATTACH_IP] Name= aim Part= none File= Motions.txt Ip= Turret\n"
                            "[T_ATTACH_IP] Name= fall Part= none File= Motions.txt Ip= Fall\n"
                            "[REC] Name= ground\n[REC] Name= lse\n"
                            "[SETTINGS]\nOnStart= aim END\nOnHit= END\nOnHitInv= END\nOnShoot= END\nOnDie= fall END\n"
                            "OnImpactGround= ground END\nOnImpactLSE= lse END\nEnergy= 5\nLifeTime= 60\n"
                            "DyingTime= 2\nContact= 0 0\nKillPoints= 0\n");
        // Fire a moment at the start: player 1 joins; Action1 a moment at 2 s: the loop.
        const std::vector<SET::RECORD> records = {
            {0.0f, SET::FIRE, 1}, {0.1f, SET::FIRE, 0}, {2.0f, SET::ACTION1, 1}, {2.1f, SET::ACTION1, 0}};
        kt_test::write_file(level_dir + "/Heli.rec",
                            std::string(reinterpret_cast<const char*>(records.data()), records.size() * 12));
        write_settings("[Settings]\nStartLevel=Desert00\n");
        kt_test::register_recording_events();
        EVENT_MNGR::register_test_keyword("T_ATTACH_IP", &kt_test::make_recording_event<EV_TEST_ATTACH_IP>);
    }
    void TearDown() override
    {
        PLAYER::get_instance()->get_score1()->reset();
        PLAYER::get_instance()->get_score2()->reset();
        HOVER_LEVEL_RUN::TearDown();
    }
    // The enemy's weapon, which it holds but does not own.
    std::unique_ptr<SHOT_MNGR::SEQUENCE> gun()
    {
        FILE_DESC f;
        EXPECT_TRUE(f.open_read((level_dir + "/Gun.txt").c_str()));
        auto seq = std::make_unique<SHOT_MNGR::SEQUENCE>();
        seq->load(&f);
        return seq;
    }

    std::string level_dir;
};

// What the run saw at one moment.
struct LOOK {
    float aim_error = 180.0f;  // degrees between the turret's aim and the helicopter
    float heli_z = 0.0f;       // the helicopter's offset z
};

TEST_F(POSIPS_RUN, a_turret_follows_the_looping_helicopter_and_a_crash_tells_its_impact_once)
{
    PLAYER* player = PLAYER::get_instance();
    ENEMY_MNGR* mngr = ENEMY_MNGR::get_instance();
    ENEMY* gunner = nullptr;
    std::unique_ptr<SHOT_MNGR::SEQUENCE> weapon;
    int pooled_at_start = -1, pooled_aiming = -1, pooled_falling = -1, pooled_after = -1;
    int impacts_at_release = -1, enemies_pooled = -1;
    bool has_loop = false, loop_seen = false, loop_ended = false;
    D3DXVECTOR3 offset_before(0, 0, 0), offset_after(1e9f, 0, 0);
    float lowest = 1e9f;
    LOOK before_loop, in_loop;
    const int SPAWN = FPS / 2, BEFORE_LOOP = 2 * FPS - 5, IN_LOOP = 3 * FPS, DIE = 5 * FPS;
    auto look = [&](PLAYER::HELI* heli) {
        LOOK l;
        const D3DXMATRIX* aim = gunner->find_obj("Gunpack")->get_world_matrix();
        const D3DXMATRIX* from = gunner->get_world_matrix();
        const D3DXMATRIX* to = heli->get_world_matrix();
        l.aim_error = yaw_between(aim->_31, aim->_33, to->_41 - from->_41, to->_43 - from->_43);
        l.heli_z = heli->get_offset()->z;
        return l;
    };
    play(9 * FPS, [&](int frame) {
        if (frame == 1) {
            player->get_score1()->get_inputset()->set_mode(SET::REPLAYING, "Heli.rec");
            pooled_at_start = level->get_posip_pool()->get_count();
        }
        auto* heli = static_cast<PLAYER::HELI*>(player->get_heli());
        if (!heli) return;
        if (frame == SPAWN) {
            // To the helicopter's right, as high: the turret turns left to it.
            D3DXVECTOR3 at;
            level->get_scroll_pos(&at);
            at += D3DXVECTOR3(6, 10, 0);
            gunner = mngr->get_enemy("Gunner");
            weapon = gun();
            gunner->add_weapon(nullptr, weapon.get());
            mngr->spawn_at(gunner, &at);
            pooled_aiming = level->get_posip_pool()->get_count();
            has_loop = heli->get_loop_path() != nullptr;
        }
        if (!gunner) return;
        if (frame == BEFORE_LOOP) {
            before_loop = look(heli);
            offset_before = *heli->get_offset();
        }
        if (heli->is_loop_active()) loop_seen = true;
        if (loop_seen && !loop_ended && !heli->is_loop_active()) {
            loop_ended = true;
            offset_after = *heli->get_offset();
        }
        if (frame == IN_LOOP) in_loop = look(heli);
        if (frame == DIE) {
            gunner->die();
            pooled_falling = level->get_posip_pool()->get_count();
        }
        if (frame > DIE && enemies_pooled < 0) {
            lowest = std::min(lowest, gunner->get_world_matrix()->_42);
            if (mngr->get_pool()->index_of(gunner) >= 0) {
                enemies_pooled = mngr->get_pool()->get_count();
                impacts_at_release = kt_test::GAME_RUN::count_calls("start ground");
                pooled_after = level->get_posip_pool()->get_count();
            }
        }
    });
    ASSERT_NE(gunner, nullptr);
    // Pooled by "PreCreate.txt"; the turret motion out while it aims, the crash
    // out while it falls (the turret motion back), both back after its release.
    EXPECT_EQ(pooled_at_start, 2);
    EXPECT_EQ(pooled_aiming, 1);
    EXPECT_EQ(pooled_falling, 1);
    EXPECT_EQ(pooled_after, 2);
    // The turret aims at the hovering helicopter, and follows it up the screen.
    EXPECT_LT(before_loop.aim_error, 1.0f);
    EXPECT_GT(in_loop.heli_z - before_loop.heli_z, 5.0f) << "the helicopter flies its loop";
    EXPECT_LT(in_loop.aim_error, 8.0f) << "within the lead for the shot's speed";
    EXPECT_TRUE(has_loop);
    EXPECT_TRUE(loop_seen && loop_ended);
    EXPECT_EQ(offset_after, offset_before) << "the loop ends where it began relative to the scroll";
    // It fell to the ground, told it once, and went back to the pool after its dying time.
    EXPECT_LT(lowest, 2.0f);
    EXPECT_GT(lowest, 0.5f);
    EXPECT_EQ(impacts_at_release, 1);
    EXPECT_EQ(count_calls("start ground"), 1);
    EXPECT_EQ(count_calls("start lse"), 0);
    EXPECT_EQ(enemies_pooled, 1);
    EXPECT_EQ(level->get_posip_pool()->get_count(), 0) << "the level's end empties the pool";
    EXPECT_EQ(log_lines_with("posip"), 0);
    EXPECT_EQ(log_lines_with("PreCreate"), 0);
}

}  // namespace
