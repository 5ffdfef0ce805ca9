// The texture animation on the recording fake device: its block round trips,
// the frame count and the frame stay inside what can be drawn, a sheet driven on
// game time loops and freezes (still drawn) while paused, billboards face the
// camera, and lit quads take the grid's lights for the draw only.
#include "effects/texture_anim.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effects/level_lights.h"
#include "effects/other_fx.h"
#include "graphics/lights.h"
#include "screen_fx_fixture.h"
#include "support/maths_expect.h"

using OTHER_FX::TEX_ANIM;
using OTHER_FX::VERTEX_TEX1;
using platform::FAKE_OP;

namespace {

// An 8-frame sheet of 4 x 2 frames.
std::string sheet_block(const std::string& count = "8", const std::string& texture = "sheet.bmp",
                        const std::string& flags = "No No", const std::string& uv = "0 0\n\tDeltaUV=\t0.25 0.5")
{
    // The keys stand in the order in which the block is read. The uv argument carries the DeltaUV
    // line along with the StartUV values, so a case replaces both at once. The default step of
    // 0.25 by 0.5 gives four frames across and two down.
    return "\n\tOffset=\t0 1 2\n\tXYDir=\t1 0 0\t0 0.5 0\n\tTexture=\t" + texture + "\n\tSubTextureCount=\t" + count +
           "\n\tStartUV=\t" + uv + "\n\tFlags=\t" + flags + "\n\tRenderstates=\t5 6 Yes Yes No No\n";
}

class TEX_ANIM_TEST : public kt_test::SCREEN_FX_TEST {
protected:
    // The base class comes first, because the texture is written into the surroundings that it
    // prepares.
    void SetUp() override
    {
        SCREEN_FX_TEST::SetUp();
        write_texture("sheet.bmp", 0xFFFFFFFF);
        D3DXMatrixIdentity(&world);
    }
    void load(TEX_ANIM* anim, const std::string& block)
    {
        read_text(block, [&](FILE_DESC* f) { anim->load(f, &paths); });
    }
    // The frame whose rectangle the last drawn quad shows; -1 for none.
    int shown_frame(const TEX_ANIM& anim)
    {
        // The first vertex of the quad carries the upper left corner of the rectangle. Exact
        // comparison works because the coordinates are passed through unchanged, and the first
        // match wins, so the frames of a sheet need different corners to be told apart.
        const VERTEX_TEX1 v = last_vertices<VERTEX_TEX1>(VF_XYZ_TEX1, 6)[0];
        for (int i = 0; i < anim.get_frame_count(); ++i) {
            if (anim.get_rect(i)->u_min == v.u && anim.get_rect(i)->v_min == v.v) return i;
        }
        return -1;
    }
    // Draws in a scene of its own and answers whether anything was drawn.
    bool draws_something(TEX_ANIM* anim)
    {
        // Compares the draw count before and after, so it does not matter what earlier scenes
        // drew.
        const size_t before = draws();
        frame(0.02, [&] { anim->render(&world); });
        return draws() > before;
    }

    D3DXMATRIX world;
};

}  // namespace

