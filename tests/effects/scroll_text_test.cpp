// The scroll text on the recording fake device, driven by a stand-in owner on
// the fake clock: the fade table, the lines of its text file, what it draws
// without lines or font, the clip planes around the text, lines outside the
// window left out, the restart, pausing, a moving owner, and its entry through
// the factory and FILE_DESC both ways.
#include "effects/scroll_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "effects/font3d.h"
#include "effects/other_fx.h"
#include "action_owner_fixture.h"
#include "screen_fx_fixture.h"
#include "scroll_text_fixture.h"
#include "support/maths_expect.h"

using ACTION::AC_SCROLLTEXT;
using OTHER_FX::VERTEX_DIFFUSE_TEX1;
using platform::FAKE_OP;
using platform::RS_CLIPPLANEENABLE;

namespace {

// The colour is packed with alpha in its top 8 bits, so 0x7FFFC864 gives 127.
BYTE alpha_of(const VERTEX_DIFFUSE_TEX1& v) { return BYTE(v.color >> 24); }

// Adds a panel texture, a font and a text of 20 lines to the screen effects fixture, so that
// load() with the default keys finds what they name. A test that needs another text writes it
// before it loads.
class SCROLL_TEXT_TEST : public kt_test::SCREEN_FX_TEST {
protected:
    void SetUp() override
    {
        // The base goes first, since the steps below use the renderer and the folder inherited
        // from it.
        SCREEN_FX_TEST::SetUp();
        platform::fs_make_folder("Other");
        TEXTURELOAD_MANIPULATOR* settings = r->get_textureload_manipulator();
        settings->format_opaque = platform::FMT_X8R8G8B8;
        settings->format_alpha = platform::FMT_A8R8G8B8;
        settings->mipmaps = FALSE;
        write_texture("panel.bmp", 0xFF000080);
        kt_test::write_white_font();
        write_text(kt_test::credit_lines(20, 8));
    }
    void TearDown() override
    {
        // A scroll text holds a font that the font manager handed out, so the actions go before
        // the fonts, and both go before the base takes the renderer down.
        owner.actions.clear();
        FONT3D_MNGR::get_instance()->clear();
        SCREEN_FX_TEST::TearDown();
    }
    void write_text(const std::string& text, const char* name = "credits.txt")
    {
        kt_test::write_file(dir + "/Other/" + name, text);
    }
    AC_SCROLLTEXT* load(const kt_test::SCROLL_KEYS& keys = {}) { return load_block(keys.block()); }
    // The owner reads the block and starts; its scroll text is "credits".
    AC_SCROLLTEXT* load_block(const std::string& block, kt_test::ACTION_OWNER* into = nullptr)
    {
        // A second owner lets a test reload a saved entry while the first owner's actions stay as
        // they are.
        kt_test::ACTION_OWNER* o = into ? into : &owner;
        o->load(dir, block, &paths);
        o->start();
        return o->get<AC_SCROLLTEXT>("credits");
    }
    // One frame of the owner's: its actions updated and their jobs drawn.
    void step(double seconds = 0.02)
    {
        // The recorded calls are dropped before the frame, so drawn() and clip_plane_calls() speak
        // of one frame only, however many steps a test has made.
        graphics.clear_calls();
        frame(seconds, [&] { owner.update(); });
    }
    // The vertices of each draw of the last frame, from the pooled buffer of the
    // sprite's and the font's format: the window first, then one draw a line.
    std::vector<std::vector<VERTEX_DIFFUSE_TEX1>> drawn()
    {
        std::vector<std::vector<VERTEX_DIFFUSE_TEX1>> out;
        VERTEXBUFFER_DYN* pool = r->get_resource_manager()->get_vb_dyn(VF_XYZ_DIFFUSE_TEX1.fvf, 1);
        BYTE* bits = nullptr;
        // A failed lock gives an empty list, which fails the size checks in the tests instead of
        // reading through a null pointer.
        if (pool->get_buffer()->lock(0, 0, &bits, 0) != S_OK) return out;
        const VERTEX_DIFFUSE_TEX1* all = reinterpret_cast<const VERTEX_DIFFUSE_TEX1*>(bits);
        for (const platform::FAKE_CALL& d : graphics.calls_of(FAKE_OP::DRAW_PRIMITIVE)) {
            // The draw's second argument is its first vertex and the third its number of
            // triangles, with three vertices each: a line of 40 characters is 80 triangles, so 240
            // vertices are taken. They are copied because the locked memory may not be read after
            // the unlock.
            out.emplace_back(all + d.args[1], all + d.args[1] + d.args[2] * 3);
        }
        pool->get_buffer()->unlock();
        return out;
    }
    size_t clip_plane_calls() const { return graphics.count_of(FAKE_OP::SET_CLIP_PLANE); }
    DWORD clip_planes_enabled() const
    {
        // Starts with bits set, so that a read which writes nothing is not taken for "all planes
        // off".
        DWORD on = 0xFFFF;
        r->get_device()->get_render_state(RS_CLIPPLANEENABLE, &on);
        return on;
    }

