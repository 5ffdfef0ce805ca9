// The screen blender on the recording fake device and a hand-moved clock: fades
// on real time through a pause, holds, ends, keeps the fog as it found it, and
// steps and ends without drawing when it has no texture.
#include "effects/screen_blender.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effects/other_fx.h"
#include "graphics/render_states.h"
#include "screen_fx_fixture.h"

using OTHER_FX::SCREEN_BLENDER;
using platform::FAKE_OP;

namespace {

// Drives the blender frame by frame through an event job and judges it by the calls and vertices
// recorded on the fake device. A test loads the blender from a text block or sets it up with init,
// calls start, then runs frames in which the job is queued, rendered and, once render answers 0,
// left out of later frames. Since a frame renders first and moves the clock afterwards, times read
// after a frame already include its 0.02 s. The frame timer and the log are shared by the cases of
// one test, so they compare against values taken before the case.
constexpr double FRAME = 0.02;

// Stands in for the level's screen-blender event: a transparent job with its own
// render states that draws the blender until it answers 0.
struct BLENDER_EVENT : RENDER_LIST::RENDER_JOB {
    SCREEN_BLENDER blender;
    RENDERSTATES states;
    BOOL active = FALSE;

    BLENDER_EVENT()
    {
        // The job carries its own transparent states and sets them again in each render, so the
        // result does not depend on what was drawn before it.
        transparent = TRUE;
        states.set_transparent();
    }
    void start()
    {
        active = TRUE;
        blender.start();
    }
    void queue()
    {
        // The list is given this object itself, so the event must stay alive until the frame has
        // rendered.
        if (active) RENDER_LIST::get_instance()->add_job(this);
    }
    void render() override
    {
        states.apply();
        // The negative fade time leaves the blender to follow the clock; a value from 0 up would
        // set the fade's position directly, as the percentage cases below do.
        active = blender.render(-1.0f);
    }
};

class SCREEN_BLENDER_TEST : public kt_test::SCREEN_FX_TEST {
protected:
    void SetUp() override
    {
        // The base set-up has to come first: it makes the working folder and its Tex folder, into
        // which the bitmap is then written.
        SCREEN_FX_TEST::SetUp();
        write_texture("white.bmp", 0xFFFFFFFF);
    }
    void load(BLENDER_EVENT* event, const std::string& block)
    {
        read_text(block, [&](FILE_DESC* f) { event->blender.load(f, &paths); });
    }
    // The alpha byte of the quad drawn in the frame just run.
    int drawn_alpha() { return int(last_vertices<OTHER_FX::VERTEX_DIFFUSE_TEX1>(VF_XYZ_DIFFUSE_TEX1, 6)[0].color >> 24); }
};

}  // namespace

TEST_F(SCREEN_BLENDER_TEST, AFadeRunsOnRealTimeThroughAPauseThenHoldsAndEnds)
{
    struct CASE {
        const char* block;
        float fade_seconds;  // until the alpha passes its bound
        int end_alpha;
        float hold;
    };
    // Speeds are percent of the full 255 per second: 50 gives 127.5 per second, so 0 to 255 takes
    // 2 s, and -100 gives 255 per second down, so 255 to 0 takes 1 s. The last number is the hold
    // in seconds.
    const CASE cases[] = {
        {"Blender= white.bmp 0 50 0 0 1 1 1.0", 2.0f, 255, 1.0f},
        {"Blender= white.bmp 255 -100 0 0 1 1 0.5", 1.0f, 0, 0.5f},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.block);
        BLENDER_EVENT event;
        load(&event, c.block);
        // Pausing stops game time but not real time, so a blender that followed game time would
        // never leave its start alpha here.
        timer()->pause(TRUE);
        const float game_time = timer()->get_time(TRUE);
        const float started = timer()->get_real_time();
        event.start();
        float holding_from = -1.0f, ended_at = -1.0f;
        int alpha_at_half = -1, last_alpha = -1;
        // 300 frames are 6 s, twice the longest case of 2 s fade and 1 s hold, so a blender that
        // never ends fails the checks below instead of hanging the test.
        for (int i = 0; i < 300 && ended_at < 0.0f; ++i) {
            const size_t before = draws();
            frame(FRAME, [&] { event.queue(); });
            const float t = timer()->get_real_time() - started;
            // A frame without a draw must not be sampled, as the buffer would still give the
            // previous quad.
            if (draws() > before) {
                last_alpha = drawn_alpha();
                // Keeps just the first sample at or past half time. One frame changes the alpha by
                // 2.55 in the first case and 5.1 in the second, which is why the check allows 5
                // around 128.
                if (alpha_at_half < 0 && t >= c.fade_seconds / 2) alpha_at_half = last_alpha;
            }
            if (holding_from < 0.0f && event.blender.get_state() == SCREEN_BLENDER::HOLDING) holding_from = t;
            if (!event.active) ended_at = t;
        }
        // The state turns to holding only in the step that carries the alpha past its bound, and
        // the clock has moved on by the time it is seen, hence a margin of three frames.
        EXPECT_NEAR(holding_from, c.fade_seconds, 0.06f) << "the fade takes its time on the real clock";
        EXPECT_NEAR(alpha_at_half, 128, 5) << "half way through the fade";
        EXPECT_EQ(last_alpha, c.end_alpha) << "the hold shows the end alpha";
        EXPECT_NEAR(ended_at - holding_from, c.hold, 0.03f) << "then the blender ends after its hold";
        EXPECT_EQ(event.blender.get_state(), SCREEN_BLENDER::IDLE);
        EXPECT_EQ(timer()->get_time(TRUE), game_time) << "the game stood still meanwhile";
        const size_t after_end = draws();
        frame(FRAME, [&] { event.queue(); });
        EXPECT_EQ(draws(), after_end) << "an ended blender is no longer queued";
        // The frame timer outlives this case and this test, so a pause left on would carry over
        // into the next.
        timer()->pause(FALSE);
    }
}

