// The OpenGL device drawn for real (Mesa under Xvfb) and read back: each mapping
// of the classic fixed-function behaviour onto GL is checked at known pixels
// with a tolerance, never against a stored image.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "platform/device.h"
#include "platform/device_gl_checks.h"
#include "platform/screenshot.h"
#include "platform/test_window.h"
#include "support/test_support.h"

// The test puts states into GL behind the device's back, to see its check find them.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>

using namespace platform;

namespace {

constexpr UINT SIZE = 64;

struct XYZ_DIFFUSE {
    float x, y, z;
    D3DCOLOR c;
};
struct XYZ_NORMAL_DIFFUSE {
    float x, y, z, nx, ny, nz;
    D3DCOLOR c;
};
struct XYZ_NORMAL {
    float x, y, z, nx, ny, nz;
};
struct XYZ_TEX1 {
    float x, y, z, u, v;
};
constexpr DWORD FVF_XYZ_DIFFUSE = FVF_XYZ | FVF_DIFFUSE;
constexpr DWORD FVF_XYZ_NORMAL_DIFFUSE = FVF_XYZ | FVF_NORMAL | FVF_DIFFUSE;
constexpr DWORD FVF_XYZ_TEX1 = FVF_XYZ | FVF_TEX1;

struct RGBA {
    int r, g, b, a;
};

// A window and device shared by the tests of this file (creating a GL context
// per test would cost more than the tests).
class DEVICE_GL_TEST : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(kt_test::ensure_display());
        window = create_test_window(SIZE, SIZE);
        ASSERT_NE(window, nullptr);
        system = create_gl_graphics_system();
        ASSERT_NE(system, nullptr);
        params = make_params(FMT_D24S8, 0);
        ASSERT_EQ(system->create_device(0, DEVTYPE_HAL, window, CREATE_HARDWARE_VERTEXPROCESSING, &params, &device),
                  S_OK);
    }
    static void TearDownTestSuite()
    {
        delete device;
        device = nullptr;
        delete system;
        system = nullptr;
        destroy_test_window(window);
    }
    void SetUp() override
    {
        ASSERT_NE(device, nullptr);
        // A fresh default state for every test, with identity transforms: a
        // vertex's x and y are the screen's -1..1 and its z the depth 0..1.
        ASSERT_EQ(device->reset(&params), S_OK);
        device->set_render_state(RS_LIGHTING, FALSE);
        device->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER | CLEAR_STENCIL, 0xFF000000, 1.0f, 0);
    }

    static PRESENT_PARAMETERS make_params(FORMAT depth, MULTISAMPLE_TYPE samples)
    {
        PRESENT_PARAMETERS p{};
        p.back_buffer_width = SIZE;
        p.back_buffer_height = SIZE;
        p.back_buffer_format = FMT_X8R8G8B8;
        p.swap_effect = SWAPEFFECT_DISCARD;
        p.device_window = window;
        p.windowed = TRUE;
        p.enable_auto_depth_stencil = TRUE;
        p.auto_depth_stencil_format = depth;
        p.multisample_type = samples;
        return p;
    }

    RGBA pixel(int x, int y)
    {
        std::vector<uint8_t> rgba;
        UINT w = 0, h = 0;
        EXPECT_EQ(device->read_back_buffer(&rgba, &w, &h), S_OK);
        const uint8_t* p = rgba.data() + (static_cast<size_t>(y) * w + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    static bool near(RGBA got, RGBA want, int tolerance = 3)
    {
        if (std::abs(got.r - want.r) > tolerance || std::abs(got.g - want.g) > tolerance ||
            std::abs(got.b - want.b) > tolerance) {
            std::printf("got %d %d %d, want %d %d %d\n", got.r, got.g, got.b, want.r, want.g, want.b);
        }
        return std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
               std::abs(got.b - want.b) <= tolerance;
    }

    // Two triangles covering the rectangle (x0, y0)-(x1, y1) in screen units,
    // wound clockwise on screen, drawn through a dynamic buffer.
    void draw_quad(float x0, float y0, float x1, float y1, float z, D3DCOLOR c)
    {
        const XYZ_DIFFUSE v[6] = {{x0, y1, z, c}, {x1, y1, z, c}, {x0, y0, z, c},
                                  {x1, y1, z, c}, {x1, y0, z, c}, {x0, y0, z, c}};
        draw_dynamic(v, sizeof v, FVF_XYZ_DIFFUSE, sizeof v[0], PT_TRIANGLELIST, 2);
    }
    void draw_full(D3DCOLOR c, float z = 0.5f) { draw_quad(-1, -1, 1, 1, z, c); }
    void draw_dynamic(const void* data, UINT bytes, DWORD fvf, UINT stride, PRIMITIVE_TYPE type, UINT count)
    {
        VERTEX_BUFFER* vb = nullptr;
        ASSERT_EQ(device->create_vertex_buffer(bytes, USAGE_DYNAMIC | USAGE_WRITEONLY, fvf, POOL_DEFAULT, &vb), S_OK);
        BYTE* p = nullptr;
        ASSERT_EQ(vb->lock(0, bytes, &p, LOCK_DISCARD), S_OK);
        std::memcpy(p, data, bytes);
        vb->unlock();
        device->set_stream_source(0, vb, stride);
        device->set_vertex_shader(fvf);
        EXPECT_EQ(device->draw_primitive(type, 0, count), S_OK);
        vb->release();
    }
    TEXTURE_2D* make_texture(UINT w, UINT h, FORMAT f, const void* level0)
    {
        TEXTURE_2D* t = nullptr;
        EXPECT_EQ(device->create_texture(w, h, 1, 0, f, POOL_MANAGED, &t), S_OK);
        LOCKED_RECT r;
        EXPECT_EQ(t->lock_rect(0, &r, nullptr, 0), S_OK);
        const UINT row = format_pitch(f, w);
        const UINT rows = format_block_bytes(f) ? (h + 3) / 4 : h;
        for (UINT y = 0; y < rows; ++y) {
            std::memcpy(static_cast<BYTE*>(r.bits) + y * r.pitch, static_cast<const BYTE*>(level0) + y * row, row);
        }
        t->unlock_rect(0);
        return t;
    }
    void draw_textured_full()
    {
        // Clockwise on screen, as the default culling wants.
        const XYZ_TEX1 v[6] = {{-1, 1, 0.5f, 0, 0}, {1, 1, 0.5f, 1, 0},  {-1, -1, 0.5f, 0, 1},
                               {1, 1, 0.5f, 1, 0},  {1, -1, 0.5f, 1, 1}, {-1, -1, 0.5f, 0, 1}};
        device->set_vertex_shader(FVF_XYZ_TEX1);
        EXPECT_EQ(device->draw_primitive_up(PT_TRIANGLELIST, 2, v, sizeof v[0]), S_OK);
    }

    static inline HWND window = nullptr;
    static inline GRAPHICS_SYSTEM* system = nullptr;
    static inline DEVICE* device = nullptr;
    static inline PRESENT_PARAMETERS params{};
};

TEST_F(DEVICE_GL_TEST, vertex_colours_arrive_as_their_argb_words_say)
{
    draw_quad(-1, 0, 0, 1, 0.5f, 0xFFFF0000);   // top left: red
    draw_quad(0, 0, 1, 1, 0.5f, 0xFF00FF00);    // top right: green
    draw_quad(-1, -1, 0, 0, 0.5f, 0xFF0000FF);  // bottom left: blue
    EXPECT_TRUE(near(pixel(16, 16), {255, 0, 0, 255}));
    EXPECT_TRUE(near(pixel(48, 16), {0, 255, 0, 255}));
    EXPECT_TRUE(near(pixel(16, 48), {0, 0, 255, 255}));
    EXPECT_TRUE(near(pixel(48, 48), {0, 0, 0, 255}));
}

TEST_F(DEVICE_GL_TEST, culling_keeps_the_faces_wound_against_the_cull_mode)
{
    struct CASE {
        DWORD cull;
        bool clockwise_shown, counter_clockwise_shown;
    };
    for (const CASE& c : {CASE{CULL_CCW, true, false}, CASE{CULL_CW, false, true}, CASE{CULL_NONE, true, true}}) {
        SCOPED_TRACE(c.cull);
        device->clear(0, nullptr, CLEAR_TARGET, 0xFF000000, 1.0f, 0);
        device->set_render_state(RS_CULLMODE, c.cull);
        // Left half clockwise on screen, right half counter-clockwise.
        const XYZ_DIFFUSE cw[3] = {{-1, 1, 0.5f, 0xFFFFFFFF}, {0, -1, 0.5f, 0xFFFFFFFF}, {-1, -1, 0.5f, 0xFFFFFFFF}};
        const XYZ_DIFFUSE ccw[3] = {{1, 1, 0.5f, 0xFFFFFFFF}, {0, -1, 0.5f, 0xFFFFFFFF}, {1, -1, 0.5f, 0xFFFFFFFF}};
        draw_dynamic(cw, sizeof cw, FVF_XYZ_DIFFUSE, sizeof cw[0], PT_TRIANGLELIST, 1);
        draw_dynamic(ccw, sizeof ccw, FVF_XYZ_DIFFUSE, sizeof ccw[0], PT_TRIANGLELIST, 1);
        EXPECT_EQ(pixel(8, 56).r > 128, c.clockwise_shown);
        EXPECT_EQ(pixel(56, 56).r > 128, c.counter_clockwise_shown);
    }
}

TEST_F(DEVICE_GL_TEST, depth_runs_from_zero_to_one_and_nearer_wins)
{
    // Outside 0..1 is clipped; inside, the default LESSEQUAL keeps the nearer.
    draw_quad(-1, 0, 0, 1, -0.25f, 0xFFFFFFFF);
    draw_quad(0, 0, 1, 1, 1.25f, 0xFFFFFFFF);
    draw_quad(-1, -1, 1, 0, 0.3f, 0xFFFF0000);
    draw_quad(-1, -1, 1, 0, 0.6f, 0xFF00FF00);
    EXPECT_TRUE(near(pixel(16, 16), {0, 0, 0, 255}));
    EXPECT_TRUE(near(pixel(48, 16), {0, 0, 0, 255}));
    EXPECT_TRUE(near(pixel(32, 48), {255, 0, 0, 255}));
    // A real perspective projection maps the near plane to 0 and the far to 1.
    D3DXMATRIX p{};
    const float zn = 1.0f, zf = 10.0f;
    p._11 = p._22 = 1.0f;
    p._33 = zf / (zf - zn);
    p._34 = 1.0f;
    p._43 = -zn * zf / (zf - zn);
    device->set_transform(TS_PROJECTION, &p);
    device->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    draw_quad(-1, -1, 0, 1, 0.5f, 0xFFFFFFFF);   // before the near plane
    draw_quad(0, -9.9f, 9.9f, 9.9f, 9.9f, 0xFFFFFFFF);  // just inside the far plane
    EXPECT_TRUE(near(pixel(8, 32), {0, 0, 0, 255}));
    EXPECT_TRUE(near(pixel(60, 32), {255, 255, 255, 255}));
}

TEST_F(DEVICE_GL_TEST, lit_triangles_take_world_space_lights_at_any_index_and_the_vertex_colour)
{
    device->set_render_state(RS_LIGHTING, TRUE);
    DEVICE_LIGHT l{};
    l.type = LIGHT_DIRECTIONAL;
    l.diffuse = {1, 1, 1, 1};
    l.direction = {0, 0, 1};  // into the screen, onto faces that look at the viewer
    ASSERT_EQ(device->set_light(1000, &l), S_OK);
    ASSERT_EQ(device->light_enable(1000, TRUE), S_OK);
    // A view that only moves sideways does not turn a directional light.
    D3DXMATRIX view{};
    view._11 = view._22 = view._33 = view._44 = 1.0f;
    view._41 = 0.0f;
    device->set_transform(TS_VIEW, &view);
    DEVICE_MATERIAL m{};
    m.diffuse = {1, 1, 1, 1};
    device->set_material(&m);
    auto quad = [&](float x0, float x1, D3DCOLOR c, float nz) {
        const XYZ_NORMAL_DIFFUSE v[6] = {{x0, 1, 0.5f, 0, 0, nz, c},  {x1, 1, 0.5f, 0, 0, nz, c},
                                         {x0, -1, 0.5f, 0, 0, nz, c}, {x1, 1, 0.5f, 0, 0, nz, c},
                                         {x1, -1, 0.5f, 0, 0, nz, c}, {x0, -1, 0.5f, 0, 0, nz, c}};
        draw_dynamic(v, sizeof v, FVF_XYZ_NORMAL_DIFFUSE, sizeof v[0], PT_TRIANGLELIST, 2);
    };
    quad(-1, 0, 0xFF00FF00, -1.0f);  // facing the light: its green vertex colour, lit
    quad(0, 1, 0xFF00FF00, 1.0f);    // facing away: dark (ambient 0)
    EXPECT_TRUE(near(pixel(16, 32), {0, 255, 0, 255}, 6));
    EXPECT_TRUE(near(pixel(48, 32), {0, 0, 0, 255}, 6));
    // Switched off, the light leaves the lit face dark too.
    device->light_enable(1000, FALSE);
    quad(-1, 0, 0xFF00FF00, -1.0f);
    EXPECT_TRUE(near(pixel(16, 32), {0, 0, 0, 255}, 6));
}

// OpenGL has no range: the device fits it into the attenuation, so that a light
// is down to an eighth of its strength at its range, unless its own terms fall
// faster. Measured along a band whose every vertex faces the light, so that only
// the attenuation (and a spot's cone) shapes the light.
TEST_F(DEVICE_GL_TEST, a_point_or_spot_light_is_down_to_an_eighth_at_its_range)
{
    struct {
        const char* what;
        LIGHT_TYPE type;
        float a0, a1, a2;
        float at_range, at_twice;  // fractions of the strength at the light
    } cases[] = {
        {"constant term only", LIGHT_POINT, 1, 0, 0, 1 / 8.0f, 1 / 29.0f},
        {"no terms at all", LIGHT_POINT, 0, 0, 0, 1 / 8.0f, 1 / 29.0f},
        {"a linear term", LIGHT_POINT, 1, 4, 0, 1 / 8.0f, 1 / 25.0f},
        {"a constant of 2", LIGHT_POINT, 2, 0, 0, 1 / 8.0f, 1 / 29.0f},
        {"own terms falling faster", LIGHT_POINT, 1, 0, 100, 1 / 26.0f, 1 / 101.0f},
        {"a spot along its axis", LIGHT_SPOT, 1, 0, 0, 1 / 8.0f, 1 / 29.0f},
    };
    constexpr int COLUMNS = static_cast<int>(SIZE);
    constexpr float LIGHT_X = -0.75f, RANGE = 0.5f, HALF_BAND = 0.03f;
    const D3DXVECTOR3 light_at(LIGHT_X, 0, 0.5f);
    device->set_render_state(RS_LIGHTING, TRUE);
    DEVICE_MATERIAL m{};
    m.diffuse = {1, 1, 1, 1};
    device->set_material(&m);
    // Pixel column i lies between vertex columns i and i + 1 (2 / 64 apart).
    auto column_x = [](int k) { return -1.0f + 2.0f * static_cast<float>(k) / COLUMNS; };
    auto vertex = [&](int k, float y) {
        const D3DXVECTOR3 p(column_x(k), y, 0.5f);
        D3DXVECTOR3 n(light_at.x - p.x, light_at.y - p.y, light_at.z - p.z);
        const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        return XYZ_NORMAL{p.x, p.y, p.z, n.x / len, n.y / len, n.z / len};
    };
    std::vector<XYZ_NORMAL> band;
    for (int k = 0; k < COLUMNS; ++k) {
        const XYZ_NORMAL a = vertex(k, HALF_BAND), b = vertex(k + 1, HALF_BAND), c = vertex(k, -HALF_BAND),
                         d = vertex(k + 1, -HALF_BAND);
        band.insert(band.end(), {a, b, c, b, d, c});
    }
    // The red of the band where vertex column k is (the pixels on both sides of it).
    auto red_at_column = [&](int k) { return (pixel(k - 1, SIZE / 2).r + pixel(k, SIZE / 2).r) / 2.0f; };
    const int light_column = 8, range_column = 8 + 16, twice_column = 8 + 32;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DEVICE_LIGHT l{};
        l.type = c.type;
        l.diffuse = {1, 1, 1, 1};
        l.position = light_at;
        l.direction = {1, 0, 0};
        l.range = RANGE;
        l.attenuation0 = c.a0;
        l.attenuation1 = c.a1;
        l.attenuation2 = c.a2;
        l.falloff = 1;
        l.theta = 0.5f;
        l.phi = 1.0f;
        ASSERT_EQ(device->set_light(3, &l), S_OK);
        ASSERT_EQ(device->light_enable(3, TRUE), S_OK);
        device->clear(0, nullptr, CLEAR_TARGET, 0xFF000000, 1.0f, 0);
        device->set_vertex_shader(FVF_XYZ | FVF_NORMAL);
        ASSERT_EQ(device->draw_primitive_up(PT_TRIANGLELIST, 2 * COLUMNS, band.data(), sizeof band[0]), S_OK);
        // The strength at the light: 1 / constant (all-zero terms light as 1).
        const float full = 255.0f / (c.a0 > 0 ? c.a0 : 1.0f);
        const float at_range = red_at_column(range_column) / full, at_twice = red_at_column(twice_column) / full;
        std::printf("%s: at the range %.4f (want %.4f), at twice the range %.4f (want %.4f)\n", c.what, at_range,
                    c.at_range, at_twice, c.at_twice);
        EXPECT_NEAR(at_range, c.at_range, 0.02f);
        EXPECT_NEAR(at_twice, c.at_twice, 0.015f);
        if (c.type == LIGHT_POINT) {
            EXPECT_GT(red_at_column(light_column) / full, 0.8f) << "near full at the light";
        }
        device->light_enable(3, FALSE);
    }
    // The recorded light is the one given: the device fits only what it sends to GL.
    DEVICE_LIGHT back{};
    ASSERT_EQ(device->get_light(3, &back), S_OK);
    EXPECT_EQ(back.attenuation2, 0.0f);
}

