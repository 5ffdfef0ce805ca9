// The demo tree's menus in the game, in this process on OpenGL under the
// private Xvfb: the main menu shows its six buttons (Continue greyed without a
// saved game), and New, a difficulty and Ok, clicked as a player clicks them,
// start the first campaign level "Desert00" with the difficulty in force and a
// log that stays clean; the menus fly in and out, and the options menu's knobs
// turn and set the volumes.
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
#include "platform/d3dx_math.h"
#include "platform/image_codec.h"
#include "platform/system_window.h"
#include "effects/sound_manager.h"
#include "shell/cockpit.h"
#include "shell/menu_posips.h"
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
        kt_test::install_tree(demo_tree(), folder, [this](const std::string& name) { return data_folder(name); });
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

// The main menu flies in as it opens: a few frames in, "New" is still far to
// the left of its place, not ready to be clicked, and its place shows none of
// its label; then it rests exactly where the scene puts it, lit; Escape (the
// quit menu asked for) flies it out to the left again, disabled.
TEST_F(GAME_LOCK_DemoMenus, TheMainMenuFliesInSettlesWhereItsSceneHasItAndFliesOutOnClosing)
{
    struct SEEN {
        int x = -1, y = -1;
        int state = -1;
        bool ready = false;
        D3DXVECTOR3 view{0, 0, 0};  // in the camera's frame
    };
    SEEN flying, resting, leaving;
    int opened = -1;
    auto note = [&](SEEN* s) {
        MENU_MNGR::MENU* menu = current();
        ASSERT_NE(menu, nullptr);
        MENU_MNGR::BUTTON* b = menu->get_button(menu->find_collection("New"));
        ASSERT_NE(b, nullptr);
        s->state = b->get_state();
        s->ready = menu->is_button_ready(b) != FALSE;
        window_point(game->get_hwnd(), b->get_object(), &s->x, &s->y);
        const D3DXMATRIX* w = b->get_object()->get_world_matrix();
        const D3DXVECTOR3 at(w->_41, w->_42, w->_43);
        D3DXVec3TransformCoord(&s->view, &at, D3D_RENDERER::get_instance()->get_camera()->get_view());
    };
    const std::string flying_shot = folder + "/flying.png", resting_shot = folder + "/resting.png";
    play(70, [&](int frame) {
        if (opened < 0 && current()) opened = frame;
        if (frame == 5) note(&flying);
        if (frame == 40) {
            note(&resting);
            platform::inject_key(game->get_hwnd(), VK_ESCAPE, true, false, "\x1b");
            platform::inject_key(game->get_hwnd(), VK_ESCAPE, false, false, nullptr);
        }
        // Escape is handled in frame 41; the menu closes in 0.3 s (18 frames).
        if (frame == 49) note(&leaving);
    }, {{5, flying_shot}, {40, resting_shot}});
    ASSERT_TRUE(opened >= 0 && opened <= 1) << "the main menu opens with its level";
    // Where build_main puts it: the first of the column, 10 units ahead.
    EXPECT_NEAR(resting.view.x, -3.3f, 1e-3f);
    EXPECT_NEAR(resting.view.y, 1.8f, 1e-3f);
    EXPECT_NEAR(resting.view.z, 10.0f, 1e-3f);
    EXPECT_EQ(resting.state, MENU_MNGR::BUTTON::IDLE);
    EXPECT_FALSE(flying.ready) << "not ready while it flies";
    EXPECT_TRUE(resting.ready);
    EXPECT_LT(flying.x, resting.x - 100) << "from the left";
    EXPECT_EQ(leaving.state, MENU_MNGR::BUTTON::DISABLED);
    EXPECT_LT(leaving.x, resting.x - 20) << "out to the left";
    platform::IMAGE in_flight, at_rest;
    ASSERT_TRUE(platform::decode_image_file(flying_shot.c_str(), &in_flight));
    ASSERT_TRUE(platform::decode_image_file(resting_shot.c_str(), &at_rest));
    EXPECT_LT(count_ink(in_flight, resting.x, resting.y, false), 10) << "its place is empty while it flies";
    EXPECT_GT(count_ink(at_rest, resting.x, resting.y, false), 40) << "its label at rest";
    EXPECT_EQ(foreign_log_lines(), NAMES{});
}

