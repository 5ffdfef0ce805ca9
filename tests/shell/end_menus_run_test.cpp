// The end of a level and of a game as the player meets them, in the whole
// game on OpenGL under the private Xvfb: the results menu counts and its
// "Continue", clicked with the mouse, leads into the next level with both
// saves written; after a game over its "MainMenu" leads to the highscores,
// where the two typed names and "Ok" write the table, best first.
//
// Every game run of the suite shares the data root below the build's test
// folder: these runs take the game lock, write their own files into the
// shared folders and take only those away again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "actors/player.h"
#include "platform/system_window.h"
#include "shell/highscore_menu.h"
#include "shell/menu_manager.h"
#include "shell/results_menu.h"
#include "support/font_files.h"
#include "world/game_run_fixture.h"

namespace {

using kt_test::GAME_RUN;

std::string matrix(float x, float y, float z)
{
    char m[160];
    std::snprintf(m, sizeof m, "Matrix= 1 0 0 0\nMatrix= 0 1 0 0\nMatrix= 0 0 1 0\nMatrix= %g %g %g 1\n", x, y, z);
    return m;
}
std::string group(const std::string& id, const std::string& body, float z = 0)
{
    return "[OBJ_COLLECTION]\nId= " + id + "\n" + matrix(0, 0, z) + "Interpolator= NO_IP\n" + body + "[END]\n";
}
std::string marker(const std::string& id, float x, float y) { return "[MARKER]\nId= " + id + "\n" + matrix(x, y, 10); }
// A box in the middle of the view: the menus stand in the camera's own space.
std::string face(const char* id = "Face", float z = 10)
{
    return std::string("[OBJ_SIMPLE]\nId= ") + id + "\nMeshID= EndBox.MSH\n" + matrix(0, 0, z) +
           "Shadow= 0\nRenderstates= 5 6 Yes Yes No No\nInterpolator= NO_IP\nRenderPri= 0 0\nEnvMap= NoEnvMap\n";
}

class GAME_LOCK_END_MENUS_RUN : public GAME_RUN {
protected:
    void SetUp() override
    {
        GAME_RUN::SetUp();
        write_settings("[Settings]\nStartLevel=Desert00\n");
        const std::string command = std::string("\"") + KT_MESH_TOOL + "\" box \"" + own("Meshes", "EndBox.MSH") +
                                    "\" --size 2 2 2 --texture white.bmp >/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
        ASSERT_TRUE(kt_font::write_cell_texture(own("Tex", "EndFont.tga").c_str(), 64, 64, 4, 4));
        kt_font::FONT_FILE font;
        font.texture = "EndFont.tga";
        ASSERT_TRUE(kt_font::write_font_file(own("Other", "Font1.fon").c_str(), font));
        other = data_root() + "/Other";
        kt_test::write_file(own("DynE", "Tank.dsc"), "[*OBJECTS*]\n" + group("Tank", face("Body", 0)));
        const std::string menus = data_root() + "/Menus";
        for (const char* name : {"ResultsMenu.dsc", "ResultsMenu.Menu", "HighScoreMenu.dsc", "HighScoreMenu.Menu"}) {
            own("Menus", name);
        }
        // Both buttons over each other: "Continue" wins a click while enabled.
        const std::string row = marker("MARK_Count", -3, 2) + marker("MARK_Score", 3, 2) + marker("MARK_Enemy", 0, 3);
        kt_test::write_file(menus + "/ResultsMenu.dsc",
                            "[*OBJECTS*]\n" + group("Results", group("Continue", face()) + group("MainMenu", face()) +
                                                                   marker("MARK_HELISCORE", -4, 3) +
                                                                   marker("MARK_JBSCORE", 2, 3) +
                                                                   group("HeliResult0", row) + group("JBResult0", row)));
        kt_test::write_file(menus + "/ResultsMenu.Menu",
                            "[SETTINGS]\nOnStart= END\nOnDie= END\nStartDelay= 0.2\nCloseTime= 0.1\n[*END*]\n");
        std::string icons;
        for (int i = 0; i < 10; ++i) {
            icons += group("HeliIcon_" + std::to_string(i), "") + group("JeepIcon_" + std::to_string(i), "");
        }
        kt_test::write_file(menus + "/HighScoreMenu.dsc",
                            "[*OBJECTS*]\n" + group("Highscores", group("Ok", face()) + icons));
        kt_test::write_file(menus + "/HighScoreMenu.Menu",
                            "[SETTINGS]\nOnStart= END\nOnDie= END\nCloseTime= 0.1\nOrigin= -2 2 10\n"
                            "Columns= 0 1 2 3\nSpacing= 0.4\n[*END*]\n");
        own("Other", "Arial.fon");
        std::remove((other + "/Arial.fon").c_str());
    }
    void TearDown() override
    {
        for (PLAYER::SCORE* s : {player->get_score1(), player->get_score2()}) s->reset();
        for (const std::string& file : own_files) std::remove(file.c_str());
        GAME_RUN::TearDown();
    }
    // A file of this test in a folder of the data root, taken away at the end.
    std::string own(const char* folder_name, const char* file)
    {
        const std::string dir = data_root() + "/" + folder_name;
        std::filesystem::create_directories(dir);
        own_files.push_back(dir + "/" + file);
        return own_files.back();
    }
    // Both players in play with kills of this level.
    void score_kills()
    {
        for (PLAYER::SCORE* s : {player->get_score1(), player->get_score2()}) s->set_status(PLAYER::SCORE::PLAYING);
        ID_STRING tank("Tank_1");
        for (int i = 0; i < 3; ++i) player->get_score1()->count_kill(&tank, 100);
        player->get_score2()->count_kill(&tank, 100);
    }
    // A left click in the middle of the window.
    void click()
    {
        HWND w = game->get_hwnd();
        platform::inject_mouse_move(w, 512, 384);
        platform::inject_mouse_button(w, 1, true, 512, 384);
        platform::inject_mouse_button(w, 1, false, 512, 384);
    }
    void type(const std::string& text)
    {
        for (char c : text) {
            const char typed[2] = {c, 0};
            // Enter types its own character, as the control keys do.
            const bool enter = c == '\r';
            platform::inject_key(game->get_hwnd(), enter ? VK_RETURN : c, true, false, enter ? nullptr : typed);
            platform::inject_key(game->get_hwnd(), enter ? VK_RETURN : c, false, false, nullptr);
        }
    }
    MENU_MNGR::MENU* current() { return MENU_MNGR::get_instance()->get_current_menu(); }
    bool is_current(const char* name) { return current() && str_equal(current()->get_id()->c_str(), name); }
    MENU_MNGR::RESULTSMENU* results()
    {
        return static_cast<MENU_MNGR::RESULTSMENU*>(MENU_MNGR::get_instance()->find_menu("ResultsMenu"));
    }

