// The level's interpolator kinds on a fixed 0.02 s step: the crash down to the
// ground, the water or a landscape object, the turret's limits and pitch, the
// eased swing, the enemy path's contact and height, and the helicopter's loop.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "actors/shot_weapons.h"
#include "foundation/file_desc.h"
#include "motion/random.h"
#include "platform/d3dx_math.h"
#include "world/landscape_fixture.h"
#include "world/level_posips.h"

namespace {

using POS_INTERPOLATOR::POS_IP_BASE;
namespace actor_text = kt_test::actor_text;
namespace tile_text = kt_test::tile_text;
constexpr double STEP = 0.02;

// Its shots hit helicopters only.
class HELI_GUN : public SHOT_MNGR::SEQUENCE {
public:
    void attach(ACTOR*, BOOL) override {}
    BOOL can_hit(COLLISION_MNGR::COLLIDER* target, OBJ3D_BASE*) override
    {
        return target->kind == COLLISION_MNGR::KIND_HELI ? TRUE : FALSE;
    }
};

// A straight path along z from z 0 to 20 at 10 units a second.
const char* const STRAIGHT = "Nose= No PivotCount= 1 Pivot= 1 0 0 0 1 0 0 0 1 0 10 Lin Type= 1 CPCount= 5 "
                             "Controlpoints= 0 0 -10 0 0 0 0 0 10 0 0 20 0 0 30 PreCalcDistances= 20\n";

float degrees(float radians) { return radians * 180.0f / 3.1415927f; }

class POSIP_MOTION : public kt_test::LANDSCAPE_TEST {
protected:
    void SetUp() override
    {
        LANDSCAPE_TEST::SetUp();
        level()->reset_level_values_for_tests();
        level()->water_enabled = FALSE;
        clock.settle(STEP);
        MERSENNE_TWISTER::get_instance()->seed(7);
    }
    void TearDown() override
    {
        level()->reset_level_values_for_tests();
        level()->end();
        LANDSCAPE_TEST::TearDown();
    }
    // One interpolator of the level read from a text section of this kind and body.
    template <class IP>
    std::unique_ptr<IP> make(const char* kind, const std::string& body)
    {
        kt_test::write_file(folder.dir + "/Levels/Land/Ip.txt", std::string("[POS_IP]\nName= It\nKind= ") + kind + "\n" + body);
        POS_IP_BASE* ip = level()->load_posip("Ip.txt", "It");
        EXPECT_NE(dynamic_cast<IP*>(ip), nullptr) << kind;
        return std::unique_ptr<IP>(dynamic_cast<IP*>(ip));
    }
    // A live actor of one 2-unit box at (x, y, z), updated once so its box is in place.
    std::unique_ptr<kt_test::TEST_ACTOR> actor_at(int kind, float x, float y, float z, const char* id = "Actor")
    {
        auto a = load_actor(actor_text::part("Body", "Part.MSH", 0, 0, 0), kind, id);
        const D3DXVECTOR3 pos(x, y, z);
        a->set_pos(&pos);
        a->reset();
        frame(a.get());
        return a;
    }
    // The level's [WATER] values.
    void set_water(BOOL on, float height)
    {
        kt_test::write_file(folder.dir + "/Water.txt", std::string("On= ") + (on ? "Yes" : "No") + " Height= " +
                                                  std::to_string(height) + "\n");
        FILE_DESC f;
        ASSERT_TRUE(f.open_read("Water.txt"));
        level()->load_water(&f);
    }
    void frame(ACTOR* a)
    {
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        a->update(&identity);
    }
    // Frames until the crash reports (at most `frames`); the actor's box centre y then.
    float fall(ACTOR* a, LEVEL::EN_CRASH_IP* crash, int frames = 500)
    {
        for (int i = 0; i < frames && crash->get_crash_state() == 0; ++i) {
            clock.frame(STEP);
            frame(a);
        }
        return a->get_bbox()->world.centre.y;
    }
    // The actor's own interpolator, handed back to the test at the end.
    template <class IP>
    void give(ACTOR* a, std::unique_ptr<IP>* ip, const char* part = nullptr)
    {
        ID_STRING name(part ? part : "none");
        ASSERT_TRUE(a->set_posip(&name, ip->get()));
        ip->release();
    }
};

const std::string CRASH_FALLING = "Acceleration= 0 -20 0\nSpin= 0 0 0\nSpinAcc= 0 0 0\nSpread= 0 0 0\nAlign= No\n";

TEST_F(POSIP_MOTION, a_crash_ends_below_the_ground_or_the_water_height_and_reports_once)
{
    const struct {
        BOOL water;
        float water_height;
        float limit;
    } cases[] = {{FALSE, 5.0f, 2.0f}, {TRUE, 5.0f, 5.0f}, {TRUE, -3.0f, -3.0f}};
    for (const auto& c : cases) {
        set_water(c.water, c.water_height);
        auto a = actor_at(COLLISION_MNGR::KIND_ENEMY, 0, 8, 0);
        auto crash = make<LEVEL::EN_CRASH_IP>("CRASH_IP", CRASH_FALLING);
        LEVEL::EN_CRASH_IP* ip = crash.get();
        give(a.get(), &crash);
        const float y = fall(a.get(), ip);
        EXPECT_EQ(ip->get_crash_state(), LEVEL::EN_CRASH_IP::GROUND) << c.limit;
        EXPECT_LT(y, c.limit);
        // Found from the box of the frame before, which moves on once more.
        EXPECT_GT(y, c.limit - 1.0f);
        // Finished: the enemy clears the report, and the crash stands still.
        ip->set_crash_state(0);
        const D3DXMATRIX before = *a->get_local_matrix();
        clock.frame(STEP);
        frame(a.get());
        EXPECT_EQ(ip->get_crash_state(), 0);
        EXPECT_EQ(a->get_local_matrix()->_42, before._42);
        a->stop();
    }
}

TEST_F(POSIP_MOTION, a_crash_hits_a_landscape_object_unless_its_name_begins_with_an_avoid_prefix)
{
    const struct {
        const char* prefix;
        int state;
    } cases[] = {{nullptr, LEVEL::EN_CRASH_IP::LANDSCAPE_OBJECT}, {"tREE", LEVEL::EN_CRASH_IP::GROUND},
                 {"Bush", LEVEL::EN_CRASH_IP::LANDSCAPE_OBJECT}};
    for (const auto& c : cases) {
        level()->reset_level_values_for_tests();
        level()->water_enabled = FALSE;
        if (c.prefix) LEVEL::get_avoid_impact_prefixes()->add(new ID_STRING(c.prefix));
        // The tree's top is at 3: a box falling from 12 touches it before its centre is at 2.
        auto tree = actor_at(COLLISION_MNGR::KIND_LANDSCAPE_ENEMY, 0, 2, 0, "TreeTall");
        auto a = actor_at(COLLISION_MNGR::KIND_ENEMY, 0, 12, 0);
        auto crash = make<LEVEL::EN_CRASH_IP>("CRASH_IP", CRASH_FALLING);
        LEVEL::EN_CRASH_IP* ip = crash.get();
        give(a.get(), &crash);
        const float y = fall(a.get(), ip);
        EXPECT_EQ(ip->get_crash_state(), c.state) << (c.prefix ? c.prefix : "no prefix");
        EXPECT_GT(y, c.state == LEVEL::EN_CRASH_IP::GROUND ? 1.0f : 2.0f);
        a->stop();
        tree->stop();
    }
}

TEST_F(POSIP_MOTION, a_crash_aligns_to_its_velocity_only_once_it_moves)
{
    const struct {
        const char* acceleration;
        D3DXVECTOR3 z_row;
    } cases[] = {{"0 0 0", D3DXVECTOR3(0.5f, 0.0f, 0.8660254f)}, {"0 0 10", D3DXVECTOR3(0, 0, 1)},
                 {"0 -10 0", D3DXVECTOR3(0, -1, 0)}};
    for (const auto& c : cases) {
        auto crash = make<LEVEL::EN_CRASH_IP>(
            "CRASH_IP", std::string("Acceleration= ") + c.acceleration +
                            "\nSpin= 0 0 0\nSpinAcc= 0 0 0\nSpread= 0 0 0\nAlign= Yes\n");
        // Without an actor: at rest at first, never reporting.
        D3DXMATRIX m;
        D3DXMatrixRotationY(&m, 30.0f * 3.1415927f / 180.0f);
        crash->attach(&m, nullptr, nullptr);
        clock.frame(STEP);
        EXPECT_FALSE(crash->update(&m));
        EXPECT_NEAR(m._31, c.z_row.x, 1e-5f) << c.acceleration;
        EXPECT_NEAR(m._32, c.z_row.y, 1e-5f) << c.acceleration;
        EXPECT_NEAR(m._33, c.z_row.z, 1e-5f) << c.acceleration;
        EXPECT_EQ(crash->get_crash_state(), 0);
    }
}

TEST_F(POSIP_MOTION, the_crash_spread_is_drawn_x_y_z_from_the_one_generator)
{
    auto crash = make<LEVEL::EN_CRASH_IP>(
        "CRASH_IP", "Acceleration= 0 0 0\nSpin= 0 0 0\nSpinAcc= 100 0 0\nSpread= 10 20 30\nAlign= No\n");
    MERSENNE_TWISTER::get_instance()->seed(11);
    const float x = random_float(-10, 10), y = random_float(-20, 20), z = random_float(-30, 30);
    MERSENNE_TWISTER::get_instance()->seed(11);
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    crash->attach(&m, nullptr, nullptr);
    // One step turns by half the angular acceleration times dt squared.
    clock.frame(STEP);
    crash->update(&m);
    D3DXMATRIX want;
    const float k = static_cast<float>(0.5 * STEP * STEP) * 3.1415927f / 180.0f;
    D3DXMatrixRotationYawPitchRoll(&want, y * k, (100 + x) * k, z * k);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(m.m[i][j], want.m[i][j], 1e-6f) << i << j;
    }
}

