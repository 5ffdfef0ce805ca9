// The demo levels as a player sees them: the built game started in each level
// of a freshly written tree, 600 frames in its test mode under the private
// Xvfb (drawing on every core, unlike the single-threaded drawing tests), its
// log and two screenshots looked at. In the campaign levels both players join
// as players do, by holding their fire (an input script), so the helicopter,
// the jeep or the boat and their cockpit displays show. The game takes the
// machine's single-instance lock, so the suite's name starts with GAME_LOCK.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "demo_data.h"
#include "demo_tree_once.h"
#include "actors/player.h"
#include "foundation/file_ini.h"
#include "foundation/log_file.h"
#include "platform/image_codec.h"
#include "shell/ktinput_handler.h"
#include "support/process_support.h"
#include "support/test_support.h"
#include "world/game_run_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr int FRAMES = 600;
constexpr int FIRST_SHOT = 30;

struct RGB {
    int r, g, b;
    int sum() const { return r + g + b; }
};

struct SHOT {
    platform::IMAGE image;
    RGB at(int x, int y) const
    {
        const uint32_t p = image.at(x, y);
        return {int((p >> 16) & 255), int((p >> 8) & 255), int(p & 255)};
    }
    // How many pixels of the box (x0..x1, y0..y1, every `step`th) pass.
    int count(int x0, int y0, int x1, int y1, int step, const std::function<bool(RGB)>& pass) const
    {
        int n = 0;
        for (int y = y0; y < y1; y += step) {
            for (int x = x0; x < x1; x += step) n += pass(at(x, y)) ? 1 : 0;
        }
        return n;
    }
    // The darkest pixel of the box.
    int darkest(int x0, int y0, int x1, int y1) const
    {
        int low = 3 * 255;
        for (int y = y0; y < y1; y++) {
            for (int x = x0; x < x1; x++) low = std::min(low, at(x, y).sum());
        }
        return low;
    }
};

bool is_sky(RGB c) { return c.b > c.r + 20 && c.b > 120; }
bool is_sand(RGB c) { return c.r > 140 && c.r > c.b + 30; }
bool is_river(RGB c) { return c.g > c.r + 5 && c.b > c.r; }
// The bright green of a full hit-point bar, the cockpit's and the enemies'.
bool is_full_bar(RGB c) { return c.g > 190 && c.r < 110 && c.b < 110; }

// A box of the screen, x0..x1 by y0..y1.
struct BOX {
    int x0, y0, x1, y1;
    int area() const { return (x1 - x0) * (y1 - y0); }
};

int count_in(const SHOT& shot, BOX b, const std::function<bool(RGB)>& pass)
{
    return shot.count(b.x0, b.y0, b.x1, b.y1, 1, pass);
}

// Where the design puts the players' vehicles on joining, under the campaign's
// camera looking down on the tiles (Desert00's looks up its valley, so its
// helicopter stands lower on the screen), and what tells each from the ground:
// the helicopter's dark olive body (grass is greener, sand and the suburbs'
// stone redder, water bluer), the jeep's black tyres, the boat's red hull.
const BOX HELI_FROM_ABOVE = {470, 380, 555, 495};
const BOX HELI_UP_THE_VALLEY = {470, 550, 555, 690};
const BOX JEEP = {630, 650, 730, 768};
const BOX BOAT_HULL = {640, 690, 720, 768};
bool is_heli_body(RGB c) { return c.sum() < 150 && c.g >= c.r - 3 && c.g <= c.r + 10 && c.b < c.g; }
bool is_tyre(RGB c) { return c.sum() < 80; }
bool is_hull(RGB c) { return c.r > 90 && 2 * c.r > 5 * c.g && 2 * c.r > 5 * c.b; }

