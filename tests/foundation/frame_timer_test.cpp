/*
 * Drives a frame timer with a fake clock, so its figures can be checked exactly and without real
 * waiting. The fixture installs the fake source before it builds the timer; frame() then moves the
 * tick count on and calls update() once, and the tests read the averages and clock times that
 * result. Tick count, step size and counter availability are globals shared with the fake
 * functions, so the fixture sets them again before its tests. The last test does without the
 * fixture and takes the counter away to reach the millisecond clock.
 */
#include <gtest/gtest.h>

#include <memory>

#include "foundation/frame_timer.h"
#include "platform/system_clock.h"

namespace {

constexpr int64_t FREQ = 1000000;  // a microsecond counter
int64_t g_ticks = 0;
int64_t g_step_per_read = 0;  // lets the busy-waiting limiter see time pass
bool g_has_counter = true;
DWORD g_ms = 0;

// Adds the step before it answers, so with g_step_per_read above 0 the act of reading is what
// moves time. The value is written even when the result is false.
bool fake_counter(int64_t* t)
{
    g_ticks += g_step_per_read;
    *t = g_ticks;
    return g_has_counter;
}
bool fake_frequency(int64_t* f)
{
    *f = FREQ;
    return g_has_counter;
}
DWORD fake_ms() { return g_ms; }
const platform::CLOCK_SOURCE FAKE = {&fake_counter, &fake_frequency, &fake_ms};

class FrameTimer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A start other than 0 shows that times are measured from reset() and not from tick 0.
        g_ticks = 1000;
        g_step_per_read = 0;
        g_has_counter = true;
        platform::set_clock_source_for_tests(&FAKE);
        timer = std::make_unique<FRAMETIMER>();  // reads the frequency of the fake clock
        timer->reset();
    }
    void TearDown() override { platform::set_clock_source_for_tests(nullptr); }
    void frame(double seconds)
    {
        // The product is truncated to whole ticks: 0.02 s becomes 20000.
        g_ticks += static_cast<int64_t>(seconds * FREQ);
        timer->update();
    }
    std::unique_ptr<FRAMETIMER> timer;
};

}  // namespace

TEST_F(FrameTimer, FrameTimeIsTheMeanOfTenFramesRefreshedOnTheTenth)
{
    // 0.01 is the answer until ten frames are in. The tenth makes it 10 * 0.02 / 10 = 0.02, and 50
    // scaled by that gives 1.
    EXPECT_FLOAT_EQ(timer->get_frame_time(), 0.01f);
    for (int i = 0; i < 9; ++i) {
        frame(0.02);
        EXPECT_FLOAT_EQ(timer->get_frame_time(), 0.01f) << "frame " << i;
    }
    frame(0.02);
    EXPECT_FLOAT_EQ(timer->get_frame_time(), 0.02f);
    EXPECT_FLOAT_EQ(timer->get_real_frame_time(), 0.02f);
    EXPECT_FLOAT_EQ(timer->scale_by_frame_time(50.0f), 1.0f);
}

TEST_F(FrameTimer, EachFrameCountsAtMostAFifthOfASecond)
{
    // 3.0 is cut to 0.2, so the ten frames sum to 5 * 0.2 + 5 * 0.1 = 1.5 and the mean is 0.15.
    for (int i = 0; i < 5; ++i) frame(3.0);
    for (int i = 0; i < 5; ++i) frame(0.1);
    EXPECT_FLOAT_EQ(timer->get_frame_time(), 0.15f);
    EXPECT_NEAR(timer->get_time(FALSE), 15.5f, 1e-4);  // game time itself is not clamped
}

TEST_F(FrameTimer, AnUpdateWithinTheSameTickChangesNothing)
{
    // Nine frames are in, so the empty update would be the tenth if it counted and would already
    // turn the mean to 0.02.
    for (int i = 0; i < 9; ++i) frame(0.02);
    timer->update();  // no tick has passed: not a frame
    EXPECT_FLOAT_EQ(timer->get_frame_time(), 0.01f);
    frame(0.02);
    EXPECT_FLOAT_EQ(timer->get_frame_time(), 0.02f);
}

