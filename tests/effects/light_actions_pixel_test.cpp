// The light actions drawn for real: a finely divided ground grid (lighting is
// per vertex) seen from above on the OpenGL device under Xvfb, lit only by the
// action's light through the level light grid, frame by frame on a fake clock
// while a stand-in owner moves. Tolerant checks at known ground points.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "action_owner_fixture.h"
#include "effects/level_lights.h"
#include "effects/light_actions.h"
#include "graphics/mesh_draw_fixture.h"
#include "platform/test_window.h"
#include "support/fake_clock.h"
#include "support/pixel_check.h"

using namespace ACTION;
using namespace platform;

namespace {

constexpr int SIZE = 128;
constexpr float PI = 3.1415927f;
constexpr float EYE_HEIGHT = 40.0f;
constexpr double DT = 0.05;

std::string one_action(const std::string& entry) { return "ActionCount= 1\n" + entry; }

class LIGHT_ACTIONS_PIXEL_TEST : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kt_test::ensure_display());
        window = create_test_window(SIZE, SIZE);
        ASSERT_NE(window, nullptr);
        r->create(window, "NoSuchSettings.ini");
        ASSERT_NE(r->get_device(), nullptr);
        kt_test::make_mesh_pool();
        // 36 units square in cells of half a unit, facing up. Its material is
        // four times white, so that what an eighth of the light leaves at the
        // range still shows against the dark beyond it.
        MESH_BUILDER builder;
        builder.add_grid(36, 36, 72, 72);
        MESH_FILE_HEAD head;
        head.material.diffuse = {4, 4, 4, 1};
        MESH_FILE_DATA data;
        ASSERT_TRUE(builder.to_mesh(&data, &head));
        ASSERT_TRUE(data.save("Meshes\\Ground.MSH"));
        ground = MESH_MANAGER::get_instance()->get_mesh("Ground.MSH", &folder.paths);
        ASSERT_NE(ground, nullptr);

        r->set_default_states();
        r->enable_zbuffer(FALSE);
        r->set_render_state(RS_CULLMODE, CULL_NONE);
        r->set_world_identity();
        r->enable_lighting(TRUE);
        // Looking straight down: +x to the right, +z up the screen.
        D3DXMATRIX view, projection;
        const D3DXVECTOR3 eye(0, EYE_HEIGHT, 0), at(0, 0, 0), up(0, 0, 1);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMatrixPerspectiveFovLH(&projection, PI / 4, 1.0f, 1.0f, 100.0f);
        r->set_view(&view);
        r->set_projection(&projection);

        grid->init_grid(1e20f, 1e20f, 1e20f, 1, 1, 1);
        grid->get_ambient()->set(0, 0, 0);
        grid->apply_ambient();
        clock.settle(DT);
    }
    void TearDown() override
    {
        grid->disable_lights();
        grid->get_ambient()->set(1, 1, 1);
        MESH_MANAGER::get_instance()->clear();
        r->destroy();
        if (window) destroy_test_window(window);
    }

    // One frame: the grid emptied, the owner's actions run, the ground drawn
    // with the lights the grid gives it; then the picture is read back.
    void frame(kt_test::ACTION_OWNER* owner, double seconds = DT)
    {
        clock.frame(seconds);
        grid->next_frame();
        owner->update();
        DEVICE* device = r->get_device();
        device->clear(0, nullptr, CLEAR_TARGET, 0xFF000000, 1.0f, 0);
        ASSERT_EQ(device->begin_scene(), S_OK);
        r->get_resource_manager()->begin_frame();
        const D3DXVECTOR3 centre(0, 0, 0);
        grid->select_lights(&centre);
        ground->render(nullptr);
        grid->disable_lights();
        device->end_scene();
        UINT w = 0, h = 0;
        ASSERT_EQ(device->read_back_buffer(&picture, &w, &h), S_OK);
        ASSERT_EQ(w, static_cast<UINT>(SIZE));
    }
    // The colour drawn at ground point (x, z).
    kt_test::RGB ground_at(float x, float z) const
    {
        const float half = EYE_HEIGHT * std::tan(PI / 8);
        const int px = static_cast<int>((x / half + 1.0f) / 2.0f * SIZE);
        const int py = static_cast<int>((1.0f - z / half) / 2.0f * SIZE);
        if (px < 0 || py < 0 || px >= SIZE || py >= SIZE) return {-1, -1, -1};
        const uint8_t* p = picture.data() + (static_cast<size_t>(py) * SIZE + px) * 4;
        return {p[0], p[1], p[2]};
    }
    int brightness_at(float x, float z) const
    {
        const kt_test::RGB c = ground_at(x, z);
        return std::max(c.r, std::max(c.g, c.b));
    }

    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    HWND window = nullptr;
    kt_test::MESH_DATA_FOLDER folder{"lightpixels"};
    MESH_BASE* ground = nullptr;
    LEVELLIGHTS* grid = LEVELLIGHTS::get_instance();
    kt_test::FAKE_CLOCK clock{r->get_frametimer()};
    std::vector<uint8_t> picture;
};

}  // namespace

