// A level as the game plays it over a chain of five tiles (test mode, fake
// device): the window follows the scroll frame by frame, the markers fire once,
// the landscape enemy sleeps, lives and ends as the view passes it, and the
// tiles' paths are there for the script events; with player 1's helicopter
// firing over the chain, the landscape gun fires, takes the pellets without
// harm, dies at the helicopter's touch, the tank behind it falls, and a
// re-entry goes to the rearmost respawn marker in view.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "actors/enemy_manager.h"
#include "actors/shot_fixture.h"
#include "graphics/mesh_builder.h"
#include "graphics/mesh_file.h"
#include "world/game_run_fixture.h"
#include "world/heli_run_fixture.h"
#include "world/landscape_fixture.h"
#include "world/recording_events.h"

namespace {

using kt_test::GAME_RUN;
using kt_test::scene_text::collection_head;
using kt_test::scene_text::end;
using kt_test::scene_text::marker;
using kt_test::scene_text::simple;
using kt_test::tile_text::plain_body;
using SET = KTINPUT_HANDLER::SET;

// The window the landscape must hold with the scroll at z, for tiles 20 deep
// from z 0 on: the current tile, the one behind, the two ahead.
std::vector<int> expected_window(float z, int tiles)
{
    const int cur = z < 0.0f ? 0 : static_cast<int>(z / 20.0f);
    if (cur >= tiles) return {};
    std::vector<int> w{cur};
    if (cur > 0) w.push_back(cur - 1);
    for (int k = cur + 1; k <= cur + 2 && k < tiles; ++k) w.push_back(k);
    return w;
}

class LANDSCAPE_RUN : public GAME_RUN {
protected:
    void write_mesh(const char* name, void (*shape)(MESH_BUILDER*))
    {
        MESH_BUILDER builder;
        shape(&builder);
        MESH_FILE_DATA data;
        ASSERT_TRUE(builder.to_mesh(&data));
        ASSERT_TRUE(data.save((data_folder("Meshes") + "/" + name).c_str()));
    }
    void write_tile(const char* name, const std::string& body)
    {
        data_folder("Levels/Chain/Tiles");
        write_level_file("Chain", std::string("Tiles/") + name, kt_test::tile_text::tile(body));
    }