TEST_F(DEVICE_GL_TEST, textures_of_every_format_show_their_colour_in_one_level)
{
    struct CASE {
        FORMAT format;
        std::vector<uint8_t> texel;  // one pixel (or one 4x4 block) in the classic memory layout
        RGBA want;
    };
    const std::vector<CASE> cases = {
        {FMT_A8R8G8B8, {0x20, 0x40, 0xC0, 0xFF}, {0xC0, 0x40, 0x20, 255}},
        {FMT_X8R8G8B8, {0x20, 0x40, 0xC0, 0x00}, {0xC0, 0x40, 0x20, 255}},
        {FMT_R8G8B8, {0x20, 0x40, 0xC0}, {0xC0, 0x40, 0x20, 255}},
        {FMT_R5G6B5, {0x00, 0xF8}, {255, 0, 0, 255}},
        {FMT_A1R5G5B5, {0xE0, 0x83}, {0, 255, 0, 255}},
        {FMT_A4R4G4B4, {0x0F, 0xF0}, {0, 0, 255, 255}},
        {FMT_L8, {0x80}, {0x80, 0x80, 0x80, 255}},
        // Red 5 of 7, green 3 of 7, blue 2 of 3.
        {FMT_R3G3B2, {0xAE}, {182, 109, 170, 255}},
        // Luminance 12 of 15 in the low nibble, alpha 3 in the high one.
        {FMT_A4L4, {0x3C}, {204, 204, 204, 255}},
        // A solid red block: both end colours red, all indices 0.
        {FMT_DXT1, {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0}, {255, 0, 0, 255}},
        {FMT_DXT5, {0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0xE0, 0x07, 0xE0, 0x07, 0, 0, 0, 0}, {0, 255, 0, 255}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.format);
        const bool block = format_block_bytes(c.format) != 0;
        const UINT w = block ? 4 : 1;
        std::vector<uint8_t> level;
        for (UINT i = 0; i < (block ? 1u : w * w); ++i) level.insert(level.end(), c.texel.begin(), c.texel.end());
        TEXTURE_2D* t = make_texture(w, w, c.format, level.data());
        ASSERT_EQ(t->get_level_count(), 1u);
        device->set_texture(0, t);
        device->set_texture_stage_state(0, TSS_COLOROP, TOP_SELECTARG1);
        draw_textured_full();
        EXPECT_TRUE(near(pixel(32, 32), c.want, 6));
        device->set_texture(0, nullptr);
        t->release();
    }
}

