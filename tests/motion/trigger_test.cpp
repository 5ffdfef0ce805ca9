// Timed triggers on a fake clock under the renderer's frame timer: when they fire
// and wrap, on the game and the real clock, read from descriptor lines and event
// scripts (good and broken), saved, loaded again and cloned.
#include "motion/trigger.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "foundation/log_file.h"
#include "graphics/d3d_renderer.h"
#include "motion/random.h"
#include "support/fake_clock.h"
#include "support/test_support.h"

using namespace TRIGGER;

namespace {

// Frame times and clock values are floats, so a firing due on a frame may be seen
// one frame later: times match within a few short frames.
constexpr double FRAME = 0.005;
// Four frames of 5 ms.
constexpr long SLACK_MS = 20;

::testing::AssertionResult times_near(const std::vector<long>& got, const std::vector<long>& want)
{
    // The lengths are compared first so that the loop can index both lists. A missing or extra
    // firing fails however close the other times are.
    bool ok = got.size() == want.size();
    for (size_t i = 0; ok && i < got.size(); ++i) ok = std::labs(got[i] - want[i]) <= SLACK_MS;
    if (ok) return ::testing::AssertionSuccess();
    std::string text = "got";
    for (long t : got) text += " " + std::to_string(t);
    text += ", want";
    for (long t : want) text += " " + std::to_string(t);
    return ::testing::AssertionFailure() << text;
}

// Filled by run from the two separate results of check, so a firing that completes a cycle stands
// in both lists.
struct FIRINGS {
    std::vector<long> fired;    // ms after start
    std::vector<long> wrapped;  // ms of the firings that completed a cycle
};

class Triggers : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = kt_test::make_temp_folder("trigger");
        // The log goes into the test's own folder, which is where log_lines and log read it back.
        LOGFILE::redirect_for_tests((dir_ + "/log.txt").c_str());
    }
    // Writes the text to a file and opens it with the one descriptor the fixture owns. Closing
    // first lets the same file be rewritten while a test goes through its cases. The pointer
    // returned refers to that member, so the next open replaces what it reads.
    FILE_DESC* open(const std::string& text)
    {
        desc_.close();
        kt_test::write_file(dir_ + "/in.dsc", text);
        EXPECT_TRUE(desc_.open_read((dir_ + "/in.dsc").c_str()));
        return &desc_;
    }
    // Takes ownership of what load_trigger returns, and is null when no trigger was made.
    std::unique_ptr<TRIG_BASE> load(const std::string& text) { return std::unique_ptr<TRIG_BASE>(load_trigger(open(text))); }
    std::string saved(const TRIG_BASE& t)
    {
        FILE_DESC out;
        EXPECT_TRUE(out.open_write((dir_ + "/out.dsc").c_str()));
        t.save(&out);
        // The file is closed before it is read back, so that buffered text is in it.
        out.close();
        return kt_test::read_file(dir_ + "/out.dsc");
    }
    // Goes on reading where the loader stopped, which shows whether it took exactly its own words.
    // "(end)" stands for the end of the file.
    std::string next_word()
    {
        char w[FILE_DESC::NAME_LENGTH] = "";
        return desc_.read_word(w) ? w : "(end)";
    }
    int log_lines()
    {
        int n = 0;
        for (char c : kt_test::read_file(dir_ + "/log.txt")) n += c == '\n';
        return n;
    }
    std::string log() { return kt_test::read_file(dir_ + "/log.txt"); }

    // Starts the trigger and checks it once per frame of `step` s for `seconds`;
    // the times are counted from the start.
    FIRINGS run(TRIG_BASE* t, double seconds, double step = FRAME)
    {
        FIRINGS f;
        // Clock times are taken before the start, because a test may run several triggers one
        // after another on the same clock.
        const double t0 = clock.now();
        const long t0_ms = clock.now_ms();
        t->start();
        // The margin absorbs rounding in the summed frame times. Without it a sum that falls just
        // short of the limit would add a frame.
        while (clock.now() - t0 < seconds - 1e-9) {
            // Time moves before the check, so a trigger without a delay is first seen to fire
            // after one frame, at 5 ms, and not at 0.
            clock.frame(step);
            // 2 is neither TRUE nor FALSE, so a check that leaves the flag untouched is caught
            // below.
            BOOL wrapped = 2;
            if (t->check(&wrapped)) f.fired.push_back(clock.now_ms() - t0_ms);
            EXPECT_NE(wrapped, 2) << "wrapped is set at every call";
            if (wrapped) f.wrapped.push_back(clock.now_ms() - t0_ms);
        }
        return f;
    }

    // gtest builds a new fixture for each test, and the tests that compare clock times directly
    // count on this clock starting at 0.
    kt_test::FAKE_CLOCK clock{D3D_RENDERER::get_instance()->get_frametimer()};
    std::string dir_;
    FILE_DESC desc_;
};

