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

// How a texture format keeps a texel, for the expected read-back: colour bits per
// channel (luminance formats keep one grey in `r`), alpha bits, and the format the
// device makes it in.
struct FORMAT_ROW {
    FORMAT asked, made;
    enum { RGB, GREY, NONE } colour;
    int r, g, b, a;
};

// Every format "Game.ini" may name for textures.
const FORMAT_ROW FORMAT_ROWS[] = {
    {FMT_R8G8B8, FMT_R8G8B8, FORMAT_ROW::RGB, 8, 8, 8, 0},
    {FMT_A8R8G8B8, FMT_A8R8G8B8, FORMAT_ROW::RGB, 8, 8, 8, 8},
    {FMT_X8R8G8B8, FMT_X8R8G8B8, FORMAT_ROW::RGB, 8, 8, 8, 0},
    {FMT_R5G6B5, FMT_R5G6B5, FORMAT_ROW::RGB, 5, 6, 5, 0},
    {FMT_X1R5G5B5, FMT_X1R5G5B5, FORMAT_ROW::RGB, 5, 5, 5, 0},
    {FMT_A1R5G5B5, FMT_A1R5G5B5, FORMAT_ROW::RGB, 5, 5, 5, 1},
    {FMT_A4R4G4B4, FMT_A4R4G4B4, FORMAT_ROW::RGB, 4, 4, 4, 4},
    {FMT_R3G3B2, FMT_R3G3B2, FORMAT_ROW::RGB, 3, 3, 2, 0},
    {FMT_A8, FMT_A8, FORMAT_ROW::NONE, 0, 0, 0, 8},
    {FMT_A8R3G3B2, FMT_A8R8G8B8, FORMAT_ROW::RGB, 8, 8, 8, 8},
    {FMT_X4R4G4B4, FMT_X4R4G4B4, FORMAT_ROW::RGB, 4, 4, 4, 0},
    {FMT_L8, FMT_L8, FORMAT_ROW::GREY, 8, 0, 0, 0},
    {FMT_A8L8, FMT_A8L8, FORMAT_ROW::GREY, 8, 0, 0, 8},
    {FMT_A4L4, FMT_A4L4, FORMAT_ROW::GREY, 4, 0, 0, 4},
    {FMT_DXT1, FMT_DXT1, FORMAT_ROW::RGB, 5, 6, 5, 1},
    {FMT_DXT5, FMT_DXT5, FORMAT_ROW::RGB, 5, 6, 5, 8},
};

// v (0..255) kept in `bits` and read back; no bits: the channel is absent.
int requantised(int v, int bits, int absent)
{
    if (bits == 0) return absent;
    const int max = (1 << bits) - 1;
    return ((v * max + 127) / 255 * 255 + max / 2) / max;
}