TEST_F(DEVICE_GL_TEST, texels_land_where_their_coordinates_say_with_point_filtering)
{
    const uint8_t texels[16] = {0, 0, 255, 255, 0, 255, 0, 255,    // red, green (top row)
                                255, 0, 0, 255, 255, 255, 255, 255};  // blue, white
    TEXTURE_2D* t = make_texture(2, 2, FMT_A8R8G8B8, texels);
    device->set_texture(0, t);
    draw_textured_full();  // MODULATE with white: the texture itself
    EXPECT_TRUE(near(pixel(16, 16), {255, 0, 0, 255}));
    EXPECT_TRUE(near(pixel(48, 16), {0, 255, 0, 255}));
    EXPECT_TRUE(near(pixel(16, 48), {0, 0, 255, 255}));
    EXPECT_TRUE(near(pixel(48, 48), {255, 255, 255, 255}));
    device->set_texture(0, nullptr);
    t->release();
}

TEST_F(DEVICE_GL_TEST, the_texture_chain_ends_at_a_stage_without_texture)
{
    const uint8_t red[4] = {0, 0, 255, 255};
    const uint8_t green_clear[4] = {0, 255, 0, 0}, green_solid[4] = {0, 255, 0, 255};
    TEXTURE_2D* t0 = make_texture(1, 1, FMT_A8R8G8B8, red);
    device->set_texture(0, t0);
    // Stage 1 switched on but given no texture must not whiten the draw.
    device->set_texture_stage_state(1, TSS_COLOROP, TOP_MODULATE);
    draw_textured_full();
    EXPECT_TRUE(near(pixel(32, 32), {255, 0, 0, 255}));
    // Blending by the stage's texture alpha: clear keeps the red, solid is green.
    device->set_texture_stage_state(1, TSS_COLOROP, TOP_BLENDTEXTUREALPHA);
    device->set_texture_stage_state(1, TSS_COLORARG1, TA_TEXTURE);
    device->set_texture_stage_state(1, TSS_COLORARG2, TA_CURRENT);
    device->set_texture_stage_state(1, TSS_TEXCOORDINDEX, 0);
    for (auto [texel, want] : {std::pair{green_clear, RGBA{255, 0, 0, 255}}, std::pair{green_solid, RGBA{0, 255, 0, 255}}}) {
        TEXTURE_2D* t1 = make_texture(1, 1, FMT_A8R8G8B8, texel);
        device->set_texture(1, t1);
        draw_textured_full();
        EXPECT_TRUE(near(pixel(32, 32), want));
        device->set_texture(1, nullptr);
        t1->release();
    }
    device->set_texture(0, nullptr);
    t0->release();
}