// The options menu's knobs show the volumes (both full at the start) at the end
// of their turn; grabbed on the face and dragged round their middle against
// the clock they turn back a quarter (the sound) and a half (the music), and
// the volumes follow, into "Game.ini" when the game ends.
TEST_F(GAME_LOCK_DemoMenus, DraggingTheVolumeKnobsTurnsThemAndSetsTheVolumes)
{
    auto* sound = SOUND_MNGR::get_instance();
    sound->set_sound_volume(100.0f);
    sound->set_music_volume(100.0f);
    MENU_PLAYER open({"Options"});
    int options_at = -1;
    // Each drag: the cursor to the knob's top, down, round to its left (and on
    // to its bottom for the music), up.
    struct DRAG {
        const char* knob;
        int quarters;
        float angle_at_start = 0, angle = 0, value = -1, turned_y_axis_x = 0;
    };
    DRAG drags[] = {{"SOUNDVOLUME", 1}, {"MUSICVOLUME", 2}};
    float sound_after = -1, music_after = -1;
    play(400, [&](int frame) {
        if (!open.done()) {
            open.frame(game->get_hwnd());
            return;
        }
        auto* options = dynamic_cast<MENU_MNGR::OPTIONSMENU*>(current());
        if (!options) return;
        if (options_at < 0) options_at = frame;
        HWND w = game->get_hwnd();
        for (int d = 0; d < 2; d++) {
            DRAG& drag = drags[d];
            MENU_MNGR::ROTKNOB* knob = d == 0 ? options->get_sound_knob() : options->get_music_knob();
            const int t = frame - options_at - 40 - 20 * d;  // after the fly-in
            int x = 0, y = 0;
            if (t < 0 || t > 12 || !window_point(w, knob->get_object(), &x, &y)) continue;
            const int r = 25;
            const int step_x[] = {0, -r, 0}, step_y[] = {-r, 0, r};
            if (t == 0) {
                drag.angle_at_start = knob->get_angle();
                platform::warp_cursor(w, x, y - r);
            }
            if (t == 1) platform::inject_mouse_button(w, 1, true, x, y - r);
            for (int q = 1; q <= drag.quarters; q++) {
                if (t == 1 + 3 * q) platform::warp_cursor(w, x + step_x[q], y + step_y[q]);
            }
            if (t == 10) {
                platform::inject_mouse_button(w, 1, false, x + step_x[drag.quarters], y + step_y[drag.quarters]);
            }
            if (t == 12) {
                drag.angle = knob->get_angle();
                drag.value = knob->get_value();
                drag.turned_y_axis_x = knob->get_object()->get_local_matrix()->_21;
            }
        }
        if (frame == options_at + 90) {
            sound_after = sound->get_sound_volume();
            music_after = sound->get_music_volume();
            level->set_state(LEVEL::QUIT);
        }
    });
    ASSERT_GT(options_at, 0) << "the options menu opened";
    // The demo knobs turn from -135 degrees (silent) to 135 (full).
    for (const DRAG& d : drags) {
        SCOPED_TRACE(d.knob);
        EXPECT_FLOAT_EQ(d.angle_at_start, 135.0f);
        // The grab is taken on the knob's face, nearer the eye than its middle,
        // so a quarter round the middle on the screen turns it about as much.
        EXPECT_NEAR(d.angle, 135.0f - 90.0f * float(d.quarters), 10.0f);
        EXPECT_NEAR(d.value, (d.angle + 135.0f) / 270.0f, 1e-4f);
        // The knob's up axis leans the way it points.
        EXPECT_NEAR(d.turned_y_axis_x, std::sin(d.angle * 3.14159265f / 180.0f), 0.01f);
    }
    // The sound manager keeps whole volumes.
    EXPECT_NEAR(sound_after, 100.0f * drags[0].value, 1.0f);
    EXPECT_NEAR(music_after, 100.0f * drags[1].value, 1.0f);
    // Written when the game ends.
    FILE_INI ini((folder + "/Game.ini").c_str());
    EXPECT_NEAR(ini.get_float("Settings", "SoundVolume", -1.0f), sound_after, 0.01f);
    EXPECT_NEAR(ini.get_float("Settings", "MusicVolume", -1.0f), music_after, 0.01f);
    EXPECT_EQ(foreign_log_lines(), NAMES{});
}

