// The events that set a level's pace from its "Level.txt": the ramp of the
// scroll speed and the music's fade from one tune to the next.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/log_file.h"
#include "graphics/d3d_renderer.h"
#include "support/fake_clock.h"
#include "support/test_support.h"
#include "world/level.h"
#include "world/level_pace_events.h"
#include "world/recording_events.h"

namespace {

// Runs the scroll speed ramp and the music fade on a fake clock that moves 0.125 s a frame, so
// that the level after a given number of frames can be worked out by hand. A test loads events
// from text, finds one by name, starts it and steps frames, then reads the outcome from the level
// or from the static state of the music event. That state outlives a single test, so speed and
// music are reset both before and after each one. The frame step is an exact binary fraction,
// which lets the music levels be compared for equality.
class PACE_EVENTS : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = kt_test::make_temp_folder("pace");
        LOGFILE::redirect_for_tests((folder + "/log.txt").c_str());
        clock = std::make_unique<kt_test::FAKE_CLOCK>(D3D_RENDERER::get_instance()->get_frametimer());
        clock->settle(0.125);
        LEVEL::get_instance()->set_scroll_speed(0.0f);
        EVENT_MNGR::EV_PLAYMUSIC::reset_music_for_tests();
    }
    void TearDown() override
    {
        clock.reset();
        LEVEL::get_instance()->set_scroll_speed(0.0f);
        EVENT_MNGR::EV_PLAYMUSIC::reset_music_for_tests();
        // Later tests must not go on logging into this test's temporary folder.
        LOGFILE::redirect_for_tests("LogFile.TxT");
    }
    std::unique_ptr<EVENT_MNGR> load(const std::string& text)
    {
        // The counter goes up before its use, so the texts become events1.txt, events2.txt and so
        // on, and a test that loads several does not overwrite an earlier one.
        return kt_test::load_event_text(folder + "/events" + std::to_string(++files) + ".txt", text);
    }
    // One frame of 0.125 s: the manager's update.
    void frame(EVENT_MNGR* mngr)
    {
        // The clock moves first, so that the update already sees the new 0.125 s.
        clock->frame(0.125);
        mngr->update();
    }
    float speed() const { return LEVEL::get_instance()->get_scroll_speed(); }

    std::string folder;
    int files = 0;
    std::unique_ptr<kt_test::FAKE_CLOCK> clock;
};

TEST_F(PACE_EVENTS, the_scroll_speed_ramps_linearly_from_where_it_stands_to_the_target)
{
    const struct {
        const char* what;
        const char* text;
        float from;
        // For example, 0 to 8 in 0.5 s takes four frames of 2 each; the fifth value shows that the
        // speed then holds at the target.
        std::vector<float> speeds;  // after each frame of 0.125 s
    } cases[] = {
        {"a ramp of half a second", "[SET_FRONT_VELOCITY] Name= v Speed= 8 Ramp= 0.5", 0.0f, {2, 4, 6, 8, 8}},
        {"down from a speed already set", "[SET_FRONT_VELOCITY] Name= v Speed= 2 Ramp= 0.25", 6.0f, {4, 2, 2}},
        {"a ramp of 0 reaches the target in the first update", "[SET_FRONT_VELOCITY] Name= v Speed= 5 Ramp= 0",
         0.0f, {5, 5}},
        {"a negative ramp is a ramp of 0", "[SET_FRONT_VELOCITY] Name= v Speed= 3 Ramp= -4", 1.0f, {3}},
    };
    for (const auto& c : cases) {
        std::unique_ptr<EVENT_MNGR> mngr = load(c.text);
        // The level still has the final speed of the case before, and the ramp begins from the
        // speed it finds, so this has to come before the start.
        LEVEL::get_instance()->set_scroll_speed(c.from);
        auto* v = dynamic_cast<EVENT_MNGR::EV_SET_FRONT_VELOCITY*>(mngr->find_event("v"));
        ASSERT_NE(v, nullptr) << c.what;
        v->start();
        for (size_t k = 0; k < c.speeds.size(); k++) {
            frame(mngr.get());
            EXPECT_NEAR(speed(), c.speeds[k], 1e-3) << c.what << ", frame " << k + 1;
        }
        // The negative ramp has a single frame, so there the event must end in the same update
        // that reaches the target.
        EXPECT_FALSE(v->is_running()) << c.what;
    }
}

TEST_F(PACE_EVENTS, a_reset_stops_the_ramp_where_it_stands)
{
    std::unique_ptr<EVENT_MNGR> mngr = load("[SET_FRONT_VELOCITY] Name= v Speed= 10 Ramp= 1.25");
    mngr->find_event("v")->start();
    frame(mngr.get());
    frame(mngr.get());
    mngr->reset();
    frame(mngr.get());
    // A ramp of 10 in 1.25 s adds 1 a frame: two frames give 2, and the frame after the reset must
    // add nothing.
    EXPECT_NEAR(speed(), 2.0f, 1e-3);
}

TEST_F(PACE_EVENTS, the_ramp_waits_while_the_level_is_paused_and_goes_on_from_there)
{
    std::unique_ptr<EVENT_MNGR> mngr = load("[SET_FRONT_VELOCITY] Name= v Speed= 8 Ramp= 0.5");
    mngr->find_event("v")->start();
    frame(mngr.get());
    EXPECT_NEAR(speed(), 2.0f, 1e-3);
    LEVEL::get_instance()->set_pause(TRUE);
    // Eight frames make one second, twice the length of the ramp; if paused time counted, the
    // speed would go straight to 8 afterwards instead of taking its next step to 4.
    for (int i = 0; i < 8; ++i) frame(mngr.get());
    LEVEL::get_instance()->set_pause(FALSE);
    EXPECT_NEAR(speed(), 2.0f, 1e-3) << "a second of pause";
    frame(mngr.get());
    EXPECT_NEAR(speed(), 4.0f, 1e-3);
}