// The blend of a half-transparent red over the clear colour, per factor.
float factor_value(DWORD f, float src, float src_a, float dst, float dst_a)
{
    switch (f) {
    case BLEND_ZERO: return 0;
    case BLEND_ONE: return 1;
    case BLEND_SRCCOLOR: return src;
    case BLEND_INVSRCCOLOR: return 1 - src;
    case BLEND_SRCALPHA: return src_a;
    case BLEND_INVSRCALPHA: return 1 - src_a;
    case BLEND_DESTALPHA: return dst_a;
    case BLEND_INVDESTALPHA: return 1 - dst_a;
    case BLEND_DESTCOLOR: return dst;
    case BLEND_INVDESTCOLOR: return 1 - dst;
    case BLEND_SRCALPHASAT: return std::min(src_a, 1 - dst_a);
    }
    return 1;
}

TEST_F(DEVICE_GL_TEST, every_blend_factor_of_the_data_files_blends_as_named)
{
    const float src[3] = {1.0f, 0.25f, 0.0f}, src_a = 0.5f;
    const float dst[3] = {0.25f, 0.5f, 0.75f}, dst_a = 1.0f;  // X8R8G8B8: destination alpha reads one
    device->set_render_state(RS_ALPHABLENDENABLE, TRUE);
    device->set_render_state(RS_ZENABLE, FALSE);
    for (DWORD s = BLEND_ZERO; s <= BLEND_BOTHINVSRCALPHA; ++s) {
        for (DWORD d : {BLEND_ZERO, BLEND_ONE, BLEND_SRCALPHA, BLEND_INVSRCALPHA, BLEND_DESTCOLOR, BLEND_SRCCOLOR}) {
            SCOPED_TRACE(testing::Message() << "src " << s << " dest " << d);
            device->clear(0, nullptr, CLEAR_TARGET, D3DCOLOR_ARGB(255, 64, 128, 191), 1.0f, 0);
            device->set_render_state(RS_SRCBLEND, s);
            device->set_render_state(RS_DESTBLEND, d);
            draw_full(D3DCOLOR_ARGB(128, 255, 64, 0));
            DWORD fs = s, fd = d;
            if (s == BLEND_BOTHSRCALPHA) fs = BLEND_SRCALPHA, fd = BLEND_INVSRCALPHA;
            if (s == BLEND_BOTHINVSRCALPHA) fs = BLEND_INVSRCALPHA, fd = BLEND_SRCALPHA;
            int want[3];
            for (int k = 0; k < 3; ++k) {
                const float v = src[k] * factor_value(fs, src[k], src_a, dst[k], dst_a) +
                                dst[k] * factor_value(fd, src[k], src_a, dst[k], dst_a);
                want[k] = static_cast<int>(std::lround(std::min(v, 1.0f) * 255));
            }
            EXPECT_TRUE(near(pixel(32, 32), {want[0], want[1], want[2], 255}, 4))
                << pixel(32, 32).r << " " << pixel(32, 32).g << " " << pixel(32, 32).b;
        }
    }
}

TEST_F(DEVICE_GL_TEST, alpha_test_passes_alpha_equal_to_the_reference_for_greater_or_equal)
{
    device->set_render_state(RS_ALPHATESTENABLE, TRUE);
    device->set_render_state(RS_ALPHAFUNC, CMP_GREATEREQUAL);
    device->set_render_state(RS_ALPHAREF, 128);
    draw_quad(-1, -1, 0, 1, 0.5f, D3DCOLOR_ARGB(128, 255, 255, 255));
    draw_quad(0, -1, 1, 1, 0.5f, D3DCOLOR_ARGB(127, 255, 255, 255));
    EXPECT_TRUE(near(pixel(16, 32), {255, 255, 255, 255}));
    EXPECT_TRUE(near(pixel(48, 32), {0, 0, 0, 255}));
}

