// The menu controls on the fake clock, with objects whose ray test the test
// decides: the button's states, sounds and click time, the press-in spring, the
// knob's value and range, the selector's steps and pause.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "graphics/camera.h"
#include "graphics/d3d_renderer.h"
#include "platform/d3dx_math.h"
#include "shell/menu_controls.h"
#include "support/fake_clock.h"

namespace {

using BUTTON = MENU_MNGR::BUTTON;
// One sixtieth of a second, so frame counts below read as time: 15 frames are 0.25 s and 40 frames
// about 0.67 s.
constexpr double FRAME = 1.0 / 60.0;

// A collection the ray hits while `hit` is set.
class TARGET : public OBJ_COLLECTION {
public:
    // The ray itself is ignored, so a test moves the mouse on or off an object by flipping `hit`.
    // The distance is written only on a hit; after a miss the caller's variable keeps what it
    // held.
    BOOL intersect_ray(BOOL, const RAY*, float, float* out) override
    {
        if (hit) *out = 1.0f;
        return hit;
    }
    bool hit = false;
};

class CONTROLS : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The ray starts in front of the origin and runs along +z. For the TARGET objects its
        // course does not matter, since they answer from their flag.
        const D3DXVECTOR3 from(0, 0, -10), along(0, 0, 1);
        ray.set(&from, &along);
        // Gives the timer a frame time of FRAME before the test body runs; the spring test reads
        // that time without advancing a frame itself.
        clock.settle(FRAME);
    }
    // The timer belongs to the renderer singleton and outlives the test, so a pause left on would
    // reach the next one. TearDown also runs when an ASSERT ends the body early.
    void TearDown() override { timer()->pause(FALSE); }
    FRAMETIMER* timer() { return D3D_RENDERER::get_instance()->get_frametimer(); }

    kt_test::FAKE_CLOCK clock{D3D_RENDERER::get_instance()->get_frametimer()};
    RAY ray;
};

TEST_F(CONTROLS, the_button_follows_its_transition_table_with_its_sounds)
{
    // An event names both the call and what the ray test answers during it. HIT and MISS are plain
    // hover updates.
    enum EV { HIT, MISS, PRESS_HIT, PRESS_MISS, RELEASE_HIT, RELEASE_MISS, DISABLE, ENABLE, RESET };
    struct CASE {
        const char* what;
        std::vector<EV> events;
        // The state after the last event, while the three counts are totals over the whole row.
        int state;
        int over, down, up;  // sounds played
    };
    // For example {PRESS_HIT, MISS, RELEASE_HIT}: the press gives PRESSED and one down sound, the
    // update off the object drops the button to IDLE, and the release then finds nothing pressed,
    // so no up sound is played and no click begins.
    const CASE cases[] = {
        {"hover plays once", {HIT, HIT, HIT}, BUTTON::HOVERED, 1, 0, 0},
        {"leaving and coming back plays again", {HIT, MISS, HIT}, BUTTON::HOVERED, 2, 0, 0},
        {"press on it", {HIT, PRESS_HIT}, BUTTON::PRESSED, 1, 1, 0},
        {"press on an idle button without a hover frame", {PRESS_HIT}, BUTTON::PRESSED, 0, 1, 0},
        {"a pressed button hovered again stays pressed", {PRESS_HIT, HIT}, BUTTON::PRESSED, 0, 1, 0},
        {"release on it", {PRESS_HIT, RELEASE_HIT}, BUTTON::CLICKED, 0, 1, 1},
        {"press, move off, release: dropped silently", {PRESS_HIT, MISS, RELEASE_HIT}, BUTTON::IDLE, 0, 1, 0},
        {"release off it", {PRESS_HIT, RELEASE_MISS}, BUTTON::IDLE, 0, 1, 0},
        {"press off it, release on it", {PRESS_MISS, RELEASE_HIT}, BUTTON::IDLE, 0, 0, 0},
        {"a press off a hovered button", {HIT, PRESS_MISS}, BUTTON::IDLE, 1, 0, 0},
        {"a disabled button ignores everything",
         {DISABLE, HIT, PRESS_HIT, RELEASE_HIT}, BUTTON::DISABLED, 0, 0, 0},
        {"enabled again it hovers", {DISABLE, ENABLE, HIT}, BUTTON::HOVERED, 1, 0, 0},
        {"a clicked button ignores presses and releases",
         {PRESS_HIT, RELEASE_HIT, PRESS_HIT, RELEASE_HIT}, BUTTON::CLICKED, 0, 1, 1},
        {"disabling a pressed button", {PRESS_HIT, DISABLE}, BUTTON::DISABLED, 0, 1, 0},
        {"reset", {PRESS_HIT, RESET}, BUTTON::IDLE, 0, 1, 0},
    };
    for (const CASE& c : cases) {
        // A new object and button for each row, so the play counts start from zero and no state
        // leaks from the row before.
        TARGET object;
        BUTTON b;
        b.set_object(&object);
        for (EV e : c.events) {
            // Must be set before the call, which asks the object during its own ray test. DISABLE,
            // ENABLE and RESET take no ray, so the value does not matter for them.
            object.hit = e == HIT || e == PRESS_HIT || e == RELEASE_HIT;
            switch (e) {
            case HIT:
            case MISS: b.update(&ray); break;
            case PRESS_HIT:
            case PRESS_MISS: b.press(&ray); break;
            case RELEASE_HIT:
            case RELEASE_MISS: b.release(&ray); break;
            case DISABLE: b.set_enabled(FALSE); break;
            case ENABLE: b.set_enabled(TRUE); break;
            case RESET: b.reset(); break;
            }
        }
        EXPECT_EQ(b.get_state(), c.state) << c.what;
        EXPECT_EQ(b.get_play_count(BUTTON::SOUND_OVER), c.over) << c.what;
        EXPECT_EQ(b.get_play_count(BUTTON::SOUND_DOWN), c.down) << c.what;
        EXPECT_EQ(b.get_play_count(BUTTON::SOUND_UP), c.up) << c.what;
    }
}