    kt_test::ACTION_OWNER owner;
};

}  // namespace

TEST(ScrollTextFades, TheAlphaAtALinesEdgesFollowsItsDepthInTheWindow)
{
    // A window 2 high with a fade-in band of 0.5 above its bottom edge and a
    // fade-out band of 0.1 below its top edge.
    const struct {
        // Depths count downwards from the window's top edge: 0 is the top edge and 2 the bottom
        // edge, and a negative depth lies above the window.
        float top, bottom;
        // Alpha is the share of the band crossed times 255, cut down to a whole number. At depth
        // 0.0125 in the top band of 0.1 that is 0.125 x 255 = 31.875, so 31; at 1.875 in the
        // bottom band of 0.5 it is 0.25 x 255 = 63.75, so 63.
        int top_alpha, bottom_alpha;
        const char* where;
    } cases[] = {
        {-0.5f, -0.25f, 0, 0, "still above the window"},
        {2.25f, 2.5f, 0, 0, "already below it"},
        {-0.05f, 0.05f, 0, 127, "crossing the top edge"},
        {0.0125f, 0.0625f, 31, 159, "inside the top band"},
        {0.05f, 0.3f, 127, 255, "its top inside the top band"},
        {0.5f, 0.75f, 255, 255, "between the bands"},
        {1.25f, 1.75f, 255, 127, "its bottom inside the bottom band"},
        {1.625f, 1.875f, 191, 63, "inside the bottom band"},
        {1.75f, 2.25f, 127, 0, "crossing the bottom edge"},
        {-0.5f, 2.5f, 0, 255, "taller than the window: the top rule comes first"},
    };
    for (const auto& c : cases) {
        // No valid alpha is -1, so an output that was never written fails the checks.
        int top = -1, bottom = -1;
        // After the height come the fade-in band at the bottom, then the fade-out band at the top.
        // In the last case the top at -0.5 makes the top rule apply, so the bottom at 2.5 is
        // measured against the top band and held at 255, although a line wholly below the window
        // gets 0.
        AC_SCROLLTEXT::fade_alphas(c.top, c.bottom, 2.0f, 0.5f, 0.1f, &top, &bottom);
        EXPECT_EQ(top, c.top_alpha) << c.where;
        EXPECT_EQ(bottom, c.bottom_alpha) << c.where;
    }
    // The least band a file can give keeps the alpha within a byte.
    int top = -1, bottom = -1;
    // The top is half way through a band of 0.001, hence 127. The bottom lies 200 bands deep, and
    // 200 x 255 would not fit a byte, so the share has to be held at 1.
    AC_SCROLLTEXT::fade_alphas(0.0005f, 0.2f, 2.0f, 0.001f, 0.001f, &top, &bottom);
    EXPECT_EQ(top, 127);
    EXPECT_EQ(bottom, 255);
}

