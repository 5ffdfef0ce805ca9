// The cockpit through whole level runs of the game on the fake device: a
// cockpit file that is missing or lacks one of its objects costs one log line
// per object missing and the level still runs to its end, and the weapon
// icons of one level are all gone before the next starts.
#include <gtest/gtest.h>

#include <string>

#include "actors/player.h"
#include "effects/font3d.h"
#include "graphics/background_fixture.h"
#include "graphics/texture_manager.h"
#include "platform/image_codec.h"
#include "shell/cockpit.h"
#include "shell/cockpit_fixture.h"
#include "support/font_files.h"
#include "world/game_run_fixture.h"

namespace {

namespace scene_text = kt_test::scene_text;
namespace actor_text = kt_test::actor_text;

class COCKPIT_RUN : public kt_test::GAME_RUN {
protected:
    void SetUp() override
    {
        GAME_RUN::SetUp();
        use_fake_device();
        root = data_root();
        for (const char* dir : {"Meshes", "Tex", "Cockpit", "Other", "Levels/Board/Player", "Levels/Next/Player"}) {
            data_folder(dir);
        }
        for (const char* level_name : {"Board", "Next"}) write_level_file(level_name, "Level.txt", "\n");
        write_picture("white.bmp");
        for (int i = 0; i < 12; ++i) write_picture("HP_" + std::to_string(i) + ".tga");
        write_picture("HP_xblink0.tga");
        write_picture("HP_xblink1.tga");
        ASSERT_TRUE(kt_font::write_cell_texture((root + "/Tex/Font.tga").c_str(), 64, 64, 4, 4));
        kt_font::FONT_FILE font;
        ASSERT_TRUE(kt_font::write_font_file((root + "/Other/Font1.fon").c_str(), font));
        ASSERT_TRUE(kt_font::write_font_file((root + "/Other/Font2.fon").c_str(), font));
        for (const char* mesh : {"Box.MSH", "HeliHP.MSH", "JeepHP.MSH", "BoatHP.MSH"}) {
            ASSERT_TRUE(kt_test::run_mesh_tool("box \"" + root + "/Meshes/" + mesh + "\" --size 0.5 0.5 0.1 --texture white.bmp"));
        }
        for (const char* weapon : {"Gun", "Dumbfire"}) {
            kt_test::write_file(root + "/Cockpit/" + weapon + ".dsc",
                                "[*OBJECTS*]\n" + actor_text::group("Icon", scene_text::simple("Face", "Box.MSH")));
            kt_test::write_file(root + "/Cockpit/" + weapon + ".upg",
                                "[SETTINGS]\nOnStart= END\nOnDie= END\nCloseDelay= 0.5\n");
        }
        write_settings("[Settings]\nStartLevel=Board\n");
    }
    void TearDown() override
    {
        PLAYER::get_instance()->get_score1()->reset();
        PLAYER::get_instance()->get_score2()->reset();
        FONT3D_MNGR::get_instance()->clear();
        D3D_RENDERER::get_instance()->get_texture_manager()->clear();
        GAME_RUN::TearDown();
    }
    void write_picture(const std::string& name)
    {
        platform::IMAGE image;
        image.resize(4, 4, 0xFFFFFFFF);
        const std::string path = root + "/Tex/" + name;
        ASSERT_TRUE(name.find(".tga") != std::string::npos ? platform::write_tga_image(path.c_str(), image)
                                                            : platform::write_bmp_image(path.c_str(), image));
    }
    void write_cockpit(const std::string& text) { kt_test::write_file(root + "/Cockpit/Cockpit.dsc", text); }

    // What the players do to the display every frame of a level: both in
    // play, spare lives, hits, weapons coming and going.
    static void use_every_part(int frame)
    {
        PLAYER* player = PLAYER::get_instance();
        COCKPIT* cockpit = COCKPIT::get_instance();
        if (frame == 1) {
            player->next_life_heli(FALSE);
            player->next_life_jeep(FALSE);
            player->get_score1()->add_lives(3);
        }
        ID_STRING gun("Gun"), dumbfire("Dumbfire");
        cockpit->flash_player(player->get_heli());
        cockpit->add_upgrade(player->get_heli(), &gun);
        cockpit->add_upgrade(player->get_jeep(), &dumbfire);
        if (frame % 3 == 0) cockpit->remove_upgrade(player->get_heli(), &gun);
        if (frame % 5 == 0) cockpit->clear_upgrades(player->get_jeep());
    }