// Goes from text to animation to text and back again. Rectangles are compared with a small
// tolerance because numbers written as text can lose their last digits, while the second saved
// text must equal the first exactly, so repeated saving does not drift.
TEST_F(TEX_ANIM_TEST, TheBlockRoundTripsAndReproducesTheRectangles)
{
    struct CASE {
        std::string block;
        const char* saved_texture;
    };
    const CASE cases[] = {
        {sheet_block("5", "sheet.bmp", "Yes No", "0.5 0.25\n\tDeltaUV=\t0.25 0.125"), "sheet.bmp"},
        {sheet_block("8", "None", "No Yes"), "None"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.block);
        TEX_ANIM first;
        load(&first, c.block);
        const std::string saved = written([&](FILE_DESC* f) { first.save(f); });
        EXPECT_NE(saved.find(std::string("\n\tTexture=\t") + c.saved_texture + "\n"), std::string::npos) << saved;
        TEX_ANIM second;
        load(&second, saved);
        ASSERT_EQ(second.get_frame_count(), first.get_frame_count());
        for (int i = 0; i < first.get_frame_count(); ++i) {
            const UV_RECT a = *first.get_rect(i), b = *second.get_rect(i);
            EXPECT_NEAR(a.u_min, b.u_min, 1e-5f) << i;
            EXPECT_NEAR(a.v_min, b.v_min, 1e-5f) << i;
            EXPECT_NEAR(a.u_max, b.u_max, 1e-5f) << i;
            EXPECT_NEAR(a.v_max, b.v_max, 1e-5f) << i;
        }
        EXPECT_EQ(second.get_flags(), first.get_flags());
        EXPECT_TRUE(kt_test::vec3_near(*second.get_offset(), D3DXVECTOR3(0, 1, 2)));
        EXPECT_TRUE(kt_test::vec3_near(*second.get_y_edge(), D3DXVECTOR3(0, 0.5f, 0)));
        EXPECT_EQ(second.get_render_states()->flags, first.get_render_states()->flags);
        EXPECT_EQ(written([&](FILE_DESC* f) { second.save(f); }), saved) << "a second cycle changes nothing";
    }
}

// A count outside the range is brought to the nearest limit and logged once: -3 becomes 0 and 4097
// becomes 4096. Both limits are themselves valid and log nothing, and a sheet of 0 frames loads
// but draws nothing.
TEST_F(TEX_ANIM_TEST, TheFrameCountIsKeptWithin0To4096)
{
    struct CASE {
        const char* count;
        int frames;
        int log_lines;
    };
    const CASE cases[] = {{"-3", 0, 1}, {"0", 0, 0}, {"1", 1, 0}, {"4096", 4096, 0}, {"4097", 4096, 1},
                          {"2000000000", 4096, 1}};
    for (const CASE& c : cases) {
        const int before = log_lines();
        TEX_ANIM anim;
        load(&anim, sheet_block(c.count));
        EXPECT_EQ(anim.get_frame_count(), c.frames) << c.count;
        EXPECT_EQ(log_lines() - before, c.log_lines) << c.count;
        EXPECT_EQ(anim.get_frame(), 0) << c.count;
        EXPECT_EQ(draws_something(&anim), c.frames > 0) << c.count;
    }
}

// The step is taken first and the new frame returned, so a sheet of 4 starts with 1 and reaches 0
// on the fourth call. A sheet of 0 frames has to stay at 0, where a plain remainder by the count
// would divide by zero.
TEST_F(TEX_ANIM_TEST, NextFrameWrapsToZeroAfterTheLastFrame)
{
    struct CASE {
        const char* count;
        std::vector<int> frames;
    };
    const CASE cases[] = {{"4", {1, 2, 3, 0, 1}}, {"1", {0, 0, 0}}, {"0", {0, 0}}};
    for (const CASE& c : cases) {
        TEX_ANIM anim;
        load(&anim, sheet_block(c.count));
        std::vector<int> got;
        for (size_t i = 0; i < c.frames.size(); ++i) got.push_back(anim.next_frame());
        EXPECT_EQ(got, c.frames) << c.count;
    }
}

// The copy replaces the sheet but leaves the target's frame where it was if the new sheet has it.
// With 4 frames copied in, frame 2 stays, while frame 6 would lie past the last rectangle and goes
// back to 0.
TEST_F(TEX_ANIM_TEST, ACopyKeepsItsFrameOnlyWhileTheCopiedSheetHasIt)
{
    TEX_ANIM four;
    load(&four, sheet_block("4"));
    struct CASE {
        int frame_before, frame_after;
    };
    for (const CASE& c : {CASE{2, 2}, CASE{6, 0}}) {
        TEX_ANIM other;
        load(&other, sheet_block("8"));
        for (int i = 0; i < c.frame_before; ++i) other.next_frame();
        four.copy_to(&other);
        EXPECT_EQ(other.get_frame_count(), 4);
        EXPECT_EQ(other.get_frame(), c.frame_after) << c.frame_before;
        ASSERT_TRUE(draws_something(&other));
        EXPECT_EQ(shown_frame(other), c.frame_after);
    }
    // An animation that was never loaded has no frames, so copying it must take away the target's
    // rectangles and reset its frame 1 to 0.
    TEX_ANIM empty;  // never loaded
    TEX_ANIM other;
    load(&other, sheet_block("8"));
    other.next_frame();
    empty.copy_to(&other);
    EXPECT_EQ(other.get_frame(), 0);
    EXPECT_FALSE(draws_something(&other)) << "no rectangles, nothing drawn";
}

