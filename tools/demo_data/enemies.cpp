/*
 * Generates the wave enemies from one table and the wave grid of a level from its caller's rows,
 * then loads both through the engine to compare them with what was meant. write_enemies goes over
 * KINDS twice: the first pass writes each kind's scene and settings after the shared hit-point
 * bar, the second loads each kind by name. A scene and its settings meet only through names, such
 * as those of markers, so both sides must change together. write_waves works apart from this and
 * has its check run by the commit.
 */
#include "enemies.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "actions.h"
#include "actors/enemy_manager.h"
#include "bonuses.h"
#include "posips.h"
#include "world/spawn_events.h"
#include "demo_canvas.h"
#include "desc_writer.h"
#include "graphics/obj_collection.h"
#include "graphics/obj_simple.h"
#include "pictures.h"
#include "scenes.h"
#include "shots.h"

namespace demo_enemies {

namespace {

using demo_scenes::place;

// What one enemy is: its numbers and the weapons its start hands it.
struct ENEMY_KIND {
    // Also the stem of the ".dsc" and ".end" files, the start of the weapon event names and the
    // key by which build_scene picks the parts.
    const char* name;
    float energy;
    float lifetime;
    float dying_time;
    float contact_damage;        // dealt to a vehicle touching it
    float contact_damage_taken;  // taken from the touch
    int kill_points;
    std::vector<demo_shots::WEAPON> weapons;
    float bar_height;  // where its hit-point bar floats
    // An enemy it launches from its "MARK_Hangar" every so many seconds
    // while it lives; none when empty.
    const char* spawns = "";
    // Written as the one entry of the launch event's interval list.
    float spawn_seconds = 0.0f;
    // The bonus it drops when destroyed; none when empty.
    const char* drops = "";
    // Destroyed, it falls along the crash path CRASH_IP of the level's
    // interpolators instead of vanishing where it was.
    bool crashes = false;
    const char* death_sound = "Explosion.wav";
};

// These names are written into the sections, listed in the hook holders and looked up again in
// reads_as_meant, so all three places take them from here.
constexpr const char* SPAWN_EVENT = "Launch";
constexpr const char* CRASH_EVENT = "Crash";
constexpr const char* DROP_EVENT = "Drop";

const ENEMY_KIND KINDS[] = {
    {"Drone", 8.0f, 16.0f, 0.5f, 10.0f, 20.0f, 100, {{"EnemyBullet", {1.6f, 2.4f}, {0, 0, 1.5f}}}, 2.2f},
    {"Tank", 30.0f, 20.0f, 1.0f, 15.0f, 5.0f, 250, {{"EnemyBullet", {1.2f, 2.0f}, {0, 0.35f, 2.9f}, "Turret"}}, 2.6f,
     "", 0.0f, "Weapon"},
    {"Gunship", 400.0f, 60.0f, 3.0f, 30.0f, 10.0f, 5000,
     {{"EnemyMissile", {3.5f}, {2.8f, -0.5f, 1.5f}},
      {"Bomb", {1.5f, 2.5f}, {0, -1.2f, 0}},
      {"EnemyBullet", {0.4f, 0.4f, 1.8f}, {-2.8f, -0.5f, 1.5f}}},
     2.4f, "Drone", 5.0f, "Life", true, "ExplosionBig.wav"},
};

// Numbers the weapons from 1 while the index runs from 0: the Gunship's three are "GunshipGun1" to
// "GunshipGun3".
std::string weapon_event(const ENEMY_KIND& k, size_t i) { return std::string(k.name) + "Gun" + std::to_string(i + 1); }

std::string in_dyne(DEMO_TREE* tree, const std::string& file)
{
    return tree->data_path(PATH_INTERFACE::DYNAMIC_ENEMIES, file.c_str());
}

// The enemies face the players: their +z runs down the screen.
OBJ_COLLECTION* build_scene(demo_scenes::SCENE_SCOPE* scope, const ENEMY_KIND& k)
{
    // Builds the scene in memory and hands it to the caller, who writes it out and deletes it.
    const D3DXMATRIX origin = place(D3DXVECTOR3(0, 0, 0));
    OBJ_COLLECTION* e = demo_scenes::collection(nullptr, k.name, origin);
    const std::string name = k.name;
    // The last branch takes every name but "Drone" and "Tank", so a new kind without a branch of
    // its own would get the Gunship's parts.
    if (name == "Drone") {
        demo_scenes::tween(scope, e, "Wings", "Bird.TWM", place(D3DXVECTOR3(0, 0, 0), 0, 0, 0, 2.5f));
        demo_scenes::simple(scope, e, "Body", "DroneBody.MSH", place(D3DXVECTOR3(0, 0, 0), 0, 0, 0, 2.5f));
    } else if (name == "Tank") {
        demo_scenes::simple(scope, e, "Hull", "TankBody.MSH", origin);
        // The Tank's weapon in KINDS carries the same word "Turret"; keep the two alike.
        OBJ_COLLECTION* turret = demo_scenes::collection(e, "Turret", place(D3DXVECTOR3(0, 1.5f, -0.2f)));
        demo_scenes::simple(scope, turret, "Dome", "TankTurret.MSH", origin);
    } else {
        demo_scenes::simple(scope, e, "Body", "Gunship.MSH", origin);
        OBJ_COLLECTION* hub = demo_scenes::collection(e, "RotorHub", place(D3DXVECTOR3(0, 1.3f, 0.4f), 0, 0, 0, 1.6f));
        demo_scenes::turn(hub, 0, 900.0f, 0);
        demo_scenes::simple(scope, hub, "Rotor_NS", "HeliRotor.MSH", origin);
    }
    demo_scenes::marker(e, "MARK_HP", place(D3DXVECTOR3(0, k.bar_height, 0)));
    // The "Marker=" value of the launch event in write_settings repeats this name.
    if (*k.spawns) demo_scenes::marker(e, "MARK_Hangar", place(D3DXVECTOR3(0, -1.0f, 2.5f)));
    // Without this marker the drop event would find none, which reads_as_meant reports.
    if (*k.drops) demo_scenes::marker(e, demo_bonuses::DROP_MARKER, place(D3DXVECTOR3(0, 0, 0)));
    // Heard when it is destroyed, and once more when a crashing wreck hits the ground.
    OBJ_COLLECTION* dying = demo_scenes::collection(e, "OnDie", origin);
    demo_scenes::add_action(dying, demo_actions::play_sound("Blast", k.death_sound, D3DXVECTOR3(0, 0, 0), 8.0f, 300.0f,
                                                            scope->get_paths()));
    if (k.crashes) {
        OBJ_COLLECTION* impact = demo_scenes::collection(e, "OnImpactGround", origin);
        demo_scenes::add_action(impact, demo_actions::play_sound("Impact", "Explosion.wav", D3DXVECTOR3(0, 0, 0), 8.0f,
                                                                 300.0f, scope->get_paths()));
    }
    return e;
}

void write_settings(DEMO_TREE* tree, const ENEMY_KIND& k)
{
    // The event sections are written first and their names gathered on the way; SETTINGS then
    // lists them in its hook holders, followed by the numbers.
    DESC_WRITER d(tree, in_dyne(tree, std::string(k.name) + ".end"));
    for (size_t i = 0; i < k.weapons.size(); ++i) {
        d.section("ADD_SHOT_TO_ENEMY");
        d.label("Name=", 1);
        d.word(weapon_event(k, i).c_str());
        demo_shots::write_weapon(&d, k.weapons[i]);
    }
    if (*k.spawns) {
        d.section("SPAWN_DYNE");
        d.label("Name=", 1);
        d.word(SPAWN_EVENT);
        d.label("Enemy=", 1);
        d.word(k.spawns);
        d.label("Marker=", 1);
        d.word("MARK_Hangar");
        // The label counts no values because the intervals follow as a list, which runs to its
        // "END" instead of having a fixed length.
        d.label("Intervals=", 0);
        d.begin_list();
        // A list takes words, so the number goes in as text: 5 seconds become "5.000000".
        d.word(std::to_string(k.spawn_seconds).c_str());
        d.end_list();
        d.label("Child=", 1);
        d.boolean(FALSE);
        // word() enters no file, so the launched enemy's settings are entered as expected by hand.
        // The tree looks for them at the end of the run, so the order of KINDS does not matter
        // here.
        tree->expect_file(d.get_path(), in_dyne(tree, std::string(k.spawns) + ".end"));
    }
    // Filled in the order the events are written: the Gunship gets "Crash" and "Drop", the Tank
    // only "Drop", the Drone nothing.
    std::vector<std::string> on_die;
    if (k.crashes) {
        d.section("SET_POSIP_TO_ACTOR");
        d.label("Name=", 1);
        d.word(CRASH_EVENT);
        d.label("File=", 2);
        d.word(demo_posips::COLLECTION_FILE);
        d.word(demo_posips::CRASH_PATH);
        d.label("Part=", 1);
        d.word("none");
        on_die.push_back(CRASH_EVENT);
    }
    if (*k.drops) {
        demo_bonuses::write_drop(&d, tree, DROP_EVENT, k.drops);
        on_die.push_back(DROP_EVENT);
    }
    d.section("SETTINGS");
    std::vector<std::string> on_start;
    for (size_t i = 0; i < k.weapons.size(); ++i) on_start.push_back(weapon_event(k, i));
    // The launch event comes after the weapons, so the Gunship starts its three guns and then
    // "Launch".
    if (*k.spawns) on_start.push_back(SPAWN_EVENT);
    d.holder("OnStart=", on_start);
    // Hooks without events are written too, each with an empty list; among these six only "OnDie="
    // can hold names.
    for (const char* hook : {"OnHit=", "OnHitInv=", "OnShoot=", "OnDie=", "OnImpactGround=", "OnImpactLSE="}) {
        d.holder(hook, std::string(hook) == "OnDie=" ? on_die : std::vector<std::string>{});
    }
    d.labelled("Energy=", k.energy);
    d.labelled("LifeTime=", k.lifetime);
    d.labelled("DyingTime=", k.dying_time);
    // The damage dealt comes first, the damage taken second: 30 and 10 for the Gunship. Swapped
    // values would still pass the token check, and only reads_as_meant would notice.
    d.label("Contact=", 2);
    d.number(k.contact_damage);
    d.number(k.contact_damage_taken);
    d.label("KillPoints=", 1);
    d.integer(k.kill_points);
    // No check of its own is passed, since write_enemies loads the enemies by name once all their
    // files are written.
    d.commit();
}

// 64 x 8, entry i filled green for its share (20 - i) / 20 over a dark red
// empty part, in a black frame.
CANVAS paint_bar(int entry)
{
    // The frame takes one pixel on each side, which leaves 62 of the 64 for the bar. Entry 0 fills
    // all 62, entry 10 fills 31 and the last, entry 19, still shows 3.1.
    CANVAS c(64, 8, true);
    const float filled = 62.0f * float(ENEMY_MNGR::HP_DISPLAY::BAR_TEXTURES - entry) /
                         float(ENEMY_MNGR::HP_DISPLAY::BAR_TEXTURES);
    // Each step paints over the one before: black everywhere, red inside the frame, then green
    // from the left.
    c.fill([](float, float) { return rgb(0, 0, 0, 0.8f); });
    c.rect(1, 1, 63, 7, rgb(110, 20, 16, 0.9f));
    c.rect(1, 1, 1 + filled, 7, rgb(60, 220, 60));
    return c;
}

void write_bar(demo_scenes::SCENE_SCOPE* scope)
{
    DEMO_TREE* tree = scope->get_tree();
    // The index counts lost energy, so the pictures run from full to nearly empty.
    for (int i = 0; i < ENEMY_MNGR::HP_DISPLAY::BAR_TEXTURES; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Enemy_HP_%02d.tga", i);
        demo_pictures::write_picture(tree, name, paint_bar(i));
    }
    OBJ_COLLECTION* bar = demo_scenes::collection(nullptr, "Bar", place(D3DXVECTOR3(0, 0, 0)));
    OBJ_SIMPLE* strip = demo_scenes::simple(scope, bar, "Enemy_HP", "EnemyBar.MSH",
                                            place(D3DXVECTOR3(0, 0, 0)));
    // With lighting on, the lights of the scene would shade the colours of the bar.
    strip->render_states.set(RENDERSTATES::LIGHTING, FALSE);
    demo_scenes::write_object_file(scope, in_dyne(tree, "HP.dsc"), bar);
    delete bar;
}

// The tolerance grows with the expected value, to absorb the rounding of text and floats: about
// 0.04 at 400, but only 0.00015 at 0.5.
bool same(float a, float b) { return std::fabs(a - b) <= 1e-4f * (1.0f + std::fabs(b)); }

// One enemy loaded by name from the tree as the wave grid loads it.
bool reads_as_meant(const ENEMY_KIND& k, std::string* why)
{
    // The first difference found sets the reason and clears "sound", and every later test asks
    // "sound" first. That also keeps a null enemy from being used, and lets all paths reach the
    // clean-up at the end.
    ENEMY_MNGR* mngr = ENEMY_MNGR::get_instance();
    ENEMY_MNGR::ENEMY* e = mngr->get_enemy(k.name);
    bool sound = true;
    if (!e || e->get_children()->get_count() == 0) {
        *why = "the enemy has no parts: its scene is not read";
        sound = false;
    } else if (!same(e->get_max_hp(), k.energy) || !same(e->get_lifetime(), k.lifetime) ||
               !same(e->get_dying_time(), k.dying_time) || !same(e->get_contact_damage(), k.contact_damage) ||
               !same(e->get_contact_damage_taken(), k.contact_damage_taken) || e->get_kill_points() != k.kill_points) {
        *why = "the enemy reads other numbers";
        sound = false;
    } else if (!e->get_hp_display() || !e->get_hp_display()->get_bar()) {
        *why = "the enemy shows no hit-point bar";
        sound = false;
    }
    // An empty string stands for an event this kind does not have and is passed over.
    for (const char* event : {*k.spawns ? SPAWN_EVENT : "", k.crashes ? CRASH_EVENT : "", *k.drops ? DROP_EVENT : ""}) {
        if (sound && *event && !e->get_event_mngr()->find_event(event)) {
            *why = std::string("the enemy has no event ") + event;
            sound = false;
        }
    }
    if (sound && *k.drops) {
        // Finding the event by name is not enough: the cast gives null for an event of another
        // type, and a null marker means the settings and the scene do not meet.
        auto* drop = dynamic_cast<EVENT_MNGR::EV_SPAWN_BONUS*>(e->get_event_mngr()->find_event(DROP_EVENT));
        if (!drop || !drop->get_marker()) {
            *why = std::string("the enemy's drop finds no marker ") + demo_bonuses::DROP_MARKER;
            sound = false;
        }
    }
    for (size_t i = 0; sound && i < k.weapons.size(); ++i) {
        if (!e->get_event_mngr()->find_event(weapon_event(k, i).c_str())) {
            *why = "the enemy has no weapon event " + weapon_event(k, i);
            sound = false;
        }
    }
    // The loaded enemy is deleted here, which does nothing for null, and the manager is cleared
    // before the next kind is loaded.
    delete e;
    mngr->clear();
    return sound;
}

}  // namespace

void write_enemies(DEMO_TREE* tree)
{
    {
        // The inner braces end this scope before the second one below is made.
        demo_scenes::SCENE_SCOPE scope(tree, nullptr);
        write_bar(&scope);
        for (const ENEMY_KIND& k : KINDS) {
            OBJ_COLLECTION* scene = build_scene(&scope, k);
            demo_scenes::write_object_file(&scope, in_dyne(tree, std::string(k.name) + ".dsc"), scene);
            delete scene;
            write_settings(tree, k);
        }
    }
    // Loading waits until all kinds are written, because one enemy may name another, as the
    // Gunship names the Drone.
    demo_scenes::SCENE_SCOPE scope(tree, nullptr);
    demo_scenes::LEVEL_PATHS paths(tree, nullptr);
    for (const ENEMY_KIND& k : KINDS) {
        std::string why;
        // A difference is booked on the ".end" file, even when its cause lies in the ".dsc" scene
        // or the bar.
        if (!reads_as_meant(k, &why)) tree->fail(in_dyne(tree, std::string(k.name) + ".end"), why);
    }
}

std::string WAVES::cells(char letter, const std::vector<int>& columns)
{
    // Columns outside the grid are dropped without a report, and a repeated column changes
    // nothing: 'D' with columns 0, 2 and 99 gives "D.D" and then dots.
    std::string row(ENEMY_MNGR::GRID_WIDTH, '.');
    for (int c : columns) {
        if (c >= 0 && c < ENEMY_MNGR::GRID_WIDTH) row[size_t(c)] = letter;
    }
    return row;
}

namespace {

// The enemy manager's reader gets the codes and rows written.
bool waves_read_as_meant(const char* path, const WAVES& waves, std::string* why)
{
    // Walks the meant rows and the read rows side by side, blank read rows being passed over, and
    // keeps the first difference as the reason.
    ENEMY_MNGR* mngr = ENEMY_MNGR::get_instance();
    mngr->load_path(path);
    // Only the number of codes is compared here; the token check of the commit has already
    // compared their words.
    bool sound = mngr->get_codes()->get_count() == int(waves.codes.size());
    if (!sound) *why = "the enemy manager reads " + std::to_string(mngr->get_codes()->get_count()) + " codes";
    ENEMY_MNGR::SEQ* seq = mngr->get_sequence();
    // The rest of the section's header line counts as the grid's first row.
    int row = 0;
    for (const std::string& meant : waves.rows) {
        char text[ENEMY_MNGR::GRID_WIDTH + 1] = "";
        // Moves on to the next row with text and leaves "row" just behind it. With "" and
        // "Delay=2" read, the first meant row "Delay=2" skips row 0, matches row 1 and leaves
        // "row" at 2. If the rows run out, the text stays empty and a meant row with text fails.
        while (row < seq->get_row_count()) {
            seq->get_row_text(row++, text);
            if (text[0]) break;
        }
        // At most GRID_WIDTH characters of the meant row count, as the text buffer holds no more.
        if (sound && meant.compare(0, ENEMY_MNGR::GRID_WIDTH, text) != 0) {
            *why = "the grid reads \"" + std::string(text) + "\" for the row \"" + meant + "\"";
            sound = false;
        }
    }
    // Whatever is left after the last meant row must be blank.
    for (; sound && row < seq->get_row_count(); ++row) {
        char text[ENEMY_MNGR::GRID_WIDTH + 1];
        seq->get_row_text(row, text);
        if (text[0]) {
            *why = "the grid reads a row more: \"" + std::string(text) + "\"";
            sound = false;
        }
    }
    mngr->clear();
    return sound;
}

}  // namespace

void write_waves(DEMO_TREE* tree, const char* level, const WAVES& waves)
{
    DESC_WRITER d(tree, tree->data_path(PATH_INTERFACE::LEVEL, "Enemies.txt", level));
    d.comment((std::string("// ") + level + (waves.rows.empty() ? ": no waves of enemies come." : ": its waves.")).c_str());
    d.section("SETTINGS");
    // Codes come in any number, so the section is one list up to "END" and "Code=" goes in as a
    // plain word. Without codes or rows both sections are still written, with empty lists.
    d.begin_list();
    for (const WAVES::CODE& c : waves.codes) {
        // Each entry is a label word, the enemy's name and its code.
        d.word("Code=");
        d.word(c.enemy);
        d.word(std::string(1, c.letter).c_str());
    }
    d.end_list();
    d.section("SEQUENCE");
    d.begin_list();
    for (const std::string& row : waves.rows) d.grid_row(row.c_str());
    d.end_list();
    // The check keeps its own copy of the waves. If the commit fails, no enemy files are expected
    // on behalf of this level.
    if (!d.commit([waves](const char* path, std::string* why) { return waves_read_as_meant(path, waves, why); })) return;
    for (const WAVES::CODE& c : waves.codes) {
        // The names went in as plain words, so the settings file of each coded enemy is entered
        // here.
        tree->expect_file(d.get_path(),
                          tree->data_path(PATH_INTERFACE::DYNAMIC_ENEMIES, (std::string(c.enemy) + ".end").c_str()));
    }
}

}  // namespace demo_enemies