TEST_F(Triggers, FireAndWrapOnTheGameClockAsTheirLinesSay)
{
    // TRIG_TIMED takes a delay, the lower and upper bound of a random part, and a fixed part of
    // the interval: "0.5 0 0 2" fires at 0.5 s and then every 2 s. TRIG_TIMEDEXT takes a count and
    // that many intervals, used in turn: "2 1 2" fires at 1 and 3 s, wraps with the second firing
    // and goes on at 4 and 6 s. TRIG_TIMED never reports a wrap here.
    struct CASE {
        const char* text;
        double until;
        std::vector<long> fired;
        std::vector<long> wrapped;
    } cases[] = {
        {"Trigger= TRIG_TIMED 2 0 0 1", 4.5, {2000, 3000, 4000}, {}},
        {"Trigger= trig_timed 0.5 0 0 2", 5, {500, 2500, 4500}, {}},
        {"Trigger= TRIG_TIMEDEXT 2 1 2", 9.5, {1000, 3000, 4000, 6000, 7000, 9000}, {3000, 6000, 9000}},
        {"Trigger= TRIG_TIMEDEXT 1 1.5", 5, {1500, 3000, 4500}, {1500, 3000, 4500}},
        {"Trigger= TRIG_TIMEDEXT 0", 10, {}, {}},
    };
    for (const CASE& c : cases) {
        std::unique_ptr<TRIG_BASE> t = load(c.text);
        ASSERT_TRUE(t) << c.text;
        FIRINGS f = run(t.get(), c.until);
        EXPECT_TRUE(times_near(f.fired, c.fired)) << c.text;
        EXPECT_TRUE(times_near(f.wrapped, c.wrapped)) << c.text;
    }
    EXPECT_EQ(log_lines(), 0) << log();
}

TEST_F(Triggers, RandomPartOfTheIntervalIsDrawnAfreshForEachFiring)
{
    // A fixed seed makes the drawn intervals the same on each run.
    MERSENNE_TWISTER::get_instance()->seed(7);
    std::unique_ptr<TRIG_BASE> t = load("Trigger= TRIG_TIMED 0 0.5 1.5 1");
    FIRINGS f = run(t.get(), 60, 0.01);
    // The random part of 0.5 to 1.5 s plus the fixed 1 s gives at most 2.5 s between firings, so
    // 60 s hold well over 20 of them.
    ASSERT_GT(f.fired.size(), 20u);
    long shortest = 100000, longest = 0;
    for (size_t i = 1; i < f.fired.size(); ++i) {
        const long gap = f.fired[i] - f.fired[i - 1];
        shortest = std::min(shortest, gap);
        longest = std::max(longest, gap);
    }
    // Within a frame of 1.5 to 2.5 s, and spread over that range.
    EXPECT_GE(shortest, 1500);
    // A firing is seen at the first check after it is due, which can lengthen a gap by one frame
    // of 10 ms.
    EXPECT_LE(longest, 2510);
    // A random part drawn once and then kept would give nearly equal gaps and fail here.
    EXPECT_GT(longest - shortest, 500);
}