TEST_F(LIGHT_ACTIONS_PIXEL_TEST, the_ground_under_a_moving_point_light_takes_the_colour_of_its_steps)
{
    kt_test::ACTION_OWNER owner;
    owner.load(folder.dir,
               one_action("Action= AC_ANIMATED_POINTLIGHT\nID= lamp\nDeltapos= 0 1 0\n"
                          "StepCount= 2\nStep= 255 0 0 4 1\nStep= 0 255 0 4 1\n"),
               &folder.paths);
    ASSERT_EQ(owner.actions.get_count(), 1);
    owner.start();
    struct {
        double until;  // seconds since the reset
        int red, green;  // under the light, and 2 units beside it
        int red_beside, green_beside;
    } looks[] = {{0.05, 255, 0, 136, 7}, {0.5, 255, 255, 72, 72}, {1.05, 0, 255, 7, 136}, {2.05, 255, 0, 136, 7}};
    double t = 0;
    float x = -6;
    for (const auto& look : looks) {
        // The owner travels right at 2 units a second, as its interpolator would move it.
        while (t + 1e-6 < look.until) {
            t += DT;
            x = -6.0f + 2.0f * static_cast<float>(t);
            owner.place(D3DXVECTOR3(x, 0, 0), 0, D3DXVECTOR3(2, 0, 0));
            frame(&owner);
        }
        SCOPED_TRACE(::testing::Message() << "at " << t << " s, the light over x " << x);
        // Four times white saturates under the light wherever the colour has
        // more than a quarter; 2 units beside it, where about 0.56 of the light
        // arrives, the step colours show in their mix.
        const kt_test::RGB under = ground_at(x, 0), beside = ground_at(x, 2);
        EXPECT_NEAR(under.r, look.red, 40);
        EXPECT_NEAR(under.g, look.green, 40);
        EXPECT_LT(under.b, 10);
        EXPECT_NEAR(beside.r, look.red_beside, 20);
        EXPECT_NEAR(beside.g, look.green_beside, 20);
        EXPECT_LT(brightness_at(x - 8, 0), 15) << "dark at twice the range behind it";
        EXPECT_LT(brightness_at(x, 8), 15) << "dark at twice the range beside it";
    }
    // The game paused: the owner and the steps stand still, the light shines on.
    const kt_test::RGB before = ground_at(x, 2);
    r->get_frametimer()->pause(TRUE);
    for (int i = 0; i < 10; ++i) frame(&owner);
    r->get_frametimer()->pause(FALSE);
    const kt_test::RGB paused = ground_at(x, 2);
    EXPECT_NEAR(paused.r, before.r, 3);
    EXPECT_NEAR(paused.g, before.g, 3);
    EXPECT_GT(brightness_at(x, 0), 200);
}

