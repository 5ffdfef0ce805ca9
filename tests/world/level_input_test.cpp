// What the level makes of typed cheat codes and of the window messages its input
// holders wait for.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "actors/heli.h"
#include "effects/sound_library.h"
#include "effects/sound_manager.h"
#include "foundation/stand_in_calls.h"
#include "graphics/d3d_renderer.h"
#include "support/audio_fixtures.h"
#include "support/fake_clock.h"
#include "support/test_support.h"
#include "world/level.h"

namespace {

// Counts what the cheat sound does in the sound library.
struct COUNTING_LIBRARY : SOUNDLIB_BASS {
    // Notes the path and touches no file. Every sample gets the same handle, 7, which play_sample
    // then looks for.
    HSAMPLE load_sample(const char* path, BOOL) override
    {
        loads.push_back(path);
        return 7;
    }
    DWORD play_sample(HSAMPLE sample, BOOL loop) override
    {
        // A play with any other handle is not counted, so a sound that was never loaded through
        // this library cannot pass for the cheat sound.
        plays += sample == 7;
        looped += loop != FALSE;
        return 1;
    }
    void free_sample(HSAMPLE) override {}
    std::vector<std::string> loads;
    int plays = 0;
    int looped = 0;
};

class CHEATS : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = kt_test::make_temp_folder("cheats");
        std::filesystem::create_directories(folder + "/Data/Levels/Desert01");
        std::filesystem::create_directories(folder + "/Data/Sounds");
        kt_test::write_file(folder + "/Data/Levels/Desert01/Level.txt", "[SETTINGS]\n");
        kt_test::write_file(folder + "/Data/Sounds/cheat.wav", kt_test::make_wav(1, 22050, 100));
        // The library is set before level->load(), so the samples loaded there are already noted
        // in its list.
        library = new COUNTING_LIBRARY;
        SOUND_MNGR::get_instance()->set_library(library);
        PATH_INTERFACE* paths = level->get_path_interface();
        const std::string root = folder + "\\Data";
        // Both roots point into the temporary folder, which keeps the level away from any real
        // game data.
        paths->set_roots(root.c_str(), root.c_str());
        paths->set_level("Desert01");
        level->load();
        // Player 1 plays, player 2 has not joined.
        PLAYER::get_instance()->get_score1()->set_status(PLAYER::SCORE::PLAYING);
        // Loading may have left notes of its own; they are cleared so that a test sees only what a
        // code causes.
        STAND_IN::clear();
        level->set_scroll_speed(2.0f);
    }
    void TearDown() override
    {
        // The level ends while the counting library is still set. The rest puts back what the
        // shared level and player objects would otherwise carry into the next test.
        level->end();
        SOUND_MNGR::get_instance()->set_library(nullptr);
        level->set_scroll_speed(0.0f);
        PLAYER::get_instance()->get_score1()->reset();
        PLAYER::get_instance()->get_score2()->reset();
    }

    LEVEL* level = LEVEL::get_instance();
    COUNTING_LIBRARY* library = nullptr;
    std::string folder;
};