    PLAYER* player = PLAYER::get_instance();
    std::string other;
    std::vector<std::string> own_files;
};

TEST_F(GAME_LOCK_END_MENUS_RUN, the_results_count_and_continue_leads_into_the_next_level_with_both_saves_written)
{
    int counted_at = -1, clicked_at = -1;
    std::vector<std::string> levels;
    play(400, [&](int frame) {
        if (levels.empty() || levels.back() != game->get_level_name()) levels.push_back(game->get_level_name());
        if (frame == 5) {
            score_kills();
            MENU_MNGR::get_instance()->set_menu("ResultsMenu");
        }
        if (counted_at < 0 && is_current("ResultsMenu") && results()->get_phase() == MENU_MNGR::RESULTSMENU::COUNTED) {
            counted_at = frame;
            click();
            clicked_at = frame;
        }
        if (frame > 5 && std::string(game->get_level_name()) == "Desert01" && levels.size() >= 2) {
            level->set_state(LEVEL::QUIT);
        }
    });
    ASSERT_GT(counted_at, 0) << kt_test::read_file(folder + "/LogFile.TxT");
    // The start delay, three kills and their points, one kill and its points.
    EXPECT_GT(counted_at - 5, 30);
    EXPECT_LT(counted_at - 5, 90);
    EXPECT_EQ(levels, (std::vector<std::string>{"Desert00", "Desert01"}));
    EXPECT_TRUE(std::filesystem::exists(folder + "/Data/Heli.sav"));
    EXPECT_TRUE(std::filesystem::exists(folder + "/Data/JB.sav"));
    // The saves hold the banked level: Desert00 finished.
    PLAYER::SCORE heli;
    EXPECT_TRUE(heli.load("Data\\Heli.sav"));
    EXPECT_EQ(heli.get_score(), 300);
    EXPECT_EQ(heli.get_level_index(), 1);
    EXPECT_GE(clicked_at, counted_at);
}

TEST_F(GAME_LOCK_END_MENUS_RUN, a_game_over_leads_through_the_results_and_two_typed_names_to_the_table)
{
    int stage = 0;
    bool left_for_main_menu = false;
    play(1200, [&](int frame) {
        if (frame == 5) {
            score_kills();
            // A kind without a picture file: its row shows the numbers alone.
            ID_STRING truck("Truck");
            player->get_score2()->count_kill(&truck, 50);
            for (PLAYER::SCORE* s : {player->get_score1(), player->get_score2()}) s->set_status(PLAYER::SCORE::OUT);
        }
        // The players' manager opens the results 5 s after the game is over.
        if (stage == 0 && is_current("ResultsMenu") && results()->get_phase() == MENU_MNGR::RESULTSMENU::COUNTED) {
            click();
            stage = 1;
        } else if (stage == 1 && is_current("HighScoreMenu")) {
            auto* hs = static_cast<MENU_MNGR::HIGHSCOREMENU*>(current());
            if (hs->is_ok_settled()) {
                type("ABC\r");
                type("XY\r");
                stage = 2;
            }
        } else if (stage == 2 && is_current("HighScoreMenu") &&
                   static_cast<MENU_MNGR::HIGHSCOREMENU*>(current())->get_edited() == nullptr &&
                   static_cast<MENU_MNGR::HIGHSCOREMENU*>(current())->get_ok_button()->get_state() !=
                       MENU_MNGR::BUTTON::DISABLED) {
            click();
            stage = 3;
        }
        if (stage == 3 && std::string(game->get_level_name()) == "MainMenu") {
            left_for_main_menu = true;
            level->set_state(LEVEL::QUIT);
        }
    });
    ASSERT_EQ(stage, 3) << kt_test::read_file(folder + "/LogFile.TxT");
    EXPECT_TRUE(left_for_main_menu);
    EXPECT_FALSE(std::filesystem::exists(folder + "/Data/Heli.sav"));
    MENU_MNGR::HIGHSCOREMENU::TABLE table;
    ASSERT_TRUE(MENU_MNGR::HIGHSCOREMENU::read_table((other + "/Arial.fon").c_str(), &table))
        << kt_test::read_file(folder + "/LogFile.TxT");
    std::vector<std::pair<int, std::string>> rows;
    for (int i = 0; i < table.get_count(); ++i) rows.emplace_back(table.get(i)->get_score(), table.get(i)->get_initials());
    EXPECT_EQ(rows, (std::vector<std::pair<int, std::string>>{{300, "ABC"}, {150, "XY"}}));
    EXPECT_TRUE(table.get(0)->get_vehicle_flag());
    EXPECT_FALSE(table.get(1)->get_vehicle_flag());
}

}  // namespace
