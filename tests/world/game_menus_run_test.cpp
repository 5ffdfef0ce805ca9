// The game-flow menus in the running game on the recording fake device, driven
// by clicks on their buttons and by Escape: the graph from the main menu and
// from the pause menu, with what each choice leaves behind (the level that
// runs next, the difficulty, the players' input sets, the pending values
// after a restart); the steer menu's rule over every pair of positions; the
// main menu's Continue against a save that is missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "world/game_menus_fixture.h"

namespace {

using kt_test::GAME_MENUS_RUN;
using NAMES = std::vector<std::string>;

struct GRAPH_ROW {
    const char* what;
    const char* start_level;
    int saved_level;  // both saves with this level reached; -1: none
    NAMES inputs;
    NAMES seen;
    std::vector<bool> paused;  // empty: not checked
    const char* next_level = nullptr;  // when the level was left
    int left_state = -1;
    float hp_factor = 1.0f, shot_speed_factor = 1.0f;
    const char* heli_set = nullptr;  // the records' sets after it; null: not checked
    const char* jeep_set = nullptr;
    int pending = -1;  // player 1's pending score when the level was left
};

const char* set_name(PLAYER::SCORE* s) { return s->get_inputset() ? s->get_inputset()->get_id()->c_str() : "none"; }

TEST_F(GAME_MENUS_RUN, the_menu_graph_leads_where_each_choice_says)
{
    use_fake_device();
    const std::vector<GRAPH_ROW> rows = {
        {"New, Back", "MainMenu", -1, {"New", "Back"}, {"StartMenu", "MainMenu"}},
        {"Escape in the start menu", "MainMenu", -1, {"New", "Escape"}, {"StartMenu", "MainMenu"}},
        {"Exit, Cancel, Escape, Escape", "MainMenu", -1, {"Exit", "Cancel", "Escape", "Escape"},
         {"QuitMenu", "MainMenu", "QuitMenu", "MainMenu"}},
        {"Options, Ok, Options, Escape", "MainMenu", -1, {"Options", "Ok", "Options", "Escape"},
         {"OptionsMenu", "MainMenu", "OptionsMenu", "MainMenu"}},
        {"Highscores", "MainMenu", -1, {"Highscores"}, {"HighScoreMenu"}},
        {"Credits", "MainMenu", -1, {"Credits"}, {"left"}, {}, "Credits", LEVEL::LEAVE},
        {"Exit, Ok", "MainMenu", -1, {"Exit", "Ok"}, {"QuitMenu", "left"}, {}, "MainMenu", LEVEL::QUIT},
        {"a difficulty kept after Back", "MainMenu", -1, {"New", "Normal", "Back"},
         {"StartMenu", "SteerMenu", "StartMenu"}, {}, nullptr, -1, 1.0f, 1.5f},
        {"Hard, Escape", "MainMenu", -1, {"New", "Hard", "Escape"}, {"StartMenu", "SteerMenu", "StartMenu"}, {},
         nullptr, -1, 1.5f, 2.0f},
        {"Easy, Ok: a new game with the sets at 0 and 1", "MainMenu", 4, {"New", "Easy", "Ok"},
         {"StartMenu", "SteerMenu", "left"}, {}, "Desert00", LEVEL::LEAVE, 0.5f, 1.0f, "Set0", "Set1"},
        {"the turned selectors choose the sets", "MainMenu", -1,
         {"New", "Normal", "=Forward_Heli", "=Forward_Heli", "=Back_Jeep", "Ok"},
         {"StartMenu", "SteerMenu", "SteerMenu", "SteerMenu", "SteerMenu", "left"}, {}, "Desert00", LEVEL::LEAVE,
         1.0f, 1.5f, "Set2", "Set0"},
        {"positions 0 and 3 leave Ok disabled", "MainMenu", -1, {"New", "Normal", "=Back_Jeep", "=Back_Jeep", "Ok"},
         {"StartMenu", "SteerMenu", "SteerMenu", "SteerMenu", "never ready: Ok"}, {}, nullptr, -1, 1.0f, 1.5f},
        {"Continue with the saves: their level and difficulty", "MainMenu", 3, {"Continue", "Ok"},
         {"SteerMenu", "left"}, {}, "Desert03", LEVEL::LEAVE, 1.5f, 2.0f, "Set0", "Set1"},
        {"Continue, Back", "MainMenu", 3, {"Continue", "Back"}, {"SteerMenu", "MainMenu"}},
        {"no save: Continue is disabled", "MainMenu", -1, {"Continue"}, {"never ready: Continue"}},
        {"pause, Continue", "Desert00", -1, {"Escape", "Continue"}, {"PauseMenu", "none"}, {true, false}},
        {"pause, Escape", "Desert00", -1, {"Escape", "Escape"}, {"PauseMenu", "none"}, {true, false}},
        {"Options from pause returns to pause, still paused", "Desert00", -1,
         {"Escape", "Options", "Ok", "Continue"}, {"PauseMenu", "OptionsMenu", "PauseMenu", "none"},
         {true, true, true, false}},
        {"Quit, then Cancel reopens pause", "Desert00", -1, {"Escape", "Quit", "Cancel", "Quit", "Escape"},
         {"PauseMenu", "QuitMenu", "PauseMenu", "QuitMenu", "PauseMenu"}, {true, true, true, true, true}},
        {"Quit, Ok", "Desert00", -1, {"Escape", "Quit", "Ok"}, {"PauseMenu", "QuitMenu", "left"}, {}, "Desert00",
         LEVEL::QUIT},
        {"Restart drops the pending values and runs the level again", "Desert00", -1, {"Escape", "Restart"},
         {"PauseMenu", "left"}, {}, "Desert00", LEVEL::LEAVE, 1.0f, 1.0f, nullptr, nullptr, 0},
    };
    for (const GRAPH_ROW& row : rows) {
        SCOPED_TRACE(row.what);
        game->delete_saves();
        enemy_hp_factor = enemy_shot_speed_factor = 1.0f;
        if (row.saved_level >= 0) write_saves(row.saved_level);
        write_settings(std::string("[Settings]\nStartLevel=") + row.start_level + "\n");
        PLAYER::SCORE* heli = PLAYER::get_instance()->get_score1();
        PLAYER::SCORE* jeep = PLAYER::get_instance()->get_score2();
        MENU_PLAYER player = play_inputs(row.inputs, 1200, [&](int frame) {
            // Points of the running level, which a restart drops.
            if (frame == 1) heli->add_score(50);
        });
        EXPECT_EQ(player.seen, row.seen);
        if (!row.paused.empty()) EXPECT_EQ(player.paused, row.paused);
        if (row.next_level) {
            EXPECT_EQ(player.left_level, row.next_level);
            EXPECT_EQ(player.left_state, row.left_state);
        }
        EXPECT_FLOAT_EQ(enemy_hp_factor, row.hp_factor);
        EXPECT_FLOAT_EQ(enemy_shot_speed_factor, row.shot_speed_factor);
        if (row.heli_set) {
            EXPECT_STREQ(set_name(heli), row.heli_set);
            EXPECT_STREQ(set_name(jeep), row.jeep_set);
        }
        if (row.pending >= 0) {
            EXPECT_EQ(player.left_pending, row.pending);
        }
        // A new game deletes the saves; nothing else here touches them.
        if (row.saved_level >= 0) EXPECT_EQ(game->has_saved_game(), std::string(row.inputs[0]) != "New");
    }
}

TEST_F(GAME_MENUS_RUN, the_steer_menu_allows_every_pair_of_positions_but_equal_ones_and_0_with_3)
{
    use_fake_device();
    write_level_file("MainMenu", "Level.txt",
                     "[SET_MENU] Name= open Menu= SteerMenu Pause= No\n[SETTINGS] Start= open END\n");
    int checked = 0;
    play(3, [&](int frame) {
        auto* steer = dynamic_cast<MENU_MNGR::STEERMENU*>(current());
        if (frame != 2 || !steer) return;
        auto shown = [&](const char* marker) { return steer->find_collection(marker)->is_visible() != FALSE; };
        MENU_MNGR::BUTTON* ok = steer->find_button("Ok");
        for (int h = 0; h < 4; ++h) {
            for (int j = 0; j < 4; ++j) {
                const bool valid = h != j && !(h == 0 && j == 3) && !(h == 3 && j == 0);
                for (bool heli_turned : {true, false}) {
                    SCOPED_TRACE(std::to_string(h) + " " + std::to_string(j) + (heli_turned ? " heli" : " jeep"));
                    steer->get_heli_selector()->set_index(h, FALSE);
                    steer->get_jeep_selector()->set_index(j, FALSE);
                    steer->check_selection(heli_turned ? steer->get_heli_selector() : steer->get_jeep_selector());
                    EXPECT_EQ(ok->get_state() != MENU_MNGR::BUTTON::DISABLED, valid);
                    EXPECT_EQ(shown("Ok"), valid) << "a disabled Ok shows only its Disabled part";
                    // Valid: both valid markers. Invalid: the turned selector's
                    // valid marker and the other's invalid one.
                    EXPECT_EQ(shown("Rotator_Heli_valid"), valid || heli_turned);
                    EXPECT_EQ(shown("Rotator_Jeep_valid"), valid || !heli_turned);
                    EXPECT_EQ(shown("Rotator_Heli_invalid"), !valid && !heli_turned);
                    EXPECT_EQ(shown("Rotator_Jeep_invalid"), !valid && heli_turned);
                    ++checked;
                }
            }
        }
    });
    EXPECT_EQ(checked, 32);
}

}  // namespace