// A line holds at most 254 characters, so 300 give one of 254 and one of 46. The line feed is
// dropped, but a carriage return stays and counts: 253 characters and "\r" fill a line. A line
// feed straight after a full line ends that line and adds no empty one, and text after the last
// line feed is still a line.
TEST_F(SCROLL_TEXT_TEST, TheTextFileGivesOneLineForEachLineFeedAndSplitsLongOnes)
{
    const std::string a300(300, 'a'), b254(254, 'b'), c253(253, 'c');
    const struct {
        std::string file;
        std::vector<std::string> lines;
    } cases[] = {
        {a300 + "\nend\n", {a300.substr(0, 254), a300.substr(254), "end"}},
        {"first\r\nsecond\n\nlast", {"first\r", "second", "", "last"}},
        {b254 + "\nnext\n", {b254, "next"}},
        {c253 + "\r\nnext\n", {c253 + "\r", "next"}},
        {"\n", {""}},
        {"", {}},
    };
    for (const auto& c : cases) {
        write_text(c.file, "lines.txt");
        AC_SCROLLTEXT::TEXT_HOLDER holder;
        // An empty file loads with success and gives no lines; only the count tells it from a file
        // with text.
        ASSERT_TRUE(holder.load("lines.txt", &paths));
        std::vector<std::string> got;
        for (auto* l = holder.get_first(); l; l = l->next) {
            // Built from the stored length, not up to a terminator, so a wrong length shows as a
            // wrong text.
            got.emplace_back(l->get_text(), size_t(l->get_length()));
        }
        EXPECT_EQ(got, c.lines) << c.file.substr(0, 40);
        EXPECT_EQ(holder.get_count(), int(c.lines.size()));
    }
}

// A failed load is logged and leaves the holder as it was: empty on the first load, with its 20
// lines later on.
TEST_F(SCROLL_TEXT_TEST, AMissingTextFileLeavesTheWindowAloneAndANewOneThatIsMissingKeepsTheLines)
{
    kt_test::SCROLL_KEYS keys;
    keys.text_file = "NoSuchText.txt";
    AC_SCROLLTEXT* text = load(keys);
    EXPECT_EQ(text->get_lines()->get_count(), 0);
    EXPECT_NE(log_text().find("NoSuchText.txt"), std::string::npos) << log_text();
    step();
    EXPECT_EQ(drawn().size(), 1u) << "the window only";
    // With no lines to cut there is no reason to touch the clip planes, so none is set.
    EXPECT_EQ(clip_plane_calls(), 0u);

    text->set_text_file("credits.txt", &paths);
    EXPECT_EQ(text->get_lines()->get_count(), 20);
    // Counted after the load that worked, so the difference below belongs to the missing file
    // alone.
    const int lines_before = log_lines();
    text->set_text_file("Gone.txt", &paths);
    EXPECT_EQ(text->get_lines()->get_count(), 20);
    // The new name is kept even though its load failed, so from here on the name and the lines
    // shown do not belong together.
    EXPECT_STREQ(text->get_text_file_name(), "Gone.txt");
    EXPECT_EQ(log_lines(), lines_before + 1);
}

TEST_F(SCROLL_TEXT_TEST, WithoutAUsableFontOnlyTheWindowIsDrawn)
{
    kt_font::FONT_FILE no_cells;
    no_cells.texture = "White.tga";
    // No cells per row and no rows make a font file that exists but has nothing to draw with,
    // unlike the missing file tried beside it.
    no_cells.per_row = 0;
    no_cells.rows = 0;
    ASSERT_TRUE(kt_font::write_font_file("Other\\NoCells.fon", no_cells));
    for (const char* font : {"None", "Missing.fon", "NoCells.fon"}) {
        // The action of the turn before goes first; otherwise its window would be drawn too and
        // the count of one would not hold.
        owner.actions.clear();
        kt_test::SCROLL_KEYS keys;
        keys.font = font;
        load(keys);
        step();
        EXPECT_EQ(drawn().size(), 1u) << font;
        EXPECT_EQ(clip_plane_calls(), 0u) << font;
        EXPECT_EQ(clip_planes_enabled(), 0u) << font;
    }
}