TEST_F(Triggers, WhilePausedOnlyRealTimeTriggersFire)
{
    std::unique_ptr<TRIG_BASE> game = load("Trigger= TRIG_TIMED 1 0 0 1");
    std::unique_ptr<TRIG_BASE> real = load("Trigger= TRIG_TIMEDEXT 1 1");
    real->set_real_time(TRUE);
    game->start();
    real->start();
    FRAMETIMER* timer = D3D_RENDERER::get_instance()->get_frametimer();
    std::vector<long> game_fired, real_fired;
    // Runs both triggers frame by frame up to an absolute clock time, so both see the same frames.
    // It passes null to check, which must accept a caller that does not want the wrap flag.
    auto step = [&](double until) {
        while (clock.now() < until - 1e-9) {
            clock.frame(FRAME);
            if (game->check(nullptr)) game_fired.push_back(clock.now_ms());
            if (real->check(nullptr)) real_fired.push_back(clock.now_ms());
        }
    };
    // The pause begins at the very moment both triggers start, so the game trigger has used up
    // none of its delay.
    timer->pause(TRUE);
    step(3.5);
    EXPECT_TRUE(game_fired.empty());
    EXPECT_TRUE(times_near(real_fired, {1000, 2000, 3000}));
    // Resumed, the game trigger is due one game second after its start.
    timer->pause(FALSE);
    // The pause lasted 3.5 s, so the one-second delay ends at 4.5 s on the real clock. The
    // following firing would come at 5.5 s, after the loop has stopped.
    step(4.7);
    EXPECT_TRUE(times_near(game_fired, {4500}));
}

TEST_F(Triggers, EventScriptListsReadUpToEndAndLeaveTheScriptInStep)
{
    // A script list has no count in front and is closed by END in any case. What follows belongs
    // to the script, so the word after END must still be there to read.
    struct CASE {
        const char* text;
        std::vector<float> intervals;
        const char* after;
    } cases[] = {
        {"Intervals= 1 2 END NEXT", {1, 2}, "NEXT"},
        {"Intervals= END NEXT", {}, "NEXT"},
        {"Intervals= 0.25 end NEXT", {0.25f}, "NEXT"},
        // Each word as atof reads it, in the C locale: a leading number, else 0.
        {"Intervals= 1.5abc abc 1,5 inf nan -2 .5 3e1 END NEXT", {1.5f, 0, 1, 0, 0, -2, 0.5f, 30}, "NEXT"},
        {"Intervals= 4 5", {4, 5}, "(end)"},  // the end of the file ends the list
    };
    for (const CASE& c : cases) {
        TRIG_TIMEDEXT t;
        t.load_list(open(c.text));
        ASSERT_EQ(t.get_interval_count(), static_cast<int>(c.intervals.size())) << c.text;
        // A word that is no number still takes up a place in the list, as 0, so the later
        // intervals keep their positions. Here inf and nan count as such words, and "1,5" stops at
        // the comma and gives 1.
        for (int i = 0; i < t.get_interval_count(); ++i) EXPECT_FLOAT_EQ(t.get_interval(i), c.intervals[i]) << c.text;
        EXPECT_EQ(next_word(), c.after) << c.text;
    }
    EXPECT_EQ(log_lines(), 0) << log();
}

TEST_F(Triggers, AListOfJustEndNeverFires)
{
    TRIG_TIMEDEXT t;
    t.load_list(open("Intervals= END"));
    // With no intervals there is no element to wait for, and the check must cope with that in
    // every frame.
    EXPECT_TRUE(run(&t, 30, 0.1).fired.empty());
}

TEST_F(Triggers, AListBeyond1024IntervalsIsCutAndTheRestSkippedUpToEnd)
{
    std::string text = "Intervals=";
    // The values run from 1 to 7 over and over, so a list cut at the wrong place shows up in its
    // last element.
    for (int i = 0; i < 1030; ++i) text += " " + std::to_string(i % 7 + 1);
    text += " END NEXT";
    TRIG_TIMEDEXT t;
    t.load_list(open(text));
    EXPECT_EQ(t.get_interval_count(), 1024);
    // 1023 % 7 is 1, so the last interval kept is 2.
    EXPECT_FLOAT_EQ(t.get_interval(1023), 1023 % 7 + 1);
    // The six surplus intervals are read and dropped. Otherwise the script would go on in the
    // middle of the list.
    EXPECT_EQ(next_word(), "NEXT");
    EXPECT_EQ(log_lines(), 1);
    // The log names the length that was found, not the length that was kept.
    EXPECT_NE(log().find("1030"), std::string::npos) << log();
}

