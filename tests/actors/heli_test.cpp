// The helicopter: its settings file, the flight step and tilt, the view
// limits, contacts and push-back, hits, and the loop.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "actors/enemy_manager.h"
#include "actors/heli_fixture.h"
#include "platform/file_system.h"
#include "foundation/stand_in_calls.h"
#include "world/recording_events.h"

namespace {

using kt_test::HELI_FLIGHT;
using kt_test::HELI_FRAME;
using kt_test::heli_settings;
using SET = KTINPUT_HANDLER::SET;
using LIFE = PLAYER::VEHICLE_STATE::STATE;
// The frame length as a float. 1/64 is 0.015625 exactly, so distances worked out with it below
// carry no rounding from the conversion.
constexpr float DT = static_cast<float>(HELI_FRAME);

// An actor that deals and takes fixed contact damage.
class TOUCHY : public kt_test::TEST_ACTOR {
public:
    // The 100 hit points outlast the contacts in these tests, so the actor is still there to be
    // touched when the checks run.
    explicit TOUCHY(int kind) : TEST_ACTOR(kind) { set_hp(100.0f, 100.0f); }
    // Differs from the damage taken below, so a test that mixed up the two directions of the
    // exchange would fail. It also lies above one hit point, the level beyond which a hit flashes
    // the display.
    float get_contact_damage() override { return 2.0f; }
    float get_contact_damage_taken() override { return 3.0f; }
};

// A loop of the helicopter's path kind: once round a vertical circle of
// radius 4 ahead of where it is placed, in `seconds` of game time; it notes
// how often it is placed and attached and whether it was deleted.
class LOOP_PATH : public POS_INTERPOLATOR::POS_IP_BASE {
public:
    // The flag passed in may be null; otherwise it must outlive the path, because the destructor
    // writes to it.
    LOOP_PATH(int type, bool* deleted) : type_(type), deleted_(deleted) {}
    ~LOOP_PATH() override
    {
        if (deleted_) *deleted_ = true;
    }
    // Nothing to read: the tests build this path in code and hand it to the helicopter.
    void load(FILE_DESC*, PATH_INTERFACE*) override {}
    int get_type() const override { return type_; }
    // Takes just the translation of the matrix; the circle is then flown from that point whatever
    // the tilt was at the time. The point has to be set before attach, which already computes a
    // pose from it.
    void place_at(const D3DXMATRIX* m) override
    {
        ++placed;
        origin = D3DXVECTOR3(m->_41, m->_42, m->_43);
    }
    // Restarts the time and writes the pose at time 0, which is the origin itself without
    // rotation. The counter lets a test prove that a loop was not started a second time.
    void attach(D3DXMATRIX* start, OBJ3D_BASE*, OBJ3D_BASE*) override
    {
        ++attached;
        t_ = 0.0f;
        place(start);
    }
    // Adds the renderer's frame time and returns TRUE once the circle is complete. That last call
    // leaves the matrix untouched, so the pose still stands one frame short of the full turn, and
    // coming back exactly to the start is up to the helicopter. With frames of 1/64 s and the
    // default second, the 64th call ends the loop.
    BOOL update(D3DXMATRIX* m) override
    {
        t_ += D3D_RENDERER::get_instance()->get_frametimer()->get_frame_time();
        if (t_ >= seconds) return TRUE;
        place(m);
        return FALSE;
    }

    float seconds = 1.0f;
    int placed = 0, attached = 0;
    D3DXVECTOR3 origin{0, 0, 0};

private:
    // Turns elapsed time into an angle and a point on the circle, whose centre is 4 above the
    // origin. At a quarter of the time the point is 4 up and 4 ahead, at half the time 8 up and 0
    // ahead, at three quarters 4 up and 4 behind. The rotation about x by the negative angle lifts
    // the nose along the direction of flight.
    void place(D3DXMATRIX* m) const
    {
        const float a = 6.2831853f * t_ / seconds;
        D3DXMatrixRotationX(m, -a);
        m->_41 = origin.x;
        m->_42 = origin.y + 4.0f * (1.0f - std::cos(a));
        m->_43 = origin.z + 4.0f * std::sin(a);
    }