TEST_F(SCROLL_TEXT_TEST, BothClipPlanesHoldWhileTheLinesDrawAndAreOffAfterwards)
{
    // Moved and turned, so that planes worked out in the window's own space would not pass the
    // checks on world points below.
    owner.place(D3DXVECTOR3(3, 1, 2), 0.5f);
    load();
    step();
    step();
    // step() clears the record, so these are the calls of the second frame alone.
    const std::vector<platform::FAKE_CALL>& calls = graphics.calls();
    int on = -1, off = -1, first_draw = -1, last_draw = -1, draws = 0;
    for (int i = 0; i < int(calls.size()); ++i) {
        const platform::FAKE_CALL& c = calls[size_t(i)];
        // The state is a bit mask: 3 is bits 0 and 1, which turns on planes 0 and 1 together.
        // Another value is noted as the switch-off, and a later write replaces the index of an
        // earlier one.
        if (c.op == FAKE_OP::SET_RENDER_STATE && c.args[0] == RS_CLIPPLANEENABLE) {
            (c.args[1] == 3 ? on : off) = i;
        }
        if (c.op == FAKE_OP::DRAW_PRIMITIVE) {
            // The count is compared before it goes up, so 1 is met at the second draw, which is
            // the first line of text.
            if (draws++ == 1) first_draw = i;  // the first draw is the window's
            last_draw = i;
        }
    }
    ASSERT_GT(draws, 2);
    EXPECT_LT(on, first_draw);
    EXPECT_GT(off, last_draw);
    EXPECT_EQ(clip_planes_enabled(), 0u);

    // Plane 0 keeps what lies below the window's top edge, plane 1 what lies
    // above its bottom edge, wherever the owner put the window.
    float top[4], bottom[4];
    r->get_device()->get_clip_plane(0, top);
    r->get_device()->get_clip_plane(1, bottom);
    // The value of the plane equation: positive on the side that is kept, zero in the plane,
    // negative on the side that is cut away.
    auto side = [](const float p[4], const D3DXVECTOR3& at) { return p[0] * at.x + p[1] * at.y + p[2] * at.z + p[3]; };
    auto world = [&](float x, float y) {
        D3DXVECTOR3 out;
        const D3DXVECTOR3 local(x, y, 0);
        D3DXVec3TransformCoord(&out, &local, &owner.world);
        return out;
    };
    // The window is 2 high around local y 0, so its edges lie at 1 and -1, and the points at 0.9
    // and 1.1 fall just inside and just outside.
    EXPECT_GT(side(top, world(0, 0.9f)), 0.0f);
    EXPECT_LT(side(top, world(0, 1.1f)), 0.0f);
    EXPECT_NEAR(side(top, world(5, 1.0f)), 0.0f, 1e-4f) << "the top edge lies in plane 0";
    EXPECT_GT(side(bottom, world(0, -0.9f)), 0.0f);
    EXPECT_LT(side(bottom, world(0, -1.1f)), 0.0f);
    EXPECT_NEAR(side(bottom, world(-5, -1.0f)), 0.0f, 1e-4f) << "the bottom edge lies in plane 1";
}

TEST_F(SCROLL_TEXT_TEST, OnlyTheLinesThatReachIntoTheWindowAreDrawnAndTheOthersWouldShowNothing)
{
    // 500 credits lines of 40 characters in a window that shows 8 of them.
    write_text(kt_test::credit_lines(500, 40));
    AC_SCROLLTEXT* text = load();
    for (int frames : {1, 60, 200}) {
        for (int i = 0; i < frames; ++i) step();
        const float scroll = text->get_scroll_position();
        const std::vector<std::vector<VERTEX_DIFFUSE_TEX1>> draws = drawn();
        ASSERT_GE(draws.size(), 1u);
        std::vector<int> expected;
        for (int k = 0; k < 500; ++k) {
            const float y_top = float(k) * 0.25f - scroll, y_bottom = y_top + 0.25f;
            int top = 0, bottom = 0;
            AC_SCROLLTEXT::fade_alphas(y_top, y_bottom, 2.0f, 0.5f, 0.5f, &top, &bottom);
            // Both limits count as inside: a line that only touches an edge is still drawn, though
            // its alpha there is 0.
            if (y_bottom >= 0.0f && y_top <= 2.0f) {
                expected.push_back(k);
            } else {
                EXPECT_EQ(top + bottom, 0) << "a line left out would have shown, line " << k;
            }
        }
        ASSERT_EQ(draws.size() - 1, expected.size()) << "after " << frames << " frames";
        for (size_t i = 0; i < expected.size(); ++i) {
            const std::vector<VERTEX_DIFFUSE_TEX1>& line = draws[i + 1];
            // Six vertices a character, two triangles each; vertex 0 is a top corner of the first
            // character and vertex 2 a bottom one, which is why their alphas are compared with top
            // and bottom below.
            ASSERT_EQ(line.size(), 40u * 6u);
            // The window's top edge is y = 1; the line's top-left corner lies y_top below it.
            const float y_top = float(expected[i]) * 0.25f - scroll;
            EXPECT_NEAR(line[0].y, 1.0f - y_top, 1e-4f);
            int top = 0, bottom = 0;
            AC_SCROLLTEXT::fade_alphas(y_top, y_top + 0.25f, 2.0f, 0.5f, 0.5f, &top, &bottom);
            EXPECT_EQ(alpha_of(line[0]), top) << "line " << expected[i];
            EXPECT_EQ(alpha_of(line[2]), bottom) << "line " << expected[i];
            EXPECT_EQ(line[0].color & 0xFFFFFF, 0xFFC864u) << "the loaded colour";
        }
    }
}

