// The camera, the render list and the render states through the renderer, on
// the recording fake device.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_renderer_fixture.h"
#include "foundation/system_helpers.h"
#include "graphics/camera.h"
#include "graphics/camera_mover.h"
#include "graphics/render_list.h"
#include "graphics/render_states.h"
#include "platform/system_window.h"
#include "support/maths_expect.h"

using platform::FAKE_OP;
using kt_test::vec3_near;

namespace {

using JOB = RENDER_LIST::RENDER_JOB;

// Checks how the camera, the render list and the render states drive the device, by reading back
// the calls and transforms held by the fake. Each test starts with an empty log on a created
// renderer and reaches the render list through its singleton. Cameras and jobs are locals whose
// addresses are handed to the renderer and the list, so TearDown detaches them before the base
// fixture shuts down. The state helpers turn the raw log into pairs and counts, which lets a test
// check redundant or missing switches as well as final values.
class VIEW_ON_DEVICE : public kt_test::FAKE_RENDERER_TEST {
protected:
    void SetUp() override
    {
        FAKE_RENDERER_TEST::SetUp();
        create("");
        sys.clear_calls();
    }
    void TearDown() override
    {
        // The test's local cameras and jobs are already destroyed when this runs. The renderer and
        // the list must drop their pointers before anything else uses them.
        renderer->set_camera(nullptr);
        RENDER_LIST::get_instance()->clear();
        FAKE_RENDERER_TEST::TearDown();
    }
    // The logged render-state calls as (state, value) pairs.
    std::vector<std::pair<DWORD, DWORD>> state_calls() const
    {
        std::vector<std::pair<DWORD, DWORD>> out;
        for (const platform::FAKE_CALL& c : sys.calls_of(FAKE_OP::SET_RENDER_STATE)) out.emplace_back(c.args[0], c.args[1]);
        return out;
    }
    // Counts calls, not changes of value, so setting the state to what it already was counts too.
    size_t alpha_blend_switches() const
    {
        size_t n = 0;
        for (const auto& [state, value] : state_calls()) n += state == platform::RS_ALPHABLENDENABLE;
        return n;
    }
    D3DXMATRIX device_transform(DWORD type)
    {
        D3DXMATRIX m;
        D3DXMatrixIdentity(&m);
        renderer->get_device()->get_transform(type, &m);
        return m;
    }
};

// A job that notes whether the alpha states matched its kind when it was drawn.
struct CHECKING_JOB : JOB {
    // Both pointers start null and must be set before the job is rendered. All jobs of a run share
    // one mismatch counter.
    D3D_RENDERER* r = nullptr;
    int* mismatches = nullptr;
    CHECKING_JOB(int layer_, BOOL transparent_, float depth_)
    {
        layer = layer_;
        transparent = transparent_;
        depth = depth_;
    }
    void render() override
    {
        // The start value 7 is neither 0 nor 1, so a state that could not be read counts as a
        // mismatch instead of passing by chance.
        DWORD blend = 7, test_on = 7;
        r->get_render_state(platform::RS_ALPHABLENDENABLE, &blend);
        r->get_render_state(platform::RS_ALPHATESTENABLE, &test_on);
        if (blend != static_cast<DWORD>(transparent) || test_on != static_cast<DWORD>(transparent)) ++*mismatches;
    }
};

}  // namespace

