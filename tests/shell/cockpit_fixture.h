#pragma once
// The cockpit on the recording fake device and the fake clock: a cockpit scene
// written from descriptor text into "Cockpit\" of a data folder (three display
// parts, each with its own bar mesh, and both players' groups with three
// input-set icons), the bar textures, both fonts, the three player vehicles of
// the level "Test" and icon scenes for weapons on request.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/player.h"
#include "effects/font3d.h"
#include "graphics/d3d_renderer.h"
#include "graphics/mesh_base.h"
#include "graphics/obj_simple.h"
#include "graphics/texture_manager.h"
#include "shell/cockpit.h"
#include "shell/game.h"
#include "shell/menu_manager.h"
#include "support/font_files.h"
#include "world/actor_fixture.h"
#include "world/level.h"

namespace kt_test {

namespace cockpit_text {

// One vehicle's display part; `skip` leaves out the object of that name.
inline std::string part(const std::string& name, const std::string& skip = "")
{
    auto keep = [&](const std::string& id) { return id != skip; };
    std::string body;
    if (keep("MARK_Score")) body += scene_text::marker("MARK_Score", -1, 1, 10);
    if (keep("MARK_Life")) body += scene_text::marker("MARK_Life", 0, -1, 10);
    const std::string hp = name + "_HP", life = name + "_Life", hp_mesh = name + "HP.MSH";
    if (keep(hp)) body += scene_text::simple(hp.c_str(), hp_mesh.c_str(), 0, 0, 10);
    if (keep(life)) body += scene_text::simple(life.c_str(), "Box.MSH", 0, -1, 10);
    if (keep("Flash")) body += actor_text::group("Flash", scene_text::simple("Flare", "Box.MSH", 0, 0, 10));
    if (keep("Upgrades")) {
        body += actor_text::group("Upgrades", keep("MARK_First") ? scene_text::marker("MARK_First", 2, 0, 10) : "");
    }
    return keep(name) ? actor_text::group(name.c_str(), body) : "";
}

inline std::string group(const std::string& name, const std::string& skip = "")
{
    std::string body;
    if (skip != "MARK_Text") body += scene_text::marker("MARK_Text", 0, 0, 10);
    for (int n = 0; n < 3; ++n) body += scene_text::simple(("Steer_" + std::to_string(n)).c_str(), "Box.MSH", 0, 0, 10);
    return skip == name ? "" : actor_text::group(name.c_str(), body);
}

inline std::string scene(const std::string& skip = "")
{
    return "[*OBJECTS*]\n" +
           actor_text::group("CockpitScene", part("Heli", skip) + part("Jeep", skip) + part("Boat", skip) +
                                                 group("Continue_Heli", skip) + group("Continue_JB", skip));
}

}  // namespace cockpit_text

class COCKPIT_TEST : public ACTOR_TEST {
protected:
    static constexpr double FRAME = 1.0 / 64.0;

    void SetUp() override
    {
        ACTOR_TEST::SetUp();
        make_startup_pool();  // the fonts' buffers
        PATH_INTERFACE* paths = level->get_path_interface();
        paths->set_roots("", "");
        paths->init_sub_folders();
        paths->set_level("Test");
        // The game keeps the level of the last game run of the process: after
        // one in the credits the cockpit would draw nothing.
        GAME::get_instance()->set_level("Test");
        for (const char* dir : {"Cockpit", "Other", "Levels", "Levels/Test", "Levels/Test/Player"}) {
            platform::fs_make_folder(dir);
        }
        for (const char* name : {"HeliHP.MSH", "JeepHP.MSH", "BoatHP.MSH"}) MESH_DATA_FOLDER::write_box(name, "white.bmp");
        for (int i = 0; i < 12; ++i) MESH_DATA_FOLDER::write_texture(("HP_" + std::to_string(i) + ".tga").c_str(), 0xFF000000u + i);
        MESH_DATA_FOLDER::write_texture("HP_xblink0.tga", 0xFFFF0000u);
        MESH_DATA_FOLDER::write_texture("HP_xblink1.tga", 0xFF00FF00u);
        ASSERT_TRUE(kt_font::write_cell_texture("Tex\\Font.tga", 64, 64, 4, 4));
        kt_font::FONT_FILE font;
        ASSERT_TRUE(kt_font::write_font_file("Other\\Font1.fon", font));
        ASSERT_TRUE(kt_font::write_font_file("Other\\Font2.fon", font));
        write_cockpit(cockpit_text::scene());
        level->water_enabled = FALSE;
        player->get_score1()->reset();
        player->get_score2()->reset();
        player->create_vehicles();
    }
    void TearDown() override
    {
        cockpit->destroy();
        MENU_MNGR::get_instance()->set_open_for_tests(FALSE);
        level->water_enabled = FALSE;
        player->release();
        player->get_score1()->set_inputset(nullptr);
        player->get_score2()->set_inputset(nullptr);
        player->get_score1()->reset();
        player->get_score2()->reset();
        for (KTINPUT_HANDLER::SET* set : added_sets) GAME::get_instance()->get_input_sets()->remove(set, TRUE);
        FONT3D_MNGR::get_instance()->clear();
        D3D_RENDERER::get_instance()->get_texture_manager()->clear();
        ACTOR_TEST::TearDown();
    }

