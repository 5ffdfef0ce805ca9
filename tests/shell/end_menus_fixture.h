/*
 * Writes small menu scenes and settings as text, has the menu manager build its menus from them,
 * and drives those menus with clock steps and simulated clicks. SetUp() writes default files and
 * resets the shared state but builds no menus, so a test first overwrites the files it wants
 * changed, then calls build_menus(), and only after that looks up menus, clicks or steps frames.
 * Each frame moves the clock, updates the manager and draws the render list. Players, game, level
 * and manager are singletons that outlast a test, which is why TearDown() puts their state back.
 */
#pragma once
// The results and highscore menus as a level builds them, on the recording
// fake device and the fake clock: their scenes and settings written into
// "Menus\" of a data folder (rows, buttons, markers, row icons), an empty main
// menu to come from, enemy pictures in "DynE\", the font, and both players'
// records filled by the test. The menu manager runs frame by frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/player.h"
#include "effects/font3d.h"
#include "graphics/d3d_renderer.h"
#include "graphics/obj_simple.h"
#include "graphics/texture_manager.h"
#include "shell/game.h"
#include "shell/highscore_menu.h"
#include "shell/menu_manager.h"
#include "shell/results_menu.h"
#include "support/font_files.h"
#include "world/actor_fixture.h"
#include "world/level.h"

namespace kt_test {

namespace end_menus_text {

// A row with its three markers.
inline std::string row(const std::string& name)
{
    return actor_text::group(name.c_str(), scene_text::marker("MARK_Count", -1, 0, 0) +
                                               scene_text::marker("MARK_Score", 1, 0, 0) +
                                               scene_text::marker("MARK_Enemy", 0, 1, 0));
}

inline std::string button(const char* name, float x, float y)
{
    // The offset goes to the face inside the group and not to the group, so the buttons do not
    // differ in their own origins; click() depends on the name "Face" to find the real place.
    return actor_text::group(name, scene_text::simple("Face", "Box.MSH", x, y, 0));
}

inline std::string results_scene(const std::vector<std::string>& rows)
{
    std::string body = button("Continue", -3, -4) + button("MainMenu", 3, -4) +
                       scene_text::marker("MARK_HELISCORE", -4, 4, 0) + scene_text::marker("MARK_JBSCORE", 4, 4, 0);
    for (const std::string& r : rows) body += row(r);
    return "[*OBJECTS*]\n" + actor_text::group("ResultsScene", body);
}

inline std::string highscore_scene()
{
    std::string body = button("Ok", 0, -5);
    for (int i = 0; i < 10; ++i) {
        for (const char* icon : {"HeliIcon_", "JeepIcon_"}) {
            const std::string name = icon + std::to_string(i);
            // Both icons of a row share one place, from y = 4 for row 0 down to y = -5 for row 9,
            // so position does not tell which of the two is shown.
            body += actor_text::group(name.c_str(), scene_text::simple("Icon", "Box.MSH", -6, 4.0f - i, 0));
        }
    }
    return "[*OBJECTS*]\n" + actor_text::group("HighscoreScene", body);
}

}  // namespace end_menus_text

class END_MENUS_TEST : public ACTOR_TEST {
protected:
    static constexpr double FRAME = 1.0 / 60.0;

    void SetUp() override
    {
        ACTOR_TEST::SetUp();
        make_startup_pool();
        PATH_INTERFACE* paths = level->get_path_interface();
        paths->set_roots("", "");
        paths->init_sub_folders();
        paths->set_level("Test");
        for (const char* dir : {"Menus", "Other", "DynE", "Data", "Levels", "Levels/Test"}) platform::fs_make_folder(dir);
        ASSERT_TRUE(kt_font::write_cell_texture("Tex\\Font.tga", 64, 64, 4, 4));
        kt_font::FONT_FILE font;
        ASSERT_TRUE(kt_font::write_font_file("Other\\Font1.fon", font));
        for (const char* kind : {"Tank", "Truck", "Heli", "Boat"}) {
            write_file(folder.dir + "/DynE/" + kind + ".dsc",
                       "[*OBJECTS*]\n" + actor_text::group("Picture", scene_text::simple("Body", "Box.MSH")));
        }
        write_file(folder.dir + "/Menus/MainMenu.dsc", "[*OBJECTS*]\n" + actor_text::group("Main", ""));
        write_results({"HeliResult0", "HeliResult1", "JBResult0", "JBResult1"});
        write_results_settings(0.5f, 0.0f);
        write_file(folder.dir + "/Menus/HighScoreMenu.dsc", end_menus_text::highscore_scene());
        write_file(folder.dir + "/Menus/HighScoreMenu.Menu",
                   "[SETTINGS]\nOnStart= END\nOnDie= END\nCloseTime= 0\nOrigin= -4 3 10\n"
                   "Columns= 0 2 3 5\nSpacing= 0.5\n[*END*]\n");
        for (PLAYER::SCORE* s : {score1(), score2()}) {
            s->reset();
            s->set_status(PLAYER::SCORE::PLAYING);
        }
        score2()->set_vehicle_flag(FALSE);
        game->set_level("Desert01");
        game->set_game_finished(FALSE);
        level->set_state(LEVEL::RUNNING);
        enemy_hp_factor = enemy_shot_speed_factor = 1.0f;
    }
    void TearDown() override
    {
        // The menus go first, while the fonts and textures cleared further down still exist, and
        // the base class goes last.
        menus->release();
        level->set_pause(FALSE);
        level->set_state(LEVEL::RUNNING);
        for (PLAYER::SCORE* s : {score1(), score2()}) {
            s->reset();
            // The records outlive the test, so they must not keep a pointer to an input set that
            // the test made.
            s->set_inputset(nullptr);
        }
        score1()->set_vehicle_flag(TRUE);
        score2()->set_vehicle_flag(FALSE);
        game->set_level("MainMenu");
        game->set_game_finished(FALSE);
        enemy_hp_factor = enemy_shot_speed_factor = 1.0f;
        FONT3D_MNGR::get_instance()->clear();
        D3D_RENDERER::get_instance()->get_texture_manager()->clear();
        ACTOR_TEST::TearDown();
    }