    std::string root;
};

TEST_F(COCKPIT_RUN, a_level_whose_cockpit_lacks_an_object_runs_to_its_end_with_one_line_per_object_missing)
{
    // Lines per case: the part markers and rows are missing from all three
    // parts, "MARK_Text" from both groups; "Flash" is optional; a missing
    // file means no cockpit and no line.
    const struct {
        const char* name;  // left out of the scene; null: no scene file
        int lines;
    } cases[] = {{"Heli", 1},      {"Jeep", 1},      {"Boat", 1},       {"Continue_Heli", 1}, {"Continue_JB", 1},
                 {"MARK_Text", 2}, {"MARK_Score", 3}, {"MARK_Life", 3}, {"Upgrades", 3},      {"MARK_First", 3},
                 {"Heli_HP", 1},   {"Boat_Life", 1}, {"Flash", 0},      {nullptr, 0}};
    // The log of a whole scene, against which each case counts.
    write_cockpit(kt_test::cockpit_text::scene());
    play(30, use_every_part);
    ASSERT_EQ(log_lines_with("COCKPIT"), 0) << kt_test::read_file(folder + "/LogFile.TxT");

    for (const auto& c : cases) {
        const std::string label = c.name ? c.name : "no file";
        if (c.name) {
            write_cockpit(kt_test::cockpit_text::scene(c.name));
        } else {
            std::remove((root + "/Cockpit/Cockpit.dsc").c_str());
        }
        // The log file runs on from one game run to the next.
        const std::string quoted = "\"" + label + "\"";
        auto lines = [&] { return c.name ? log_lines_with(quoted) : log_lines_with("Cockpit.dsc"); };
        const int before = lines();
        int frames = 0;
        play(30, [&](int frame) {
            use_every_part(frame);
            frames = frame;
        });
        EXPECT_EQ(frames, 30) << label;
        EXPECT_TRUE(kt_test::g_game_boxes.empty()) << label;
        EXPECT_EQ(lines() - before, c.lines)
            << label << "\n" << kt_test::read_file(folder + "/LogFile.TxT");
        // The level's end took the scene, its icons and the idle ones.
        EXPECT_FALSE(COCKPIT::get_instance()->get_cp()) << label;
        EXPECT_EQ(COCKPIT::get_upgrade_pool()->get_count(), 0) << label;
    }
}

TEST_F(COCKPIT_RUN, two_levels_in_a_row_leave_no_weapon_icon_over)
{
    write_cockpit(kt_test::cockpit_text::scene());
    int first_frame_of_next = 0;
    int pooled_at_next = -1, heli_icons_at_next = -1, jeep_icons_at_next = -1, count_after_add = -1;
    int icons_before_leaving = 0;
    play(40, [&](int frame) {
        const std::string name = level->get_level_name();
        COCKPIT* cockpit = COCKPIT::get_instance();
        PLAYER* player = PLAYER::get_instance();
        if (name == "Board") {
            use_every_part(frame);
            // Two icons closing, one pooled, one showing, as the level goes.
            if (frame == 10) {
                ID_STRING gun("Gun");
                cockpit->remove_upgrade(player->get_heli(), &gun);
                icons_before_leaving = COCKPIT::get_upgrade_pool()->get_count() +
                                       cockpit->get_cp()->get_heli_hud()->get_upgradebox()->get_icons()->get_count() +
                                       cockpit->get_cp()->get_jeep_hud()->get_upgradebox()->get_icons()->get_count();
                game->set_level("Next");
                level->set_state(LEVEL::LEAVE);
            }
            return;
        }
        if (!first_frame_of_next) {
            first_frame_of_next = frame;
            COCKPIT::CP* cp = cockpit->get_cp();
            pooled_at_next = COCKPIT::get_upgrade_pool()->get_count();
            heli_icons_at_next = cp->get_heli_hud()->get_upgradebox()->get_icons()->get_count();
            jeep_icons_at_next = cp->get_jeep_hud()->get_upgradebox()->get_icons()->get_count();
            ID_STRING gun("Gun");
            cockpit->add_upgrade(player->get_heli(), &gun);
            COCKPIT::UPGRADE* icon = cp->get_heli_hud()->get_upgradebox()->find_icon(&gun);
            count_after_add = icon ? icon->get_count() : -1;
        }
    });
    ASSERT_GT(icons_before_leaving, 0) << "the first level had icons to leave";
    ASSERT_GT(first_frame_of_next, 0) << "the next level ran";
    EXPECT_EQ(pooled_at_next, 0);
    EXPECT_EQ(heli_icons_at_next, 0);
    EXPECT_EQ(jeep_icons_at_next, 0);
    EXPECT_EQ(count_after_add, 1) << "a new icon, not one left from the level before";
    EXPECT_FALSE(COCKPIT::get_instance()->get_cp());
    EXPECT_EQ(COCKPIT::get_upgrade_pool()->get_count(), 0);
}

}  // namespace
