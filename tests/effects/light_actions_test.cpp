// The animated spot and point light actions read from action lists and driven
// on a fake clock by a stand-in owner, against the recording fake device and
// the level light grid: where the light goes, its colour and range over the
// steps, pause and trigger, kept directions, refused ranges, files written and
// read back, clones, and a light deleted while it is in the grid.
#include "effects/light_actions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "action_owner_fixture.h"
#include "effects/level_lights.h"
#include "foundation/log_file.h"
#include "graphics/renderer_fixture.h"
#include "shell/menu_manager.h"
#include "support/fake_clock.h"
#include "support/maths_expect.h"

using namespace ACTION;

namespace {

constexpr float PI = 3.1415927f;
// Twenty frames make one second, the length of each step in RED_TO_BLUE, so one frame moves a
// blend by 0.05.
constexpr double DT = 0.05;

// Red at range 4 for a second, blending to blue at range 8 for a second, and back.
const char* const RED_TO_BLUE = "StepCount= 2\nStep= 255 0 0 4 1\nStep= 0 0 255 8 1\n";

// The light hangs 2 above its owner, so a position on the device differs from the owner's by
// exactly that offset.
std::string point_light(const char* id, const std::string& steps = RED_TO_BLUE)
{
    return std::string("Action= AC_ANIMATED_POINTLIGHT\nID= ") + id + "\nDeltapos= 0 2 0\n" + steps;
}

// The offset has three different numbers and the direction lies along +x, so a turn of the owner
// shows in both. The Range of 50 belongs to the light's own block; the steps bring ranges of their
// own.
std::string spot_light(const char* id, const char* keep, const std::string& steps = RED_TO_BLUE)
{
    return std::string("Action= AC_ANIMATED_SPOTLIGHT\nID= ") + id +
           "\nLightDiffuse_RGB= 1 1 1\nPositionXYZ= 1 2 3\nAtt_LQ= 0.5 0.25\nRange= 50\n"
           "Angle_InnerCone= 10 40\nDirection= 1 0 0\nKeepDirection= " +
           keep + "\n" + steps;
}

// The count in the first line is taken from the vector, so it always agrees with the entries that
// follow.
std::string list_of(const std::vector<std::string>& entries)
{
    std::string text = "ActionCount= " + std::to_string(entries.size()) + "\n";
    for (const std::string& e : entries) text += e;
    return text;
}

class LIGHT_ACTIONS_TEST : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = kt_test::make_temp_folder("lightactions");
        LOGFILE::redirect_for_tests((root + "/log.txt").c_str());
        // Ten cells of 10 along x and z span -50 to 50, and two along y span -10 to 10. No frame
        // is begun here; frame() does that before any light is inserted.
        grid->init_grid(10, 10, 10, 10, 2, 10);
        clock.settle(DT);
    }
    void TearDown() override { grid->disable_lights(); }

    // One game frame: the grid emptied, the owner's actions run.
    void frame(kt_test::ACTION_OWNER* owner, double seconds = DT)
    {
        // The order matters: the clock moves first so that the actions see the new time, and the
        // grid is emptied before the update, because the update is what inserts the lights.
        clock.frame(seconds);
        grid->next_frame();
        owner->update();
    }
    // Whether an object at p gets the light switched on this frame.
    bool shines(LIGHTS::LIGHT_BASE* light, const D3DXVECTOR3& p)
    {
        grid->select_lights(&p);
        const bool on = renderer.light_on(light->get_index());
        // Switched off again after each question, so one call leaves nothing lit that the next
        // could mistake for its own result.
        grid->disable_lights();
        return on;
    }
    // The light as the device has it.
    platform::DEVICE_LIGHT on_device(LIGHTS::LIGHT_BASE* light)
    {
        platform::DEVICE_LIGHT l{};
        // If the device has no such light the check fails, and the caller gets a zeroed structure.
        EXPECT_EQ(renderer.device()->get_light(light->get_index(), &l), S_OK);
        return l;
    }
    int log_lines()
    {
        // The log grows over the whole test, so tests that expect a message compare the count
        // before and after.
        std::string log = kt_test::read_file(root + "/log.txt");
        return static_cast<int>(std::count(log.begin(), log.end(), '\n'));
    }

    // The clock below is built on the renderer's frame timer, so the renderer is declared, and
    // therefore set up, before it.
    kt_test::FAKE_RENDERER renderer;
    kt_test::FAKE_CLOCK clock{D3D_RENDERER::get_instance()->get_frametimer()};
    LEVELLIGHTS* grid = LEVELLIGHTS::get_instance();
    PATH_INTERFACE paths;
    std::string root;
};

}  // namespace