// The sorted run goes by layer, with the opaque jobs of a layer before its transparent ones. The
// states are switched off once at the start and then only where the kind changes.
TEST_F(VIEW_ON_DEVICE, AlphaStatesSwitchOnlyWhereTheKindChangesInTheSortedRun)
{
    struct CASE {
        const char* scene;
        std::vector<CHECKING_JOB> jobs;
        size_t switches;  // alpha-blend calls, the initial switch-off included
    };
    // The first scene sorts to opaque, transparent in layer 0 and opaque, transparent in layer 1:
    // one initial switch-off and three changes make 4. With only transparent jobs there is the
    // initial off and one on, which makes 2.
    std::vector<CASE> cases = {
        {"two layers, both kinds", {{0, FALSE, 5}, {0, TRUE, 9}, {1, TRUE, 2}, {0, FALSE, 1}, {1, FALSE, 7}, {0, TRUE, 3}}, 4},
        {"opaque only", {{0, FALSE, 5}, {3, FALSE, 1}, {1, FALSE, 2}}, 1},
        {"transparent only", {{0, TRUE, 5}, {3, TRUE, 1}, {1, TRUE, 2}}, 2},
        {"kinds alternate by layer", {{0, TRUE, 1}, {1, FALSE, 1}, {2, TRUE, 1}}, 4},
        {"nothing queued", {}, 1},
    };
    for (CASE& c : cases) {
        sys.clear_calls();
        int mismatches = 0;
        for (CHECKING_JOB& j : c.jobs) {
            j.r = renderer;
            j.mismatches = &mismatches;
            // The list gets the address of a vector element, so the vector must not grow until the
            // list has been rendered.
            RENDER_LIST::get_instance()->add_job(&j);
        }
        // Rendering also empties the list. Otherwise the jobs of one scene would add switches to
        // the next, and the empty scene would not end at 1.
        RENDER_LIST::get_instance()->render_sorted();
        EXPECT_EQ(mismatches, 0) << c.scene;
        EXPECT_EQ(alpha_blend_switches(), c.switches) << c.scene;
        // Each switch sets blending and alpha testing together, so there are two calls for each
        // and no other state is touched.
        EXPECT_EQ(sys.count_of(FAKE_OP::SET_RENDER_STATE), 2 * c.switches) << c.scene;
    }
}

TEST_F(VIEW_ON_DEVICE, TwoPassesSwitchAlphaOffForOpaqueAndOnForTransparent)
{
    RENDER_LIST* list = RENDER_LIST::get_instance();
    list->render();
    using P = std::pair<DWORD, DWORD>;
    // Nothing queued: the opaque pass touches nothing, the transparent pass still switches on.
    EXPECT_EQ(state_calls(), (std::vector<P>{{platform::RS_ALPHABLENDENABLE, 1}, {platform::RS_ALPHATESTENABLE, 1}}));

    sys.clear_calls();
    int mismatches = 0;
    // The layers are mixed on purpose. This path draws all opaque jobs first whatever their layer,
    // so two switches are enough, while the layer order of render_sorted() would need three for
    // the same jobs.
    std::vector<CHECKING_JOB> jobs = {{2, FALSE, 4}, {0, TRUE, 3}, {1, FALSE, 9}, {0, TRUE, 8}};
    for (CHECKING_JOB& j : jobs) {
        j.r = renderer;
        j.mismatches = &mismatches;
        list->add_job(&j);
    }
    list->render();
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(state_calls(), (std::vector<P>{{platform::RS_ALPHABLENDENABLE, 0},
                                             {platform::RS_ALPHATESTENABLE, 0},
                                             {platform::RS_ALPHABLENDENABLE, 1},
                                             {platform::RS_ALPHATESTENABLE, 1}}));
}

// Depth test, depth write and lighting are sent on each apply, in that order. The blend factors
// follow only for a transparent set, so an opaque one leaves the device's factors as they were.
TEST_F(VIEW_ON_DEVICE, RenderStatesApplyDepthLightingAndOnlyWantedBlendFactors)
{
    using P = std::pair<DWORD, DWORD>;
    RENDERSTATES opaque;
    opaque.apply();
    EXPECT_EQ(state_calls(), (std::vector<P>{{platform::RS_ZENABLE, platform::ZB_USEW},
                                             {platform::RS_ZWRITEENABLE, 1},
                                             {platform::RS_LIGHTING, 1}}));
    sys.clear_calls();
    RENDERSTATES glow;
    glow.set_transparent();
    glow.set(RENDERSTATES::Z_TEST, FALSE);
    glow.src_blend = platform::BLEND_ONE;
    glow.dest_blend = platform::BLEND_ONE;
    glow.apply();
    EXPECT_EQ(state_calls(), (std::vector<P>{{platform::RS_ZENABLE, platform::ZB_FALSE},
                                             {platform::RS_ZWRITEENABLE, 0},
                                             {platform::RS_LIGHTING, 0},
                                             {platform::RS_SRCBLEND, platform::BLEND_ONE},
                                             {platform::RS_DESTBLEND, platform::BLEND_ONE}}));
}

