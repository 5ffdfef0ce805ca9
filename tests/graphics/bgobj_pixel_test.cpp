// A level's background drawn for real on the OpenGL device under Xvfb: a level
// file around the mesh tool's meshes, whose sky box is an inward cube of two
// colours (sky above the horizon, ground below) and whose opaque box stands in
// front of it, and a textured,
// fading plume that rises from behind the box, crosses it and climbs on over the
// sky. The frames run in the level's order: the background's sky pass, its
// update, the plume's emission, then the main pass with its own depth clear.
// Tolerant checks at the projected places.
#include <gtest/gtest.h>

#include "background_fixture.h"
#include "effects/particle_emitter.h"
#include "effects/particles.h"
#include "graphics/bgobj_manager.h"
#include "graphics/camera.h"
#include "graphics/render_list.h"
#include "platform/d3dx_math.h"
#include "platform/system_clock.h"
#include "platform/test_window.h"
#include "support/pixel_check.h"

using namespace platform;
using namespace kt_test;
using namespace kt_test::level_text;

namespace {

constexpr int W = 128;
constexpr int H = 96;
// Cleared to before every frame: any pixel the sky misses shows it.
constexpr D3DCOLOR UNDRAWN = 0xFFFF00FF;
constexpr D3DCOLOR SKY_ABOVE = 0xFF103070;
constexpr D3DCOLOR SKY_BELOW = 0xFF106020;
constexpr D3DCOLOR BOX_COLOUR = 0xFF000080;

RGB rgb_of(D3DCOLOR c) { return {static_cast<int>(c >> 16 & 0xFF), static_cast<int>(c >> 8 & 0xFF), static_cast<int>(c & 0xFF)}; }

bool near(RGB a, RGB b, int tolerance)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

class BACKGROUND_PIXELS : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ensure_display());
        window = create_test_window(W, H);
        ASSERT_NE(window, nullptr);
        write_file(folder.dir + "/Game.ini", "[Grafics]\nWindowed=Yes\n");
        r->set_graphics_system(nullptr);
        r->create(window, (folder.dir + "/Game.ini").c_str());
        ASSERT_NE(r->get_device(), nullptr);
        r->get_resource_manager()->create_frame_pool();
        PS2::PMANAGER::get_instance()->set_render_layer(1010);
        use_manual_clock_for_tests();
        r->get_frametimer()->reset();
        for (int i = 0; i < 10; ++i) {  // a frame time of 1/32 s
            advance_manual_clock(1.0 / 32);
            r->get_frametimer()->update();
        }
        camera.init(nullptr, 0, 0, -12, 0.5f, 100);
        camera.activate();
        r->set_default_states();
    }
    void TearDown() override
    {
        bg.clear();
        PS2::PMANAGER::get_instance()->clear();
        PS2::PMANAGER::get_instance()->release_index_buffer();
        RENDER_LIST::get_instance()->clear();
        MESH_MANAGER::get_instance()->clear();
        r->set_camera(nullptr);
        set_clock_source_for_tests(nullptr);
        r->destroy();
        if (window) destroy_test_window(window);
    }
    RGB seen(const D3DXVECTOR3& p)
    {
        D3DXMATRIX view_projection;
        D3DXMatrixMultiply(&view_projection, camera.get_view(), camera.get_projection());
        D3DXVECTOR3 ndc;
        D3DXVec3TransformCoord(&ndc, &p, &view_projection);
        const int x = static_cast<int>((ndc.x + 1.0f) * 0.5f * W);
        const int y = static_cast<int>((1.0f - ndc.y) * 0.5f * H);
        return read_pixel(r->get_device(), x, y);
    }

    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    HWND window = nullptr;
    MESH_DATA_FOLDER folder{"bgpixels"};
    CAMERA camera;
    BGOBJ_MANAGER bg;
};

// The sky's texture: its upper half one colour, its lower half the other. Each
// side of the inward cube shows the whole texture upright.
void write_sky_texture(const char* name)
{
    IMAGE image;
    image.resize(8, 8);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) image.pixels[static_cast<size_t>(y * 8 + x)] = y < 4 ? SKY_ABOVE : SKY_BELOW;
    }
    write_bmp_image((std::string("Tex\\") + name).c_str(), image);
}

}  // namespace