TEST_F(DEVICE_GL_TEST, stencil_states_set_one_by_one_mask_later_draws)
{
    device->set_render_state(RS_STENCILENABLE, TRUE);
    device->set_render_state(RS_STENCILFUNC, CMP_ALWAYS);
    device->set_render_state(RS_STENCILPASS, STENCILOP_REPLACE);
    device->set_render_state(RS_STENCILREF, 1);
    draw_quad(-1, -1, 0, 1, 0.5f, 0xFF0000FF);  // left half marks stencil 1
    device->set_render_state(RS_STENCILFUNC, CMP_EQUAL);
    device->set_render_state(RS_STENCILPASS, STENCILOP_KEEP);
    device->set_render_state(RS_ZFUNC, CMP_ALWAYS);
    draw_full(0xFF00FF00, 0.2f);  // only where the stencil is 1
    EXPECT_TRUE(near(pixel(16, 32), {0, 255, 0, 255}));
    EXPECT_TRUE(near(pixel(48, 32), {0, 0, 0, 255}));
    // INVERT of an 8-bit stencil makes 0 into 255.
    device->set_render_state(RS_STENCILFUNC, CMP_ALWAYS);
    device->set_render_state(RS_STENCILPASS, STENCILOP_INVERT);
    draw_quad(0, -1, 1, 1, 0.2f, 0xFF000000);
    device->set_render_state(RS_STENCILFUNC, CMP_EQUAL);
    device->set_render_state(RS_STENCILREF, 255);
    device->set_render_state(RS_STENCILPASS, STENCILOP_KEEP);
    draw_full(0xFFFFFFFF, 0.1f);
    EXPECT_TRUE(near(pixel(48, 32), {255, 255, 255, 255}));
    EXPECT_TRUE(near(pixel(16, 32), {0, 255, 0, 255}));
}

TEST_F(DEVICE_GL_TEST, clear_covers_everything_whatever_the_write_masks)
{
    device->set_render_state(RS_COLORWRITEENABLE, 0);
    device->set_render_state(RS_ZWRITEENABLE, FALSE);
    device->set_render_state(RS_STENCILWRITEMASK, 0);
    draw_full(0xFFFFFFFF);  // the masks hold for a draw...
    EXPECT_TRUE(near(pixel(32, 32), {0, 0, 0, 255}));
    device->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER | CLEAR_STENCIL, 0xFF0000FF, 0.5f, 0);
    EXPECT_TRUE(near(pixel(32, 32), {0, 0, 255, 255}));  // ...not for a clear
    device->set_render_state(RS_COLORWRITEENABLE, 0xF);
    draw_full(0xFFFF0000, 0.6f);  // behind the cleared depth 0.5
    EXPECT_TRUE(near(pixel(32, 32), {0, 0, 255, 255}));
    draw_full(0xFFFF0000, 0.4f);
    EXPECT_TRUE(near(pixel(32, 32), {255, 0, 0, 255}));
    draw_full(0xFF00FF00, 0.3f);
    device->set_render_state(RS_COLORWRITEENABLE, 0);
    draw_full(0xFFFFFFFF, 0.2f);  // the masks are back after the clear
    EXPECT_TRUE(near(pixel(32, 32), {0, 255, 0, 255}));
}

TEST_F(DEVICE_GL_TEST, fog_stays_off_until_switched_on)
{
    device->set_render_state(RS_FOGCOLOR, 0xFFFF0000);
    device->set_render_state(RS_FOGTABLEMODE, FOG_LINEAR);
    device->set_render_state(RS_FOGSTART, float_state(0.0f));
    device->set_render_state(RS_FOGEND, float_state(0.01f));
    draw_full(0xFFFFFFFF);
    EXPECT_TRUE(near(pixel(32, 32), {255, 255, 255, 255}));
    device->set_render_state(RS_FOGENABLE, TRUE);
    draw_full(0xFFFFFFFF, 0.4f);
    EXPECT_TRUE(near(pixel(32, 32), {255, 0, 0, 255}, 8));
}

TEST_F(DEVICE_GL_TEST, states_read_back_from_the_table_with_the_classic_defaults_restored_by_reset)
{
    struct CASE {
        RENDER_STATE state;
        DWORD value;
    };
    for (const CASE& c : {CASE{RS_STENCILENABLE, FALSE}, CASE{RS_STENCILFAIL, STENCILOP_KEEP},
                          CASE{RS_STENCILMASK, 0xFFFFFFFF}, CASE{RS_FOGENABLE, FALSE}, CASE{RS_CULLMODE, CULL_CCW},
                          CASE{RS_ZENABLE, ZB_TRUE}, CASE{RS_SRCBLEND, BLEND_ONE}, CASE{RS_COLORVERTEX, TRUE}}) {
        DWORD v = 12345;
        EXPECT_EQ(device->get_render_state(c.state, &v), S_OK);
        EXPECT_EQ(v, c.value) << c.state;
    }
    DWORD v = 0;
    device->get_texture_stage_state(0, TSS_COLOROP, &v);
    EXPECT_EQ(v, TOP_MODULATE);
    device->get_texture_stage_state(1, TSS_COLOROP, &v);
    EXPECT_EQ(v, TOP_DISABLE);
    device->get_texture_stage_state(3, TSS_TEXCOORDINDEX, &v);
    EXPECT_EQ(v, 3u);
    device->get_texture_stage_state(0, TSS_MINFILTER, &v);
    EXPECT_EQ(v, TEXF_POINT);
    device->set_render_state(RS_CULLMODE, CULL_NONE);
    ASSERT_EQ(device->reset(&params), S_OK);
    device->get_render_state(RS_CULLMODE, &v);
    EXPECT_EQ(v, CULL_CCW);
}

TEST_F(DEVICE_GL_TEST, indexed_draws_count_indices_from_the_base_vertex)
{
    XYZ_DIFFUSE v[6] = {{-1, 1, 0.5f, 0xFFFF0000}, {0, -1, 0.5f, 0xFFFF0000}, {-1, -1, 0.5f, 0xFFFF0000},
                        {0, 1, 0.5f, 0xFF00FF00},  {1, -1, 0.5f, 0xFF00FF00}, {0, -1, 0.5f, 0xFF00FF00}};
    VERTEX_BUFFER* vb = nullptr;
    INDEX_BUFFER* ib = nullptr;
    ASSERT_EQ(device->create_vertex_buffer(sizeof v, USAGE_WRITEONLY, FVF_XYZ_DIFFUSE, POOL_DEFAULT, &vb), S_OK);
    ASSERT_EQ(device->create_index_buffer(6, USAGE_WRITEONLY, FMT_INDEX16, POOL_DEFAULT, &ib), S_OK);
    BYTE* p = nullptr;
    vb->lock(0, 0, &p, 0);
    std::memcpy(p, v, sizeof v);
    vb->unlock();
    const WORD idx[3] = {0, 1, 2};
    ib->lock(0, 0, &p, 0);
    std::memcpy(p, idx, sizeof idx);
    ib->unlock();
    device->set_stream_source(0, vb, sizeof v[0]);
    device->set_vertex_shader(FVF_XYZ_DIFFUSE);
    device->set_indices(ib, 3);
    EXPECT_EQ(device->draw_indexed_primitive(PT_TRIANGLELIST, 0, 3, 0, 1), S_OK);
    EXPECT_TRUE(near(pixel(40, 56), {0, 255, 0, 255}));  // the second triangle
    EXPECT_TRUE(near(pixel(8, 56), {0, 0, 0, 255}));
    vb->release();
    ib->release();
}

TEST_F(DEVICE_GL_TEST, resources_made_on_another_thread_draw_on_the_main_thread)
{
    TEXTURE_2D* t = nullptr;
    std::thread loader([&] {
        const uint8_t green[4] = {0, 255, 0, 255};
        t = make_texture(1, 1, FMT_A8R8G8B8, green);
    });
    loader.join();
    ASSERT_NE(t, nullptr);
    device->set_texture(0, t);
    draw_textured_full();
    EXPECT_TRUE(near(pixel(32, 32), {0, 255, 0, 255}));
    device->set_texture(0, nullptr);
    std::thread releaser([&] { t->release(); });
    releaser.join();
    device->present();  // the GL name goes with the next frame
}