    int type_;
    // Belongs to the test, not to the path.
    bool* deleted_;
    float t_ = 0.0f;
};

// Inside the tests the bare name HELI means this fixture, so the helicopter's own class is written
// PLAYER::HELI.
class HELI : public kt_test::HELI_TEST {
protected:
    void SetUp() override
    {
        HELI_TEST::SetUp();
        // Registered before a test spawns a helicopter, so the [REC] event named by an OnStart
        // hook in the settings can be created and leaves its note when it starts.
        kt_test::register_recording_events();
        // Calls noted during the base set-up must not count towards the totals a test expects.
        STAND_IN::clear();
    }
    int log_lines() const { return folder.log_lines(); }
    // Counts the noted calls that equal the text completely, arguments included; a call with other
    // arguments does not count.
    static int noted(const std::string& call)
    {
        int n = 0;
        for (const std::string& c : STAND_IN::calls()) n += c == call;
        return n;
    }
};

TEST_F(HELI, heli_txt_gives_the_energy_start_place_hooks_and_flight_values_and_bad_values_fall_back)
{
    HELI_FLIGHT f;
    f.speed = 8;
    f.pitch_acceleration = 60;
    f.max_pitch = 20;
    f.pitch_damping = 0.5f;
    f.roll_acceleration = 40;
    f.max_roll = 30;
    f.roll_damping = 0.25f;
    // The event is defined in the same text, ahead of the settings whose OnStart hook names it.
    // 12.5 has an exact binary form, which lets the hit points be compared with EXPECT_EQ later.
    const std::string good = "[REC] Name= hello\n" + heli_settings(f, 12.5f, "hello");
    std::string offset_and_dying = good;
    // The number is the length of the text being replaced and must change with it, as in the
    // replacements below. If heli_settings printed the lines differently, find would fail and
    // replace would throw instead of quietly testing the unchanged text.
    offset_and_dying.replace(offset_and_dying.find("StartOffset= 0 0 0\nDyingTime= 1"), 31,
                             "StartOffset= -3 7 2\nDyingTime= 2.5");
    std::string negative_damping = good;
    negative_damping.replace(negative_damping.find("PitchDamping= 0.5"), 17, "PitchDamping= -0.5");
    std::string word_for_speed = good;
    word_for_speed.replace(word_for_speed.find("Speed= 8"), 8, "Speed= fast");
    std::string negative_limit = good;
    negative_limit.replace(negative_limit.find("MaxRoll= 30"), 11, "MaxRoll= -30");
    const struct {
        const char* what;
        std::string text;
        // Lines the spawn adds to the log: one for a bad value, and one when the file is missing.
        int log_lines;
        float hp, speed, pitch_damping, max_roll, dying_time;
        D3DXVECTOR3 offset;
        int starts;  // of the OnStart event
    } cases[] = {
        {"every value read", good, 0, 12.5f, 8, 0.5f, 30, 1, {0, 0, 0}, 1},
        {"the start offset and the dying time", offset_and_dying, 0, 12.5f, 8, 0.5f, 30, 2.5f, {-3, 7, 2}, 1},
        {"a negative damping is taken as 0", negative_damping, 1, 12.5f, 8, 0, 30, 1, {0, 0, 0}, 1},
        {"a word for the speed: the flight values stay 0", word_for_speed, 1, 12.5f, 0, 0, 0, 1, {0, 0, 0}, 1},
        {"a negative limit is taken as 0", negative_limit, 1, 12.5f, 8, 0.5f, 0, 1, {0, 0, 0}, 1},
        {"no file: nothing but the event manager's line", "", 1, 1, 0, 0, 0, 1, {0, 0, 0}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        STAND_IN::clear();
        // The log grows over the whole test, so the check uses the difference made by this one
        // spawn.
        const int lines_before = log_lines();
        PLAYER::HELI* h = spawn(c.text);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(log_lines() - lines_before, c.log_lines) << folder.log_text();
        EXPECT_EQ(h->get_hp(), c.hp);
        const PLAYER::HELI::FLIGHT_MODEL* m = h->get_flight_model();
        EXPECT_EQ(m->speed, c.speed);
        EXPECT_EQ(m->pitch_damping, c.pitch_damping);
        EXPECT_EQ(m->max_roll, c.max_roll);
        EXPECT_EQ(h->get_life_state()->dying_time, c.dying_time);
        // Measured from the scroll position, since the start offset is relative to it and not to
        // the world's origin.
        const D3DXVECTOR3 at = position(h) - scroll();
        EXPECT_EQ(at, c.offset) << "placed at its start offset from the scroll position";
        EXPECT_EQ(noted("start hello"), c.starts);

        // Whatever was read, flying with every input held keeps the helicopter
        // a finite place.
        for (int a : {SET::UP, SET::LEFT}) hold(a, TRUE);
        // One second of flight for each case. The damping of 0 and the flight values left at 0 are
        // the interesting ones, as a division by them or a power of them could give a place that
        // is not a number.
        step(64);
        for (int a : {SET::UP, SET::LEFT}) hold(a, FALSE);
        const D3DXVECTOR3 p = position(heli());
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.z)) << p.x << " " << p.z;
    }
}