// The rows run one after another on the same level and players, so the scores checked at the end
// are the sum of all rows, while speed, log and plays are checked row by row.
TEST_F(CHEATS, the_first_code_found_in_the_last_sixteen_keys_takes_effect_with_one_cheat_sound)
{
    using CALLS = std::vector<std::string>;
    // In the row with FASTLANE followed by A to P, the text has 24 letters and its last sixteen
    // are exactly A to P, so no part of the code is left to find.
    const struct {
        const char* typed;
        BOOL found;
        CALLS calls;
        float scroll_speed;
    } cases[] = {
        {"ONEMORE", TRUE, {}, 2.0f},
        {"QQEXTRALIVESQQ", TRUE, {}, 2.0f},
        // The helicopter alone plays: only its weapons are switched on (its
        // sentinel slots; it has none here and notes nothing).
        {"HEAVYARTILLERY", TRUE, {}, 2.0f},
        {"XSILENTX", TRUE, {"SHOT_MNGR::block_fire 45.0"}, 2.0f},
        {"FASTLANE", TRUE, {}, 10.0f},
        {"ZIRONCLADHULLSZ", TRUE, {}, 2.0f},
        // Two codes: the one tested first wins, wherever it stands.
        {"SILENTONEMORE", TRUE, {}, 2.0f},
        // The code lies before the last sixteen keys.
        {"FASTLANEABCDEFGHIJKLMNOP", FALSE, {}, 2.0f},
        {"FASTLAN", FALSE, {}, 2.0f},
        {"fastlane", FALSE, {}, 2.0f},
        {"", FALSE, {}, 2.0f},
    };
    for (const auto& c : cases) {
        STAND_IN::clear();
        // The FASTLANE row leaves the speed at 10, so it is set back to 2 before each row.
        level->set_scroll_speed(2.0f);
        // The library counts plays over the whole test, so each row compares against the number
        // before it.
        const int plays_before = library->plays;
        EXPECT_EQ(level->check_cheat_codes(c.typed), c.found) << c.typed;
        EXPECT_EQ(STAND_IN::calls(), c.calls) << c.typed;
        EXPECT_EQ(level->get_scroll_speed(), c.scroll_speed) << c.typed;
        EXPECT_EQ(library->plays - plays_before, c.found ? 1 : 0) << c.typed;
    }
    EXPECT_EQ(library->looped, 0);
    // A null text is accepted and counts as no code found.
    EXPECT_FALSE(level->check_cheat_codes(nullptr));
    // The level's cheat sound, then the players' explosion (the menus' controls
    // load their own sounds too).
    std::vector<std::string> loads;
    for (const std::string& path : library->loads) {
        if (path.find("cheat.wav") != std::string::npos || path.find("Player_xpl.wav") != std::string::npos) {
            loads.push_back(path);
        }
    }
    // The size is asserted first because the checks below index both entries. Two loads for all
    // the rows also show that the cheat sound is not loaded again for each code.
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_NE(loads[0].find("Sounds"), std::string::npos);
    EXPECT_NE(loads[0].find("cheat.wav"), std::string::npos);
    EXPECT_NE(loads[1].find("Player_xpl.wav"), std::string::npos);
    PLAYER* player = PLAYER::get_instance();
    // By now ONEMORE has taken effect twice, alone and in SILENTONEMORE, and EXTRALIVES once. Both
    // players end with the same numbers although player 2 has not joined.
    EXPECT_EQ(player->get_score1()->get_continues(), 2);
    EXPECT_EQ(player->get_score2()->get_continues(), 2);
    EXPECT_EQ(player->get_score1()->get_lives(), 6);
    EXPECT_EQ(player->get_score2()->get_lives(), 6);
    // The IRONCLADHULLS row made the helicopter invincible, and the rows after it have not undone
    // that.
    EXPECT_EQ(static_cast<PLAYER::HELI*>(player->get_heli())->get_life_state()->get_state(),
              PLAYER::VEHICLE_STATE::INVINCIBLE);
}

TEST_F(CHEATS, a_level_without_its_folder_still_plays_the_cheat_sound)
{
    // The level loaded by the fixture is ended before another is named. No folder was made for
    // "Rural04", but "cheat.wav" lies in the common "Sounds" folder and is still found.
    level->end();
    level->get_path_interface()->set_level("Rural04");
    level->load();
    const int plays_before = library->plays;
    EXPECT_TRUE(level->check_cheat_codes("ONEMORE"));
    EXPECT_EQ(library->plays - plays_before, 1);
}

// No code may contain another, because the check stops at the first one it finds: typing the
// longer code could then set off the shorter one.
TEST(LEVEL_CHEAT_CODES, the_six_codes_are_capital_letters_of_their_lengths_and_none_holds_another)
{
    const struct {
        const char* code;
        size_t length;
    } codes[] = {{"ONEMORE", 7},  {"EXTRALIVES", 10}, {"HEAVYARTILLERY", 14},
                 {"SILENT", 6},   {"FASTLANE", 8},    {"IRONCLADHULLS", 13}};
    LEVEL* level = LEVEL::get_instance();
    for (const auto& c : codes) {
        EXPECT_EQ(std::string(c.code).size(), c.length);
        for (const auto& other : codes) {
            // Comparing addresses skips the entry itself, which would of course be found in its
            // own text.
            if (&other != &c) {
                EXPECT_EQ(std::string(c.code).find(other.code), std::string::npos);
            }
        }
        // Each one is found alone.
        STAND_IN::clear();
        // This test has no fixture and loads no level, so the codes must be recognised without
        // one.
        EXPECT_TRUE(level->check_cheat_codes(c.code)) << c.code;
    }
    // FASTLANE has changed the speed of the shared level object, so it is put back here by hand.
    level->set_scroll_speed(0.0f);
}

// ---- Input holders ------------------------------------------------------------

class INPUT_HOLDERS : public ::testing::Test {
protected:
    // The fake clock lets a test move time on by exact steps, which the holders' delays are
    // measured against.
    void SetUp() override { clock = std::make_unique<kt_test::FAKE_CLOCK>(D3D_RENDERER::get_instance()->get_frametimer()); }
    void TearDown() override
    {
        // The level is shared by all tests, so it is ended here to keep one test's holders from
        // answering the next one's messages.
        level->end();
        clock.reset();
    }
    LEVEL::INPUT_EVENTHOLDER* add(const char* keyword, float delay)
    {
        // Keyword and delay are set before the level gets the holder. The pointer is returned so
        // that a test can read the fire count afterwards.
        auto* h = new LEVEL::INPUT_EVENTHOLDER;
        h->set_input(keyword);
        h->set_delay(delay);
        level->add_input_holder(h);
        return h;
    }
    LEVEL* level = LEVEL::get_instance();
    std::unique_ptr<kt_test::FAKE_CLOCK> clock;
};