TEST_F(CONTROLS, a_click_is_reported_once_strictly_after_a_fifth_of_a_second_of_real_time_also_while_paused)
{
    for (bool paused : {false, true}) {
        TARGET object;
        object.hit = true;
        BUTTON b;
        b.set_object(&object);
        // Set in both passes, so the first one surely runs with the timer going and the second
        // with it stopped.
        timer()->pause(paused);
        b.press(&ray);
        // No frame passes between press and release, so the wait is counted from this moment.
        b.release(&ray);
        // Moving away after the release does not lose the click.
        object.hit = false;
        int clicks = 0, at = -1;
        // Twelve frames of 0.03 s make 0.36 s, well past the expected report, so a click reported
        // twice would show in the count. After frame 6 only 0.18 s have passed; frame 7 brings
        // 0.21 s, the first time above 0.2 s.
        for (int f = 1; f <= 12; ++f) {
            clock.frame(0.03);
            if (b.update(&ray)) {
                ++clicks;
                at = f;
            }
        }
        EXPECT_EQ(clicks, 1) << (paused ? "paused" : "running");
        EXPECT_EQ(at, 7) << "0.21 s after the release, not 0.18 s";
        // Reporting the click also ends the CLICKED state, with no reset call needed.
        EXPECT_EQ(b.get_state(), BUTTON::IDLE);
    }
}

TEST_F(CONTROLS, a_disabled_button_shows_only_its_disabled_part)
{
    TARGET object;
    auto* disabled = new OBJ_COLLECTION;
    // The part is recognised by this id; the child with another id is treated as the normal look
    // and is hidden while the button is disabled.
    disabled->get_id()->set("Disabled");
    auto* face = new OBJ_COLLECTION;
    face->get_id()->set("Face");
    object.get_children()->push_front(disabled);
    object.get_children()->push_front(face);
    BUTTON b;
    b.set_enabled(FALSE);
    EXPECT_EQ(b.get_state(), BUTTON::DISABLED) << "without object only the state";
    b.set_object(&object);
    // Repeated although the state is already DISABLED: the first call had no object, so there were
    // no parts to show or hide.
    b.set_enabled(FALSE);
    EXPECT_FALSE(face->is_visible());
    EXPECT_TRUE(disabled->is_visible());
    b.set_enabled(TRUE);
    EXPECT_TRUE(face->is_visible());
    EXPECT_FALSE(disabled->is_visible());
}