// The texel a source pixel of the image should read back as.
uint32_t expected_texel(const FORMAT_ROW& f, uint32_t source)
{
    const int sa = int(source >> 24), sr = int((source >> 16) & 0xFF), sg = int((source >> 8) & 0xFF),
              sb = int(source & 0xFF);
    const int a = requantised(sa, f.a, 255);
    int r = 0, g = 0, b = 0;
    if (f.colour == FORMAT_ROW::RGB && !(f.made == FMT_DXT1 && a == 0)) {  // DXT1's transparent texels are black
        r = requantised(sr, f.r, 0);
        g = requantised(sg, f.g, 0);
        b = requantised(sb, f.b, 0);
    } else if (f.colour == FORMAT_ROW::GREY) {
        // The grey of the colour by the Rec. 709 weights, in 256ths.
        const int lum = (sr * 54 + sg * 183 + sb * 19 + 128) >> 8;
        r = g = b = requantised(lum, f.r, 0);
    }
    return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

bool near_texel(uint32_t got, uint32_t want, int tolerance)
{
    for (int shift = 0; shift < 32; shift += 8) {
        if (std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > tolerance) return false;
    }
    return true;
}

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
    // transforms: x and y are the screen's -1..1; no camera, no render list),
    // over `background`, blended by the texture's alpha when `blend`.
    void draw(TEXTURE* texture, D3DCOLOR background = 0xFF000000, bool blend = false)
    {
        struct XYZ_TEX1 {
            float x, y, z, u, v;
        };
        const XYZ_TEX1 v[6] = {{-1, 1, 0.5f, 0, 0}, {1, 1, 0.5f, 1, 0},  {-1, -1, 0.5f, 0, 1},
                               {1, 1, 0.5f, 1, 0},  {1, -1, 0.5f, 1, 1}, {-1, -1, 0.5f, 0, 1}};
        D3D_RENDERER* r = D3D_RENDERER::get_instance();
        r->enable_lighting(FALSE);
        r->clear_target(background);
        r->clear_zbuffer();
        r->set_render_state(RS_ALPHABLENDENABLE, blend);
        ASSERT_TRUE(r->begin_scene());
        texture->set_to_stage(0);
        device->set_vertex_shader(FVF_XYZ | FVF_TEX1);
        EXPECT_EQ(device->draw_primitive_up(PT_TRIANGLELIST, 2, v, sizeof v[0]), S_OK);
        D3D_RENDERER::clear_texture(0);
        r->end_scene();
        r->set_render_state(RS_ALPHABLENDENABLE, FALSE);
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

    // Loads an opaque bitmap or a targa with full, part and no alpha through
    // load_default with `row`'s format set in the settings; checks the format
    // made, the cache, the texels read back through a lock and the picture drawn.
    void check_format(const FORMAT_ROW& row, bool with_alpha)
    {
        const IMAGE opaque = quadrant_image(16, 16);
        IMAGE alpha = quadrant_image(16, 16, RED, (GREEN & 0x00FFFFFF) | 0x88000000u, BLUE & 0x00FFFFFF, WHITE);
        alpha.has_alpha = true;
        const IMAGE& image = with_alpha ? alpha : opaque;
        char name[32];
        std::snprintf(name, sizeof name, "Tex\\%c%u.%s", with_alpha ? 'a' : 'o', unsigned(row.asked),
                      with_alpha ? "tga" : "bmp");
        ASSERT_TRUE(with_alpha ? write_tga_image(name, image) : write_bmp_image(name, image));
        TEXTURELOAD_MANIPULATOR* settings = D3D_RENDERER::get_instance()->get_textureload_manipulator();
        (with_alpha ? settings->format_alpha : settings->format_opaque) = row.asked;

        TEXTURE t;
        t.load_default(name);
        ASSERT_NE(t.get_texture(), nullptr);
        EXPECT_EQ(t.get_format(), row.made);
        EXPECT_EQ(t.get_level_count(), 5);
        EXPECT_EQ(t.has_alpha(), with_alpha) << "the file decides, as before";
        // Only DXT textures leave a cache beside their image.
        char cache[40];
        TEXTURE::make_dxt_cache_name(name, cache);
        EXPECT_EQ(fs_exists(cache), format_block_bytes(row.made) != 0);

        // Level 0 read back through a lock, in the layout of the format made.
        const int corners[4][2] = {{2, 2}, {13, 2}, {2, 13}, {13, 13}};  // one texel in each quadrant
        int pitch = 0;
        const BYTE* bits = static_cast<const BYTE*>(t.lock_read(&pitch, 0));
        ASSERT_NE(bits, nullptr);
        EXPECT_EQ(pitch, int(format_pitch(row.made, 16)));
        IMAGE back;
        const bool decoded = decode_level(bits, format_level_size(row.made, 16, 16), 16, 16, row.made, &back);
        t.unlock(0);
        ASSERT_TRUE(decoded);
        for (int q = 0; q < 4; ++q) {
            const int x = corners[q][0], y = corners[q][1];
            const uint32_t want = expected_texel(row, image.at(x, y));
            EXPECT_TRUE(near_texel(back.at(x, y), want, 3))
                << std::hex << "quadrant " << q << ": read back 0x" << back.at(x, y) << ", want 0x" << want;
        }

        // Drawn over white, blended by its alpha: GL reads the bytes by its own rules.
        draw(&t, 0xFFFFFFFF, true);
        const int spots[4][2] = {{16, 16}, {48, 16}, {16, 48}, {48, 48}};  // the quadrants' middles on screen
        for (int q = 0; q < 4; ++q) {
            const uint32_t texel = back.at(corners[q][0], corners[q][1]);
            const int a = int(texel >> 24);
            auto over_white = [&](int shift) { return (int((texel >> shift) & 0xFF) * a + 255 * (255 - a) + 127) / 255; };
            const RGB got = pixel(spots[q][0], spots[q][1]);
            EXPECT_NEAR(got.r, over_white(16), 6) << "quadrant " << q;
            EXPECT_NEAR(got.g, over_white(8), 6) << "quadrant " << q;
            EXPECT_NEAR(got.b, over_white(0), 6) << "quadrant " << q;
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

TEST_F(TEXTURE_GL_TEST, every_format_game_ini_may_name_loads_reads_back_and_draws_its_colours)
{
    for (const FORMAT_ROW& row : FORMAT_ROWS) {
        for (const bool with_alpha : {false, true}) {
            SCOPED_TRACE(testing::Message() << "format " << row.asked << (with_alpha ? " as alpha" : " as opaque"));
            check_format(row, with_alpha);
        }
    }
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
