// The mesh tool's scene drawn for real on the OpenGL device under Xvfb, the
// way a level runs its frames: a second of game time on a fake clock, lit by
// two lights of the level light grid. The screenshot is checked where the
// hand-computed world positions of the objects project. Tolerant checks.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "effects/level_lights.h"
#include "foundation/file_desc.h"
#include "graphics/camera.h"
#include "graphics/marker.h"
#include "graphics/mesh_manager.h"
#include "graphics/obj_collection.h"
#include "graphics/obj_ground.h"
#include "graphics/render_list.h"
#include "mesh_draw_fixture.h"
#include "platform/d3dx_math.h"
#include "platform/image_codec.h"
#include "platform/test_window.h"
#include "scene_fixture.h"
#include "support/fake_clock.h"
#include "support/maths_expect.h"
#include "support/pixel_check.h"

using namespace kt_test;
using platform::create_test_window;
using platform::destroy_test_window;

namespace {

constexpr int WIDTH = 160, HEIGHT = 120;
constexpr float PI = 3.1415927f;
constexpr double FRAME = 0.02;

bool is_colour(const RGB& c, int r, int g, int b)
{
    // A lit object: its own channels bright, the others dark.
    auto channel = [](int got, int want) { return want ? got > 150 : got < 70; };
    return channel(c.r, r) && channel(c.g, g) && channel(c.b, b);
}

std::string text(const RGB& c)
{
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

class SCENE_PIXEL_TEST : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ensure_display());
        window = create_test_window(WIDTH, HEIGHT);
        ASSERT_NE(window, nullptr);
        r->create(window, "NoSuchSettings.ini");
        ASSERT_NE(r->get_device(), nullptr);
        make_mesh_pool();
        ASSERT_TRUE(write_tool_scene(folder.dir));
        load_scene();
        ASSERT_NE(scene, nullptr);

        // Straight down from 30 above the origin, +x to the right, +z up the screen.
        D3DXMATRIX m;
        D3DXMatrixIdentity(&m);
        m._22 = 0, m._23 = 1;   // y axis (up) := +z
        m._32 = -1, m._33 = 0;  // z axis (look) := -y
        m._42 = 30;
        camera.init(nullptr, 0, 30, 0, 1.0f, 200.0f);
        camera.set_matrix(&m);
        camera.activate();
        // The device shows more than the camera culls to (60 degrees, not 45),
        // so the screenshot shows what culling leaves out.
        D3DXMatrixPerspectiveFovLH(&projection, PI / 3, CAMERA::ASPECT, 1.0f, 200.0f);
        r->set_projection(&projection);
        view = *camera.get_view();

        LEVELLIGHTS* grid = LEVELLIGHTS::get_instance();
        grid->init_grid(1e20f, 1e20f, 1e20f, 1, 1, 1);
        grid->get_ambient()->set(0.3f, 0.3f, 0.3f);
        const float white[3] = {1, 1, 1};
        left.setup(white, nullptr, nullptr, &left_at, 0.0f, 0.0f, 100.0f);
        right.setup(white, nullptr, nullptr, &right_at, 0.0f, 0.0f, 100.0f);
        clock.settle(FRAME);
        scene->reset();
    }
    void TearDown() override
    {
        scene.reset();
        RENDER_LIST::get_instance()->clear();
        LEVELLIGHTS::get_instance()->next_frame();
        LEVELLIGHTS::get_instance()->get_ambient()->set(1, 1, 1);
        r->set_camera(nullptr);
        MESH_MANAGER::get_instance()->clear();
        r->destroy();
        if (window) destroy_test_window(window);
    }
    void load_scene()
    {
        FILE_DESC f;
        ASSERT_TRUE(f.open_read("Scene.DSC"));
        char keyword[FILE_DESC::NAME_LENGTH];
        ASSERT_TRUE(f.read_section(keyword));
        OBJ3D_BASE* obj = OBJ_COLLECTION::load_object(&f, keyword, &folder.paths);
        ASSERT_TRUE(obj && obj->get_type() == OBJ3D_BASE::TYPE_COLLECTION);
        scene.reset(static_cast<OBJ_COLLECTION*>(obj));
    }
    // One frame of the level: the lights into the grid, the scene updated and
    // queued, the list drawn; presented unless the test reads this frame.
    void frame(bool present = true)
    {
        LEVELLIGHTS* grid = LEVELLIGHTS::get_instance();
        grid->next_frame();
        grid->insert_light(&left, &left_at);
        grid->insert_light(&right, &right_at);
        grid->apply_ambient();
        ASSERT_TRUE(r->begin_scene());
        r->clear_target(0xFF000000);
        r->clear_zbuffer_stencil();
        scene->update(nullptr);
        RENDER_LIST::get_instance()->render_sorted();
        r->end_scene();
        if (present) {
            clock.advance(FRAME);
            r->present(0);
        }
    }
    // The back-buffer pixel where a world point projects.
    RGB at(float x, float y, float z)
    {
        D3DXMATRIX vp;
        D3DXMatrixMultiply(&vp, &view, &projection);
        D3DXVECTOR3 p(x, y, z), ndc;
        D3DXVec3TransformCoord(&ndc, &p, &vp);
        const int px = static_cast<int>(std::lround((ndc.x + 1) * 0.5f * r->get_width()));
        const int py = static_cast<int>(std::lround((1 - ndc.y) * 0.5f * r->get_height()));
        return read_pixel(r->get_device(), px, py);
    }
    // The tile colour of ground cell (column, row), lit or not: its hue.
    void expect_tile(int column, int row)
    {
        const float x = -15.0f + 10.0f * column, z = 5.0f - 10.0f * row;
        const RGB got = at(x, 0, z);
        // Tile 4 row + column of the 4 x 2 atlas the tool wrote.
        platform::IMAGE atlas;
        ASSERT_TRUE(platform::decode_image_file("Tex/SceneAtlas.bmp", &atlas));
        const int tx = (column * 2 + 1) * atlas.width / 8, ty = (row * 2 + 1) * atlas.height / 4;
        const uint32_t want = atlas.pixels[static_cast<size_t>(ty * atlas.width + tx)];
        const int wr = (want >> 16) & 0xFF, wg = (want >> 8) & 0xFF, wb = want & 0xFF;
        const int top = std::max(got.r, std::max(got.g, got.b));
        const int wtop = std::max(wr, std::max(wg, wb));
        ASSERT_GT(top, 15) << "cell " << column << "," << row << ": " << text(got);
        EXPECT_LE(top, wtop + 10) << "a tile is never brighter than its texture: " << text(got);
        // Lit more or less, each channel keeps its share of the brightest one.
        const int got_rgb[3] = {got.r, got.g, got.b}, want_rgb[3] = {wr, wg, wb};
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(double(got_rgb[i]) / top, double(want_rgb[i]) / wtop, 0.25)
                << "cell " << column << "," << row << ": " << text(got);
        }
    }

    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    HWND window = nullptr;
    MESH_DATA_FOLDER folder{"scenepixels"};
    std::unique_ptr<OBJ_COLLECTION> scene;
    CAMERA camera;
    D3DXMATRIX view, projection;
    LIGHTS::POINT left, right;
    const D3DXVECTOR3 left_at{-10, 15, 0}, right_at{10, 15, 0};
    FAKE_CLOCK clock{r->get_frametimer()};
};

}  // namespace

