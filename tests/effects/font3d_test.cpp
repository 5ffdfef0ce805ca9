// The bitmap font on the recording fake: cell measures from the description and
// its texture, which cell each character takes, where the pen goes, what a font
// without cells or without its file does, and the manager's cache.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "font_fixture.h"
#include "graphics/camera.h"
#include "graphics/texture.h"
#include "platform/d3dx_math.h"
#include "platform/message_box.h"
#include "platform/system_process.h"

using namespace kt_test;
using kt_font::FONT_FILE;

namespace {

// Unit directions make the expected numbers easy to read: with size 1, square cells and no trim, a
// character's x is its index in the text. Down is -y, so the lower vertices have the smaller y.
const D3DXVECTOR3 ORIGIN(0, 0, 0), RIGHT(1, 0, 0), DOWN(0, -1, 0);

// Code 32, the space, takes the first cell unless a test says otherwise.
FONT_FILE grid(const char* texture, int per_row, int rows, int first_code = 32)
{
    FONT_FILE f;
    f.texture = texture;
    f.per_row = per_row;
    f.rows = rows;
    f.first_code = first_code;
    return f;
}

// The cell (column, row) a quad's texture coordinates name, and that they span one cell.
void expect_cell(const FONT3D* font, const FONT_VERTEX* quad, int column, int row, const std::string& what)
{
    // A quad is six vertices: top-left, top-right, bottom-left, then top-right, bottom-right,
    // bottom-left. Vertices 0 and 4 are therefore opposite corners. In a 16 by 16 grid, column 1
    // and row 2 span u from 0.0625 to 0.125 and v from 0.125 to 0.1875.
    const float u = font->get_cell_u(), v = font->get_cell_v();
    EXPECT_NEAR(quad[0].u, column * u, 1e-5f) << what;
    EXPECT_NEAR(quad[0].v, row * v, 1e-5f) << what;
    EXPECT_NEAR(quad[4].u, (column + 1) * u, 1e-5f) << what;
    EXPECT_NEAR(quad[4].v, (row + 1) * v, 1e-5f) << what;
}

}  // namespace

TEST_F(FONT_TEST, CellMeasuresComeFromTheTextureAndTheGrid)
{
    // The pixel sizes are the texture's size over the grid's counts, and u and v are one over
    // those counts. For 128 by 64 with 2 columns and 8 rows that gives cells of 64 by 8 pixels,
    // with u 0.5 and v 0.125.
    const struct {
        int w, h, per_row, rows;
        float cell_w, cell_h, u, v;
    } cases[] = {
        {256, 256, 16, 16, 16, 16, 0.0625f, 0.0625f},
        {256, 512, 16, 16, 16, 32, 0.0625f, 0.0625f},
        {64, 64, 4, 4, 16, 16, 0.25f, 0.25f},
        {128, 64, 2, 8, 64, 8, 0.5f, 0.125f},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case needs a font name of its own, because the manager would hand back the font
        // already loaded under a repeated one.
        const std::string tex = "Cells" + std::to_string(n) + ".tga";
        const std::string name = "Measures" + std::to_string(n++) + ".fon";
        FONT3D* font = load(grid(tex.c_str(), c.per_row, c.rows), c.w, c.h, name.c_str());
        ASSERT_NE(font, nullptr);
        ASSERT_TRUE(font->has_cells()) << name;
        EXPECT_FLOAT_EQ(font->get_cell_width(), c.cell_w) << name;
        EXPECT_FLOAT_EQ(font->get_cell_height(), c.cell_h) << name;
        EXPECT_FLOAT_EQ(font->get_cell_u(), c.u) << name;
        EXPECT_FLOAT_EQ(font->get_cell_v(), c.v) << name;
        EXPECT_EQ(font->get_lookup_per_row(), c.per_row) << name;
    }
}

TEST_F(FONT_TEST, GridsWhoseCellWidthIsNoWholeNumberKeepEveryColumn)
{
    // A column count worked back from a whole pixel width would go wrong here: 100 columns in 256
    // pixels are 2.56 pixels each, and cutting that to 2 would give 128 columns. The lookup has to
    // keep the count from the description.
    for (int per_row : {3, 6, 7, 13, 14, 15, 26, 28, 30, 100}) {
        const std::string tex = "Odd" + std::to_string(per_row) + ".bmp";
        const std::string name = "Odd" + std::to_string(per_row) + ".fon";
        FONT3D* font = load(grid(tex.c_str(), per_row, 4), 256, 256, name.c_str());
        ASSERT_TRUE(font && font->has_cells()) << per_row;
        EXPECT_EQ(font->get_lookup_per_row(), per_row) << per_row << " cells a row";
    }
}