TEST_F(LIGHT_ACTIONS_PIXEL_TEST, a_range_growing_over_the_steps_widens_the_lit_disc)
{
    // 1.5 above the ground; the range grows from 3 to 6 over a second, then holds.
    kt_test::ACTION_OWNER owner;
    owner.load(folder.dir,
               one_action("Action= AC_ANIMATED_POINTLIGHT\nID= lamp\nDeltapos= 0 1.5 0\n"
                          "StepCount= 3\nStep= 255 255 255 3 1\nStep= 255 255 255 6 1\nStep= 255 255 255 6 1\n"),
               &folder.paths);
    owner.start();
    const float h = 1.5f;
    int at_four[2] = {0, 0};
    for (int shot = 0; shot < 2; ++shot) {
        const int frames = shot == 0 ? 1 : 29;  // 0.05 s (range 3.15), then 1.5 s (range 6)
        for (int i = 0; i < frames; ++i) frame(&owner);
        const float range = shot == 0 ? 3.15f : 6.0f;
        SCOPED_TRACE(::testing::Message() << "range " << range);
        // Ground points at a distance from the light of nearly 0, the range and twice the range.
        const float at_range = std::sqrt(range * range - h * h);
        const float at_twice = std::sqrt(4 * range * range - h * h);
        for (const D3DXVECTOR3& dir : {D3DXVECTOR3(1, 0, 0), D3DXVECTOR3(0, 0, -1), D3DXVECTOR3(-0.6f, 0, 0.8f)}) {
            EXPECT_GT(brightness_at(0.25f * dir.x, 0.25f * dir.z), 200) << "bright near the light";
            const int dim = brightness_at(at_range * dir.x, at_range * dir.z);
            EXPECT_GT(dim, 15) << "dim at the range";
            EXPECT_LT(dim, 110) << "dim at the range";
            EXPECT_LT(brightness_at(at_twice * dir.x, at_twice * dir.z), 14) << "dark at twice the range";
        }
        at_four[shot] = brightness_at(4, 0);
    }
    EXPECT_GT(at_four[1], 2 * at_four[0]) << "4 units out, beyond the first range, lit by the wider one";
}

TEST_F(LIGHT_ACTIONS_PIXEL_TEST, a_paused_point_light_stays_dark_until_triggered_and_then_shines_for_one_run)
{
    kt_test::ACTION_OWNER owner;
    owner.load(folder.dir,
               one_action("Action= AC_ANIMATED_POINTLIGHT\nID= flash\nDeltapos= 0 1 0\n"
                          "StepCount= 2\nStep= 255 255 0 4 1\nStep= 255 255 0 4 1\n"),
               &folder.paths);
    AC_LOOP_BASE* flash = owner.find("flash");
    ASSERT_NE(flash, nullptr);
    flash->set_paused(TRUE);
    owner.start();
    struct {
        double until;
        bool lit;
    } looks[] = {{0.5, false}, {0.55, true}, {1.4, true}, {1.65, false}, {3.0, false}};
    double t = 0;
    for (const auto& look : looks) {
        while (t + 1e-6 < look.until) {
            t += DT;
            if (std::fabs(t - 0.55) < 1e-6) {
                EXPECT_TRUE(flash->trigger());
            }
            frame(&owner);
        }
        EXPECT_EQ(brightness_at(0, 0) > 200, look.lit) << "at " << t << " s";
        if (!look.lit) {
            EXPECT_LT(brightness_at(0, 0), 5) << "at " << t << " s";
        }
    }
}

TEST_F(LIGHT_ACTIONS_PIXEL_TEST, keep_direction_keeps_the_spot_on_its_place_while_the_owner_turns)
{
    // 3 above the owner, pointing down at 45 degrees along +x: its spot lies
    // 3 units to the right until the owner's quarter turn takes it 3 units down
    // the screen (-z), unless it keeps its direction.
    struct {
        const char* keep;
        D3DXVECTOR3 lit, dark;
    } cases[] = {{"Yes", D3DXVECTOR3(3, 0, 0), D3DXVECTOR3(0, 0, -3)},
                 {"No", D3DXVECTOR3(0, 0, -3), D3DXVECTOR3(3, 0, 0)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keep);
        kt_test::ACTION_OWNER owner;
        owner.load(folder.dir,
                   one_action(std::string("Action= AC_ANIMATED_SPOTLIGHT\nID= beam\n"
                                          "LightDiffuse_RGB= 1 1 1\nPositionXYZ= 0 3 0\nAtt_LQ= 0 0\nRange= 10\n"
                                          "Angle_InnerCone= 20 40\nDirection= 1 -1 0\nKeepDirection= ") +
                              c.keep + "\nStepCount= 1\nStep= 255 255 255 10 1\n"),
                   &folder.paths);
        owner.start();
        frame(&owner);
        EXPECT_GT(brightness_at(3, 0), 100) << "before the turn";
        EXPECT_LT(brightness_at(0, -3), 15) << "before the turn";
        for (int i = 1; i <= 10; ++i) {
            owner.place(D3DXVECTOR3(0, 0, 0), PI / 2 * static_cast<float>(i) / 10.0f);
            frame(&owner);
        }
        EXPECT_GT(brightness_at(c.lit.x, c.lit.z), 100);
        EXPECT_LT(brightness_at(c.dark.x, c.dark.z), 15);
        EXPECT_LT(brightness_at(-3, 0), 15) << "never behind it";
    }
}