TEST_F(SCROLL_TEXT_TEST, TheTextStartsAgainBelowTheWindowAfterLinesTimesDistanceAndStopsWhileTheGameIsPaused)
{
    // 10 lines 0.1 apart at 0.1 a second in a window 1 high.
    write_text(kt_test::credit_lines(10, 8));
    kt_test::SCROLL_KEYS keys;
    keys.height = "1";
    keys.velocity = "0.1";
    keys.line_distance = "0.1";
    keys.char_width = "0.1";
    AC_SCROLLTEXT* text = load(keys);
    std::vector<double> restarts;
    float previous = text->get_scroll_position();
    double game_time = 0.0;
    // 2000 frames are 40 s, of which 300 frames are paused, leaving 34 s of game time. That covers
    // the restarts at 10 s and 30 s and ends before a third one at 50 s.
    for (int i = 0; i < 2000; ++i) {
        // Paused for 2 s of every 10 s from the 5th second on: the scroll stands still.
        const bool paused = i >= 250 && (i % 500) < 100;
        timer()->pause(paused);
        step();
        const float now = text->get_scroll_position();
        if (paused) {
            // Compared exactly, since a paused timer must add nothing at all, not merely little.
            ASSERT_EQ(now, previous) << "frame " << i;
        } else {
            game_time += 0.02;
        }
        // The scroll only grows while the text runs, so a smaller value marks a restart. It goes
        // back to minus the window's height, here -1, which puts the first line at the bottom
        // edge.
        if (now < previous) {
            EXPECT_EQ(now, -1.0f) << "the first line enters again at the bottom edge";
            restarts.push_back(game_time);
        }
        previous = now;
    }
    timer()->pause(FALSE);
    // From 0 to 1.0 in 10 s of game time, then from -1.0 to 1.0 in 20 s.
    ASSERT_EQ(restarts.size(), 2u);
    EXPECT_NEAR(restarts[0], 10.0, 0.05);
    EXPECT_NEAR(restarts[1], 30.0, 0.05);
}

TEST_F(SCROLL_TEXT_TEST, APausedScrollTextIsNeitherMovedNorDrawnAndGoesOnWhereItStopped)
{
    AC_SCROLLTEXT* text = load();
    for (int i = 0; i < 20; ++i) step();
    const float stopped = text->get_scroll_position();
    EXPECT_GT(stopped, 0.0f);
    text->set_paused(TRUE);
    EXPECT_TRUE(text->is_paused());
    for (int i = 0; i < 20; ++i) step();
    EXPECT_EQ(text->get_scroll_position(), stopped);
    // Not even the window is drawn while the action itself is paused.
    EXPECT_EQ(drawn().size(), 0u);
    text->set_paused(FALSE);
    step();
    // One frame at 0.5 a second adds 0.01. The 20 paused frames are not made up for, or the scroll
    // would jump by 0.2 more.
    EXPECT_NEAR(text->get_scroll_position(), stopped + 0.01f, 1e-5f);
    EXPECT_GT(drawn().size(), 1u);
    // start() begins again from the top.
    text->start();
    EXPECT_EQ(text->get_scroll_position(), 0.0f);
}