TEST_F(POSIP_MOTION, a_turret_past_its_yaw_limit_turns_back_inside_and_pitches_to_an_absolute_angle)
{
    // The helicopter to the right and above: 90 degrees of yaw, 45 of pitch.
    auto heli = actor_at(COLLISION_MNGR::KIND_HELI, 20, 20, 0, "Heli");
    auto bystander = actor_at(COLLISION_MNGR::KIND_ENEMY, 0, 0, 30, "Other");
    auto turret = load_actor(actor_text::group("Yaw", actor_text::part("Pitch", "Part.MSH", 0, 0, 0)),
                             COLLISION_MNGR::KIND_ENEMY, "Turret");
    turret->reset();
    HELI_GUN gun;
    ID_STRING slot("Gun");
    turret->add_weapon(&slot, &gun);
    frame(turret.get());
    auto follow = make<LEVEL::EN_FOLLOW_PLAYER_IP>(
        "FOLLOW_PLAYER_IP", "Yaw= Yaw\nPitch= Pitch\nAimHeight= 0\nYawSpeed= 1000\nPitchSpeed= 100\n"
                            "YawRange= -30 30\nPitchRange= -10 40\n");
    LEVEL::EN_FOLLOW_PLAYER_IP* ip = follow.get();
    give(turret.get(), &follow);
    EXPECT_EQ(ip->find_target(), heli->get_collider());
    std::vector<float> yaws;
    for (int i = 0; i < 30; ++i) {
        clock.frame(STEP);
        frame(turret.get());
        const D3DXMATRIX* yaw = turret->find_obj("Yaw")->get_local_matrix();
        yaws.push_back(degrees(std::atan2(yaw->_31, yaw->_33)));
        EXPECT_GT(yaws.back(), -30.0f);
        EXPECT_LT(yaws.back(), 30.0f);
    }
    // 20 degrees a frame: 20, then 40 would pass 30 by 10, so back by 10.01.
    EXPECT_NEAR(yaws[0], 20.0f, 1e-3f);
    EXPECT_NEAR(yaws[1], 9.99f, 1e-3f);
    EXPECT_NEAR(yaws[2], 29.99f, 1e-3f);
    EXPECT_NEAR(yaws[3], 9.99f, 2e-3f);
    // 2 degrees a frame up to the maximum; the pitch part's rotation alone.
    const D3DXMATRIX* pitch = turret->find_obj("Pitch")->get_local_matrix();
    EXPECT_NEAR(degrees(std::asin(pitch->_32)), 40.0f, 1e-3f);
    EXPECT_NEAR(pitch->_31, 0.0f, 1e-6f);
    turret->get_weapons()->remove(&gun, FALSE);
    turret->stop();
    heli->stop();
    bystander->stop();
}