TEST_F(SCREEN_BLENDER_TEST, ASpeedOfZeroKeepsFadingAtTheStartAlpha)
{
    BLENDER_EVENT event;
    load(&event, "Blender= white.bmp 100 0 0 0 1 1 1.0");
    event.start();
    // 150 frames are 3 s, well past the 1 s hold, so a blender that had wrongly begun to hold
    // would have ended and stopped drawing by then.
    for (int i = 0; i < 150; ++i) {
        const size_t before = draws();
        frame(FRAME, [&] { event.queue(); });
        ASSERT_EQ(draws(), before + 1) << "frame " << i;
        ASSERT_EQ(drawn_alpha(), 100) << "frame " << i;
    }
    EXPECT_EQ(event.blender.get_state(), SCREEN_BLENDER::FADING);
}

TEST_F(SCREEN_BLENDER_TEST, AGivenFadeTimeIsThePercentageOfTheWayToTheEnd)
{
    struct CASE {
        int start;
        float speed, fade_time, alpha;
        int state;
    };
    // With a given fade time only the sign of the speed counts, as it picks the end: above 0 runs
    // to 255, otherwise to 0. For example start 200 at 120 percent gives 200 - 240 = -40, clamped
    // to 0, and having passed the bound the blender holds.
    const CASE cases[] = {
        {0, 50, 50, 127.5f, SCREEN_BLENDER::FADING},    {255, -100, 50, 127.5f, SCREEN_BLENDER::FADING},
        {0, 50, 100, 255.0f, SCREEN_BLENDER::FADING},   // exactly the bound: still fading
        {0, 50, 101, 255.0f, SCREEN_BLENDER::HOLDING},  // past it: clamped, holding
        {200, 0, 100, 0.0f, SCREEN_BLENDER::FADING},    // speed 0 fades out
        {200, -10, 120, 0.0f, SCREEN_BLENDER::HOLDING},
    };
    for (const CASE& c : cases) {
        SCREEN_BLENDER b;
        // No texture is needed, since step is called directly and nothing is drawn.
        b.init(nullptr, c.start, c.speed, 0, 0, 1, 1, 1.0f);
        b.start();
        b.step(c.fade_time);
        EXPECT_FLOAT_EQ(b.get_alpha(), c.alpha) << c.start << " " << c.speed << " " << c.fade_time;
        EXPECT_EQ(b.get_state(), c.state) << c.start << " " << c.speed << " " << c.fade_time;
    }
}

