// Lens flares on the recording fake device: the view cone measured at the
// anchor, the elements placed along the line to the light and drawn last first,
// the sheet and element counts kept to what the sheet, the file and the pooled
// buffers hold, and the block's round trip.
#include "effects/lens_flare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "effects/other_fx.h"
#include "screen_fx_fixture.h"
#include "support/maths_expect.h"

using OTHER_FX::LENSFLARE;
using OTHER_FX::VERTEX_TEX1;
using kt_test::vec3_near;
using platform::FAKE_OP;

namespace {

constexpr float PI = 3.1415927f;

// Builds a flare's text block. `elements` is the element count followed by its FlareInfo lines, so
// it has to come last, completing the FlareInfoCount key. A FlareInfo line holds distance, size
// and sub-texture index.
std::string flare_block(const std::string& elements, const std::string& sub_textures = "4",
                        const std::string& texture = "flare.bmp", const std::string& angle = "120")
{
    // The light at (0, 0, 100) is straight ahead of the fixture's camera and DeltaVector sets the
    // anchor 5 units in front of it, so a loaded flare is inside its cone before a test moves the
    // light. DeltaUV makes a sub-texture half the texture wide and high.
    return "\n\tRenderstates=\t5 2 No No Yes No\n\tDeltaVector=\t0 0 5\n\tLightposition=\t0 0 100\n\tMaxFlareAngle=\t" +
           angle + "\n\tTextureId=\t" + texture + "\n\tStartUV=\t0 0\n\tDeltaUV=\t0.5 0.5\n\tSubTextureCount=\t" +
           sub_textures + "\n\tFlareInfoCount=\t" + elements;
}

class LENSFLARE_TEST : public kt_test::SCREEN_FX_TEST {
protected:
    void SetUp() override
    {
        SCREEN_FX_TEST::SetUp();
        // The default block names this texture, so it has to exist before a flare loads.
        write_texture("flare.bmp", 0xFFFFFFFF);
    }
    void load(LENSFLARE* flare, const std::string& block)
    {
        read_text(block, [&](FILE_DESC* f) { flare->load(f, &paths); });
    }
    // Renders one frame and compares the draw count before and after it, so calls recorded earlier
    // do not disturb the answer.
    bool draws_something(LENSFLARE* flare)
    {
        const size_t before = draws();
        frame(0.02, [&] { flare->render(); });
        return draws() > before;
    }
    // The camera is at (0, 0, -10) looking along +z; the anchor 5 units ahead.
    const D3DXVECTOR3 anchor{0, 0, -5};
};

}  // namespace

// MaxFlareAngle is the full opening of the cone: 120 degrees allow 60 to either side of the view
// direction.
TEST_F(LENSFLARE_TEST, AFlareOf120DegreesShowsUpTo60DegreesOffTheViewSeenFromTheAnchor)
{
    LENSFLARE flare;
    load(&flare, flare_block("1\n\tFlareInfo=\t0 1 0"));
    EXPECT_NEAR(flare.get_max_angle(), 120.0f, 1e-3f);
    struct CASE {
        float degrees;  // off the view, at the anchor
        bool visible;
    };
    // Exactly 60 degrees is decided by the last bit of the float rounding, so the
    // edge is taken a thousandth of a degree inside it.
    const CASE cases[] = {{0, true}, {45, true}, {59.999f, true}, {61, false}, {120, false}, {180, false}};
    for (const CASE& c : cases) {
        const float a = c.degrees * PI / 180.0f;
        // The light is turned about the anchor, not the camera, so the angle in the table is the
        // one measured there. At 45 degrees it stands at about (0, 14.1, 9.1).
        const D3DXVECTOR3 light = anchor + D3DXVECTOR3(0, std::sin(a), std::cos(a)) * 20.0f;
        flare.set_light_position(&light);
        EXPECT_EQ(flare.is_visible() != FALSE, c.visible) << c.degrees << " degrees";
    }
    // 18 degrees off the view from the camera, but behind the anchor's cone.
    const D3DXVECTOR3 beside(0, 1, -7);
    // Seen from the anchor this light lies along (0, 1, -2), about 153 degrees off the view;
    // measuring from the camera would wrongly show the flare.
    flare.set_light_position(&beside);
    EXPECT_FALSE(flare.is_visible());
    r->set_camera(nullptr);
    // Straight ahead, so the angle cannot be what hides the flare here.
    const D3DXVECTOR3 ahead(0, 0, 100);
    flare.set_light_position(&ahead);
    EXPECT_FALSE(flare.is_visible()) << "no camera, no flare";
}