// The entry is read, saved, read again and saved again; the two saved texts must be identical,
// which also covers values that are not compared one by one.
TEST_F(LIGHT_ACTIONS_TEST, both_lights_read_their_entries_and_save_back_what_reloads_alike)
{
    kt_test::ACTION_OWNER owner;
    owner.load(root, list_of({spot_light("spot", "Yes"), point_light("point")}), &paths);
    auto* spot = owner.get<AC_ANIMATED_SPOTLIGHT>("spot");
    auto* point = owner.get<AC_ANIMATED_POINTLIGHT>("point");
    ASSERT_TRUE(spot && point);
    EXPECT_EQ(spot->get_type(), TYPE_ANIMATED_SPOTLIGHT);
    EXPECT_EQ(point->get_type(), TYPE_ANIMATED_POINTLIGHT);
    EXPECT_EQ(spot->get_offset(), D3DXVECTOR3(1, 2, 3));
    EXPECT_EQ(spot->get_direction(), D3DXVECTOR3(1, 0, 0));
    EXPECT_TRUE(spot->keeps_direction());
    // The second number of Att_LQ= 0.5 0.25 ends up in attenuation2.
    EXPECT_EQ(spot->get_light()->get_d3dlight()->attenuation2, 0.25f);
    EXPECT_EQ(spot->get_colors()->get_step_count(), 2);
    EXPECT_EQ(point->get_offset(), D3DXVECTOR3(0, 2, 0));
    EXPECT_EQ(point->get_colors()->get_step(1)->value, 8.0f);
    // No frame has run yet, so the range of 4 from the first step has not reached the light.
    EXPECT_EQ(point->get_light()->get_d3dlight()->range, 1000.0f) << "the point light's own defaults";

    const std::string text = kt_test::saved_actions(root, &owner.actions);
    kt_test::ACTION_OWNER again;
    again.load(root, text, &paths);
    ASSERT_EQ(again.actions.get_count(), 2);
    auto* spot2 = again.get<AC_ANIMATED_SPOTLIGHT>("spot");
    ASSERT_TRUE(spot2);
    EXPECT_EQ(spot2->get_offset(), D3DXVECTOR3(1, 2, 3));
    EXPECT_EQ(spot2->get_light()->get_d3dlight()->phi, spot->get_light()->get_d3dlight()->phi);
    EXPECT_TRUE(spot2->keeps_direction());
    // One trip through a file turns the order of the actions round, so the list is turned back
    // before the texts are compared.
    again.actions.reverse();
    EXPECT_EQ(kt_test::saved_actions(root, &again.actions), text);
    EXPECT_EQ(log_lines(), 0);
}

// Once it runs, the light holds world values, while the file must hold values relative to the
// owner. Saving the light's current position would move it by the owner's placement again on every
// load.
TEST_F(LIGHT_ACTIONS_TEST, a_spot_light_that_has_run_saves_its_local_position_and_direction)
{
    kt_test::ACTION_OWNER owner;
    owner.load(root, list_of({spot_light("spot", "No")}), &paths);
    auto* spot = owner.get<AC_ANIMATED_SPOTLIGHT>("spot");
    ASSERT_TRUE(spot);
    // The quarter turn takes the offset (1, 2, 3) to (3, 2, -1), so with the owner at x 10 the
    // light stands at (13, 2, -1).
    owner.place(D3DXVECTOR3(10, 0, 0), PI / 2);
    owner.start();
    frame(&owner);
    // The light itself is in the world now.
    const D3DXVECTOR3 world = *spot->get_light()->get_position();
    // Makes sure the world position really differs from the local one; otherwise the comparison
    // after reloading would prove nothing.
    EXPECT_GT(std::fabs(world.x - 1), 1.0f);

    kt_test::ACTION_OWNER again;
    again.load(root, kt_test::saved_actions(root, &owner.actions), &paths);
    auto* reloaded = again.get<AC_ANIMATED_SPOTLIGHT>("spot");
    ASSERT_TRUE(reloaded);
    EXPECT_TRUE(kt_test::vec3_near(reloaded->get_offset(), D3DXVECTOR3(1, 2, 3), 1e-4f));
    EXPECT_TRUE(kt_test::vec3_near(reloaded->get_direction(), D3DXVECTOR3(1, 0, 0), 1e-4f));
    // The running light is still where its owner put it.
    EXPECT_EQ(*spot->get_light()->get_position(), world);
    // Placed by the same owner, the reloaded light lands where the first one did.
    again.place(D3DXVECTOR3(10, 0, 0), PI / 2);
    again.start();
    frame(&again);
    EXPECT_TRUE(kt_test::vec3_near(*reloaded->get_light()->get_position(), world, 1e-3f));
}