// The cockpit in front of the camera, the same at every level: player 1's
// display on the left, player 2's (jeep or boat) on the right.
const BOX HP_BAR[2] = {{40, 70, 280, 97}, {745, 70, 985, 97}};
const BOX SCORE[2] = {{28, 30, 90, 42}, {733, 30, 795, 42}};
// The spare-life stamps (four of the five lives a player starts with), from
// the inner end of each bar outwards: the helicopter's skin, the jeep's.
const BOX LIVES[2] = {{160, 110, 285, 138}, {740, 110, 865, 138}};
// The upgrade icons one below the other: the helicopter's gun and rockets, the
// jeep's or boat's gun.
const BOX UPGRADE_ROW[2][2] = {{{25, 150, 72, 198}, {25, 198, 72, 250}}, {{730, 150, 776, 198}, {730, 198, 776, 250}}};
// The name of each player's input set in the corners below.
const BOX INPUT_SET[2] = {{100, 712, 255, 742}, {778, 712, 910, 742}};
bool is_score_digit(RGB c) { return std::abs(c.r - c.g) < 10 && std::abs(c.g - c.b) < 10 && c.sum() > 400; }
bool is_upgrade_icon(RGB c) { return c.r > 230 && c.g > 170 && c.g < 225 && c.b < 110; }
bool is_label_ink(RGB c) { return c.r > 235 && c.g > 210 && c.b > 140 && c.b < 215; }
bool is_heli_stamp(RGB c) { return c.g >= c.r && c.g <= c.r + 15 && c.b + 10 < c.r && c.sum() >= 100 && c.sum() <= 260; }
bool is_jeep_stamp(RGB c) { return std::abs(c.r - 156) < 25 && std::abs(c.g - 135) < 25 && std::abs(c.b - 94) < 25; }

// Both players in play: their vehicles where they join and their cockpit
// displays (score, hit points, spare lives, upgrades, input set).
void expect_players_in_play(const SHOT& shot, const std::string& what, const BOX& heli, bool water)
{
    // A sixth of its box: a drone or a blast passing over it may hide some.
    EXPECT_GT(count_in(shot, heli, is_heli_body), heli.area() / 6) << what << ": the helicopter";
    if (water) {
        EXPECT_GT(count_in(shot, BOAT_HULL, is_hull), BOAT_HULL.area() / 8) << what << ": the boat";
    } else {
        EXPECT_GT(count_in(shot, JEEP, is_tyre), 120) << what << ": the jeep's tyres";
    }
    for (int p = 0; p < 2; ++p) {
        const std::string who = what + ": player " + std::to_string(p + 1) + "'s ";
        EXPECT_GT(count_in(shot, HP_BAR[p], is_full_bar), HP_BAR[p].area() / 2) << who << "hit-point bar";
        EXPECT_GT(count_in(shot, SCORE[p], is_score_digit), 60) << who << "score";
        EXPECT_GT(count_in(shot, LIVES[p], p == 0 ? is_heli_stamp : is_jeep_stamp), LIVES[p].area() / 2)
            << who << "spare lives";
        EXPECT_GT(count_in(shot, INPUT_SET[p], is_label_ink), 150) << who << "input set";
        EXPECT_GT(count_in(shot, UPGRADE_ROW[p][0], is_upgrade_icon), 150) << who << "first upgrade icon";
        if (p == 0) {
            EXPECT_GT(count_in(shot, UPGRADE_ROW[p][1], is_upgrade_icon), 150) << who << "second upgrade icon";
        } else {
            EXPECT_LT(count_in(shot, UPGRADE_ROW[p][1], is_upgrade_icon), 30) << who << "one upgrade icon only";
        }
    }
}

// No cockpit: in the main menu and the credits.
void expect_no_cockpit(const SHOT& shot, const std::string& what)
{
    for (int p = 0; p < 2; ++p) {
        EXPECT_LT(count_in(shot, HP_BAR[p], is_full_bar), 20) << what << ": player " << p + 1 << "'s hit-point bar";
    }
}

using kt_test::demo_tree;

struct RUN {
    int exit_code = -1;
    std::vector<std::string> log;
    SHOT first, last;
};

