// "Desert00": the first campaign scene, before its actors come. A river winds
// north through the desert and the level scrolls up along it at 8 units a
// second for about 40 s (some 330 units of river): sand banks with gravel
// patches, palms along the water, mud-brick villages, a military outpost with
// its bunker, a jetty with the boat, rocks and dunes at the edges. The scenery
// stands in the world (background objects) under the sky box; what travels
// with the front line is the sun, the light of the flat shadows, a pair of
// helicopters keeping station ahead of the players and the far dunes that
// close the view up the valley. It is a water level: the river is the water
// the reflection pass mirrors in, and player 2 will drive the boat.
#include <cmath>
#include <string>
#include <vector>

#include "actions.h"
#include "demo_random.h"
#include "graphics/obj_collection.h"
#include "graphics/obj_simple.h"
#include "grounds.h"
#include "level_text.h"
#include "landscape.h"
#include "music.h"
#include "levels.h"
#include "meshes.h"
#include "pictures.h"
#include "scenes.h"

namespace demo_levels {

namespace {

using demo_scenes::place;
using demo_scenes::simple;

const char* const LEVEL = "Desert00";
const char* const GROUND = "Desert00.GND";
const char* const RIVER = "Desert00River.MSH";

// The level's pace and extent: 8 units a second for about 40 s (the scroll
// stops near z 325), the ground in view up to the far clip some 200 units
// ahead of the eye. The ground and the river reach past where the last view
// ends; the far dunes riding the front line hide what lies beyond.
const float SCROLL_SPEED = 8.0f;
const float SCENERY_END = 480.0f;
const float GROUND_END = 560.0f;
const float WATER_HEIGHT = 0.3f;
const float RIVER_WIDTH = 26.0f;
const float BRIDGE_Z = 205.0f;

// The river's middle: a slow bend and a quicker wobble.
float river_x(float z) { return 10.0f * std::sin(z / 55.0f + 0.6f) + 3.5f * std::sin(z / 19.0f); }

std::string named(const char* stem, int k) { return stem + std::to_string(k); }

void write_ground(DEMO_TREE* tree)
{
    demo_grounds::GROUND_PLAN plan(56, 280, 4.0f);  // 224 x 1120 units: x from -112 to 112, z from -560 to 560
    plan.paint([](float x, float z) {
        const float off = std::fabs(x - river_x(z));
        if (off < RIVER_WIDTH * 0.5f - 2.0f) return demo_grounds::THIRD;
        // The track to the bridge, and gravel away from the banks in patches.
        if (std::fabs(z - BRIDGE_Z) < 3.5f) return demo_grounds::SECOND;
        const float n = demo_random::fractal_noise(x * 0.03f + 80, z * 0.03f + 80, 1 << 16, 3, 421);
        return off > RIVER_WIDTH * 0.5f + 10.0f && n > 0.58f ? demo_grounds::SECOND : demo_grounds::BASE;
    });
    demo_grounds::write_ground(tree, GROUND, "DesertAtlas.bmp", plan, 8);
}

// A village of a few houses about (x, z), turned to face the river.
void village(demo_scenes::SCENE_SCOPE* scope, OBJ_COLLECTION* land, const char* name, float x, float z, int houses,
             demo_random::SEQUENCE* r)
{
    OBJ_COLLECTION* v = demo_scenes::collection(land, name, place(D3DXVECTOR3(x, 0, z), r->range(-20, 20)));
    for (int k = 0; k < houses; k++) {
        const float a = 6.2831853f * float(k) / float(houses) + r->range(-0.3f, 0.3f);
        simple(scope, v, named("House", k).c_str(), k % 2 ? "House2.MSH" : "House1.MSH",
               place(D3DXVECTOR3(std::cos(a) * 9.0f, 0, std::sin(a) * 7.0f), r->range(0, 4) * 90.0f + r->range(-8, 8)));
    }
    simple(scope, v, "Well", "Rock1.MSH", place(D3DXVECTOR3(0, 0, 0), r->range(0, 360)));
}

void outpost(demo_scenes::SCENE_SCOPE* scope, OBJ_COLLECTION* land, float x, float z)
{
    OBJ_COLLECTION* o = demo_scenes::collection(land, "Outpost", place(D3DXVECTOR3(x, 0, z), 15.0f));
    simple(scope, o, "Bunker", "Bunker.MSH", place(D3DXVECTOR3(0, 0, 0)));
    simple(scope, o, "Ramp", "Ramp.MSH", place(D3DXVECTOR3(7, 0, 1), 90.0f));
    simple(scope, o, "Mast", "Mast.MSH", place(D3DXVECTOR3(-4, 0, 3)));
    jeep(scope, o, "Jeep", place(D3DXVECTOR3(4, 0, -6), 60.0f));
    simple(scope, o, "Pad", "Helipad.MSH", place(D3DXVECTOR3(-8, 0.03f, -8)));
    demo_actions::PLUME smoke;
    smoke.at = D3DXVECTOR3(1.2f, 2.2f, 0.5f);
    smoke.rgba[0] = 80, smoke.rgba[1] = 78, smoke.rgba[2] = 74, smoke.rgba[3] = 160;
    smoke.size = 1.2f;
    smoke.seconds = 6.0f;
    smoke.box_extent = D3DXVECTOR3(8, 10, 8);
    smoke.box_centre = D3DXVECTOR3(0, 8, 0);
    demo_scenes::add_action(o, demo_actions::particles("Smoke", smoke, scope->get_paths()));
    demo_scenes::add_action(o, demo_actions::point_light("Beacon", D3DXVECTOR3(-4, 7.3f, 3),
                                                         {{255, 40, 30, 10.0f, 0.5f}, {0, 0, 0, 10.0f, 0.5f}}));
}

OBJ_COLLECTION* land(demo_scenes::SCENE_SCOPE* scope)
{
    OBJ_COLLECTION* land = demo_scenes::collection(nullptr, "Bg_Valley", place(D3DXVECTOR3(0, 0, 0)));
    demo_scenes::ground(scope, land, GROUND);
    OBJ_SIMPLE* river = simple(scope, land, "River", RIVER, place(D3DXVECTOR3(0, WATER_HEIGHT, 0)));
    river->render_states.set(RENDERSTATES::Z_WRITE, FALSE);
    demo_random::SEQUENCE r(422);
    // Palms along both banks, in clumps.
    int palms = 0;
    for (float z = 24.0f; z < SCENERY_END; z += r.range(9.0f, 20.0f)) {
        const float side = r.unit() < 0.5f ? -1.0f : 1.0f;
        const int clump = 1 + int(r.unit() * 3.0f);
        for (int k = 0; k < clump; k++) {
            const float zz = z + r.range(-4, 4);
            const float x = river_x(zz) + side * (RIVER_WIDTH * 0.5f + r.range(2.0f, 9.0f));
            simple(scope, land, named("Palm", palms++).c_str(), r.unit() < 0.8f ? "Broadleaf.MSH" : "Fir.MSH",
                   place(D3DXVECTOR3(x, 0, zz), r.range(0, 360)));
        }
    }
    // Rocks on the banks and boulders and dunes at the edges of the valley.
    int rocks = 0;
    for (float z = 30.0f; z < SCENERY_END; z += r.range(10.0f, 22.0f)) {
        const float side = r.unit() < 0.5f ? -1.0f : 1.0f;
        const float x = river_x(z) + side * r.range(RIVER_WIDTH * 0.5f + 12.0f, 55.0f);
        simple(scope, land, named("Rock", rocks++).c_str(), r.unit() < 0.5f ? "Rock1.MSH" : "Rock2.MSH",
               place(D3DXVECTOR3(x, 0, z), r.range(0, 360)));
    }
    int dunes = 0;
    for (float z = 10.0f; z < SCENERY_END; z += r.range(26.0f, 40.0f)) {
        for (float side : {-1.0f, 1.0f}) {
            const float x = side * r.range(56.0f, 72.0f);
            simple(scope, land, named("Dune", dunes++).c_str(), r.unit() < 0.7f ? "Dune.MSH" : "Boulder.MSH",
                   place(D3DXVECTOR3(x, 0, z + r.range(-8, 8)), 90.0f + r.range(-25, 25)));
        }
    }
    village(scope, land, "VillageWest", river_x(80) - 34.0f, 80.0f, 4, &r);
    village(scope, land, "VillageEast", river_x(170) + 36.0f, 170.0f, 5, &r);
    village(scope, land, "VillageNorth", river_x(330) - 38.0f, 330.0f, 3, &r);
    outpost(scope, land, river_x(240) + 40.0f, 240.0f);
    // A jetty with the boat moored at it.
    OBJ_COLLECTION* jetty = demo_scenes::collection(land, "Jetty", place(D3DXVECTOR3(river_x(120) - 11.0f, 0, 120)));
    simple(scope, jetty, "Planks", "Ramp.MSH", place(D3DXVECTOR3(0, -0.9f, 0), 90.0f));
    simple(scope, jetty, "Boat", "Boat.MSH", place(D3DXVECTOR3(4.5f, WATER_HEIGHT - 0.3f, 4), 10.0f));
    simple(scope, land, "Bridge", "Bridge.MSH", place(D3DXVECTOR3(river_x(BRIDGE_Z), 0, BRIDGE_Z)));
    simple(scope, land, "Bunker2", "Bunker.MSH", place(D3DXVECTOR3(river_x(410) + 30.0f, 0, 410), -25.0f));
    simple(scope, land, "Mast2", "Mast.MSH", place(D3DXVECTOR3(river_x(410) + 24.0f, 0, 414)));
    return land;
}

// What travels with the front line: the sun and the light of the flat shadows,
// two helicopters keeping station ahead, each on a slow loop of its own, and
// the far dunes.
OBJ_COLLECTION* front_line(demo_scenes::SCENE_SCOPE* scope)
{
    OBJ_COLLECTION* front = demo_scenes::collection(nullptr, "LvL_FrontLine", place(D3DXVECTOR3(0, 0, 0)));
    add_sun(front, "Sun", 150.0f);
    demo_scenes::add_action(front, demo_actions::shadow_light("ShadowSun", demo_pictures::SUN_DIRECTION * 100.0f,
                                                              400.0f));
    for (int k = 0; k < 2; k++) {
        const float side = k ? 1.0f : -1.0f;
        OBJ_COLLECTION* escort = demo_scenes::collection(front, named("Escort", k).c_str(),
                                                         place(D3DXVECTOR3(0, 0, 0)));
        std::vector<D3DXVECTOR3> loop;
        for (int p = 0; p < 6; p++) {
            const float a = 6.2831853f * float(p) / 6.0f;
            loop.push_back(D3DXVECTOR3(side * 13.0f + 3.0f * std::sin(a), 13.0f + 1.2f * std::sin(2 * a),
                                       58.0f + 2.5f * std::cos(a)));
        }
        demo_scenes::fly(escort, loop, 2.5f + 0.4f * float(k), false);
        helicopter(scope, escort, "Helicopter", place(D3DXVECTOR3(0, 0, 0)), 1000.0f);
    }
    // A ridge of great dunes just inside the far clip, riding with the front
    // line as far hills seem to: it closes the valley where the ground would
    // end at the clip, the sky's haze above it.
    OBJ_COLLECTION* hills = demo_scenes::collection(front, "FarDunes", place(D3DXVECTOR3(0, 0, 0)));
    demo_random::SEQUENCE r(423);
    for (int k = 0; k < 5; k++) {
        const float x = -150.0f + 75.0f * float(k) + r.range(-5, 5);
        simple(scope, hills, named("FarDune", k).c_str(), "FarDune.MSH",
               place(D3DXVECTOR3(x, 0, 190.0f + r.range(-5, 5)), r.range(-6, 6)));
    }
    demo_scenes::add_action(front, demo_actions::loop_sound("Rotors", "EngineHeli.wav", D3DXVECTOR3(0, 13, 58), 10.0f,
                                                           120.0f, scope->get_paths()));
    return front;
}

}  // namespace

void write_desert00(DEMO_TREE* tree)
{
    write_ground(tree);
    demo_meshes::write_river(tree, RIVER, RIVER_WIDTH, 2.0f * GROUND_END, river_x);
    {
        demo_scenes::SCENE_SCOPE scope(tree, LEVEL);
        demo_scenes::LEVEL_SCENE scene;
        scene.add_background(sky_box(&scope, "Bg_Sky"));
        scene.set_sky("Bg_Sky");
        scene.add_background(land(&scope));
        scene.add_loop_action(demo_actions::loop_sound("Wind", "Ambience.wav", D3DXVECTOR3(0, 5, 200), 50.0f, 800.0f,
                                                       scope.get_paths()));
        scene.add_frontline(front_line(&scope));
        demo_scenes::GRID grid;
        grid.cell[2] = 1200.0f;  // one cell over the whole valley: every light in reach of everything
        grid.ambient[0] = 0.40f, grid.ambient[1] = 0.37f, grid.ambient[2] = 0.34f;
        scene.set_grid(grid);
        demo_scenes::write_level_scene(&scope, &scene);
    }
    demo_level_text::LEVEL_TEXT text;
    text.music = demo_music::area_tune("Desert");
    text.avoid_impact = demo_landscape::avoided_by_crashes();
    text.scroll_speed = SCROLL_SPEED;
    text.scroll_ramp = 2.0f;
    // The scenery ends some 155 units ahead of where the scroll stops.
    text.stop_after = 40.0f;
    // Then the results, as every campaign level ends.
    text.results_after = text.stop_after + text.stop_ramp + 2.0f;
    text.water = true;
    text.water_height = WATER_HEIGHT;
    text.shadow_height = 0.02f;
    // Low over the valley and tilted up enough that a band of sky shows over
    // the far dunes at the top of the screen.
    text.camera_offset = D3DXVECTOR3(0, 24, 10);
    text.camera_pitch = 18.0f;
    demo_level_text::write_level_text(tree, LEVEL, text);
}

}  // namespace demo_levels
