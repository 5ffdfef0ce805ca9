// The players' input in the running game: keys typed into the game window
// steer player 1 through the "Game.cfg" set "MouseKeys", a recording of it is
// written at the level's end, and a second run without input replays it.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "actors/heli.h"
#include "platform/file_system.h"
#include "platform/system_window.h"
#include "shell/ktinput_handler.h"
#include "world/game_run_fixture.h"

namespace {

using kt_test::GAME_RUN;
using SET = KTINPUT_HANDLER::SET;
using STATES = std::array<BOOL, SET::ACTION_COUNT>;
constexpr int FRAMES = 200;

class PLAYER_INPUT : public GAME_RUN {
protected:
    void SetUp() override
    {
        GAME_RUN::SetUp();
        use_fake_device();
        // Different fire keys for the two players; nothing else of the sets counts here.
        kt_test::write_file(folder + "/Game.cfg",
                            "[INPUTSET] Name= MouseKeys Up= UP Down= DOWN Left= LEFT Right= RIGHT Fire= SPACE "
                            "Second= TAB A1= INSERT A2= END\n"
                            "[INPUTSET] Name= KeysOnly Up= w Down= s Left= a Right= d Fire= RETURN Second= q "
                            "A1= e A2= r\n");
        std::filesystem::create_directories(level_file(""));
    }
    // The level's folder under the game's data root (the root of the first
    // game of this test program).
    std::string level_file(const char* name) const
    {
        return platform::native_path((std::string(game->get_root_path()) + "\\Levels\\MainMenu\\").c_str()) + name;
    }
    void TearDown() override
    {
        SET::replay_end_mode = SET::WRAP;
        PLAYER::get_instance()->get_score1()->reset();
        PLAYER::get_instance()->get_score2()->reset();
        GAME_RUN::TearDown();
    }
    // A run of the main menu; `at` acts after a presented frame; the states of
    // player 1's set after each frame.
    std::vector<STATES> run_level(int frames, std::function<void(int frame, HWND game)> at)
    {
        std::vector<STATES> seen;
        play(frames, [&](int frame) {
            STATES s;
            SET* set = PLAYER::get_instance()->get_score1()->get_inputset();
            for (int a = 0; a < SET::ACTION_COUNT; ++a) s[a] = set->is_active(a);
            seen.push_back(s);
            at(frame, game->get_hwnd());
        });
        return seen;
    }
    static void key(HWND g, int vk, bool down) { EXPECT_TRUE(platform::inject_key(g, vk, down, false, nullptr)); }
    std::vector<SET::RECORD> recording() const
    {
        const std::string bytes = kt_test::read_file(level_file("Heli.rec"));
        std::vector<SET::RECORD> records(bytes.size() / sizeof(SET::RECORD));
        std::memcpy(records.data(), bytes.data(), records.size() * sizeof(SET::RECORD));
        return records;
    }
    // Player 1's helicopter dies in frame 80 and is back a second later.
    static void kill_heli_at_80(int frame)
    {
        if (frame == 80) PLAYER::get_instance()->get_heli()->die();
    }
};

TEST_F(PLAYER_INPUT, fire_and_left_are_recorded_a_frame_late_and_a_run_without_input_replays_them)
{
    PLAYER* player = PLAYER::get_instance();
    player->get_score1()->add_lives(3);
    player->get_score1()->commit();  // the main menu starts a new game
    const std::vector<STATES> live = run_level(FRAMES, [&](int frame, HWND g) {
        if (frame == 1) player->get_score1()->get_inputset()->set_mode(SET::RECORDING, nullptr);
        if (frame == 2) key(g, VK_SPACE, true);
        if (frame == 122) key(g, VK_SPACE, false);
        for (int at : {30, 60}) {
            if (frame == at) key(g, VK_LEFT, true);
            if (frame == at + 10) key(g, VK_LEFT, false);
        }
        kill_heli_at_80(frame);
    });
    EXPECT_STREQ(player->get_score1()->get_inputset()->get_id()->c_str(), "MouseKeys");
    EXPECT_EQ(player->get_score1()->get_status(), PLAYER::SCORE::PLAYING);
    EXPECT_EQ(player->get_score1()->get_lives(), 4);
    EXPECT_EQ(player->get_score2()->get_status(), PLAYER::SCORE::NOT_JOINED) << "player 1's fire joins player 1 only";
    ASSERT_EQ(live.size(), size_t{FRAMES});
    EXPECT_TRUE(live[2][SET::FIRE]) << "frame 3 polls the press sent after frame 2";
    EXPECT_FALSE(live[122][SET::FIRE]);

    // The recording began with frame 2; frame n is (n - 2) / 60 s into it, and
    // each change is recorded the frame after its poll.
    const struct {
        int frame, action, state;
    } expected[] = {{4, SET::FIRE, 1}, {32, SET::LEFT, 1}, {42, SET::LEFT, 0},
                    {62, SET::LEFT, 1}, {72, SET::LEFT, 0}, {124, SET::FIRE, 0}};
    const std::vector<SET::RECORD> records = recording();
    ASSERT_EQ(records.size(), std::size(expected));
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_NEAR(records[i].time, (expected[i].frame - 2) / 60.0f, 1e-4f) << i;
        EXPECT_EQ(records[i].action, expected[i].action) << i;
        EXPECT_EQ(records[i].state, expected[i].state) << i;
    }

