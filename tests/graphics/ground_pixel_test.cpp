// A tiled ground drawn for real on the OpenGL device under Xvfb, through its
// render job and the camera's view test: each cell shows its own atlas tile in
// its own place. Tolerant checks at the middle of each cell.
#include <gtest/gtest.h>

#include "effects/level_lights.h"
#include "graphics/camera.h"
#include "graphics/obj_ground.h"
#include "graphics/render_list.h"
#include "ground_fixture.h"
#include "mesh_draw_fixture.h"
#include "platform/d3dx_math.h"
#include "platform/test_window.h"
#include "support/pixel_check.h"

using namespace kt_test;

namespace {

constexpr int WIDTH = 64;   // 4:3, as the camera draws
constexpr int HEIGHT = 48;

class GROUND_PIXEL_TEST : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ensure_display());
        window = platform::create_test_window(WIDTH, HEIGHT);
        ASSERT_NE(window, nullptr);
        r->create(window, "NoSuchSettings.ini");
        ASSERT_NE(r->get_device(), nullptr);
        make_mesh_pool();
        r->set_default_states();
    }
    void TearDown() override
    {
        r->set_camera(nullptr);
        RENDER_LIST::get_instance()->clear();
        r->destroy();
        if (window) platform::destroy_test_window(window);
    }

    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    HWND window = nullptr;
    MESH_DATA_FOLDER folder{"groundpixels"};
};

bool is(const RGB& c, int r, int g, int b)
{
    auto near = [](int got, int want) { return want ? got > 180 : got < 60; };
    return near(c.r, r) && near(c.g, g) && near(c.b, b);
}

}  // namespace

TEST_F(GROUND_PIXEL_TEST, EachCellShowsItsOwnTileInItsOwnPlace)
{
    // Atlas tiles: 0 red, 1 green (top row), 2 blue, 3 yellow (bottom row).
    write_atlas("Tex/atlas.bmp", 2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00});
    // 2 x 2 quads of 10 in blocks of one quad; no cell shows the tile of its place.
    GROUND_FILE_DATA data;
    make_ground(&data, "atlas.bmp", 2, 2, 1, 10.0f, {3, 0, 2, 1}, 2, 2);
    ASSERT_TRUE(data.save("Meshes\\Tiles.GND"));
    OBJ_GROUND ground;
    ASSERT_TRUE(ground.load_ground("Tiles.GND", &folder.paths, nullptr)) << folder.log_text();

    // 30 above the origin looking down, +z up the screen, as the game's camera.
    CAMERA camera;
    camera.init(nullptr, 0, 0, 0, 1.0f, 100.0f);
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    m._22 = 0, m._23 = 1;
    m._32 = -1, m._33 = 0;
    m._42 = 30;
    camera.set_matrix(&m);
    camera.activate();
    LEVELLIGHTS::get_instance()->get_ambient()->set(1, 1, 1);
    LEVELLIGHTS::get_instance()->apply_ambient();

    r->clear_target(0xFF000000);
    r->clear_zbuffer_stencil();
    ASSERT_TRUE(r->begin_scene());
    ground.update(nullptr);
    RENDER_LIST::get_instance()->render_sorted();
    r->end_scene();

    // At distance 30 the screen spans x +-16.6 and z +-12.4; cell centres lie at +-5.
    const RGB upper_left = read_pixel(r->get_device(), 22, 14);   // cell (0, 0): x < 0, z > 0
    const RGB upper_right = read_pixel(r->get_device(), 41, 14);  // cell (1, 0)
    const RGB lower_left = read_pixel(r->get_device(), 22, 33);   // cell (0, 1)
    const RGB lower_right = read_pixel(r->get_device(), 41, 33);  // cell (1, 1)
    const RGB beside = read_pixel(r->get_device(), 3, 24);        // x = -15: off the ground
    EXPECT_TRUE(is(upper_left, 1, 1, 0)) << upper_left.r << " " << upper_left.g << " " << upper_left.b;
    EXPECT_TRUE(is(upper_right, 1, 0, 0)) << upper_right.r << " " << upper_right.g << " " << upper_right.b;
    EXPECT_TRUE(is(lower_left, 0, 0, 1)) << lower_left.r << " " << lower_left.g << " " << lower_left.b;
    EXPECT_TRUE(is(lower_right, 0, 1, 0)) << lower_right.r << " " << lower_right.g << " " << lower_right.b;
    EXPECT_TRUE(is(beside, 0, 0, 0)) << beside.r << " " << beside.g << " " << beside.b;
}