TEST_F(SCENE_PIXEL_TEST, ASecondOfGameTimeShowsEveryObjectWhereItsWorldMatrixPutsIt)
{
    // 50 frames of 0.02 s: the spinner has turned 90 degrees about y, the glider
    // has gone 2 units along +x.
    for (int i = 0; i < 49; ++i) frame();
    frame(false);

    // The spinner at (-4, 1, 0) turned by 90 degrees: a point (x, y, z) of it
    // lies at (-4 + z, 1 + y, -x).
    MARKER* spot = scene->find_marker("Spot");
    ASSERT_NE(spot, nullptr);
    const D3DXMATRIX* w = spot->get_world_matrix();
    EXPECT_TRUE(vec3_near(D3DXVECTOR3(w->_41, w->_42, w->_43), D3DXVECTOR3(-2, 1, 0), 0.02f));
    EXPECT_TRUE(vec3_near(D3DXVECTOR3(w->_11, w->_12, w->_13), D3DXVECTOR3(0, 0, -1), 0.01f)) << "its x axis turned";

    // The top faces (y = 2) of the boxes and the wing (y = 1).
    const RGB red = at(-4, 2, -2), red_before = at(-2, 2, 0);
    EXPECT_TRUE(is_colour(red, 1, 0, 0)) << "the red box, turned: " << text(red);
    EXPECT_FALSE(is_colour(red_before, 1, 0, 0)) << "where it stood: " << text(red_before);
    const RGB green = at(4, 1, 0);
    EXPECT_TRUE(is_colour(green, 0, 1, 0)) << "the tweened wing: " << text(green);
    const RGB blue = at(-2, 2, 6), blue_before = at(-4.5f, 2, 6);
    EXPECT_TRUE(is_colour(blue, 0, 0, 1)) << "the glider's box, 2 units on: " << text(blue);
    EXPECT_FALSE(is_colour(blue_before, 0, 0, 1)) << "where it started: " << text(blue_before);
    const RGB yellow = at(4, 2, -6);
    EXPECT_TRUE(is_colour(yellow, 1, 1, 0)) << "the crate: " << text(yellow);

    // The ground cells away from the objects show their tiles.
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 4; ++column) expect_tile(column, row);
    }
}

TEST_F(SCENE_PIXEL_TEST, ABoxMovedOutOfTheCamerasViewLeavesItsPlaceEmptyUnlessItAlwaysDraws)
{
    OBJ3D_BASE* crate = scene->find_simple("Crate");
    ASSERT_NE(crate, nullptr);
    // x 18..20: outside what the camera sees (the 45-degree view reaches x 15.5
    // at the crate's top), inside what the device shows.
    D3DXMatrixTranslation(crate->get_local_matrix(), 19, 1, 0);
    frame(false);
    const RGB culled = at(19, 2, 0);
    EXPECT_FALSE(is_colour(culled, 1, 1, 0)) << "culled: " << text(culled);
    EXPECT_FALSE(is_colour(at(4, 2, -6), 1, 1, 0)) << "nothing left where it was";
    crate->set_always_draw(TRUE);
    frame(false);
    const RGB drawn = at(19, 2, 0);
    EXPECT_TRUE(is_colour(drawn, 1, 1, 0)) << "always drawn: " << text(drawn);
}
