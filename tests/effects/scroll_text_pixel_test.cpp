// The scroll text drawn for real on the OpenGL device under Xvfb by a stand-in
// owner on the fake clock: white lines over a dark blue window fade in above the
// bottom edge and out below the top edge, nothing of a line crossing an edge
// shows outside the window, and a window fixed to the camera stays put on screen
// and is drawn over what stands in front of it. Tolerant checks at pixels found
// by projecting window points with the camera.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "effects/font3d.h"
#include "effects/mini_sprite.h"
#include "effects/scroll_text.h"
#include "foundation/log_file.h"
#include "graphics/camera.h"
#include "graphics/render_list.h"
#include "graphics/renderer_fixture.h"
#include "platform/d3dx_math.h"
#include "platform/file_system.h"
#include "platform/image_codec.h"
#include "platform/test_window.h"
#include "action_owner_fixture.h"
#include "scroll_text_fixture.h"
#include "support/fake_clock.h"
#include "support/pixel_check.h"
#include "support/test_support.h"

using namespace kt_test;

namespace {

constexpr int W = 256, H = 192;  // 4:3, as the camera projects

// A render job that runs what the test gives it.
struct JOB : RENDER_LIST::RENDER_JOB {
    std::function<void()> draw;
    explicit JOB(std::function<void()> d) : draw(std::move(d)) {}
    void render() override { draw(); }
};

class SCROLL_TEXT_PIXELS : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ensure_display());
        dir = make_temp_folder("scroll_pixels");
        cwd = std::make_unique<SCOPED_CWD>(dir);
        platform::fs_make_folder("Tex");
        platform::fs_make_folder("Other");
        LOGFILE::redirect_for_tests((dir + "/log.txt").c_str());
        paths.set_roots("", "");
        paths.init_sub_folders();
        window = platform::create_test_window(W, H);
        ASSERT_NE(window, nullptr);
        r->create(window, "NoSuchSettings.ini");
        ASSERT_NE(r->get_device(), nullptr);
        TEXTURELOAD_MANIPULATOR* settings = r->get_textureload_manipulator();
        settings->format_opaque = platform::FMT_X8R8G8B8;
        settings->format_alpha = platform::FMT_A8R8G8B8;
        settings->mipmaps = FALSE;
        make_startup_pool();
        clock = std::make_unique<FAKE_CLOCK>(r->get_frametimer());
        clock->settle(0.02);
        camera.init(nullptr, 0, 0, 0, 0.1f, 100.0f);  // at the origin, looking along +z
        camera.activate();
        write_image("panel.bmp", 0xFF000080);
        write_white_font();
        write_file(dir + "/Other/credits.txt", credit_lines(40, 6));
    }
    void TearDown() override
    {
        owner.actions.clear();
        FONT3D_MNGR::get_instance()->clear();
        RENDER_LIST::get_instance()->clear();
        r->set_camera(nullptr);
        r->destroy();
        if (window) platform::destroy_test_window(window);
        clock.reset();
        cwd.reset();
    }
    ACTION::AC_SCROLLTEXT* load(const SCROLL_KEYS& keys)
    {
        owner.load(dir, keys.block(), &paths);
        owner.start();
        return owner.get<ACTION::AC_SCROLLTEXT>("credits");
    }
    static void write_image(const char* name, uint32_t argb)
    {
        platform::IMAGE image;
        image.resize(8, 8, argb);
        ASSERT_TRUE(platform::write_bmp_image((std::string("Tex\\") + name).c_str(), image));
    }
    // One frame on black: the owner's update queues the scroll text (and `extra`
    // is queued beside it); read the pixels before the next advance().
    void draw_frame(RENDER_LIST::RENDER_JOB* extra = nullptr)
    {
        r->get_device()->clear(0, nullptr, platform::CLEAR_TARGET | platform::CLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        ASSERT_TRUE(r->begin_scene());
        owner.update();
        if (extra) RENDER_LIST::get_instance()->add_job(extra);
        RENDER_LIST::get_instance()->render();
        r->end_scene();
    }
    void advance()
    {
        clock->frame(0.02);
        r->present(0);
    }
    // The pixel under a world point.
    RGB at_world(const D3DXVECTOR3& p)
    {
        D3DXVECTOR3 view, ndc;
        D3DXVec3TransformCoord(&view, &p, camera.get_view());
        D3DXVec3TransformCoord(&ndc, &view, camera.get_projection());
        const int x = static_cast<int>(std::lround((ndc.x + 1.0f) * 0.5f * W));
        const int y = static_cast<int>(std::lround((1.0f - ndc.y) * 0.5f * H));
        return read_pixel(r->get_device(), x, y);
    }
    // The pixel `rows` screen rows below (negative: above) a world point.
    RGB below_world(const D3DXVECTOR3& p, int rows)
    {
        D3DXVECTOR3 view, ndc;
        D3DXVec3TransformCoord(&view, &p, camera.get_view());
        D3DXVec3TransformCoord(&ndc, &view, camera.get_projection());
        const int x = static_cast<int>(std::lround((ndc.x + 1.0f) * 0.5f * W));
        const int y = static_cast<int>(std::lround((1.0f - ndc.y) * 0.5f * H));
        return read_pixel(r->get_device(), x, y + rows);
    }

    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    HWND window = nullptr;
    std::string dir;
    std::unique_ptr<SCOPED_CWD> cwd;
    PATH_INTERFACE paths;
    std::unique_ptr<FAKE_CLOCK> clock;
    CAMERA camera;
    ACTION_OWNER owner;
};

}  // namespace