    void write_results(const std::vector<std::string>& rows)
    {
        write_file(folder.dir + "/Menus/ResultsMenu.dsc", end_menus_text::results_scene(rows));
    }
    void write_results_settings(float start_delay, float close_time)
    {
        write_file(folder.dir + "/Menus/ResultsMenu.Menu", "[SETTINGS]\nOnStart= END\nOnDie= END\nStartDelay= " +
                                                               std::to_string(start_delay) + "\nCloseTime= " +
                                                               std::to_string(close_time) + "\n[*END*]\n");
    }
    // The menus of the level, from the files written so far.
    void build_menus() { menus->init(); }
    // kills of the kind, each worth points.
    static void kill(PLAYER::SCORE* s, const char* kind, int kills, int points)
    {
        ID_STRING id(kind);
        for (int i = 0; i < kills; ++i) s->count_kill(&id, points);
    }
    // One frame of the real clock: the manager's update, then the queue drawn.
    void frame(double seconds = FRAME)
    {
        // The clock moves first so that update() sees the new time. The list is emptied before the
        // update, so that nothing left over is drawn, and again at the end; if begin_scene()
        // fails, the menus are still updated but nothing is drawn.
        clock.frame(seconds);
        RENDER_LIST* list = RENDER_LIST::get_instance();
        list->clear();
        menus->update();
        D3D_RENDERER* r = D3D_RENDERER::get_instance();
        if (r->begin_scene()) {
            list->render_sorted();
            r->end_scene();
        }
        list->clear();
    }
    void frames(double seconds)
    {
        // Whole frames are run, so the time is rounded up: 0.31 s takes 19 frames, about 0.317 s.
        // The 1e-9 keeps the rounding errors of the summed t from adding a frame to an exact
        // multiple such as 0.25 s, which is 15 frames.
        for (double t = 0; t < seconds - 1e-9; t += FRAME) frame();
    }
    // static_cast checks nothing here: the menu of that name has to be of that class, and a null
    // from find_menu() stays null.
    MENU_MNGR::RESULTSMENU* results() { return static_cast<MENU_MNGR::RESULTSMENU*>(menus->find_menu("ResultsMenu")); }
    MENU_MNGR::HIGHSCOREMENU* highscores()
    {
        return static_cast<MENU_MNGR::HIGHSCOREMENU*>(menus->find_menu("HighScoreMenu"));
    }
    // A click on the button of that object: pressed and released on a ray
    // through it, then frames until it reports the click.
    void click(MENU_MNGR::MENU* menu, const char* object)
    {
        OBJ_COLLECTION* o = menu->find_collection(object);
        ASSERT_NE(o, nullptr) << object;
        MENU_MNGR::BUTTON* b = menu->get_button(o);
        ASSERT_NE(b, nullptr) << object;
        // Through the button's face, which sits off the button's own origin.
        OBJ3D_BASE* face = o->find_simple("Face");
        const D3DXMATRIX* m = face ? face->get_world_matrix() : o->get_world_matrix();
        // The ray starts 10 units before the face and runs along z: for a face at (-3, -4, 0) in
        // the world it starts at (-3, -4, -10).
        const D3DXVECTOR3 from(m->_41, m->_42, m->_43 - 10.0f), along(0, 0, 1);
        RAY ray;
        ray.set(&from, &along);
        b->press(&ray);
        // The state is checked after both press and release, on the same ray. The 15 frames that
        // follow let update() take up the click, so another menu may be the current one on return.
        b->release(&ray);
        ASSERT_EQ(b->get_state(), MENU_MNGR::BUTTON::CLICKED) << object;
        frames(0.25);
    }
    MENU_MNGR::MENU* current() const { return menus->get_current_menu(); }
    const char* current_name() const { return current() ? current()->get_id()->c_str() : "none"; }
    PLAYER::SCORE* score1() { return PLAYER::get_instance()->get_score1(); }
    PLAYER::SCORE* score2() { return PLAYER::get_instance()->get_score2(); }
    int log_lines_with(const std::string& part) const
    {
        const std::string log = folder.log_text();
        int n = 0;
        // The search goes on one character after each find, so it counts occurrences: a line that
        // holds the text twice counts twice.
        for (size_t at = log.find(part); at != std::string::npos; at = log.find(part, at + 1)) ++n;
        return n;
    }

    MENU_MNGR* menus = MENU_MNGR::get_instance();
    GAME* game = GAME::get_instance();
    LEVEL* level = LEVEL::get_instance();
};

}  // namespace kt_test
