// The game-flow menus drawn on OpenGL under the private X server, clicked as a
// player clicks them: a new game from the main menu into the first campaign
// level, a saved game continued, and a save that is missing half.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "world/game_menus_fixture.h"
#include "world/recording_events.h"

namespace {

using kt_test::GAME_MENUS_RUN;
using NAMES = std::vector<std::string>;

class GAME_MENUS_SCREEN : public GAME_MENUS_RUN {
protected:
    void SetUp() override
    {
        GAME_MENUS_RUN::SetUp();
        kt_test::register_recording_events();
        // The campaign levels note their start.
        for (const char* name : {"Desert00", "Desert02"}) {
            write_level_file(name, "Level.txt",
                             std::string("[REC] Name= ") + name + "\n[SETTINGS] Start= " + name + " END\n");
        }
    }
};

TEST_F(GAME_MENUS_SCREEN, new_then_normal_then_ok_starts_the_first_campaign_level)
{
    const std::string shot = folder + "/main_menu.png";
    MENU_PLAYER player = play_inputs({"New", "Normal", "Ok"}, 1200, {}, {{2, shot}});
    EXPECT_EQ(player.seen, (NAMES{"StartMenu", "SteerMenu", "left"}));
    EXPECT_EQ(player.left_level, "Desert00");
    EXPECT_EQ(count_calls("start Desert00"), 1) << "the level ran";
    EXPECT_FLOAT_EQ(enemy_hp_factor, 1.0f);
    EXPECT_FLOAT_EQ(enemy_shot_speed_factor, 1.5f);
    EXPECT_TRUE(std::filesystem::exists(shot));
}

TEST_F(GAME_MENUS_SCREEN, continue_with_both_saves_continues_and_without_the_jeep_save_stays_in_the_main_menu)
{
    const struct {
        const char* what;
        bool jeep_save;
        NAMES seen;
        int desert02_starts;
        int lines;
    } cases[] = {{"both saves", true, {"SteerMenu", "left"}, 1, 0},
                 {"no jeep save", false, {"SteerMenu", "MainMenu", "OptionsMenu"}, 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        STAND_IN::clear();
        game->delete_saves();
        write_saves(2);
        if (!c.jeep_save) std::filesystem::remove(folder + "/Data/JB.sav");
        MENU_PLAYER player = play_inputs({"Continue", "Ok", "Options"});
        EXPECT_EQ(player.seen, c.seen);
        EXPECT_EQ(count_calls("start Desert02"), c.desert02_starts);
        EXPECT_EQ(log_lines_with("Data\\JB.sav is missing"), c.lines);
    }
}

}  // namespace
