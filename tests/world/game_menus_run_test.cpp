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

#include "effects/sound_manager.h"
#include "shell/menu_posips.h"
#include "world/game_menus_fixture.h"

namespace {

using kt_test::GAME_MENUS_RUN;
using NAMES = std::vector<std::string>;

// One case of the graph. The inputs run in order, and seen has one entry per input: the menu open
// afterwards, "none" when no menu is open, "left" when the level ended, or "never ready: " and the
// button's name when it could not be used.
struct GRAPH_ROW {
    const char* what;
    const char* start_level;
    int saved_level;  // both saves with this level reached; -1: none
    NAMES inputs;
    NAMES seen;
    std::vector<bool> paused;  // empty: not checked
    // The level the game holds when the running one ends. A plain quit keeps the current name, so
    // "Exit, Ok" expects MainMenu, and the state below tells quitting from moving on.
    const char* next_level = nullptr;  // when the level was left
    int left_state = -1;
    // Compared in every row, unlike the other fields with defaults: 1.0 means that the choices
    // left the factor as the loop reset it.
    float hp_factor = 1.0f, shot_speed_factor = 1.0f;
    // Give both sets or neither: the jeep's set is compared whenever this one is given.
    const char* heli_set = nullptr;  // the records' sets after it; null: not checked
    const char* jeep_set = nullptr;
    int pending = -1;  // player 1's pending score when the level was left
};

// A record without an input set yields "none", so the string comparison gets readable text instead
// of a null pointer.
const char* set_name(PLAYER::SCORE* s) { return s->get_inputset() ? s->get_inputset()->get_id()->c_str() : "none"; }

TEST_F(GAME_MENUS_RUN, the_menu_graph_leads_where_each_choice_says)
{
    use_fake_device();
    // The selectors start at helicopter 0 and jeep 1 and wrap around. Two Forward_Heli go 0, 1, 2
    // and one Back_Jeep goes 1, 0, which gives Set2 and Set0. Two Back_Jeep go 1, 0, 3, and 3
    // beside the helicopter's 0 is a forbidden pair, so Ok stays disabled.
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
    // Every row plays a game of its own in the same process, so whatever outlives a run has to be
    // reset here first.
    for (const GRAPH_ROW& row : rows) {
        SCOPED_TRACE(row.what);
        // Rows with -1 rely on this: a save left by the row before would enable Continue.
        game->delete_saves();
        // These are globals that keep the last difficulty chosen. Normal leaves the hit point
        // factor at 1.0, so its shot speed of 1.5 is what shows that it was applied.
        enemy_hp_factor = enemy_shot_speed_factor = 1.0f;
        if (row.saved_level >= 0) write_saves(row.saved_level);
        // The start level decides which half of the graph is walked: MainMenu opens the main menu,
        // while in Desert00 the first Escape opens the pause menu.
        write_settings(std::string("[Settings]\nStartLevel=") + row.start_level + "\n");
        // Both records are read again after the run, for the input sets they were left with.
        PLAYER::SCORE* heli = PLAYER::get_instance()->get_score1();
        PLAYER::SCORE* jeep = PLAYER::get_instance()->get_score2();
        MENU_PLAYER player = play_inputs(row.inputs, 1200, [&](int frame) {
            // Points of the running level, which a restart drops.
            if (frame == 1) heli->add_score(50);
        });
        EXPECT_EQ(player.seen, row.seen);
        // The pause state after each input, in step with seen. It separates a menu closed back
        // into the game from one that returns to the still paused pause menu.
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
        // Just the restart row asks for this: the 50 points added in frame 1 must be 0 by the time
        // the level is left.
        if (row.pending >= 0) {
            EXPECT_EQ(player.left_pending, row.pending);
        }
        // A new game deletes the saves; nothing else here touches them.
        if (row.saved_level >= 0) EXPECT_EQ(game->has_saved_game(), std::string(row.inputs[0]) != "New");
    }
}

// Walks all 16 pairs twice, once with each selector as the one just turned, because the markers
// depend on which one moved. Ten pairs are valid: 16 less the four equal ones and less 0 with 3 in
// both orders.
TEST_F(GAME_MENUS_RUN, the_steer_menu_allows_every_pair_of_positions_but_equal_ones_and_0_with_3)
{
    use_fake_device();
    // The level script opens the steer menu by itself, so the test needs no clicks to get there.
    write_level_file("MainMenu", "Level.txt",
                     "[SET_MENU] Name= open Menu= SteerMenu Pause= No\n[SETTINGS] Start= open END\n");
    // Counts the combinations tried. If the steer menu were not open in frame 2, the callback
    // would check nothing, and the count at the end is what would fail.
    int checked = 0;
    play(3, [&](int frame) {
        auto* steer = dynamic_cast<MENU_MNGR::STEERMENU*>(current());
        if (frame != 2 || !steer) return;
        // Compared with FALSE to get a real bool, which the expectations below compare with bool
        // conditions.
        auto shown = [&](const char* marker) { return steer->find_collection(marker)->is_visible() != FALSE; };
        MENU_MNGR::BUTTON* ok = steer->find_button("Ok");
        for (int h = 0; h < 4; ++h) {
            for (int j = 0; j < 4; ++j) {
                const bool valid = h != j && !(h == 0 && j == 3) && !(h == 3 && j == 0);
                for (bool heli_turned : {true, false}) {
                    SCOPED_TRACE(std::to_string(h) + " " + std::to_string(j) + (heli_turned ? " heli" : " jeep"));
                    steer->get_heli_selector()->set_index(h, FALSE);
                    steer->get_jeep_selector()->set_index(j, FALSE);
                    // Both positions are set before the check, so it judges the finished pair. Its
                    // argument is the selector that counts as turned.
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
    // 4 helicopter positions by 4 jeep positions by 2 turned selectors.
    EXPECT_EQ(checked, 32);
}

}  // namespace

namespace {

using kt_test::GAME_MENUS_RUN;

// Ten units along z at ten a second: a second of flight.
const char* const FLY_IN =
    "[POS_IP]\nName= ContinueFly\nKind= MBUTTON_EXPLODE_IP\nSpeeds= 1 2 Offsets= -0.1 0.1 Decay= 0.01\n"
    "Nose= No PivotCount= 1 Pivot= 1 0 0 0 1 0 0 0 1 0 10 Lin Type= 1 CPCount= 4 "
    "Controlpoints= 0 0 0 0 0 0 0 0 10 0 0 10 PreCalcDistances= 20\n";

// Gives the Continue button a flight path and watches it frame by frame. While it flies, the
// button must be unsettled and its face hidden; in the first frame after the flight it must
// already show whether there is a save.
TEST_F(GAME_MENUS_RUN, a_flying_continue_is_answered_in_the_frame_it_arrives)
{
    use_fake_device();
    write_level_file("MainMenu", "Menu.txt", FLY_IN);
    // Creates one interpolator of this name in advance, for the menu's script below to attach to
    // the Continue part.
    write_level_file("MainMenu", "PreCreate.txt", "[POS_IPS]\nMenu.txt ContinueFly 1\nEND\n");
    kt_test::write_file(menus_dir + "/MainMenu.Menu",
                        kt_test::menu_text::settings(
                            "[SET_POSIP_TO_ACTOR] Name= fly File= Menu.txt ContinueFly Part= Continue\n", "fly"));
    for (bool saved : {false, true}) {
        SCOPED_TRACE(saved ? "with a save" : "without a save");
        game->delete_saves();
        if (saved) write_saves(2);
        int flying = 0, arrived_at = -1;
        // Gathered over the whole flight: one settled frame turns the first to true for good, and
        // one visible face turns the second to false.
        bool settled_in_flight = false, hidden_in_flight = true;
        int state_on_arrival = -1;
        bool face_on_arrival = false, disabled_part_on_arrival = false;
        play(120, [&](int frame) {
            auto* menu = dynamic_cast<MENU_MNGR::MAINMENU*>(current());
            // After the arrival nothing more is recorded, so the values stay those of that very
            // frame and a later correction cannot hide a late answer.
            if (!menu || arrived_at > 0) return;
            OBJ_COLLECTION* object = menu->find_collection("Continue");
            POS_INTERPOLATOR::POS_IP_BASE* ip = object ? *object->get_posip() : nullptr;
            // Frames in which the button has no interpolator, or one of another kind, count
            // neither as flight nor as arrival. The type test also makes the cast below valid.
            if (!ip || ip->get_type() != LEVEL::MBUTTON_EXPLODE_IP::TYPE) return;
            if (static_cast<LEVEL::MBUTTON_EXPLODE_IP*>(ip)->get_state() == LEVEL::MBUTTON_EXPLODE_IP::FLYING_IN) {
                ++flying;
                settled_in_flight = settled_in_flight || menu->is_continue_settled();
                hidden_in_flight = hidden_in_flight && !object->find_obj("Face")->is_visible();
                return;
            }
            arrived_at = frame;
            state_on_arrival = menu->find_button("Continue")->get_state();
            face_on_arrival = object->find_obj("Face")->is_visible() != FALSE;
            disabled_part_on_arrival = object->find_obj("Disabled")->is_visible() != FALSE;
        });
        // Ten units at ten a second take one second, or 60 frames of 1/60 s. This also proves that
        // there was a flight, without which the two checks below would pass on their starting
        // values.
        EXPECT_NEAR(flying, 60, 2) << "a second of flight";
        EXPECT_FALSE(settled_in_flight);
        EXPECT_TRUE(hidden_in_flight);
        // Stops here if the button did not arrive, since the values below are set on arrival
        // alone.
        ASSERT_GT(arrived_at, 0);
        EXPECT_EQ(state_on_arrival == MENU_MNGR::BUTTON::DISABLED, !saved);
        EXPECT_EQ(face_on_arrival, saved);
        EXPECT_EQ(disabled_part_on_arrival, !saved);
    }
}

// The helicopter's save is enough to enable Continue, so the missing half shows up after Ok in the
// steer menu. The game must then go back to the main menu, and the final New proves that its
// buttons still work.
TEST_F(GAME_MENUS_RUN, a_continue_without_the_jeep_save_returns_to_the_main_menu_with_one_line)
{
    use_fake_device();
    write_saves(3);
    std::filesystem::remove(folder + "/Data/JB.sav");
    MENU_PLAYER player = play_inputs({"Continue", "Ok", "New"});
    // The main menu answers again: it did not hang in the steer menu's stop.
    EXPECT_EQ(player.seen, (NAMES{"SteerMenu", "MainMenu", "StartMenu"}));
    // One line for the whole run, so the failure is reported once and not again in each frame.
    EXPECT_EQ(log_lines_with("JB.sav"), 1);
    EXPECT_EQ(log_lines_with("nothing to continue"), 1);
    EXPECT_STREQ(game->get_level_name(), "MainMenu");
    // The removed save's partner holds level 3; an index of 0 shows that it was not loaded on its
    // own.
    EXPECT_EQ(PLAYER::get_instance()->get_score1()->get_level_index(), 0) << "no record was read";
    EXPECT_TRUE(game->has_saved_game()) << "the helicopter save stays";
}

// The steer menu stops once when Ok is clicked and again when the level ends. The callback undoes
// the first stop's results in between, so what the next level finds must come from the second.
TEST_F(GAME_MENUS_RUN, the_steer_menus_second_stop_at_the_levels_end_starts_the_same_game)
{
    use_fake_device();
    const struct {
        const char* what;
        NAMES inputs;
        const char* level;
    } cases[] = {{"new", {"New", "Hard", "Ok"}, "Desert00"}, {"continued", {"Continue", "Ok"}, "Desert03"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        game->delete_saves();
        // Both cases start with saves at level 3. The new game must ignore them and begin at level
        // 0, the continued one must take up 3.
        write_saves(3);
        PLAYER::SCORE* heli = PLAYER::get_instance()->get_score1();
        bool undone = false;
        std::string next_level;
        const char* set_in_next_level = nullptr;
        MENU_PLAYER player = play_inputs(c.inputs, 1200, [&](int) {
            // What the first stop gave is taken back before the level ends.
            if (!undone && level->get_state() == LEVEL::LEAVE) {
                undone = true;
                heli->set_inputset(nullptr);
                game->set_level("MainMenu");
            } else if (undone && next_level.empty()) {
                next_level = game->get_level_name();
                set_in_next_level = heli->get_inputset()->get_id()->c_str();
            }
        });
        // If the leaving state was not seen, nothing was taken back and the checks below would
        // prove nothing about the second stop.
        ASSERT_TRUE(undone);
        EXPECT_EQ(next_level, c.level);
        EXPECT_STREQ(set_in_next_level, "Set0");
        // Character 7 is the last digit of the level's name: "Desert03" gives 3, "Desert00" gives
        // 0.
        EXPECT_EQ(heli->get_level_index(), c.level[7] - '0');
    }
}

}  // namespace

namespace {

using kt_test::GAME_MENUS_RUN;

// Drags the sound knob with the mouse over several frames and reads the volume while the menu is
// still open. The music knob gets no range and serves as the counterpart that must not change.
TEST_F(GAME_MENUS_RUN, the_options_knobs_show_the_volumes_and_set_the_sound_volume_as_it_turns)
{
    use_fake_device();
    write_settings("[Settings]\nSoundVolume=40\nMusicVolume=70\n");
    write_level_file("MainMenu", "Level.txt",
                     "[SET_MENU] Name= open Menu= OptionsMenu Pause= No\n[SETTINGS] Start= open END\n");
    write_level_file("MainMenu", "Menu.txt", "[POS_IP]\nName= Knob\nKind= MROTKNOB_IP\nRange= -90 90 Step= 15\n");
    write_level_file("MainMenu", "PreCreate.txt", "[POS_IPS]\nMenu.txt Knob 1\nEND\n");
    // Attaches the range to the sound knob's part and to no other.
    kt_test::write_file(menus_dir + "/OptionsMenu.Menu",
                        kt_test::menu_text::settings(
                            "[SET_POSIP_TO_ACTOR] Name= range File= Menu.txt Knob Part= SOUNDVOLUME\n", "range"));
    // Starting values that no expectation below accepts, so a frame that was not reached shows up
    // as a failure.
    float sound_at_start = -1, music_at_start = -1, angle_at_start = 0;
    float sound_volume_after = -1, music_volume_after = -1, value_after = -1;
    // Kept outside the callback because the centre found in frame 2 is needed again in frames 3, 5
    // and 8.
    int x = 0, y = 0;
    SOUND_MNGR* sound = SOUND_MNGR::get_instance();
    play(12, [&](int frame) {
        auto* options = dynamic_cast<MENU_MNGR::OPTIONSMENU*>(current());
        if (!options) return;
        HWND w = game->get_hwnd();
        MENU_MNGR::ROTKNOB* knob = options->get_sound_knob();
        // Each step has its own frame, with the cursor placed before the button goes down and gaps
        // around the turn, so the game handles position, press, movement and release one after
        // another.
        switch (frame) {
        case 2:
            sound_at_start = knob->get_value();
            music_at_start = options->get_music_knob()->get_value();
            angle_at_start = knob->get_angle();
            // Grab the knob right of its centre...
            ASSERT_TRUE(window_point(w, knob->get_object(), &x, &y));
            platform::warp_cursor(w, x + 15, y);
            break;
        case 3: platform::inject_mouse_button(w, 1, true, x + 15, y); break;
        // ... and turn it a quarter back, to above its centre.
        case 5: platform::warp_cursor(w, x, y - 15); break;
        case 8: platform::inject_mouse_button(w, 1, false, x, y - 15); break;
        case 10:
            value_after = knob->get_value();
            sound_volume_after = sound->get_sound_volume();
            music_volume_after = sound->get_music_volume();
            break;
        default: break;
        }
    });
    EXPECT_FLOAT_EQ(sound_at_start, 0.4f);
    EXPECT_FLOAT_EQ(music_at_start, 0.7f);
    // 0.4 of the 180 degrees from -90 to 90 is 72, and -90 + 72 = -18.
    EXPECT_FLOAT_EQ(angle_at_start, -18.0f) << "its range from its interpolator";
    // -18 - 90 degrees, held at the -90 end.
    EXPECT_FLOAT_EQ(value_after, 0.0f);
    EXPECT_FLOAT_EQ(sound_volume_after, 0.0f);
    EXPECT_FLOAT_EQ(music_volume_after, 70.0f) << "a knob without range stays";
}

}  // namespace

namespace {

using kt_test::GAME_MENUS_RUN;

// With one set configured, the untouched selectors ask for positions 0 and 1. Position 0 finds
// "Only"; position 1 has no set, so the jeep gets the game's default.
TEST_F(GAME_MENUS_RUN, a_position_beyond_the_configured_input_sets_gives_that_player_the_default_set)
{
    use_fake_device();
    // Written before the run starts, so the game finds this single set when it loads its
    // configuration.
    kt_test::write_file(folder + "/Game.cfg",
                        "[INPUTSET] Name= Only A= UP B= DOWN C= LEFT D= RIGHT E= SPACE F= X G= Y H= Z\n");
    MENU_PLAYER player = play_inputs({"New", "Easy", "Ok"});
    // The sets are handed out on the way out of the steer menu, so without that path the checks
    // below would say nothing.
    ASSERT_EQ(player.seen, (std::vector<std::string>{"StartMenu", "SteerMenu", "left"}));
    PLAYER* p = PLAYER::get_instance();
    EXPECT_STREQ(p->get_score1()->get_inputset()->get_id()->c_str(), "Only");
    // Compares the pointers: it must be the default set itself, not another one with the same
    // name.
    EXPECT_EQ(p->get_score2()->get_inputset(), game->get_default_inputset());
}

}  // namespace
