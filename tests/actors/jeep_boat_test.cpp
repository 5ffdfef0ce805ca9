// Player 2's jeep and boat as the player manager spawns them on flat ground
// at height 0 (or the water plane): steering, the drive, jumps, the view's
// edges, contacts, the boat's hull, and scenes or settings with parts missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "actors/driven_scene.h"
#include "actors/heli_fixture.h"
#include "actors/player_vehicles.h"
#include "effects/particle_action.h"
#include "effects/particle_emitter.h"
#include "effects/particles.h"
#include "foundation/log_file.h"
#include "foundation/stand_in_calls.h"
#include "support/test_support.h"
#include "world/landscape.h"
#include "world/recording_events.h"

namespace {

using SET = KTINPUT_HANDLER::SET;
using LIFE = PLAYER::VEHICLE_STATE::STATE;

// The drive values of "Jeep.txt"/"Boat.txt", in the file's order.
struct DRIVE {
    // The defaults describe a vehicle without throttle, steering or slowing that can still fall
    // and jump, so a test sets only the values it is about. Retention is the share of speed kept
    // after one second, and negative gravity pulls down.
    float accel = 0, retention = 1, air_retention = 1, steer_rate = 0, max_steer = 0, gravity = -9.81f,
          jump_impulse = 16;
};

std::string driven_settings(const DRIVE& d, float start_y = 0.0f, float energy = 10.0f, const char* more = "")
{
    // Text beyond the buffer is cut off without an error, so anything passed in "more" has to stay
    // short enough to fit.
    char text[1024];
    std::snprintf(text, sizeof text,
                  "[SETTINGS]\nOnStart= END\nOnHit= END\nOnHitInv= END\nOnShoot= END\nOnDie= END\nOnStartJump= END\n"
                  "Energy= %g\nStartOffset= 0 %g 0\nDyingTime= 1\n"
                  "[DRIVEMODEL]\nAccel= %g\nRetention= %g\nAirRetention= %g\nSteerRate= %g\nMaxSteer= %g\n"
                  "Gravity= %g\nJumpImpulse= %g\n%s",
                  energy, start_y, d.accel, d.retention, d.air_retention, d.steer_rate, d.max_steer, d.gravity,
                  d.jump_impulse, more);
    return text;
}

// An enemy (or landscape object) with contact damages, counting its contacts.
class BUMPER : public kt_test::TEST_ACTOR {
public:
    using TEST_ACTOR::TEST_ACTOR;
    // An exchange scales both damages by speed x 0.05. At speed 20 the factor is 1, so the vehicle
    // loses 10 and this actor takes 2.
    float get_contact_damage() override { return 10.0f; }
    float get_contact_damage_taken() override { return 2.0f; }
    void on_contact(float damage, OBJ3D_BASE* other) override
    {
        ++contacts;
        taken += damage;
        // The hook runs in the middle of the vehicle's contact check, after the counters are up to
        // date, so a test can respawn the vehicle from in here.
        if (on_touch) on_touch();
        ACTOR::on_contact(damage, other);
    }
    int contacts = 0;
    float taken = 0.0f;
    std::function<void()> on_touch;
};

class DRIVEN_TEST : public kt_test::HELI_TEST {
protected:
    void SetUp() override
    {
        HELI_TEST::SetUp();
        kt_test::write_file(folder.dir + "/Levels/Test/Player/Jeep.dsc", kt_test::driven_scene("Jeep"));
        kt_test::write_file(folder.dir + "/Levels/Test/Player/Boat.dsc", kt_test::driven_scene("Boat"));
        // No water means the jeep. spawn2 sets the flag again for each vehicle, and TearDown puts
        // it back to TRUE.
        level->water_enabled = FALSE;
    }
    void TearDown() override
    {
        // The landscape is a singleton and would carry its tile into the next test.
        LANDSCAPE::get_instance()->clear();
        level->water_enabled = TRUE;
        HELI_TEST::TearDown();
    }
    // The level's landscape: one tile 40 wide and deep whose ground is the
    // mesh given (centred on the tile), plus more of its scene; the tile spans
    // z 0 to 40 under the view.
    void load_tile(const char* ground, const std::string& more = "")
    {
        namespace text = kt_test::scene_text;
        // The two markers lie 40 apart, which makes the tile's depth. Its centre lands at world z
        // 20, so an object at z -10 in this scene stands at z 10 in the world.
        kt_test::write_file(folder.dir + "/Levels/Test/Tiles/Tile",
                            "[*OBJECTS*]\n" + text::collection_head("Tile") + text::simple("Ground", ground) +
                                text::marker("MARK_South", 0, 0, -20) + text::marker("MARK_North", 0, 0, 20) + more +
                                text::end() + "[*END*]\n");
        kt_test::write_file(folder.dir + "/Levels/Test/Landscape.txt", "Tile\n");
        level->set_scroll_pos_for_tests(D3DXVECTOR3(0.0f, 0.0f, 1.0f));
        LANDSCAPE::get_instance()->load();
        LANDSCAPE::get_instance()->update();
    }
    // The landscape's ground height straight below (x, z); 0 over a hole.
    static float ground_at(float x, float z)
    {
        RAY ray;
        // The ray starts at height 100, so ground above that would not be found.
        const D3DXVECTOR3 from(x, 100.0f, z), down(0.0f, -1.0f, 0.0f);
        ray.set(&from, &down);
        LANDSCAPE::AREA* area = nullptr;
        return LANDSCAPE::get_instance()->get_height(&ray, &area, nullptr);
    }
    // The angle in degrees between the vehicle's up axis and n.
    static float tilt_from(ACTOR* a, const D3DXVECTOR3& n)
    {
        const D3DXMATRIX* m = a->get_world_matrix();
        // The second row of a D3DX matrix is the object's up axis in world space. It is normalised
        // below so that a scale in the matrix does not change the angle.
        D3DXVECTOR3 up(m->_21, m->_22, m->_23), unit;
        D3DXVec3Normalize(&up, &up);
        D3DXVec3Normalize(&unit, &n);
        // Rounding can push the dot product of two unit vectors slightly past 1, where acos
        // returns NaN; the clamp prevents that.
        const float c = std::min(1.0f, std::max(-1.0f, D3DXVec3Dot(&up, &unit)));
        return std::acos(c) * 180.0f / 3.14159265f;
    }
    // Player 2's next vehicle with these settings (on water: the boat).
    PLAYER_DRIVEN_VEHICLE* spawn2(const std::string& settings, BOOL water = FALSE)
    {
        // Has to be set before the spawn, since vehicle() picks the boat or the jeep by this flag,
        // and so does the choice of settings file.
        level->water_enabled = water;
        const std::string path = folder.dir + "/Levels/Test/Player/" + (water ? "Boat.txt" : "Jeep.txt");
        // An earlier case's file would otherwise still be read when the settings are empty, which
        // here stands for a missing file.
        std::remove(path.c_str());
        if (!settings.empty()) kt_test::write_file(path, settings);
        PLAYER::SCORE* record = player->get_score2();
        // A spawn costs a life, so the record is topped up to let a test spawn as often as it has
        // cases.
        if (record->get_lives() < 2) record->add_lives(10);
        player->next_life_jeep(FALSE);
        PLAYER_DRIVEN_VEHICLE* v = vehicle();
        // Puts the vehicle straight into normal play, so the tests do not have to wait out a start
        // phase. The spawn may yield no vehicle, hence the check here and the null assertions in
        // the tests.
        if (v) v->get_life_state()->set_state(PLAYER::VEHICLE_STATE::ALIVE);
        return v;
    }
    PLAYER_DRIVEN_VEHICLE* vehicle() const
    {
        // The cast follows the flag, so the result matches the spawned vehicle only while the flag
        // keeps the value it had at the spawn.
        return static_cast<PLAYER_DRIVEN_VEHICLE*>(level->water_enabled ? player->get_boat() : player->get_jeep());
    }
    PLAYER::JEEP* jeep() const { return static_cast<PLAYER::JEEP*>(player->get_jeep()); }
    PLAYER::BOAT* boat() const { return static_cast<PLAYER::BOAT*>(player->get_boat()); }
    void hold2(int action, BOOL on, float value = 1.0f)
    {
        // Writes the binding itself, with no input device involved. The value carries the analogue
        // strength, so 0.5 is a stick pushed halfway.
        KTINPUT_HANDLER::BINDING* b = player->get_score2()->get_inputset()->get_binding(action);
        b->active = on;
        b->value = on ? value : 0.0f;
    }
    void release_all()
    {
        for (int a = 0; a < SET::ACTION_COUNT; ++a) hold2(a, FALSE);
    }
    void drive(int frames)
    {
        // One pass is one frame of 1/64 s: move, then check contacts, then advance the clock. The
        // vehicle is fetched anew for each call, so a respawn in between is followed.
        for (int i = 0; i < frames; ++i) {
            vehicle()->update(nullptr);
            vehicle()->check_collisions();
            clock.frame(kt_test::HELI_FRAME);
        }
    }
    static D3DXVECTOR3 where(ACTOR* a)
    {
        const D3DXMATRIX* m = a->get_world_matrix();
        return D3DXVECTOR3(m->_41, m->_42, m->_43);
    }
    static float speed(PLAYER_DRIVEN_VEHICLE* v) { return D3DXVec3Length(v->get_velocity_field()); }
};

TEST_F(DRIVEN_TEST, with_no_input_the_steering_returns_to_zero_and_the_speed_decays_until_the_jeep_stands)
{
    DRIVE d;
    d.accel = 20;
    d.retention = 0.5f;
    d.steer_rate = 90;
    d.max_steer = 30;
    PLAYER_DRIVEN_VEHICLE* v = spawn2(driven_settings(d));
    ASSERT_NE(v, nullptr);
    hold2(SET::UP, TRUE);
    hold2(SET::RIGHT, TRUE);
    // Half a second of throttle and steering, enough to build up both a steering angle and some
    // speed.
    drive(32);
    EXPECT_GT(v->get_steer_angle(), 0.0f) << "turning right";
    release_all();
    drive(64);
    EXPECT_NEAR(v->get_steer_angle(), 0.0f, 1e-3f) << "lined up with its own heading";
    const float before = speed(v);
    // The share kept is measured well above the standstill limit of 0.4; below it the jeep stops
    // outright and the ratio would mean nothing.
    ASSERT_GT(before, 0.4f);
    drive(64);
    EXPECT_NEAR(speed(v), before * 0.5f, before * 0.02f) << "half the speed kept after a second";
    // Eight more halvings would leave 1/256 of the speed, far below the limit.
    drive(64 * 8);
    ASSERT_LT(speed(v), 0.4f);
    const D3DXVECTOR3 stood = where(v);
    drive(10);
    // Compared exactly, since even a slow creep would be wrong here.
    EXPECT_EQ(where(v), stood) << "below 0.4 the jeep stands";
    release_all();
}

TEST_F(DRIVEN_TEST, diagonal_input_gives_the_throttle_of_straight_input)
{
    DRIVE d;
    d.accel = 10;
    const struct {
        const char* what;
        float up, right;
    } cases[] = {{"up", 1, 0}, {"up and right", 1, 1}, {"half up", 0.5f, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PLAYER_DRIVEN_VEHICLE* v = spawn2(driven_settings(d));
        hold2(SET::UP, c.up > 0, c.up);
        hold2(SET::RIGHT, c.right > 0, c.right);
        drive(1);
        // Up and right together have length 1.41, which is capped at 1; half up stays 0.5. With
        // acceleration 10, one frame from rest gives 10/64 = 0.156 for the first two cases and
        // 0.078 for the third.
        const float throttle = std::min(std::hypot(c.up, c.right), 1.0f);
        EXPECT_NEAR(speed(v), 10.0f * throttle / 64.0f, 1e-4f);
        release_all();
    }
}

TEST_F(DRIVEN_TEST, a_jump_rises_to_impulse_squared_over_twice_gravity_and_repeats_at_every_landing_while_held)
{
    PLAYER::JEEP* j = static_cast<PLAYER::JEEP*>(spawn2(driven_settings(DRIVE{})));
    ASSERT_NE(j, nullptr);
    // Two frames let the jeep settle on the ground, so the rest height is a true starting point
    // for the apex.
    drive(2);
    const float rest = where(j).y;
    EXPECT_FLOAT_EQ(rest, 0.5f) << "the contact point 0.5 below the placement, on the ground at 0";
    hold2(SET::ACTION1, TRUE);
    float apex = rest;
    int jumps = 0;
    float last_speed = j->get_vertical_speed();
    for (int i = 0; i < 64 * 7; ++i) {
        drive(1);
        apex = std::max(apex, where(j).y);
        // Gravity takes only 0.15 off the vertical speed each frame, so a rise of more than 1
        // marks a jump. Landing and taking off again show up as a single rise, which keeps the
        // count at one per jump.
        if (j->get_vertical_speed() > last_speed + 1.0f) ++jumps;
        last_speed = j->get_vertical_speed();
    }
    // 256 / 19.62 is about 13.05 units. The small tolerance covers the steps of 1/64 s.
    EXPECT_NEAR(apex - rest, 16.0f * 16.0f / (2.0f * 9.81f), 0.01f);
    EXPECT_EQ(jumps, 3) << "a jump takes 3.26 s: at 0, 3.27 and 6.53 s";
    release_all();

    // In the air, Action1 does nothing.
    spawn2(driven_settings(DRIVE{}, 5.0f));
    // The spawn has replaced the first jeep, so j must not be used any more; the checks go through
    // jeep() instead.
    drive(1);
    ASSERT_GT(where(jeep()).y, 4.0f);
    hold2(SET::ACTION1, TRUE);
    drive(1);
    EXPECT_LT(jeep()->get_vertical_speed(), 0.0f) << "still falling";
    release_all();
}

TEST_F(DRIVEN_TEST, standing_still_the_jeep_neither_tilts_nor_moves_even_with_a_knock_back_velocity)
{
    PLAYER_DRIVEN_VEHICLE* v = spawn2(driven_settings(DRIVE{}));
    drive(1);
    *v->get_knock_velocity() = D3DXVECTOR3(5.0f, 0.0f, 3.0f);
    // A copy, because the pointer would show the later matrix and the comparison would prove
    // nothing. Comparing all of it covers the tilt as well as the position.
    const D3DXMATRIX before = *v->get_world_matrix();
    drive(20);
    EXPECT_EQ(*v->get_world_matrix(), before);
}

TEST_F(DRIVEN_TEST, contacts_trade_damage_by_speed_at_most_every_0_8_s_and_push_out_on_a_repeat)
{
    // 100 energy lets the jeep survive the three exchanges of 10 below.
    PLAYER_DRIVEN_VEHICLE* v = spawn2(driven_settings(DRIVE{}, 0.0f, 100.0f));
    drive(1);
    const D3DXVECTOR3 at = where(v);
    auto enemy = box_actor<BUMPER>(COLLISION_MNGR::KIND_ENEMY, at.x + 1.0f, at.z);
    // At a standstill: touched, nothing traded, no knock-back.
    drive(1);
    EXPECT_EQ(enemy->contacts, 1);
    // Speed 0 makes the factor 0, so the contact is reported with no damage. It still starts the
    // 0.8 s wait.
    EXPECT_EQ(enemy->taken, 0.0f);
    EXPECT_EQ(v->get_hp(), 100.0f);
    EXPECT_EQ(*v->get_knock_velocity(), D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(v->get_contact_frames(), 1);
    // The same collider the next frame: 0.4 away from it.
    const float x = v->get_local_matrix()->_41;
    v->check_collisions();
    // The enemy stands on the +x side, so the jeep is pushed towards -x.
    EXPECT_NEAR(v->get_local_matrix()->_41, x - 0.4f, 1e-4f);
    EXPECT_EQ(enemy->contacts, 1) << "no exchange within 0.8 s";

    // Moving at 20: 20 x 0.05 x the damages, every 0.8 s after the first.
    enemy->contacts = 0;
    int exchanges = 0;
    // 160 frames are 2.5 s; a fourth exchange would be due only at 3.2 s. Each pass restores speed
    // and place, because an exchange halves the speed and a repeated contact pushes the jeep 0.4
    // away, which would soon end the contacts.
    for (int i = 0; i < 160; ++i) {
        *v->get_velocity_field() = D3DXVECTOR3(20.0f, 0.0f, 0.0f);
        D3DXVECTOR3 p = where(enemy.get()) - D3DXVECTOR3(1.0f, 0.0f, 0.0f);
        p.y = 0.5f;
        v->set_pos(&p);
        const float hp = v->get_hp();
        v->check_collisions();
        if (v->get_hp() < hp) {
            ++exchanges;
            EXPECT_FLOAT_EQ(hp - v->get_hp(), 10.0f);
        }
        clock.frame(kt_test::HELI_FRAME);
    }
    EXPECT_EQ(exchanges, 3) << "0.8, 1.6 and 2.4 s after the first";
    EXPECT_EQ(enemy->contacts, 3);
    EXPECT_FLOAT_EQ(enemy->taken, 3 * 2.0f);
}

TEST_F(DRIVEN_TEST, a_landscape_object_takes_no_contact_damage_and_a_bonus_nobody_may_take_lets_the_walk_go_on)
{
    PLAYER_DRIVEN_VEHICLE* v = spawn2(driven_settings(DRIVE{}, 0.0f, 100.0f));
    drive(1);
    const D3DXVECTOR3 at = where(v);
    // The bonus lies right on the jeep, so it is certainly met; if the walk ended there, the
    // rock's contact could be missed.
    auto bonus = box_actor<BUMPER>(COLLISION_MNGR::KIND_BONUS, at.x, at.z);
    auto rock = box_actor<BUMPER>(COLLISION_MNGR::KIND_LANDSCAPE_ENEMY, at.x + 1.0f, at.z);
    *v->get_velocity_field() = D3DXVECTOR3(20.0f, 0.0f, 0.0f);
    v->check_collisions();
    EXPECT_EQ(bonus->contacts, 0);
    EXPECT_EQ(rock->contacts, 1);
    EXPECT_EQ(rock->taken, 0.0f);
    // 20 x 0.05 x 10 = 10 lost, all of it to the rock, which itself takes nothing although it
    // reports a damage of 2.
    EXPECT_FLOAT_EQ(v->get_hp(), 90.0f);
    EXPECT_EQ(v->get_contact_frames(), 1);
}

TEST_F(DRIVEN_TEST, held_at_the_bottom_edge_after_more_than_ten_contact_frames_the_jeep_dies)
{
    const struct {
        int contact_frames;
        // 10 and 11 lie on either side of the limit: ten contact frames are still survived.
        bool dies;
    } cases[] = {{5, false}, {10, false}, {11, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.contact_frames);
        PLAYER_DRIVEN_VEHICLE* v = spawn2(driven_settings(DRIVE{}, 0.0f, 100.0f));
        drive(1);
        auto slab = box_actor<BUMPER>(COLLISION_MNGR::KIND_LANDSCAPE_ENEMY, 0.0f, 0.0f, "Huge.MSH");
        // Each call counts as one contact frame even though the clock stands still. The jeep is at
        // rest, so the contacts cost no energy and a death can only come from the edge.
        for (int i = 0; i < c.contact_frames; ++i) v->check_collisions();
        ASSERT_EQ(v->get_contact_frames(), c.contact_frames);
        const float bottom = -half_depth(0.5f);
        // Three units below the bottom edge of the view, so keep_in_view has to act.
        D3DXVECTOR3 p(0.0f, 0.5f, bottom - 3.0f);
        v->set_pos(&p);
        // Called by itself, because a whole frame would run another contact check and change the
        // count under test.
        v->keep_in_view();
        EXPECT_EQ(v->get_life_state()->get_state(), c.dies ? LIFE::DYING : LIFE::ALIVE);
        if (!c.dies) EXPECT_NEAR(v->get_local_matrix()->_43, 1.0f + bottom + 2.0f, 0.05f) << "pushed up to the edge";
        slab->stop();
    }
}

TEST_F(DRIVEN_TEST, with_the_free_camera_the_jeep_neither_drives_nor_is_kept_in_view_but_falls_and_lands)
{
    DRIVE d;
    d.accel = 20;
    PLAYER_DRIVEN_VEHICLE* v = spawn2(driven_settings(d, 3.0f));
    GAME::get_instance()->get_camera_move()->mode = GAME::MYCAMERA_MOVE::WALK;
    // Far outside the view, so being kept in view would show at once as a changed x.
    D3DXVECTOR3 outside(500.0f, 3.0f, 0.0f);
    v->set_pos(&outside);
    hold2(SET::UP, TRUE);
    // Two seconds; the fall of 2.5 units takes only about 0.7 s. Up stays held throughout, so the
    // speed of 0 shows that the throttle is ignored.
    drive(128);
    EXPECT_EQ(where(v).x, 500.0f);
    EXPECT_EQ(where(v).z, 0.0f);
    EXPECT_FLOAT_EQ(where(v).y, 0.5f) << "fallen to the ground";
    EXPECT_EQ(speed(v), 0.0f);
    release_all();
}

TEST_F(DRIVEN_TEST, the_boat_floats_at_its_start_height_and_jumps_out_of_the_water)
{
    PLAYER_DRIVEN_VEHICLE* v = spawn2(driven_settings(DRIVE{}, 0.5f), TRUE);
    ASSERT_EQ(v, player->get_boat());
    drive(4);
    EXPECT_FLOAT_EQ(where(v).y, 0.5f);
    EXPECT_FALSE(v->is_airborne());
    // The boat counts as airborne when it is more than 1 from its start height of 0.5, above or
    // below: 1.4 and -0.4 are 0.9 away, 1.6 and -0.6 are 1.1 away.
    const struct {
        float y;
        bool airborne;
    } heights[] = {{1.4f, false}, {1.6f, true}, {-0.4f, false}, {-0.6f, true}};
    for (const auto& h : heights) {
        D3DXVECTOR3 p(0.0f, h.y, 0.0f);
        v->set_pos(&p);
        EXPECT_EQ(v->is_airborne() == TRUE, h.airborne) << h.y;
    }
    // The last height tried was -0.6; a frame brings the boat back to 0.5, from which the apex is
    // measured.
    drive(1);
    hold2(SET::ACTION1, TRUE);
    float apex = 0.0f;
    // The action is let go after the first frame, so there is one jump only. Its apex comes after
    // 16 / 9.81 = 1.63 s, inside the two seconds.
    for (int i = 0; i < 64 * 2; ++i) {
        drive(1);
        apex = std::max(apex, where(v).y);
        hold2(SET::ACTION1, FALSE);
    }
    EXPECT_NEAR(apex - 0.5f, 16.0f * 16.0f / (2.0f * 9.81f), 0.01f);
}

TEST_F(DRIVEN_TEST, the_boats_bow_rises_to_30_degrees_within_a_second_at_speed_10_and_the_heel_leans_into_the_turn)
{
    DRIVE d;
    d.retention = 1.0f;
    d.steer_rate = 90;
    d.max_steer = 30;
    PLAYER::BOAT* b = static_cast<PLAYER::BOAT*>(spawn2(driven_settings(d), TRUE));
    hold2(SET::UP, TRUE);
    *b->get_velocity_field() = D3DXVECTOR3(0.0f, 0.0f, 10.0f);
    // 80 degrees a second against a tenth kept per second: -23.7 at half a
    // second, the limit before one.
    float highest = -100.0f;
    // Only the hull is updated, so nothing changes the velocity and the speed stays at 10 for the
    // whole second.
    for (int i = 0; i < 64; ++i) {
        b->update_hull();
        highest = std::max(highest, b->get_bow_angle());
        // After 32 updates half a second has passed. 34.74 is 80 / ln(10), the angle at which the
        // rise and the decay would balance; the limit of 30 cuts in before that, after about 0.86
        // s.
        if (i == 31) EXPECT_NEAR(b->get_bow_angle(), -34.74f * (1.0f - std::pow(0.1f, 0.5f)), 0.5f);
        clock.frame(kt_test::HELI_FRAME);
    }
    EXPECT_FLOAT_EQ(b->get_bow_angle(), -30.0f);
    EXPECT_LE(highest, 0.0f) << "never positive";
    release_all();
    for (int i = 0; i < 64; ++i) {
        b->update_hull();
        clock.frame(kt_test::HELI_FRAME);
    }
    // 30 degrees x 0.1 leaves 3, still with the bow's negative sign.
    EXPECT_NEAR(b->get_bow_angle(), -3.0f, 0.01f) << "a tenth kept after a second";

    // Steering right: the heel goes negative, to at most 40 degrees.
    hold2(SET::RIGHT, TRUE);
    hold2(SET::UP, FALSE);
    // The velocity of 10 set above is still there, since retention 1 loses nothing; the turn needs
    // no throttle.
    drive(64 * 4);
    EXPECT_GT(b->get_steer_angle(), 0.0f);
    EXPECT_LT(b->get_heel_angle(), 0.0f);
    EXPECT_GE(b->get_heel_angle(), -40.0f);
    release_all();
    const float heel = b->get_heel_angle();
    *b->get_velocity_field() = D3DXVECTOR3(0, 0, 0);
    // With no speed and no steering input nothing feeds the heel. steer() has to run too, so that
    // the steering angle goes back to zero along with it.
    for (int i = 0; i < 64; ++i) {
        b->steer();
        b->update_hull();
        clock.frame(kt_test::HELI_FRAME);
    }
    EXPECT_LT(std::fabs(b->get_heel_angle()), std::fabs(heel) * 0.06f) << "about a twentieth kept after a second";
}

TEST_F(DRIVEN_TEST, a_contact_keeps_eight_tenths_of_the_boats_speed_and_the_jeeps_half)
{
    const struct {
        BOOL water;
        float kept, knock;
    } cases[] = {{TRUE, 0.8f, 0.2f}, {FALSE, 0.5f, 1.0f}};
    // From speed 10 the boat keeps 8 and is knocked back with 2; the jeep keeps 5 and is knocked
    // back with the full 10. It drives along z while the enemy stands at +x, so the knock-back
    // follows the enemy's position and not the direction of travel.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.water ? "boat" : "jeep");
        PLAYER_DRIVEN_VEHICLE* v = spawn2(driven_settings(DRIVE{}), c.water);
        drive(1);
        auto enemy = box_actor<BUMPER>(COLLISION_MNGR::KIND_ENEMY, where(v).x + 1.0f, where(v).z);
        *v->get_velocity_field() = D3DXVECTOR3(0.0f, 0.0f, 10.0f);
        v->check_collisions();
        EXPECT_NEAR(speed(v), 10.0f * c.kept, 1e-4f);
        EXPECT_NEAR(v->get_knock_velocity()->x, -10.0f * c.knock, 1e-4f) << "away from the enemy";
        enemy->stop();
    }
}

TEST_F(DRIVEN_TEST, the_turret_points_up_the_screen_and_pitches_at_the_enemy_most_in_line_within_minus_30_and_80)
{
    PLAYER_DRIVEN_VEHICLE* v = spawn2(driven_settings(DRIVE{}));
    drive(1);
    // The jeep turned to face +x.
    D3DXMATRIX* m = v->get_local_matrix();
    const D3DXVECTOR3 at(m->_41, m->_42, m->_43);
    // The call overwrites the whole matrix, position included, which is why the position is saved
    // before and written back after.
    D3DXMatrixRotationY(m, 3.14159265f / 2.0f);
    m->_41 = at.x;
    m->_42 = at.y;
    m->_43 = at.z;
    // The clamped cases aim well past the limits: 60 up over 5 ahead is about 85 degrees and gives
    // 80, and 40 down over 5 ahead is about -83 and gives -30.
    const struct {
        const char* what;
        float x, y, z;  // of the enemy, from the jeep; no enemy when y is NaN
        float elevation;  // of the gun, degrees
    } cases[] = {
        {"no enemy", NAN, NAN, NAN, 0.0f},
        {"level ahead", 0.0f, 0.0f, 20.0f, 0.0f},
        {"high above", 0.0f, 60.0f, 5.0f, 80.0f},
        {"far below", 0.0f, -40.0f, 5.0f, -30.0f},
        {"up at 45 degrees, seen from the vehicle", 0.0f, 10.0f, 10.0f, 45.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<BUMPER> enemy;
        // NaN is not equal even to itself, so the marker for no enemy has to be tested with isnan.
        if (!std::isnan(c.y)) {
            enemy = box_actor<BUMPER>(COLLISION_MNGR::KIND_ENEMY, at.x + c.x, at.z + c.z, "Part.MSH", at.y + c.y);
            enemy->set_collision(FALSE);  // seen, not touched
        }
        drive(3);
        const D3DXMATRIX* pack = v->get_turret()->get_gun_pack()->get_world_matrix();
        // The third row is the forward axis. With x at 0 and z at 1 it points along +z, although
        // the jeep itself faces +x.
        EXPECT_NEAR(pack->_31, 0.0f, 1e-4f);
        EXPECT_NEAR(pack->_33, 1.0f, 1e-4f) << "up the screen whatever the heading";
        const D3DXMATRIX* gun = v->get_turret()->get_gun()->get_world_matrix();
        // The y part of a unit forward axis is the sine of its elevation.
        EXPECT_NEAR(std::asin(gun->_32) * 180.0f / 3.14159265f, c.elevation, 0.5f);
        if (enemy) enemy->stop();
    }
}

TEST_F(DRIVEN_TEST, a_scene_without_probes_turret_or_rudder_and_settings_without_sections_fall_back_with_a_log_line)
{
    // One body part and nothing else, so each lookup of a probe, the rudder or the turret comes
    // back without a result.
    const std::string bare = "[*OBJECTS*]\n" + kt_test::scene_text::collection_head("V") +
                             kt_test::actor_text::part("Body", "Part.MSH", 0, 0, 0) + kt_test::scene_text::end();
    kt_test::write_file(folder.dir + "/Levels/Test/Player/Jeep.dsc", bare);
    kt_test::write_file(folder.dir + "/Levels/Test/Player/Boat.dsc", bare);
    // The expected values show the fallbacks: without a drive model acceleration and retention are
    // 0 and gravity is -9.81, without settings the energy is 1, and a negative retention becomes
    // 0. The boat's section uses shortened keys and is still read.
    const struct {
        const char* what;
        BOOL water;
        std::string settings;
        std::vector<std::string> logged;
        float hp, accel, retention, gravity;
    } cases[] = {
        {"jeep without parts or drive model", FALSE, "[SETTINGS]\nOnStart= END\nOnHit= END\nOnHitInv= END\n"
                                                     "OnShoot= END\nOnDie= END\nOnStartJump= END\nEnergy= 7\n"
                                                     "StartOffset= 0 0 0\nDyingTime= 1\n",
         {"has no DRIVEMODEL; the vehicle stands", "ground probe", "\"GunPack\" or \"Gun\""}, 7, 0, 0, -9.81f},
        {"boat without parts or settings", TRUE, "[DRIVEMODEL]\nA= 5\nR= 0.5\nAR= 1\nS= 1\nM= 1\nG= -4\nJ= 3\n",
         {"has no SETTINGS;", "\"Rudder\"", "\"GunPack\" or \"Gun\""}, 1, 5, 0.5f, -4},
        {"a negative retention", FALSE, driven_settings(DRIVE{5, -0.5f}), {"retention -0.5 is negative"}, 10, 5, 0,
         -9.81f},
        {"words for numbers", FALSE, driven_settings(DRIVE{}) + "[DRIVEMODEL]\nA= fast\n", {"PLAYER::JEEP"}, 10, 0, 1,
         -9.81f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string log_path = folder.dir + "/LogFile.TxT";
        const std::string before = kt_test::read_file(log_path);
        PLAYER_DRIVEN_VEHICLE* v = spawn2(c.settings, c.water);
        ASSERT_NE(v, nullptr);
        // Throttle and jump are both held, so the fallbacks have to stand up to real driving and
        // not just to loading.
        hold2(SET::UP, TRUE);
        hold2(SET::ACTION1, TRUE);
        drive(64);
        release_all();
        // The log grows from case to case; cutting off what was there before the spawn leaves only
        // this case's lines, so an earlier case cannot satisfy the check.
        const std::string log = kt_test::read_file(log_path).substr(before.size());
        for (const std::string& line : c.logged) EXPECT_NE(log.find(line), std::string::npos) << log;
        EXPECT_EQ(v->get_hp(), c.hp);
        EXPECT_EQ(v->get_drive_model()->accel, c.accel);
        EXPECT_EQ(v->get_drive_model()->retention, c.retention);
        EXPECT_EQ(v->get_drive_model()->gravity, c.gravity);
        // A NaN or infinity in the position would carry over from frame to frame, so a bad setting
        // shows here even if it did its harm early.
        EXPECT_TRUE(std::isfinite(where(v).x) && std::isfinite(where(v).y) && std::isfinite(where(v).z));
    }
}

TEST_F(DRIVEN_TEST, a_respawn_from_inside_the_jeeps_contact_check_frees_the_old_one_afterwards)
{
    PLAYER_DRIVEN_VEHICLE* first = spawn2(driven_settings(DRIVE{}));
    player->get_score2()->set_status(PLAYER::SCORE::PLAYING);
    drive(1);
    auto enemy = box_actor<BUMPER>(COLLISION_MNGR::KIND_ENEMY, where(first).x + 1.0f, where(first).z);
    ACTOR* checked = nullptr;
    enemy->on_touch = [&] {
        // The new jeep may touch the enemy as well; without this guard that touch would start
        // another respawn.
        if (checked) return;
        checked = player->get_processed_vehicle();
        // The old jeep's contact check is still running at this point. Freeing it right here would
        // leave that check working on a dead object, so the manager has to put the deletion off
        // until the check has returned.
        player->next_life_jeep(FALSE);
    };
    const int lives = player->get_score2()->get_lives();
    // The manager's own update and check are used in place of drive(), because it is the manager
    // that keeps track of the vehicle being processed.
    player->update();
    player->check_collisions();
    EXPECT_EQ(checked, first);
    EXPECT_NE(player->get_jeep(), first);
    EXPECT_EQ(player->get_processed_actor(), nullptr);
    EXPECT_EQ(player->get_score2()->get_lives(), lives - 1);
    // A second round gives the manager the chance to clean up. From here the old pointer may be
    // dangling, so it is compared and never followed.
    player->update();
    player->check_collisions();
    EXPECT_FALSE(first == player->get_jeep());
    // A third collider would mean that the old jeep was still registered.
    EXPECT_EQ(COLLISION_MNGR::get_instance()->get_count(), 2) << "the enemy and only the new jeep";
}

TEST_F(DRIVEN_TEST, driving_over_sloped_ground_the_jeep_rides_on_it_tilted_with_it)
{
    const struct {
        const char* what;
        const char* rotate;  // the ground grid's pitch, yaw and roll in degrees
    } cases[] = {
        {"flat", "0 0 0"},
        {"rising up the screen", "-8 0 0"},
        {"rising to the right", "0 0 8"},
        {"rising to the left", "0 0 -8"},
    };
    DRIVE d;
    d.accel = 20;
    d.retention = 0.5f;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A mesh of its own name each: the mesh manager keeps what it loaded.
        const std::string mesh = "Slope" + std::to_string(n++) + ".MSH";
        ASSERT_TRUE(tool("grid Meshes/" + mesh + " --size 40 40 --cells 8 8 --texture white.bmp --rotate " + c.rotate));
        // The previous case's tile has to go before the next one is loaded, or its ground could
        // still answer the height queries.
        LANDSCAPE::get_instance()->clear();
        load_tile(mesh.c_str());
        PLAYER_DRIVEN_VEHICLE* v = spawn2(driven_settings(d, 0.0f, 100.0f));
        // The contact point lies 0.5 below the placement, so this puts the jeep exactly on the
        // slope.
        D3DXVECTOR3 start(0.0f, ground_at(0.0f, 8.0f) + 0.5f, 8.0f);
        v->set_pos(&start);
        hold2(SET::UP, TRUE);
        drive(40);
        release_all();
        drive(1);
        const D3DXVECTOR3 p = where(v);
        ASSERT_GT(p.z, 10.0f) << "driven up the screen";
        // The ground's own normal at the jeep, from heights two units around it.
        const float hx = ground_at(p.x + 1.0f, p.z) - ground_at(p.x - 1.0f, p.z);
        const float hz = ground_at(p.x, p.z + 1.0f) - ground_at(p.x, p.z - 1.0f);
        // For a ground height f(x, z) the normal is (-df/dx, 1, -df/dz), and the samples are 2
        // apart, hence the halves. A slope of 8 degrees rises 0.281 over that distance, giving
        // -0.14 and so a tilt of 8 degrees.
        const D3DXVECTOR3 normal(-hx / 2.0f, 1.0f, -hz / 2.0f);
        EXPECT_NEAR(p.y, ground_at(p.x, p.z) + 0.5f, 0.1f) << "on the ground";
        EXPECT_LT(tilt_from(v, normal), 0.5f) << "tilted as the ground is";
        if (std::string(c.rotate) != "0 0 0") {
            // Slightly less than the slope's 8 degrees. It makes sure that the ground really was
            // tilted and the jeep with it, so that the check above did not pass on level ground.
            EXPECT_GT(tilt_from(v, D3DXVECTOR3(0, 1, 0)), 7.0f);
        }
        EXPECT_FALSE(static_cast<PLAYER::JEEP*>(v)->is_on_ramp());
    }
}

TEST_F(DRIVEN_TEST, a_ramp_box_launches_the_jeep_once_and_it_coasts_tilting_until_it_lands_beyond_it)
{
    namespace text = kt_test::scene_text;
    ASSERT_TRUE(tool("grid Meshes/Flat.MSH --size 40 40 --cells 8 8 --texture white.bmp"));
    ASSERT_TRUE(tool("box Meshes/Ramp.MSH --size 8 2 4 --texture white.bmp"));
    // The ramp's box spans z 8 to 12 and y -1 to 1 of the world.
    load_tile("Flat.MSH", text::collection_head("Ramp_GRAV") + text::simple("Box", "Ramp.MSH", 0, 0, -10) + text::end());
    kt_test::register_recording_events();
    DRIVE d;
    d.accel = 20;
    d.retention = 0.5f;
    d.air_retention = 1.0f;
    const std::string settings = "[REC] Name= jump\n" + driven_settings(d, 0.0f, 100.0f);
    std::string with_hook = settings;
    // 16 is the length of "OnStartJump= END".
    with_hook.replace(with_hook.find("OnStartJump= END"), 16, "OnStartJump= jump END");
    PLAYER_DRIVEN_VEHICLE* v = spawn2(with_hook);
    auto* jeep = static_cast<PLAYER::JEEP*>(v);
    D3DXVECTOR3 start(0.0f, 0.5f, 3.0f);
    v->set_pos(&start);
    // Cleared after the spawn, so that only calls made while driving are counted.
    STAND_IN::clear();
    hold2(SET::UP, TRUE);
    int ramp_frames = 0;
    float entry_speed = -1.0f, exit_speed = 0.0f, most_tilt = 0.0f, lowest = 1.0f;
    // The start at z 3 leaves 5 units of run-up to the ramp. The loop ends past z 20 or after two
    // seconds, whichever comes first.
    for (int i = 0; i < 64 * 2 && where(v).z < 20.0f; ++i) {
        drive(1);
        if (jeep->is_on_ramp()) {
            // The -1 marks that the ramp has not been entered yet, so only the first ramp frame
            // sets the entry speed.
            if (entry_speed < 0.0f) entry_speed = speed(v);
            exit_speed = speed(v);
            ++ramp_frames;
            most_tilt = std::max(most_tilt, tilt_from(v, D3DXVECTOR3(0, 1, 0)));
            lowest = std::min(lowest, where(v).y);
        }
    }
    release_all();
    drive(8);
    // Without ramp frames the extremes below would still hold their starting values and say
    // nothing.
    ASSERT_GT(ramp_frames, 5);
    EXPECT_EQ(std::count(STAND_IN::calls().begin(), STAND_IN::calls().end(), "start jump"), 1) << "entering it, once";
    // Up is still held and an air retention of 1 takes no speed away, so a working throttle would
    // make the exit speed the higher one.
    EXPECT_LE(exit_speed, entry_speed) << "no throttle on the ramp";
    EXPECT_GT(most_tilt, 5.0f) << "the air tilt";
    EXPECT_LT(lowest, 0.5f) << "coasting down with gravity, not landing";
    EXPECT_FALSE(jeep->is_on_ramp());
    EXPECT_GT(where(v).z, 12.0f) << "beyond the ramp";
    EXPECT_NEAR(where(v).y, 0.5f, 1e-3f) << "landed on the ground";
    EXPECT_LT(tilt_from(v, D3DXVECTOR3(0, 1, 0)), 0.5f) << "upright again";
}

TEST_F(DRIVEN_TEST, the_boats_wake_particles_lie_flat_and_nobody_elses_do)
{
    // Three particle actions in the vehicle's scene: the two wakes and smoke.
    const std::string desc =
        "PDescType=\tPNORMAL\n\tXYLength=\t1 1\n\tGrowfactor=\t1\n\tStartEnergy=\t100\n\tSubEnergie=\t1\n"
        "\tStartRGBA=\t255 255 255 255\n\tStartUV=\t0 0\n\tDeltaUV=\t1 1\n\tDamp%=\t0\n"
        "\tGravity=\t0 0 0\n\tTextureID=\tNoEnvMap\n\tFlags=\tNo\tNo\n\tRenderstates=\t5\t6\tYes\tNo\tYes\tNo\n";
    std::string actions = "[ACTIONS]\nActionCount= 3\n";
    // The three actions share one text and differ in their ID alone, so a difference in the result
    // can only come from the ID and the vehicle.
    for (const char* id : {"chain_water", "water", "smoke"}) {
        actions += std::string("\tAction=\tAC_LOOPPARTICLES\n\tID=\t") + id +
                   "\n\tEmitterDesc=\t0 0 0\t1 0 0\t0\t0 1 0\t0 0 1\t0 0\n\tMinMaxVelocity=\t0 0\n"
                   "\tParticlesPerSecond=\t7\n\tOnWorld=\tYes\n\t" +
                   desc +
                   "\tMitte=\t0 0 0\n\tXAxis=\t1 0 0\n\tYAxis=\t0 1 0\n\tZAxis=\t0 0 1\n\tExtents=\t1 1 1\n"
                   "\tStepCount=\t1\n\tStep=\t1 20\n\tAddObjVel=\tNo\n\tUseBB=\tNo\n";
    }
    for (const char* v : {"Jeep", "Boat"}) {
        std::string scene = kt_test::driven_scene(v);
        const std::string head = kt_test::scene_text::collection_head(v);
        // The actions go directly behind the collection's head, which makes them part of the
        // vehicle itself and lets find_action reach them.
        scene.insert(scene.find(head) + head.size(), actions);
        kt_test::write_file(folder.dir + "/Levels/Test/Player/" + v + ".dsc", scene);
    }
    // Particle emitters draw from the renderer's pool of dynamic buffers.
    D3D_RENDERER::get_instance()->get_resource_manager()->create_frame_pool();
    const struct {
        const char* id;
        bool flat_on_the_boat;
    } cases[] = {{"chain_water", true}, {"water", true}, {"smoke", false}};
    // The jeep's scene holds the same IDs, so this also shows that the wake's name is not enough
    // and the vehicle has to be the boat.
    for (const BOOL water : {FALSE, TRUE}) {
        PLAYER_DRIVEN_VEHICLE* v = spawn2(driven_settings(DRIVE{}), water);
        ASSERT_NE(v, nullptr);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(water ? "boat " : "jeep ") + c.id);
            auto* particles = dynamic_cast<ACTION::AC_LOOPPARTICLES*>(v->find_action(c.id));
            ASSERT_NE(particles, nullptr);
            // The cast gives null for another kind of particle description, and the assertion then
            // stops the test before the pointer is used.
            auto* desc = dynamic_cast<PS2::PDESC_NORMAL*>(particles->get_cone_emitter()->get_desc());
            ASSERT_NE(desc, nullptr);
            // has_fixed_axes returns a BOOL, an int in which any nonzero value is true, so it is
            // turned into a bool before the comparison.
            EXPECT_EQ(desc->has_fixed_axes() != FALSE, water && c.flat_on_the_boat);
        }
    }
}

}  // namespace