// A "Game.ini" key the run sets before the game starts.
struct SETTING {
    const char* section;
    const char* key;
    const char* value;
};

// A game started in `level` of a fresh copy of the tree.
struct STARTED {
    std::string folder;
    pid_t pid = -1;
};

// The input script that makes both players join `level` as players do: each
// holds its fire a moment (player 1's "MouseKeys" the left mouse button,
// player 2's "KeysOnly" Space) soon after the level starts.
std::string join_script(const std::string& level)
{
    const std::string at = "level " + level + " ";
    return at + "5 button left down 512 600\n" + at + "5 key Space down\n" + at + "15 button left up 512 600\n" + at +
           "15 key Space up\n";
}

// Starts the game in `level` with `settings` written into its "Game.ini", taking
// the screenshots `shots`, adding `env` and feeding it `script` (none when empty).
STARTED start_level(const std::string& level, const std::vector<SETTING>& settings, const std::string& shots,
                    const std::vector<std::string>& env, const std::string& script = "")
{
    STARTED started;
    started.folder = kt_test::make_temp_folder(("run" + level).c_str());
    fs::copy(demo_tree(), started.folder, fs::copy_options::recursive);
    const std::string ini_path = started.folder + "/Game.ini";
    EXPECT_NE(kt_test::read_file(ini_path).find("StartLevel=MainMenu"), std::string::npos)
        << "Game.ini names the first level";
    FILE_INI ini(ini_path.c_str());
    ini.write_string("Settings", "StartLevel", level.c_str());
    for (const SETTING& s : settings) ini.write_string(s.section, s.key, s.value);

    std::vector<std::string> add = {"KT_HEADLESS=1", "KT_TEST_SKIP_LOADING=1", "KT_TEST_FRAMES=" + std::to_string(FRAMES), "KT_TEST_SHOTS=" + shots};
    std::vector<std::string> drop = {"LP_NUM_THREADS"};
    if (!script.empty()) {
        kt_test::write_file(started.folder + "/input.txt", script);
        add.push_back("KT_TEST_INPUT=input.txt");
    }
    for (const std::string& e : env) {
        add.push_back(e);
        drop.push_back(e.substr(0, e.find('=')));  // the added value replaces an inherited one
    }
    started.pid = kt_test::start_program({KT_GAME_PROGRAM, {}, started.folder, drop, add});
    return started;
}

RUN finish_level(const STARTED& started, int timeout_ms)
{
    RUN run;
    run.exit_code = started.pid > 0 ? kt_test::wait_for_exit(started.pid, timeout_ms) : -2;
    std::istringstream log(kt_test::read_file(started.folder + "/LogFile.TxT"));
    for (std::string line; std::getline(log, line);) run.log.push_back(line);
    return run;
}

RUN run_level(const std::string& level, const std::string& script)
{
    const std::string shots = std::to_string(FIRST_SHOT) + ":first.png," + std::to_string(FRAMES) + ":last.png";
    const STARTED started = start_level(level, {}, shots, {}, script);
    RUN run = finish_level(started, 240000);
    EXPECT_TRUE(platform::decode_image_file((started.folder + "/first.png").c_str(), &run.first.image)) << level;
    EXPECT_TRUE(platform::decode_image_file((started.folder + "/last.png").c_str(), &run.last.image)) << level;
    return run;
}

// The log holds the test mode's own lines and nothing else: no missing file
// (the players' vehicles of the level's player folder among them), no read error.
void expect_clean_log(const RUN& run, const std::string& level)
{
    for (const std::string& line : run.log) {
        // The level that loads on a worker thread is told the test mode loads
        // on the main thread: the test mode's own word too.
        const bool own = line.rfind("test mode:", 0) == 0 ||
                         line.rfind("LEVEL_LOADER: the test mode loads on the main thread", 0) == 0;
        EXPECT_TRUE(own) << level << " logs: " << line;
    }
    EXPECT_FALSE(run.log.empty()) << level << " wrote no log";
}