// Distances add up from one element to the next: 0, 2 and 3 in the block put the elements 0, 2 and
// 5 units from the anchor, in world units along the unit vector to the light.
TEST_F(LENSFLARE_TEST, ElementsArePlacedAlongTheLineAndDrawnLastFirstAtTheirHalfSize)
{
    LENSFLARE flare;
    load(&flare, flare_block("3\n\tFlareInfo=\t0 1 0\n\tFlareInfo=\t2 0.5 1\n\tFlareInfo=\t3 2 3"));
    const D3DXVECTOR3 light(30, 0, 35);  // from the anchor: along (0.6, 0, 0.8)
    // The offset from the anchor is (30, 0, 40), of length 50. That is about 37 degrees off the
    // view, inside the 60 allowed, so the flare is drawn.
    flare.set_light_position(&light);
    ASSERT_TRUE(draws_something(&flare));
    const D3DXVECTOR3 dir(0.6f, 0, 0.8f);
    // In numbers: (0, 0, -5), (1.2, 0, -3.4) and (3, 0, -1).
    const D3DXVECTOR3 want[3] = {anchor, anchor + dir * 2.0f, anchor + dir * 5.0f};
    const float sizes[3] = {1, 0.5f, 2};
    ASSERT_EQ(flare.get_flare_count(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(vec3_near(flare.get_flare(i)->placed, want[i], 1e-4f)) << i;

    // Six vertices, two triangles, for each of the three elements.
    const std::vector<VERTEX_TEX1> v = last_vertices<VERTEX_TEX1>(VF_XYZ_TEX1, 18);
    const D3DXVECTOR3 right = *camera.get_right(), up = *camera.get_up();
    for (int k = 0; k < 3; ++k) {
        const int element = 2 - k;  // the last element comes first
        const VERTEX_TEX1* q = &v[size_t(k) * 6];
        // The size is half a side, measured along the camera's axes so that the quad faces it:
        // size 2 gives a quad 4 units wide. Vertices 0 and 4 are opposite corners.
        const D3DXVECTOR3 top_left = want[element] + (up - right) * sizes[element];
        const D3DXVECTOR3 bottom_right = want[element] - (up - right) * sizes[element];
        EXPECT_TRUE(vec3_near(D3DXVECTOR3(q[0].x, q[0].y, q[0].z), top_left, 1e-4f)) << element;
        EXPECT_TRUE(vec3_near(D3DXVECTOR3(q[4].x, q[4].y, q[4].z), bottom_right, 1e-4f)) << element;
        const UV_RECT& t = flare.get_flare(element)->rect;
        EXPECT_EQ(q[0].u, t.u_min);
        EXPECT_EQ(q[4].v, t.v_max);
    }
    // Sub-textures 0, 1 and 3 of the 2 x 2 sheet.
    EXPECT_FLOAT_EQ(flare.get_flare(1)->rect.u_min, 0.5f);
    // Sub-textures are numbered from 0 along the row and then down: 1 is the right half of the
    // first row, 3 the right half of the second.
    EXPECT_FLOAT_EQ(flare.get_flare(2)->rect.v_min, 0.5f);
}

TEST_F(LENSFLARE_TEST, TheSheetHoldsOneTo80RectanglesAndAnElementOutsideItShowsTheWholeTexture)
{
    struct CASE {
        const char* count;
        int sheet;
        std::vector<int> indices;
        int outside;  // elements left with the whole texture
        // A corrected sheet count gives one line, and elements outside the sheet give one line
        // together, however many they are. Count "81" with index 80 does both, hence 2; three bad
        // indices under "4" give 1.
        int log_lines;
    };
    const CASE cases[] = {
        {"4", 4, {0, 3}, 0, 0},     {"4", 4, {0, 3, 4, -1, 9}, 3, 1}, {"0", 1, {0, 1}, 1, 2},
        {"-5", 1, {0}, 0, 1},       {"80", 80, {79}, 0, 0},           {"81", 80, {79, 80}, 1, 2},
        {"1000000", 80, {0}, 0, 1},
    };
    for (const CASE& c : cases) {
        std::string elements = std::to_string(c.indices.size());
        for (int i : c.indices) elements += "\n\tFlareInfo=\t2 1 " + std::to_string(i);
        const int before = log_lines();
        LENSFLARE flare;
        load(&flare, flare_block(elements, c.count));
        SCOPED_TRACE(std::string(c.count) + " rectangles");
        EXPECT_EQ(flare.get_sub_texture_count(), c.sheet);
        EXPECT_EQ(log_lines() - before, c.log_lines);
        int whole = 0;
        for (int i = 0; i < flare.get_flare_count(); ++i) {
            const UV_RECT& t = flare.get_flare(i)->rect;
            // Indices are checked against the corrected count, so under "0", which becomes 1,
            // index 0 is still inside and index 1 is not.
            const bool in_sheet = c.indices[size_t(i)] >= 0 && c.indices[size_t(i)] < c.sheet;
            if (!in_sheet) {
                whole += t.u_min == 0 && t.v_min == 0 && t.u_max == 1 && t.v_max == 1;
            } else {
                // Half the texture wide tells a real rectangle from the whole texture, whose width
                // is 1.
                EXPECT_FLOAT_EQ(t.u_max - t.u_min, 0.5f) << "element " << i;
            }
        }
        EXPECT_EQ(whole, c.outside);
    }
}

TEST_F(LENSFLARE_TEST, TheElementCountIsBoundedByTheFileAndByThePooledBuffers)
{
    struct CASE {
        const char* name;
        std::string count;
        int entries_in_file;
        int elements;
        int log_lines;
    };
    // An element takes six vertices, so 10922 elements need 65532 and 10923 would need 65538; the
    // pool's limit falls between the two. The count of 2000000000 is over that limit as well, yet
    // gives a single log line.
    const CASE cases[] = {
        {"as many as given", "3", 3, 3, 0},
        {"a count past the end of the file", "2000000000", 2, 2, 1},
        {"a count below zero", "-4", 0, 0, 1},
        {"more than the pool draws", "10923", 10923, 10922, 1},
        {"as many as the pool draws", "10922", 10922, 10922, 0},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        std::string block = flare_block(c.count);
        for (int i = 0; i < c.entries_in_file; ++i) block += "\n\tFlareInfo=\t1 1 0";
        // What follows an honest count is read by the next reader; a count past the
        // end of the file meets the end.
        const bool honest = c.count != "2000000000";
        if (honest) block += "\n\tNext=\tafter\n";
        const int before = log_lines();
        LENSFLARE flare;
        std::string next;
        read_text(block, [&](FILE_DESC* f) {
            flare.load(f, &paths);
            // Starts empty, the value expected when the flare has already read up to the end of
            // the file.
            char word[64] = "";
            f->read_word(word, sizeof word);
            next = word;
        });
        EXPECT_EQ(flare.get_flare_count(), c.elements);
        EXPECT_EQ(log_lines() - before, c.log_lines);
        // Entries beyond the pool's limit must still be read, though not kept. With 10923 entries,
        // stopping after 10922 would leave the next reader on a FlareInfo line.
        EXPECT_EQ(next, honest ? "Next=" : "") << "every entry in the file was read";
        EXPECT_EQ(draws_something(&flare), c.elements > 0);
    }
}

TEST_F(LENSFLARE_TEST, WithoutPooledBuffersOfItsFormatAFlareHasNoElementsAndIsNotFatal)
{
    r->destroy();
    r->create(nullptr, "NoSuchSettings.ini");  // no pool made
    // The renderer was created anew, so the camera is activated again; without one the flare would
    // be hidden for a different reason.
    camera.activate();
    LENSFLARE flare;
    load(&flare, flare_block("2\n\tFlareInfo=\t0 1 0\n\tFlareInfo=\t2 1 0"));
    EXPECT_EQ(flare.get_flare_count(), 0);
    EXPECT_EQ(flare.get_vertex_buffer(), nullptr);
    EXPECT_NE(log_text().find("pooled buffers draw at most 0"), std::string::npos) << log_text();
    // With no vertex buffer and no elements, rendering has to return without touching either.
    flare.render();
}

TEST_F(LENSFLARE_TEST, WithoutATextureOrElementsNothingIsDrawnAndTheSaveSaysNone)
{
    LENSFLARE none;
    load(&none, flare_block("1\n\tFlareInfo=\t0 1 0", "1", "None"));
    EXPECT_EQ(none.get_texture(), nullptr);
    graphics.clear_calls();
    EXPECT_FALSE(draws_something(&none));
    const std::string saved = written([&](FILE_DESC* f) { none.save(f); });
    EXPECT_NE(saved.find("\n\tTextureId=\tNone\n"), std::string::npos) << saved;

    LENSFLARE empty;
    load(&empty, flare_block("0"));
    // Cleared after loading, so the lock count below covers the rendering alone.
    graphics.clear_calls();
    EXPECT_FALSE(draws_something(&empty));
    EXPECT_EQ(graphics.count_of(FAKE_OP::VB_LOCK), 0u) << "nothing locked";

    // A flare straight from its constructor has to stand being rendered too.
    LENSFLARE never_loaded;
    EXPECT_FALSE(draws_something(&never_loaded));
}

TEST_F(LENSFLARE_TEST, TheBlockRoundTripsAndACopyIsAFlareOfItsOwn)
{
    LENSFLARE flare;
    load(&flare, flare_block("3\n\tFlareInfo=\t0 1.25 0\n\tFlareInfo=\t2.5 0.5 1\n\tFlareInfo=\t3 2 3", "4",
                             "flare.bmp", "90"));
    const std::string saved = written([&](FILE_DESC* f) { flare.save(f); });
    LENSFLARE again;
    load(&again, saved);
    // The saved text is compared with a second save, not with the hand-written block, whose number
    // formatting may differ. The checks below catch a value lost in both saves.
    EXPECT_EQ(written([&](FILE_DESC* f) { again.save(f); }), saved);
    EXPECT_NEAR(again.get_max_angle(), 90.0f, 1e-3f);
    EXPECT_TRUE(vec3_near(*again.get_light_position(), D3DXVECTOR3(0, 0, 100)));
    EXPECT_EQ(again.get_render_states()->dest_blend, 2);
    ASSERT_EQ(again.get_flare_count(), 3);
    EXPECT_FLOAT_EQ(again.get_flare(1)->distance, 2.5f);
    EXPECT_FLOAT_EQ(again.get_flare(0)->size, 1.25f);
    EXPECT_EQ(again.get_flare(2)->sub_texture, 3);

    LENSFLARE copy;
    flare.copy_to(&copy);
    EXPECT_EQ(written([&](FILE_DESC* f) { copy.save(f); }), saved);
    const D3DXVECTOR3 light(30, 0, 35);
    copy.set_light_position(&light);
    ASSERT_TRUE(draws_something(&copy));
    // The original was never rendered, so its elements are still at the origin. Had the copy
    // shared them, this one would now be 5.5 units along the line, at (3.3, 0, -0.6).
    EXPECT_TRUE(vec3_near(flare.get_flare(2)->placed, D3DXVECTOR3(0, 0, 0))) << "the original is not moved";
    EXPECT_TRUE(vec3_near(*flare.get_light_position(), D3DXVECTOR3(0, 0, 100)));
}