    // No input now: the replay gives the same states one frame later (a
    // record applies in the frame after the one it was polled in).
    SET::replay_end_mode = SET::HOLD;
    const std::vector<STATES> replayed = run_level(FRAMES, [&](int frame, HWND) {
        if (frame == 1) player->get_score1()->get_inputset()->set_mode(SET::REPLAYING, "Heli.rec");
        kill_heli_at_80(frame);
    });
    ASSERT_EQ(replayed.size(), size_t{FRAMES});
    for (int f = 1; f + 1 < FRAMES; ++f) EXPECT_EQ(replayed[f + 1], live[f]) << "frame " << f + 1;
    EXPECT_EQ(player->get_score1()->get_lives(), 4);
    EXPECT_EQ(player->get_score2()->get_status(), PLAYER::SCORE::NOT_JOINED);
    EXPECT_EQ(recording().size(), records.size()) << "leaving a replay writes nothing";
}

TEST_F(PLAYER_INPUT, after_its_last_record_a_replay_wraps_or_ends_by_the_end_mode)
{
    // Fire for 30 frames, due between frames: from frame 8 to frame 37 of a
    // replay that starts with frame 2.
    const std::vector<SET::RECORD> records = {{0.09f, SET::FIRE, 1}, {0.59f, SET::FIRE, 0}};
    kt_test::write_file(level_file("Short.rec"),
                        std::string(reinterpret_cast<const char*>(records.data()), records.size() * 12));
    const struct {
        int end_mode;
        int mode_after;
        int fire_frames;  // of the 100 frames
    } cases[] = {
        // Again from the frame after the last record: frames 8-37, 44-73, 80-100.
        {SET::WRAP, SET::REPLAYING, 81},
        {SET::HOLD, SET::REPLAYING, 30},
        {2, SET::LIVE, 30},
    };
    for (const auto& c : cases) {
        SET::replay_end_mode = c.end_mode;
        int mode = -1;
        const std::vector<STATES> seen = run_level(100, [&](int frame, HWND) {
            SET* set = PLAYER::get_instance()->get_score1()->get_inputset();
            if (frame == 1) set->set_mode(SET::REPLAYING, "Short.rec");
            if (frame == 99) mode = set->get_mode();
        });
        int fire = 0;
        for (const STATES& s : seen) fire += s[SET::FIRE] ? 1 : 0;
        EXPECT_EQ(mode, c.mode_after) << c.end_mode;
        EXPECT_EQ(fire, c.fire_frames) << c.end_mode;
    }
}

}  // namespace