TEST_F(HELI, holding_up_clamps_the_pitch_at_its_maximum_and_after_release_it_falls_to_a_tenth_a_second)
{
    HELI_FLIGHT f;
    // 60 degrees a second is 0.9375 a frame, so the maximum of 20 takes at least 22 frames: 21 of
    // them give at most 19.69. That is why the pitch at index 20 must still be below the limit.
    f.pitch_acceleration = 60;
    f.max_pitch = 20;
    f.pitch_damping = 0.1f;
    PLAYER::HELI* h = spawn(heli_settings(f));
    hold(SET::UP, TRUE);
    std::vector<float> pitches;
    for (int i = 0; i < 128; ++i) {
        step(1);
        pitches.push_back(h->get_flight_model()->pitch);
    }
    for (size_t i = 1; i < pitches.size(); ++i) EXPECT_GE(pitches[i], pitches[i - 1]) << i;
    EXPECT_LT(pitches[20], 20.0f) << "it approaches the maximum";
    // Exact equality holds because the clamp stores the limit itself, not a sum that comes near
    // it.
    EXPECT_EQ(pitches.back(), 20.0f) << "and stays clamped";
    hold(SET::UP, FALSE);
    // 64 frames are one second, and the damping is the share left after a second: 20 * 0.1 = 2,
    // then 2 * 0.1 = 0.2.
    step(64);
    EXPECT_NEAR(h->get_flight_model()->pitch, 2.0f, 1e-3f);
    step(64);
    EXPECT_NEAR(h->get_flight_model()->pitch, 0.2f, 1e-4f);
    // Down leans the other way, to its own clamp.
    hold(SET::DOWN, TRUE);
    // Four seconds, ample for the lean to cross zero and reach the opposite limit.
    step(256);
    EXPECT_EQ(h->get_flight_model()->pitch, -20.0f);
}

TEST_F(HELI, at_roll_30_it_drifts_left_at_half_its_speed_and_only_with_the_level_camera)
{
    HELI_FLIGHT f;
    f.speed = 6;
    f.roll_acceleration = 30 * 64;  // the maximum in one frame
    f.max_roll = 30;
    for (int mode : {GAME::MYCAMERA_MOVE::LEVEL_CAMERA, GAME::MYCAMERA_MOVE::WALK}) {
        SCOPED_TRACE(mode);
        PLAYER::HELI* h = spawn(heli_settings(f));
        GAME::get_instance()->get_camera_move()->mode = mode;
        const D3DXVECTOR3 start = *h->get_offset();
        hold(SET::LEFT, TRUE);
        step(1);
        // The flight step moves the helicopter before it applies the new input. The roll jumps to
        // 30 in this frame, but the movement still used the roll of 0.
        EXPECT_EQ(*h->get_offset(), start) << "the first frame moves by the tilt before it";
        hold(SET::LEFT, FALSE);
        // The input is released, yet the roll stays at 30, so the 32 frames drift at a constant
        // rate: 6 * sin 30 = 3 units a second for half a second, 1.5 units to the left.
        step(32);
        const D3DXVECTOR3 moved = *h->get_offset() - start;
        if (mode == GAME::MYCAMERA_MOVE::LEVEL_CAMERA) {
            EXPECT_EQ(h->get_flight_model()->roll, 30.0f) << "a damping of 1 keeps the roll";
            EXPECT_NEAR(moved.x, -6.0f * 0.5f * 32 * DT, 1e-4f);
            EXPECT_EQ(moved.z, 0.0f);
            EXPECT_EQ(position(h).x - scroll().x, h->get_offset()->x);
        } else {
            EXPECT_EQ(moved, D3DXVECTOR3(0, 0, 0)) << "the free camera leaves it standing";
        }
        // The camera mode belongs to the game, not to the helicopter, and would carry over into
        // the next round.
        GAME::get_instance()->get_camera_move()->reset_mode();
    }
}