TEST_F(FONT_TEST, EachCharacterTakesItsCellCountedFromTheFirstCode)
{
    FONT3D* font = load(grid("Grid16.tga", 16, 16), 256, 256);
    ASSERT_TRUE(font && font->has_cells());
    // The cell index is the code less 32, split by 16 into row and column. 'A' is 65, so index 33
    // gives row 2, column 1; 0xE9 is 233, so index 201 gives row 12, column 9.
    const struct {
        unsigned char c;
        int column, row;
    } cases[] = {
        {' ', 0, 0},   {'A', 1, 2},   {'/', 15, 0},  {'0', 0, 1},
        {31, 15, 15},  // below the first code: wraps to the last cell
        {0xE9, 9, 12}, // a Windows-1252 letter above 127
        {0xFF, 15, 13},
    };
    for (const auto& c : cases) {
        graphics.clear_calls();
        // Where char is signed, 0xE9 arrives as a negative number, so these cases also check that
        // the font reads its text as unsigned bytes.
        const char text[2] = {static_cast<char>(c.c), 0};
        font->draw_text(text, &ORIGIN, &RIGHT, &DOWN, 1.0f, 0xFFFFFFFF, TRUE);
        const std::vector<FONT_VERTEX> v = drawn();
        // One character is two triangles of three vertices.
        ASSERT_EQ(v.size(), 6u) << int(c.c);
        expect_cell(font, v.data(), c.column, c.row, "code " + std::to_string(c.c));
    }
}

TEST_F(FONT_TEST, ASevenCellRowGridTakesTheEighthGlyphFromTheSecondRow)
{
    FONT3D* font = load(grid("Seven.tga", 7, 7), 256, 256);
    ASSERT_TRUE(font && font->has_cells());
    // Cells 6, 7, 8, 13, 14 with the first code 32.
    font->draw_text("&'(-.", &ORIGIN, &RIGHT, &DOWN, 1.0f, 0xFFFFFFFF, TRUE);
    const std::vector<FONT_VERTEX> v = drawn();
    ASSERT_EQ(v.size(), 30u);
    // The index is divided by 7, not by a power of two: cell 6 ends the first row, 7 and 8 open
    // the second, 13 ends it and 14 opens the third.
    const int cells[5][2] = {{6, 0}, {0, 1}, {1, 1}, {6, 1}, {0, 2}};
    for (int i = 0; i < 5; ++i) {
        expect_cell(font, &v[size_t(i) * 6], cells[i][0], cells[i][1], "character " + std::to_string(i));
    }
}