// Stepping depends on the frame count and drawing also on the texture, so a sheet with no usable
// texture keeps counting unseen.
TEST_F(TEX_ANIM_TEST, NothingIsDrawnBeforeLoadOrWithoutATexture)
{
    TEX_ANIM fresh;
    EXPECT_FALSE(draws_something(&fresh)) << "before load";
    for (const char* texture : {"None", "missing.bmp"}) {
        TEX_ANIM anim;
        load(&anim, sheet_block("8", texture));
        EXPECT_FALSE(draws_something(&anim)) << texture;
        EXPECT_EQ(anim.next_frame(), 1) << "it still steps";
    }
}

TEST_F(TEX_ANIM_TEST, ASheetSteppedOnGameTimeLoopsAndAPauseFreezesItStillDrawn)
{
    TEX_ANIM anim;
    load(&anim, sheet_block("8"));
    // The trigger keeps its next due time here between frames, so it has to live outside the
    // lambda.
    float next = 0.0f;
    std::vector<int> shown;
    // A failed ASSERT leaves the lambda alone, not the test, and needs it to return nothing.
    auto run = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            const size_t before = draws();
            // A little over 0.02 s, so that rounding never makes 0.1 s take a sixth frame.
            frame(0.0201, [&] {
                // The action's timed trigger: every 0.1 s of game time.
                if (timer()->check_interval(&next, 0.1f)) anim.next_frame();
                anim.render(&world);
            });
            ASSERT_EQ(draws(), before + 1) << "drawn every frame";
            shown.push_back(shown_frame(anim));
        }
    };
    // 90 frames are about 1.8 s, enough for the 16 changes that two rounds of 8 frames take. Four
    // frames last 0.0804 s and five 0.1005 s, so the trigger falls due on every fifth.
    run(90);
    // Runs of 5 frames (0.1 s) each, counting up through the sheet and around.
    std::vector<int> runs_of;
    // Notes the drawn frame at which the picture changes; the distances between these notes are
    // the lengths of the runs.
    for (size_t i = 1; i < shown.size(); ++i) {
        if (shown[i] != shown[i - 1]) {
            EXPECT_EQ(shown[i], (shown[i - 1] + 1) % 8) << "frame " << i;
            runs_of.push_back(static_cast<int>(i));
        }
    }
    ASSERT_GE(runs_of.size(), 16u) << "twice around the sheet";
    for (size_t i = 1; i < runs_of.size(); ++i) EXPECT_EQ(runs_of[i] - runs_of[i - 1], 5) << i;

    timer()->pause(TRUE);
    shown.clear();
    // Some 1 s of drawing, in which a clock that still ran would have stepped about ten times.
    run(50);
    // The first paused frame still sees the game time reached before the pause.
    const int frozen = shown.front();
    EXPECT_EQ(shown, std::vector<int>(50, frozen)) << "a pause freezes the frame";
    timer()->pause(FALSE);
    shown.clear();
    // Ten frames are 0.2 s, or about two steps, too few to go round all 8 and land on the frozen
    // frame again.
    run(10);
    EXPECT_NE(shown.back(), frozen) << "and it goes on after the pause";
}