TEST_F(LIGHT_ACTIONS_TEST, a_point_light_follows_its_owner_and_takes_colour_and_range_from_its_steps)
{
    kt_test::ACTION_OWNER owner;
    owner.load(root, list_of({point_light("lamp")}), &paths);
    auto* lamp = owner.get<AC_ANIMATED_POINTLIGHT>("lamp");
    ASSERT_TRUE(lamp);
    owner.place(D3DXVECTOR3(10, 0, 0));
    owner.start();
    // Drops the calls made while loading and starting, so that the count below covers the ten
    // frames alone.
    renderer.graphics.clear_calls();
    for (int i = 0; i < 10; ++i) frame(&owner);  // half a second
    EXPECT_EQ(renderer.graphics.count_of(platform::FAKE_OP::SET_LIGHT), 10u) << "applied once a frame";
    platform::DEVICE_LIGHT l = on_device(lamp->get_light());
    EXPECT_TRUE(kt_test::vec3_near(l.position, D3DXVECTOR3(10, 2, 0), 1e-5f));
    // Half a second is halfway through the first step: red and blue are both at 0.5, and the range
    // is midway between 4 and 8.
    EXPECT_NEAR(l.diffuse.r, 0.5f, 0.02f);
    EXPECT_NEAR(l.diffuse.b, 0.5f, 0.02f);
    EXPECT_EQ(l.diffuse.g, 0.0f);
    EXPECT_EQ(l.specular.r, l.diffuse.r);
    EXPECT_NEAR(l.range, 6.0f, 0.1f);
    EXPECT_TRUE(shines(lamp->get_light(), D3DXVECTOR3(10, 0, 0)));
    // The light at x 10 is in cell (10 + 50) / 10 = 6 and the point at x -30 in cell 2, so the
    // search does not reach it.
    EXPECT_FALSE(shines(lamp->get_light(), D3DXVECTOR3(-30, 0, 0))) << "found only around its own cell";

    // The owner moves on; so does the light, and the steps go round.
    for (int i = 0; i < 15; ++i) {
        // The last pass, with i at 14, leaves the owner at x -4. Together with the ten frames
        // before, 1.25 seconds have passed.
        owner.place(D3DXVECTOR3(10.0f - static_cast<float>(i), 0, 0));
        frame(&owner);
    }
    // A quarter into the second step, from blue at 8 back to red at 4.
    l = on_device(lamp->get_light());
    EXPECT_TRUE(kt_test::vec3_near(l.position, D3DXVECTOR3(-4, 2, 0), 1e-5f));
    EXPECT_NEAR(l.diffuse.r, 0.25f, 0.02f);
    EXPECT_NEAR(l.diffuse.b, 0.75f, 0.02f);
    EXPECT_NEAR(l.range, 7.0f, 0.1f);
    EXPECT_TRUE(shines(lamp->get_light(), D3DXVECTOR3(-4, 0, 0)));
    // A frame without its update leaves the level unlit by it.
    clock.frame(DT);
    // The grid is emptied and the owner is not updated, so nothing inserts the light again.
    grid->next_frame();
    EXPECT_FALSE(shines(lamp->get_light(), D3DXVECTOR3(-4, 0, 0)));
}

