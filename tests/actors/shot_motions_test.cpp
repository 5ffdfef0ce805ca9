// The shot motions on a fixed step: the thrown flight with its carrier shares,
// flattening and orientation, the homing choice of target, its turn and its
// speed for enemy and player shots.
#include <gtest/gtest.h>

#include <cmath>

#include "actors/shot_fixture.h"
#include "support/maths_expect.h"

namespace {

using kt_test::SHOT_SPEC;
using kt_test::SHOT_TEST;
using kt_test::TEST_ACTOR;
using V3 = D3DXVECTOR3;
using THROW = SHOT_MNGR::POSIP_THROW;
using HOMING = SHOT_MNGR::POSIP_HOMING_SIMPLE;

constexpr float S = 0.70710677f;  // sin 45

// A row of a D3DX matrix is one axis of the shot: rows 0, 1 and 2 are its x, y and z axes, and row
// 3 is its position, so r may be 0 to 3.
V3 axis(const D3DXMATRIX* m, int r) { return V3(m->m[r][0], m->m[r][1], m->m[r][2]); }

void expect_near(const V3& got, const V3& want, const std::string& what, float tolerance = 1e-5f)
{
    EXPECT_TRUE(kt_test::vec3_near(got, want, tolerance)) << what;
}

TEST_F(SHOT_TEST, a_thrown_shot_takes_its_carriers_shares_flattens_and_turns_its_nose_along_its_velocity)
{
    // Shares are percentages along the shot's own axes and are added to the speed along z. In the
    // turned case the carrier's (5, 0, 0) has 5 x 0.6 = 3 along z, so the shot leaves at 13 and
    // its velocity is 13 x (0.6, 0, 0.8) = (7.8, 0, 10.4). The expected axes are the start axes
    // unless orient is set. Orienting builds the new x axis from the old y axis and the velocity,
    // which is why a velocity along the old y axis gives no x axis and leaves the orientation
    // alone.
    const struct {
        const char* what;
        V3 dir;
        float speed;
        V3 shares, carrier;
        BOOL flatten, orient;
        V3 velocity, x, y, z;
    } cases[] = {
        {"forward share: the carrier's part along the shot's z axis", {0, 0, 1}, 10, {0, 0, 100}, {3, 4, 5}, FALSE,
         FALSE, {0, 0, 15}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"all shares: the whole carrier velocity", {0, 0, 1}, 10, {100, 100, 100}, {3, 4, 5}, FALSE, FALSE,
         {3, 4, 15}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"forward share of a turned shot", {0.6f, 0, 0.8f}, 10, {0, 0, 100}, {5, 0, 0}, FALSE, FALSE,
         {7.8f, 0, 10.4f}, {0.8f, 0, -0.6f}, {0, 1, 0}, {0.6f, 0, 0.8f}},
        {"flattened 45 degrees up: same speed, level", {0, S, S}, 10, {0, 0, 0}, {0, 0, 0}, TRUE, FALSE,
         {0, 0, 10}, {1, 0, 0}, {0, S, -S}, {0, S, S}},
        {"oriented: z along the velocity, axes not made unit", {0, 0, 1}, 10, {100, 0, 0}, {10, 0, 0}, FALSE, TRUE,
         {10, 0, 10}, {S, 0, -S}, {0, 1, 0}, {S, 0, S}},
        {"a velocity below 0.0002 keeps the orientation", {0, 0, 1}, 0.0001f, {0, 0, 0}, {0, 0, 0}, FALSE, TRUE,
         {0, 0, 0.0001f}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"straight up along the old y axis keeps the axes", {0, 0, 1}, 0, {0, 100, 0}, {0, 5, 0}, FALSE, TRUE,
         {0, 5, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    };
    for (const auto& c : cases) {
        THROW motion;
        const V3 no_acceleration(0, 0, 0);
        // The values have to be in place before launch, which works out the starting velocity from
        // them and from the carrier's velocity. The motion is new for each case, so no velocity or
        // orientation carries over.
        motion.set_values(c.speed, &c.shares, c.flatten, &no_acceleration, c.orient);
        const D3DXMATRIX start = placement(V3(1, 2, 3), c.dir);
        motion.launch(&start, &c.carrier);
        // The velocity is read before any update, so this is the launch result alone. Its
        // components reach 15, so it gets a wider tolerance than the unit axes.
        expect_near(*motion.get_velocity(), c.velocity, c.what, 1e-4f);
        expect_near(axis(motion.get_matrix(), 0), c.x, c.what);
        expect_near(axis(motion.get_matrix(), 1), c.y, c.what);
        expect_near(axis(motion.get_matrix(), 2), c.z, c.what);
        // It flies on: a vertical shot keeps its axes frame after frame.
        D3DXMATRIX m;
        motion.update(&m);
        frames(1);
        motion.update(&m);
        for (int r = 0; r < 4; ++r) {
            EXPECT_TRUE(std::isfinite(m.m[r][0]) && std::isfinite(m.m[r][1]) && std::isfinite(m.m[r][2])) << c.what;
        }
        // With no acceleration the velocity stays as launched, so the nose must still point where
        // launch left it. In the flattened case that is 45 degrees up although the flight is
        // level, because orient is off.
        expect_near(axis(&m, 2), c.z, c.what);
    }
}

TEST_F(SHOT_TEST, a_thrown_shot_falls_by_its_acceleration_and_stands_while_paused)
{
    // A frame is 1/64 s, so the fall after t seconds is half of 10 t squared: 5/4096 =
    // 0.001220703125 after one frame and four times that after two. Adding the whole new velocity
    // each frame would give twice the first value. The numbers are sums of powers of two, so
    // floats hold them exactly and the steps can be compared with EXPECT_EQ.
    THROW motion;
    const V3 shares(0, 0, 0), gravity(0, -10, 0);
    motion.set_values(10, &shares, FALSE, &gravity, FALSE);
    const D3DXMATRIX start = placement(V3(0, 0, 0), V3(0, 0, 1));
    const V3 still(0, 0, 0);
    motion.launch(&start, &still);
    D3DXMATRIX m = start;
    const struct {
        V3 at, velocity;
    } steps[] = {
        {{0, -0.001220703125f, 0.15625f}, {0, -0.15625f, 10}},
        {{0, -0.0048828125f, 0.3125f}, {0, -0.3125f, 10}},
    };
    for (const auto& s : steps) {
        frames(1);
        EXPECT_FALSE(motion.update(&m));
        EXPECT_EQ(axis(&m, 3), s.at);
        EXPECT_EQ(*motion.get_velocity(), s.velocity);
    }
    motion.set_paused(TRUE);
    // A fresh identity matrix shows whether a paused update writes at all: had it stored the
    // shot's place, row 3 would be near (0, -0.005, 0.31) and not zero.
    D3DXMATRIX untouched;
    D3DXMatrixIdentity(&untouched);
    frames(1);
    motion.update(&untouched);
    EXPECT_EQ(axis(&untouched, 3), V3(0, 0, 0));
}

class HOMING_TEST : public SHOT_TEST {
protected:
    // A homing shot fired by owner from pos along +z.
    HOMING* homing(ACTOR* owner, float speed, float turn, V3 pos = {0, 0, 0})
    {
        SHOT_SPEC spec;
        spec.motion = "HOMING";
        spec.speed = speed;
        spec.turn_rate = turn;
        write_shot("Homer", spec);
        shot = fire("Homer", owner, pos);
        // The type is compared first because the static_cast below does no check of its own.
        EXPECT_EQ((*shot->get_posip())->get_type(), HOMING::TYPE);
        return static_cast<HOMING*>(*shot->get_posip());
    }
    SHOT_MNGR::SHOT* shot = nullptr;
};

TEST_F(HOMING_TEST, only_shots_no_player_fired_fly_at_the_enemy_speed_factor)
{
    ACTOR* heli = player_heli();
    // The factor is set before firing because the velocity is read straight after, with no frame
    // between. A shot without an owner counts as an enemy's and gets 10 x 2 = 20, while the
    // helicopter's shot keeps its 10.
    enemy_shot_speed_factor = 2.0f;
    EXPECT_FLOAT_EQ(D3DXVec3Length(homing(nullptr, 10, 0)->get_velocity()), 20.0f);
    EXPECT_FLOAT_EQ(D3DXVec3Length(homing(heli, 10, 0)->get_velocity()), 10.0f);
    // A thrown shot is never scaled.
    write_shot("Thrown", SHOT_SPEC{});
    SHOT_MNGR::SHOT* thrown = fire("Thrown", nullptr, V3(0, 0, 0));
    // 64 is the speed of a default spec; scaled by the factor it would be 128.
    EXPECT_FLOAT_EQ(D3DXVec3Length(static_cast<THROW*>(*thrown->get_posip())->get_velocity()), 64.0f);
}

TEST_F(HOMING_TEST, the_target_is_the_nearest_collider_the_shot_may_damage_the_earlier_one_on_a_tie)
{
    std::unique_ptr<TEST_ACTOR> first = target(COLLISION_MNGR::KIND_ENEMY, 5, 0);
    std::unique_ptr<TEST_ACTOR> second = target(COLLISION_MNGR::KIND_ENEMY, -5, 0);
    // Speed 0 holds the shot at the origin, so the distances stay at 5 and 5, and the target added
    // later at 4 is nearer than both.
    HOMING* h = homing(nullptr, 0, 0);
    EXPECT_EQ(h->get_target(), first->get_collider()) << "equal distance: the earlier registration";
    std::unique_ptr<TEST_ACTOR> nearer = target(COLLISION_MNGR::KIND_ENEMY, 0, 4);
    h->pick_target();
    EXPECT_EQ(h->get_target(), nearer->get_collider());

    // What is never a target, alone in the list.
    COLLISION_MNGR::get_instance()->clear();
    const struct {
        const char* what;
        int kind;
        BOOL collision;
        bool chosen;
    } cases[] = {
        {"an enemy", COLLISION_MNGR::KIND_ENEMY, TRUE, true},
        {"an enemy with its collision off", COLLISION_MNGR::KIND_ENEMY, FALSE, false},
        {"a landscape object", COLLISION_MNGR::KIND_LANDSCAPE_ENEMY, TRUE, false},
        {"the ground", COLLISION_MNGR::KIND_GROUND, TRUE, false},
        {"a helicopter the table cannot hit", COLLISION_MNGR::KIND_HELI, TRUE, false},
    };
    for (const auto& c : cases) {
        std::unique_ptr<TEST_ACTOR> a = target(c.kind, 3, 3);
        a->set_collision(c.collision);
        h->pick_target();
        EXPECT_EQ(h->get_target() == a->get_collider(), c.chosen) << c.what;
        // Stopping the actor takes its collider out of the list, so the next case again starts
        // with nothing else to choose. The comparison above has to come before this.
        a->stop();
    }
}

TEST_F(HOMING_TEST, a_target_stays_until_the_next_choice_every_1_4_seconds_or_until_it_leaves)
{
    std::unique_ptr<TEST_ACTOR> a = target(COLLISION_MNGR::KIND_ENEMY, 5, 0);
    std::unique_ptr<TEST_ACTOR> b = target(COLLISION_MNGR::KIND_ENEMY, -20, 0);
    HOMING* h = homing(nullptr, 0, 0);
    ASSERT_EQ(h->get_target(), a->get_collider());
    const V3 near_b(-2, 0, 0);
    b->set_pos(&near_b);
    // The choice is due after 1.4 s. 89 frames of 1/64 s fall just short of that and the 90th
    // passes it, so the two checks enclose the moment. The shot has speed 0, so only b's move
    // changes the distances.
    frames(89);  // 1.390625 s
    EXPECT_EQ(h->get_target(), a->get_collider()) << "b came nearer, but a stays";
    frames(1);  // 1.40625 s
    EXPECT_EQ(h->get_target(), b->get_collider());
    // The last choice was one frame ago, so a new target in the next frame can only come from b
    // leaving, not from the 1.4 s running out.
    b->stop();
    frames(1);
    EXPECT_EQ(h->get_target(), a->get_collider()) << "chosen again as soon as b left";
    a->stop();
    frames(1);
    EXPECT_EQ(h->get_target(), nullptr);
}

TEST_F(HOMING_TEST, the_turn_rate_turns_a_share_of_the_way_a_frame_and_keeps_its_axes_where_none_can_be_built)
{
    // The share turned per frame is turn / 64, so 640 gives 10 and is treated as the whole way,
    // while 32 gives 0.5. Half way between (0, 0, 1) and (0, 0, -1) is the zero vector, which has
    // no direction. The new y axis is built from the new z and the old x axis: z = (0, 1, 0) and x
    // = (1, 0, 0) give y = (0, 0, -1). A target along the old x axis makes that product zero, so
    // the old axes stay.
    const struct {
        const char* what;
        float turn;
        V3 target;
        V3 x, y, z;
    } cases[] = {
        {"rate 0 never turns", 0, {0, 10, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"rate x dt >= 1 points at the target", 640, {0, 10, 0}, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {"half way to a target straight behind: no direction, axes kept", 32, {0, 0, -10}, {1, 0, 0}, {0, 1, 0},
         {0, 0, 1}},
        {"along the old x axis: axes kept", 640, {10, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    };
    for (const auto& c : cases) {
        COLLISION_MNGR::get_instance()->clear();
        std::unique_ptr<TEST_ACTOR> a = target(COLLISION_MNGR::KIND_ENEMY, 0, 0);
        // The target is moved after its creation because target() takes only x and z, and some
        // cases need a height.
        a->set_pos(&c.target);
        HOMING* h = homing(nullptr, 64, c.turn);
        frames(1);
        const D3DXMATRIX* m = h->get_matrix();
        expect_near(axis(m, 0), c.x, c.what);
        expect_near(axis(m, 1), c.y, c.what);
        expect_near(axis(m, 2), c.z, c.what);
        // One unit along the new forward axis.
        expect_near(axis(m, 3), c.z, c.what);
        // The next case writes "Homer" again with another turn rate, so this shot and the motion h
        // points into are dropped first.
        SHOT_MNGR::get_instance()->clear();
    }
}

}  // namespace