TEST_F(Triggers, BrokenIntervalListsLoadEmptyAndNeverFire)
{
    const char* cases[] = {
        "Trigger= TRIG_TIMEDEXT -5 1 2",
        "Trigger= TRIG_TIMEDEXT 2000000000 1 2",
        "Trigger= TRIG_TIMEDEXT 1025 1 2",
        "Trigger= TRIG_TIMEDEXT 2.5 1 2",
        "Trigger= TRIG_TIMEDEXT 3 1 2",  // an interval short
        "Trigger= TRIG_TIMEDEXT 2 1 x",
        "Trigger= TRIG_TIMEDEXT",
    };
    for (const char* text : cases) {
        // The log grows from case to case, so each case is measured against the count before it.
        const int before = log_lines();
        std::unique_ptr<TRIG_BASE> t = load(text);
        // A broken list still gives a trigger, unlike an unknown kind, which gives null.
        ASSERT_TRUE(t) << text;
        // Nothing is kept of a list that fails part of the way: "3 1 2" does not leave its two
        // good intervals behind.
        EXPECT_EQ(static_cast<TRIG_TIMEDEXT*>(t.get())->get_interval_count(), 0) << text;
        EXPECT_TRUE(run(t.get(), 5, 0.5).fired.empty()) << text;
        // Counted after the run, so checking the empty trigger must not add lines either.
        EXPECT_EQ(log_lines(), before + 1) << text << "\n" << log();
    }
    EXPECT_NE(log().find("TRIG_TIMEDEXT"), std::string::npos);
    EXPECT_NE(log().find("near byte"), std::string::npos);
}

TEST_F(Triggers, ReloadingAShorterListNeverReadsPastItsEnd)
{
    TRIG_TIMEDEXT t;
    t.load_list(open("Intervals= 1 1 1 1 END"));
    // It fires at 1, 2 and 3 s and is then waiting for 4 s. The new list has a single interval, so
    // the old index of 3 would lie beyond it.
    run(&t, 3.5);  // the index now stands on the fourth interval
    t.load_list(open("Intervals= 2 END"));
    FIRINGS f;
    // The loop is written out here because run would start the trigger again and reset the index
    // under test. The firing already due at 4 s still comes, and the new interval of 2 s gives 6
    // and 8 s.
    while (clock.now() < 8.5) {
        clock.frame(FRAME);
        if (t.check(nullptr)) f.fired.push_back(clock.now_ms());
    }
    EXPECT_TRUE(times_near(f.fired, {4000, 6000, 8000}));
}

TEST_F(Triggers, TimedValuesMissingKeepTheDefaultsWithALogLine)
{
    // The third value is no number. The delay of 2 in front of it is dropped as well, so the
    // trigger runs on defaults alone.
    std::unique_ptr<TRIG_BASE> t = load("Trigger= TRIG_TIMED 2 0 zero 1");
    ASSERT_TRUE(t);
    EXPECT_EQ(log_lines(), 1);
    EXPECT_NE(log().find("TRIG_TIMED"), std::string::npos) << log();
    // The default: no delay, every 0.3 s.
    EXPECT_TRUE(times_near(run(t.get(), 1).fired, {5, 305, 605, 905}));
}