class GAME_LOCK_DemoLevels : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(kt_test::ensure_display()); }

    RUN play(const std::string& level, const std::string& script = "")
    {
        RUN run = run_level(level, script);
        EXPECT_EQ(run.exit_code, 0) << level << " did not end by its frame budget";
        expect_clean_log(run, level);
        return run;
    }
};

TEST_F(GAME_LOCK_DemoLevels, MainMenuShowsSkyGroundTheHelicopterOnItsPadAndTheVersion)
{
    const RUN run = play("MainMenu");
    for (const SHOT* shot : {&run.first, &run.last}) {
        ASSERT_EQ(shot->image.width, 1024);
        ASSERT_EQ(shot->image.height, 768);
        EXPECT_GT(shot->count(0, 0, 1024, 120, 16, is_sky), 300) << "sky over the top of the screen";
        EXPECT_GT(shot->count(0, 580, 1024, 700, 16, is_sand), 250) << "lit sand in front of the eye";
        // The helicopter in the middle of the screen, dark olive on the pad.
        EXPECT_LT(shot->darkest(440, 360, 580, 460), 150) << "the helicopter";
        const int yellow = shot->count(0, 740, 80, 768, 1, [](RGB c) { return c.r > 180 && c.g > 180 && c.b < 90; });
        EXPECT_GT(yellow, 20) << "the yellow version in the lower left corner";
        expect_no_cockpit(*shot, "MainMenu");
    }
    // The menu has flown in by the last shot: the labels of its five bright
    // buttons in the column on the left (Continue greyed adds none).
    EXPECT_GT(count_in(run.last, {100, 180, 310, 620}, is_label_ink), 5 * 200) << "the main menu's buttons";
}

TEST_F(GAME_LOCK_DemoLevels, CreditsScrollTheirTextUpOverTheOasis)
{
    const RUN run = play("Credits");
    // The text's colour inside the dark panel in the middle of the screen.
    auto is_text = [](RGB c) { return c.r > 200 && c.g > 180 && c.b > 140; };
    auto top_text_row = [&is_text](const SHOT& shot) {
        for (int y = 70; y < 620; y += 2) {
            if (shot.count(300, y, 720, y + 1, 1, is_text) > 0) return y;
        }
        return 10000;
    };
    for (const SHOT* shot : {&run.first, &run.last}) {
        EXPECT_GT(shot->count(0, 0, 1024, 40, 16, is_sky), 80) << "sky above the panel";
        EXPECT_GT(shot->count(0, 660, 1024, 768, 16, is_sand), 200) << "the oasis's sand below it";
        expect_no_cockpit(*shot, "Credits");
    }
    const int first = top_text_row(run.first), last = top_text_row(run.last);
    EXPECT_GT(first, 560) << "at first the text has only begun to enter at the panel's foot";
    EXPECT_LT(last, 400) << "ten seconds on it stands high in the panel";
}

