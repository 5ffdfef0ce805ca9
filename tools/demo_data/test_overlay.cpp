// The test overlay of the demo tree (`kt_demo_data --test`): replay variants of
// the fifteen campaign levels, the level "TestLost" and the button manifest.
//
// The replay variants. Each campaign level keeps its name, its scene, sky,
// ground and camera, but:
//   - its chain of tiles has no bunkers and sends no tanks ("B" and "T" tiles
//     become plain ones); Desert00 lies on its own ground and has none;
//   - its waves are three targets, "Tank_Target" ("DynE\Tank_Target.end": the
//     tank's scene, no weapons, 10 hit points, no contact damage, 250 points,
//     counted as kind "Tank"), each 60 units ahead of the scroll: one at
//     x = 6, 0.5 above the ground, in the line of the jeep's (or boat's) gun at
//     about 1.5 s; one at x = 0, 7.9 up, in the helicopter's line of fire at
//     about 2.5 s, and another there at about 3.5 s;
//   - at its start both players join ("ACTIVATE_PLAYER") and replay the files
//     of its folder ("PLAY_PLAYERMOVEMENT", HOLD at the end):
//       "JeepBoat.rec": fire 1.6 s to 2.4 s, forward 4.8 s to 5.1 s;
//       "Heli.rec":     fire 2.6 s to 3.3 s and 3.6 s to 4.3 s, back 4.8 s to 5.1 s;
//     nothing else can be hit (the helicopter's shots fly 8.9 up, above the
//     jeep's target; the jeep holds fire once the helicopter's targets come);
//   - the scroll stops from 5.5 s (over 3 s), the results menu opens at 9 s
//     and a timeout 20 s later ("TestTimeout") shows the box "TestStuck" and
//     quits ("TestExit") when the level never got there.
// So every variant ends, from any difficulty (the hit points scale by at most
// 1.5), with:
//   helicopter (player 1):    Tank 2 kills, 500 points, no hit points lost;
//   jeep and boat (player 2): Tank 1 kill,  250 points, no hit points lost;
//   lives and continues as the level began (a new game: 5 lives, 0 continues);
//   no rank score.
// Desert00 from a new game banks: helicopter score 500, lives 5, continues 0;
// jeep and boat score 250, lives 5, continues 0; "Data\Heli.sav" and
// "Data\JB.sav" then hold those records (level 1 reached, the kind Tank with 2
// and 1 kills). Every further variant played on adds the same: after n
// variants of one game the scores are 500 n and 250 n, lives 5, continues 0.
//
// "TestLost": Desert01's look with plain tiles and no waves. Both players join
// at its start; each vehicle's start list hurts it by 1000 hit points 0.5 s
// after every spawn, so each of the five lives ends 0.5 s into it (dying takes
// 2 s), both players are out after about 12.5 s, "ON_GAMEOVER" holds and the
// game-over results open 5 s of game time later, only "MainMenu" enabled.
// Scores: no kills, 0 points, 0 lives and 0 continues left for both.
//
// "Test\Buttons.txt": `WIDTHxHEIGHT MENU OBJECT X Y`, one line per clickable
// object (a button, a knob, a drum's arrow key) of each of the eight menus at
// 1024x768 and 800x600: the client pixel of the object's centre at rest, the
// menu standing before the camera (45 degrees, 4:3) as the game places it.
#include "test_overlay.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "desc_writer.h"
#include "enemies.h"
#include "foundation/file_desc.h"
#include "graphics/camera.h"
#include "graphics/obj_collection.h"
#include "level_text.h"
#include "levels.h"
#include "actors/enemy_manager.h"
#include "platform/d3dx_math.h"
#include "platform/file_system.h"
#include "scenes.h"
#include "shell/ktinput_handler.h"
#include "shell/menu_manager.h"
#include "vehicle_text.h"

