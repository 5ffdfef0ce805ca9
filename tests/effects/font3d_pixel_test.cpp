// Text drawn for real on the OpenGL device under Xvfb, through a transparent
// render job as the menus and the cockpit draw it: each character shows its
// cell's colour where its quad and the trimmed advance put it, and a gradient
// fades from the top of the characters to their bottom. Tolerant checks at
// pixels found by projecting the quads' corners with the camera.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "font_fixture.h"
#include "graphics/camera.h"
#include "graphics/render_list.h"
#include "platform/d3dx_math.h"
#include "platform/test_window.h"
#include "support/pixel_check.h"

using namespace platform;
using namespace kt_test;
using kt_font::FONT_FILE;

namespace {

constexpr int W = 256, H = 192;  // 4:3, as the camera projects

class TEXT_JOB : public RENDER_LIST::RENDER_JOB {
public:
    explicit TEXT_JOB(std::function<void()> draw) : draw_(std::move(draw)) { transparent = TRUE; }
    void render() override { draw_(); }

private:
    std::function<void()> draw_;
};

class FONT_PIXEL_TEST : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ensure_display());
        window = create_test_window(W, H);
        ASSERT_NE(window, nullptr);
        r->create(window, "NoSuchSettings.ini");
        ASSERT_NE(r->get_device(), nullptr);
        TEXTURELOAD_MANIPULATOR* settings = r->get_textureload_manipulator();
        settings->format_opaque = FMT_X8R8G8B8;
        settings->format_alpha = FMT_A8R8G8B8;
        settings->mipmaps = FALSE;
        r->get_resource_manager()->create_vb_dyn(&VF_XYZ_DIFFUSE_TEX1, 65535);
        camera.init(nullptr, 0, 0, 0, 0.1f, 100.0f);  // at the origin, looking along +z
        camera.activate();
    }
    void TearDown() override
    {
        FONT3D_MNGR::get_instance()->clear();
        r->set_camera(nullptr);
        r->destroy();
        if (window) destroy_test_window(window);
    }
    // One frame on black with the job drawn through the render list.
    void draw_frame(TEXT_JOB* job)
    {
        r->get_device()->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        ASSERT_TRUE(r->begin_scene());
        RENDER_LIST::get_instance()->add_job(job);
        RENDER_LIST::get_instance()->render();
        r->end_scene();
    }
    // The pixel a point of the camera's space lands on.
    void project(float x, float y, float z, int* px, int* py) const
    {
        D3DXVECTOR3 ndc;
        const D3DXVECTOR3 p(x, y, z);
        D3DXVec3TransformCoord(&ndc, &p, camera.get_projection());
        *px = static_cast<int>(std::lround((ndc.x + 1.0f) * 0.5f * W));
        *py = static_cast<int>(std::lround((1.0f - ndc.y) * 0.5f * H));
    }
    RGB at(int x, int y) { return read_pixel(r->get_device(), x, y); }

    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    HWND window = nullptr;
    FONT_FOLDER folder;
    CAMERA camera;
};

void expect_colour(const RGB& seen, uint32_t argb, const std::string& what)
{
    const int tolerance = 40;
    EXPECT_NEAR(seen.r, int(argb >> 16 & 0xFF), tolerance) << what;
    EXPECT_NEAR(seen.g, int(argb >> 8 & 0xFF), tolerance) << what;
    EXPECT_NEAR(seen.b, int(argb & 0xFF), tolerance) << what;
}

}  // namespace