TEST_F(GAME_LOCK_DemoLevels, Desert00ScrollsItsValleyUnderTheEscortWithBothPlayersInPlay)
{
    const RUN run = play("Desert00", join_script("Desert00"));
    int changed = 0, samples = 0;
    for (const SHOT* shot : {&run.first, &run.last}) {
        // The camera looks up the valley: a band of sky over the far dunes at
        // the top, lit sand and the river below; the two escorting helicopters
        // keep their places ahead.
        EXPECT_GT(shot->count(0, 0, 1024, 60, 16, is_sky), 200) << "sky above the horizon";
        EXPECT_EQ(shot->count(0, 300, 1024, 768, 32, is_sky), 0) << "no sky below the far dunes";
        EXPECT_GT(shot->count(0, 300, 1024, 768, 32, is_sand), 100) << "lit sand";
        EXPECT_GT(shot->count(0, 300, 1024, 768, 32, is_river), 60) << "the river";
        EXPECT_LT(shot->darkest(250, 225, 360, 315), 120) << "the left escort";
        EXPECT_LT(shot->darkest(720, 230, 830, 320), 120) << "the right escort";
        // The players fly and sail up the river: the helicopter low in the
        // middle, the boat behind it on the water.
        expect_players_in_play(*shot, "Desert00", HELI_UP_THE_VALLEY, true);
    }
    for (int y = 0; y < 768; y += 16) {
        for (int x = 0; x < 1024; x += 16) {
            const RGB a = run.first.at(x, y), b = run.last.at(x, y);
            changed += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 60 ? 1 : 0;
            samples++;
        }
    }
    EXPECT_GT(changed, samples / 4) << "the ground has scrolled on between the shots";
    // Soon after joining the helicopter hangs low over the river's left bank:
    // its see-through rotor disc must not hide the water beside it.
    const BOX beside_the_heli = {560, 520, 650, 640};
    EXPECT_GT(count_in(run.first, beside_the_heli, is_river), beside_the_heli.area() * 9 / 10)
        << "the river beside the helicopter";
    // Ten seconds in, the first waves of drones fly up the river, each under
    // its bright green hit-point bar.
    EXPECT_GT(run.last.count(0, 100, 1024, 768, 1, is_full_bar), 60) << "the wave enemies' hit-point bars";
}

// The players' input sets of the demo "Game.cfg", as the game, run in this
// process, hands them to the players: one set each, sharing no input, so that
// neither a click nor a key joins or steers both players.
class DemoPlayerSets : public kt_test::GAME_RUN {};

TEST_F(DemoPlayerSets, PlayerOneAndPlayerTwoHoldSetsOfTheirOwnThatShareNoInput)
{
    using BINDING = KTINPUT_HANDLER::BINDING;
    use_fake_device();
    fs::copy_file(demo_tree() + "/Game.cfg", folder + "/Game.cfg");
    struct HELD {
        const KTINPUT_HANDLER::SET* set = nullptr;
        std::string name;
        std::vector<BINDING> bindings;
    } held[2];
    play(2, [&](int frame) {
        if (frame != 1) return;
        PLAYER* player = PLAYER::get_instance();
        KTINPUT_HANDLER::SET* sets[2] = {player->get_score1()->get_inputset(), player->get_score2()->get_inputset()};
        for (int p = 0; p < 2; ++p) {
            held[p].set = sets[p];
            held[p].name = sets[p] ? sets[p]->get_id()->c_str() : "";
            for (int a = 0; sets[p] && a < KTINPUT_HANDLER::SET::ACTION_COUNT; ++a) {
                held[p].bindings.push_back(*sets[p]->get_binding(a));
            }
        }
    });
    EXPECT_NE(held[0].set, held[1].set);
    EXPECT_NE(held[0].set, game->get_default_inputset());
    EXPECT_EQ(held[0].name, "MouseKeys");
    EXPECT_EQ(held[1].name, "KeysOnly");
    auto same = [](const BINDING& a, const BINDING& b) {
        return a.code == b.code && (a.code != BINDING::KEY || (a.key & 0xFF) == (b.key & 0xFF));
    };
    auto is_mouse = [](const BINDING& b) {
        return b.code == BINDING::LMB || b.code == BINDING::RMB || b.code == BINDING::MMB ||
               (b.code >= BINDING::MOUSE_AXIS_RIGHT && b.code <= BINDING::MOUSE_AXIS_DOWN);
    };
    for (const BINDING& one : held[0].bindings) {
        for (const BINDING& two : held[1].bindings) {
            EXPECT_FALSE(same(one, two)) << "both players on input " << one.code << " key " << one.key;
        }
    }
    int mouse = 0;
    for (const BINDING& b : held[0].bindings) mouse += is_mouse(b);
    EXPECT_GT(mouse, 0) << "player 1 uses the mouse";
    for (const BINDING& b : held[1].bindings) EXPECT_FALSE(is_mouse(b)) << "player 2 uses no mouse";
}

