// "MainMenu": the scene the menus stand over. An airstrip at the edge of the
// desert where it meets a lagoon, seen from a little above the ground: the
// helicopter turns slowly on its pad in the middle with its rotor running, the
// jeep stands beside it, the boat lies in the lagoon, a bunker behind smokes
// from its stack, a radio mast blinks and two birds circle overhead. The sun of
// the sky lights it from the front, with a lens flare when the eye looks that
// way; the helicopter's engine and the wind can be heard.
#include <cmath>

#include "actions.h"
#include "demo_random.h"
#include "graphics/obj_collection.h"
#include "graphics/obj_simple.h"
#include "grounds.h"
#include "level_text.h"
#include "levels.h"
#include "pictures.h"
#include "scenes.h"

namespace demo_levels {

namespace {

using demo_scenes::place;
using demo_scenes::simple;

const char* const LEVEL = "MainMenu";
const char* const GROUND = "MainMenu.GND";

// The lagoon's shore: water (the third terrain, mud under it) beyond x = 14 on
// the right, swinging in towards the back.
float shore_x(float z) { return 16.0f - 6.0f * std::sin(z * 0.05f) + (z > 30.0f ? (z - 30.0f) * -0.3f : 0.0f); }

void write_ground(DEMO_TREE* tree)
{
    demo_grounds::GROUND_PLAN plan(60, 60, 4.0f);  // 240 x 240 units
    plan.paint([](float x, float z) {
        if (x > shore_x(z) + 2.0f) return demo_grounds::THIRD;
        const float n = demo_random::fractal_noise(x * 0.04f + 50, z * 0.04f + 50, 1 << 16, 3, 401);
        // The strip itself and the pad stay clean sand; gravel patches elsewhere.
        const bool strip = std::fabs(x) < 8.0f && z > -20.0f && z < 60.0f;
        return !strip && n > 0.58f ? demo_grounds::SECOND : demo_grounds::BASE;
    });
    demo_grounds::write_ground(tree, GROUND, "DesertAtlas.bmp", plan, 10);
}

void add_background(demo_scenes::SCENE_SCOPE* scope, demo_scenes::LEVEL_SCENE* scene)
{
    scene->add_background(sky_box(scope, "Bg_Sky"));
    scene->set_sky("Bg_Sky");
    OBJ_COLLECTION* land = demo_scenes::collection(nullptr, "Bg_Land", place(D3DXVECTOR3(0, 0, 0)));
    demo_scenes::ground(scope, land, GROUND);
    // The lagoon: one sheet of water over the mud, reaching to the far clip.
    OBJ_SIMPLE* water = simple(scope, land, "Lagoon", "Sea.MSH", place(D3DXVECTOR3(94, 0.08f, 40)));
    water->render_states.set(RENDERSTATES::Z_WRITE, FALSE);
    // Dunes and rocks far off, so the ground does not end flat at the sky.
    demo_random::SEQUENCE r(402);
    for (int k = 0; k < 14; k++) {
        const float a = -2.2f + 1.9f * float(k) / 13.0f;  // the far half circle, left to right
        const float d = r.range(70.0f, 110.0f);
        const std::string id = "FarRock" + std::to_string(k);
        const float x = std::sin(a) * d, z = std::cos(a) * d + 30.0f;
        if (x > shore_x(z)) continue;
        simple(scope, land, id.c_str(), k % 2 ? "Dune.MSH" : "Boulder.MSH", place(D3DXVECTOR3(x, 0, z), r.range(0, 360)));
    }
    scene->add_background(land);
    scene->add_loop_action(demo_actions::loop_sound("Wind", "Ambience.wav", D3DXVECTOR3(0, 5, 10), 10.0f, 400.0f,
                                                    scope->get_paths()));
    scene->add_loop_action(
        demo_actions::lens_flare("SunFlare", demo_pictures::SUN_DIRECTION * 180.0f, 110.0f, scope->get_paths()));
}

OBJ_COLLECTION* airstrip(demo_scenes::SCENE_SCOPE* scope)
{
    OBJ_COLLECTION* menu = demo_scenes::collection(nullptr, "LvL_Airstrip", place(D3DXVECTOR3(0, 0, 0)));
    add_sun(menu, "Sun", 150.0f);
    // A cool fill from behind the eye, so the faces towards it are not black.
    demo_scenes::add_action(menu, demo_actions::point_light("SkyFill", D3DXVECTOR3(30, 40, -60),
                                                            {{90, 110, 140, 300.0f, 10.0f}, {90, 110, 140, 300.0f, 10.0f}}));

    simple(scope, menu, "Pad", "Helipad.MSH", place(D3DXVECTOR3(0, 0.03f, 9)));
    OBJ_COLLECTION* turntable = demo_scenes::collection(menu, "Turntable", place(D3DXVECTOR3(0, 0.03f, 9)));
    demo_scenes::turn(turntable, 0, 10.0f, 0);
    helicopter(scope, turntable, "Helicopter", place(D3DXVECTOR3(0, 0, 0), 200.0f), 900.0f);
    demo_scenes::add_action(turntable, demo_actions::loop_sound("Engine", "EngineHeli.wav", D3DXVECTOR3(0, 2, 0),
                                                               4.0f, 80.0f, scope->get_paths()));
    // A light over the pad, as a hangar lamp would give.
    demo_scenes::add_action(menu, demo_actions::spot_light("PadLamp", D3DXVECTOR3(0, 14, 4), D3DXVECTOR3(0, -1, 0.35f),
                                                           25.0f, 50.0f, {{255, 246, 226, 30.0f, 10.0f},
                                                                          {255, 246, 226, 30.0f, 10.0f}}));

    jeep(scope, menu, "Jeep", place(D3DXVECTOR3(-7.5f, 0, 11), 35.0f));
    simple(scope, menu, "Ramp", "Ramp.MSH", place(D3DXVECTOR3(-9, 0, 20), 10.0f));

    OBJ_COLLECTION* boat = demo_scenes::collection(menu, "Boat", place(D3DXVECTOR3(15, 0.05f, 20), -60.0f));
    simple(scope, boat, "Hull", "Boat.MSH", place(D3DXVECTOR3(0, 0, 0)));

    OBJ_COLLECTION* bunker = demo_scenes::collection(menu, "Bunker", place(D3DXVECTOR3(-12, 0, 34), 20.0f));
    simple(scope, bunker, "Walls", "Bunker.MSH", place(D3DXVECTOR3(0, 0, 0)));
    demo_actions::PLUME smoke;
    smoke.at = D3DXVECTOR3(1.2f, 2.2f, 0.5f);
    smoke.size = 0.7f;
    smoke.grow = 5.0f;
    smoke.seconds = 5.0f;
    smoke.rate = 14.0f;
    smoke.rgba[0] = 90, smoke.rgba[1] = 88, smoke.rgba[2] = 84, smoke.rgba[3] = 170;
    demo_scenes::add_action(bunker, demo_actions::particles("StackSmoke", smoke, scope->get_paths()));

    OBJ_COLLECTION* mast = demo_scenes::collection(menu, "Mast", place(D3DXVECTOR3(8, 0, 30)));
    simple(scope, mast, "Pole", "Mast.MSH", place(D3DXVECTOR3(0, 0, 0)));
    demo_scenes::add_action(mast, demo_actions::point_light("Beacon", D3DXVECTOR3(0, 7.3f, 0),
                                                            {{255, 40, 30, 9.0f, 0.6f}, {0, 0, 0, 9.0f, 0.6f}}));

    simple(scope, menu, "House1", "House1.MSH", place(D3DXVECTOR3(-20, 0, 46), -15.0f));
    simple(scope, menu, "House2", "House2.MSH", place(D3DXVECTOR3(-28, 0, 38), 70.0f));
    simple(scope, menu, "Palm1", "Broadleaf.MSH", place(D3DXVECTOR3(11, 0, 13)));
    simple(scope, menu, "Palm2", "Broadleaf.MSH", place(D3DXVECTOR3(12.5f, 0, 25), 80.0f));
    simple(scope, menu, "Fir1", "Fir.MSH", place(D3DXVECTOR3(-16, 0, 24), 30.0f));
    simple(scope, menu, "Rock1", "Rock1.MSH", place(D3DXVECTOR3(-13, 0, 6), 40.0f));
    simple(scope, menu, "Rock2", "Rock2.MSH", place(D3DXVECTOR3(6, 0, 38), 120.0f));
    simple(scope, menu, "Rock3", "Rock2.MSH", place(D3DXVECTOR3(-24, 0, 18), 200.0f));

    // Two birds circling over the scene.
    OBJ_COLLECTION* flock = demo_scenes::collection(menu, "Flock", place(D3DXVECTOR3(2, 10, 22)));
    demo_scenes::turn(flock, 0, -24.0f, 0);
    demo_scenes::tween(scope, flock, "Bird1", "Bird.TWM", place(D3DXVECTOR3(9, 0, 0), 0, 0, -15.0f));
    demo_scenes::tween(scope, flock, "Bird2", "Bird.TWM", place(D3DXVECTOR3(-6, 1.5f, 3), 180.0f, 0, 15.0f));
    return menu;
}

}  // namespace

void write_main_menu(DEMO_TREE* tree)
{
    write_ground(tree);
    {
        demo_scenes::SCENE_SCOPE scope(tree, LEVEL);
        demo_scenes::LEVEL_SCENE scene;
        add_background(&scope, &scene);
        scene.add_frontline(airstrip(&scope));
        demo_scenes::GRID grid;
        grid.ambient[0] = 0.36f, grid.ambient[1] = 0.34f, grid.ambient[2] = 0.33f;
        scene.set_grid(grid);
        demo_scenes::write_level_scene(&scope, &scene);
    }
    demo_level_text::LEVEL_TEXT text;
    text.music = "MainMenu.mod";
    text.camera_offset = D3DXVECTOR3(0, 6, -10.5f);
    text.camera_pitch = 12.0f;
    text.start_menu = "MainMenu";
    demo_level_text::write_level_text(tree, LEVEL, text);
}


}  // namespace demo_levels