TEST_F(PACE_EVENTS, the_first_music_fades_in_and_the_next_fades_it_out_before_its_own_fades_in)
{
    // Fade times of 0.25 s: a step of volume / 0.25 x 0.125 a frame.
    std::unique_ptr<EVENT_MNGR> mngr = load(
        "[PLAYMUSIC] Name= a File= A.mod FadeOutIn= 0.25 0.25 Volume= 80\n"
        "[PLAYMUSIC] Name= b File= B.mod FadeOutIn= 0.25 0.5 Volume= 40\n");
    auto* a = dynamic_cast<EVENT_MNGR::EV_PLAYMUSIC*>(mngr->find_event("a"));
    auto* b = dynamic_cast<EVENT_MNGR::EV_PLAYMUSIC*>(mngr->find_event("b"));
    ASSERT_TRUE(a && b);
    EXPECT_STREQ(a->get_file(), "A.mod");
    // While no tune has played since the reset the level is -1, which is distinct from a tune
    // faded down to 0.
    EXPECT_EQ(EVENT_MNGR::EV_PLAYMUSIC::get_music_level(), -1.0f);

    a->start();
    EXPECT_EQ(a->get_state(), EVENT_MNGR::EV_PLAYMUSIC::FADING_IN) << "no music yet: its own starts at once";
    std::vector<float> levels;
    for (int k = 0; k < 3; k++) {
        frame(mngr.get());
        levels.push_back(EVENT_MNGR::EV_PLAYMUSIC::get_music_level());
    }
    EXPECT_EQ(levels, (std::vector<float>{40, 80, 80}));
    EXPECT_EQ(a->get_state(), EVENT_MNGR::EV_PLAYMUSIC::IDLE);

    // The way out starts from the 80 that stands: 80 / 0.25 x 0.125 is 40 a frame. Steps taken
    // from b's own volume of 40 would be only 20. The way in is 40 / 0.5 x 0.125, or 10 a frame.
    b->start();
    EXPECT_EQ(b->get_state(), EVENT_MNGR::EV_PLAYMUSIC::FADING_OUT);
    levels.clear();
    for (int k = 0; k < 7; k++) {
        frame(mngr.get());
        levels.push_back(EVENT_MNGR::EV_PLAYMUSIC::get_music_level());
    }
    // Out from 80 in 0.25 s; the new tune only once the level falls below 0
    // (one frame at 0), then in to 40 in 0.5 s.
    EXPECT_EQ(levels, (std::vector<float>{40, 0, 0, 10, 20, 30, 40}));
    EXPECT_EQ(EVENT_MNGR::EV_PLAYMUSIC::get_music_target(), 40.0f);
}

TEST_F(PACE_EVENTS, a_start_while_fading_does_nothing_and_a_reset_keeps_the_volume)
{
    std::unique_ptr<EVENT_MNGR> mngr = load("[PLAYMUSIC] Name= a File= A.mod FadeOutIn= 0 0.5 Volume= 100\n");
    EVENT_MNGR::EV_BASE* a = mngr->find_event("a");
    a->start();
    frame(mngr.get());
    // The fade adds 100 / 0.5 x 0.125 = 25 a frame, so two frames must give 50 in spite of this
    // second start between them.
    a->start();
    frame(mngr.get());
    EXPECT_EQ(EVENT_MNGR::EV_PLAYMUSIC::get_music_level(), 50.0f);
    mngr->reset();
    frame(mngr.get());
    // The level neither climbs on to 75 nor drops back to the -1 of no music.
    EXPECT_EQ(EVENT_MNGR::EV_PLAYMUSIC::get_music_level(), 50.0f);
}

TEST_F(PACE_EVENTS, a_file_name_longer_than_its_field_is_refused_and_a_cut_body_keeps_the_defaults)
{
    // 47 and 48 stand on either side of the limit.
    const struct {
        size_t length;
        BOOL kept;
    } cases[] = {{47, TRUE}, {48, FALSE}, {60, FALSE}};
    for (const auto& c : cases) {
        const std::string name(c.length, 'm');
        // The values after a refused name are still read in their places.
        std::unique_ptr<EVENT_MNGR> mngr =
            load("[PLAYMUSIC] Name= a File= " + name + " FadeOutIn= 2 3 Volume= 70\n[PLAYMUSIC] Name= b File= x FadeOutIn=");
        auto* a = dynamic_cast<EVENT_MNGR::EV_PLAYMUSIC*>(mngr->find_event("a"));
        ASSERT_NE(a, nullptr);
        // A name that is too long leaves the field empty; it is not shortened to fit.
        EXPECT_EQ(std::string(a->get_file()), c.kept ? name : "") << c.length;
        EXPECT_EQ(a->get_volume(), 70.0f) << c.length;
        // The text ends right after "FadeOutIn=", yet the event must still exist, with a volume of
        // 0.
        auto* b = dynamic_cast<EVENT_MNGR::EV_PLAYMUSIC*>(mngr->find_event("b"));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->get_volume(), 0.0f);
    }
    EXPECT_NE(kt_test::read_file(folder + "/log.txt").find("more than the 47 it may have"), std::string::npos);
}

}  // namespace