// The settings that once froze a frame on the software rasterizer (no mip
// levels; four samples) and the launcher's presets as it writes them: every
// demo level still ends its 600 frames. A hang check, not a timing test: each
// run has its own runtime folder (so its own single-instance lock, and runs
// beside the other game runs of the suite), four rasterizer threads and a
// generous time-out.
struct SETTINGS_CASE {
    const char* name;
    std::vector<SETTING> settings;
};

const SETTINGS_CASE SETTINGS_CASES[] = {
    {"NoMipMaps", {{"Grafics", "GenerateMipMaps", "No"}}},
    {"FourSamples", {{"Grafics", "Multisampling", "4"}}},
    {"PresetDefault",
     {{"Grafics", "XRes", "1280"}, {"Grafics", "YRes", "1024"}, {"Grafics", "Multisampling", "0"},
      {"Settings", "SoundQuality", "Basic"}, {"Settings", "SoundMaxSamples", "3"}, {"Grafics", "Shadows", "Yes"},
      {"Grafics", "Reflexions", "Yes"}, {"Settings", "SoundHWMixing", "No"}},
    },
    {"PresetSchoen",
     {{"Grafics", "XRes", "1280"}, {"Grafics", "YRes", "1024"}, {"Grafics", "Multisampling", "4"},
      {"Settings", "SoundQuality", "High"}, {"Settings", "SoundMaxSamples", "4"}, {"Grafics", "Shadows", "Yes"},
      {"Grafics", "Reflexions", "Yes"}, {"Settings", "SoundHWMixing", "No"}},
    },
    {"PresetSchnell",
     {{"Grafics", "XRes", "800"}, {"Grafics", "YRes", "600"}, {"Grafics", "Multisampling", "0"},
      {"Settings", "SoundQuality", "Basic"}, {"Settings", "SoundMaxSamples", "2"}, {"Grafics", "Shadows", "No"},
      {"Grafics", "Reflexions", "No"}, {"Settings", "SoundHWMixing", "No"}},
    },
};

// Each level with each setting is a test of its own, so the runs share out
// among the suite's parallel jobs and each has the whole time-out to itself.
using LEVEL_AND_SETTINGS = std::tuple<const char*, SETTINGS_CASE>;

void PrintTo(const LEVEL_AND_SETTINGS& p, std::ostream* os) { *os << std::get<0>(p) << " with " << std::get<1>(p).name; }

class DemoLevelSettings : public ::testing::TestWithParam<LEVEL_AND_SETTINGS> {
protected:
    void SetUp() override { ASSERT_TRUE(kt_test::ensure_display()); }
};

TEST_P(DemoLevelSettings, EndsItsSixHundredFrames)
{
    const std::string level = std::get<0>(GetParam());
    const SETTINGS_CASE& c = std::get<1>(GetParam());
    const std::string what = level + " with " + c.name;
    const std::string runtime = kt_test::make_temp_folder(("runtime" + level).c_str());
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    const STARTED started = start_level(level, c.settings, std::to_string(FRAMES) + ":last.png",
                                        {"XDG_RUNTIME_DIR=" + runtime, "LP_NUM_THREADS=4"});
    const RUN run = finish_level(started, 270000);
    EXPECT_EQ(run.exit_code, 0) << what << " did not end by its frame budget";
    expect_clean_log(run, what);
    SHOT last;
    ASSERT_TRUE(platform::decode_image_file((started.folder + "/last.png").c_str(), &last.image))
        << what << " took no screenshot of its last frame";
    // The tree's game runs in a window, whose size the video mode keys leave alone.
    EXPECT_EQ(last.image.width, 1024) << what;
    EXPECT_EQ(last.image.height, 768) << what;
}

const char* const LEVELS[] = {"MainMenu", "Credits", "Desert00"};

