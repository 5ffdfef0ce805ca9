// The demo meshes and fonts drawn for real through the engine under Xvfb, with
// the engine's default culling of counter-clockwise faces: the sky seen from
// inside, the desert ground from above, the helicopter standing on it, a letter
// of the text font. Tolerant checks at known pixels.
#include <gtest/gtest.h>

#include <string>

#include "demo_tree.h"
#include "effects/font3d.h"
#include "effects/level_lights.h"
#include "fonts.h"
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
        demo_fonts::write_fonts(&tree);
        ASSERT_TRUE(tree.is_sound());
        paths.set_roots((root + "/Data").c_str(), nullptr);
        ASSERT_TRUE(kt_test::ensure_display());
        window = platform::create_test_window(SIZE, SIZE);
        ASSERT_NE(window, nullptr);
        r->create(window, "NoSuchSettings.ini");
        ASSERT_NE(r->get_device(), nullptr);
        kt_test::make_mesh_pool();
        r->get_resource_manager()->create_vb_dyn(&VF_XYZ_DIFFUSE_TEX1, 65535);
        r->set_default_states();
        r->enable_lighting(TRUE);
        LEVELLIGHTS* grid = LEVELLIGHTS::get_instance();
        grid->get_ambient()->set(1, 1, 1);
        grid->apply_ambient();
    }
    void TearDown() override
    {
        FONT3D_MNGR::get_instance()->clear();
        MESH_MANAGER::get_instance()->clear();
        r->destroy();
        if (window) platform::destroy_test_window(window);
    }
    // A camera at `eye` looking at `at`, with the game's far clip of 200.
    void look(D3DXVECTOR3 eye, D3DXVECTOR3 at, D3DXVECTOR3 up, float fov = PI / 3)
    {
        D3DXMATRIX view, projection;
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMatrixPerspectiveFovLH(&projection, fov, 1.0f, 0.5f, 200.0f);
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

TEST_F(DEMO_RENDER_TEST, TheSkyShowsFromInsideBlueAboveTheHorizonHazyBelowAndEndsUnderIt)
{
    look(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 1), D3DXVECTOR3(0, 1, 0));
    begin();
    for (int face = 0; face < demo_meshes::SKY_FACES; face++) {
        if (demo_meshes::sky_face_drawn(face)) {
            draw((std::string("Sky") + demo_meshes::sky_face_name(face) + ".MSH").c_str());
        }
    }
    r->get_device()->end_scene();
    // The rows at 8 and 23 degrees under the horizon: the band ends at 20 there.
    const kt_test::RGB above = pixel(SIZE * 3 / 4, SIZE / 8), below = pixel(SIZE / 2, SIZE * 5 / 8),
                       under = pixel(SIZE / 2, SIZE * 7 / 8);
    EXPECT_GT(above.b, above.r + 20) << "blue sky above the horizon";
    EXPECT_GT(above.b, 120);
    EXPECT_GT(below.r, 60) << "haze below it";
    EXPECT_LT(below.b, below.r + 20);
    EXPECT_LT(under.r + under.g + under.b, 10) << "nothing drawn where the ground covers the sky";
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

TEST_F(DEMO_RENDER_TEST, TheTextFontDrawsItsLetterWhereTheGridPutsIt)
{
    // A quarter turn of view: at z = 1 the window spans -1..1, so one cell of
    // size 2 fills it and each pixel of the 32-pixel cell covers 4 x 4.
    look(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 1), D3DXVECTOR3(0, 1, 0), PI / 2);
    FONT3D* font = FONT3D_MNGR::get_instance()->get_font("Font1.fon", &paths);
    ASSERT_NE(font, nullptr);
    ASSERT_TRUE(font->has_cells());
    const D3DXVECTOR3 pos(-1, 1, 1), right(1, 0, 0), down(0, -1, 0);
    begin();
    r->set_render_state(platform::RS_ALPHABLENDENABLE, TRUE);  // as the render list's transparent pass
    font->draw_text("H", &pos, &right, &down, 2.0f, 0xFFFFFFFF, TRUE);
    r->get_device()->end_scene();
    // The glyph stands two cell pixels in and five down, each of its pixels two cell pixels wide.
    const kt_test::RGB stem = pixel(11, 55), bar = pixel(27, 63), hole = pixel(27, 47);
    EXPECT_GT(stem.r + stem.g + stem.b, 500) << "the left stem of the H";
    EXPECT_GT(bar.r + bar.g + bar.b, 500) << "its bar";
    EXPECT_LT(hole.r + hole.g + hole.b, 100) << "the gap between its stems above the bar";
}

}  // namespace