TEST_F(POSIP_MOTION, a_turret_without_its_parts_or_a_target_does_nothing)
{
    auto turret = load_actor(actor_text::group("Yaw", actor_text::part("Pitch", "Part.MSH", 0, 0, 0)),
                             COLLISION_MNGR::KIND_ENEMY, "Turret");
    turret->reset();
    const char* bodies[] = {"Yaw= Yaw\nPitch= Pitch\nH= 0\nY= 100\nP= 100\nYR= -90 90\nPR= -90 90\n",
                            "Yaw= Nope\nPitch= Pitch\nH= 0\nY= 100\nP= 100\nYR= -90 90\nPR= -90 90\n"};
    auto heli = actor_at(COLLISION_MNGR::KIND_HELI, 20, 0, 0, "Heli");
    HELI_GUN gun;
    ID_STRING slot("Gun");
    for (int with_gun = 0; with_gun < 2; ++with_gun) {
        if (with_gun) turret->add_weapon(&slot, &gun);
        auto follow = make<LEVEL::EN_FOLLOW_PLAYER_IP>("FOLLOW_PLAYER_IP", bodies[with_gun]);
        give(turret.get(), &follow);
        for (int i = 0; i < 5; ++i) {
            clock.frame(STEP);
            frame(turret.get());
        }
        EXPECT_NEAR(turret->find_obj("Yaw")->get_local_matrix()->_33, 1.0f, 1e-6f) << with_gun;
    }
    turret->get_weapons()->remove(&gun, FALSE);
    turret->stop();
    heli->stop();
}