// Only the active camera writes to the device. Changing its clip range updates the projection at
// once, while the same change on another camera causes no call.
TEST_F(VIEW_ON_DEVICE, ActivationGivesTheDeviceViewAndProjection)
{
    CAMERA cam, other;
    cam.init(nullptr, 1, 2, 3, 0.5f, 200.0f);
    other.init(nullptr, 0, 0, 0, 0.1f, 100.0f);
    EXPECT_EQ(sys.count_of(FAKE_OP::SET_TRANSFORM), 0u) << "an inactive camera leaves the device alone";
    cam.activate();
    EXPECT_EQ(renderer->get_camera(), &cam);
    EXPECT_TRUE(kt_test::matrix_near(device_transform(platform::TS_VIEW), *cam.get_view()));
    EXPECT_TRUE(kt_test::matrix_near(device_transform(platform::TS_PROJECTION), *cam.get_projection()));

    cam.set_clip(0, 800);
    EXPECT_TRUE(kt_test::matrix_near(device_transform(platform::TS_PROJECTION), *cam.get_projection()));
    const size_t before = sys.count_of(FAKE_OP::SET_TRANSFORM);
    other.set_clip(1, 5);
    EXPECT_EQ(sys.count_of(FAKE_OP::SET_TRANSFORM), before);

    // After a reset the renderer gives the fresh device the camera again.
    renderer->get_device()->inject_device_loss(platform::ERR_DEVICENOTRESET);
    sys.clear_calls();
    // The call that recovers the device returns false, so nothing is drawn in that frame. By then
    // the view and the projection have already been sent again, hence at least two transforms.
    EXPECT_FALSE(renderer->begin_scene());
    EXPECT_GE(sys.count_of(FAKE_OP::SET_TRANSFORM), 2u);
    EXPECT_TRUE(kt_test::matrix_near(device_transform(platform::TS_PROJECTION), *cam.get_projection()));
}

TEST_F(VIEW_ON_DEVICE, DepthIsTheSquaredDistanceFromTheActiveCamera)
{
    // The negative start depth shows that the call really writes 0 when there is no camera,
    // instead of leaving the field alone.
    CHECKING_JOB job(0, FALSE, -5.0f);
    const D3DXVECTOR3 pos(4, 6, 3);
    job.calc_depth(&pos);
    EXPECT_EQ(job.depth, 0.0f) << "no active camera";
    CAMERA cam;
    cam.init(nullptr, 1, 2, 3, 0.1f, 100.0f);
    cam.activate();
    job.calc_depth(&pos);
    // The offset from the camera is (3, 4, 0), giving 9 + 16 = 25. No root is taken, since squared
    // distances sort in the same order.
    EXPECT_EQ(job.depth, 25.0f);
}

TEST_F(VIEW_ON_DEVICE, ScreenCornersLieOnePixelOutsideTheBackBuffer)
{
    // A full-screen mode the adapter does not list runs at 640 x 480.
    create("[Grafics]\nWindowed=No\n");
    ASSERT_EQ(renderer->get_width(), 640);
    // The sentinel 7 shows that without an active camera the corners are left as they were. The
    // caller has to fill them beforehand if that can happen.
    D3DXVECTOR3 untouched(7, 7, 7), c[4] = {untouched, untouched, untouched, untouched};
    CAMERA::get_screen_corners(&c[0], &c[1], &c[2], &c[3]);
    EXPECT_EQ(c[0], untouched) << "no active camera";

    CAMERA cam;
    cam.init(nullptr, 0, 0, -10, 0.1f, 100.0f);
    cam.activate();
    CAMERA::get_screen_corners(&c[0], &c[1], &c[2], &c[3]);
    // The corners run top left, top right, bottom right, bottom left. Pixels go from 0 to 639 and
    // 0 to 479, so -1, 640 and 480 each lie one step outside.
    const float pixels[4][2] = {{-1, -1}, {640, -1}, {640, 480}, {-1, 480}};
    for (int i = 0; i < 4; ++i) {
        D3DXVECTOR3 want;
        cam.screen_to_world(&want, pixels[i][0], pixels[i][1], 640, 480);
        EXPECT_TRUE(vec3_near(c[i], want)) << "corner " << i;
    }
    // One pixel of 640 beyond the left edge of a view 4/3 * 0.91127 wide at 1.1.
    EXPECT_NEAR(c[0].x, -1.2150264f / 2 - 1.2150264f / 640, 1e-5f);
    RAY short_form, long_form;
    cam.get_pick_ray(&short_form, 100, 50);
    cam.get_pick_ray(&long_form, 100, 50, 640, 480);
    // The short form takes the size from the renderer, so it matches the long form only when that
    // is given the back buffer's 640 x 480.
    EXPECT_TRUE(vec3_near(short_form.direction, long_form.direction));
}

