// The renderer on the OpenGL device in a real window (Mesa under Xvfb): lit,
// vertex-coloured and textured quads through the static and pooled buffers, read
// back and checked at known places with a tolerance. The same frame is drawn
// again after a device reset, so the rebuilt buffers are checked for real.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/d3d_renderer.h"
#include "graphics/index_buffer.h"
#include "platform/d3dx_math.h"
#include "platform/debug_font.h"
#include "platform/test_window.h"
#include "support/test_support.h"

using namespace platform;

namespace {

constexpr int W = 160;
constexpr int H = 120;

struct RGB {
    int r, g, b;
};

class RENDERER_GL : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kt_test::ensure_display());
        window = create_test_window(W, H);
        ASSERT_NE(window, nullptr);
        const std::string folder = kt_test::make_temp_folder("d3d_gl");
        kt_test::write_file(folder + "/Game.ini", "[Grafics]\nWindowed=Yes\nZBufferFormat=75\n");
        renderer = D3D_RENDERER::get_instance();
        renderer->set_graphics_system(nullptr);
        renderer->create(window, (folder + "/Game.ini").c_str());
        ASSERT_NE(renderer->get_device(), nullptr);
        renderer->get_resource_manager()->create_frame_pool();
    }
    void TearDown() override
    {
        lit.release();
        quad_indices.release();
        if (texture) texture->release();
        renderer->destroy();
        destroy_test_window(window);
    }

    // The left third: a quad lit by one red directional light, from a static
    // buffer drawn through an index buffer.
    void make_lit_quad()
    {
        struct V {
            float x, y, z, nx, ny, nz, u, v;
        };
        const V v[4] = {{-1.0f, 1.0f, 0.5f, 0, 0, -1, 0, 0},
                        {-0.4f, 1.0f, 0.5f, 0, 0, -1, 1, 0},
                        {-1.0f, -1.0f, 0.5f, 0, 0, -1, 0, 1},
                        {-0.4f, -1.0f, 0.5f, 0, 0, -1, 1, 1}};
        lit.create(&VF_XYZ_NORMAL_TEX1, 4, v);
        const WORD i[6] = {0, 1, 2, 1, 3, 2};
        quad_indices.create(6, i);
    }
    // A 16 x 16 texture of four 8 x 8 blocks: blue, yellow on top, yellow, blue
    // below (blocks, so the check at their centres holds under any filter).
    void make_texture()
    {
        constexpr UINT SIDE = 16;
        ASSERT_EQ(renderer->get_device()->create_texture(SIDE, SIDE, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &texture), S_OK);
        LOCKED_RECT r{};
        ASSERT_EQ(texture->lock_rect(0, &r, nullptr, 0), S_OK);
        for (UINT y = 0; y < SIDE; ++y) {
            D3DCOLOR* row = reinterpret_cast<D3DCOLOR*>(static_cast<BYTE*>(r.bits) + y * r.pitch);
            for (UINT x = 0; x < SIDE; ++x) {
                row[x] = ((x < SIDE / 2) == (y < SIDE / 2)) ? 0xFF0000FF : 0xFFFFFF00;
            }
        }
        texture->unlock_rect(0);
    }

    void draw_frame()
    {
        ASSERT_TRUE(renderer->begin_scene());
        renderer->clear_target(0xFF000000);
        renderer->clear_zbuffer_stencil();
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        renderer->set_view(&identity);
        renderer->set_projection(&identity);
        renderer->set_world_identity();
        DEVICE* d = renderer->get_device();

        renderer->enable_lighting(TRUE);
        renderer->set_render_state(RS_AMBIENT, 0xFF000000);
        DEVICE_LIGHT light{};
        light.type = LIGHT_DIRECTIONAL;
        light.diffuse = {1.0f, 0.0f, 0.0f, 1.0f};
        light.direction = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
        d->set_light(0, &light);
        d->light_enable(0, TRUE);
        lit.draw_indexed(&quad_indices, 0, 4, 0, 2);
        d->light_enable(0, FALSE);

        // The middle third: green through the pooled dynamic buffer, two batches.
        renderer->enable_lighting(FALSE);
        struct C {
            float x, y, z;
            D3DCOLOR c;
        };
        VERTEXBUFFER_DYN* colour = renderer->get_resource_manager()->get_vb_dyn(VF_XYZ_DIFFUSE.fvf, 6);
        for (int half = 0; half < 2; ++half) {
            const float y0 = half ? 0.0f : -1.0f;
            const float y1 = y0 + 1.0f;
            void* p = nullptr;
            colour->lock(6, &p);
            ASSERT_NE(p, nullptr);
            const C v[6] = {{-0.2f, y1, 0.5f, 0xFF00FF00}, {0.2f, y1, 0.5f, 0xFF00FF00}, {-0.2f, y0, 0.5f, 0xFF00FF00},
                            {0.2f, y1, 0.5f, 0xFF00FF00},  {0.2f, y0, 0.5f, 0xFF00FF00}, {-0.2f, y0, 0.5f, 0xFF00FF00}};
            std::memcpy(p, v, sizeof v);
            colour->draw_list();
        }

        // The right third: the texture modulated by white vertex colour.
        struct T {
            float x, y, z;
            D3DCOLOR c;
            float u, v;
        };
        d->set_texture(0, texture);
        VERTEXBUFFER_DYN* textured = renderer->get_resource_manager()->get_vb_dyn(VF_XYZ_DIFFUSE_TEX1.fvf, 6);
        void* p = nullptr;
        textured->lock(6, &p);
        ASSERT_NE(p, nullptr);
        const T v[6] = {{0.4f, 1, 0.5f, ~0u, 0, 0}, {1, 1, 0.5f, ~0u, 1, 0},  {0.4f, -1, 0.5f, ~0u, 0, 1},
                        {1, 1, 0.5f, ~0u, 1, 0},    {1, -1, 0.5f, ~0u, 1, 1}, {0.4f, -1, 0.5f, ~0u, 0, 1}};
        std::memcpy(p, v, sizeof v);
        textured->draw_list();
        D3D_RENDERER::clear_texture(0);
        renderer->end_scene();
    }

    void read_back()
    {
        UINT w = 0, h = 0;
        ASSERT_EQ(renderer->get_device()->read_back_buffer(&pixels, &w, &h), S_OK);
        ASSERT_EQ(w, static_cast<UINT>(W));
        ASSERT_EQ(h, static_cast<UINT>(H));
    }
    RGB at(int x, int y) const
    {
        const uint8_t* p = pixels.data() + (static_cast<size_t>(y) * W + x) * 4;
        return {p[0], p[1], p[2]};
    }
    static bool near(RGB a, RGB b, int tolerance = 8)
    {
        return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
    }
    // The share of pixels of the rectangle (in pixels, ends excluded) near the colour.
    double coverage(int x0, int y0, int x1, int y1, RGB colour) const
    {
        int hits = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                hits += near(at(x, y), colour) ? 1 : 0;
            }
        }
        return static_cast<double>(hits) / ((x1 - x0) * (y1 - y0));
    }

    void check_frame()
    {
        read_back();
        // Screen x -1..1 is pixels 0..160: the thirds are 0-48, 64-96 and 112-160.
        EXPECT_GT(coverage(1, 1, 47, H - 1, {255, 0, 0}), 0.98);
        EXPECT_GT(coverage(65, 1, 95, H - 1, {0, 255, 0}), 0.98);
        EXPECT_GT(coverage(49, 1, 63, H - 1, {0, 0, 0}), 0.98);
        EXPECT_GT(coverage(97, 1, 111, H - 1, {0, 0, 0}), 0.98);
        // The block centres of the right third, top row first in the image.
        const struct {
            int x, y;
            RGB colour;
        } texels[] = {{124, 30, {0, 0, 255}}, {148, 30, {255, 255, 0}}, {124, 90, {255, 255, 0}}, {148, 90, {0, 0, 255}}};
        for (const auto& t : texels) {
            const RGB got = at(t.x, t.y);
            EXPECT_TRUE(near(got, t.colour, 16)) << t.x << "," << t.y << ": " << got.r << " " << got.g << " " << got.b;
        }
    }

    HWND window = nullptr;
    D3D_RENDERER* renderer = nullptr;
    VERTEXBUFFER_STATIC lit;
    INDEXBUFFER_STATIC quad_indices;
    TEXTURE_2D* texture = nullptr;
    std::vector<uint8_t> pixels;
};