TEST_F(SCROLL_TEXT_PIXELS, TheLinesFadeOutBelowTheTopEdgeAndInAboveTheBottomEdge)
{
    // A window 2 square at z 5 (y from 1 down to -1), standing still, filled with
    // lines of white cells that touch each other: alpha is all one sees.
    SCROLL_KEYS keys;
    keys.offset = "0 0 5";
    keys.velocity = "0";
    keys.colour = "255 255 255";
    ASSERT_NE(load(keys), nullptr);
    draw_frame();

    const float x = -0.6f;  // inside the lines, which end at x = 0.5
    const struct {
        float depth;  // below the top edge
        int red;      // 255 x alpha over the window's blue
        const char* where;
    } rows[] = {
        {0.125f, 64, "a quarter into the top band"},
        {0.25f, 128, "half way through the top band"},
        {0.75f, 255, "between the bands"},
        {1.25f, 255, "between the bands"},
        {1.75f, 128, "half way through the bottom band"},
        {1.875f, 64, "a quarter from the bottom edge"},
    };
    for (const auto& row : rows) {
        const RGB seen = at_world(D3DXVECTOR3(x, 1.0f - row.depth, 5));
        EXPECT_NEAR(seen.r, row.red, 24) << row.where << " (" << row.depth << ")";
        EXPECT_NEAR(seen.g, row.red, 24) << row.where;
        EXPECT_GE(seen.b, 110) << row.where << ": over the window";
    }
    // The window alone beside the lines; black around it.
    const RGB window_only = at_world(D3DXVECTOR3(0.75f, 0, 5));
    EXPECT_LT(window_only.r, 20);
    EXPECT_NEAR(window_only.b, 128, 20);
    for (const D3DXVECTOR3& outside : {D3DXVECTOR3(x, 1.15f, 5), D3DXVECTOR3(x, -1.15f, 5), D3DXVECTOR3(1.15f, 0, 5)}) {
        const RGB seen = at_world(outside);
        EXPECT_LT(seen.r + seen.g + seen.b, 30) << outside.x << " " << outside.y;
    }
}

