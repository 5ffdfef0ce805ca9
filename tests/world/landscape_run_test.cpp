// A level as the game plays it over a chain of five tiles (test mode, fake
// device): the window follows the scroll frame by frame, the markers fire once,
// the landscape enemy sleeps, lives and ends as the view passes it, and the
// tiles' paths are there for the script events.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "actors/enemy_manager.h"
#include "graphics/mesh_builder.h"
#include "graphics/mesh_file.h"
#include "world/game_run_fixture.h"
#include "world/landscape_fixture.h"
#include "world/recording_events.h"

namespace {

using kt_test::GAME_RUN;
using kt_test::scene_text::collection_head;
using kt_test::scene_text::end;
using kt_test::scene_text::marker;
using kt_test::scene_text::simple;
using kt_test::tile_text::plain_body;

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
};

TEST_F(LANDSCAPE_RUN, a_level_scrolls_over_five_tiles_whose_markers_and_enemy_act_as_the_view_passes)
{
    use_fake_device();
    kt_test::register_recording_events();
    write_mesh("Slab.MSH", [](MESH_BUILDER* b) { b->add_grid(20.0f, 20.0f, 4, 4); });
    write_mesh("Gun.MSH", [](MESH_BUILDER* b) { b->add_box(4.0f, 6.0f, 8.0f); });
    write_tile("Start", plain_body() + marker("MARK_Respawn", 0, 0, -5) + marker("MARK_Respawn", 4, 0, 5));
    write_tile("Event", plain_body() + marker("MARK_EV_Hello") + simple("SPLINE_Cam", "Slab.MSH"));
    // Turned a quarter about y: its south marker still meets the north marker before it.
    write_tile("Turned", simple("Ground", "Slab.MSH") + kt_test::tile_text::turned_marker("MARK_South", 90, -10, 0, 0) +
                             kt_test::tile_text::turned_marker("MARK_North", 90, 10, 0, 0) +
                             collection_head("Ramp_GRAV") + simple("Box", "Gun.MSH") + end());
    write_tile("Guns", plain_body() + collection_head("Gun_EN", 0, 0, -6) + simple("Body", "Gun.MSH") + end());
    write_tile("Spawn", plain_body() + marker("MARK_Tank"));
    write_level_file("Chain", "Landscape.txt", "Start Event Turned Guns Spawn\n");
    // The camera 60 above the scroll looking straight down: the view's top edge
    // runs about 35 ahead of the scroll.
    write_level_file("Chain", "Level.txt",
                     "[REC] Name= Hello\n[CAMERA] Offset= 0 60 10 Pitch= 90 Limit= 0 Spread= 0 0 0 Smoothing= 1\n");
    write_settings("[Settings]\nStartLevel=Chain\n");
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

}  // namespace