TEST_F(FONT_TEST, QuadsCoverTheCellAndThePenAdvancesByTheCellLessTheTrim)
{
    // Quad width is the size, and height is the size times the cell's height over its width: size
    // 2 with cells of 16 by 32 gives 4. The advance is the size times the untrimmed share of the
    // width, so size 2 with a trim of 8 out of 16 gives 1.
    const struct {
        int texture_h;
        unsigned char c;
        int trim;
        float size, quad_w, quad_h, advance;
    } cases[] = {
        {256, 'A', 4, 1.0f, 1.0f, 1.0f, 0.75f},
        {256, 'A', 0, 1.0f, 1.0f, 1.0f, 1.0f},
        {512, 'B', 0, 2.0f, 2.0f, 4.0f, 2.0f},   // cells 16 wide, 32 high
        {512, 'B', 8, 2.0f, 2.0f, 4.0f, 1.0f},
        {256, 0xE9, 8, 1.0f, 1.0f, 1.0f, 0.5f},  // the trim of a byte above 127
        {256, 0xA0, 12, 1.0f, 1.0f, 1.0f, 0.25f},
    };
    int n = 0;
    for (const auto& c : cases) {
        FONT_FILE f = grid(("Adv" + std::to_string(n) + ".tga").c_str(), 16, 16);
        f.trims[c.c] = c.trim;
        FONT3D* font = load(f, 256, c.texture_h, ("Advance" + std::to_string(n++) + ".fon").c_str());
        ASSERT_TRUE(font && font->has_cells());
        graphics.clear_calls();
        // The character is written twice, so that the start of the second quad shows how far the
        // pen went after the first.
        const char text[3] = {static_cast<char>(c.c), static_cast<char>(c.c), 0};
        // A start away from the origin shows that the position is added and that the advance
        // leaves y and z alone.
        const D3DXVECTOR3 pos(10, 20, 30);
        font->draw_text(text, &pos, &RIGHT, &DOWN, c.size, 0xFFFFFFFF, TRUE);
        const std::vector<FONT_VERTEX> v = drawn();
        ASSERT_EQ(v.size(), 12u);
        const std::string what = "code " + std::to_string(c.c) + " trim " + std::to_string(c.trim);
        EXPECT_FLOAT_EQ(v[0].x, 10) << what;
        EXPECT_FLOAT_EQ(v[0].y, 20) << what;
        EXPECT_FLOAT_EQ(v[1].x - v[0].x, c.quad_w) << what;          // top-right
        EXPECT_FLOAT_EQ(v[0].y - v[2].y, c.quad_h) << what;          // bottom-left, below
        EXPECT_FLOAT_EQ(v[4].x - v[2].x, c.quad_w) << what;          // bottom-right
        EXPECT_FLOAT_EQ(v[6].x - v[0].x, c.advance) << what;         // the second character
        EXPECT_FLOAT_EQ(v[0].z, 30) << what;
    }
}

TEST_F(FONT_TEST, DirectionsAreNormalisedUnlessGivenAsUnitVectors)
{
    FONT3D* font = load(grid("Dirs.tga", 16, 16), 256, 256);
    ASSERT_TRUE(font && font->has_cells());
    // Neither direction has length 1, and down points along -z, so the quad lies flat in the xz
    // plane. Normalised, both sides are the size of 0.5; taken as given, they are 3 times 0.5 and
    // 2 times 0.5.
    const D3DXVECTOR3 right(3, 0, 0), down(0, 0, -2);
    const struct {
        BOOL unit;
        float quad_w, quad_d;
    } cases[] = {{FALSE, 0.5f, 0.5f}, {TRUE, 1.5f, 1.0f}};
    for (const auto& c : cases) {
        graphics.clear_calls();
        font->draw_text("A", &ORIGIN, &right, &down, 0.5f, 0xFFFFFFFF, c.unit);
        const std::vector<FONT_VERTEX> v = drawn();
        ASSERT_EQ(v.size(), 6u);
        EXPECT_FLOAT_EQ(v[1].x, c.quad_w) << c.unit;
        EXPECT_FLOAT_EQ(v[2].z, -c.quad_d) << c.unit;
        EXPECT_FLOAT_EQ(v[2].y, 0) << c.unit;
    }
}

TEST_F(FONT_TEST, OneColourForEveryVertexOrOnePerCorner)
{
    FONT3D* font = load(grid("Colours.tga", 16, 16), 256, 256);
    ASSERT_TRUE(font && font->has_cells());
    font->draw_text("AB", &ORIGIN, &RIGHT, &DOWN, 1.0f, 0x80112233, TRUE);
    for (const FONT_VERTEX& v : drawn()) EXPECT_EQ(v.color, 0x80112233u);

    graphics.clear_calls();
    // top-left, top-right, bottom-right, bottom-left
    const D3DCOLOR corners[4] = {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004};
    font->draw_text_gradient("AB", &ORIGIN, &RIGHT, &DOWN, 1.0f, corners, TRUE);
    const std::vector<FONT_VERTEX> v = drawn();
    ASSERT_EQ(v.size(), 12u);
    // The second character starts again with the same four colours: the gradient belongs to each
    // quad and is not stretched over the text.
    for (int q = 0; q < 2; ++q) {
        const FONT_VERTEX* quad = &v[size_t(q) * 6];
        const DWORD expected[6] = {1, 2, 4, 2, 3, 4};  // TL, TR, BL and TR, BR, BL
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(quad[i].color, 0xFF000000u | expected[i]) << "quad " << q << " vertex " << i;
        }
        // Ties the colours to real places: vertex 1 must lie to the right of vertex 0, and vertex
        // 2 below it.
        EXPECT_GT(quad[1].x, quad[0].x);
        EXPECT_LT(quad[2].y, quad[0].y);
    }
}