TEST_F(CONTROLS, the_spring_presses_in_backs_off_decays_and_stays_within_its_ends)
{
    TARGET object;
    // The rest position has z = 3 and the spring moves z only: offset 0.1 gives 3.1, offset -0.05
    // gives 2.95, and x stays 1.
    D3DXMatrixTranslation(object.get_local_matrix(), 1, 2, 3);
    BUTTON b;
    b.set_object(&object);
    MENU_MNGR::BUTTON_POS_IP spring;
    // The second speed drives the press. The two offsets are the ends, -0.05 when hovered and 0.1
    // when pressed, and the last value is the share of the offset left after one idle second.
    spring.set_values(1.0f, 2.0f, -0.05f, 0.1f, 0.01f);
    spring.init(&b);
    // The clock is not advanced in this test, so one value of dt holds for every spring update
    // below.
    const double dt = timer()->get_real_frame_time();
    // Pressed: 2 units a second in, up to 0.1.
    object.hit = true;
    b.press(&ray);
    spring.update();
    EXPECT_NEAR(spring.get_offset(), 2.0 * dt, 1e-5);
    // At about 0.033 units an update the end is reached after a few rounds; the remaining ones
    // show that the offset is held there.
    for (int i = 0; i < 30; ++i) spring.update();
    EXPECT_FLOAT_EQ(spring.get_offset(), 0.1f);
    EXPECT_FLOAT_EQ(object.get_local_matrix()->_43, 3.1f);
    EXPECT_FLOAT_EQ(object.get_local_matrix()->_41, 1.0f);
    // Idle: a hundredth kept per second.
    b.reset();
    spring.update();
    // With dt = 1/60 the factor is about 0.926, so the offset falls from 0.1 to about 0.0926 in
    // one update. The power makes the decay depend on elapsed time and not on the number of
    // frames.
    EXPECT_NEAR(spring.get_offset(), 0.1 * std::pow(0.01, dt), 1e-5);
    // Hovered: back out, down to -0.05.
    b.update(&ray);
    ASSERT_EQ(b.get_state(), BUTTON::HOVERED);
    for (int i = 0; i < 60; ++i) spring.update();
    EXPECT_FLOAT_EQ(spring.get_offset(), -0.05f);
    EXPECT_FLOAT_EQ(object.get_local_matrix()->_43, 2.95f);
}

TEST_F(CONTROLS, the_knob_value_sets_its_angle_between_the_ends)
{
    OBJ_COLLECTION knob;
    D3DXMatrixTranslation(knob.get_local_matrix(), 4, 5, 6);
    MENU_MNGR::ROTKNOB k;
    k.init(&knob);
    k.set_range(-90.0f, 90.0f, 15.0f);
    const struct {
        // The value is limited to 0..1 and then mapped linearly: angle = -90 + value * 180. So 7
        // becomes 1 and gives 90, while NAN ends at the lower end, 0 and -90.
        float value, expect_value, angle;
    } cases[] = {{0.5f, 0.5f, 0.0f}, {0.0f, 0.0f, -90.0f}, {1.0f, 1.0f, 90.0f},
                 {-3.0f, 0.0f, -90.0f}, {7.0f, 1.0f, 90.0f}, {NAN, 0.0f, -90.0f}};
    for (const auto& c : cases) {
        k.set_value(c.value);
        EXPECT_FLOAT_EQ(k.get_value(), c.expect_value) << c.value;
        EXPECT_FLOAT_EQ(k.get_angle(), c.angle) << c.value;
        // Turned by -angle about z at the pivot.
        const D3DXMATRIX* m = knob.get_local_matrix();
        // The same object runs through all cases, so these checks also show that the rotation is
        // set anew and does not add up. At 90 degrees _11 is 0 and _12 is -1.
        EXPECT_NEAR(m->_11, std::cos(-c.angle * 3.1415927f / 180.0f), 1e-5f);
        EXPECT_NEAR(m->_12, std::sin(-c.angle * 3.1415927f / 180.0f), 1e-5f);
        EXPECT_FLOAT_EQ(m->_41, 4.0f);
        EXPECT_FLOAT_EQ(m->_43, 6.0f);
    }
    // Without a grab nothing follows the ray.
    EXPECT_FALSE(k.update(&ray));
}