TEST_F(HELI, flying_against_an_edge_keeps_it_inside_the_view_and_moves_its_offset_with_it)
{
    HELI_FLIGHT f;
    // A tilt of 90 degrees, reached in one frame, gives the full speed of 40 units a second. In 64
    // frames that is about 39 units, enough to run into an edge from the middle of the view.
    f.speed = 40;
    f.pitch_acceleration = f.roll_acceleration = 90 * 64;
    f.max_pitch = f.max_roll = 90;
    // The view's half extents at height 0, where the helicopter flies. The expected places lie 0.8
    // inside them at the sides and 2 inside at the top and bottom.
    const float w = half_width(0.0f), d = half_depth(0.0f);
    const struct {
        const char* what;
        int action;
        BOOL alive;
        float x, z;  // offset from the scroll position at the end; NAN: beyond the edge
    } cases[] = {
        {"left", SET::LEFT, TRUE, -w + 0.8f, 0},
        {"right", SET::RIGHT, TRUE, w - 0.8f, 0},
        {"top", SET::UP, TRUE, 0, d - 2.0f},
        {"bottom", SET::DOWN, TRUE, 0, -d + 2.0f},
        {"left while spawning", SET::LEFT, FALSE, NAN, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PLAYER::HELI* h = spawn(heli_settings(f), c.alive);
        hold(c.action, TRUE);
        step(64);
        hold(c.action, FALSE);
        const D3DXVECTOR3 at = position(h) - scroll();
        if (std::isnan(c.x)) {
            // While it is spawning the limits do not hold, so it may leave the view, and by a
            // clear margin rather than by a rounding error.
            EXPECT_LT(at.x, -w - 10.0f);
        } else {
            EXPECT_NEAR(at.x, c.x, 1e-3f);
            EXPECT_NEAR(at.z, c.z, 1e-3f);
        }
        // Offset and world position have to agree after clamping as well. If the limit corrected
        // just the position, the stale offset would put the helicopter back outside.
        EXPECT_EQ(*h->get_offset(), at);
    }
}

TEST_F(HELI, under_a_camera_looking_above_the_horizon_only_the_bottom_edge_holds)
{
    // Pitched down 10 degrees from 20 above the helicopter: the top edge of
    // the view rises 12.5 degrees, its plane meets the helicopter's height
    // only behind the camera.
    const float p = 10.0f * 3.14159265f / 180.0f;
    // A row-major world matrix: right, up and forward axes, then the camera's place at 20 up and
    // 60 back. The forward row's y is -sin 10 degrees, which is the downward pitch.
    const float rows[16] = {1, 0, 0, 0, 0, std::cos(p), std::sin(p), 0, 0, -std::sin(p), std::cos(p), 0, 0, 20, -60, 1};
    D3DXMATRIX m;
    std::memcpy(m.m, rows, sizeof rows);
    camera.set_matrix(&m);
    camera.update_axes();
    HELI_FLIGHT f;
    f.speed = 20;
    f.pitch_acceleration = 90 * 64;
    f.max_pitch = 90;
    PLAYER::HELI* h = spawn(heli_settings(f));
    hold(SET::UP, TRUE);
    float z = position(h).z;
    for (int i = 0; i < 64; ++i) {
        step(1);
        // A limit taken from the plane's meeting point behind the camera would show up here as a
        // sudden jump to a smaller z.
        EXPECT_GE(position(h).z, z) << "frame " << i << ": it never jumps back";
        z = position(h).z;
    }
    EXPECT_GT(z, 20.0f);
    hold(SET::DOWN, TRUE);
    hold(SET::UP, FALSE);
    // The pitch turns from 90 to -90 within two frames, and four seconds at 20 units a second
    // cover up to 80 units, more than the way back to the bottom edge at about z = -26.6.
    step(256);
    // The bottom edge meets height 0 at 20 / tan 32.5 degrees before the camera.
    EXPECT_NEAR(position(h).z, -60.0f + 20.0f / std::tan(32.5f * 3.14159265f / 180.0f) + 2.0f, 1e-2f);
}

TEST_F(HELI, pushed_to_the_bottom_edge_by_a_landscape_object_it_dies_after_11_frames_in_a_row_not_10)
{
    HELI_FLIGHT f;
    f.speed = 10;
    f.pitch_acceleration = 90 * 64;
    f.max_pitch = 45;
    for (int frames : {10, 11}) {
        SCOPED_TRACE(frames);
        PLAYER::HELI* h = spawn(heli_settings(f));
        hold(SET::DOWN, TRUE);
        // At 45 degrees it moves 10 * 0.707, about 7.1 units a second, so three seconds are enough
        // to reach the edge from the middle.
        step(192);
        ASSERT_NEAR(h->get_offset()->z, -half_depth(0.0f) + 2.0f, 1e-3f) << "at the bottom edge";
        const D3DXVECTOR3 at = position(h);
        {
            // Above the top of the helicopter leaning back.
            auto wall = box_actor(COLLISION_MNGR::KIND_LANDSCAPE_ENEMY, at.x, at.z + 1.5f, "Part.MSH", 1.0f);
            // The count is raised by the contact check, which comes after the update within a
            // frame. The helicopter is therefore still alive after the 11th contact, and its death
            // follows in a later frame.
            step(frames);
            EXPECT_EQ(h->get_colliding_frames(), frames);
            EXPECT_EQ(h->get_life_state()->get_state(), LIFE::ALIVE);
            // Stopped before the last frames, so that the 10 case meets a frame without contact,
            // which sets its count back to 0.
            wall->stop();
        }
        step(3);
        EXPECT_EQ(h->get_life_state()->get_state(), frames == 11 ? LIFE::DYING : LIFE::ALIVE);
        // A dying helicopter touches nothing and counts no more.
        EXPECT_EQ(h->get_colliding_frames(), frames == 11 ? 11 : 0);
        hold(SET::DOWN, FALSE);
    }
}

TEST_F(HELI, touching_an_enemy_trades_contact_damage_once_per_0_8_s_while_the_colliding_frames_count_every_frame)
{
    // With all accelerations at 0 the push-back cannot tilt the helicopter, so it stays in contact
    // for the whole time.
    PLAYER::HELI* h = spawn(heli_settings(HELI_FLIGHT{}, 50.0f));
    auto enemy = box_actor<TOUCHY>(COLLISION_MNGR::KIND_ENEMY, 1.0f, 1.5f);
    // The exchanges fall on whole frames: 0.8 s is 51.2 frames, so the next one comes on the 52nd,
    // at 0.8125 s. Frames 0, 52 and 104 lie within the 128, the following one at 156 does not.
    step(128);  // 2 s: exchanges at 0, 0.8125 and 1.625 s
    EXPECT_EQ(h->get_colliding_frames(), 128);
    EXPECT_EQ(h->get_hp(), 50.0f - 3 * 2.0f) << "the enemy's contact damage";
    EXPECT_EQ(enemy->get_hp(), 100.0f - 3 * 3.0f) << "the contact damage the enemy takes";
    EXPECT_EQ(noted("COCKPIT::flash_player Heli"), 3);
    // The actor noted while a contact is processed must be cleared again afterwards.
    EXPECT_EQ(player->get_processed_actor(), nullptr);
    // Switched off, the enemy touches no more.
    enemy->set_collision(FALSE);
    step(1);
    EXPECT_EQ(h->get_colliding_frames(), 0);
}

TEST_F(HELI, a_dying_wave_enemys_contact_costs_the_helicopter_nothing)
{
    platform::fs_make_folder("DynE");
    kt_test::write_file(folder.dir + "/DynE/Wreck.dsc", "[*OBJECTS*]\n" + kt_test::scene_text::collection_head("Wreck") +
                                                   kt_test::actor_text::part("Body", "Part.MSH", 0, 0, 0) +
                                                   kt_test::scene_text::end());
    kt_test::write_file(folder.dir + "/DynE/Wreck.end",
               "[SETTINGS]\nOnStart= END\nOnHit= END\nOnHitInv= END\nOnShoot= END\nOnDie= END\n"
               "OnImpactGround= END\nOnImpactLSE= END\nEnergy= 10\nLifeTime= 60\nDyingTime= 5\nContact= 2 0\n"
               "KillPoints= 0\n");
    ENEMY_MNGR* enemies = ENEMY_MNGR::get_instance();
    for (bool dead : {false, true}) {
        SCOPED_TRACE(dead ? "dying" : "alive");
        PLAYER::HELI* h = spawn(heli_settings(HELI_FLIGHT{}, 50.0f));
        // The enemy belongs to the manager and is not used here after clear, which ends each
        // round.
        ENEMY_MNGR::ENEMY* wreck = enemies->get_enemy("Wreck");
        const D3DXVECTOR3 at(1.0f, 0.0f, 1.5f);
        enemies->spawn_at(wreck, &at);
        // The dying time of 5 s keeps the wreck in the world during the single frame stepped
        // below.
        if (dead) wreck->die();
        step(1);
        // The wreck still counts as a contact; what its dying state takes away is the damage
        // alone.
        EXPECT_EQ(h->get_colliding_frames(), 1);
        EXPECT_EQ(h->get_hp(), dead ? 50.0f : 48.0f);
        enemies->clear();
    }
}

TEST_F(HELI, a_landscape_object_touches_only_when_its_top_is_not_below_the_helicopters)
{
    const struct {
        const char* what;
        int kind;
        float y;  // of the 2-unit box beside the helicopter's, whose top is at 1
        bool contact;
    } cases[] = {
        {"a lower landscape object, boxes overlapping", COLLISION_MNGR::KIND_LANDSCAPE_ENEMY, -0.5f, false},
        {"a landscape object of the same height", COLLISION_MNGR::KIND_LANDSCAPE_ENEMY, 0.0f, true},
        {"a taller one", COLLISION_MNGR::KIND_LANDSCAPE_ENEMY, 0.5f, true},
        {"a lower enemy", COLLISION_MNGR::KIND_ENEMY, -0.5f, true},
        {"an actor of the bonus kind that is no bonus", COLLISION_MNGR::KIND_BONUS, 0.0f, false},
        {"ground", COLLISION_MNGR::KIND_GROUND, 0.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PLAYER::HELI* h = spawn(heli_settings(HELI_FLIGHT{}, 50.0f));
        // Both boxes are 2 units high, so the other one's top is at y + 1. At -0.5 it is at 0.5,
        // below the helicopter's 1: a landscape object is then ignored, while an enemy at the same
        // height still touches.
        auto other = box_actor<TOUCHY>(c.kind, 1.0f, 1.0f, "Part.MSH", c.y);
        step(1);
        EXPECT_EQ(h->get_colliding_frames(), c.contact ? 1 : 0);
        EXPECT_EQ(h->get_hp(), c.contact ? 48.0f : 50.0f);
    }
}

TEST_F(HELI, the_push_back_tilts_it_away_from_the_box_it_touches)
{
    HELI_FLIGHT f;
    f.pitch_acceleration = f.roll_acceleration = 60;
    f.max_pitch = f.max_roll = 45;
    // The push is four times the input acceleration over one frame: 4 * 60 / 64 = 3.75 degrees. A
    // positive roll leans left, a positive pitch leans forward.
    const float push = 4.0f * 60.0f * DT;
    const struct {
        const char* what;
        float x, z;  // of the enemy's box from the helicopter's
        float roll, pitch;
    } cases[] = {
        {"to the right: it rolls left", 1.5f, 0, push, 0},
        {"to the left: it rolls right", -1.5f, 0, -push, 0},
        {"ahead: it pitches back", 0, 1.5f, 0, -push},
        {"behind: it pitches forward", 0, -1.5f, 0, push},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PLAYER::HELI* h = spawn(heli_settings(f));
        const D3DXVECTOR3 at = position(h);
        auto enemy = box_actor(COLLISION_MNGR::KIND_ENEMY, at.x + c.x, at.z + c.z);
        // Called without the update, so neither flight nor damping changes the tilt between the
        // push and the check.
        h->check_collisions();
        EXPECT_NEAR(h->get_flight_model()->roll, c.roll, 1e-5f);
        EXPECT_NEAR(h->get_flight_model()->pitch, c.pitch, 1e-5f);
    }
}

TEST_F(HELI, hits_count_only_while_alive_and_flash_the_display_above_one_hit_point)
{
    const struct {
        const char* what;
        int state;
        float damage;
        float hp;
        int flashes;
        int state_after;
    } cases[] = {
        {"half a hit point", LIFE::ALIVE, 0.5f, 9.5f, 0, LIFE::ALIVE},
        {"exactly one", LIFE::ALIVE, 1.0f, 9.0f, 0, LIFE::ALIVE},
        {"one and a half", LIFE::ALIVE, 1.5f, 8.5f, 1, LIFE::ALIVE},
        {"while spawning", LIFE::SPAWNING, 5.0f, 10.0f, 0, LIFE::SPAWNING},
        {"while invincible", LIFE::INVINCIBLE, 5.0f, 10.0f, 0, LIFE::INVINCIBLE},
        {"more than it has", LIFE::ALIVE, 20.0f, -10.0f, 1, LIFE::DYING},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        STAND_IN::clear();
        // Spawned without being set alive, since each case chooses its own life state next.
        PLAYER::HELI* h = spawn(heli_settings(HELI_FLIGHT{}, 10.0f), FALSE);
        h->get_life_state()->set_state(c.state);
        h->get_collider()->on_hit(c.damage, nullptr, 0.0f);
        // The hit points are not held at 0: 20 damage on 10 leaves -10.
        EXPECT_EQ(h->get_hp(), c.hp);
        EXPECT_EQ(noted("COCKPIT::flash_player Heli"), c.flashes);
        EXPECT_EQ(h->get_life_state()->get_state(), c.state_after);
        EXPECT_EQ(h->has_collision(), c.state_after != LIFE::DYING) << "a dying helicopter touches nothing";
    }
}

TEST_F(HELI, action1_flies_the_loop_once_and_it_ends_where_it_began_relative_to_the_scroll)
{
    HELI_FLIGHT f;
    f.speed = 6;
    f.roll_acceleration = 90 * 64;
    f.max_roll = 30;
    PLAYER::HELI* h = spawn(heli_settings(f));
    hold(SET::LEFT, TRUE);
    // Gives the helicopter a roll of 30 and an offset away from the centre, so the checks at the
    // end can tell a real return and a real levelling from values that were 0 all along.
    step(8);
    hold(SET::LEFT, FALSE);
    bool deleted = false;
    // The helicopter takes over the path in set_loop_path. The pointer kept here stays usable
    // until the player manager releases the helicopter.
    auto* path = new LOOP_PATH(PLAYER::HELI::LOOP_PATH_TYPE, &deleted);
    h->set_loop_path(path);

    hold(SET::ACTION1, TRUE);
    hold(SET::RIGHT, TRUE);  // no effect during the loop
    step(1);
    ASSERT_TRUE(h->is_loop_active());
    // The frame that starts the loop places and attaches the path but does not advance it, so this
    // offset is the circle's origin.
    const D3DXVECTOR3 began = *h->get_offset();
    EXPECT_EQ(path->origin, began) << "placed at the offset";
    float highest = 0.0f;
    // Half a second brings the path to the top of the circle, 8 units up, hence the check for more
    // than 7.
    for (int i = 0; i < 32; ++i) {
        step(1);
        highest = std::max(highest, h->get_offset()->y - began.y);
        EXPECT_EQ(position(h), *h->get_offset() + scroll());
        EXPECT_EQ(h->get_offset()->x, began.x) << "the tilt moves nothing";
    }
    // Released before the loop ends; a button still held at that moment could start another one.
    hold(SET::ACTION1, FALSE);
    while (h->is_loop_active()) step(1);
    EXPECT_EQ(path->attached, 1) << "Action1 held during the loop does not restart it";
    EXPECT_GT(highest, 7.0f) << "it flew the loop";
    EXPECT_EQ(*h->get_offset(), began);
    EXPECT_EQ(position(h), began + scroll());
    // Right is still held here, so the 0 shows that the end of the loop clears the tilt and that
    // the input during it left nothing behind.
    EXPECT_EQ(h->get_flight_model()->roll, 0.0f);
    EXPECT_EQ(h->get_flight_model()->pitch, 0.0f);
    const D3DXMATRIX* m = h->get_local_matrix();
    EXPECT_EQ(D3DXVECTOR3(m->_21, m->_22, m->_23), D3DXVECTOR3(0, 1, 0)) << "untilted";
    hold(SET::RIGHT, FALSE);
    EXPECT_FALSE(deleted);
    player->release();
    EXPECT_TRUE(deleted) << "the helicopter owns its loop path";
}

TEST_F(HELI, only_a_path_of_the_helicopters_kind_becomes_its_loop)
{
    PLAYER::HELI* h = spawn(heli_settings(HELI_FLIGHT{}));
    hold(SET::ACTION1, TRUE);
    step(2);
    EXPECT_FALSE(h->is_loop_active()) << "no path: Action1 does nothing";
    bool deleted = false;
    // A path whose type is not LOOP_PATH_TYPE is refused, but the helicopter has taken it over all
    // the same and deletes it at once. The caller must not touch it again.
    h->set_loop_path(new LOOP_PATH(77, &deleted));
    EXPECT_TRUE(deleted);
    EXPECT_EQ(h->get_loop_path(), nullptr);
    step(2);
    EXPECT_FALSE(h->is_loop_active());
}

TEST_F(HELI, a_new_helicopter_takes_heli_loop_from_the_levels_collection_only_when_it_is_a_helicopter_path)
{
    // Along z from where it is placed, 20 units at 10 a second.
    const std::string straight = "Nose= No PivotCount= 1 Pivot= 1 0 0 0 1 0 0 0 1 0 10 Lin Type= 1 CPCount= 5 "
                                 "Controlpoints= 0 0 -10 0 0 0 0 0 10 0 0 20 0 0 30 PreCalcDistances= 20\n";
    const struct {
        const char* what;
        std::string file;  // "POSIPCollection.txt" of the level, none when empty
        bool loop;
    } cases[] = {
        {"a helicopter path", "[POS_IP]\nName= Other\nKind= CRASH_IP\n[POS_IP]\nName= heliloop\n"
                              "Kind= HELI_SPLINE_IP\n" + straight + "Unused= 0\n", true},
        {"another kind", "[POS_IP]\nName= HeliLoop\nKind= CRASH_IP\nAcceleration= 0 -20 0\nSpin= 0 0 0\n"
                         "SpinAcc= 0 0 0\nSpread= 0 0 0\nAlign= No\n", false},
        {"a collection without it", "[POS_IP]\nName= Other\nKind= CRASH_IP\n", false},
        {"no file", "", false},
    };
    const std::string path = folder.dir + "/Levels/Test/POSIPCollection.txt";
    for (const auto& c : cases) {
        // Removes the collection of the case before, so the case without a file finds none. The
        // file must be in place before the spawn, because the new helicopter looks for its loop
        // then.
        std::remove(path.c_str());
        if (!c.file.empty()) kt_test::write_file(path, c.file);
        const int lines_before = log_lines();
        PLAYER::HELI* h = spawn(heli_settings(HELI_FLIGHT{}));
        // A missing file, a missing entry and an entry of another kind are ordinary for a level
        // and add no line to the log.
        EXPECT_EQ(log_lines(), lines_before) << c.what << folder.log_text();
        ASSERT_EQ(h->get_loop_path() != nullptr, c.loop) << c.what;
        const D3DXVECTOR3 began = *h->get_offset();
        hold(SET::ACTION1, TRUE);
        step(1);
        hold(SET::ACTION1, FALSE);
        EXPECT_EQ(h->is_loop_active(), c.loop) << c.what;
        float farthest = 0.0f;
        // The straight path takes 2 s, 128 frames. The limit of 200 makes a loop that does not end
        // fail the check below instead of hanging the test.
        for (int i = 0; i < 200 && h->is_loop_active(); ++i) {
            step(1);
            farthest = std::max(farthest, h->get_offset()->z - began.z);
        }
        EXPECT_FALSE(h->is_loop_active()) << c.what;
        // Without a loop the -1 lets this check pass, and the next line then demands that the
        // helicopter did not move at all.
        EXPECT_GT(farthest, c.loop ? 15.0f : -1.0f) << c.what;
        if (!c.loop) EXPECT_EQ(farthest, 0.0f) << c.what;
        // The path ends 20 units ahead, yet the helicopter is put back where the loop began: the
        // return is its own doing and does not need a closed path.
        EXPECT_EQ(*h->get_offset(), began) << c.what;
        EXPECT_EQ(position(h), began + scroll()) << c.what;
    }
    std::remove(path.c_str());
}

}  // namespace
