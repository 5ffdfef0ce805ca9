// The landscape as the level drives it: the chain of tiles placed marker on
// marker, the window of live tiles along the scroll, the ground queries, the
// respawn and ramp look-ups, the creater's naming rules and the markers that
// fire as the view nears them; tiles that cannot be placed are logged and left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "actors/enemy_manager.h"
#include "graphics/mesh_manager.h"
#include "motion/geometry.h"
#include "world/landscape_fixture.h"
#include "world/recording_events.h"

namespace {

using kt_test::LANDSCAPE_TEST;
using kt_test::scene_text::actions;
using kt_test::scene_text::collection_head;
using kt_test::scene_text::end;
using kt_test::scene_text::marker;
using kt_test::scene_text::simple;
using kt_test::tile_text::plain_body;
using WINDOW = std::vector<int>;

// The start height of 100 is what the height test builds on: over ground at height y the reported
// distance must be 100 - y.
RAY down_from(float x, float z, float y = 100.0f)
{
    RAY r;
    const D3DXVECTOR3 o(x, y, z), d(0.0f, -1.0f, 0.0f);
    r.set(&o, &d);
    return r;
}

// Suits only tiles written with actions({"count"}): the cast is unchecked and the result is
// dereferenced at once.
int stops_of(LANDSCAPE::AREA* a)
{
    return static_cast<kt_test::COUNT_ACTION*>(a->get_collection()->find_action("count"))->stops;
}

// Drives one landscape through a fixed series of scroll positions. The rows of the table build on
// each other, because the stop counts add up and each window is reached from the one before, so a
// row cannot be moved or removed without recomputing the ones after it.
TEST_F(LANDSCAPE_TEST, the_window_follows_the_scroll_and_stops_each_tile_it_leaves_once)
{
    write_tile("Plain", plain_body() + actions({"count"}));
    // The names are parted by spaces, a newline and a tab on purpose: each kind of white space
    // must separate tiles, giving five.
    load_chain("Plain Plain\nPlain\tPlain Plain");
    ASSERT_EQ(landscape()->get_areas()->get_count(), 5);
    EXPECT_EQ(window(), (WINDOW{0, 1, 2})) << "built at load for the scroll at z 1";
    // A window lists the current tile first, then the one behind, then up to two ahead. At z 45
    // the current tile is 45 / 20 = 2, so the window is 2, 1, 3, 4 and tile 0 gets its first stop.
    // Tiles 3 and 4 are in the window at z 85 and gone at z 300, yet their counts stay 0: a window
    // that becomes empty stops nothing.
    const struct {
        float z;
        WINDOW window;
        std::vector<int> stops;  // of the five tiles afterwards
    } steps[] = {
        {25.0f, {1, 0, 2, 3}, {0, 0, 0, 0, 0}},
        {45.0f, {2, 1, 3, 4}, {1, 0, 0, 0, 0}},  // tile 0 falls out: stopped
        {46.0f, {2, 1, 3, 4}, {1, 0, 0, 0, 0}},  // no change, no second stop
        {65.0f, {3, 2, 4}, {1, 1, 0, 0, 0}},
        {85.0f, {4, 3}, {1, 1, 1, 0, 0}},        // the last tile and the one behind
        {300.0f, {}, {1, 1, 1, 0, 0}},           // beyond the last tile
        {-500.0f, {0, 1, 2}, {1, 1, 1, 0, 0}},   // found 500 steps ahead
        {-1001.5f, {}, {1, 1, 1, 0, 0}},         // more than 1000 before
        {5.0f, {0, 1, 2}, {1, 1, 1, 0, 0}},      // stopped tiles come back as they are
    };
    // The stop counts are read after the update, for all five tiles, so a stop sent to a tile that
    // stays in the window would show up too.
    for (const auto& s : steps) {
        scroll_to(s.z);
        landscape()->update();
        EXPECT_EQ(window(), s.window) << "z " << s.z;
        std::vector<int> stops;
        for (int i = 0; i < 5; ++i) stops.push_back(stops_of(area(i)));
        EXPECT_EQ(stops, s.stops) << "z " << s.z;
    }
}

TEST_F(LANDSCAPE_TEST, a_one_tile_level_has_a_one_tile_window_and_a_level_without_file_none)
{
    // The first load runs before any chain file is written; it must leave an empty landscape that
    // the later load can still fill.
    landscape()->load();
    EXPECT_EQ(landscape()->get_areas()->get_count(), 0);
    EXPECT_EQ(log_lines_with("Landscape.txt"), 0) << "no landscape is no fault";
    write_tile("Plain", plain_body());
    load_chain("Plain");
    EXPECT_EQ(window(), (WINDOW{0}));
}

TEST_F(LANDSCAPE_TEST, tiles_sharing_a_ground_mesh_share_one_hash_and_clear_then_load_starts_afresh)
{
    // The two tiles differ only in the id of their spline, so after the reload the spline list
    // tells which tile its entries came from.
    write_tile("Plain", plain_body() + simple("SPLINE_Old", "Slab.MSH"));
    write_tile("Other", plain_body() + simple("SPLINE_New", "Slab.MSH"));
    load_chain("Plain Plain");
    ASSERT_EQ(landscape()->get_areas()->get_count(), 2);
    // Naming a tile twice gives two separate areas, each with its own place and its own spline
    // entry; only the ground hash made from the shared mesh is held once.
    EXPECT_NE(area(0), area(1));
    EXPECT_EQ(landscape()->get_grounds()->get_count(), 1);
    EXPECT_EQ(area(0)->get_ground(), area(1)->get_ground());
    EXPECT_EQ(landscape()->get_spline_list()->get_count(), 2);

    // The window is a second list over the same tiles, so clearing has to empty both.
    landscape()->clear();
    EXPECT_EQ(landscape()->get_areas()->get_count(), 0);
    EXPECT_EQ(landscape()->get_active_areas()->get_count(), 0);
    load_chain("Other");
    // A count of 1 shows that the two splines of the first chain left the list; had they stayed,
    // it would be 3.
    ASSERT_EQ(landscape()->get_spline_list()->get_count(), 1);
    EXPECT_STREQ(landscape()->get_spline_list()->get_first()->get_id()->c_str(), "SPLINE_New");
    EXPECT_EQ(window(), (WINDOW{0}));
}

TEST_F(LANDSCAPE_TEST, each_south_marker_lands_on_the_north_marker_before_it_even_turned)
{
    // The second tile's south marker is turned 90 degrees about y: the tile turns
    // so that the marker's axes meet the first tile's north marker's.
    write_tile("Plain", plain_body());
    // In the tile's own space the chain runs along x: south marker at -10, probe at 5, north
    // marker at 10. Placing the tile has to turn that x axis into world z, which a tile merely
    // shifted into place would fail.
    write_tile("Turned", simple("Ground", "Slab.MSH") + kt_test::tile_text::turned_marker("MARK_South", 90, -10, 0, 0) +
                             marker("MARK_North", 10, 0, 0) + marker("Probe", 5, 0, 0));
    load_chain("Plain Turned");
    ASSERT_EQ(landscape()->get_areas()->get_count(), 2);
    const D3DXMATRIX* north = area(0)->get_north_matrix();
    const D3DXMATRIX* south = area(1)->get_south()->get_world_matrix();
    // All 16 elements are compared, so the rotation has to agree as well as the position.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(south->m[i / 4][i % 4], north->m[i / 4][i % 4], 1e-5f) << i;
    EXPECT_NEAR(north->_43, 20.0f, 1e-5f);
    // The probe lies 15 units along the south marker's forward axis: 15 units
    // past the seam at z 20.
    const D3DXMATRIX* probe = area(1)->get_collection()->find_obj("Probe")->get_world_matrix();
    EXPECT_NEAR(probe->_41, 0.0f, 1e-4f);
    EXPECT_NEAR(probe->_43, 35.0f, 1e-4f);
    // The tile's markers lie 10 - (-10) = 20 apart, so its north marker ends 20 past the seam at z
    // 20.
    EXPECT_NEAR(area(1)->get_north_matrix()->_43, 40.0f, 1e-4f);
}

TEST_F(LANDSCAPE_TEST, heights_rays_and_the_tile_below_come_from_the_window_only)
{
    // The tangent of 5.710593 degrees is 0.1, which gives the slope its rise of 0.1 per unit.
    ASSERT_TRUE(tool("grid Meshes/Slope.MSH --size 20 20 --cells 10 10 --rotate -5.710593 0 0 --texture white.bmp"));
    write_tile("Slope", plain_body("Slope.MSH"));
    write_tile("Plain", plain_body());
    load_chain("Slope Plain Plain Plain");
    // Tile 0's ground rises 0.1 per unit of z about its middle at world z 10.
    const struct {
        float x, z, y;
    } cases[] = {{0.0f, 10.0f, 0.0f}, {4.0f, 15.0f, 0.5f}, {-6.0f, 2.0f, -0.8f}, {3.0f, 30.0f, 0.0f}};
    // Worked for the second case: at z 15 the ground is 0.1 x (15 - 10) = 0.5 high, so the ray
    // from 100 travels 99.5. The last case lies on the flat tile 1 and shows that the tile is
    // chosen by the ray's place.
    for (const auto& c : cases) {
        RAY r = down_from(c.x, c.z);
        LANDSCAPE::AREA* a = nullptr;
        float d = -1.0f;
        EXPECT_NEAR(landscape()->get_height(&r, &a, &d), c.y, 2e-3f) << c.z;
        EXPECT_NEAR(d, 100.0f - c.y, 2e-3f);
        EXPECT_EQ(a, area(c.z < 20.0f ? 0 : 1));
        // Both outputs are optional: a caller that wants only the height passes null for the tile
        // and the distance.
        EXPECT_NEAR(landscape()->get_height(&r, nullptr, nullptr), c.y, 2e-3f);
    }
    // A shot's ray of this frame: the ground within its length, or not.
    RAY shot = down_from(0.0f, 30.0f, 3.0f);
    float d = 0.0f;
    // The same ray is tried with two lengths around its true distance of 3, so only the length
    // limit can change the answer.
    EXPECT_TRUE(landscape()->intersect_ray(TRUE, &shot, 4.0f, &d));
    EXPECT_NEAR(d, 3.0f, 1e-3f);
    EXPECT_FALSE(landscape()->intersect_ray(TRUE, &shot, 2.0f, &d));
    // Tile 3 (z 60 to 80) is outside the window [0, 1, 2]: misses, unless all are searched.
    RAY far = down_from(0.0f, 70.0f);
    // Starts out pointing at a real tile, so that the null expected below proves a miss overwrites
    // the caller's pointer.
    LANDSCAPE::AREA* a = area(0);
    // A miss also returns height 0, the same value as flat ground at 0; only the tile pointer
    // tells the two apart.
    EXPECT_EQ(landscape()->get_height(&far, &a, nullptr), 0.0f);
    EXPECT_EQ(a, nullptr);
    EXPECT_FALSE(landscape()->intersect_ray(FALSE, &far, 1e20f, nullptr));
    const D3DXVECTOR3 p(0.0f, 0.0f, 70.0f);
    // The second argument decides the search: FALSE looks in the window only, TRUE in all loaded
    // tiles.
    EXPECT_EQ(landscape()->find_area_at(&p, FALSE), nullptr);
    EXPECT_EQ(landscape()->find_area_at(&p, TRUE), area(3));
}

TEST_F(LANDSCAPE_TEST, over_a_hole_in_the_ground_the_height_is_zero_and_the_tile_is_still_told)
{
    // Two strips at y 1 side by side with a gap: the ground box spans the gap.
    ASSERT_TRUE(tool("grid Meshes/Holed.MSH --size 8 20 --move -6 1 0 --then grid --size 8 20 --move 6 1 0 "
                     "--texture white.bmp"));
    write_tile("Holed", plain_body("Holed.MSH"));
    load_chain("Holed");
    LANDSCAPE::AREA* a = nullptr;
    kt_test::TEST_ACTOR probe;
    // The strips are 8 wide around x -6 and 6, so they cover -10 to -2 and 2 to 10. The first
    // point, at x 0, falls into the open middle, the second onto the right strip.
    const D3DXVECTOR3 over_gap(0.0f, 20.0f, 10.0f), over_slab(6.0f, 20.0f, 10.0f);
    probe.set_pos(&over_gap);
    // Unlike a miss outside the window, the tile is reported here although no ground was hit, so a
    // non-null tile does not prove that the height was measured.
    EXPECT_EQ(landscape()->get_height_below(&probe, &a), 0.0f);
    EXPECT_EQ(a, area(0));
    probe.set_pos(&over_slab);
    EXPECT_NEAR(landscape()->get_height_below(&probe, &a), 1.0f, 1e-4f);
}

// Builds one tile from ids that sit on the edges of the naming rules and reads back which class
// the creater made for each.
TEST_F(LANDSCAPE_TEST, the_creater_names_objects_by_keyword_and_id_in_its_order)
{
    // The edge cases: an id with both SPLINE_ and _SHAD_ goes to the spline; keywords match in
    // either case; the _EN ending counts only on a collection, so the simple object "Rock_EN"
    // stays plain; and it must close the id, so "Bunker_EN2" stays plain too.
    write_tile("Named", plain_body() + simple("SPLINE_Cam_SHAD_1") + simple("tree_shad_03") + simple("Rock_EN") +
                            collection_head("Bunker_en") + end() + collection_head("Bunker_EN2") + end() +
                            collection_head("Ramp_grav") + simple("Step") + end() + collection_head("_EN") + end() +
                            marker("MARK_EV_Boss") + marker("MARK_Tank") + marker("Helipad") +
                            marker("mark_respawn") + marker("Water"));
    load_chain("Named");
    ASSERT_EQ(landscape()->get_areas()->get_count(), 1);
    OBJ_COLLECTION* c = area(0)->get_collection();
    EXPECT_STREQ(c->get_id()->c_str(), "Named") << "the tile name, not the file's";
    // A marker needs no "MARK_" prefix to become a spawn marker: "Helipad" and "Water" do, while
    // the tile's own "MARK_North" does not.
    const struct {
        const char* id;
        const char* kind;
    } cases[] = {
        {"SPLINE_Cam_SHAD_1", "spline"}, {"tree_shad_03", "decal"}, {"Rock_EN", "plain"},
        {"Bunker_en", "enemy"},          {"Bunker_EN2", "plain"},   {"Ramp_grav", "ramp"},
        {"_EN", "plain"},  // no longer than the suffix
        {"MARK_EV_Boss", "event"},       {"MARK_Tank", "spawn"},    {"Helipad", "spawn"},
        {"mark_respawn", "respawn"},     {"MARK_North", "plain"},   {"Water", "spawn"},
    };
    for (const auto& k : cases) {
        OBJ3D_BASE* o = c->find_obj(k.id);
        ASSERT_NE(o, nullptr) << k.id;
        // The casts are tried in order and the first that succeeds names the kind; "plain" means
        // only that none of the listed classes fits.
        const char* kind = dynamic_cast<LANDSCAPE::SPLINE_DUMMY*>(o)              ? "spline"
                           : dynamic_cast<LANDSCAPE::AREA::OBJ_SIMPLE_TREE*>(o)   ? "decal"
                           : dynamic_cast<LANDSCAPE::ENEMY*>(o)                   ? "enemy"
                           : dynamic_cast<LANDSCAPE::AREA::COLL_GRAVITY*>(o)      ? "ramp"
                           : dynamic_cast<LANDSCAPE::AREA::EV_MARKER*>(o)         ? "event"
                           : dynamic_cast<LANDSCAPE::AREA::EN_MARKER*>(o)         ? "spawn"
                           : dynamic_cast<LANDSCAPE::AREA::RESPAWN_MARKER*>(o)    ? "respawn"
                                                                                  : "plain";
        EXPECT_STREQ(kind, k.kind) << k.id;
    }
    // The counts check the tile's own lists, since an object of the right class would be of no use
    // to the look-ups if it were not entered there.
    EXPECT_EQ(area(0)->get_enemies()->get_count(), 1);
    EXPECT_EQ(area(0)->get_respawn_markers()->get_count(), 1);
    EXPECT_EQ(area(0)->get_gravity_objects()->get_count(), 1);
    EXPECT_EQ(landscape()->get_spline_list()->get_count(), 1);
    EXPECT_EQ(OBJ3D_BASE::get_creater(), nullptr) << "the hook lives only while the tile loads";
}

TEST_F(LANDSCAPE_TEST, markers_fire_once_when_they_come_within_35_of_the_view_top)
{
    kt_test::register_recording_events();
    // Only Boss is defined, so "MARK_EV_None" names an event that does not exist, and the call
    // list at the end must show no start for it.
    const std::string events = folder.dir + "/Events.txt";
    kt_test::write_file(events, "[REC] Name= Boss\n");
    level()->get_event_mngr()->load_path(events.c_str(), nullptr);
    // The tile spans z 0 to 20 with its south marker at the origin of the chain.
    write_tile("Marks", plain_body() + marker("MARK_Tank", 0, 0, 124.99f) + marker("Helipad", 0, 0, 125.0f) +
                            marker("MARK_EV_Boss", 0, 0, 130.0f) + marker("MARK_EV_None", 0, 0, 0) +
                            marker("MARK_", 0, 0, 0));
    load_chain("Marks");
    // Drops the calls recorded while loading, so that the exact list compared at the end holds
    // only the updates made here.
    STAND_IN::clear();
    LANDSCAPE::AREA::EN_MARKER* tank =
        static_cast<LANDSCAPE::AREA::EN_MARKER*>(area(0)->get_collection()->find_obj("MARK_Tank"));
    // Its id is nothing but the prefix, which leaves an empty enemy name.
    LANDSCAPE::AREA::EN_MARKER* short_id =
        static_cast<LANDSCAPE::AREA::EN_MARKER*>(area(0)->get_collection()->find_obj("MARK_"));
    // The enemies the markers activated, by name and place.
    auto spawned = [] {
        // Whole hundredths allow an exact comparison in place of a float one: z 134.99 becomes
        // 13499.
        std::vector<std::pair<std::string, long>> out;  // z in hundredths
        ENEMY_MNGR::get_instance()->get_active()->for_each([&](ENEMY_MNGR::ENEMY* e) {
            out.emplace_back(e->get_id()->c_str(), std::lround(e->get_world_matrix()->_43 * 100.0f));
        });
        return out;
    };
    using SPAWNED = std::vector<std::pair<std::string, long>>;
    // In world space the markers stand 10 further (the south marker lies at z -10).
    level()->set_view_z_for_tests(0.0f, 100.0f);
    // With the view top at 100 the limit is 135, and it is strict: 124.99 + 10 = 134.99 lies below
    // it, 125 + 10 = 135 does not.
    landscape()->update();
    EXPECT_EQ(spawned(), (SPAWNED{{"Tank", 13499}})) << "z 134.99 fires, 135.0 not yet";
    EXPECT_TRUE(tank->is_fired());
    EXPECT_TRUE(short_id->is_fired()) << "an empty name spawns nothing but counts as fired";
    level()->set_view_z_for_tests(0.0f, 105.5f);
    // The limit is now 105.5 + 35 = 140.5, which takes in "Helipad" at 135 and the Boss marker at
    // 140. The second update, with the view unchanged, must add neither an enemy nor an event.
    landscape()->update();
    landscape()->update();
    // "Helipad" less the length of "MARK_" is "ad".
    const SPAWNED both = spawned();
    // Two in total: the Tank from the first step is still active and was not spawned again.
    EXPECT_EQ(both.size(), 2u);
    EXPECT_NE(std::find(both.begin(), both.end(), std::make_pair(std::string("ad"), 13500L)), both.end());
    // The event starts inside the second update, so it stands after that update's entry and before
    // the third's.
    EXPECT_EQ(STAND_IN::calls(), (std::vector<std::string>{"LANDSCAPE::update", "LANDSCAPE::update", "start Boss",
                                                           "LANDSCAPE::update"}))
        << "each marker fires once";
    // The keywords and the enemy manager are shared by the whole program, so what this test put
    // there is removed before another test runs.
    EVENT_MNGR::clear_test_keywords();
    ENEMY_MNGR::get_instance()->clear();
}

TEST_F(LANDSCAPE_TEST, a_respawn_goes_to_the_rearmost_marker_of_the_window_in_view)
{
    // Tiles stand 10 further in world space, so the first one's markers lie at z 10.0001, 10 and
    // 5, and the second one's 20 beyond those. The rearmost is written last, so taking the first
    // marker found would fail.
    write_tile("Respawns", plain_body() + marker("MARK_Respawn", 0, 0, 0.0001f) + marker("MARK_Respawn", 3, 0, 0) +
                               marker("MARK_Respawn", 6, 0, -5));
    load_chain("Respawns Respawns");
    const COLL::BBOX box = kt_test::unit_box();
    D3DXVECTOR3 out;
    ASSERT_TRUE(landscape()->find_respawn_point(&out, &box));
    EXPECT_EQ(out, D3DXVECTOR3(6, 0, 5)) << "z 5 before 10.0 and 10.0001";
    // From a camera at the origin looking along +z the box at (6, 0, 5) is out of
    // view; z 10.0 and 10.0001 count alike, either may be the answer.
    camera.set_position(0, 0, 0);
    // The axes are refreshed after the move and before the query, whose view test depends on the
    // camera.
    camera.update_axes();
    ASSERT_TRUE(landscape()->find_respawn_point(&out, &box));
    // The tolerance admits both 10 and 10.0001 but neither the hidden marker at 5 nor the second
    // tile's, which start at 25.
    EXPECT_NEAR(out.z, 10.0f, 2e-4f);
    EXPECT_NE(out.x, 6.0f);
    // Two tiles end at z 40, so a scroll of 500 leaves the window empty.
    scroll_to(500.0f);
    landscape()->update();
    EXPECT_FALSE(landscape()->find_respawn_point(&out, &box)) << "no window, no marker";
}

TEST_F(LANDSCAPE_TEST, the_ramp_box_holding_a_point_is_found_among_the_window_s_ramps)
{
    // The marker is the ramp's first child, ahead of the box, so the search has to go on past a
    // child that is no ramp box.
    write_tile("Ramps", plain_body() + collection_head("Ramp_GRAV") + marker("NotABox") + simple("Box", "Box.MSH", 4, 0, 0) +
                            end());
    load_chain("Ramps");
    const D3DXVECTOR3 inside(4.5f, 0.0f, 10.0f), outside(0.0f, 0.0f, 10.0f);
    COLL::BBOX* box = landscape()->find_gravity_object(&inside);
    ASSERT_NE(box, nullptr);
    // The box lies at x 4 on its tile and is found at x 4 in the world: the look-up returns the
    // placed box, with its world values filled in.
    EXPECT_NEAR(box->world.centre.x, 4.0f, 1e-4f);
    EXPECT_EQ(landscape()->find_gravity_object(&outside), nullptr);
    auto* ramp = static_cast<OBJ_COLLECTION*>(area(0)->get_collection()->find_obj("Ramp_GRAV"));
    // A ramp casts no shadow and its box takes no part in ordinary collision, so
    // find_gravity_object must find it without relying on that flag.
    EXPECT_FALSE(ramp->has_shadow());
    EXPECT_FALSE(ramp->find_obj("Box")->has_collision());
}

// Puts one tile of each faulty kind between good ones. The chain has to close up over those left
// out, and it ends at the first tile that has no north marker to attach the next one to.
TEST_F(LANDSCAPE_TEST, tiles_that_cannot_be_placed_are_logged_once_and_left_out)
{
    write_tile("Plain", plain_body());
    write_tile("NoGround", marker("MARK_South") + marker("MARK_North"));
    write_tile("NoSouth", simple("Ground", "Slab.MSH") + marker("MARK_North"));
    write_tile("Tweened", simple("Ground", "Flap.TWM") + marker("MARK_South") + marker("MARK_North"));
    write_tile("NoNorth", simple("Ground", "Slab.MSH") + marker("MARK_South"));
    kt_test::write_file(folder.dir + "/Levels/Land/Tiles/NotAScene", "[OBJ_SIMPLE]\nId= x\n");
    // The first Plain is placed, the next five names are left out, then Plain and NoNorth are
    // placed. The last two names have nothing to join, which accounts for the two "is not loaded"
    // lines.
    load_chain("Plain NoGround Missing NoSouth Tweened NotAScene Plain NoNorth Plain Plain");
    EXPECT_EQ(landscape()->get_areas()->get_count(), 3) << "Plain, Plain, NoNorth";
    EXPECT_EQ(log_lines_with("\"NoGround\" is left out"), 1);
    EXPECT_EQ(log_lines_with("Missing"), 1) << "the reader's own line only";
    EXPECT_EQ(log_lines_with("\"NoSouth\" is left out"), 1);
    EXPECT_EQ(log_lines_with("\"Tweened\" is left out"), 1);
    EXPECT_EQ(log_lines_with("\"NotAScene\" is left out"), 1);
    EXPECT_EQ(log_lines_with("the chain ends there"), 1);
    EXPECT_EQ(log_lines_with("is not loaded"), 2);
    // NoNorth is the third tile placed, so its south marker stands at 2 x 20 = 40: the five tiles
    // left out leave no gap.
    EXPECT_NEAR(area(2)->get_south()->get_world_matrix()->_43, 40.0f, 1e-4f);
}

TEST_F(LANDSCAPE_TEST, water_is_left_to_the_water_job_and_clouds_draw_on_their_layer)
{
    write_tile("Lake", plain_body() + collection_head("Water") + simple("Sheet") + end() + collection_head("Wolken") +
                           simple("Cloud") + end());
    load_chain("Lake");
    // Here "Water" is a collection and becomes the tile's water; a mere marker with that id is a
    // spawn marker instead.
    OBJ_COLLECTION* water = area(0)->get_water();
    ASSERT_NE(water, nullptr);
    // The sheet is hidden as an object of its own, so the ordinary drawing of the tile does not
    // show it as well.
    EXPECT_FALSE(water->find_obj("Sheet")->is_visible());
    // The cloud sits inside the "Wolken" collection, so this look-up from the tile's root has to
    // descend into nested collections.
    OBJ3D_BASE* cloud = area(0)->get_collection()->find_obj("Cloud");
    EXPECT_EQ(cloud->get_render_job()->layer, 1100);
    EXPECT_EQ(area(0)->get_ground_object()->stencil_ref, 0u);
}

}  // namespace
