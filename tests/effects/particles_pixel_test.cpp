// A plume of textured, fading particles drawn for real on the OpenGL device under
// Xvfb, through the render list with an opaque quad: the plume rises from behind
// the quad, crosses it and climbs on over the black background. Where it is
// behind the quad the quad hides it, in front it brightens the quad, and above
// the quad it fades as it rises. Tolerant checks at the projected path.
#include <gtest/gtest.h>

#include <cstring>

#include "effects/particle_emitter.h"
#include "effects/particles.h"
#include "graphics/camera.h"
#include "graphics/mesh_draw_fixture.h"
#include "graphics/render_list.h"
#include "platform/d3dx_math.h"
#include "platform/system_clock.h"
#include "platform/test_window.h"
#include "support/pixel_check.h"

using namespace platform;
using namespace kt_test;

namespace {

constexpr int W = 128;
constexpr int H = 96;
constexpr D3DCOLOR QUAD_COLOUR = 0xFF000080;

// The opaque quad x -3..3, y -4.5..-0.5 in the plane z = 0, facing the camera.
struct QUAD_JOB : RENDER_LIST::RENDER_JOB {
    void render() override
    {
        struct V {
            float x, y, z;
            D3DCOLOR c;
        };
        const V v[6] = {{-3, -0.5f, 0, QUAD_COLOUR}, {3, -0.5f, 0, QUAD_COLOUR}, {-3, -4.5f, 0, QUAD_COLOUR},
                        {3, -0.5f, 0, QUAD_COLOUR},  {3, -4.5f, 0, QUAD_COLOUR}, {-3, -4.5f, 0, QUAD_COLOUR}};
        D3D_RENDERER* r = D3D_RENDERER::get_instance();
        RENDERSTATES opaque;
        opaque.apply();
        r->enable_lighting(FALSE);
        r->set_world_identity();
        D3D_RENDERER::clear_texture(0);
        VERTEXBUFFER_DYN* vb = r->get_resource_manager()->get_vb_dyn(VF_XYZ_DIFFUSE.fvf, 6);
        void* memory = nullptr;
        vb->lock(6, &memory);
        ASSERT_NE(memory, nullptr);
        std::memcpy(memory, v, sizeof v);
        vb->draw_list();
    }
};

class PARTICLE_PIXELS : public ::testing::Test {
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
        PS2::PMANAGER::get_instance()->clear();
        PS2::PMANAGER::get_instance()->release_index_buffer();
        RENDER_LIST::get_instance()->clear();
        r->set_camera(nullptr);
        set_clock_source_for_tests(nullptr);
        r->destroy();
        if (window) destroy_test_window(window);
    }
    // The pixel where a world point shows.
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
    MESH_DATA_FOLDER folder{"particlepixels"};
    CAMERA camera;
};

}  // namespace

TEST_F(PARTICLE_PIXELS, APlumeIsHiddenBehindTheQuadBrightensItInFrontAndFadesAsItRises)
{
    MESH_DATA_FOLDER::write_texture("smoke.tga", 0xFFFFFFFF);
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
    const D3DXVECTOR3 up_and_nearer(0, 1, -1);  // crosses the quad's plane after 1 s
    cone->set_direction(&up_and_nearer);
    plume.set_speed(1.4142135f, 1.4142135f);
    plume.set_rate(16);
    D3DXMATRIX source;
    D3DXMatrixTranslation(&source, 0, -4, 1);

    QUAD_JOB quad;
    for (int i = 0; i < 7 * 32; ++i) {
        r->clear_target(0xFF000000);
        r->clear_zbuffer_stencil();
        ASSERT_TRUE(r->begin_scene());
        PS2::PMANAGER::get_instance()->update();
        plume.set_matrix(&source);
        plume.emit();
        RENDER_LIST::get_instance()->add_job(&quad);
        RENDER_LIST::get_instance()->render();
        r->end_scene();
    }
    ASSERT_GT(d->get_particles()->get_count(), 80);

    // A particle t seconds old is at (0, -4 + t, 1 - t).
    auto along = [](float t) { return D3DXVECTOR3(0, -4 + t, 1 - t); };
    const RGB behind = seen(along(0.5f));
    const RGB in_front = seen(along(2.0f));
    const RGB low_above = seen(along(3.8f));
    const RGB high_above = seen(along(5.6f));
    const RGB quad_alone = seen(D3DXVECTOR3(-2.5f, -2.0f, 0));
    const RGB background = seen(D3DXVECTOR3(-4.0f, 3.0f, 0));

    EXPECT_LT(quad_alone.r, 20);
    EXPECT_NEAR(quad_alone.b, 128, 12);
    EXPECT_LT(behind.r, 20) << "behind the quad the plume is hidden";
    EXPECT_NEAR(behind.b, quad_alone.b, 12);
    EXPECT_GT(in_front.r, 60) << "in front it brightens the quad";
    EXPECT_GT(in_front.b, quad_alone.b);
    EXPECT_GT(low_above.r, 30) << "above the quad it shows on the black";
    EXPECT_GT(low_above.r, high_above.r + 20) << "and fades as it rises";
    EXPECT_LT(background.r + background.g + background.b, 10);
}