TEST_F(FONT_TEST, DrawingSetsIdentityWorldTransparentStatesAndTheFontTexture)
{
    FONT3D* font = load(grid("States.tga", 16, 16), 256, 256);
    ASSERT_TRUE(font && font->has_cells());
    // World, depth writing and lighting are first set to the opposite of what drawing needs, so
    // the values found afterwards must come from the draw call.
    D3DXMATRIX moved;
    D3DXMatrixTranslation(&moved, 5, 6, 7);
    renderer->set_world(&moved);
    renderer->set_render_state(platform::RS_ZWRITEENABLE, TRUE);
    renderer->enable_lighting(TRUE);
    graphics.clear_calls();

    font->draw_text("A", &ORIGIN, &RIGHT, &DOWN, 1.0f, 0xFFFFFFFF, TRUE);
    EXPECT_FLOAT_EQ(renderer->get_world()->_41, 0.0f);
    EXPECT_FLOAT_EQ(renderer->get_world()->_11, 1.0f);
    // Both start at 1, so a query that wrote nothing could not pass for a state switched off.
    DWORD z_write = 1, lighting = 1;
    renderer->get_render_state(platform::RS_ZWRITEENABLE, &z_write);
    renderer->get_render_state(platform::RS_LIGHTING, &lighting);
    EXPECT_EQ(z_write, 0u);
    EXPECT_EQ(lighting, 0u);
    const std::vector<platform::FAKE_CALL> textures = graphics.calls_of(platform::FAKE_OP::SET_TEXTURE);
    ASSERT_FALSE(textures.empty());
    EXPECT_EQ(textures.back().args[0], 0u);  // stage 0
    EXPECT_NE(textures.back().args[1], 0u);  // the font's texture, not none
}

TEST_F(FONT_TEST, ScreenTextFacesTheActiveCamera)
{
    FONT3D* font = load(grid("Screen.tga", 16, 16), 256, 512);  // cells twice as high as wide
    ASSERT_TRUE(font && font->has_cells());
    font->draw_text_screen("A", &ORIGIN, 1.0f, 0xFFFFFFFF);
    EXPECT_EQ(draw_count(), 0u) << "no active camera: nothing";

    // Turned a quarter round the y axis and moved: right is -z, up stays +y.
    CAMERA camera;
    camera.init(nullptr, 0, 0, 0, 0.1f, 100.0f);
    D3DXMATRIX m;
    D3DXMatrixRotationY(&m, 3.1415927f / 2);
    // The quarter turn sends the camera's z axis to +x. A point 5 ahead thus lies at x 10 + 5 =
    // 15, and the camera's height of 1 carries over to y.
    m._41 = 10;
    m._42 = 1;
    camera.set_matrix(&m);
    camera.activate();
    const D3DXVECTOR3 view_pos(0, 0, 5);  // five units ahead of the camera
    // At size 0.5 the quad is 0.5 wide along -z. Its cell is 16 by 32 pixels, so it is 1 high.
    font->draw_text_screen("A", &view_pos, 0.5f, 0xFF00FF00);
    // The camera is a local object, so the renderer must let go of it before the test ends.
    renderer->set_camera(nullptr);
    const std::vector<FONT_VERTEX> v = drawn();
    ASSERT_EQ(v.size(), 6u);
    const float tolerance = 1e-4f;
    EXPECT_NEAR(v[0].x, 15, tolerance);  // the camera looks along +x
    EXPECT_NEAR(v[0].y, 1, tolerance);
    EXPECT_NEAR(v[0].z, 0, tolerance);
    EXPECT_NEAR(v[1].z - v[0].z, -0.5f, tolerance) << "along the camera's right axis";
    EXPECT_NEAR(v[2].y - v[0].y, -1.0f, tolerance) << "down the camera's up axis, the cell's aspect kept";
    EXPECT_EQ(v[0].color, 0xFF00FF00u);
}