namespace demo_test_overlay {

namespace {

using SET = KTINPUT_HANDLER::SET;
using RECORD = SET::RECORD;

const char* const TARGET = "Tank_Target";
const float TARGET_ENERGY = 10.0f;
const int TARGET_POINTS = 250;

const float STOP_AFTER = 5.5f;
const float RESULTS_AFTER = 9.0f;
const float TIMEOUT_AFTER_RESULTS = 20.0f;

const char* const LOST_LEVEL = "TestLost";
const char* const LOST_LOOK = "Desert01";
const float LOST_HURT_AFTER = 0.5f;

// The moves and fire of each player, in game seconds from the level's start.
const std::vector<RECORD> HELI_RECORDS = {
    {2.6f, SET::FIRE, 1}, {3.3f, SET::FIRE, 0}, {3.6f, SET::FIRE, 1},
    {4.3f, SET::FIRE, 0}, {4.8f, SET::DOWN, 1}, {5.1f, SET::DOWN, 0},
};
const std::vector<RECORD> JEEP_BOAT_RECORDS = {
    {1.6f, SET::FIRE, 1}, {2.4f, SET::FIRE, 0}, {4.8f, SET::UP, 1}, {5.1f, SET::UP, 0},
};

// Rows every 0.5 s (the first two come together): the spacing and height, the
// jeep's target in column 14 (x = 6), then the helicopter's two in column 13.
demo_enemies::WAVES target_waves()
{
    using W = demo_enemies::WAVES;
    W w;
    w.codes = {{'T', TARGET}};
    w.rows = {"Delay=0.5", "Dx=6",           "z=60",           "y=0.5", W::cells('T', {14}), "y=7.9",
              W::cells('T', {13}), W::cells('T', {}), W::cells('T', {13})};
    return w;
}

bool same(float a, float b) { return std::fabs(a - b) <= 1e-4f * (1.0f + std::fabs(b)); }

// "DynE\Tank_Target": the tank's scene, its own numbers and no weapons.
void write_target(DEMO_TREE* tree)
{
    const std::string scene = tree->data_path(PATH_INTERFACE::DYNAMIC_ENEMIES, "Tank.dsc");
    std::string bytes;
    if (!platform::fs_read_whole_file(tree->full_path(scene).c_str(), &bytes)) {
        tree->fail(scene, "the target's scene cannot be read from the tree");
        return;
    }
    tree->add_bytes(tree->data_path(PATH_INTERFACE::DYNAMIC_ENEMIES, (std::string(TARGET) + ".dsc").c_str()), bytes,
                    nullptr);
    DESC_WRITER d(tree, tree->data_path(PATH_INTERFACE::DYNAMIC_ENEMIES, (std::string(TARGET) + ".end").c_str()));
    d.comment("// A target of the test levels: the tank's scene; it never fires and deals no contact damage.");
    d.section("SETTINGS");
    for (const char* hook : {"OnStart=", "OnHit=", "OnHitInv=", "OnShoot=", "OnDie=", "OnImpactGround=", "OnImpactLSE="}) {
        d.label(hook, 0);
        d.begin_list();
        d.end_list();
    }
    d.labelled("Energy=", TARGET_ENERGY);
    d.labelled("LifeTime=", 30.0f);
    d.labelled("DyingTime=", 0.5f);
    d.label("Contact=", 2);
    d.number(0.0f);
    d.number(0.0f);
    d.label("KillPoints=", 1);
    d.integer(TARGET_POINTS);
    if (!d.commit()) return;
    // Loaded by name as the waves load it.
    demo_scenes::SCENE_SCOPE scope(tree, nullptr);
    demo_scenes::LEVEL_PATHS paths(tree, nullptr);
    ENEMY_MNGR* mngr = ENEMY_MNGR::get_instance();
    ENEMY_MNGR::ENEMY* e = mngr->get_enemy(TARGET);
    std::string why;
    if (!e || e->get_children()->get_count() == 0) {
        why = "the target has no parts";
    } else if (!same(e->get_max_hp(), TARGET_ENERGY) || e->get_kill_points() != TARGET_POINTS ||
               e->get_contact_damage() != 0.0f || e->get_event_mngr()->get_events()->get_count() != 0) {
        why = "the target reads other numbers or has events";
    }
    delete e;
    mngr->clear();
    if (!why.empty()) tree->fail(d.get_path(), why);
}

std::string file_name_of(const char* path)
{
    const std::string p = path;
    const size_t cut = p.find_last_of("\\/");
    return cut == std::string::npos ? p : p.substr(cut + 1);
}

// A ".rec" of the level's folder, read back through a replay of it: every
// record read, and none due at its start.
void write_recording(DEMO_TREE* tree, const char* level, const char* file, const std::vector<RECORD>& records)
{
    tree->add_file(
        tree->data_path(PATH_INTERFACE::LEVEL, file, level),
        [&records](const char* path) {
            return SET::write_records(path, records.data(), static_cast<int>(records.size())) == TRUE;
        },
        [tree, level, &records](const char* path, std::string* why) {
            demo_scenes::SCENE_SCOPE scope(tree, level);
            demo_scenes::LEVEL_PATHS paths(tree, level);
            SET set("Replay");
            set.set_mode(SET::REPLAYING, file_name_of(path).c_str());
            bool sound = set.get_capacity() == static_cast<int>(records.size());
            if (!sound) *why = "the replay reads " + std::to_string(set.get_capacity()) + " records";
            set.update();
            for (int a = 0; sound && a < SET::ACTION_COUNT; ++a) {
                if (set.is_active(a)) {
                    *why = "an action is held before its first record is due";
                    sound = false;
                }
            }
            set.set_mode(SET::LIVE, nullptr);
            return sound;
        });
}

// A "Name=" line and the event's name.
void named(DESC_WRITER* d, const char* keyword, const char* name)
{
    d->section(keyword);
    d->label("Name=", 1);
    d->word(name);
}

demo_level_text::LEVEL_TEXT::EXTRA_EVENT join_event()
{
    return {"TestJoin", true, [](DESC_WRITER* d) {
                named(d, "ACTIVATE_PLAYER", "TestJoin");
                d->label("JeepBoat=", 1);
                d->boolean(TRUE);
                d->label("Heli=", 1);
                d->boolean(TRUE);
            }};
}

// The box and the exit, and the timer that starts both `after` seconds in.
std::vector<demo_level_text::LEVEL_TEXT::EXTRA_EVENT> timeout_events(float after)
{
    return {{"TestStuck", false,
             [](DESC_WRITER* d) {
                 named(d, "BOX", "TestStuck");
                 d->label("Text=", 1);
                 d->string("The test level timed out");
             }},
            {"TestExit", false, [](DESC_WRITER* d) { named(d, "EXIT", "TestExit"); }},
            {"TestTimeout", true, [after](DESC_WRITER* d) {
                 named(d, "START_EVENTS", "TestTimeout");
                 d->label("Events=", 0);
                 d->begin_list();
                 d->word("TestStuck");
                 d->word("TestExit");
                 d->end_list();
                 d->labelled("Delay=", after);
             }}};
}

// The variant's "Level.txt": the level's own, its pace and events as above.
void write_variant_text(DEMO_TREE* tree, const char* level)
{
    const demo_level_text::LEVEL_TEXT* own = demo_level_text::written_text(level);
    if (!own) {
        tree->fail(tree->data_path(PATH_INTERFACE::LEVEL, "Level.txt", level), "the level's own text was not written");
        return;
    }
    demo_level_text::LEVEL_TEXT text = *own;
    text.stop_after = STOP_AFTER;
    text.results_after = RESULTS_AFTER;
    text.extra_events.push_back(join_event());
    text.extra_events.push_back({"TestReplay", true, [](DESC_WRITER* d) {
                                     named(d, "PLAY_PLAYERMOVEMENT", "TestReplay");
                                     d->label("JeepBoat=", 2);
                                     d->word("JeepBoat.rec");
                                     d->word("HOLD");
                                     d->label("Heli=", 2);
                                     d->word("Heli.rec");
                                     d->word("HOLD");
                                 }});
    for (auto& e : timeout_events(RESULTS_AFTER + TIMEOUT_AFTER_RESULTS)) text.extra_events.push_back(e);
    demo_level_text::write_level_text(tree, level, text);
}

char plain_for_fighting(char tile) { return tile == 'B' || tile == 'T' ? 'P' : tile; }

void write_variant(DEMO_TREE* tree, const std::string& level)
{
    // Desert00 lies on its own ground; every other level is a template row.
    if (level != "Desert00" && !demo_levels::write_campaign_chain(tree, level.c_str(), plain_for_fighting)) {
        tree->fail(tree->data_path(PATH_INTERFACE::LEVEL, "Landscape.txt", level.c_str()), "no template row");
    }
    write_variant_text(tree, level.c_str());
    demo_enemies::write_waves(tree, level.c_str(), target_waves());
    write_recording(tree, level.c_str(), "Heli.rec", HELI_RECORDS);
    write_recording(tree, level.c_str(), "JeepBoat.rec", JEEP_BOAT_RECORDS);
}

// "TestLost": every vehicle of it is hurt past its hit points soon after each spawn.
void write_lost_level(DEMO_TREE* tree)
{
    if (!demo_levels::write_campaign_level_as(tree, LOST_LOOK, LOST_LEVEL, [](char) { return 'P'; })) {
        tree->fail(tree->data_path(PATH_INTERFACE::LEVEL, "Level.txt", LOST_LEVEL), "no template row to copy");
        return;
    }
    demo_level_text::LEVEL_TEXT text = *demo_level_text::written_text(LOST_LEVEL);
    text.results_after = 0.0f;  // the game-over results come instead
    text.stop_after = 20.0f;
    text.extra_events.push_back(join_event());
    for (auto& e : timeout_events(40.0f)) text.extra_events.push_back(e);
    demo_level_text::write_level_text(tree, LOST_LEVEL, text);
    demo_enemies::write_waves(tree, LOST_LEVEL);
    demo_vehicle_text::START_EXTRA doom;
    doom.write = [](DESC_WRITER* d) {
        named(d, "ADD_HP", "TestHurt");
        d->labelled("HP=", -1000.0f);
        d->label("NoClamp=", 1);
        d->boolean(FALSE);
        named(d, "START_EVENTS", "TestDoom");
        d->label("Events=", 0);
        d->begin_list();
        d->word("TestHurt");
        d->end_list();
        d->labelled("Delay=", LOST_HURT_AFTER);
    };
    doom.start = {"TestDoom"};
    demo_vehicle_text::write_heli_text(tree, LOST_LEVEL, &doom);
    demo_vehicle_text::write_jeep_text(tree, LOST_LEVEL, &doom);
    demo_vehicle_text::write_boat_text(tree, LOST_LEVEL, &doom);
}

// ---- The button manifest ------------------------------------------------------------

const int RESOLUTIONS[][2] = {{1024, 768}, {800, 600}};

struct REST_POINT {
    std::string menu, object;
    D3DXVECTOR3 at;  // before the eye, in the camera's axes
};

void collect_clickable(MENU_MNGR::MENU* menu, OBJ_COLLECTION* c, const std::string& name, std::vector<REST_POINT>* out)
{
    if (menu->get_button(c) || menu->get_rotknob(c)) {
        const D3DXMATRIX* w = c->get_world_matrix();
        out->push_back({name, c->get_id()->c_str(), D3DXVECTOR3(w->_41, w->_42, w->_43)});
    }
    c->get_children()->for_each([&](OBJ3D_BASE* child) {
        if (child->get_type() == OBJ3D_BASE::TYPE_COLLECTION) {
            collect_clickable(menu, static_cast<OBJ_COLLECTION*>(child), name, out);
        }
    });
}

// Each menu loaded as the game loads it, its tree placed before an eye at the
// origin (the game's camera carries it so), its clickable objects collected.
std::vector<REST_POINT> clickable_points(DEMO_TREE* tree)
{
    std::vector<REST_POINT> points;
    demo_scenes::SCENE_SCOPE scope(tree, "MainMenu");
    demo_scenes::LEVEL_PATHS paths(tree, "MainMenu");
    D3DXMATRIX eye;
    D3DXMatrixIdentity(&eye);
    for (const char* name : MENU_MNGR::MENU_NAMES) {
        std::unique_ptr<MENU_MNGR::MENU> menu(MENU_MNGR::make_menu(name));
        menu->load(name);
        menu->update_matrix(&eye);
        collect_clickable(menu.get(), menu.get(), name, &points);
    }
    return points;
}

std::string manifest_text(const std::vector<REST_POINT>& points, std::string* why)
{
    D3DXMATRIX projection;
    D3DXMatrixPerspectiveFovLH(&projection, CAMERA::FOV_DEGREES * 3.14159265f / 180.0f, CAMERA::ASPECT, 1.0f, 1000.0f);
    std::ostringstream out;
    out << "; The client pixel of each clickable menu object's centre, its menu standing open:\n"
        << "; WIDTHxHEIGHT MENU OBJECT X Y\n";
    for (const auto& r : RESOLUTIONS) {
        for (const REST_POINT& p : points) {
            if (!(p.at.z > 0.0f)) {
                *why = p.menu + " " + p.object + " stands behind the eye";
                return "";
            }
            const float x = (p.at.x / p.at.z * projection._11 + 1.0f) * 0.5f * float(r[0]);
            const float y = (1.0f - p.at.y / p.at.z * projection._22) * 0.5f * float(r[1]);
            out << r[0] << "x" << r[1] << " " << p.menu << " " << p.object << " " << std::lround(x) << " "
                << std::lround(y) << "\n";
        }
    }
    return out.str();
}

void write_button_manifest(DEMO_TREE* tree)
{
    const std::string rel = "Test\\Buttons.txt";
    const std::vector<REST_POINT> points = clickable_points(tree);
    std::string why;
    const std::string text = manifest_text(points, &why);
    if (text.empty()) {
        tree->fail(rel, why);
        return;
    }
    const size_t expected = points.size() * (sizeof RESOLUTIONS / sizeof RESOLUTIONS[0]);
    tree->add_bytes(rel, text, [expected](const char* path, std::string* why) {
        std::string bytes;
        std::vector<BUTTON_POINT> lines;
        if (!platform::fs_read_whole_file(path, &bytes) || !read_button_manifest(bytes, &lines, why)) return false;
        if (lines.size() != expected || expected == 0) {
            *why = "it reads " + std::to_string(lines.size()) + " objects";
            return false;
        }
        for (const BUTTON_POINT& p : lines) {
            if (p.x < 0 || p.y < 0 || p.x >= p.width || p.y >= p.height) {
                *why = p.menu + " " + p.object + " lies off the screen";
                return false;
            }
        }
        return true;
    });
}

}  // namespace

bool read_button_manifest(const std::string& text, std::vector<BUTTON_POINT>* out, std::string* why)
{
    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (line.empty() || line[0] == ';') continue;
        std::istringstream words(line);
        std::string size;
        BUTTON_POINT p;
        char by = 0;
        std::string rest;
        if (!(words >> size >> p.menu >> p.object >> p.x >> p.y) || (words >> rest) ||
            std::sscanf(size.c_str(), "%dx%d%c", &p.width, &p.height, &by) != 2) {
            *why = "line " + std::to_string(number) + " does not read: " + line;
            return false;
        }
        out->push_back(p);
    }
    return true;
}

void write_test_overlay(DEMO_TREE* tree)
{
    write_target(tree);
    for (const std::string& level : demo_levels::campaign_level_names()) write_variant(tree, level);
    write_lost_level(tree);
    write_button_manifest(tree);
}

}  // namespace demo_test_overlay
