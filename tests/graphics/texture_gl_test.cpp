// A texture loaded from a bitmap and drawn by the OpenGL device (Mesa under
// Xvfb) shows the bitmap's colours where its texture coordinates put them, first
// from the image and then from the compressed cache alone.
#include <gtest/gtest.h>

#include <cstdlib>

#include "graphics/camera.h"
#include "graphics/render_list.h"
#include "platform/test_window.h"
#include "support/pixel_check.h"
#include "texture_fixture.h"

using namespace platform;
using namespace kt_test;

namespace {

constexpr UINT SIZE = 64;

class TEXTURE_GL_TEST : public ::testing::Test {
protected:
    // The renderer makes its OpenGL device on a test window, as the game does on
    // its own window.
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(ensure_display());
        window = create_test_window(SIZE, SIZE);
        ASSERT_NE(window, nullptr);
        D3D_RENDERER::get_instance()->create(window, "Game.ini");
        device = D3D_RENDERER::get_instance()->get_device();
    }
    static void TearDownTestSuite()
    {
        D3D_RENDERER::get_instance()->destroy();
        destroy_test_window(window);
    }
    void SetUp() override
    {
        ASSERT_NE(device, nullptr);
        folder = make_temp_folder("texture_gl");
        cwd = std::make_unique<SCOPED_CWD>(folder);
        fs_make_folder("Tex");
        manager = D3D_RENDERER::get_instance()->get_texture_manager();
        TEXTURELOAD_MANIPULATOR* settings = D3D_RENDERER::get_instance()->get_textureload_manipulator();
        settings->format_opaque = FMT_DXT1;
        settings->mipmaps = TRUE;
    }
    void TearDown() override
    {
        manager->clear();
        cwd.reset();
    }

    // The texture over the whole screen, drawn with a direct draw call (identity
    // transforms: x and y are the screen's -1..1; no camera, no render list).
    void draw(TEXTURE* texture)
    {
        struct XYZ_TEX1 {
            float x, y, z, u, v;
        };
        const XYZ_TEX1 v[6] = {{-1, 1, 0.5f, 0, 0}, {1, 1, 0.5f, 1, 0},  {-1, -1, 0.5f, 0, 1},
                               {1, 1, 0.5f, 1, 0},  {1, -1, 0.5f, 1, 1}, {-1, -1, 0.5f, 0, 1}};
        D3D_RENDERER* r = D3D_RENDERER::get_instance();
        r->enable_lighting(FALSE);
        r->clear_target(0xFF000000);
        r->clear_zbuffer();
        ASSERT_TRUE(r->begin_scene());
        texture->set_to_stage(0);
        device->set_vertex_shader(FVF_XYZ | FVF_TEX1);
        EXPECT_EQ(device->draw_primitive_up(PT_TRIANGLELIST, 2, v, sizeof v[0]), S_OK);
        D3D_RENDERER::clear_texture(0);
        r->end_scene();
    }
    RGB pixel(int x, int y) { return read_pixel(device, x, y); }
    void expect_quadrants()
    {
        const struct {
            int x, y;
            RGB want;
        } spots[] = {{16, 16, {255, 0, 0}}, {48, 16, {0, 255, 0}}, {16, 48, {0, 0, 255}}, {48, 48, {255, 255, 255}}};
        for (const auto& s : spots) {
            const RGB got = pixel(s.x, s.y);
            EXPECT_NEAR(got.r, s.want.r, 4) << s.x << "," << s.y;
            EXPECT_NEAR(got.g, s.want.g, 4) << s.x << "," << s.y;
            EXPECT_NEAR(got.b, s.want.b, 4) << s.x << "," << s.y;
        }
    }

    static inline HWND window = nullptr;
    static inline DEVICE* device = nullptr;
    std::string folder;
    std::unique_ptr<SCOPED_CWD> cwd;
    TEXTURE_MANAGER* manager = nullptr;
};