TEST_F(SCREEN_BLENDER_TEST, FogIsSwitchedOffForTheQuadAndBackOnOnlyWhenItWasOn)
{
    for (const DWORD fog : {TRUE, FALSE}) {
        SCOPED_TRACE(fog ? "fog on" : "fog off");
        BLENDER_EVENT event;
        load(&event, "Blender= white.bmp 0 50 0 0 1 1 1.0");
        event.start();
        // Set before the calls are cleared, so that this switch does not turn up in the recorded
        // list.
        r->set_render_state(platform::RS_FOGENABLE, fog);
        graphics.clear_calls();
        frame(FRAME, [&] { event.queue(); });
        // The fog and stencil switches around the draw, in order.
        std::vector<std::string> seen;
        for (const platform::FAKE_CALL& c : graphics.calls()) {
            if (c.op == FAKE_OP::DRAW_PRIMITIVE) seen.push_back("draw");
            if (c.op == FAKE_OP::SET_RENDER_STATE && c.args[0] == platform::RS_FOGENABLE)
                seen.push_back("fog " + std::to_string(c.args[1]));
            if (c.op == FAKE_OP::SET_RENDER_STATE && c.args[0] == platform::RS_STENCILENABLE)
                seen.push_back("stencil " + std::to_string(c.args[1]));
        }
        // The lists are compared whole, so a surplus switch anywhere in the frame fails too. The
        // stencil goes off and on in both cases; the fog is touched only if it was on.
        const std::vector<std::string> want =
            fog ? std::vector<std::string>{"stencil 0", "fog 0", "draw", "fog 1", "stencil 1"}
                : std::vector<std::string>{"stencil 0", "draw", "stencil 1"};
        EXPECT_EQ(seen, want);
        // 7 is neither TRUE nor FALSE, so the check cannot pass unless the device really fills in
        // the value.
        DWORD now = 7;
        r->get_render_state(platform::RS_FOGENABLE, &now);
        EXPECT_EQ(now, fog);
    }
}

TEST_F(SCREEN_BLENDER_TEST, WithoutATextureItStepsAndEndsAsUsualButDrawsNothing)
{
    struct CASE {
        const char* texture;
        int log_lines;  // "None" asks for no texture; the others are faults
    };
    const CASE cases[] = {{"None", 0}, {"NoEnvMap", 1}, {"missing.bmp", 1}};
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.texture);
        const int lines_before = log_lines();
        BLENDER_EVENT event;
        load(&event, std::string("Blender= ") + c.texture + " 0 100 0 0 1 1 0.5");
        EXPECT_EQ(log_lines() - lines_before, c.log_lines);
        event.start();
        const size_t before = draws();
        int frames = 0;
        // A fade of 1 s and a hold of 0.5 s make about 75 frames; the limit of 200 stops a blender
        // that does not end.
        while (event.active && frames < 200) {
            frame(FRAME, [&] { event.queue(); });
            ++frames;
        }
        EXPECT_FALSE(event.active) << "it ends";
        EXPECT_NEAR(frames * FRAME, 1.5, 0.1) << "after its fade and hold";
        EXPECT_EQ(draws(), before) << "without drawing";
        // Counted from before the load, so the total still has to be the load's own line or none
        // after all those frames.
        EXPECT_EQ(log_lines() - lines_before, c.log_lines) << "and without a line per frame";
    }
}

TEST_F(SCREEN_BLENDER_TEST, ABrokenBlockLoadsWhatItHoldsAndKeepsTheRest)
{
    struct CASE {
        const char* block;
        float speed, hold;
        bool texture;
    };
    // Values are taken up to the first one that cannot be read: with "fifty" the texture is kept
    // while speed and hold stay 0. In the complete block 50 percent becomes 50 * 255 / 100 =
    // 127.5.
    const CASE cases[] = {
        {"", 0, 0, false},
        {"Blender=", 0, 0, false},
        {"Blender= white.bmp 0", 0, 0, true},
        {"Blender= white.bmp 0 fifty 0 0 1 1 2", 0, 0, true},
        {"Blender= white.bmp 0 50 0 0 1 1 2", 127.5f, 2, true},
    };
    for (const CASE& c : cases) {
        BLENDER_EVENT event;
        load(&event, c.block);
        EXPECT_FLOAT_EQ(event.blender.get_speed(), c.speed) << c.block;
        EXPECT_FLOAT_EQ(event.blender.get_hold(), c.hold) << c.block;
        EXPECT_EQ(event.blender.get_texture() != nullptr, c.texture) << c.block;
        event.start();
        // Nothing is checked after this; the frame only has to run through with a blender that may
        // be partly loaded.
        frame(FRAME, [&] { event.queue(); });
    }
}
