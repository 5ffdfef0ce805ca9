#pragma once
// Fixtures of the wave enemy tests: the scene fixture's fake renderer, clock
// and camera with the level's folder table rooted in the test's folder, the
// enemies' files written into "DynE\" ("<name>.dsc" a box, optionally with
// the bar marker "MARK_HP" and child groups; "<name>.end" the numbers and hook
// lists), the bar scene "HP.dsc" with its 20 textures, "Enemies.txt" of the
// level "Waves", and the helicopter player as the one a shot acts for.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "actors/shot_manager.h"
#include "actors/shot_weapons.h"
#include "platform/d3dx_math.h"
#include "actors/enemy_manager.h"
#include "actors/player.h"
#include "foundation/log_file.h"
#include "foundation/stand_in_calls.h"
#include "graphics/scene_fixture.h"
#include "platform/file_system.h"
#include "world/collision_manager.h"
#include "world/level.h"
#include "world/recording_events.h"

namespace kt_test {

// The values of an enemy's settings file, in its order.
struct ENEMY_END {
    float energy = 10.0f;
    float lifetime = 60.0f;
    float dying_time = 1.0f;
    float contact_damage = 0.0f;
    float contact_damage_taken = 0.0f;
    int kill_points = 100;
    std::string events;    // event sections before [SETTINGS]
    std::string on_start;  // names of the hook lists
    std::string on_shoot;
    std::string on_die;
    std::string on_impact_ground;
    std::string on_impact_lse;

    std::string text() const
    {
        char numbers[256];
        std::snprintf(numbers, sizeof numbers,
                      "Energy= %g\nLifeTime= %g\nDyingTime= %g\nContact= %g %g\nKillPoints= %d\n", energy, lifetime,
                      dying_time, contact_damage, contact_damage_taken, kill_points);
        return events + "[SETTINGS]\nOnStart= " + on_start + " END\nOnHit= END\nOnHitInv= END\nOnShoot= " + on_shoot +
               " END\nOnDie= " + on_die + " END\nOnImpactGround= " + on_impact_ground +
               " END\nOnImpactLSE= " + on_impact_lse + " END\n" + numbers;
    }
};

class ENEMY_TEST : public SCENE_TEST {
protected:
    static constexpr double FRAME = 1.0 / 64.0;  // every game time of these tests is exact

    void SetUp() override
    {
        SCENE_TEST::SetUp();
        platform::fs_make_folder("DynE");
        platform::fs_make_folder("Levels/Waves");
        platform::fs_make_folder("Levels/Waves/Player");
        PATH_INTERFACE* paths = level->get_path_interface();
        paths->set_roots("", "");
        paths->init_sub_folders();
        paths->set_level("Waves");
        COLLISION_MNGR::get_instance()->clear();
        register_recording_events();
        enemy_hp_factor = 1.0f;
        STAND_IN::clear();
    }
    void TearDown() override
    {
        mngr->clear();
        SHOT_MNGR::get_instance()->clear();
        if (players_made) player->release();
        player->get_score1()->reset();
        COLLISION_MNGR::get_instance()->clear();
        level->set_scroll_speed(0.0f);
        enemy_hp_factor = 1.0f;
        SCENE_TEST::TearDown();
        // The other tests of this program read the log of their own folder.
        LOGFILE::redirect_for_tests("LogFile.TxT");
    }

    // "<name>.dsc": a box "Body" (and the bar marker when asked), plus the
    // child sections given.
    void write_enemy(const std::string& name, bool bar = false, const std::string& children = "")
    {
        write_file(folder.dir + "/DynE/" + name + ".dsc",
                   "[*OBJECTS*]\n" + scene_text::collection_head("Model") + scene_text::simple("Body") +
                       (bar ? scene_text::marker("MARK_HP", 0, 3, 0) : "") + children + scene_text::end() +
                       "[*END*]\n");
    }
    void write_end(const std::string& name, const ENEMY_END& end)
    {
        write_file(folder.dir + "/DynE/" + name + ".end", end.text());
    }
    // The bar scene and its 20 textures (entry i grey 10 * i).
    void write_bar()
    {
        write_file(folder.dir + "/DynE/HP.dsc", "[*OBJECTS*]\n" + scene_text::collection_head("Bar") +
                                                   scene_text::simple("Enemy_HP") + scene_text::end() + "[*END*]\n");
        for (int i = 0; i < ENEMY_MNGR::HP_DISPLAY::BAR_TEXTURES; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "Enemy_HP_%02d.tga", i);
            const uint32_t grey = static_cast<uint32_t>(10 * i);
            MESH_DATA_FOLDER::write_texture(name, 0xFF000000u | grey << 16 | grey << 8 | grey);
        }
    }
    void write_waves(const std::string& text) { write_file(folder.dir + "/Levels/Waves/Enemies.txt", text); }

    // An enemy of that name, spawned at pos.
    ENEMY_MNGR::ENEMY* spawn(const char* name, float x = 0, float y = 0, float z = 0)
    {
        ENEMY_MNGR::ENEMY* e = mngr->get_enemy(name);
        const D3DXVECTOR3 pos(x, y, z);
        mngr->spawn_at(e, &pos);
        return e;
    }
    // Frames of the enemy manager on the game clock.
    void run(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            RENDER_LIST::get_instance()->clear();
            mngr->update();
            clock.frame(FRAME);
        }
    }
    // The helicopter player, playing, and a shot of the helicopter's in flight
    // (its files missing: it flies harmlessly).
    void make_players()
    {
        player->create_vehicles();
        player->start_level();
        players_made = true;
        player->get_score1()->set_status(PLAYER::SCORE::PLAYING);
        heli_shot = SHOT_MNGR::get_instance()->get_desc("HeliGun")->acquire_shot();
        D3DXMATRIX start;
        D3DXMatrixIdentity(&start);
        heli_shot->fire(player->get_heli(), &start, nullptr);
    }
    // What the acting player is while f runs: the helicopter's shot is being processed.
    template <class F>
    void as_heli_shot(F f)
    {
        SHOT_MNGR::get_instance()->set_current_shot(heli_shot);
        f();
        SHOT_MNGR::get_instance()->set_current_shot(nullptr);
    }
    int kills(const char* kind)
    {
        PLAYER::SCORE::COUNTED_ITEM* item = player->get_score1()->find_item(kind);
        return item ? item->count_level : 0;
    }
    int log_lines_with(const std::string& part) const
    {
        const std::string log = folder.log_text();
        int n = 0;
        for (size_t at = log.find(part); at != std::string::npos; at = log.find(part, at + 1)) ++n;
        return n;
    }
    static int calls_named(const std::string& call)
    {
        int n = 0;
        for (const std::string& c : STAND_IN::calls()) n += c == call;
        return n;
    }

    ENEMY_MNGR* mngr = ENEMY_MNGR::get_instance();
    LEVEL* level = LEVEL::get_instance();
    PLAYER* player = PLAYER::get_instance();
    SHOT_MNGR::SHOT* heli_shot = nullptr;
    bool players_made = false;
};

}  // namespace kt_test