TEST_F(DEVICE_GL_TEST, a_texture_released_on_another_thread_is_no_longer_drawn)
{
    const uint8_t red[4] = {0, 0, 255, 255};
    TEXTURE_2D* t = make_texture(1, 1, FMT_A8R8G8B8, red);
    device->set_texture(0, t);
    draw_textured_full();
    ASSERT_TRUE(near(pixel(32, 32), {255, 0, 0, 255}));
    // Still set on stage 0 when the loader lets it go.
    std::thread releaser([&] { t->release(); });
    releaser.join();
    device->clear(0, nullptr, CLEAR_TARGET, 0xFF000000, 1.0f, 0);
    draw_full(0xFF00FF00);
    EXPECT_TRUE(near(pixel(32, 32), {0, 255, 0, 255}));  // the vertex colour, no texture
    device->present();
}

TEST_F(DEVICE_GL_TEST, a_static_buffer_released_and_made_again_on_another_thread_draws_its_new_vertices)
{
    auto make_static = [&](D3DCOLOR c) {
        const XYZ_DIFFUSE v[6] = {{-1, 1, 0.5f, c}, {1, 1, 0.5f, c}, {-1, -1, 0.5f, c},
                                  {1, 1, 0.5f, c},  {1, -1, 0.5f, c}, {-1, -1, 0.5f, c}};
        VERTEX_BUFFER* vb = nullptr;
        EXPECT_EQ(device->create_vertex_buffer(sizeof v, USAGE_WRITEONLY, FVF_XYZ_DIFFUSE, POOL_MANAGED, &vb), S_OK);
        BYTE* p = nullptr;
        vb->lock(0, 0, &p, 0);
        std::memcpy(p, v, sizeof v);
        vb->unlock();
        return vb;
    };
    VERTEX_BUFFER* old_buffer = make_static(0xFFFF0000);
    device->set_stream_source(0, old_buffer, sizeof(XYZ_DIFFUSE));
    device->set_vertex_shader(FVF_XYZ_DIFFUSE);
    ASSERT_EQ(device->draw_primitive(PT_TRIANGLELIST, 0, 2), S_OK);
    ASSERT_TRUE(near(pixel(32, 32), {255, 0, 0, 255}));
    // Released and made again on one thread, the new buffer usually takes the
    // old one's address (not under the address sanitizer, which holds freed
    // memory back; there the first test of this pair shows the fault).
    VERTEX_BUFFER* new_buffer = nullptr;
    std::thread loader([&] {
        old_buffer->release();
        new_buffer = make_static(0xFF0000FF);
    });
    loader.join();
    device->set_stream_source(0, new_buffer, sizeof(XYZ_DIFFUSE));
    ASSERT_EQ(device->draw_primitive(PT_TRIANGLELIST, 0, 2), S_OK);
    EXPECT_TRUE(near(pixel(32, 32), {0, 0, 255, 255}));
    new_buffer->release();
    device->present();
}

TEST_F(DEVICE_GL_TEST, the_back_buffer_keeps_its_size_when_the_window_changes)
{
    // Half the frame is drawn before the window changes, half after: a device
    // that drew into the window takes the first half along off-screen.
    draw_quad(-1, -1, 0, 1, 0.5f, 0xFF0000FF);
    resize_test_window(window, 100, 40);
    draw_quad(0, -1, 1, 1, 0.5f, 0xFFFF0000);
    EXPECT_TRUE(near(pixel(8, 32), {0, 0, 255, 255}));
    EXPECT_EQ(device->present(), S_OK);
    SURFACE_DESC d;
    device->get_back_buffer_desc(&d);
    EXPECT_EQ(d.width, SIZE);
    EXPECT_EQ(d.height, SIZE);
    EXPECT_TRUE(near(pixel(63, 63), {255, 0, 0, 255}));
    resize_test_window(window, SIZE, SIZE);
}

// The device draws into the window's own buffers only when they are what the
// parameters ask; either way depth and stencil work and the picture reads back.
TEST_F(DEVICE_GL_TEST, the_window_is_drawn_into_only_when_its_buffers_match_the_back_buffer)
{
    struct CASE {
        const char* name;
        UINT size;
        MULTISAMPLE_TYPE samples;
        BOOL depth_stencil;
        FORMAT depth;
        bool into_window;
    };
    const CASE cases[] = {
        {"matching", SIZE, 0, TRUE, FMT_D24S8, true},
        {"smaller back buffer", SIZE - 16, 0, TRUE, FMT_D24S8, false},
        {"multisampled", SIZE, 4, TRUE, FMT_D24S8, false},
        {"other depth bits", SIZE, 0, TRUE, FMT_D16, false},
        {"no depth buffer", SIZE, 0, FALSE, FMT_D24S8, false},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        PRESENT_PARAMETERS p = make_params(c.depth, c.samples);
        p.back_buffer_width = p.back_buffer_height = c.size;
        p.enable_auto_depth_stencil = c.depth_stencil;
        ASSERT_EQ(device->reset(&p), S_OK);
        GLint bound = -1;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        EXPECT_EQ(bound == 0, c.into_window);
        device->set_render_state(RS_LIGHTING, FALSE);
        device->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER | CLEAR_STENCIL, 0xFF000000, 1.0f, 0);
        const bool stencil = c.depth_stencil && c.depth == FMT_D24S8;
        device->set_render_state(RS_STENCILENABLE, TRUE);
        device->set_render_state(RS_STENCILFUNC, CMP_ALWAYS);
        device->set_render_state(RS_STENCILPASS, STENCILOP_REPLACE);
        device->set_render_state(RS_STENCILREF, 1);
        draw_quad(-1, -1, 0, 1, 0.3f, 0xFFFF0000);  // left half, near, stencil 1
        device->set_render_state(RS_STENCILPASS, STENCILOP_KEEP);
        draw_full(0xFF00FF00, 0.6f);                // behind the red, in front of the clear
        device->set_render_state(RS_STENCILFUNC, CMP_EQUAL);
        device->set_render_state(RS_ZENABLE, ZB_FALSE);
        draw_quad(-1, -1, 1, 0, 0.1f, 0xFF0000FF);  // bottom half, only where the stencil is 1
        // Without a depth buffer the green covers the red; without a stencil
        // buffer the blue covers the whole bottom.
        const RGBA red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255};
        const int w = static_cast<int>(c.size);
        EXPECT_TRUE(near(pixel(w / 4, w / 4), c.depth_stencil ? red : green));
        EXPECT_TRUE(near(pixel(3 * w / 4, w / 4), green));
        EXPECT_TRUE(near(pixel(w / 4, 3 * w / 4), blue));
        EXPECT_TRUE(near(pixel(3 * w / 4, 3 * w / 4), stencil ? green : blue));
        EXPECT_EQ(device->present(), S_OK);
    }
}