TEST_F(POSIP_MOTION, a_swing_eases_from_its_minimum_to_its_maximum_and_back_in_360_over_its_speed_seconds)
{
    auto swing = make<LEVEL::EN_RESTRICTED_ROT_IP>("RESTRICTED_ROT_IP", "Axis= 0 0 2\nRange= 0 90\nSpeed= 90\n");
    // A part placed at (5, 0, 0): the swing keeps its place and turns it about z.
    D3DXMATRIX start;
    D3DXMatrixTranslation(&start, 5, 0, 0);
    swing->attach(&start, nullptr, nullptr);
    std::vector<float> angles;
    D3DXMATRIX m;
    for (int i = 0; i < 400; ++i) {
        clock.frame(STEP);
        swing->update(&m);
        angles.push_back(degrees(std::atan2(m._12, m._11)));
    }
    // Phase 90 / 360 a second: the maximum after 4 s (frame 200), back at 0 after 8 s.
    EXPECT_NEAR(angles[99], 45.0f, 1e-2f);
    EXPECT_NEAR(angles[199], 90.0f, 1e-3f);
    EXPECT_NEAR(angles[399], 0.0f, 1e-2f);
    // Eased: the first and last steps of a swing are far smaller than the middle one.
    EXPECT_LT(angles[0], 0.01f);
    EXPECT_LT(angles[199] - angles[198], 0.01f);
    EXPECT_GT(angles[100] - angles[99], 0.6f);
    EXPECT_LT(angles[201], angles[199]);
    // Without a part the swing starts from the identity, not the matrix it was given.
    EXPECT_EQ(m._41, 0.0f);
}

TEST_F(POSIP_MOTION, a_swing_about_no_axis_turns_about_z_and_detach_puts_the_part_back)
{
    auto swing = make<LEVEL::EN_RESTRICTED_ROT_IP>("RESTRICTED_ROT_IP", "Axis= 0 0 0\nRange= 0 90\nSpeed= 90\n");
    EXPECT_EQ(log_lines_with("has no direction"), 1);
    EXPECT_EQ(*swing->get_axis(), D3DXVECTOR3(0, 0, 1));
    auto a = actor_at(COLLISION_MNGR::KIND_ENEMY, 3, 0, 0);
    LEVEL::EN_RESTRICTED_ROT_IP* ip = swing.get();
    give(a.get(), &swing, "Body");
    OBJ3D_BASE* body = a->find_obj("Body");
    const D3DXMATRIX before = *body->get_local_matrix();
    for (int i = 0; i < 200; ++i) {
        clock.frame(STEP);
        frame(a.get());
    }
    // At 90 degrees about z, the part keeps its size.
    const D3DXMATRIX* m = body->get_local_matrix();
    EXPECT_NEAR(m->_12, 1.0f, 1e-3f);
    EXPECT_NEAR(m->_33, 1.0f, 1e-6f);
    ip->detach();
    EXPECT_EQ(*body->get_local_matrix(), before);
    a->stop();
}

