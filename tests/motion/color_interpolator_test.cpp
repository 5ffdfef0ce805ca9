// Colour steps on a fake clock under the renderer's frame timer: the blend
// between steps, the loop, game and real time, the descriptor block (good and
// broken) and copies.
#include "motion/color_interpolator.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/log_file.h"
#include "graphics/d3d_renderer.h"
#include "support/fake_clock.h"
#include "support/test_support.h"

namespace {

// One answer of get taken apart: the colour channels as 0 to 255, the value, and in ok the return
// value of get.
struct SAMPLE {
    int r, g, b;
    float value;
    BOOL ok;
};

class ColorSteps : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = kt_test::make_temp_folder("colors");
        LOGFILE::redirect_for_tests((dir_ + "/log.txt").c_str());
        clock.settle(0.05);  // frame times of 0.05 s from here on
    }
    FILE_DESC* open(const std::string& text)
    {
        // The descriptor and the file are reused by each call, so the old one is closed before the
        // text is replaced. The returned pointer belongs to the fixture and reads the newest text
        // only.
        desc_.close();
        kt_test::write_file(dir_ + "/in.dsc", text);
        EXPECT_TRUE(desc_.open_read((dir_ + "/in.dsc").c_str()));
        return &desc_;
    }
    std::string saved(const COLOR_INTERPOLATOR& c)
    {
        FILE_DESC out;
        EXPECT_TRUE(out.open_write((dir_ + "/out.dsc").c_str()));
        c.save(&out);
        // Closed first, so that the text is complete in the file when it is read back.
        out.close();
        return kt_test::read_file(dir_ + "/out.dsc");
    }
    // `frames` frames of 0.05 s, asking the steps once in each; the last answer.
    SAMPLE play(COLOR_INTERPOLATOR* c, int frames)
    {
        SAMPLE s{};
        for (int i = 0; i < frames; ++i) {
            clock.frame(0.05);
            D3DCOLOR colour = 0;
            s.ok = c->get(&colour, &s.value);
            // The alpha byte has to be opaque in every frame.
            EXPECT_EQ(colour >> 24, 0xFFu);
            s.r = (colour >> 16) & 0xFF;
            s.g = (colour >> 8) & 0xFF;
            s.b = colour & 0xFF;
        }
        return s;
    }
    int log_lines()
    {
        int n = 0;
        // Counts line ends, so a last line without a newline would not be counted.
        for (char c : kt_test::read_file(dir_ + "/log.txt")) n += c == '\n';
        return n;
    }

    kt_test::FAKE_CLOCK clock{D3D_RENDERER::get_instance()->get_frametimer()};
    std::string dir_;
    FILE_DESC desc_;
};

// A Step line holds red, green, blue, value and duration in seconds. Here each step lasts one
// second, so a full loop takes two.
const char* const RED_TO_BLUE = "StepCount= 2\nStep= 255 0 0 0 1\nStep= 0 0 255 10 1\n";

TEST_F(ColorSteps, RedToBlueIsHalfWayAfterHalfASecondAndReportsTheLastStep)
{
    COLOR_INTERPOLATOR c;
    ASSERT_TRUE(c.load(open(RED_TO_BLUE)));
    // Ten frames of 0.05 s are half of the first step: red falls to 127.5, blue rises to 127.5,
    // and the value is half way from 0 to 10.
    SAMPLE s = play(&c, 10);  // 0.5 s of game time
    EXPECT_NEAR(s.r, 127, 1);
    EXPECT_EQ(s.g, 0);
    EXPECT_NEAR(s.b, 127, 1);
    EXPECT_NEAR(s.value, 5.0f, 0.01f);
    EXPECT_TRUE(s.ok);
    // 1.25 s: about a quarter into the step from blue back to red (the step ends
    // on the frame its progress passes 1, which float sums may put a frame late).
    s = play(&c, 15);
    // The return value is FALSE while the last step runs. A progress of 0.25, or 0.20 when a frame
    // late, gives red 63.75 or 51 and a value of 7.5 or 8; the tolerances take in both.
    EXPECT_FALSE(s.ok);
    EXPECT_NEAR(s.r, 57, 7);
    EXPECT_NEAR(s.b, 198, 7);
    EXPECT_NEAR(s.value, 7.75f, 0.3f);
    s = play(&c, 20);  // 2.25 s: round the loop, red to blue again
    EXPECT_TRUE(s.ok);
    EXPECT_GT(s.r, 180);
    EXPECT_LT(s.b, 75);
    EXPECT_EQ(log_lines(), 0);
}