// A highscore table of `rows` records, best first, as the game writes it.
std::string score_table(int rows)
{
    auto add_int = [](std::string* s, int32_t v) { s->append(reinterpret_cast<const char*>(&v), 4); };
    std::string bytes;
    add_int(&bytes, rows);
    for (int i = 0; i < rows; i++) {
        bytes += std::string(1, char('A' + i)) + "CE" + '\0';
        for (int32_t v : {2 * i, 90000 - 7000 * i, 5000, i % 2, 3, 2}) add_int(&bytes, v);
        bytes += std::string(demo_game_config::input_sets()[0].name) + '\0';
        add_int(&bytes, 0);
        const float factors[2] = {1.0f, 1.5f};
        bytes.append(reinterpret_cast<const char*>(factors), sizeof factors);
    }
    return bytes;
}

// The lines of the picture in which the box holds a white pixel.
std::vector<int> white_lines(const platform::IMAGE& image, int x0, int x1, int y0, int y1)
{
    std::vector<int> lines;
    for (int y = std::max(y0, 0); y < std::min(y1, image.height); y++) {
        int n = 0;
        for (int x = std::max(x0, 0); x < std::min(x1, image.width); x++) {
            const kt_test::RGB c = kt_test::image_pixel(image, x, y);
            n += c.r > 215 && c.g > 215 && c.b > 215;
        }
        if (n >= 2) lines.push_back(y);
    }
    return lines;
}

// The highscore table's rows are written at the engine's one text size; the
// demo table stands near the eye, so its digits are some 18 pixels high at
// 1024x768 (twice what they were at the menu's depth) and each row 44 pixels
// below the one before, over a dark pane.
TEST_F(GAME_LOCK_DemoMenus, TheHighscoreTableIsWrittenLargeEnoughToRead)
{
    kt_test::write_file(data_folder("Other") + "/Arial.fon", score_table(10));
    const std::string shot = folder + "/highscores.png";
    int shown_at = -1;
    MENU_PLAYER open({"Highscores"});
    play(300, [&](int frame) {
        open.frame(game->get_hwnd());
        if (shown_at < 0 && open.done() && current() &&
            std::string(current()->get_id()->c_str()) == "HighScoreMenu") {
            shown_at = frame;
        }
        if (frame == 152) level->set_state(LEVEL::QUIT);
    }, {{150, shot}});
    ASSERT_GT(shown_at, 0);
    ASSERT_LE(shown_at, 110) << "the table has flown in and stands at the screenshot";
    platform::IMAGE image;
    ASSERT_TRUE(platform::decode_image_file(shot.c_str(), &image));
    // The score column, right of the middle, from the first row down past the second.
    const std::vector<int> lines = white_lines(image, 700, 830, 130, 250);
    ASSERT_FALSE(lines.empty());
    std::vector<std::vector<int>> bands;
    for (int y : lines) {
        if (bands.empty() || y > bands.back().back() + 3) bands.push_back({});
        bands.back().push_back(y);
    }
    ASSERT_GE(bands.size(), 2u);
    const int first_high = bands[0].back() - bands[0].front() + 1;
    EXPECT_GE(first_high, 14) << "the first row's digits";
    EXPECT_LE(first_high, 30);
    EXPECT_NEAR(bands[1].front() - bands[0].front(), 44, 6) << "the row spacing";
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
            // Nor while their carriers fly them in (turning them on the way).
            for (const char* carrier : {"Rotator_Heli_Fly", "Rotator_Jeep_Fly"}) {
                OBJ_COLLECTION* c = m->find_collection(carrier);
                POS_INTERPOLATOR::POS_IP_BASE* ip = c && c->get_posip() ? *c->get_posip() : nullptr;
                if (!ip || ip->get_type() != LEVEL::MEXPLODE_IP::TYPE ||
                    static_cast<LEVEL::MEXPLODE_IP*>(ip)->get_state() != LEVEL::MBUTTON_EXPLODE_IP::AT_REST) {
                    return;
                }
            }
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