// A frame as the game draws it: the sky without depth writes, a clear of depth
// and stencil that changes nothing, the scene. The clear left out and the tests
// left off for the sky give the same picture, and a clear after a write clears.
TEST_F(DEVICE_GL_TEST, clears_and_tests_that_change_nothing_are_left_out_with_the_same_picture)
{
    device->clear(0, nullptr, CLEAR_ZBUFFER | CLEAR_STENCIL, 0, 1.0f, 0);
    device->set_render_state(RS_ZWRITEENABLE, FALSE);
    device->set_render_state(RS_STENCILENABLE, TRUE);
    device->set_render_state(RS_STENCILFUNC, CMP_ALWAYS);
    device->set_render_state(RS_STENCILPASS, STENCILOP_REPLACE);
    device->set_render_state(RS_STENCILREF, 0);
    draw_full(0xFF0000FF, 0.5f);  // the sky
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
    device->clear(0, nullptr, CLEAR_ZBUFFER | CLEAR_STENCIL, 0, 1.0f, 0);
    device->set_render_state(RS_ZWRITEENABLE, TRUE);
    device->set_render_state(RS_STENCILREF, 1);
    draw_quad(-1, -1, 0, 1, 0.8f, 0xFFFF0000);  // left half: depth 0.8, stencil 1
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    device->set_render_state(RS_STENCILPASS, STENCILOP_KEEP);
    draw_full(0xFF00FF00, 0.9f);  // behind the red
    EXPECT_TRUE(near(pixel(16, 16), {255, 0, 0, 255}));
    EXPECT_TRUE(near(pixel(48, 16), {0, 255, 0, 255}));
    // Depth was written: clearing it again must clear, the stencil stays.
    device->clear(0, nullptr, CLEAR_ZBUFFER, 0, 1.0f, 0);
    draw_full(0xFFFFFF00, 0.95f);
    EXPECT_TRUE(near(pixel(16, 16), {255, 255, 0, 255}));
    device->set_render_state(RS_STENCILFUNC, CMP_EQUAL);
    draw_quad(-1, -1, 1, 0, 0.1f, 0xFFFFFFFF);  // bottom half where the stencil is 1
    EXPECT_TRUE(near(pixel(16, 48), {255, 255, 255, 255}));
    EXPECT_TRUE(near(pixel(48, 48), {255, 255, 0, 255}));
    // After a present nothing is known: the first clear of a frame clears.
    device->set_render_state(RS_STENCILFUNC, CMP_ALWAYS);
    device->set_render_state(RS_STENCILPASS, STENCILOP_REPLACE);
    device->set_render_state(RS_STENCILREF, 0);
    EXPECT_EQ(device->present(), S_OK);
    device->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER | CLEAR_STENCIL, 0xFF000000, 1.0f, 0);
    draw_full(0xFF0000FF, 0.99f);
    EXPECT_TRUE(near(pixel(16, 16), {0, 0, 255, 255}));
}

TEST_F(DEVICE_GL_TEST, an_injected_loss_holds_until_a_reset)
{
    EXPECT_EQ(device->test_cooperative_level(), S_OK);
    device->inject_device_loss(ERR_DEVICELOST);
    EXPECT_EQ(device->test_cooperative_level(), ERR_DEVICELOST);
    EXPECT_EQ(device->present(), ERR_DEVICELOST);
    device->inject_device_loss(ERR_DEVICENOTRESET);
    EXPECT_EQ(device->test_cooperative_level(), ERR_DEVICENOTRESET);
    EXPECT_EQ(device->reset(&params), S_OK);
    EXPECT_EQ(device->test_cooperative_level(), S_OK);
}

TEST_F(DEVICE_GL_TEST, a_screenshot_is_a_png_of_the_back_buffer)
{
    draw_quad(-1, 0, 1, 1, 0.5f, 0xFF00FF00);
    const std::string folder = kt_test::make_temp_folder("shot");
    const std::string path = folder + "/shot.png";
    ASSERT_TRUE(save_screenshot(device, path.c_str()));
    int w = 0, h = 0, n = 0;
    unsigned char* img = stbi_load(path.c_str(), &w, &h, &n, 4);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(w, static_cast<int>(SIZE));
    EXPECT_EQ(h, static_cast<int>(SIZE));
    EXPECT_EQ(img[(8 * SIZE + 8) * 4 + 1], 255);   // top: green
    EXPECT_EQ(img[(56 * SIZE + 8) * 4 + 1], 0);    // bottom: the black clear
    stbi_image_free(img);
}

TEST(DEVICE_GL_SYSTEM, format_answers_are_what_gl_gives_and_modes_come_in_16_bit_too)
{
    ASSERT_TRUE(kt_test::ensure_display());
    std::unique_ptr<GRAPHICS_SYSTEM> sys(create_gl_graphics_system());
    ASSERT_NE(sys, nullptr);
    auto depth_ok = [&](FORMAT f) {
        return sys->check_device_format(0, DEVTYPE_HAL, FMT_X8R8G8B8, USAGE_DEPTHSTENCIL, RTYPE_SURFACE, f) == S_OK;
    };
    EXPECT_TRUE(depth_ok(FMT_D24S8));
    EXPECT_TRUE(depth_ok(FMT_D16));
    EXPECT_FALSE(depth_ok(FMT_D15S1));  // GL has no 15-bit depth with one stencil bit
    EXPECT_EQ(sys->check_device_multisample_type(0, DEVTYPE_HAL, FMT_X8R8G8B8, TRUE, 0), S_OK);
    EXPECT_NE(sys->check_device_multisample_type(0, DEVTYPE_HAL, FMT_X8R8G8B8, TRUE, 15), S_OK);
    DISPLAY_MODE desktop;
    ASSERT_EQ(sys->get_adapter_display_mode(0, &desktop), S_OK);
    bool desktop_in_16_bit = false;
    for (UINT i = 0; i < sys->get_adapter_mode_count(0); ++i) {
        DISPLAY_MODE m;
        ASSERT_EQ(sys->enum_adapter_modes(0, i, &m), S_OK);
        desktop_in_16_bit |= m.width == desktop.width && m.height == desktop.height && m.format == FMT_R5G6B5;
    }
    EXPECT_TRUE(desktop_in_16_bit);
}

TEST(DEVICE_GL_SYSTEM, a_window_not_made_for_opengl_gets_no_device)
{
    ASSERT_TRUE(kt_test::ensure_display());
    std::unique_ptr<GRAPHICS_SYSTEM> sys(create_gl_graphics_system());
    PRESENT_PARAMETERS p{};
    p.windowed = TRUE;
    p.back_buffer_format = FMT_X8R8G8B8;
    DEVICE* d = reinterpret_cast<DEVICE*>(1);
    EXPECT_EQ(sys->create_device(0, DEVTYPE_HAL, nullptr, 0, &p, &d), ERR_NOTAVAILABLE);
    EXPECT_EQ(d, nullptr);
}

}  // namespace