    void write_cockpit(const std::string& text) { write_file(folder.dir + "/Cockpit/Cockpit.dsc", text); }
    // An icon scene of one box for the weapon, and its settings.
    void write_icon(const char* weapon, float close_delay = 0.5f)
    {
        write_file(folder.dir + "/Cockpit/" + weapon + ".dsc",
                   "[*OBJECTS*]\n" + actor_text::group("Icon", scene_text::simple("Face", "Box.MSH", 0, 0, 0)));
        write_file(folder.dir + "/Cockpit/" + weapon + ".upg",
                   "[SETTINGS]\nOnStart= END\nOnDie= END\nCloseDelay= " + std::to_string(close_delay) + "\n");
    }
    void start()
    {
        cockpit->create();
        cockpit->reset();
    }
    // Both players in play.
    void join_both()
    {
        player->get_score1()->set_status(PLAYER::SCORE::PLAYING);
        player->get_score2()->set_status(PLAYER::SCORE::PLAYING);
    }
    // One frame of the game clock: the cockpit's update, then the queue drawn.
    void frame(double seconds = FRAME)
    {
        clock.frame(seconds);
        RENDER_LIST* list = RENDER_LIST::get_instance();
        list->clear();
        cockpit->update();
        D3D_RENDERER* r = D3D_RENDERER::get_instance();
        if (r->begin_scene()) {
            list->render_sorted();
            r->end_scene();
        }
        list->clear();
    }
    void frames(double seconds)
    {
        for (double t = 0; t < seconds - 1e-9; t += FRAME) frame();
    }
    COCKPIT::CP* cp() { return cockpit->get_cp(); }
    COCKPIT::PLAYER_CP* heli_hud() { return cp()->get_heli_hud(); }
    // The texture the bar mesh of the part shows now.
    static TEXTURE* bar_texture(COCKPIT::PLAYER_CP* hud)
    {
        return hud->get_hp_object() ? hud->get_hp_object()->get_mesh()->get_texture() : nullptr;
    }
    TEXTURE* texture(const std::string& name)
    {
        return D3D_RENDERER::get_instance()->get_texture_manager()->get_texture(name.c_str(), level->get_path_interface());
    }
    // Three input sets in the game's list, in this order.
    std::vector<KTINPUT_HANDLER::SET*> add_input_sets()
    {
        for (const char* name : {"First", "Second", "Third"}) {
            auto* set = new KTINPUT_HANDLER::SET(name);
            GAME::get_instance()->get_input_sets()->add(set);
            added_sets.push_back(set);
        }
        return added_sets;
    }
    int log_lines_with(const std::string& part) const
    {
        const std::string log = folder.log_text();
        int n = 0;
        for (size_t at = log.find(part); at != std::string::npos; at = log.find(part, at + 1)) ++n;
        return n;
    }

    COCKPIT* cockpit = COCKPIT::get_instance();
    PLAYER* player = PLAYER::get_instance();
    LEVEL* level = LEVEL::get_instance();
    std::vector<KTINPUT_HANDLER::SET*> added_sets;
};

}  // namespace kt_test