TEST_F(LIGHT_ACTIONS_TEST, a_range_of_zero_or_less_or_beyond_any_number_keeps_the_light_dark_and_out_of_the_grid)
{
    // In the overflowing case the difference between -3e38 and 3e38 is 6e38, more than a float can
    // hold. The last case falls from 4 to -4 in one second and crosses 0 after half of it.
    struct {
        const char* steps;
        float lit_until;  // seconds of light from the reset; 0 never
    } cases[] = {
        {"StepCount= 1\nStep= 255 255 255 0 1\n", 0},
        {"StepCount= 1\nStep= 255 255 255 -3 1\n", 0},
        // Blends between the largest numbers overflow to an infinite range.
        {"StepCount= 2\nStep= 255 255 255 -3e38 1\nStep= 255 255 255 3e38 1\n", 0},
        // From 4 to -4: lit while the range is still above 0.
        {"StepCount= 2\nStep= 255 255 255 4 1\nStep= 255 255 255 -4 1\n", 0.5f},
    };
    for (const auto& c : cases) {
        for (const char* kind : {"point", "spot"}) {
            const bool is_point = std::string(kind) == "point";
            kt_test::ACTION_OWNER owner;
            owner.load(root, list_of({is_point ? point_light("lamp", c.steps) : spot_light("lamp", "No", c.steps)}),
                       &paths);
            AC_LOOP_BASE* lamp = owner.find("lamp");
            ASSERT_NE(lamp, nullptr);
            // Both kinds are handled through LIGHTS::POINT from here on, so the loop below needs
            // no further distinction.
            LIGHTS::POINT* light = is_point ? static_cast<LIGHTS::POINT*>(
                                                  static_cast<AC_ANIMATED_POINTLIGHT*>(lamp)->get_light())
                                            : static_cast<AC_ANIMATED_SPOTLIGHT*>(lamp)->get_light();
            const int before = log_lines();
            owner.start();
            // Twenty frames cover just the first second. In a second one the last case would climb
            // from -4 back to 4 and be lit again.
            for (int i = 1; i <= 20; ++i) {
                frame(&owner);
                const float t = static_cast<float>(i * DT);
                // With 0.5 this passes over the frames at 0.45, 0.5 and 0.55, where rounding
                // decides on which side of 0 the range falls. With 0 it passes over the first
                // frame.
                if (std::fabs(t - c.lit_until) < 0.06f) continue;  // the frame the range crosses 0
                EXPECT_EQ(shines(light, D3DXVECTOR3(0, 0, 0)), t < c.lit_until) << kind << " at " << t << "\n"
                                                                                << c.steps;
                platform::DEVICE_LIGHT l{};
                // A light whose range was refused from the start may never have been given to the
                // device, so a failed query is accepted here.
                if (renderer.device()->get_light(light->get_index(), &l) == S_OK) {
                    EXPECT_GT(l.range, 0.0f) << "the device never gets a refused range";
                }
            }
            // The range is refused in frame after frame, yet the message appears once for the
            // light and does not fill the log.
            EXPECT_EQ(log_lines(), before + 1) << kind << " " << c.steps;
        }
    }
}

TEST_F(LIGHT_ACTIONS_TEST, a_paused_point_light_is_dark_and_a_trigger_runs_its_steps_once)
{
    kt_test::ACTION_OWNER owner;
    owner.load(root, list_of({point_light("flash")}), &paths);
    auto* flash = owner.get<AC_ANIMATED_POINTLIGHT>("flash");
    ASSERT_TRUE(flash);
    const D3DXVECTOR3 at(0, 0, 0);
    // Paused before the start, so the light has no chance to shine before the first trigger.
    flash->set_paused(TRUE);
    owner.start();
    for (int i = 0; i < 10; ++i) {
        frame(&owner);
        EXPECT_FALSE(shines(flash->get_light(), at));
    }
    // Lit through the first step, from its red, then dark again.
    for (int run = 0; run < 2; ++run) {
        // The second run shows that the light can be triggered again after it has gone dark by
        // itself.
        EXPECT_TRUE(flash->trigger());
        int lit = 0;
        // Forty frames are two seconds, longer than the lit time, so the light must have ended its
        // run within the loop.
        for (int i = 0; i < 40; ++i) {
            frame(&owner);
            if (shines(flash->get_light(), at)) {
                if (lit++ == 0) {
                    EXPECT_GT(on_device(flash->get_light()).diffuse.r, 0.9f) << "starts from the first step";
                }
            }
        }
        // One second of the first step makes 20 frames, and the frame in which the run starts or
        // ends may add one.
        EXPECT_NEAR(lit, 21, 1) << "run " << run;
        EXPECT_FALSE(flash->is_triggered());
    }
    // Unpaused it runs its steps in a loop.
    flash->set_paused(FALSE);
    // Three seconds go through both steps and back into the first, so a dark frame at the change
    // or at the wrap would be noticed.
    for (int i = 0; i < 60; ++i) {
        frame(&owner);
        EXPECT_TRUE(shines(flash->get_light(), at)) << i;
    }
    // A trigger of an unpaused light rewinds it.
    flash->trigger();
    frame(&owner);
    // One frame into the first step red stands at about 0.95; the limit of 0.9 allows that frame
    // and hardly more.
    EXPECT_GT(on_device(flash->get_light()).diffuse.r, 0.9f);
}

