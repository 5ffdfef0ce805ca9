// The demo tree's test overlay (kt_demo_data --test) in the game, in this
// process on OpenGL under the private Xvfb: the replay variant of "Desert00"
// replays its two recordings and ends in its results with the numbers its
// design gives by hand, "TestLost" loses both players into the game-over
// results, and the button manifest's pixels lie on the buttons they name at
// both resolutions.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "demo_tree_once.h"
#include "foundation/file_ini.h"
#include "test_overlay.h"
#include "world/game_menus_fixture.h"

namespace {

using NAMES = std::vector<std::string>;
using SET = KTINPUT_HANDLER::SET;

using kt_test::demo_test_tree;

class GAME_LOCK_DemoOverlay : public kt_test::GAME_MENUS_RUN {
protected:
    void SetUp() override
    {
        GAME_RUN::SetUp();
        kt_test::install_tree(demo_test_tree(), folder, [this](const std::string& name) { return data_folder(name); });
        trace_file = folder + "/trace.txt";
    }

    void ini(const char* section, const char* key, const std::string& value)
    {
        FILE_INI file((folder + "/Game.ini").c_str());
        file.write_string(section, key, value.c_str());
    }

    // The trace's lines without their frame numbers, of the kinds given.
    NAMES trace_lines(const NAMES& kinds) const
    {
        NAMES out;
        std::ifstream in(trace_file);
        for (std::string line; std::getline(in, line);) {
            const std::string text = line.substr(line.find(' ') + 1);
            for (const std::string& k : kinds) {
                if (text.rfind(k, 0) == 0) out.push_back(text);
            }
        }
        return out;
    }
    // The frame of the first trace line that is `text`; -1 without one.
    int trace_frame(const std::string& text) const
    {
        std::ifstream in(trace_file);
        for (std::string line; std::getline(in, line);) {
            const size_t cut = line.find(' ');
            if (line.substr(cut + 1) == text) return std::stoi(line.substr(0, cut));
        }
        return -1;
    }
};

// Desert00's variant: player 2 (the boat) fires from 1.6 s to 2.4 s and so
// kills the target before it; player 1 fires from 2.6 s to 3.3 s and 3.6 s to
// 4.3 s and kills the two before it; the results open at 9 s.
TEST_F(GAME_LOCK_DemoOverlay, Desert00VariantReplaysItsRecordingsIntoTheDesignedResults)
{
    ini("Settings", "StartLevel", "Desert00");
    use_fake_device();
    // Frame (at 1/60 s) and whether each player's fire is held then.
    struct HELD {
        int frame;
        bool heli_fire, jeep_boat_fire, heli_back;
    };
    const std::vector<HELD> meant = {
        {90, false, false, false},  {110, false, true, false}, {150, false, false, false},
        {165, true, false, false},  {190, true, false, false}, {205, false, false, false},
        {225, true, false, false},  {270, false, false, false}, {300, false, false, true},
        {320, false, false, false},
    };
    std::vector<HELD> seen;
    float heli_hp = -1.0f, boat_hp = -1.0f;  // just before the results
    play(700, [&](int frame) {
        if (frame == 530) {
            PLAYER* p = PLAYER::get_instance();
            if (p->get_heli()) heli_hp = p->get_heli()->get_hp();
            if (p->get_boat()) boat_hp = p->get_boat()->get_hp();
        }
        for (const HELD& h : meant) {
            if (h.frame != frame) continue;
            PLAYER* p = PLAYER::get_instance();
            seen.push_back({frame, p->get_score1()->get_inputset()->is_active(SET::FIRE) != FALSE,
                            p->get_score2()->get_inputset()->is_active(SET::FIRE) != FALSE,
                            p->get_score1()->get_inputset()->is_active(SET::DOWN) != FALSE});
        }
    });
    ASSERT_EQ(seen.size(), meant.size());
    for (size_t i = 0; i < meant.size(); ++i) {
        SCOPED_TRACE(meant[i].frame);
        EXPECT_EQ(seen[i].heli_fire, meant[i].heli_fire);
        EXPECT_EQ(seen[i].jeep_boat_fire, meant[i].jeep_boat_fire);
        EXPECT_EQ(seen[i].heli_back, meant[i].heli_back);
    }
    // Nothing fired back, nothing was touched: the vehicles' 100 hit points.
    EXPECT_FLOAT_EQ(heli_hp, 100.0f);
    EXPECT_FLOAT_EQ(boat_hp, 100.0f);
    const int results = trace_frame("menu ResultsMenu");
    EXPECT_GE(results, 535);
    EXPECT_LE(results, 550);
    EXPECT_EQ(trace_lines({"results row", "record banked", "message box"}),
              (NAMES{"results row JBResult0 counted: Tank, 1 kills, 250 points",
                     "results row HeliResult0 counted: Tank, 2 kills, 500 points",
                     "record banked: helicopter, score 500, rank score 0, lives 5, continues 0",
                     "record banked: jeep and boat, score 250, rank score 0, lives 5, continues 0"}));
    // The saves hold the banked records.
    const struct {
        const char* file;
        int score, tanks;
    } saves[] = {{"/Data/Heli.sav", 500, 2}, {"/Data/JB.sav", 250, 1}};
    for (const auto& s : saves) {
        SCOPED_TRACE(s.file);
        PLAYER::SCORE record;
        ASSERT_TRUE(record.load((folder + s.file).c_str()));
        EXPECT_EQ(record.get_score(), s.score);
        EXPECT_EQ(record.get_lives(), 5);
        EXPECT_EQ(record.get_continues(), 0);
        PLAYER::SCORE::COUNTED_ITEM* tank = record.find_item("Tank");
        ASSERT_NE(tank, nullptr);
        EXPECT_EQ(tank->count_total, s.tanks);
        EXPECT_EQ(record.get_items()->get_count(), 1);
    }
}

// Each vehicle of TestLost is hurt past its hit points 0.5 s after it spawns:
// five lives each, then both out, and the game-over results 5 s later with
// only "MainMenu" to press.
TEST_F(GAME_LOCK_DemoOverlay, TestLostLosesBothPlayersIntoTheGameOverResults)
{
    ini("Settings", "StartLevel", "TestLost");
    use_fake_device();
    int over_frame = -1;
    int continue_state = -1, main_menu_state = -1;
    play(1200, [&](int frame) {
        if (over_frame < 0 && PLAYER::get_instance()->is_game_over()) over_frame = frame;
        MENU_MNGR::MENU* m = current();
        if (frame == 1190 && m) {
            continue_state = m->get_button(m->find_collection("Continue"))->get_state();
            main_menu_state = m->get_button(m->find_collection("MainMenu"))->get_state();
        }
    });
    // Deaths at 0.5 s and every 2.5 s after: out after the fifth, about 12.5 s in.
    EXPECT_GE(over_frame, 700);
    EXPECT_LE(over_frame, 800);
    const int results = trace_frame("menu ResultsMenu");
    EXPECT_GE(results, over_frame + 295);
    EXPECT_LE(results, over_frame + 310);
    EXPECT_EQ(continue_state, MENU_MNGR::BUTTON::DISABLED);
    EXPECT_NE(main_menu_state, MENU_MNGR::BUTTON::DISABLED);
    EXPECT_EQ(trace_lines({"results row", "message box"}), NAMES{});
    const NAMES banked = trace_lines({"record banked"});
    EXPECT_EQ(banked, (NAMES{"record banked: helicopter, score 0, rank score 0, lives 0, continues 0",
                             "record banked: jeep and boat, score 0, rank score 0, lives 0, continues 0"}));
}

// The manifest at each resolution: the cursor moved to a button's pixel makes
// that button (and only it) hovered, a click there opens the next menu, and
// every pixel of an open menu is where the game's camera shows its object.
// The windowed game's client is 1024 x 768; 800 x 600 is asked for full
// screen, which the private display (without that mode) gives as a smaller
// back buffer in a window the size of its screen: a pixel there is the
// manifest's scaled by the client's size, as on any client of 4:3.
class GAME_LOCK_DemoOverlayManifest : public GAME_LOCK_DemoOverlay,
                                      public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(GAME_LOCK_DemoOverlayManifest, ItsPixelsHoverAndClickTheButtonsTheyName)
{
    const int width = GetParam().first, height = GetParam().second;
    ini("Grafics", "Windowed", width == 1024 ? "Yes" : "No");
    ini("Grafics", "Xres", std::to_string(width));
    ini("Grafics", "Yres", std::to_string(height));
    ini("Settings", "StartLevel", "MainMenu");
    std::string text, why;
    {
        std::ifstream in(demo_test_tree() + "/Test/Buttons.txt");
        std::stringstream all;
        all << in.rdbuf();
        text = all.str();
    }
    std::vector<demo_test_overlay::BUTTON_POINT> points;
    ASSERT_TRUE(demo_test_overlay::read_button_manifest(text, &points, &why)) << why;
    std::map<std::string, demo_test_overlay::BUTTON_POINT> at;  // "Menu Object" at this resolution
    std::map<std::string, int> per_menu;
    for (const auto& p : points) {
        if (p.width != width || p.height != height) continue;
        at[p.menu + " " + p.object] = p;
        ++per_menu[p.menu];
    }
    // Every menu's clickable objects: six main buttons, the start menu's four,
    // the steer menu's two arrow keys a drum and Ok and Back, ...
    EXPECT_EQ(per_menu, (std::map<std::string, int>{{"MainMenu", 6}, {"StartMenu", 4}, {"SteerMenu", 6},
                                                    {"OptionsMenu", 3}, {"PauseMenu", 4}, {"QuitMenu", 2},
                                                    {"ResultsMenu", 2}, {"HighScoreMenu", 1}}));
    ASSERT_TRUE(at.count("MainMenu New") && at.count("MainMenu Exit") && at.count("StartMenu Hard"));

    // The steps, each some frames after the last: hover New, hover Exit, click New, hover Hard.
    struct STEP {
        const char* point;
        bool click;
    };
    const std::vector<STEP> steps = {{"MainMenu New", false}, {"MainMenu Exit", false}, {"MainMenu New", true},
                                     {"StartMenu Hard", false}};
    size_t next = 0;
    int opened = -1, acted = -1;
    std::string open_name;
    NAMES hovered;  // after each step: the hovered buttons of the current menu
    NAMES far;      // manifest pixels more than a pixel off the game's own projection
    int back_buffer[2] = {0, 0};
    RECT client{0, 0, 0, 0};
    auto to_client = [&](const demo_test_overlay::BUTTON_POINT& p) {
        return POINT{LONG(p.x * client.right / p.width), LONG(p.y * client.bottom / p.height)};
    };
    std::set<std::string> looked_at;
    play(900, [&](int frame) {
        back_buffer[0] = D3D_RENDERER::get_instance()->get_width();
        back_buffer[1] = D3D_RENDERER::get_instance()->get_height();
        platform::get_client_rect(game->get_hwnd(), &client);
        const long slack = 1 + client.right / width;
        MENU_MNGR::MENU* m = current();
        const std::string name = m ? m->get_id()->c_str() : "none";
        if (name != open_name) {
            open_name = name;
            opened = frame;
        }
        if (next >= steps.size() || !m || m->is_closing()) return;
        const auto& p = at[steps[next].point];
        if (acted < 0) {
            // Menus fly in for up to half a second: a script waits 60 frames.
            if (frame < opened + 60 || p.menu != name) return;
            // Where the game's camera shows each object of the open menu, once,
            // before the script hovers any of it: a hovered button presses in,
            // towards the eye, off its resting pixel.
            const bool first_look = looked_at.insert(name).second;
            for (const auto& [key, q] : at) {
                if (!first_look || q.menu != name) continue;
                int x = -1, y = -1;
                OBJ_COLLECTION* c = m->find_collection(q.object.c_str());
                const POINT meant = to_client(q);
                if (!c || !window_point(game->get_hwnd(), c, &x, &y) || std::abs(x - meant.x) > slack ||
                    std::abs(y - meant.y) > slack) {
                    far.push_back(key + " at " + std::to_string(x) + "," + std::to_string(y));
                }
            }
            const POINT c = to_client(p);
            POINT screen = c;
            platform::client_to_screen(game->get_hwnd(), &screen);
            platform::set_cursor_pos(screen.x, screen.y);
            platform::inject_mouse_move(game->get_hwnd(), c.x, c.y);
            acted = frame;
            return;
        }
        // A click: pressed once the button is hovered, released two frames later.
        if (steps[next].click && (frame == acted + 3 || frame == acted + 5)) {
            platform::inject_mouse_button(game->get_hwnd(), 1, frame == acted + 3, to_client(p).x, to_client(p).y);
        }
        if (frame < acted + 10) return;
        // The clicked menu closes in its own time.
        if (steps[next].click && name == p.menu && frame < acted + 120) return;
        if (!steps[next].click) {
            std::string seen = name + ":";
            for (const auto& [key, q] : at) {
                MENU_MNGR::BUTTON* b = q.menu == name ? m->get_button(m->find_collection(q.object.c_str())) : nullptr;
                if (b && b->get_state() == MENU_MNGR::BUTTON::HOVERED) seen += " " + q.object;
            }
            hovered.push_back(seen);
        } else {
            hovered.push_back("clicked, now " + name);
        }
        ++next;
        acted = -1;
        if (next == steps.size()) level->set_state(LEVEL::QUIT);
    });
    // The back buffer is the display mode nearest the one asked for.
    EXPECT_EQ(back_buffer[0] * 3, back_buffer[1] * 4);
    EXPECT_EQ(hovered, (NAMES{"MainMenu: New", "MainMenu: Exit", "clicked, now StartMenu", "StartMenu: Hard"}));
    EXPECT_EQ(far, NAMES{});
}

INSTANTIATE_TEST_SUITE_P(GAME_LOCK_BothResolutions, GAME_LOCK_DemoOverlayManifest,
                         ::testing::Values(std::make_pair(1024, 768), std::make_pair(800, 600)),
                         [](const auto& info) {
                             return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

}  // namespace