TEST_F(SCROLL_TEXT_PIXELS, NothingOfALineCrossingAnEdgeShowsOutsideTheWindow)
{
    // Lines 0.25 high, shifted by half a line, so one crosses the top edge and
    // one the bottom edge; fades so short that both are bright right up to the
    // edges, and would show beyond them if nothing cut them there.
    SCROLL_KEYS keys;
    keys.offset = "0 0 3";
    keys.velocity = "6.25";  // 0.125 in the first frame of 0.02 s
    keys.fades = "0.001 0.001";
    keys.colour = "255 255 255";
    ACTION::AC_SCROLLTEXT* text = load(keys);
    ASSERT_NE(text, nullptr);
    draw_frame();
    ASSERT_NEAR(text->get_scroll_position(), 0.125f, 1e-4f);

    const float x = -0.6f;
    const D3DXVECTOR3 top(x, 1, 3), bottom(x, -1, 3);
    for (int rows : {2, 4, 6}) {
        EXPECT_LT(below_world(top, -rows).r, 16) << rows << " rows above the top edge";
        EXPECT_LT(below_world(bottom, rows).r, 16) << rows << " rows below the bottom edge";
    }
    // Inside, the crossing lines show their lower half at the top and their upper
    // half at the bottom.
    EXPECT_GT(below_world(top, 4).r, 120);
    EXPECT_GT(below_world(bottom, -4).r, 120);
}

TEST_F(SCROLL_TEXT_PIXELS, AWindowFixedToTheCameraStaysPutOnScreenAndIsDrawnOverWhatStandsBeforeIt)
{
    SCROLL_KEYS keys;
    keys.offset = "0 0 5";  // in the camera's space
    keys.move_with_camera = "Yes";
    keys.velocity = "0";
    keys.colour = "255 255 255";
    ACTION::AC_SCROLLTEXT* text = load(keys);
    ASSERT_NE(text, nullptr);
    text->set_move_with_camera(TRUE);

    // An opaque red square at z 3, between the camera and the window.
    write_image("red.bmp", 0xFFFF0000);
    OTHER_FX::MINISPRITE::DESC blocker;
    blocker.init_default("red.bmp", &paths);
    blocker.offset = D3DXVECTOR3(0, 0, 3);
    blocker.x_edge = D3DXVECTOR3(0.4f, 0, 0);
    blocker.y_edge = D3DXVECTOR3(0, 0.4f, 0);
    JOB blocker_job([&] {
        RENDERSTATES opaque;
        opaque.set(RENDERSTATES::LIGHTING, FALSE);
        opaque.apply();
        r->set_world_identity();
        OTHER_FX::MINISPRITE::DESC::render(&blocker);
    });

    // Points of the window in the camera's space: inside the lines, beside them,
    // in the bottom band, and outside.
    const D3DXVECTOR3 points[] = {D3DXVECTOR3(0, 0, 5), D3DXVECTOR3(0.6f, 0, 5), D3DXVECTOR3(-0.6f, -0.75f, 5),
                                  D3DXVECTOR3(-0.6f, 1.15f, 5)};
    auto look = [&](RGB* seen) {
        for (int i = 0; i < 4; ++i) {
            D3DXVECTOR3 world;
            D3DXVec3TransformCoord(&world, &points[i], camera.get_matrix());
            seen[i] = at_world(world);
        }
    };
    draw_frame(&blocker_job);
    RGB first[4];
    look(first);
    EXPECT_GT(first[0].g, 200) << "the text, not the red square in front of it";
    EXPECT_GT(first[1].b, 100) << "the window, not the red square";
    EXPECT_LT(first[1].r, 30);
    advance();

    // The camera moves and turns away from the square; the window goes with it.
    D3DXMATRIX turn, move, placed;
    D3DXMatrixRotationY(&turn, 0.4f);
    D3DXMatrixTranslation(&move, 20, 2, -3);
    D3DXMatrixMultiply(&placed, &turn, &move);
    camera.set_matrix(&placed);
    camera.activate();
    draw_frame(&blocker_job);
    RGB second[4];
    look(second);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(second[i].r, first[i].r, 12) << "point " << i;
        EXPECT_NEAR(second[i].g, first[i].g, 12) << "point " << i;
        EXPECT_NEAR(second[i].b, first[i].b, 12) << "point " << i;
    }
}