TEST_F(FONT_TEST, ATextLongerThanThePooledBufferIsDrawnInPieces)
{
    std::vector<std::pair<std::string, std::string>> boxes;
    // Message boxes are collected and the exit hook takes the place of leaving the process, so a
    // failed lock ends up as an entry in `boxes` instead of stopping the test run.
    set_message_box_sink([&](const char* text, const char* caption) { boxes.emplace_back(text, caption); });
    platform::set_exit_hook_for_tests([](int) {});
    FONT3D* font = load(grid("Long.tga", 16, 16), 256, 256);
    ASSERT_TRUE(font && font->has_cells());
    graphics.clear_calls();

    // Six vertices a character put at most 10,922 whole characters, or 65,532 vertices, in one
    // piece. 25,000 characters therefore need three pieces, the last of them partly filled.
    const int length = 25000;  // 150,000 vertices; the pooled buffer holds 65,535
    const std::string text(size_t(length), 'A');
    font->draw_text(text.c_str(), &ORIGIN, &RIGHT, &DOWN, 1.0f, 0xFFFFFFFF, TRUE);
    // Both hooks are put back before the checks on the draws, so a fatal failure there cannot
    // leave them pointing at this test's local list.
    set_message_box_sink({});
    platform::set_exit_hook_for_tests(nullptr);
    EXPECT_TRUE(boxes.empty()) << "no lock failed";

    const std::vector<platform::FAKE_CALL> draws = graphics.calls_of(platform::FAKE_OP::DRAW_PRIMITIVE);
    ASSERT_EQ(draws.size(), 3u);
    DWORD triangles = 0;
    for (const platform::FAKE_CALL& d : draws) {
        // The first vertex plus three for each triangle is the end of the piece, so this also
        // catches a piece that starts too far into the buffer.
        EXPECT_LE(d.args[1] + d.args[2] * 3, 65535u) << "a piece stays inside the buffer";
        triangles += d.args[2];
    }
    EXPECT_EQ(triangles, DWORD(2 * length));
    for (const platform::FAKE_CALL& l : graphics.calls_of(platform::FAKE_OP::VB_LOCK)) {
        // A lock is measured in bytes, offset plus length. A vertex takes 24: 12 for the position,
        // 4 for the colour and 8 for the texture coordinates.
        EXPECT_LE(l.args[1] + l.args[2], 65535u * 24u);
    }
    // The last piece goes on where the one before stopped.
    const std::vector<FONT_VERTEX> v = drawn();
    // Two triangles make a character, so halving the counts of the first two draws gives the index
    // of the character that opens the third.
    const size_t chars_before_last = size_t(draws[0].args[2] / 2 + draws[1].args[2] / 2);
    ASSERT_GT(v.size(), 6 * chars_before_last);
    EXPECT_FLOAT_EQ(v[6 * chars_before_last].x, float(chars_before_last));
    // The very last vertex is a bottom-left corner, so its x is the last character's pen position
    // of 24,999 and not the right edge at 25,000.
    EXPECT_FLOAT_EQ(v.back().x, float(length - 1));
}

TEST_F(FONT_TEST, EmptyOrNullTextLocksNothing)
{
    FONT3D* font = load(grid("Empty.tga", 16, 16), 256, 256);
    ASSERT_TRUE(font && font->has_cells());
    CAMERA camera;
    camera.init(nullptr, 0, 0, 0, 0.1f, 100.0f);
    // With a camera active, draw_text_screen() has to stop because of the text; without one it
    // would draw nothing anyway.
    camera.activate();
    const D3DCOLOR corners[4] = {};
    for (const char* text : {"", static_cast<const char*>(nullptr)}) {
        font->draw_text(text, &ORIGIN, &RIGHT, &DOWN, 1.0f, 0xFFFFFFFF, FALSE);
        font->draw_text_gradient(text, &ORIGIN, &RIGHT, &DOWN, 1.0f, corners, FALSE);
        font->draw_text_screen(text, &ORIGIN, 1.0f, 0xFFFFFFFF);
    }
    renderer->set_camera(nullptr);
    EXPECT_EQ(lock_count(), 0u);
    EXPECT_EQ(draw_count(), 0u);
}