TEST_F(TEX_ANIM_TEST, ABillboardFacesTheCameraWithTheEdgeLengthsAndAnIdentityWorld)
{
    // The camera at (0, 0, -10) turned to look along +x: its right axis is -z.
    D3DXMATRIX turn;
    D3DXMatrixRotationY(&turn, 3.1415927f / 2);
    turn._41 = 0, turn._42 = 0, turn._43 = -10;
    camera.set_matrix(&turn);
    TEX_ANIM anim;
    // For a billboard the edges give their lengths, 2 and 3, while the directions come from the
    // camera: the x edge points along +z here, but the quad is laid out along the camera's right
    // axis, -z.
    load(&anim, "\n\tOffset=\t1 0 0\n\tXYDir=\t0 0 2\t0 3 0\n\tTexture=\tsheet.bmp\n\tSubTextureCount=\t1"
                "\n\tStartUV=\t0 0\n\tDeltaUV=\t1 1\n\tFlags=\tNo Yes\n\tRenderstates=\t5 6 Yes Yes No No\n");
    D3DXMatrixTranslation(&world, 5, 0, 0);
    ASSERT_TRUE(draws_something(&anim));
    const std::vector<VERTEX_TEX1> v = last_vertices<VERTEX_TEX1>(VF_XYZ_TEX1, 6);
    // The offset (1, 0, 0) moved by the world's (5, 0, 0) gives this centre. The edges reach out
    // to both sides of it, so the quad is 4 wide and 6 high, and its first corner is (6, 3, 2).
    const D3DXVECTOR3 centre(6, 0, 0), right = *camera.get_right() * 2.0f, up = *camera.get_up() * 3.0f;
    const D3DXVECTOR3 want[6] = {centre - right + up, centre + right + up, centre - right - up,
                                 centre + right + up, centre + right - up, centre - right - up};
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(kt_test::vec3_near(D3DXVECTOR3(v[i].x, v[i].y, v[i].z), want[i])) << i;
    }
    // The vertices already contain the world position. Were the translation still set on the
    // device, the quad would be moved twice and end up around x = 11.
    D3DXMATRIX device_world;
    r->get_device()->get_transform(platform::TS_WORLD, &device_world);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    EXPECT_TRUE(kt_test::matrix_near(device_world, identity));
}

TEST_F(TEX_ANIM_TEST, ALitQuadTakesTheGridLightsForItsDrawOnly)
{
    LEVELLIGHTS* grid = LEVELLIGHTS::get_instance();
    grid->init_grid(100, 100, 100, 1, 1, 1);
    grid->next_frame();
    LIGHTS::POINT light;
    const float white[3] = {1, 1, 1};
    // One unit from the quad's offset of (0, 1, 2), so the light is near what gets drawn.
    const D3DXVECTOR3 at(0, 1, 1);
    light.setup(white, nullptr, white, &at, 0.0f, 10.0f, 0.0f);
    for (const char* lighting : {"Yes", "No"}) {
        SCOPED_TRACE(lighting);
        // The light is put in for the unlit case too, so that no light being enabled there follows
        // from the flag and not from an empty grid.
        grid->insert_light(&light, &at);
        TEX_ANIM anim;
        // Lighting is the fourth flag of the render states.
        load(&anim, "\n\tOffset=\t0 1 2\n\tXYDir=\t1 0 0\t0 0.5 0\n\tTexture=\tsheet.bmp\n\tSubTextureCount=\t8"
                    "\n\tStartUV=\t0 0\n\tDeltaUV=\t0.25 0.5\n\tFlags=\tNo No\n\tRenderstates=\t5 6 Yes Yes No " +
                        std::string(lighting) + "\n");
        // Drops the calls made while loading, which leaves the record to the draw under test.
        graphics.clear_calls();
        ASSERT_TRUE(draws_something(&anim));
        std::vector<std::string> seen;
        // Reduces the record to the order of draws and light switches; the second argument of a
        // light call says whether it turns the light on.
        for (const platform::FAKE_CALL& c : graphics.calls()) {
            if (c.op == FAKE_OP::DRAW_PRIMITIVE) seen.push_back("draw");
            if (c.op == FAKE_OP::LIGHT_ENABLE) seen.push_back(c.args[1] ? "on" : "off");
        }
        if (std::string(lighting) == "Yes") {
            // The light goes off again right after the draw, so it does not carry over to whatever
            // is drawn next.
            EXPECT_EQ(seen, (std::vector<std::string>{"on", "draw", "off"}));
        } else {
            EXPECT_EQ(seen, std::vector<std::string>{"draw"});
        }
        grid->next_frame();
    }
}