TEST_F(CONTROLS, the_knob_turns_in_whole_steps_as_it_is_dragged_round_and_stops_at_its_ends)
{
    // The camera at the origin looking along +z with y up: view space is world space.
    CAMERA camera;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    camera.set_placement(&identity);
    // Kept so that the last line can put it back; the camera set next is a local that dies with
    // the test.
    CAMERA* before = D3D_RENDERER::get_instance()->get_camera();
    D3D_RENDERER::get_instance()->set_camera(&camera);
    TARGET knob;
    D3DXMatrixTranslation(knob.get_local_matrix(), 0, 0, 10);
    knob.update(nullptr);
    // A ray through (sin t, cos t) of the knob's plane: t degrees clockwise from up.
    auto at = [](float degrees) {
        RAY r;
        const float t = degrees * 3.1415927f / 180.0f;
        // The point lies on a circle of radius 2 around the knob's axis: 0 degrees gives (0, 2)
        // and 90 degrees gives (2, 0).
        const D3DXVECTOR3 from(2 * std::sin(t), 2 * std::cos(t), 0), along(0, 0, 1);
        r.set(&from, &along);
        return r;
    };
    // One drag position with what update should return, the angle after it and the running total
    // of clicks.
    struct STEP {
        float degrees;
        bool changed;
        float angle;
        int clicks;
    };
    const struct {
        const char* what;
        float min, max, step, value;
        // With step 15, the moves to 10 and 14 stay below a step and change nothing. At 20 the
        // gathered movement is enough and the knob goes to 20, not 15. At 30 only 10 more have
        // gathered; at 40 it turns again. A step against an end still counts: 170 after 120 leaves
        // the angle at 90, yet update returns true and the total rises to 2.
        std::vector<STEP> drag;
    } cases[] = {
        {"small moves add up to a step", -90, 90, 15, 0.5f,
         {{10, false, 0, 0}, {14, false, 0, 0}, {20, true, 20, 1}, {30, false, 20, 1}, {40, true, 40, 2}}},
        {"back the other way", -90, 90, 15, 0.5f, {{-25, true, -25, 1}}},
        {"past the maximum stays at it", -90, 90, 15, 0.5f, {{120, true, 90, 1}, {170, true, 90, 2}}},
        {"past the minimum stays at it", -90, 90, 15, 0.5f, {{-100, true, -90, 1}}},
        {"fine steps turn silently", -90, 90, 5, 0.5f, {{6, true, 6, 0}}},
        {"an empty range keeps its value", 30, 30, 5, 0.25f, {{40, true, 30, 1}}},
        {"no range set: the knob stays", 0, 0, 0, 0.0f, {{40, true, 0, 1}}},
    };
    for (const auto& c : cases) {
        MENU_MNGR::ROTKNOB k;
        k.init(&knob);
        // A step of 0 marks the row that leaves the range as the knob was constructed.
        if (c.step > 0) k.set_range(c.min, c.max, c.step);
        k.set_value(c.value);
        // Read back for the rows without a usable range, where the value must survive the drag
        // unchanged.
        const float value = k.get_value();
        knob.hit = true;
        RAY grab = at(0);
        // The hit lies on the knob's plane, straight up from its centre.
        const D3DXVECTOR3 from(0, 2, 0), along(0, 0, 1);
        grab.set(&from, &along);
        // The grab is at 0 degrees. In the rows with value 0.5 the knob also starts at angle 0, so
        // drag degrees and knob angle can be compared directly.
        k.press(&grab);
        ASSERT_TRUE(k.is_grabbed()) << c.what;
        // Once grabbed, the knob follows the ray's position around its centre, even when the ray
        // no longer hits the object.
        knob.hit = false;
        for (const STEP& s : c.drag) {
            RAY r = at(s.degrees);
            EXPECT_EQ(k.update(&r) != FALSE, s.changed) << c.what << " at " << s.degrees;
            EXPECT_NEAR(k.get_angle(), s.angle, 1e-3f) << c.what << " at " << s.degrees;
        }
        // Angle 40 in -90..90 gives 130 / 180, about 0.722. An empty range has no such fraction,
        // as it would divide by zero.
        if (c.max > c.min) {
            EXPECT_NEAR(k.get_value(), (k.get_angle() - c.min) / (c.max - c.min), 1e-5f) << c.what;
        } else {
            EXPECT_EQ(k.get_value(), value) << c.what;
        }
        // Only steps above 9.9 degrees click.
        const int clicks = c.step > 9.9f ? c.drag.back().clicks : 0;
        EXPECT_EQ(k.get_click_count(), clicks) << c.what;
        k.release(nullptr);
        // Sixty degrees further would be more than any step in the table, so a still grabbed knob
        // would turn.
        RAY r = at(c.drag.back().degrees + 60);
        EXPECT_FALSE(k.update(&r)) << "released: " << c.what;
    }
    D3D_RENDERER::get_instance()->set_camera(before);
}