TEST_F(ColorSteps, ASingleStepStaysConstantAndRestartsEveryDuration)
{
    COLOR_INTERPOLATOR c;
    ASSERT_TRUE(c.load(open("StepCount= 1\nStep= 10 20 30 4 0.5\n")));
    // Thirty frames make 1.5 s, three times the duration of 0.5 s. The only step is also the last,
    // so get returns FALSE throughout.
    for (int i = 0; i < 30; ++i) {
        SAMPLE s = play(&c, 1);
        EXPECT_EQ(s.r, 10);
        EXPECT_EQ(s.g, 20);
        EXPECT_EQ(s.b, 30);
        EXPECT_FLOAT_EQ(s.value, 4);
        EXPECT_FALSE(s.ok);
        EXPECT_LE(c.get_step(0)->progress, 1.0f);
    }
}

TEST_F(ColorSteps, NoStepsGiveOpaqueWhiteAndTen)
{
    COLOR_INTERPOLATOR c;
    D3DCOLOR colour = 0;
    float value = 0;
    // Even when get returns FALSE it has written both outputs, so a caller can draw with them.
    EXPECT_FALSE(c.get(&colour, &value));
    EXPECT_EQ(colour, 0xFFFFFFFFu);
    EXPECT_EQ(value, 10.0f);
}

TEST_F(ColorSteps, WhilePausedOnlyRealTimeStepsAdvance)
{
    COLOR_INTERPOLATOR game, real;
    game.load(open(RED_TO_BLUE));
    real.load(open(RED_TO_BLUE));
    real.set_real_time(TRUE);
    FRAMETIMER* timer = D3D_RENDERER::get_instance()->get_frametimer();
    // This timer belongs to the shared renderer, so the pause is lifted again before the test
    // ends.
    timer->pause(TRUE);
    D3DCOLOR colour;
    float value;
    for (int i = 0; i < 10; ++i) {
        clock.frame(0.05);
        game.get(&colour, &value);
        real.get(&colour, &value);
    }
    timer->pause(FALSE);
    EXPECT_EQ(game.get_step(0)->progress, 0.0f);
    // Ten real frames of 0.05 s are half of the one-second step.
    EXPECT_NEAR(real.get_step(0)->progress, 0.5f, 1e-4f);
}

TEST_F(ColorSteps, StepValuesAreKeptInTheirRanges)
{
    COLOR_INTERPOLATOR c;
    ASSERT_TRUE(c.load(open("StepCount= 2\nStep= 300 -1 256 1.5 0\nStep= 0 0 0 0 1e30\n")));
    const COLOR_INTERPOLATOR::STEP* s = c.get_step(0);
    // Colours wrap to their low eight bits instead of being clamped: 300 becomes 300 - 256 = 44,
    // -1 becomes 255 and 256 becomes 0. Durations are clamped at both ends.
    EXPECT_EQ(s->red, 44);
    EXPECT_EQ(s->green, 255);
    EXPECT_EQ(s->blue, 0);
    EXPECT_FLOAT_EQ(s->value, 1.5f);
    EXPECT_FLOAT_EQ(s->duration, COLOR_INTERPOLATOR::MIN_DURATION);
    EXPECT_FLOAT_EQ(c.get_step(1)->duration, COLOR_INTERPOLATOR::MAX_DURATION);
    // The shortest step is passed in one frame, never divided by zero.
    SAMPLE first = play(&c, 1);
    EXPECT_EQ(c.get_index(), 1);
    // The second step is black and has the longest duration, so one frame of blending leaves red
    // at 0. Red would be 44 if the first step were still shown.
    EXPECT_EQ(first.r, 0);
}