TEST_F(SCROLL_TEXT_TEST, ForAMovingOwnerTheTextStartsAtTheWindowsTopLeftCorner)
{
    kt_test::SCROLL_KEYS keys;
    // Standing still, the first line stays exactly at the text's origin.
    keys.velocity = "0";
    keys.offset = "0.5 0 1";
    keys.text_offset = "0.25 0.5";
    load(keys);
    for (float yaw : {0.0f, 0.7f, 2.0f}) {
        owner.place(D3DXVECTOR3(3.0f + yaw, 1, 2), yaw);
        step();
        const std::vector<std::vector<VERTEX_DIFFUSE_TEX1>> draws = drawn();
        ASSERT_GE(draws.size(), 2u);
        // The window's own corner, placed once by the owner.
        D3DXVECTOR3 corner, origin;
        // The window is 2 wide and 2 high around (0.5, 0, 1), so its top left corner is (-0.5, 1,
        // 1). The text offset goes right and down from there: -0.5 + 0.25 = -0.25 and 1 - 0.5 =
        // 0.5.
        const D3DXVECTOR3 local_corner(-0.5f, 1, 1), local_origin(-0.25f, 0.5f, 1);
        D3DXVec3TransformCoord(&corner, &local_corner, &owner.world);
        D3DXVec3TransformCoord(&origin, &local_origin, &owner.world);
        const VERTEX_DIFFUSE_TEX1& window = draws[0][0];
        const VERTEX_DIFFUSE_TEX1& line = draws[1][0];
        EXPECT_TRUE(kt_test::vec3_near(D3DXVECTOR3(window.x, window.y, window.z), corner, 1e-4f)) << yaw;
        EXPECT_TRUE(kt_test::vec3_near(D3DXVECTOR3(line.x, line.y, line.z), origin, 1e-4f)) << yaw;
    }
}

TEST_F(SCROLL_TEXT_TEST, TheEntryRoundTripsThroughTheFactoryAndFileDescAndACloneDrawsTheSame)
{
    kt_test::SCROLL_KEYS keys;
    keys.move_with_camera = "Yes";
    keys.offset = "0.5 -0.25 3";
    keys.colour = "511 200 100";  // low 8 bits
    keys.fades = "0 -1";          // raised to the least band
    keys.velocity = "0";          // so that the clone's lines lie where the original's do
    const std::string block = keys.block();
    std::string lower = block;
    // The 13 letters of the type name are put in lower case, to show that the factory finds the
    // type whatever its case.
    lower.replace(lower.find("AC_SCROLLTEXT"), 13, "ac_scrolltext");
    AC_SCROLLTEXT* text = load_block(lower);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->get_id()->c_str(), "credits");
    EXPECT_TRUE(text->is_move_with_camera());
    ASSERT_NE(text->get_font(), nullptr);
    EXPECT_EQ(text->get_lines()->get_count(), 20);

    // Saved with the window as loaded, not as the camera placed it.
    step();
    const std::string saved = kt_test::saved_actions(dir, &owner.actions);
    EXPECT_NE(saved.find("0.500000\t-0.250000\t3.000000"), std::string::npos) << saved;
    EXPECT_NE(saved.find("TextColorsRGB=\t255\t200\t100"), std::string::npos) << saved;
    EXPECT_NE(saved.find("FadeInOutDistance=\t0.0010\t0.0010"), std::string::npos) << saved;
    kt_test::ACTION_OWNER again;
    load_block(saved, &again);
    // Saving what was reloaded gives the same text to the letter, so values already limited, such
    // as the colour and the fade bands, do not change again.
    EXPECT_EQ(kt_test::saved_actions(dir, &again.actions), saved);

    // A clone has the same settings and lines of its own, and starts from the top.
    std::unique_ptr<ACTION::AC_LOOP_BASE> clone(text->clone());
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->get_type(), ACTION::TYPE_SCROLLTEXT);
    // The clone is in no owner's list, so it is given the owner's frame here and is updated by
    // hand below.
    clone->set_frame(&owner.frame);
    step();
    const auto original = drawn();
    // This deletes the original, and `text` with it. The clone must draw from lines of its own,
    // since the original's are gone.
    owner.actions.clear();
    graphics.clear_calls();
    frame(0.02, [&] { clone->update(); });
    const auto cloned = drawn();
    ASSERT_EQ(cloned.size(), original.size());
    ASSERT_GT(cloned.size(), 1u);
    for (size_t i = 0; i < cloned.size(); ++i) {
        ASSERT_EQ(cloned[i].size(), original[i].size());
        EXPECT_EQ(cloned[i][0].color, original[i][0].color) << "draw " << i;
        EXPECT_NEAR(cloned[i][0].x, original[i][0].x, 1e-4f) << "draw " << i;
    }
    {
        // The inner block ends the writer before the file is read back.
        FILE_DESC out;
        ASSERT_TRUE(out.open_write("clone.dsc"));
        clone->save(&out, 0);
    }
    EXPECT_NE(saved.find(kt_test::read_file(dir + "/clone.dsc")), std::string::npos);
}