TEST_F(CONTROLS, the_selector_turns_one_step_per_click_backwards_past_zero_and_not_while_paused)
{
    OBJ_COLLECTION rotator;
    D3DXMatrixTranslation(rotator.get_local_matrix(), 0, 0, 7);
    TARGET forward, back;
    MENU_MNGR::ROTSELECTOR s;
    // Four positions make a step of 90 degrees.
    s.init(&rotator, &forward, &back, 4);
    // Starts a click without advancing the clock. The click is not reported here but by a later
    // update, once the button's 0.2 s have passed. Only `which` is hit, so the other button sees a
    // miss from the same ray.
    auto click = [&](MENU_MNGR::ROTSELECTOR* sel, TARGET* which) {
        which->hit = true;
        sel->update(&ray);
        sel->press(&ray);
        sel->release(&ray);
        which->hit = false;
    };
    // Returns how many clicks the selector reported during these frames.
    auto run = [&](MENU_MNGR::ROTSELECTOR* sel, int frames) {
        int clicks = 0;
        for (int i = 0; i < frames; ++i) {
            clock.frame(FRAME);
            clicks += sel->update(&ray);
        }
        return clicks;
    };
    EXPECT_EQ(s.get_index(), 0);
    click(&s, &back);
    // 15 frames are 0.25 s, enough for the click to be reported. The index changes with the
    // report, before the picture has finished turning.
    EXPECT_EQ(run(&s, 15), 1);
    EXPECT_EQ(s.get_index(), 3) << "back from 0 shows N - 1";
    run(&s, 20);
    EXPECT_TRUE(s.is_idle());
    // Going back from 0 turns to -90 and not the long way to 270, although the index is 3.
    EXPECT_FLOAT_EQ(s.get_angle(), -90.0f);
    EXPECT_FLOAT_EQ(rotator.get_local_matrix()->_43, 7.0f) << "the translation stays";
    click(&s, &forward);
    run(&s, 40);
    EXPECT_EQ(s.get_index(), 0);
    EXPECT_FLOAT_EQ(s.get_angle(), 0.0f);

    // Paused: the click counts, the picture waits for the game time.
    timer()->pause(TRUE);
    click(&s, &forward);
    run(&s, 30);
    EXPECT_EQ(s.get_index(), 1);
    EXPECT_FLOAT_EQ(s.get_angle(), 0.0f);
    timer()->pause(FALSE);
    run(&s, 30);
    EXPECT_FLOAT_EQ(s.get_angle(), 90.0f);

    // Two quick clicks on a half turn (0.36 s): the second is reported during
    // the turn and changes nothing.
    OBJ_COLLECTION half_rotator;
    TARGET half_forward, half_back;
    MENU_MNGR::ROTSELECTOR half;
    half.init(&half_rotator, &half_forward, &half_back, 2);
    click(&half, &half_forward);
    int waited = 0;
    // Runs single frames until the first click is reported, so that the second begins just as the
    // turn starts. The limit of 30 keeps a click that never comes from hanging the test.
    while (!run(&half, 1) && ++waited < 30) {
    }
    click(&half, &half_forward);
    // The second report comes after about 0.2 s, within the 0.36 s turn. If it were obeyed, the
    // index would be back at 0.
    EXPECT_EQ(run(&half, 60), 1) << "the second click is reported";
    EXPECT_EQ(half.get_index(), 1);
    EXPECT_FLOAT_EQ(half.get_angle(), 180.0f);

    // Without animation the picture stands at once.
    s.set_index(3, FALSE);
    EXPECT_EQ(s.get_index(), 3);
    EXPECT_FLOAT_EQ(s.get_angle(), 270.0f);
    EXPECT_TRUE(s.is_idle());
}

}  // namespace