TEST_F(POSIP_MOTION, an_enemy_path_keeps_its_height_above_the_ground_from_its_second_update)
{
    ASSERT_TRUE(tool("grid Meshes/Slope.MSH --size 20 20 --cells 10 10 --rotate -5.710593 0 0 --texture white.bmp"));
    write_tile("Slope", tile_text::plain_body("Slope.MSH"));
    write_tile("Plain", tile_text::plain_body());
    load_chain("Slope Plain Plain Plain");
    const struct {
        float height;
        bool follows_ground;
    } cases[] = {{20.0f, false}, {5.0f, true}};
    for (const auto& c : cases) {
        // Inside the slope's tile (z 0 to 20), away from its edge.
        auto a = actor_at(COLLISION_MNGR::KIND_ENEMY, 0, 0, 4);
        auto path = make<LEVEL::EN_SPLINE_IP>("SPLINE_IP", std::string(STRAIGHT) + "Height= " +
                                                             std::to_string(c.height) + "\n");
        give(a.get(), &path);
        clock.frame(STEP);
        frame(a.get());
        // The first update follows the path alone.
        EXPECT_EQ(a->get_local_matrix()->_42, 0.0f) << c.height;
        for (int i = 0; i < 50; ++i) {
            clock.frame(STEP);
            frame(a.get());
            const float z = a->get_local_matrix()->_43;
            // The ground rises 0.1 a unit about z 10; heights from 15 on keep to 0.
            const float ground = c.follows_ground ? 0.1f * (z - 10.0f) : 0.0f;
            ASSERT_NEAR(a->get_local_matrix()->_42, ground + c.height, c.follows_ground ? 0.05f : 0.0f)
                << c.height << " at z " << z;
        }
        a->stop();
    }
}

TEST_F(POSIP_MOTION, an_enemy_path_below_height_zero_stops_at_its_first_contact_after_the_first_update)
{
    const std::string path = std::string(STRAIGHT) + "Height= -1\n";
    // Starting on the ground: the first update goes on, the second stops it for good.
    auto low = actor_at(COLLISION_MNGR::KIND_ENEMY, 0, 0, 0);
    auto ip = make<LEVEL::EN_SPLINE_IP>("SPLINE_IP", path);
    LEVEL::EN_SPLINE_IP* spline = ip.get();
    give(low.get(), &ip);
    clock.frame(STEP);
    frame(low.get());
    EXPECT_FALSE(spline->is_paused());
    clock.frame(STEP);
    frame(low.get());
    EXPECT_TRUE(spline->is_paused());
    const float stopped_at = low->get_local_matrix()->_43;
    for (int i = 0; i < 10; ++i) {
        clock.frame(STEP);
        frame(low.get());
    }
    EXPECT_EQ(low->get_local_matrix()->_43, stopped_at);
    low->stop();

    // Without an actor it flies the whole path and never stops.
    auto free = make<LEVEL::EN_SPLINE_IP>("SPLINE_IP", path);
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    free->place_at(&m);
    free->attach(&m, nullptr, nullptr);
    BOOL ended = FALSE;
    for (int i = 0; i < 150 && !ended; ++i) {
        clock.frame(STEP);
        ended = free->update(&m);
    }
    EXPECT_TRUE(ended);
    EXPECT_NEAR(m._43, 20.0f, 0.3f);
}

TEST_F(POSIP_MOTION, the_helicopter_loop_reads_one_value_more_and_flies_its_path)
{
    auto loop = make<LEVEL::HELI_SPLINE_IP>("HELI_SPLINE_IP", std::string(STRAIGHT) + "Unused= 3\n[POS_IP]\n");
    ASSERT_TRUE(loop);
    EXPECT_EQ(loop->get_type(), LEVEL::HELI_SPLINE_IP::TYPE);
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, 4, 20, 100);
    loop->place_at(&m);
    loop->attach(&m, nullptr, nullptr);
    clock.frame(STEP);
    loop->set_paused(TRUE);
    EXPECT_FALSE(loop->update(&m));
    EXPECT_EQ(m._43, 100.0f);
    loop->set_paused(FALSE);
    for (int i = 0; i < 10; ++i) {
        clock.frame(STEP);
        loop->update(&m);
    }
    // 10 units a second for at most 0.2 s.
    EXPECT_GT(m._43, 101.5f);
    EXPECT_LE(m._43, 102.0f);
    EXPECT_NEAR(m._42, 20.0f, 1e-4f);
}

}  // namespace