    // What the chain's tiles hold beyond the plain five.
    struct CHAIN {
        float gun_y = 0.0f, gun_z = -6.0f;  // the landscape enemy's place on its tile
        float tank_y = 0.0f;                // the enemy marker's height
        std::string event_extra;  // more objects of the second tile
    };
    // The level "Chain": five tiles 20 deep from z 0 (the third turned a
    // quarter, with a ramp box), two respawn markers at z 5 and 15 on the
    // first, the event marker and a path on the second, the landscape enemy
    // "Gun_EN" (a box of half extents 2, 3, 4, by default centred at z 64) on
    // the fourth, the enemy marker of "Tank" at z 90 on the fifth; the camera
    // 60 above the scroll looking straight down, so that the view's top edge
    // runs about 35 ahead of the scroll and its bottom edge about 15 behind.
    void write_chain(const CHAIN& chain)
    {
        kt_test::register_recording_events();
        write_mesh("Slab.MSH", [](MESH_BUILDER* b) { b->add_grid(20.0f, 20.0f, 4, 4); });
        write_mesh("Gun.MSH", [](MESH_BUILDER* b) { b->add_box(4.0f, 6.0f, 8.0f); });
        write_mesh("Box.MSH", [](MESH_BUILDER* b) { b->add_box(2.0f, 2.0f, 2.0f); });
        write_tile("Start", plain_body() + marker("MARK_Respawn", 0, 0, -5) + marker("MARK_Respawn", 4, 0, 5));
        write_tile("Event",
                   plain_body() + marker("MARK_EV_Hello") + simple("SPLINE_Cam", "Slab.MSH") + chain.event_extra);
        // Turned a quarter about y: its south marker still meets the north marker before it.
        write_tile("Turned", simple("Ground", "Slab.MSH") +
                                 kt_test::tile_text::turned_marker("MARK_South", 90, -10, 0, 0) +
                                 kt_test::tile_text::turned_marker("MARK_North", 90, 10, 0, 0) +
                                 collection_head("Ramp_GRAV") + simple("Box", "Gun.MSH") + end());
        write_tile("Guns", plain_body() + collection_head("Gun_EN", 0, chain.gun_y, chain.gun_z) +
                               simple("Body", "Gun.MSH") + end());
        write_tile("Spawn", plain_body() + marker("MARK_Tank", 0, chain.tank_y, 0));
        write_level_file("Chain", "Landscape.txt", "Start Event Turned Guns Spawn\n");
        write_level_file("Chain", "Level.txt",
                         "[REC] Name= Hello\n[CAMERA] Offset= 0 60 10 Pitch= 90 Limit= 0 Spread= 0 0 0 Smoothing= 1\n");
        write_settings("[Settings]\nStartLevel=Chain\n");
    }
};

TEST_F(LANDSCAPE_RUN, a_level_scrolls_over_five_tiles_whose_markers_and_enemy_act_as_the_view_passes)
{
    use_fake_device();
    write_chain(CHAIN{});
    // 4 units a frame: the chain's 100 units in 25 frames.
    level->set_scroll_speed(240.0f);

    struct FRAME {
        float z, top, bottom;
        std::vector<int> window;
        int enemy_state, tanks, splines;
        float centre;
    };
    std::vector<FRAME> frames;
    play(40, [&](int) {
        LANDSCAPE* land = LANDSCAPE::get_instance();
        FRAME f{};
        D3DXVECTOR3 p;
        f.z = level->get_scroll_pos(&p)->z;
        f.top = level->get_view_top_z();
        f.bottom = level->get_view_bottom_z();
        for (int i = 0; i < land->get_active_areas()->get_count(); ++i) {
            f.window.push_back(land->get_areas()->index_of(land->get_active_areas()->get_unchecked(i)));
        }
        LANDSCAPE::AREA* guns = land->get_areas()->get_at(3);
        f.enemy_state = guns ? guns->get_enemies()->get_first()->get_state() : -1;
        if (guns) f.centre = guns->get_enemies()->get_first()->get_bbox()->world.centre.z;
        if (frames.size() == 20) {
            // A re-entering player goes to the rearmost respawn marker in view:
            // none of the first tile's is in the window any more.
            const COLL::BBOX box = kt_test::unit_box();
            EXPECT_FALSE(land->find_respawn_point(&p, &box));
        }
        if (frames.size() == 2) {
            const COLL::BBOX box = kt_test::unit_box();
            ASSERT_TRUE(land->find_respawn_point(&p, &box));
            EXPECT_EQ(p, D3DXVECTOR3(0, 0, 5)) << "z 5 before z 15";
        }
        ENEMY_MNGR::get_instance()->get_active()->for_each(
            [&](ENEMY_MNGR::ENEMY* e) { f.tanks += std::string(e->get_id()->c_str()) == "Tank"; });
        f.splines = land->get_spline_list()->get_count();
        frames.push_back(f);
    });
    ASSERT_EQ(frames.size(), 40u);
    EXPECT_GT(frames.back().z, 120.0f) << "the scroll passed the chain";
    int woke = -1, ended = -1;
    for (size_t i = 0; i < frames.size(); ++i) {
        const FRAME& f = frames[i];
        if (std::fabs(std::fmod(f.z, 20.0f)) > 0.01f) {
            EXPECT_EQ(f.window, expected_window(f.z, 5)) << "z " << f.z;
        }
        EXPECT_EQ(f.splines, 1);
        EXPECT_LE(f.tanks, 1);
        if (f.enemy_state == LANDSCAPE::ENEMY::ACTIVE && woke < 0) woke = static_cast<int>(i);
        if (f.enemy_state == LANDSCAPE::ENEMY::GONE && ended < 0) ended = static_cast<int>(i);
        if (woke >= 0 && static_cast<int>(i) > woke) {
            EXPECT_NE(f.enemy_state, LANDSCAPE::ENEMY::WAITING);
        }
    }
    // The enemy's box is centred at z 64 with half extents (2, 3, 4): it wakes
    // once the view's top passes 64 - 12 and ends once its bottom passes 64 + 6.
    // A frame's update sees the view of the frame before.
    ASSERT_GE(woke, 2);
    ASSERT_GT(ended, woke);
    EXPECT_EQ(frames[woke].centre, 64.0f);
    EXPECT_GT(frames[woke - 1].top, 52.0f);
    EXPECT_LE(frames[woke - 2].top, 52.0f);
    EXPECT_GT(frames[ended - 1].bottom, 70.0f);
    EXPECT_LE(frames[ended - 2].bottom, 70.0f);
    EXPECT_EQ(count_calls("start Hello"), 1);
    int tank_frames = 0;
    for (const FRAME& f : frames) tank_frames += f.tanks;
    EXPECT_GT(tank_frames, 0) << "the enemy marker spawned its enemy";
    EVENT_MNGR::clear_test_keywords();
}

// The helicopter flies 10 above the scroll position with fire held, over the
// chain at 1 unit a frame. Its pellets explode at the view's top edge. The
// landscape gun, centred at z 74 and 9 high, reaches above the helicopter's
// top: the pellets stop on it without harm (landscape objects never take a
// shot's damage), and the helicopter's touch, which costs it nothing, destroys
// it. The tank behind the gun is out of reach until the helicopter has passed
// the gun.
TEST_F(LANDSCAPE_RUN, the_helicopter_fires_over_the_chain_touches_the_landscape_gun_to_death_and_shoots_the_tank_behind_it)
{
    use_fake_device();
    CHAIN chain;
    chain.gun_y = 9.0f;  // its box spans y 6 to 12, the helicopter's 9 to 11
    chain.gun_z = 4.0f;
    chain.tank_y = 10.0f;
    // Two more respawn markers, on the second tile: at (-3, 22) and (3, 36).
    chain.event_extra = marker("MARK_Respawn", -3, 0, -8) + marker("MARK_Respawn", 3, 0, 6);
    write_chain(chain);
    const std::string data = data_root(), level_dir = data_folder("Levels/Chain");
    data_folder("Shots");
    data_folder("DynE");
    data_folder("LSE");
    kt_test::write_heli(level_dir, kt_test::HELI_SPEC{});
    // Pellets 10 a frame, six frames apart, 10 damage to enemies.
    kt_test::SHOT_SPEC pellet;
    pellet.speed = 600.0f;
    pellet.damage[COLLISION_MNGR::KIND_ENEMY] = 10.0f;
    pellet.damage[COLLISION_MNGR::KIND_LANDSCAPE_ENEMY] = 10.0f;  // which the shot's rules make 0
    pellet.lifetime = 1.0f;
    pellet.finish_delay = 0.1f;
    kt_test::write_weapon(data, level_dir + "/Pellets.txt", "Pellet", pellet, 0.1f, 2.0f);
    // The gun fires bolts north, away from the helicopter, that hit nothing.
    kt_test::SHOT_SPEC bolt;
    bolt.speed = 120.0f;
    for (bool& h : bolt.hits) h = false;
    bolt.damage[COLLISION_MNGR::KIND_ENEMY] = 0.0f;
    bolt.lifetime = 0.5f;
    kt_test::write_weapon(data, level_dir + "/Bolts.txt", "Bolt", bolt, 0.25f, 5.0f);
    // 5 hit points; a touch costs the helicopter 0 and the gun 10.
    kt_test::write_file(data + "/LSE/Gun_EN.enL",
                        "[REC] Name= gun_shot\n[REC] Name= gun_hit\n[REC] Name= gun_down\n[SETTINGS]\nOnStart= END\n"
                        "OnHit= gun_hit END\nOnHitInv= END\nOnShoot= gun_shot END\nOnDie= gun_down END\n"
                        "Energy= 5\nContact= 0 10\n[*END*]\n");
    // The tank: one pellet destroys it, for 500 points.
    kt_test::write_wave_enemy(data, "Tank", 500, 60.0f, 0.1f);
    kt_test::write_file(level_dir + "/Probe.DSC", kt_test::scene_text::collection_head("Probe") +
                                                      kt_test::actor_text::part("Body", "Box.MSH", 0, 0, 0) +
                                                      kt_test::scene_text::end());
    // Fire held from the start, for longer than the run.
    kt_test::write_recording(level_dir + "/Heli.rec", {{0.0f, SET::FIRE, 1}, {5.0f, SET::FIRE, 0}});
    SET::replay_end_mode = SET::HOLD;
    level->set_scroll_speed(60.0f);

    PLAYER* player = PLAYER::get_instance();
    PLAYER::SCORE* record = player->get_score1();
    kt_test::HELI_ARMING arming(level_dir + "/Pellets.txt");
    std::unique_ptr<SHOT_MNGR::SEQUENCE> bolts;
    struct FRAME {
        float z, top, bottom, heli_z, hp;
        int state, shots, hits, downs;
    };
    std::vector<FRAME> frames;
    int lives_at_join = -1, lives_at_end = -2, score = -1, tanks = -1;
    std::vector<std::pair<float, D3DXVECTOR3>> places;  // scroll z, the probe's free place
    const int FRAMES = 130;
    play(FRAMES, [&](int frame) {
        if (frame == 1) record->get_inputset()->set_mode(SET::REPLAYING, "Heli.rec");
        LANDSCAPE::AREA* guns = LANDSCAPE::get_instance()->get_areas()->get_at(3);
        LANDSCAPE::ENEMY* gun = guns ? guns->get_enemies()->get_first() : nullptr;
        if (gun && !bolts) {
            bolts.reset(kt_test::load_sequence(level_dir + "/Bolts.txt"));
            gun->add_weapon(nullptr, bolts.get());
        }
        PLAYER::HELI* heli = arming.step();
        if (arming.joined) lives_at_join = record->get_lives();
        FRAME f{};
        D3DXVECTOR3 p;
        f.z = level->get_scroll_pos(&p)->z;
        f.top = level->get_view_top_z();
        f.bottom = level->get_view_bottom_z();
        f.heli_z = heli ? heli->get_world_matrix()->_43 : -1000.0f;
        f.hp = gun ? gun->get_hp() : -1000.0f;
        f.state = gun ? gun->get_state() : -1;
        f.shots = count_calls("start gun_shot");
        f.hits = count_calls("start gun_hit");
        f.downs = count_calls("start gun_down");
        frames.push_back(f);
        if ((f.z >= 33.0f && f.z < 34.0f) || (f.z >= 45.0f && f.z < 46.0f)) {
            const D3DXVECTOR3 from(0.0f, 10.0f, f.z);
            auto probe = kt_test::load_scene_actor(level_dir + "/Probe.DSC", COLLISION_MNGR::KIND_NONE,
                                                   level->get_path_interface(), from);
            D3DXMATRIX m;
            probe->find_free_place(&m, &from);
            places.emplace_back(f.z, D3DXVECTOR3(m._41, m._42, m._43));
            probe->stop();
        }
        if (frame == FRAMES) {
            lives_at_end = record->get_lives();
            score = record->get_pending_score();
            PLAYER::SCORE::COUNTED_ITEM* item = record->find_item("Tank");
            tanks = item ? item->count_level : 0;
        }
    });
    ASSERT_TRUE(arming.get()) << "player 1 joined with the recording's fire";
    ASSERT_EQ(frames.size(), static_cast<size_t>(FRAMES));
    EXPECT_GT(frames.back().z, 120.0f) << "the scroll passed the chain";

    // Wakes once the view's top passes 74 - (2 + 4 + 2 x 3) = 62 (its tile
    // joined the window at z 20), ends once the bottom passes 74 + 2 + 4 = 80
    // (before its tile leaves the window at 100); a frame's update sees the
    // view of the frame before.
    int woke = -1, ended = -1, hit = -1, died = -1;
    for (size_t i = 0; i < frames.size(); ++i) {
        const int at = static_cast<int>(i);
        if (frames[i].state == LANDSCAPE::ENEMY::ACTIVE && woke < 0) woke = at;
        if (frames[i].state == LANDSCAPE::ENEMY::GONE && ended < 0) ended = at;
        if (frames[i].hits > 0 && hit < 0) hit = at;
        if (frames[i].downs > 0 && died < 0) died = at;
    }
    ASSERT_GE(woke, 2);
    ASSERT_GT(ended, woke);
    EXPECT_GT(frames[woke - 1].top, 62.0f);
    EXPECT_LE(frames[woke - 2].top, 62.0f);
    EXPECT_GT(frames[ended - 1].bottom, 80.0f);
    EXPECT_LE(frames[ended - 2].bottom, 80.0f);

    // Pellets reach it once the view's top passes its front face at 70; they
    // stop there and cost nothing. It dies at the helicopter's first touch,
    // when the helicopter's front (z + 1) reaches 70.
    ASSERT_GT(hit, woke) << "pellets stopped on the gun";
    EXPECT_GT(frames[hit].top, 70.0f);
    EXPECT_LT(frames[hit].heli_z + 1.0f, 70.0f);
    ASSERT_GT(died, hit) << "the helicopter's touch destroyed the gun";
    EXPECT_LT(died, ended);
    EXPECT_EQ(frames[died - 1].hp, 5.0f) << "the pellets cost it nothing";
    EXPECT_GT(frames[died - 1].hits, frames[hit].hits) << "more than one pellet stopped on it";
    EXPECT_LT(frames[died - 1].heli_z + 1.0f, 70.0f);
    EXPECT_GE(frames[died].heli_z + 1.0f, 69.0f);
    EXPECT_EQ(frames[died].hp, -5.0f);
    // Below 0 it dies again at every later hit, here the pellets that still
    // stop on its wreck.
    EXPECT_EQ(frames.back().downs - frames[died].downs, frames.back().hits - frames[died].hits);
    EXPECT_EQ(frames[died].downs, 1);
    // It fires while it lives, not before it wakes, and no more once destroyed.
    EXPECT_EQ(frames[woke - 1].shots, 0);
    EXPECT_GT(frames[died - 1].shots, 0) << "the gun fired";
    EXPECT_EQ(frames.back().shots, frames[died].shots);

    // The rearmost respawn marker in view: with the view's bottom near z 18,
    // the one at z 22 (those at 5 and 15 of the first tile lie behind it);
    // near z 30, the one at z 36. At the probe's height.
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[0].second, D3DXVECTOR3(-3, 10, 22)) << "scroll z " << places[0].first;
    EXPECT_EQ(places[1].second, D3DXVECTOR3(3, 10, 36)) << "scroll z " << places[1].first;

    // Once past the gun, one pellet destroys the tank: 500 points. The gun
    // credits nothing (its death is the actor's, and its script gives no
    // points), and neither touch cost the helicopter anything.
    EXPECT_EQ(tanks, 1);
    EXPECT_EQ(score, 500);
    EXPECT_GE(lives_at_join, 1);
    EXPECT_EQ(lives_at_end, lives_at_join);
    EVENT_MNGR::clear_test_keywords();
    SET::replay_end_mode = SET::WRAP;
    player->get_score1()->reset();
    player->get_score2()->reset();
}

}  // namespace