TEST_F(LIGHT_ACTIONS_TEST, a_paused_spot_light_is_dark_and_resumes_its_steps_where_they_stood)
{
    kt_test::ACTION_OWNER owner;
    owner.load(root, list_of({spot_light("beam", "No")}), &paths);
    auto* beam = owner.get<AC_ANIMATED_SPOTLIGHT>("beam");
    ASSERT_TRUE(beam);
    const D3DXVECTOR3 at(1, 2, 3);
    // Unlike the point light, the spot light does not take a trigger and says so by its result.
    EXPECT_FALSE(beam->trigger());
    owner.start();
    // Six frames are 0.3 seconds, which leaves red at about 0.7.
    for (int i = 0; i < 6; ++i) frame(&owner);
    EXPECT_TRUE(shines(beam->get_light(), at));
    const float red = on_device(beam->get_light()).diffuse.r;
    beam->set_paused(TRUE);
    EXPECT_TRUE(beam->is_paused());
    for (int i = 0; i < 10; ++i) {
        frame(&owner);
        EXPECT_FALSE(shines(beam->get_light(), at));
    }
    beam->set_paused(FALSE);
    frame(&owner);
    EXPECT_TRUE(shines(beam->get_light(), at));
    // Had the steps gone on through the ten paused frames, red would have lost a further 0.5. It
    // loses only the 0.05 of the frame just run.
    EXPECT_NEAR(on_device(beam->get_light()).diffuse.r, red - 0.05f, 0.02f) << "one frame on from where it stood";
}

TEST_F(LIGHT_ACTIONS_TEST, keep_direction_keeps_a_spot_pointing_along_its_file_while_the_owner_turns)
{
    struct {
        const char* keep;
        // A quarter turn takes x to -z and z to x, so the direction (1, 0, 0) becomes (0, 0, -1)
        // unless it is kept.
        D3DXVECTOR3 after_quarter_turn;
    } cases[] = {{"Yes", D3DXVECTOR3(1, 0, 0)}, {"No", D3DXVECTOR3(0, 0, -1)}};
    for (const auto& c : cases) {
        kt_test::ACTION_OWNER owner;
        owner.load(root, list_of({spot_light("beam", c.keep)}), &paths);
        auto* beam = owner.get<AC_ANIMATED_SPOTLIGHT>("beam");
        ASSERT_TRUE(beam);
        owner.start();
        // The turn is made in tenths, with i at 0 as the unturned start and i at 10 as the full
        // quarter, so a kept direction has to hold on each frame of the way.
        for (int i = 0; i <= 10; ++i) {
            owner.place(D3DXVECTOR3(0, 0, 0), PI / 2 * static_cast<float>(i) / 10.0f);
            frame(&owner);
        }
        EXPECT_TRUE(kt_test::vec3_near(on_device(beam->get_light()).direction, c.after_quarter_turn, 1e-5f)) << c.keep;
        // The position turns with the owner either way.
        EXPECT_TRUE(kt_test::vec3_near(on_device(beam->get_light()).position, D3DXVECTOR3(3, 2, -1), 1e-5f)) << c.keep;
    }
}