TEST_F(BACKGROUND_PIXELS, TheSkyFillsTheBackgroundAndTheBoxHidesThePlumeBehindItWhichBrightensItInFront)
{
    // The scene's meshes from the mesh tool: the sky an inward cube around the
    // camera, the box x -3..3, y -2..2, z -0.5..0.5 before its placement.
    write_sky_texture("sky.bmp");
    MESH_DATA_FOLDER::write_texture("crate.bmp", BOX_COLOUR);
    ASSERT_TRUE(run_mesh_tool("skybox \"" + folder.dir + "/Meshes/Sky.MSH\" --size 60 --texture sky.bmp"));
    ASSERT_TRUE(run_mesh_tool("box \"" + folder.dir + "/Meshes/Crate.MSH\" --size 6 4 1 --texture crate.bmp"));
    MESH_DATA_FOLDER::write_texture("smoke.tga", 0xFFFFFFFF);
    const char* unlit = "5 6 Yes No No No";
    const std::string level =
        block("OBJECTS", scene_text::collection_head("Bg_sky") + simple_with("Bg_sky_cube", "Sky.MSH", unlit) +
                             scene_text::end() + simple_with("Bg_crate", "Crate.MSH", "5 6 Yes Yes No No", 0, -2.5f, 0)) +
        block("GLOBALS", sky("Bg_sky"));
    write_file(folder.dir + "/Level.DSC", level);
    bg.load("Level.DSC", &folder.paths, "Bg_");
    bg.reset();
    ASSERT_NE(bg.get_skybox()->get_collection(), nullptr);

    PS2::PEMITTER_CONE_LOOP plume;
    plume.init_default("smoke.tga", FALSE, &folder.paths);
    PS2::PDESC_BASE* d = plume.get_desc();
    ASSERT_NE(d->get_texture(), nullptr);
    d->set_xy_length(0.6f, 0.6f);
    d->set_growfactor(1.5f);
    d->set_lifetime(6.0f);
    d->set_start_rgba(255, 255, 255, 60);
    d->set_alpha_fade(TRUE);
    d->set_sorted(TRUE);
    d->set_damp(0);
    const D3DXVECTOR3 none(0, 0, 0);
    d->set_gravity(&none);
    PS2::EMITTER_DESC* cone = plume.get_emitter_desc();
    cone->origin = none;
    cone->set_angle(0);
    const D3DXVECTOR3 up_and_nearer(0, 1, -1);  // meets the box's front face after 1.5 s
    cone->set_direction(&up_and_nearer);
    plume.set_speed(1.4142135f, 1.4142135f);
    plume.set_rate(16);
    D3DXMATRIX source;
    D3DXMatrixTranslation(&source, 0, -4, 1);

    for (int i = 0; i < 7 * 32; ++i) {
        r->clear_target(UNDRAWN);
        bg.render();
        bg.update();
        plume.set_matrix(&source);
        plume.emit();
        r->clear_zbuffer_stencil();
        ASSERT_TRUE(r->begin_scene());
        RENDER_LIST::get_instance()->render();
        r->end_scene();
        RENDER_LIST::get_instance()->clear();
    }
    ASSERT_GT(d->get_particles()->get_count(), 80);

    // Away from the box and the plume, every pixel is sky: above the horizon one
    // colour, below it the other.
    int undrawn = 0, wrong = 0;
    for (int y = 2; y < H; y += 6) {
        for (int x = 2; x < W; x += 6) {
            if (x > W / 4 && x < 3 * W / 4) continue;  // the box and the plume
            const RGB p = read_pixel(r->get_device(), x, y);
            if (near(p, rgb_of(UNDRAWN), 40)) ++undrawn;
            // The texture blends the two colours along the horizon.
            const bool above = y < H / 2 - 6, below = y > H / 2 + 6;
            if ((above && !near(p, rgb_of(SKY_ABOVE), 24)) || (below && !near(p, rgb_of(SKY_BELOW), 24))) ++wrong;
        }
    }
    EXPECT_EQ(undrawn, 0) << "the sky fills the background";
    EXPECT_EQ(wrong, 0) << "the sky keeps its colours upright";

    // A particle t seconds old is at (0, -4 + t, 1 - t); the box's front face is z = -0.5.
    auto along = [](float t) { return D3DXVECTOR3(0, -4 + t, 1 - t); };
    const RGB behind = seen(along(0.5f));
    const RGB in_front = seen(along(2.5f));
    const RGB low_above = seen(along(4.2f));
    const RGB high_above = seen(along(5.6f));
    const RGB box_alone = seen(D3DXVECTOR3(-2.5f, -2.5f, -0.5f));
    const RGB sky_alone = seen(D3DXVECTOR3(-4.5f, 2.0f, 0));

    EXPECT_TRUE(near(box_alone, rgb_of(BOX_COLOUR), 16));
    EXPECT_TRUE(near(behind, box_alone, 16)) << "behind the box the plume is hidden";
    EXPECT_GT(in_front.r, box_alone.r + 40) << "in front it brightens the box";
    EXPECT_GT(low_above.r, sky_alone.r + 20) << "above the box it brightens the sky";
    EXPECT_GT(low_above.r, high_above.r + 15) << "and fades as it rises";
}