TEST_F(ColorSteps, BrokenBlocksLeaveNoStepsWithOneLogLine)
{
    const char* cases[] = {
        "StepCount= -1\n",
        "StepCount= 2000000000\nStep= 1 2 3 4 5\n",
        "StepCount= 1025\nStep= 1 2 3 4 5\n",
        "StepCount= 3\nStep= 1 2 3 4 5\nStep= 1 2 3 4 5\n",  // a step short
        "StepCount= 2\nStep= 1 2 3 4 5\nStep= 1 2 three 4 5\n",
        "StepCount= 1\nStep= 1 2 3 4\n",
        "StepCount= two\n",
        "",
    };
    for (const char* text : cases) {
        COLOR_INTERPOLATOR c;
        // A good block is loaded first, so the failing load has to drop steps that already exist.
        ASSERT_TRUE(c.load(open(RED_TO_BLUE)));
        const int before = log_lines();
        EXPECT_FALSE(c.load(open(text))) << text;
        EXPECT_EQ(c.get_step_count(), 0) << text;
        // Each broken block adds exactly one line, however many of its steps are unreadable.
        EXPECT_EQ(log_lines(), before + 1) << text;
        SAMPLE s = play(&c, 1);
        EXPECT_EQ(s.r + s.g + s.b, 3 * 255) << text;
        EXPECT_EQ(s.value, 10.0f) << text;
    }
    EXPECT_NE(kt_test::read_file(dir_ + "/log.txt").find("near byte"), std::string::npos);
}

TEST_F(ColorSteps, AReloadWithFewerStepsStartsAgainFromTheFirst)
{
    COLOR_INTERPOLATOR c;
    ASSERT_TRUE(c.load(open("StepCount= 3\nStep= 0 0 0 0 0.1\nStep= 0 0 0 0 0.1\nStep= 0 0 0 0 10\n")));
    // Six frames are enough to pass both 0.1 s steps, even if each ends a frame late and takes
    // three. The last step, with its 10 s, then holds the index at 2, which would be out of range
    // for the single step loaded next.
    play(&c, 6);
    ASSERT_EQ(c.get_index(), 2);
    ASSERT_TRUE(c.load(open("StepCount= 1\nStep= 9 9 9 1 1\n")));
    EXPECT_EQ(c.get_index(), 0);
    SAMPLE s = play(&c, 1);
    EXPECT_EQ(s.r, 9);
}

TEST_F(ColorSteps, SavedBlocksLoadBackToTheSameSteps)
{
    COLOR_INTERPOLATOR a, b;
    ASSERT_TRUE(a.load(open("StepCount= 3\nStep= 1 2 3 0.25 0.5\nStep= 255 128 0 -4 2.125\nStep= 0 0 0 100 7\n")));
    const std::string text = saved(a);
    // The 28 characters end just before the first value, so the number format of value and
    // duration is not fixed here. The comparison of both saved texts below shows that it is
    // stable.
    EXPECT_EQ(text.substr(0, 28), "\n\tStepCount=\t3\n\tStep=\t1\t2\t3\t");
    ASSERT_TRUE(b.load(open(text)));
    ASSERT_EQ(b.get_step_count(), 3);
    for (int i = 0; i < 3; ++i) {
        const COLOR_INTERPOLATOR::STEP* x = a.get_step(i);
        const COLOR_INTERPOLATOR::STEP* y = b.get_step(i);
        EXPECT_EQ(x->red, y->red);
        EXPECT_EQ(x->green, y->green);
        EXPECT_EQ(x->blue, y->blue);
        EXPECT_FLOAT_EQ(x->value, y->value);
        EXPECT_FLOAT_EQ(x->duration, y->duration);
    }
    EXPECT_EQ(saved(b), text);
}

TEST_F(ColorSteps, CopiesGoOnWhereTheOriginalStandsAndResetGoesBackToTheStart)
{
    COLOR_INTERPOLATOR a, b;
    a.load(open(RED_TO_BLUE));
    a.set_real_time(TRUE);
    // At 1.25 s the second step is running, so the copy has to take over index, progress and the
    // real-time flag as well as the steps.
    play(&a, 25);
    a.copy_to(&b);
    EXPECT_TRUE(b.is_real_time());
    EXPECT_EQ(b.get_index(), 1);
    // Another 1.5 s carries both past the end of the loop, asked in the same frame so that they
    // advance by the same time.
    for (int i = 0; i < 30; ++i) {
        clock.frame(0.05);
        D3DCOLOR ca, cb;
        float va, vb;
        EXPECT_EQ(a.get(&ca, &va), b.get(&cb, &vb));
        EXPECT_EQ(ca, cb);
        EXPECT_EQ(va, vb);
    }
    a.reset();
    EXPECT_EQ(a.get_index(), 0);
    EXPECT_EQ(a.get_step(0)->progress, 0.0f);
    EXPECT_EQ(a.get_step(1)->progress, 0.0f);
    // Resetting the original must leave the copy's progress alone, which shows that the two don't
    // share their steps.
    EXPECT_NE(b.get_step(0)->progress + b.get_step(1)->progress, 0.0f);
}

}  // namespace