// A 2x2 texture of four colours over 64x64 pixels is magnified 32 times: at a
// texel's centre every filter that is no blurrier than linear shows the texel
// itself. Anisotropy is a minification matter: a lone anisotropic magnification
// filter samples as linear. Drawn 1:1, even the renderer's default of both
// filters anisotropic shows every texel as it is.
TEST_F(DEVICE_GL_TEST, filters_no_blurrier_than_linear_keep_texel_centres)
{
    const uint8_t quad[16] = {0, 0, 255, 255, 0, 255, 0, 255,    // red, green (top row)
                              255, 0, 0, 255, 255, 255, 255, 255};  // blue, white
    struct CASE {
        DWORD mag, min, anisotropy;
        UINT size;  // texels per side: 2 is magnified, 64 is 1:1
    };
    const CASE cases[] = {
        {TEXF_POINT, TEXF_POINT, 1, 2},     {TEXF_LINEAR, TEXF_LINEAR, 1, 2},
        {TEXF_ANISOTROPIC, TEXF_LINEAR, 4, 2}, {TEXF_ANISOTROPIC, TEXF_ANISOTROPIC, 4, 64},
        {TEXF_LINEAR, TEXF_ANISOTROPIC, 4, 64},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mag " << c.mag << " min " << c.min << " size " << c.size);
        std::vector<uint8_t> texels(c.size * c.size * 4);
        for (UINT y = 0; y < c.size; ++y) {
            for (UINT x = 0; x < c.size; ++x) {
                const UINT q = (y * 2 / c.size) * 2 + x * 2 / c.size;
                std::memcpy(&texels[(y * c.size + x) * 4], quad + q * 4, 4);
            }
        }
        TEXTURE_2D* t = make_texture(c.size, c.size, FMT_A8R8G8B8, texels.data());
        device->set_texture(0, t);
        device->set_texture_stage_state(0, TSS_ADDRESSU, TADDRESS_CLAMP);
        device->set_texture_stage_state(0, TSS_ADDRESSV, TADDRESS_CLAMP);
        device->set_texture_stage_state(0, TSS_MAGFILTER, c.mag);
        device->set_texture_stage_state(0, TSS_MINFILTER, c.min);
        device->set_texture_stage_state(0, TSS_MIPFILTER, TEXF_LINEAR);
        device->set_texture_stage_state(0, TSS_MAXANISOTROPY, c.anisotropy);
        draw_textured_full();
        EXPECT_TRUE(near(pixel(16, 16), {255, 0, 0, 255}, 8));
        EXPECT_TRUE(near(pixel(48, 16), {0, 255, 0, 255}, 8));
        EXPECT_TRUE(near(pixel(16, 48), {0, 0, 255, 255}, 8));
        EXPECT_TRUE(near(pixel(48, 48), {255, 255, 255, 255}, 8));
        device->set_texture(0, nullptr);
        t->release();
    }
}

TEST(DEVICE_GL_CHECKS, a_hazard_is_anisotropy_on_a_software_rasterizer_or_a_mip_filter_past_the_levels)
{
    EXPECT_TRUE(is_software_rasterizer("llvmpipe (LLVM 15.0.6, 256 bits)"));
    EXPECT_TRUE(is_software_rasterizer("softpipe"));
    EXPECT_FALSE(is_software_rasterizer("AMD Radeon RX 580 (polaris10, LLVM 15.0.6, DRM 3.49)"));
    EXPECT_FALSE(is_software_rasterizer(nullptr));
    struct CASE {
        GL_SAMPLING s;
        bool software;
        const char* hazard;  // a word of the hazard, or nullptr for none
    };
    const CASE cases[] = {
        {{4.0f, 1, 0, 0, false}, true, "anisotropic"},
        {{16.0f, 10, 0, 9, true}, true, "anisotropic"},
        {{16.0f, 10, 0, 9, true}, false, nullptr},  // a hardware driver bounds its own taps
        {{1.0f, 1, 0, 0, false}, true, nullptr},
        {{1.0f, 1, 0, 0, true}, true, nullptr},  // one level, MAX_LEVEL 0: complete
        {{1.0f, 1, 0, 1000, true}, false, "incomplete"},
        {{1.0f, 4, 3, 2, true}, false, "incomplete"},
        {{1.0f, 4, 0, 1000, false}, false, nullptr},  // no mip filter, no mip levels read
    };
    for (const CASE& c : cases) {
        const std::string h = sampling_hazard(c.s, c.software);
        SCOPED_TRACE(::testing::Message() << "anisotropy " << c.s.anisotropy << " levels " << c.s.levels << " base "
                                          << c.s.base_level << " max " << c.s.max_level << ": " << h);
        if (c.hazard) EXPECT_NE(h.find(c.hazard), std::string::npos);
        else EXPECT_TRUE(h.empty());
    }
}

// An anisotropic filter on a texture without mip levels: the state that froze
// whole frames in llvmpipe. The device hands it the driver as linear and its
// check finds nothing; the same state put into GL directly is caught.
TEST_F(DEVICE_GL_TEST, anisotropic_filtering_never_reaches_a_software_rasterizer)
{
    ADAPTER_IDENTIFIER id{};
    ASSERT_EQ(system->get_adapter_identifier(0, 0, &id), S_OK);
    const bool software = is_software_rasterizer(id.description);
    DEVICE_CAPS caps{};
    ASSERT_EQ(device->get_device_caps(&caps), S_OK);
    DEVICE_CAPS system_caps{};
    ASSERT_EQ(system->get_device_caps(0, DEVTYPE_HAL, &system_caps), S_OK);
    if (software) {
        EXPECT_EQ(caps.max_anisotropy, 1u);
        EXPECT_EQ(system_caps.max_anisotropy, 1u);
    }
    std::vector<uint32_t> texels(SIZE * SIZE, 0xFF808080u);
    TEXTURE_2D* t = make_texture(SIZE, SIZE, FMT_A8R8G8B8, texels.data());
    device->set_texture(0, t);
    device->set_texture_stage_state(0, TSS_MAXANISOTROPY, 16);
    device->set_texture_stage_state(0, TSS_MINFILTER, TEXF_ANISOTROPIC);
    device->set_texture_stage_state(0, TSS_MAGFILTER, TEXF_ANISOTROPIC);
    device->set_texture_stage_state(0, TSS_MIPFILTER, TEXF_LINEAR);
    draw_textured_full();
    EXPECT_TRUE(near(pixel(32, 32), {128, 128, 128, 255}, 4));
    EXPECT_TRUE(audit_bound_textures(device).empty());

    glActiveTexture(GL_TEXTURE0);
    if (software) {
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 4.0f);
        const std::vector<std::string> found = audit_bound_textures(device);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_NE(found[0].find("unit 0: anisotropic"), std::string::npos) << found[0];
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1.0f);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 4);
    const std::vector<std::string> found = audit_bound_textures(device);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NE(found[0].find("incomplete"), std::string::npos) << found[0];
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    EXPECT_TRUE(audit_bound_textures(device).empty());
    device->set_texture(0, nullptr);
    t->release();
}