// The campaign levels made from their areas' templates, both players joined:
// each runs its frames with a clean log over lit ground that has scrolled on
// between the shots, the helicopter and the jeep (the boat on a water level)
// where they join, the cockpit's displays, and by the last shot the first
// waves' enemies under their hit-point bars.
struct CAMPAIGN_LEVEL {
    const char* name;
    bool water;
};

void PrintTo(const CAMPAIGN_LEVEL& c, std::ostream* os) { *os << c.name; }

class DemoCampaignLevel : public ::testing::TestWithParam<CAMPAIGN_LEVEL> {
protected:
    void SetUp() override { ASSERT_TRUE(kt_test::ensure_display()); }
};

TEST_P(DemoCampaignLevel, ScrollsOverItsLitTilesWithBothPlayersInPlayAndACleanLog)
{
    const std::string level = GetParam().name;
    const std::string runtime = kt_test::make_temp_folder(("runtime" + level).c_str());
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    const std::string shots = std::to_string(FIRST_SHOT) + ":first.png," + std::to_string(FRAMES) + ":last.png";
    const STARTED started =
        start_level(level, {}, shots, {"XDG_RUNTIME_DIR=" + runtime, "LP_NUM_THREADS=4"}, join_script(level));
    RUN run = finish_level(started, 270000);
    EXPECT_EQ(run.exit_code, 0) << level << " did not end by its frame budget";
    expect_clean_log(run, level);
    ASSERT_TRUE(platform::decode_image_file((started.folder + "/first.png").c_str(), &run.first.image)) << level;
    ASSERT_TRUE(platform::decode_image_file((started.folder + "/last.png").c_str(), &run.last.image)) << level;
    auto lit_ground = [](RGB c) { return c.sum() > 120 && !is_sky(c); };
    for (const SHOT* shot : {&run.first, &run.last}) {
        EXPECT_GT(shot->count(0, 384, 1024, 768, 16, lit_ground), 1000) << level << ": the lower half shows lit ground";
        expect_players_in_play(*shot, level, HELI_FROM_ABOVE, GetParam().water);
    }
    int changed = 0, samples = 0;
    for (int y = 0; y < 768; y += 16) {
        for (int x = 0; x < 1024; x += 16) {
            const RGB a = run.first.at(x, y), b = run.last.at(x, y);
            changed += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 30 ? 1 : 0;
            samples++;
        }
    }
    EXPECT_GT(changed, samples / 20) << level << ": the tiles and their scenery have scrolled on";
    EXPECT_GT(run.last.count(0, 100, 1024, 768, 1, is_full_bar), 300) << level << ": the wave enemies' hit-point bars";
}

INSTANTIATE_TEST_SUITE_P(DemoLevels, DemoCampaignLevel,
                         ::testing::Values(CAMPAIGN_LEVEL{"Desert01", false}, CAMPAIGN_LEVEL{"Desert02", false},
                                           CAMPAIGN_LEVEL{"Desert03", false}, CAMPAIGN_LEVEL{"Desert04", false},
                                           CAMPAIGN_LEVEL{"Rural00", false}, CAMPAIGN_LEVEL{"Rural01", false},
                                           CAMPAIGN_LEVEL{"Rural02", true}, CAMPAIGN_LEVEL{"Rural03", false},
                                           CAMPAIGN_LEVEL{"Rural04", false}, CAMPAIGN_LEVEL{"Suburbs00", false},
                                           CAMPAIGN_LEVEL{"Suburbs01", false}, CAMPAIGN_LEVEL{"Suburbs02", false},
                                           CAMPAIGN_LEVEL{"Suburbs03", false}, CAMPAIGN_LEVEL{"Suburbs04", false}),
                         [](const ::testing::TestParamInfo<CAMPAIGN_LEVEL>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(DemoLevels, DemoLevelSettings,
                         ::testing::Combine(::testing::ValuesIn(LEVELS), ::testing::ValuesIn(SETTINGS_CASES)),
                         [](const ::testing::TestParamInfo<LEVEL_AND_SETTINGS>& info) {
                             return std::string(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