TEST_F(FONT_TEST, AGridWithoutCellsDrawsNothingAndIsLoggedOnce)
{
    // The limit is one pixel for a cell: 300 columns do not fit into 256 pixels, nor 1,000 rows
    // into 64. A missing texture fails even though its 16 by 16 grid is valid.
    const struct {
        const char* what;
        int per_row, rows;
        int texture_w, texture_h;  // 0: no texture file
        const char* logged;
    } cases[] = {
        {"no cells a row", 0, 16, 256, 256, "0 x 16"},
        {"no rows", 16, 0, 256, 256, "16 x 0"},
        {"negative counts", -3, -1, 256, 256, "-3 x -1"},
        {"more cells than pixels", 300, 4, 256, 256, "finer than"},
        {"more rows than pixels", 4, 1000, 64, 64, "finer than"},
        {"a missing texture", 16, 16, 0, 0, "is empty"},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string name = "Broken" + std::to_string(n) + ".fon";
        FONT_FILE f = grid(("Broken" + std::to_string(n++) + ".tga").c_str(), c.per_row, c.rows);
        // The log grows from case to case, so each one compares with the count taken just before
        // its own load.
        const size_t before = folder.log_lines_with("FONT3D").size();
        FONT3D* font = load(f, c.texture_w, c.texture_h, name.c_str());
        ASSERT_NE(font, nullptr) << c.what;
        EXPECT_FALSE(font->has_cells()) << c.what;
        const std::vector<std::string> lines = folder.log_lines_with("FONT3D");
        // The one line is written while loading; the font still comes back, so callers need not
        // treat it as a failed load.
        ASSERT_EQ(lines.size(), before + 1) << c.what;
        EXPECT_NE(lines.back().find(c.logged), std::string::npos) << lines.back();
        EXPECT_NE(lines.back().find(name), std::string::npos) << lines.back();

        graphics.clear_calls();
        const D3DCOLOR corners[4] = {};
        font->draw_text("AB\xE9", &ORIGIN, &RIGHT, &DOWN, 1.0f, 0xFFFFFFFF, TRUE);
        font->draw_text_gradient("AB", &ORIGIN, &RIGHT, &DOWN, 1.0f, corners, TRUE);
        EXPECT_EQ(lock_count(), 0u) << c.what;
        EXPECT_EQ(draw_count(), 0u) << c.what;
        // A rejected grid leaves the measures at zero, so code that divides by a cell's size has
        // to ask has_cells() first.
        EXPECT_EQ(font->get_cell_width(), 0.0f) << c.what;
    }
}

TEST_F(FONT_TEST, AMissingFontFileGivesAListedFontThatDrawsNothing)
{
    FONT3D_MNGR* fonts = FONT3D_MNGR::get_instance();
    FONT3D* font = fonts->get_font("NoSuch.fon", &folder.paths);
    ASSERT_NE(font, nullptr);
    // The failed font is kept in the manager's list, which is what spares later requests another
    // look at the disk and another log line.
    EXPECT_EQ(fonts->get_font_count(), 1);
    EXPECT_FALSE(font->has_cells());
    EXPECT_EQ(font->get_texture(), nullptr);
    EXPECT_EQ(font->get_vertex_buffer(), nullptr);
    const std::vector<std::string> lines = folder.log_lines_with("FONT3D");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("NoSuch.fon"), std::string::npos);

    EXPECT_EQ(fonts->get_font("nosuch.FON", &folder.paths), font) << "listed: not looked for again";
    EXPECT_EQ(folder.log_lines_with("FONT3D").size(), 1u);
    // There is no vertex buffer behind this font, so drawing has to give up before it tries to
    // lock one.
    font->draw_text("AB", &ORIGIN, &RIGHT, &DOWN, 1.0f, 0xFFFFFFFF, TRUE);
    EXPECT_EQ(lock_count(), 0u);
}

