// The cockpit in the running game on OpenGL under the private Xvfb, as the
// players see it: both players joined in a test level, a cockpit scene with
// the helicopter's part at the top left and the jeep's at the top right (score,
// hit-point bar, spare-life stamps, weapon icons), screenshots read back with
// tolerant checks of screen regions. Hidden while the menu is open and in the
// credits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/heli.h"
#include "actors/player.h"
#include "actors/shot_fixture.h"
#include "graphics/background_fixture.h"
#include "platform/image_codec.h"
#include "shell/cockpit.h"
#include "effects/font3d.h"
#include "foundation/file_desc.h"
#include "graphics/texture_manager.h"
#include "shell/menu_manager.h"
#include "support/font_files.h"
#include "world/actor_fixture.h"
#include "world/game_run_fixture.h"

namespace {

using kt_test::GAME_RUN;
namespace scene_text = kt_test::scene_text;
namespace actor_text = kt_test::actor_text;

constexpr uint32_t WHITE = 0xFFFFFFFF;
constexpr uint32_t FULL_GREEN = 0xFF00FF00;  // the bar at full hit points
constexpr uint32_t HURT_RED = 0xFFFF0000;    // every lower entry of the bar
constexpr uint32_t ICON_BLUE = 0xFF0000FF;

// One vehicle's part: `side` -1 puts it at the top left, 1 at the top right.
// The camera's 45 degrees on 1024 x 768 show 92.7 pixels a unit at depth 10.
std::string cockpit_part(const char* name, float side)
{
    // Each part its own bar mesh: the bar's texture is set on the mesh.
    const std::string hp = std::string(name) + "_HP", life = std::string(name) + "_Life",
                      bar = std::string(name) + "Bar.MSH";
    return actor_text::group(
        name, scene_text::marker("MARK_Score", side * 5.0f - (side < 0 ? 0.0f : 2.0f), 3.5f, 10) +
                  scene_text::simple(hp.c_str(), bar.c_str(), side * 4.0f, 2.5f, 10) +
                  scene_text::marker("MARK_Life", side * 3.0f, 1.5f, 10) +
                  scene_text::simple(life.c_str(), "Stamp.MSH", side * 3.0f, 1.5f, 10) +
                  actor_text::group("Upgrades", scene_text::marker("MARK_First", side * 4.0f, 0.5f, 10)));
}

// A screen rectangle, and how many of its pixels are not the black screen.
struct REGION {
    const char* name;
    int x0, y0, x1, y1;
};

class COCKPIT_PIXELS : public GAME_RUN {
protected:
    void SetUp() override
    {
        GAME_RUN::SetUp();
        root = data_root();
        for (const char* dir : {"Meshes", "Tex", "Cockpit", "Other", "Shots"}) data_folder(dir);
        level_dir = data_folder("Levels/Board");
        data_folder("Levels/Board/Player");
        data_folder("Levels/Credits/Player");
        write_picture(root + "/Tex/white.bmp", WHITE);
        write_picture(root + "/Tex/blue.bmp", ICON_BLUE);
        for (int i = 0; i < 12; ++i) {
            write_picture(root + "/Tex/HP_" + std::to_string(i) + ".tga", i == 0 ? FULL_GREEN : HURT_RED);
        }
        write_picture(root + "/Tex/HP_xblink0.tga", HURT_RED);
        write_picture(root + "/Tex/HP_xblink1.tga", HURT_RED);
        ASSERT_TRUE(kt_font::write_cell_texture((root + "/Tex/Font.tga").c_str(), 64, 64, 4, 4, WHITE));
        kt_font::FONT_FILE font;
        ASSERT_TRUE(kt_font::write_font_file((root + "/Other/Font1.fon").c_str(), font));
        ASSERT_TRUE(kt_font::write_font_file((root + "/Other/Font2.fon").c_str(), font));
        for (const char* bar : {"HeliBar.MSH", "JeepBar.MSH", "BoatBar.MSH"}) mesh(bar, "2 0.4 0.1", "HP_0.tga");
        mesh("Stamp.MSH", "0.25 0.25 0.1", "white.bmp");
        mesh("Icon.MSH", "0.5 0.5 0.1", "blue.bmp");
        mesh("Box.MSH", "0.2 0.2 0.2", "white.bmp");
        kt_test::write_file(root + "/Cockpit/Cockpit.dsc",
                            "[*OBJECTS*]\n" +
                                actor_text::group("CockpitScene", cockpit_part("Heli", -1) + cockpit_part("Jeep", 1) +
                                                                      cockpit_part("Boat", 1)));
        kt_test::write_file(root + "/Cockpit/Pellet.dsc",
                            "[*OBJECTS*]\n" + actor_text::group("Icon", scene_text::simple("Face", "Icon.MSH", 0, 0, 0)));
        kt_test::write_file(root + "/Cockpit/Pellet.upg", "[SETTINGS]\nOnStart= END\nOnDie= END\nCloseDelay= 0.5\n");
        // The helicopter a small box at the middle of the screen, the view
        // straight down from 60 above it, nothing else in the world.
        const std::string camera = "[CAMERA] Offset= 0 60 0 Pitch= 90 Limit= 0 Spread= 0 0 0 Smoothing= 1\n";
        kt_test::write_file(level_dir + "/Level.txt", camera);
        kt_test::write_file(root + "/Levels/Credits/Level.txt", camera);
        for (const std::string& dir : {level_dir, root + "/Levels/Credits"}) {
            kt_test::write_file(dir + "/Player/Heli.dsc",
                                "[*OBJECTS*]\n" + scene_text::collection_head("Heli") +
                                    actor_text::part("Body", "Box.MSH", 0, 0, 0) + scene_text::end());
            kt_test::write_file(dir + "/Player/Heli.txt",
                                "[SETTINGS]\nOnStart= END\nOnHit= END\nOnHitInv= END\nOnShoot= END\nOnDie= END\n"
                                "Energy= 10\nStartOffset= 0 10 0\nDyingTime= 1\n"
                                "[CREATE_WEAPONS_SLOT]\nName= Gun\nTrigger= Fire\n");
        }
        kt_test::SHOT_SPEC pellet;
        kt_test::write_file(root + "/Shots/Pellet.dsc",
                            "[*OBJECTS*]\n" + scene_text::collection_head("Pellet") +
                                actor_text::part("Body", "Box.MSH", 0, 0, 0) + scene_text::end() + "[*END*]\n");
        kt_test::write_file(root + "/Shots/Pellet.Shot", kt_test::shot_behaviour(pellet));
        kt_test::write_file(level_dir + "/Pellets.txt", "Shot= Pellet\nIntervals= 0.24 END\nOffset= 0 0 2\n"
                                                        "Part= none\nCount= -1\n");
    }
    void TearDown() override
    {
        MENU_MNGR::get_instance()->set_open_for_tests(FALSE);
        PLAYER::get_instance()->get_score1()->reset();
        PLAYER::get_instance()->get_score2()->reset();
        // The bar textures and fonts are cached by name: a later test's files
        // of the same names must be read anew.
        FONT3D_MNGR::get_instance()->clear();
        D3D_RENDERER::get_instance()->get_texture_manager()->clear();
        GAME_RUN::TearDown();
    }
    static void write_picture(const std::string& path, uint32_t argb)
    {
        platform::IMAGE image;
        image.resize(8, 8, argb);
        const bool tga = path.size() > 4 && path.compare(path.size() - 4, 4, ".tga") == 0;
        ASSERT_TRUE(tga ? platform::write_tga_image(path.c_str(), image) : platform::write_bmp_image(path.c_str(), image));
    }
    void mesh(const char* name, const char* size, const char* texture)
    {
        ASSERT_TRUE(kt_test::run_mesh_tool("box \"" + root + "/Meshes/" + name + "\" --size " + size + " --texture " +
                                           texture));
    }
    SHOT_MNGR::SEQUENCE* pellets() { return kt_test::read_sequence(level_dir + "/Pellets.txt"); }
    // Both players joined on the first frame, with a score for each.
    static void join_both()
    {
        PLAYER* player = PLAYER::get_instance();
        player->next_life_heli(FALSE);
        player->next_life_jeep(FALSE);
        player->get_score1()->add_score(1234567);
        player->get_score2()->add_score(7654321);
    }
    platform::IMAGE shot(const std::string& path)
    {
        platform::IMAGE image;
        EXPECT_TRUE(platform::decode_image_file(path.c_str(), &image)) << path;
        return image;
    }
    // The pixels of the region near the colour (each channel within 60), or
    // any colour but the black screen for 0.
    static int count(const platform::IMAGE& image, const REGION& r, uint32_t colour = 0)
    {
        int n = 0;
        for (int y = r.y0; y < r.y1 && y < image.height; ++y) {
            for (int x = r.x0; x < r.x1 && x < image.width; ++x) {
                const uint32_t p = image.at(x, y);
                if (!colour) {
                    n += (p & 0xFFFFFF) != 0;
                    continue;
                }
                bool near = true;
                for (int shift : {16, 8, 0}) {
                    near = near && std::abs(int((p >> shift) & 255) - int((colour >> shift) & 255)) <= 60;
                }
                n += near;
            }
        }
        return n;
    }
    std::string root, level_dir;
};

// Where the scene puts each thing on the screen (with a margin): the
// helicopter's part at the left, the jeep's mirrored at the right.
const REGION HELI_SCORE{"helicopter score", 30, 45, 200, 95};
const REGION HELI_BAR{"helicopter bar", 30, 120, 250, 185};
const REGION HELI_LIVES{"helicopter lives", 110, 220, 260, 270};
const REGION HELI_ICON{"helicopter icon", 100, 300, 185, 375};
const REGION JEEP_SCORE{"jeep score", 770, 45, 940, 95};
const REGION JEEP_BAR{"jeep bar", 774, 120, 994, 185};
const REGION JEEP_LIVES{"jeep lives", 764, 220, 914, 270};

TEST_F(COCKPIT_PIXELS, score_bar_and_lives_show_in_their_regions_and_change_with_a_hit_and_a_weapon)
{
    write_settings("ZBufferFormat=75\n[Settings]\nStartLevel=Board\n");
    const std::string joined = folder + "/joined.png", hit = folder + "/hit.png", armed = folder + "/armed.png",
                      menu = folder + "/menu.png";
    // The helicopter takes hits once its spawn time is over.
    const int alive = static_cast<int>(PLAYER::VEHICLE_STATE::SPAWN_SECONDS * 60.0f) + 10;
    play(alive + 30,
         [&](int frame) {
             PLAYER* player = PLAYER::get_instance();
             if (frame == 1) join_both();
             auto* heli = static_cast<PLAYER::HELI*>(player->get_heli());
             if (frame == alive && heli) heli->on_hit(5.0f, nullptr, 0.0f);
             if (frame == alive + 12 && heli) {
                 ID_STRING gun("Gun");
                 heli->add_weapon(&gun, pellets());
             }
             if (frame == alive + 22) MENU_MNGR::get_instance()->set_open_for_tests(TRUE);
             // Nothing here covers the screen: a black one for every frame.
             D3D_RENDERER::get_instance()->clear_target(0xFF000000);
         },
         {{10, joined}, {alive + 10, hit}, {alive + 20, armed}, {alive + 30, menu}});
    const platform::IMAGE before = shot(joined), after_hit = shot(hit), after_weapon = shot(armed),
                          menu_open = shot(menu);
    ASSERT_EQ(before.width, 1024);

    // Joined: the seven digits, a full bar, four stamps for five lives, no
    // icon yet; the same for the jeep.
    for (const REGION& r : {HELI_SCORE, JEEP_SCORE, HELI_LIVES, JEEP_LIVES}) {
        EXPECT_GT(count(before, r, WHITE), 200) << r.name;
    }
    for (const REGION& r : {HELI_BAR, JEEP_BAR}) EXPECT_GT(count(before, r, FULL_GREEN), 3000) << r.name;
    EXPECT_EQ(count(before, HELI_ICON), 0);

    // Hit for half its hit points: the helicopter's bar turns to a lower
    // entry, the jeep's stays full.
    EXPECT_LT(count(after_hit, HELI_BAR, FULL_GREEN), 100);
    EXPECT_GT(count(after_hit, HELI_BAR, HURT_RED), 3000);
    EXPECT_GT(count(after_hit, JEEP_BAR, FULL_GREEN), 3000);

    // The weapon in its slot: its icon at the first place of the row.
    EXPECT_GT(count(after_weapon, HELI_ICON, ICON_BLUE), 500);
    EXPECT_GT(count(after_weapon, HELI_SCORE, WHITE), 200);

    // The menu open: not a pixel of the cockpit anywhere.
    for (const REGION& r : {HELI_SCORE, HELI_BAR, HELI_LIVES, HELI_ICON, JEEP_SCORE, JEEP_BAR, JEEP_LIVES}) {
        EXPECT_EQ(count(menu_open, r), 0) << r.name;
    }
}

TEST_F(COCKPIT_PIXELS, the_credits_show_no_cockpit)
{
    write_settings("ZBufferFormat=75\n[Settings]\nStartLevel=Credits\n");
    const std::string credits = folder + "/credits.png";
    play(12, [&](int frame) {
        if (frame == 1) join_both();
        D3D_RENDERER::get_instance()->clear_target(0xFF000000);
    },
         {{12, credits}});
    const platform::IMAGE image = shot(credits);
    ASSERT_EQ(image.width, 1024);
    // The world is drawn: the helicopter's box at the middle.
    EXPECT_GT(count(image, REGION{"helicopter", 500, 372, 524, 396}, WHITE), 4);
    for (const REGION& r : {HELI_SCORE, HELI_BAR, HELI_LIVES, HELI_ICON, JEEP_SCORE, JEEP_BAR, JEEP_LIVES}) {
        EXPECT_EQ(count(image, r), 0) << r.name;
    }
}

}  // namespace