TEST_F(SCROLL_TEXT_TEST, ABrokenEntryIsLoggedAndTheActionStillDrawsWhatItHas)
{
    std::string block = kt_test::SCROLL_KEYS().block();
    // The entry ends before this key, so the keys read up to there keep their values and the rest
    // are never read.
    block.resize(block.find("MaxTextHeight="));
    const int before = log_lines();
    AC_SCROLLTEXT* text = load_block(block);
    ASSERT_NE(text, nullptr);
    EXPECT_GT(log_lines(), before);
    EXPECT_NE(log_text().find("AC_SCROLLTEXT"), std::string::npos) << log_text();
    EXPECT_EQ(text->get_lines()->get_count(), 20) << "the text file was named before the break";
    step();
    EXPECT_GE(drawn().size(), 1u);
    EXPECT_EQ(clip_planes_enabled(), 0u);
}

TEST_F(SCROLL_TEXT_TEST, SetFontTakesOnlyALoadedFontAndMoveWithCameraDropsTheZTest)
{
    AC_SCROLLTEXT text;
    text.init("panel.bmp", "Credits.fon", "credits.txt", &paths);
    FONT3D* credits = text.get_font();
    ASSERT_TRUE(credits && credits->has_cells());
    EXPECT_EQ(text.get_lines()->get_count(), 20);
    EXPECT_TRUE(text.get_text_states()->has(RENDERSTATES::Z_TEST));

    // set_font() looks only among fonts the manager already has and loads none itself, so an
    // unknown name leaves the present font in place.
    text.set_font("Menu.fon");
    EXPECT_EQ(text.get_font(), credits) << "no one has loaded it";
    kt_test::write_white_font("Menu.fon");
    FONT3D* menu = FONT3D_MNGR::get_instance()->get_font("Menu.fon", &paths);
    // Found although the case differs from the name it was loaded under.
    text.set_font("MENU.FON");
    EXPECT_EQ(text.get_font(), menu);

    // One switch changes the window's states and the text's together; if only one lost its depth
    // test, the other could still be hidden by things in front.
    text.set_move_with_camera(TRUE);
    EXPECT_FALSE(text.get_sprite_states()->has(RENDERSTATES::Z_TEST));
    EXPECT_FALSE(text.get_text_states()->has(RENDERSTATES::Z_TEST));
    ACTION::FRAME none;
    text.set_frame(&none);  // an owner without a matrix yet
    graphics.clear_calls();
    frame(0.02, [&] { text.update(); });
    EXPECT_EQ(text.get_render_job()->depth, AC_SCROLLTEXT::CAMERA_DEPTH);
    EXPECT_TRUE(kt_test::vec3_near(text.get_sprite()->offset, D3DXVECTOR3(0, 0, -10)));
    text.set_move_with_camera(FALSE);
    EXPECT_TRUE(text.get_text_states()->has(RENDERSTATES::Z_TEST));
}