// present() measures the frame and moves the active camera with that time, so the timer is read
// after the call to get the value that was used. The view on the device has to follow in the same
// call.
TEST_F(VIEW_ON_DEVICE, PresentMovesTheActiveCameraByItsMover)
{
    CAMERA cam;
    CAMERA_MOVE_WALK mover;
    cam.init(&mover, 0, 0, 0, 0.1f, 100.0f);
    cam.activate();
    mover.key_down(CAMERA_MOVE_WALK::KEY_UP);
    renderer->present(0);
    const float frame_time = renderer->get_frametimer()->get_frame_time();
    // With a frame time near zero the position check would pass even if the camera had not moved.
    ASSERT_GT(frame_time, 0.001f);
    EXPECT_TRUE(vec3_near(cam.get_position(), D3DXVECTOR3(0, 0, CAMERA_MOVE_WALK::DEFAULT_SPEED * frame_time)));
    EXPECT_TRUE(vec3_near(*cam.get_velocity(), D3DXVECTOR3(0, 0, CAMERA_MOVE_WALK::DEFAULT_SPEED), 1e-4f));
    EXPECT_TRUE(kt_test::matrix_near(device_transform(platform::TS_VIEW), *cam.get_view()));
}

TEST_F(VIEW_ON_DEVICE, MouseLookTurnsByTheCursorOffsetAndPutsItBackInTheCentre)
{
    ASSERT_TRUE(kt_test::ensure_display());
    HWND window = platform::create_window("look", 0, 0, 1024, 768, WS_POPUP, nullptr, &platform::def_window_proc,
                                          nullptr);
    ASSERT_NE(window, nullptr);
    renderer->create(window, (folder + "/Game.ini").c_str());  // windowed: 1024 x 768 on the fake
    {
        CAMERA cam;
        CAMERA_MOVE_WALK mover;
        // The cursor is parked away from the centre so that finding it at 512, 384 proves that
        // init moved it there.
        set_cursor_pos(window, 3, 3);
        cam.init(&mover, 0, 0, 0, 0.1f, 100.0f);  // placing the camera centres the cursor
        int x = 0, y = 0;
        get_cursor_pos(window, &x, &y);
        EXPECT_EQ(x, 512);
        EXPECT_EQ(y, 384);

        // This has to come after init, which would put the cursor back. The offset from the centre
        // is then 40 to the right and 30 up.
        set_cursor_pos(window, 512 + 40, 384 - 30);
        mover.mouse_look();
        const float frame_time = renderer->get_frametimer()->get_frame_time();
        // The angle is 10 times the offset times the frame time. At 0.01 s, 40 pixels would turn
        // the yaw by 4 and -30 the pitch by -3.
        EXPECT_NEAR(mover.get_yaw(), 10.0f * 40 * frame_time, 1e-4f);
        EXPECT_NEAR(mover.get_pitch(), 10.0f * -30 * frame_time, 1e-4f);
        get_cursor_pos(window, &x, &y);
        EXPECT_EQ(x, 512);
        EXPECT_EQ(y, 384);
    }
    // The inner block has already ended the camera and mover. The renderer goes next and the
    // window last, because the device was created on that window.
    renderer->destroy();
    platform::destroy_window(window);
}