TEST_F(RENDERER_GL, draws_lit_coloured_and_textured_geometry_through_the_buffers)
{
    EXPECT_EQ(renderer->get_width(), W);
    EXPECT_EQ(renderer->get_height(), H);
    make_lit_quad();
    make_texture();
    draw_frame();
    check_frame();
    renderer->present(0);
}

TEST_F(RENDERER_GL, the_frame_is_drawn_the_same_after_a_device_reset)
{
    make_lit_quad();
    make_texture();
    draw_frame();
    renderer->present(0);
    renderer->get_device()->inject_device_loss(ERR_DEVICENOTRESET);
    EXPECT_FALSE(renderer->begin_scene());
    EXPECT_TRUE(renderer->is_device_ok());
    draw_frame();
    check_frame();
}

TEST_F(RENDERER_GL, debug_text_shows_in_the_top_left_corner)
{
    ASSERT_TRUE(renderer->begin_scene());
    renderer->clear_target(0xFF000000);
    renderer->draw_text(2, 2, "KORVANTIDE", 0xFFFFFF00);
    renderer->end_scene();
    read_back();
    int yellow = 0;
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < W; ++x) {
            const RGB p = at(x, y);
            yellow += p.r > 128 && p.g > 128 && p.b < 64 ? 1 : 0;
        }
    }
    // Drawn when a font is installed; without one the renderer draws nothing.
    if (DEBUG_FONT::find_font_file("Arial").empty()) {
        EXPECT_EQ(yellow, 0);
    } else {
        EXPECT_GT(yellow, 40);
    }
    EXPECT_EQ(coverage(0, 40, W, H, {0, 0, 0}), 1.0);
}

}  // namespace