TEST_F(FONT_TEST, AFileThatEndsEarlyKeepsTrimZeroForWhatItLacks)
{
    // A whole file holds 224 trims, one for each code from 32 to 255. The counts cover none, one,
    // some, all but one and all of them.
    for (int written : {0, 1, 100, 223, 224}) {
        FONT_FILE f = grid("Short.tga", 16, 16);
        // These trims run from 1 to 7 and are never 0, so a 0 read back can only mean that the
        // file had none for that code.
        for (int code = 32; code < 256; ++code) f.trims[size_t(code)] = code % 7 + 1;
        f.trims_written = written;
        const std::string name = "Short" + std::to_string(written) + ".fon";
        const size_t before = folder.log_lines_with("FONT3D").size();
        FONT3D* font = load(f, 256, 256, name.c_str());
        ASSERT_TRUE(font && font->has_cells()) << written;
        for (int code = 0; code < 256; ++code) {
            // With 100 trims written, codes 32 to 131 have theirs and 132 to 255 stay at 0. Codes
            // below 32 are not in the file and are 0 in every case.
            const int expected = code >= 32 && code < 32 + written ? code % 7 + 1 : 0;
            ASSERT_EQ(font->get_trim(static_cast<unsigned char>(code)), expected) << written << " written, code " << code;
        }
        const std::vector<std::string> lines = folder.log_lines_with("FONT3D");
        if (written == 224) {
            EXPECT_EQ(lines.size(), before) << "a whole file is not logged";
        } else {
            ASSERT_EQ(lines.size(), before + 1) << written;
            // The line says how many trims were read before the end, so the place where the file
            // stops can be found from the log.
            EXPECT_NE(lines.back().find("after " + std::to_string(written) + " of"), std::string::npos)
                << lines.back();
        }
    }
}

TEST_F(FONT_TEST, AFileThatEndsInsideItsHeadHasNoCells)
{
    // The third text gives a column count but stops before the row count, which then stays 0 and
    // is reported as 16 x 0.
    const struct {
        const char* text;
        const char* logged;
    } cases[] = {
        {"", "no texture"},
        {"TextureId=", "no texture"},
        {"TextureId= Head.tga\nCharCountXY= 16", "16 x 0"},
    };
    // The texture exists, so the third case is turned down for its grid and not for a missing
    // image.
    ASSERT_TRUE(kt_font::write_cell_texture("Tex\\Head.tga", 64, 64, 4, 4));
    int n = 0;
    for (const auto& c : cases) {
        const std::string name = "Head" + std::to_string(n++) + ".fon";
        write_file(folder.dir + "/Other/" + name, c.text);
        const size_t before = folder.log_lines_with("FONT3D").size();
        FONT3D* font = FONT3D_MNGR::get_instance()->get_font(name.c_str(), &folder.paths);
        ASSERT_NE(font, nullptr);
        EXPECT_FALSE(font->has_cells()) << c.text;
        const std::vector<std::string> lines = folder.log_lines_with("FONT3D");
        ASSERT_EQ(lines.size(), before + 1) << c.text;
        EXPECT_NE(lines.back().find(c.logged), std::string::npos) << lines.back();
    }
}

TEST_F(FONT_TEST, TheManagerFindsLoadedFontsInAnyCaseAndLoadsOnlyWithFolders)
{
    FONT3D_MNGR* fonts = FONT3D_MNGR::get_instance();
    // Without folders the manager can only search the fonts it already holds. Nothing is added by
    // this request, as the count of 1 further down shows.
    EXPECT_EQ(fonts->get_font("Font1.fon", nullptr), nullptr) << "not loaded, no folders";
    FONT3D* font = load(grid("Cache.tga", 16, 16), 256, 256, "Font1.fon");
    ASSERT_NE(font, nullptr);
    EXPECT_STREQ(font->get_id().c_str(), "Font1.fon");
    EXPECT_EQ(fonts->get_font("font1.fon", nullptr), font);
    EXPECT_EQ(fonts->get_font("FONT1.FON", &folder.paths), font);
    // A null name is refused even when folders are given, and leaves no entry in the list.
    EXPECT_EQ(fonts->get_font(nullptr, &folder.paths), nullptr);
    EXPECT_EQ(fonts->get_font_count(), 1);

    // A name longer than a font keeps is found again, not loaded anew.
    const std::string long_name = std::string(90, 'L') + ".fon";
    FONT3D* longer = fonts->get_font(long_name.c_str(), &folder.paths);
    EXPECT_EQ(fonts->get_font(long_name.c_str(), &folder.paths), longer);
    EXPECT_EQ(fonts->get_font_count(), 2);

    fonts->clear();
    EXPECT_EQ(fonts->get_font_count(), 0);
    // After clear() the name is unknown again, so the font comes back only once folders are given
    // to read it from.
    EXPECT_EQ(fonts->get_font("Font1.fon", nullptr), nullptr);
    EXPECT_NE(fonts->get_font("Font1.fon", &folder.paths), nullptr) << "loaded again from its file";
}