TEST_F(TEXTURE_GL_TEST, a_bitmap_shows_its_colours_from_the_image_and_then_from_its_cache)
{
    ASSERT_TRUE(write_bmp_image("Tex\\field.bmp", quadrant_image(64, 64)));
    PATH_INTERFACE paths;
    paths.set_roots("", "");
    paths.init_sub_folders();

    TEXTURE* first = manager->get_texture("field.bmp", &paths);
    ASSERT_NE(first->get_texture(), nullptr);
    EXPECT_EQ(first->get_format(), FMT_DXT1);
    draw(first);
    expect_quadrants();

    const std::string cache = read_file("Tex/field.DXT1");
    ASSERT_GE(cache.size(), 16u);
    uint32_t header[4];
    std::memcpy(header, cache.data(), sizeof header);
    EXPECT_EQ(header[0], 16u);
    EXPECT_EQ(header[1], 16u);
    EXPECT_EQ(header[2], 8u);
    EXPECT_EQ(header[3], 7u);

    // Without the image only the cache can give the colours.
    ASSERT_TRUE(fs_remove("Tex\\field.bmp"));
    TEXTURE second;
    second.load("Tex\\field.bmp", 0, 0, FMT_DXT1, TRUE);
    ASSERT_NE(second.get_texture(), nullptr);
    EXPECT_EQ(second.get_level_count(), 7);
    draw(&second);
    expect_quadrants();
}

// A world quad in front of a camera, queued on the render list as an object
// would queue itself each frame.
struct TEXTURED_QUAD_JOB : RENDER_LIST::RENDER_JOB {
    TEXTURE* texture = nullptr;
    int draws = 0;
    void render() override
    {
        struct XYZ_TEX1 {
            float x, y, z, u, v;
        };
        // Half a side of 2 at z = 0: seen from 10 units, it covers the middle of the
        // screen (a 45 degree view shows +-4.14 units up and down there).
        const XYZ_TEX1 v[6] = {{-2, 2, 0, 0, 0}, {2, 2, 0, 1, 0},  {-2, -2, 0, 0, 1},
                               {2, 2, 0, 1, 0},  {2, -2, 0, 1, 1}, {-2, -2, 0, 0, 1}};
        D3D_RENDERER* r = D3D_RENDERER::get_instance();
        r->set_world_identity();
        texture->set_to_stage(0);
        r->get_device()->set_vertex_shader(FVF_XYZ | FVF_TEX1);
        r->get_device()->draw_primitive_up(PT_TRIANGLELIST, 2, v, sizeof v[0]);
        D3D_RENDERER::clear_texture(0);
        ++draws;
    }
};

TEST_F(TEXTURE_GL_TEST, a_textured_quad_drawn_through_the_render_list_shows_the_image_where_the_camera_sees_it)
{
    ASSERT_TRUE(write_bmp_image("Tex\\field.bmp", quadrant_image(64, 64)));
    PATH_INTERFACE paths;
    paths.set_roots("", "");
    paths.init_sub_folders();
    TEXTURE* texture = manager->get_texture("field.bmp", &paths);
    ASSERT_NE(texture->get_texture(), nullptr);

    CAMERA camera;
    camera.init(nullptr, 0, 0, -10, 1, 100);  // looking along +z, y up
    camera.activate();
    TEXTURED_QUAD_JOB job;
    job.texture = texture;
    D3DXVECTOR3 centre(0, 0, 0);
    job.calc_depth(&centre);
    EXPECT_FLOAT_EQ(job.depth, 100.0f);

    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    r->enable_lighting(FALSE);
    r->clear_target(0xFF000000);
    r->clear_zbuffer();
    ASSERT_TRUE(r->begin_scene());
    RENDER_LIST::get_instance()->add_job(&job);
    RENDER_LIST::get_instance()->render();
    r->end_scene();
    EXPECT_EQ(job.draws, 1);
    EXPECT_EQ(RENDER_LIST::get_instance()->get_opaque_count(), 0) << "the list is empty after its pass";

    // The quad spans 2/4.14 of the half height (about 15 of 32 pixels) and, with the
    // 4:3 projection on a square target, about 11.6 of 32 pixels across.
    const struct {
        int x, y;
        RGB want;
    } spots[] = {{26, 24, {255, 0, 0}}, {38, 24, {0, 255, 0}}, {26, 40, {0, 0, 255}},
                 {38, 40, {255, 255, 255}}, {3, 3, {0, 0, 0}},   {60, 32, {0, 0, 0}}};
    for (const auto& s : spots) {
        const RGB got = pixel(s.x, s.y);
        EXPECT_NEAR(got.r, s.want.r, 8) << s.x << "," << s.y;
        EXPECT_NEAR(got.g, s.want.g, 8) << s.x << "," << s.y;
        EXPECT_NEAR(got.b, s.want.b, 8) << s.x << "," << s.y;
    }
    D3D_RENDERER::get_instance()->set_camera(nullptr);
}

}  // namespace