TEST_F(LIGHT_ACTIONS_TEST, a_clone_is_unpaused_with_the_same_steps_where_they_stood_and_the_same_priority)
{
    kt_test::ACTION_OWNER owner;
    owner.load(root, list_of({spot_light("beam", "Yes"), point_light("lamp")}), &paths);
    owner.start();
    // 1.25 seconds puts the steps at index 1 with a progress above zero, so a clone that began
    // afresh would be told apart.
    for (int i = 0; i < 25; ++i) frame(&owner);  // into the second step
    for (const char* id : {"beam", "lamp"}) {
        AC_LOOP_BASE* original = owner.find(id);
        ASSERT_NE(original, nullptr);
        original->set_paused(TRUE);
        // The clone belongs to the caller, and it is deleted at the end of each pass while the
        // original lives on.
        std::unique_ptr<AC_LOOP_BASE> copy(original->clone());
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->get_type(), original->get_type());
        EXPECT_STREQ(copy->get_id()->c_str(), id);
        EXPECT_FALSE(copy->is_paused());
        // The cast gives null for the spot light, and that null selects the other type in the two
        // lines below.
        auto* a = dynamic_cast<AC_ANIMATED_POINTLIGHT*>(original);
        auto* b = dynamic_cast<AC_ANIMATED_POINTLIGHT*>(copy.get());
        COLOR_INTERPOLATOR* from = a ? a->get_colors() : static_cast<AC_ANIMATED_SPOTLIGHT*>(original)->get_colors();
        COLOR_INTERPOLATOR* to = b ? b->get_colors() : static_cast<AC_ANIMATED_SPOTLIGHT*>(copy.get())->get_colors();
        EXPECT_EQ(to->get_index(), 1) << id;
        EXPECT_EQ(to->get_step(1)->progress, from->get_step(1)->progress) << id;
        original->set_paused(FALSE);
    }
    // A light the game's creater raised keeps its priority in a copy.
    auto* lamp = owner.get<AC_ANIMATED_POINTLIGHT>("lamp");
    lamp->get_light()->set_priority(100);
    std::unique_ptr<AC_LOOP_BASE> copy(lamp->clone());
    auto* lamp_copy = static_cast<AC_ANIMATED_POINTLIGHT*>(copy.get());
    EXPECT_EQ(lamp_copy->get_light()->get_priority(), 100);
    // The copy has a light of its own on the device; with a shared index, switching one would
    // switch the other.
    EXPECT_NE(lamp_copy->get_light()->get_index(), lamp->get_light()->get_index());
}

TEST_F(LIGHT_ACTIONS_TEST, the_menus_point_light_animates_on_the_real_clock_while_the_game_is_paused)
{
    MENU_MNGR::MENU_CREATER menu;
    CREATER_BASE* previous = get_creater();
    kt_test::ACTION_OWNER game, menus;
    game.load(root, list_of({point_light("lamp")}), &paths);
    // The current creater decides which class an entry becomes: the same text gives the game's
    // light before this line and the menu's light after it.
    set_creater(&menu);
    menus.load(root, list_of({point_light("lamp")}), &paths);
    // The creater is global and menu is a local object, so the earlier one is put back as soon as
    // the list is loaded.
    set_creater(previous);
    auto* in_game = game.get<AC_ANIMATED_POINTLIGHT>("lamp");
    auto* in_menu = menus.get<MENU_MNGR::M_AC_ANIMATED_POINTLIGHT>("lamp");
    ASSERT_TRUE(in_game && in_menu);
    EXPECT_TRUE(in_menu->get_colors()->is_real_time());
    game.start();
    menus.start();

    D3D_RENDERER::get_instance()->get_frametimer()->pause(TRUE);
    for (int i = 0; i < 10; ++i) {
        // The frame is written out instead of calling frame(), because both owners have to run
        // between one emptying of the grid and the next.
        clock.frame(DT);
        grid->next_frame();
        game.update();
        menus.update();
    }
    EXPECT_TRUE(shines(in_game->get_light(), D3DXVECTOR3(0, 0, 0))) << "frozen, still lit";
    // The game's light has had no frame before the pause, so it stands at the very start of its
    // first step, in full red.
    EXPECT_EQ(on_device(in_game->get_light()).diffuse.r, 1.0f);
    // The ten frames are half a second of real time, which brings the menu's light halfway from
    // red to blue.
    EXPECT_NEAR(on_device(in_menu->get_light()).diffuse.r, 0.5f, 0.03f);
    // The timer belongs to the shared renderer instance, so the pause is lifted before the test
    // ends.
    D3D_RENDERER::get_instance()->get_frametimer()->pause(FALSE);
}