TEST_F(FONT_PIXEL_TEST, EachCharacterShowsItsCellWhereItsQuadAndTrimmedAdvancePutIt)
{
    FONT_FILE f;
    f.texture = "Cells.tga";
    f.per_row = 4;
    f.rows = 4;
    f.first_code = 'A';
    const struct {
        char c;
        int cell, trim;
    } chars[] = {{'A', 0, 4}, {'B', 1, 8}, {'E', 4, 0}, {'F', 5, 2}};  // E and F from the second row
    for (const auto& c : chars) f.trims[size_t(c.c)] = c.trim;
    folder.write("Cells.fon", f, 64, 64);
    FONT3D* font = FONT3D_MNGR::get_instance()->get_font("Cells.fon", &folder.paths);
    ASSERT_TRUE(font && font->has_cells());

    const float left = -1.4f, top = 0.4f, z = 4.0f, size = 0.8f;  // cells 16 pixels square
    const D3DXVECTOR3 view_pos(left, top, z);
    TEXT_JOB job([&] { font->draw_text_screen("ABEF", &view_pos, size, 0xFFFFFFFF); });
    draw_frame(&job);

    int y_top = 0, y_bottom = 0, unused = 0;
    project(0, top, z, &unused, &y_top);
    project(0, top - size, z, &unused, &y_bottom);
    const int y_mid = (y_top + y_bottom) / 2;
    float pen = left;
    for (size_t i = 0; i < 4; ++i) {
        // A character shows from its pen position to the next one's, where the
        // next quad starts to cover it; the last one to the end of its quad.
        const float end = i + 1 < 4 ? pen + size * (1.0f - chars[i].trim / 16.0f) : pen + size;
        int x0 = 0, x1 = 0;
        project(pen, top, z, &x0, &unused);
        project(end, top, z, &x1, &unused);
        const std::string what = std::string("character ") + chars[i].c;
        expect_colour(at(x0 + 4, y_mid), kt_font::cell_colour(chars[i].cell), what + " at its start");
        expect_colour(at(x1 - 4, y_mid), kt_font::cell_colour(chars[i].cell), what + " at its end");
        pen = pen + size * (1.0f - chars[i].trim / 16.0f);
        if (i == 3) {
            expect_colour(at(x1 + 4, y_mid), 0xFF000000, "nothing after the last quad");
        }
    }
    int x_first = 0;
    project(left, top, z, &x_first, &unused);
    expect_colour(at(x_first - 4, y_mid), 0xFF000000, "nothing before the first quad");
    expect_colour(at(x_first + 10, y_top - 4), 0xFF000000, "nothing above the line");
    expect_colour(at(x_first + 10, y_bottom + 4), 0xFF000000, "nothing below the line");
}

TEST_F(FONT_PIXEL_TEST, AGradientFadesFromTheTopOfTheCharactersToTheirBottom)
{
    FONT_FILE f;
    f.texture = "White.tga";
    f.first_code = 'A';
    folder.write("White.fon", f, 0, 0);
    ASSERT_TRUE(kt_font::write_cell_texture("Tex\\White.tga", 64, 64, 4, 4, 0xFFFFFFFF));
    FONT3D* font = FONT3D_MNGR::get_instance()->get_font("White.fon", &folder.paths);
    ASSERT_TRUE(font && font->has_cells());

    // In 3D: a line facing the camera, drawn with world directions.
    const D3DXVECTOR3 pos(-1.0f, 0.8f, 4.0f), right(1, 0, 0), down(0, -1, 0);
    const D3DCOLOR colours[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000, 0xFF000000};
    TEXT_JOB job([&] { font->draw_text_gradient("AA", &pos, &right, &down, 1.6f, colours, TRUE); });
    draw_frame(&job);

    int x = 0, y_top = 0, y_bottom = 0, unused = 0;
    project(pos.x + 0.8f, pos.y, pos.z, &x, &y_top);
    project(pos.x, pos.y - 1.6f, pos.z, &unused, &y_bottom);
    const int first = y_top + 3, last = y_bottom - 3;
    ASSERT_GT(last - first, 40);
    EXPECT_GT(at(x, first).r, 220) << "white at the top";
    EXPECT_LT(at(x, last).r, 35) << "black at the bottom";
    EXPECT_NEAR(at(x, (first + last) / 2).g, 128, 30) << "half way down, half way";
    int previous = 256;
    for (int y = first; y <= last; y += 4) {
        const RGB p = at(x, y);
        EXPECT_LE(p.r, previous + 3) << "darker further down, row " << y;
        EXPECT_EQ(p.r, p.b) << "grey, row " << y;
        previous = p.r;
    }
}
