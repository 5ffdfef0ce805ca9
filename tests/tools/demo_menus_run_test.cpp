// The demo tree's menus in the game, in this process on OpenGL under the
// private Xvfb: the main menu shows its six buttons (Continue greyed without a
// saved game), and New, a difficulty and Ok, clicked as a player clicks them,
// start the first campaign level "Desert00" with the difficulty in force and a
// log that stays clean.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "demo_data.h"
#include "demo_tree_once.h"
#include "game_config.h"
#include "foundation/file_ini.h"
#include "foundation/log_file.h"
#include "graphics/obj_simple.h"
#include "platform/image_codec.h"
#include "shell/cockpit.h"
#include "support/pixel_check.h"
#include "world/game_menus_fixture.h"

namespace {

namespace fs = std::filesystem;
using NAMES = std::vector<std::string>;

using kt_test::demo_tree;

// The game in a copy of the demo tree: its "Game.ini" (windowed, past the first
// start), "Game.cfg" and the data under the game's data root.
class GAME_LOCK_DemoMenus : public kt_test::GAME_MENUS_RUN {
protected:
    void SetUp() override
    {
        // The plain game run, without the menu fixture's own menus.
        GAME_RUN::SetUp();
        const std::string tree = demo_tree();
        fs::copy_file(tree + "/Game.ini", folder + "/Game.ini", fs::copy_options::overwrite_existing);
        fs::copy_file(tree + "/Game.cfg", folder + "/Game.cfg", fs::copy_options::overwrite_existing);
        FILE_INI ini((folder + "/Game.ini").c_str());
        ini.write_string("StartUp", "FirstStart", "No");
        ini.write_string("Grafics", "Windowed", "Yes");
        for (const fs::directory_entry& e : fs::directory_iterator(tree + "/Data")) {
            const std::string to = data_folder(e.path().filename().string());
            fs::copy(e.path(), to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        }
        fs::create_directories(folder + "/Data");
    }

    // The lines of the log that are not the test mode's own.
    NAMES foreign_log_lines() const
    {
        NAMES out;
        for (const std::string& line : log_lines()) {
            if (line.rfind("test mode:", 0) != 0) out.push_back(line);
        }
        return out;
    }
};

// Pixels of the label's ink (bright or greyed) in a box round the button's middle.
int count_ink(const platform::IMAGE& image, int cx, int cy, bool dim)
{
    return kt_test::count_label_ink(image, cx, cy, 60, 10, dim);
}

TEST_F(GAME_LOCK_DemoMenus, MainMenuShowsItsButtonsWithContinueGreyedWithoutASavedGame)
{
    const std::string shot = folder + "/main_menu.png";
    struct SEEN {
        const char* name;
        int x = -1, y = -1;
        int state = -1;
    };
    std::vector<SEEN> buttons = {{"New"}, {"Continue"}, {"Options"}, {"Highscores"}, {"Credits"}, {"Exit"}};
    play(40, [&](int frame) {
        if (frame != 30) return;
        MENU_MNGR::MENU* menu = current();
        ASSERT_NE(menu, nullptr);
        for (SEEN& b : buttons) {
            MENU_MNGR::BUTTON* button = menu->get_button(menu->find_collection(b.name));
            ASSERT_NE(button, nullptr) << b.name;
            b.state = button->get_state();
            window_point(game->get_hwnd(), button->get_object(), &b.x, &b.y);
        }
    }, {{32, shot}});
    platform::IMAGE image;
    ASSERT_TRUE(platform::decode_image_file(shot.c_str(), &image));
    int last_y = -1;
    for (const SEEN& b : buttons) {
        SCOPED_TRACE(b.name);
        const bool greyed = std::string(b.name) == "Continue";
        EXPECT_EQ(b.state == MENU_MNGR::BUTTON::DISABLED, greyed);
        ASSERT_TRUE(b.x > 0 && b.x < image.width && b.y > 0 && b.y < image.height) << b.x << "," << b.y;
        EXPECT_GT(b.y, last_y + 30) << "one below the other, apart";
        last_y = b.y;
        EXPECT_GT(count_ink(image, b.x, b.y, greyed), 40) << "its label in its ink";
        EXPECT_LT(count_ink(image, b.x, b.y, !greyed), 10) << "not in the other ink";
    }
    EXPECT_EQ(foreign_log_lines(), NAMES{});
}

TEST_F(GAME_LOCK_DemoMenus, NewHardAndOkStartDesert00WithTheHardDifficulty)
{
    std::string reached;
    MENU_PLAYER player = play_inputs({"New", "Hard", "Ok"}, 1500, [&](int) {
        if (level->get_state() == LEVEL::RUNNING && reached.empty() && game->get_level_name() &&
            std::string(game->get_level_name()) != "MainMenu") {
            reached = game->get_level_name();
        }
    });
    EXPECT_EQ(player.seen, (NAMES{"StartMenu", "SteerMenu", "left"}));
    EXPECT_EQ(player.left_level, "Desert00");
    EXPECT_EQ(reached, "Desert00") << "the level runs";
    EXPECT_FLOAT_EQ(enemy_hp_factor, MENU_MNGR::STARTMENU::DIFFICULTIES[MENU_MNGR::STARTMENU::HARD].hp_factor);
    EXPECT_EQ(foreign_log_lines(), NAMES{});
}

// Desert00 played to its end from a new game: the results menu opens over it,
// and its Continue leads on to the next level.
TEST_F(GAME_LOCK_DemoMenus, Desert00EndsInTheResultsMenuWhoseContinueLeadsToTheNextLevel)
{
    // Some 45 seconds of play: on the recording device, not drawn.
    use_fake_device();
    MENU_PLAYER start({"New", "Normal", "Ok"});
    std::unique_ptr<MENU_PLAYER> results;
    int results_frame = -1, left_frame = -1;
    play(6000, [&](int frame) {
        if (!start.done()) {
            start.frame(game->get_hwnd());
            return;
        }
        if (!results && current() && std::string(current()->get_id()->c_str()) == "ResultsMenu") {
            results = std::make_unique<MENU_PLAYER>(std::vector<std::string>{"Continue"});
            results_frame = frame;
        }
        if (results && !results->done()) results->frame(game->get_hwnd());
        if (results && results->done() && left_frame < 0) left_frame = frame;
        // The next level has started: enough.
        if (left_frame > 0 && level->get_state() == LEVEL::RUNNING && frame > left_frame + 2) {
            level->set_state(LEVEL::QUIT);
        }
    });
    EXPECT_EQ(start.seen, (NAMES{"StartMenu", "SteerMenu", "left"}));
    ASSERT_GT(results_frame, 0) << "the results menu opened";
    ASSERT_TRUE(results);
    EXPECT_EQ(results->seen, NAMES{"left"});
    EXPECT_EQ(results->left_level, "Desert01");
    EXPECT_EQ(foreign_log_lines(), NAMES{});
}

// The steer menu's drums show the input set of their position: two turns of the
// helicopter's drum bring the third set's face to the eye, and Ok hands player
// 1 that set, whose icon the cockpit shows in its corner. Turning the jeep's drum onto the helicopter's set, or onto the
// fourth set that shares the first one's mouse, is refused: Ok greyed, the
// helicopter's invalid marker shown.
TEST_F(GAME_LOCK_DemoMenus, SteerDrumsShowTheSetOfTheirPositionAndOkHandsItToThePlayer)
{
    // The face of the drum that looks at the eye, while the steer menu is open.
    auto facing = [](const char* drum) -> std::string {
        MENU_MNGR::MENU* menu = current();
        CAMERA* camera = D3D_RENDERER::get_instance()->get_camera();
        OBJ_COLLECTION* rotator = menu ? menu->find_collection(drum) : nullptr;
        if (!rotator || !camera) return "";
        const D3DXMATRIX* eye = camera->get_world_matrix();
        for (int k = 0; k < 4; k++) {
            const std::string face = "Face" + std::to_string(k);
            OBJ_SIMPLE* s = rotator->find_simple(face.c_str());
            const D3DXMATRIX* w = s ? s->get_world_matrix() : nullptr;
            if (w && w->_31 * eye->_31 + w->_32 * eye->_32 + w->_33 * eye->_33 > 0.95f) return face;
        }
        return "none";
    };
    struct OPEN {
        std::string heli, jeep;
        BOOL ok_enabled = FALSE, heli_invalid_shown = FALSE;
    };
    std::vector<OPEN> seen_open;
    std::string shown_icon[2];
    MENU_PLAYER player = play_inputs(
        {"New", "Easy", "=Back_Jeep", "=Back_Jeep", "=Forward_Heli", "=Forward_Heli", "=Forward_Jeep", "Ok"}, 2400,
        [&](int) {
            // In the level, the cockpit's corners show the icon of each player's set.
            COCKPIT::CP* cp = COCKPIT::get_instance()->get_cp();
            if (level->get_state() == LEVEL::RUNNING && cp && game->get_level_name() &&
                std::string(game->get_level_name()) == "Desert00") {
                for (int p = 0; p < 2; p++) {
                    OBJ_COLLECTION* corner = cp->find_collection(p == 0 ? "Continue_Heli" : "Continue_JB");
                    shown_icon[p] = "none";
                    for (int k = 0; corner && k < 4; k++) {
                        OBJ_SIMPLE* icon = corner->find_simple(("Steer_" + std::to_string(k)).c_str());
                        if (icon && icon->is_visible()) shown_icon[p] = icon->get_id()->c_str();
                    }
                }
            }
            MENU_MNGR::MENU* m = current();
            if (!m || std::string(m->get_id()->c_str()) != "SteerMenu" || m->is_closing()) return;
            auto* steer = static_cast<MENU_MNGR::STEERMENU*>(m);
            if (!steer->get_heli_selector()->is_idle() || !steer->get_jeep_selector()->is_idle()) return;
            OPEN now;
            now.heli = facing("Rotator_Heli");
            now.jeep = facing("Rotator_Jeep");
            now.ok_enabled = steer->find_button("Ok")->get_state() != MENU_MNGR::BUTTON::DISABLED;
            // The drum that turned shows its valid marker, the other its invalid one.
            OBJ_COLLECTION* invalid = m->find_collection("Rotator_Heli_invalid");
            now.heli_invalid_shown = invalid && invalid->is_visible();
            if (seen_open.empty() || seen_open.back().heli != now.heli || seen_open.back().jeep != now.jeep) {
                seen_open.push_back(now);
            }
        });
    EXPECT_EQ(player.seen.back(), "left");
    EXPECT_EQ(player.left_level, "Desert00");
    // Jeep 1 -> 0 (the helicopter's own set), -> 3 (the mouse beside the first
    // set); the helicopter 0 -> 1 -> 2; the jeep back to 0.
    const struct {
        const char* heli;
        const char* jeep;
        bool ok;
    } want[] = {{"Face0", "Face1", true},  {"Face0", "Face0", false}, {"Face0", "Face3", false},
                {"Face1", "Face3", true},  {"Face2", "Face3", true},  {"Face2", "Face0", true}};
    ASSERT_EQ(seen_open.size(), std::size(want));
    for (size_t i = 0; i < seen_open.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen_open[i].heli, want[i].heli);
        EXPECT_EQ(seen_open[i].jeep, want[i].jeep);
        EXPECT_EQ(seen_open[i].ok_enabled != FALSE, want[i].ok);
        EXPECT_EQ(seen_open[i].heli_invalid_shown != FALSE, !want[i].ok);
    }
    KTINPUT_HANDLER::SET* one = PLAYER::get_instance()->get_score1()->get_inputset();
    KTINPUT_HANDLER::SET* two = PLAYER::get_instance()->get_score2()->get_inputset();
    ASSERT_TRUE(one && two);
    EXPECT_STREQ(one->get_id()->c_str(), demo_game_config::input_sets()[2].name);
    EXPECT_STREQ(two->get_id()->c_str(), demo_game_config::input_sets()[0].name);
    EXPECT_EQ(shown_icon[0], "Steer_2");
    EXPECT_EQ(shown_icon[1], "Steer_0");
    EXPECT_EQ(foreign_log_lines(), NAMES{});
}

}  // namespace