TEST_F(LIGHT_ACTIONS_TEST, an_action_deleted_with_its_light_in_the_grid_leaves_the_grid_safe)
{
    auto doomed = std::make_unique<kt_test::ACTION_OWNER>();
    kt_test::ACTION_OWNER staying;
    doomed->load(root, list_of({point_light("doomed"), spot_light("beam", "No")}), &paths);
    staying.load(root, list_of({point_light("staying")}), &paths);
    doomed->start();
    staying.start();
    // Both owners must insert into the same frame; going through frame() for each would empty the
    // grid in between.
    clock.frame(DT);
    grid->next_frame();
    staying.update();
    doomed->update();  // the doomed lights now head the cell's chain
    auto* kept = staying.get<AC_ANIMATED_POINTLIGHT>("staying");
    // Noted now, because the light can no longer be asked once its owner is deleted.
    const DWORD doomed_index = doomed->get<AC_ANIMATED_POINTLIGHT>("doomed")->get_light()->get_index();

    doomed.reset();  // deleted in the middle of the frame, never stopped
    const D3DXVECTOR3 at(0, 0, 0);
    grid->select_lights(&at);
    EXPECT_TRUE(renderer.light_on(kept->get_light()->get_index())) << "the other light of the cell is still found";
    // The spot light at (1, 2, 3) lies in the same cell as the two point lights at (0, 2, 0), so
    // this count shows that both doomed lights have left the chain.
    EXPECT_EQ(grid->get_active()->get_count(), 1);
    EXPECT_FALSE(renderer.light_on(doomed_index));
    grid->disable_lights();
    // The next frames go on as usual.
    frame(&staying);
    EXPECT_TRUE(shines(kept->get_light(), at));
}

TEST_F(LIGHT_ACTIONS_TEST, a_broken_entry_logs_one_line_and_shines_white_at_range_10_where_it_was_read_to)
{
    // The head stops just before the range and the longer text goes on up to the direction, so
    // each case can break off at a chosen place.
    const std::string spot_head =
        "Action= AC_ANIMATED_SPOTLIGHT\nID= lamp\nLightDiffuse_RGB= 1 1 1\nPositionXYZ= 1 2 3\nAtt_LQ= 0 0\n";
    const std::string spot_light_block = spot_head + "Range= 50\nAngle_InnerCone= 10 40\nDirection= 1 0 0\n";
    struct {
        const char* what;
        std::string entry;
        // An offset read before the break is kept, as in (1, 2, 3); when the offset itself is
        // broken the light stays at the owner's own position.
        D3DXVECTOR3 at;  // where the light ends up on an owner at the origin
    } cases[] = {
        {"a word for the spot's range", spot_head + "Range= far\n", D3DXVECTOR3(1, 2, 3)},
        {"the file ends at the kept direction", spot_light_block + "KeepDirection=", D3DXVECTOR3(1, 2, 3)},
        {"too many steps", spot_light_block + "KeepDirection= No\nStepCount= 5000\n", D3DXVECTOR3(1, 2, 3)},
        {"a word in the offset", "Action= AC_ANIMATED_POINTLIGHT\nID= lamp\nDeltapos= 0 two 0\n", D3DXVECTOR3(0, 0, 0)},
        {"the file ends in a step",
         "Action= AC_ANIMATED_POINTLIGHT\nID= lamp\nDeltapos= 0 2 0\nStepCount= 2\nStep= 255 0 0 4 1\nStep= 0",
         D3DXVECTOR3(0, 2, 0)},
    };
    for (const auto& c : cases) {
        const int before = log_lines();
        kt_test::ACTION_OWNER owner;
        owner.load(root, list_of({c.entry}), &paths);
        EXPECT_EQ(log_lines(), before + 1) << c.what;
        AC_LOOP_BASE* lamp = owner.find("lamp");
        // A broken entry still yields an action that can be found by its id, so the owner can run
        // it like any other.
        ASSERT_NE(lamp, nullptr) << c.what;
        auto* point = dynamic_cast<AC_ANIMATED_POINTLIGHT*>(lamp);
        LIGHTS::LIGHT_BASE* light = point ? static_cast<LIGHTS::LIGHT_BASE*>(point->get_light())
                                          : static_cast<AC_ANIMATED_SPOTLIGHT*>(lamp)->get_light();
        owner.start();
        frame(&owner);
        EXPECT_TRUE(shines(light, c.at)) << c.what;
        const platform::DEVICE_LIGHT l = on_device(light);
        EXPECT_TRUE(kt_test::vec3_near(l.position, c.at)) << c.what;
        // This holds even when a complete red step of range 4 was read before the file ended:
        // steps that were only partly read are not used.
        EXPECT_EQ(l.range, 10.0f) << c.what;
        EXPECT_EQ(l.diffuse.r + l.diffuse.g + l.diffuse.b, 3.0f) << c.what;
        // The result is not compared; the call only has to get through an action whose entry was
        // incomplete.
        kt_test::saved_actions(root, &owner.actions);
    }
}