TEST_F(FrameTimer, PauseStopsGameTimeButNotRealTime)
{
    for (int i = 0; i < 10; ++i) frame(0.02);
    float game_before = timer->get_time(TRUE);
    timer->pause(TRUE);
    EXPECT_EQ(timer->get_frame_time(), 0.0f);
    frame(0.5);
    frame(0.25);
    EXPECT_FLOAT_EQ(timer->get_time(TRUE), game_before);
    EXPECT_NEAR(timer->get_real_time(), 0.2f + 0.75f, 1e-5);
    EXPECT_EQ(timer->get_frame_time(), 0.0f);
    EXPECT_FLOAT_EQ(timer->get_real_frame_time(), 0.25f);  // the raw last paused frame
    // Leaving the pause does not bring the old mean of 0.02 back; the last raw frame stands in for
    // it.
    timer->pause(FALSE);
    EXPECT_FLOAT_EQ(timer->get_frame_time(), 0.25f);
    frame(0.04);
    EXPECT_NEAR(timer->get_time(TRUE), game_before + 0.04f, 1e-5);
}

TEST_F(FrameTimer, APausedSpanLeavesTheMeanWhereItStopped)
{
    for (int i = 0; i < 5; ++i) frame(0.02);
    timer->pause(TRUE);
    for (int i = 0; i < 20; ++i) frame(0.5);  // neither counted nor summed
    timer->pause(FALSE);
    // Five frames of 0.02 from before the pause and five of 0.04 after it give (0.1 + 0.2) / 10 =
    // 0.03. Had the pause cleared the count, the fifth of these would not complete a mean.
    for (int i = 0; i < 4; ++i) frame(0.04);
    EXPECT_FLOAT_EQ(timer->get_frame_time(), 0.5f) << "the raw last paused frame until the tenth";
    frame(0.04);
    EXPECT_FLOAT_EQ(timer->get_frame_time(), 0.03f);
    EXPECT_FLOAT_EQ(timer->get_real_frame_time(), 0.03f);
}

TEST_F(FrameTimer, IntervalChecksCountFromTheMomentOfTheCheck)
{
    frame(0.2);
    for (int i = 0; i < 27; ++i) frame(0.2);  // game time 5.6
    frame(0.1);                               // 5.7
    // A due check sets the next time to now plus the interval, not to the old next time plus the
    // interval: at 5.7, a next of 5.0 with interval 2 becomes 7.7 and not 7.0. A check that is not
    // due leaves the value alone.
    const struct {
        float next, interval;
        BOOL due;
        float next_after;
    } cases[] = {
        {5.0f, 2.0f, TRUE, 7.7f},
        {5.7f, 1.0f, TRUE, 6.7f},
        {5.8f, 1.0f, FALSE, 5.8f},
        {0.0f, 0.0f, TRUE, 5.7f},
    };
    for (const auto& c : cases) {
        float next = c.next;
        EXPECT_EQ(timer->check_interval(&next, c.interval), c.due) << c.next;
        EXPECT_NEAR(next, c.next_after, 1e-4) << c.next;
    }
    timer->pause(TRUE);
    // Real time reaches 6.7 and game time stays at 5.7, so 6.0 is due on the real clock only. The
    // refused check leaves next at 6.0 for the second one, which moves it to 6.7 + 1.
    frame(1.0);
    float next = 6.0f;
    EXPECT_FALSE(timer->check_interval(&next, 1.0f)) << "game time stands while paused";
    EXPECT_TRUE(timer->check_interval_real(&next, 1.0f)) << "real time goes on";
    EXPECT_NEAR(next, 7.7f, 1e-4);
}

TEST_F(FrameTimer, LimitWaitsOutTheFrameAndZeroDoesNotWait)
{
    frame(0.001);
    int64_t after_update = g_ticks;
    timer->limit(0);
    EXPECT_EQ(g_ticks, after_update);
    g_step_per_read = 100;
    // Clock reads now add 100 ticks, so the wait can end soon after 1000000 / 60 = 16666 ticks;
    // the 200 on top allow for the overshoot of the last reads.
    timer->limit(60);
    EXPECT_GE(g_ticks - after_update, FREQ / 60);
    EXPECT_LT(g_ticks - after_update, FREQ / 60 + 200);
}

TEST(FrameTimerMilliseconds, WithoutACounterTheMillisecondClockServes)
{
    // Flag and source must be in place before the constructor runs, because the timer takes its
    // frequency there: 1000 ticks a second, so 250 ms are 0.25 s.
    g_has_counter = false;
    g_ms = 5000;
    platform::set_clock_source_for_tests(&FAKE);
    FRAMETIMER timer;
    EXPECT_EQ(timer.get_frequency(), 1000);
    timer.reset();
    g_ms += 250;
    EXPECT_FLOAT_EQ(timer.get_real_time(), 0.25f);
    platform::set_clock_source_for_tests(nullptr);
    g_has_counter = true;
}
