// The demo meshes drawn for real through the engine under Xvfb, with the
// engine's default culling of counter-clockwise faces: the sky seen from inside,
// the desert ground from above, the helicopter standing on it. Tolerant checks
// at known pixels.
#include <gtest/gtest.h>

#include <string>

#include "demo_tree.h"
#include "effects/level_lights.h"
#include "foundation/log_file.h"
#include "graphics/d3d_renderer.h"
#include "graphics/mesh_manager.h"
#include "graphics/mesh_draw_fixture.h"
#include "meshes.h"
#include "pictures.h"
#include "platform/d3dx_math.h"
#include "platform/test_window.h"
#include "support/pixel_check.h"

namespace {

constexpr int SIZE = 128;
constexpr float PI = 3.1415927f;

class DEMO_RENDER_TEST : public ::testing::Test {
protected:
    void SetUp() override
    {
        LOGFILE::redirect_for_tests((root + "/LogFile.TxT").c_str());
        DEMO_TREE tree(root.c_str());
        demo_pictures::write_pictures(&tree);
        demo_meshes::write_meshes(&tree);
        ASSERT_TRUE(tree.is_sound());
        paths.set_roots((root + "/Data").c_str(), nullptr);
        ASSERT_TRUE(kt_test::ensure_display());
        window = platform::create_test_window(SIZE, SIZE);
        ASSERT_NE(window, nullptr);
        r->create(window, "NoSuchSettings.ini");
        ASSERT_NE(r->get_device(), nullptr);
        kt_test::make_mesh_pool();
        r->set_default_states();
        r->enable_lighting(TRUE);
        LEVELLIGHTS* grid = LEVELLIGHTS::get_instance();
        grid->get_ambient()->set(1, 1, 1);
        grid->apply_ambient();
    }
    void TearDown() override
    {
        MESH_MANAGER::get_instance()->clear();
        r->destroy();
        if (window) platform::destroy_test_window(window);
    }
    // A camera at `eye` looking at `at`, with the game's far clip of 200.
    void look(D3DXVECTOR3 eye, D3DXVECTOR3 at, D3DXVECTOR3 up)
    {
        D3DXMATRIX view, projection;
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMatrixPerspectiveFovLH(&projection, PI / 3, 1.0f, 0.5f, 200.0f);
        r->set_view(&view);
        r->set_projection(&projection);
    }
    void draw(const char* mesh, D3DXVECTOR3 at = D3DXVECTOR3(0, 0, 0))
    {
        MESH_BASE* m = MESH_MANAGER::get_instance()->get_mesh(mesh, &paths);
        ASSERT_NE(m, nullptr) << mesh;
        D3DXMATRIX world;
        D3DXMatrixTranslation(&world, at.x, at.y, at.z);
        r->set_world(&world);
        m->render(nullptr);
    }
    void begin()
    {
        r->get_device()->clear(0, nullptr, platform::CLEAR_TARGET | platform::CLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        ASSERT_EQ(r->get_device()->begin_scene(), S_OK);
        r->get_resource_manager()->begin_frame();
    }
    kt_test::RGB pixel(int x, int y) { return kt_test::read_pixel(r->get_device(), x, y); }

    std::string root = kt_test::make_temp_folder("demorender");
    PATH_INTERFACE paths;
    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    HWND window = nullptr;
};

TEST_F(DEMO_RENDER_TEST, TheSkyShowsFromInsideBlueAboveTheHorizonAndHazyBelow)
{
    look(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 1), D3DXVECTOR3(0, 1, 0));
    begin();
    for (int face = 0; face < demo_meshes::SKY_FACES; face++) {
        draw((std::string("Sky") + demo_meshes::sky_face_name(face) + ".MSH").c_str());
    }
    r->get_device()->end_scene();
    const kt_test::RGB above = pixel(SIZE * 3 / 4, SIZE / 8), below = pixel(SIZE / 2, SIZE * 7 / 8);
    EXPECT_GT(above.b, above.r + 20) << "blue sky above the horizon";
    EXPECT_GT(above.b, 120);
    EXPECT_GT(below.r, 60) << "haze below it";
    EXPECT_LT(below.b, below.r + 20);
}

TEST_F(DEMO_RENDER_TEST, TheHelicopterStandsOnTheSandSeenFromAbove)
{
    look(D3DXVECTOR3(0, 20, -8), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 1, 0));
    begin();
    draw("GroundDesert.MSH");
    draw("Heli.MSH");
    r->get_device()->end_scene();
    const kt_test::RGB sand = pixel(SIZE / 10, SIZE / 10), heli = pixel(SIZE / 2, SIZE / 2);
    EXPECT_GT(sand.r, 140) << "the sand lies in front of the camera, facing up";
    EXPECT_GT(sand.r, sand.b + 30);
    EXPECT_LT(heli.r + heli.g + heli.b, sand.r + sand.g + sand.b - 120) << "the olive helicopter on the sand";
}

}  // namespace