TEST_F(Triggers, UnknownKindsGiveNoTriggerUnlessTheFactoryMakesThem)
{
    // Records each kind it is asked for, makes one of them and returns null for the rest. The
    // caller owns what create returns.
    struct FACTORY : CREATER_BASE {
        TRIG_BASE* create(FILE_DESC* file, const char* kind) override
        {
            asked.push_back(kind);
            if (std::string(kind) != "MY_KIND") return nullptr;
            TRIG_TIMEDEXT* t = new TRIG_TIMEDEXT;
            // Reads on from just behind the kind, so a factory's trigger takes its own values from
            // the same descriptor.
            t->load_list(file);
            return t;
        }
        std::vector<std::string> asked;
    } factory;
    EXPECT_EQ(load("Trigger= TRIG_SOMETIMES 1 2 3"), nullptr);
    EXPECT_EQ(log_lines(), 1);
    EXPECT_NE(log().find("\"TRIG_SOMETIMES\""), std::string::npos) << log();
    EXPECT_EQ(load("Trigger="), nullptr);
    EXPECT_EQ(log_lines(), 2);

    std::unique_ptr<TRIG_BASE> mine(load_trigger(open("Trigger= MY_KIND List= 1 2 END"), &factory));
    ASSERT_TRUE(mine);
    EXPECT_EQ(static_cast<TRIG_TIMEDEXT*>(mine.get())->get_interval_count(), 2);
    EXPECT_EQ(load_trigger(open("Trigger= OTHER 1"), &factory), nullptr);
    std::unique_ptr<TRIG_BASE> built_in(load_trigger(open("Trigger= TRIG_TIMED 1 0 0 1"), &factory));
    EXPECT_TRUE(built_in);
    // TRIG_TIMED is not in the list: built-in kinds are made without asking the factory.
    EXPECT_EQ(factory.asked, (std::vector<std::string>{"MY_KIND", "OTHER"}));
    // One line each for TRIG_SOMETIMES, for the missing kind and for OTHER, which the factory
    // turned down.
    EXPECT_EQ(log_lines(), 3);
}

TEST_F(Triggers, SavedLinesLoadBackToTheSameTrigger)
{
    // The random part goes from 0.25 to 0.25, so it has no spread and both runs can be compared
    // firing by firing. The values also survive being written with four decimals.
    const char* cases[] = {
        "Trigger= TRIG_TIMED 2 0.25 0.25 1.5",
        "Trigger= TRIG_TIMEDEXT 3 0.5 1.25 4",
        "Trigger= TRIG_TIMEDEXT 0",
    };
    for (const char* text : cases) {
        std::unique_ptr<TRIG_BASE> first = load(text);
        const std::string line = saved(*first);
        std::unique_ptr<TRIG_BASE> second = load(line);
        ASSERT_TRUE(second) << line;
        // Saving the reloaded trigger must give the same text, so repeated saving does not drift.
        EXPECT_EQ(saved(*second), line);
        FIRINGS a = run(first.get(), 11.8);
        FIRINGS b = run(second.get(), 11.8);
        EXPECT_TRUE(times_near(b.fired, a.fired)) << text;
    }
    // This one has a real random range, so only its text is compared.
    std::unique_ptr<TRIG_BASE> t = load("Trigger= TRIG_TIMED 2 0.25 0.75 1.5");
    EXPECT_EQ(saved(*t), "\n\tTrigger=\tTRIG_TIMED\t2.0000\t0.2500\t0.7500\t1.5000");
    t = load(cases[1]);
    EXPECT_EQ(saved(*t), "\n\tTrigger=\tTRIG_TIMEDEXT\t3\t0.5000\t1.2500\t4.0000");
}

TEST_F(Triggers, ClonesOfIntervalListsRunOnTheGameClockFromTheStart)
{
    std::unique_ptr<TRIG_BASE> list = load("Trigger= TRIG_TIMEDEXT 2 1 2");
    list->set_real_time(TRUE);
    std::unique_ptr<TRIG_BASE> timed = load("Trigger= TRIG_TIMED 1 0 0 1");
    timed->set_real_time(TRUE);
    std::unique_ptr<TRIG_BASE> list_copy(list->clone());
    std::unique_ptr<TRIG_BASE> timed_copy(timed->clone());
    // The interval list's clone falls back to the game clock, while the timed trigger's clone
    // keeps the real one.
    EXPECT_FALSE(list_copy->is_real_time());
    EXPECT_TRUE(timed_copy->is_real_time());
    EXPECT_TRUE(times_near(run(list_copy.get(), 4.5).fired, {1000, 3000, 4000}));
    // The lines match although the two differ in their clock, so the saved text does not carry the
    // real-time setting.
    EXPECT_EQ(saved(*list_copy), saved(*list));
}

}  // namespace