TEST_F(INPUT_HOLDERS, each_keyword_waits_for_its_message_and_key)
{
    // Digit and letter keys carry their capital character as the key, and inputs without a key
    // carry 0. A keyword that is not known, such as F9DOWN, leaves both message and key at 0.
    const struct {
        const char* keyword;
        UINT message;
        int key;
    } cases[] = {
        {"spacedown", WM_KEYDOWN, VK_SPACE}, {"RETURNUP", WM_KEYUP, VK_RETURN},   {"3DOWN", WM_KEYDOWN, '3'},
        {"kdown", WM_KEYDOWN, 'K'},          {"F8DOWN", WM_KEYDOWN, VK_F8},       {"LBUTTONUP", WM_LBUTTONUP, 0},
        {"RBUTTONDOWN", WM_RBUTTONDOWN, 0},  {"JOYSTICKBUTTON5", 0x405, 0},       {"MOUSEMOVE", WM_MOUSEMOVE, 0},
        {"F9DOWN", 0, 0},                    {"nonsense", 0, 0},
    };
    for (const auto& c : cases) {
        LEVEL::INPUT_EVENTHOLDER h;
        h.set_input(c.keyword);
        EXPECT_EQ(h.message, c.message) << c.keyword;
        EXPECT_EQ(h.key, c.key) << c.keyword;
    }
    // Message and key must both fit: the right message with another key, or the right key going
    // down instead of up, is no match.
    LEVEL::INPUT_EVENTHOLDER space;
    space.set_input("SPACEUP");
    EXPECT_TRUE(space.matches(WM_KEYUP, VK_SPACE));
    EXPECT_FALSE(space.matches(WM_KEYUP, VK_RETURN));
    EXPECT_FALSE(space.matches(WM_KEYDOWN, VK_SPACE));
    // Comparing the fields alone would accept message 0 here, since both are 0. A holder without a
    // known input must refuse it all the same.
    LEVEL::INPUT_EVENTHOLDER none;
    none.set_input("nonsense");
    EXPECT_FALSE(none.matches(0, 0));
}

TEST_F(INPUT_HOLDERS, the_holder_read_last_fires_while_its_delay_allows_and_the_earlier_one_otherwise)
{
    // The order of these two calls is what is tested: the holder added last is asked first.
    LEVEL::INPUT_EVENTHOLDER* earlier = add("SPACEDOWN", 0.0f);
    LEVEL::INPUT_EVENTHOLDER* later = add("SPACEDOWN", 1.0f);
    std::vector<int> fired;  // 2: the later holder, 1: the earlier one
    for (int i = 0; i < 4; ++i) {
        // The counts are taken before the message, so the comparison shows who fired for this
        // press alone.
        const int e = earlier->get_fire_count(), l = later->get_fire_count();
        level->on_message(WM_KEYDOWN, VK_SPACE, 0);
        fired.push_back(later->get_fire_count() > l ? 2 : earlier->get_fire_count() > e ? 1 : 0);
        // Time moves on after the press, which puts the four presses at 0, 0.4, 0.8 and 1.2 s.
        clock->frame(0.4);
    }
    // At 0 s the later fires; at 0.4 and 0.8 s its delay holds it and the earlier
    // one (delay 0) fires every time; at 1.2 s the later one again.
    EXPECT_EQ(fired, (std::vector<int>{2, 1, 1, 2}));
}

TEST_F(INPUT_HOLDERS, mouse_moves_and_unknown_inputs_never_fire)
{
    // The two holders stay silent for different reasons: MOUSEMOVE is a known keyword whose
    // message never fires a holder, while TABDOWN is not known at all.
    LEVEL::INPUT_EVENTHOLDER* move = add("MOUSEMOVE", 0.0f);
    LEVEL::INPUT_EVENTHOLDER* unknown = add("TABDOWN", 0.0f);
    level->on_message(WM_MOUSEMOVE, 0, 0);
    level->on_message(WM_KEYDOWN, VK_TAB, 0);
    // Message 0 equals what the unknown holder has stored, so this call checks that the level does
    // not take that for a match.
    level->on_message(0, 0, 0);
    EXPECT_EQ(move->get_fire_count(), 0);
    EXPECT_EQ(unknown->get_fire_count(), 0);
}

}  // namespace
