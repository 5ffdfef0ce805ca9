// The light grid drawn for real: the OpenGL device under Xvfb lights a quad with
// the one point light the grid switches on, bright near the light and dark where
// its range does not reach. Tolerant checks at known pixels.
#include <gtest/gtest.h>

#include <vector>

#include "effects/level_lights.h"
#include "graphics/d3d_renderer.h"
#include "platform/d3dx_math.h"
#include "platform/test_window.h"
#include "support/pixel_check.h"
#include "support/test_support.h"

using namespace platform;

namespace {

constexpr int SIZE = 64;

struct XYZ_NORMAL {
    float x, y, z, nx, ny, nz;
};

int red_at(DEVICE* device, int x, int y) { return kt_test::read_pixel(device, x, y).r; }

}  // namespace

TEST(LevelLightsPixels, ANearPointLightLightsTheQuadWhereItsRangeReaches)
{
    ASSERT_TRUE(kt_test::ensure_display());
    HWND window = create_test_window(SIZE, SIZE);
    ASSERT_NE(window, nullptr);
    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    r->create(window, "NoSuchSettings.ini");
    DEVICE* device = r->get_device();
    ASSERT_NE(device, nullptr);

    // Identity transforms: x and y are the screen's -1..1, looking along +z.
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    r->set_world(&identity);
    r->set_view(&identity);
    r->set_projection(&identity);
    r->enable_zbuffer(FALSE);
    r->set_render_state(RS_CULLMODE, CULL_NONE);
    r->enable_lighting(TRUE);
    LIGHTS::MATERIAL material;
    material.apply();

    LEVELLIGHTS* grid = LEVELLIGHTS::get_instance();
    grid->init_grid(1e20f, 1e20f, 1e20f, 1, 1, 1);
    grid->get_ambient()->set(0, 0, 0);
    grid->apply_ambient();
    grid->next_frame();
    LIGHTS::POINT light;
    const float red[3] = {1, 0, 0};
    const D3DXVECTOR3 at(-0.7f, 0.0f, 0.3f);  // just in front of the left half
    // The fixed-function pipeline of OpenGL has no range cut-off: a strong
    // quadratic attenuation darkens what lies beyond the range.
    light.setup(red, nullptr, red, &at, 0.0f, 10.0f, 0.8f);
    grid->insert_light(&light, &at);
    const D3DXVECTOR3 quad_centre(0, 0, 0.5f);
    grid->select_lights(&quad_centre);
    ASSERT_TRUE(light.is_enabled());

    device->clear(0, nullptr, CLEAR_TARGET, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(device->begin_scene(), S_OK);
    // Lighting is per vertex: a fine grid of triangles shows where the light ends.
    constexpr int N = 16;
    std::vector<XYZ_NORMAL> quad;
    auto corner = [&](int i, int j) {
        quad.push_back({-1.0f + 2.0f * i / N, -1.0f + 2.0f * j / N, 0.5f, 0, 0, -1});
    };
    for (int i = 0; i < N; ++i) {
        for (int j = 0; j < N; ++j) {
            corner(i, j), corner(i, j + 1), corner(i + 1, j);
            corner(i + 1, j), corner(i, j + 1), corner(i + 1, j + 1);
        }
    }
    device->set_vertex_shader(FVF_XYZ | FVF_NORMAL);
    EXPECT_EQ(device->draw_primitive_up(PT_TRIANGLELIST, 2 * N * N, quad.data(), sizeof(XYZ_NORMAL)), S_OK);
    device->end_scene();
    grid->disable_lights();
    EXPECT_FALSE(light.is_enabled());

    const int near_light = red_at(device, SIZE * 15 / 100, SIZE / 2);
    const int far_right = red_at(device, SIZE * 90 / 100, SIZE / 2);
    EXPECT_GT(near_light, 100) << "lit under the light";
    EXPECT_LT(far_right, 30) << "dark beyond the range";

    grid->get_ambient()->set(1, 1, 1);
    r->destroy();
    destroy_test_window(window);
}
