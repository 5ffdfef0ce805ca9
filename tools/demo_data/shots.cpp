#include "shots.h"

#include <cmath>
#include <string>

#include "actions.h"
#include "actors/shot_manager.h"
#include "desc_writer.h"
#include "graphics/obj_collection.h"
#include "scenes.h"
#include "world/level.h"

namespace demo_shots {

namespace {

using TARGETS = SHOT_MNGR::SHOT::TARGETS;

// What one shot is; the target table in entry order (jeep or boat, helicopter,
// enemy, landscape object, ground, solid shot hit by a player's shot, solid
// shot hit by an enemy's, bonus).
struct SHOT_KIND {
    const char* name;
    const char* mesh;
    bool homing;
    float speed;
    float turn_rate;          // homing
    D3DXVECTOR3 shares;       // thrown: percent of the carrier's velocity
    D3DXVECTOR3 acceleration; // thrown
    bool orient;              // thrown
    bool enemy;               // hits the players' vehicles, not the enemies
    float damage;
    bool solid;
    float inner_radius, outer_radius;
    float lifetime;
    bool explode_at_end;
    const char* fire_sound;   // heard as it leaves its weapon; none when empty
    const char* blast_sound;  // heard where it explodes
};

// The enemies' fire is slow enough to dodge; the players' is quick.
const SHOT_KIND KINDS[] = {
    {"HeliGun", "Bullet.MSH", false, 90.0f, 0, {0, 0, 100}, {0, 0, 0}, false, false, 4.0f, false, 0, 0, 1.2f, false, "Shot.wav", "Hit.wav"},
    {"HeliRocket", "Rocket.MSH", true, 45.0f, 3.0f, {}, {}, false, false, 14.0f, false, 1.5f, 5.0f, 2.5f, true,
     "Rocket.wav", "Explosion.wav"},
    {"JeepGun", "Bullet.MSH", false, 80.0f, 0, {100, 0, 100}, {0, 0, 0}, false, false, 5.0f, false, 0, 0, 1.2f, false,
     "Shot.wav", "Hit.wav"},
    {"EnemyBullet", "EnemyShot.MSH", false, 22.0f, 0, {0, 0, 0}, {0, 0, 0}, false, true, 6.0f, false, 0, 0, 4.0f, false,
     "Laser.wav", "Hit.wav"},
    {"EnemyMissile", "Rocket.MSH", true, 18.0f, 1.2f, {}, {}, false, true, 15.0f, true, 0, 0, 5.0f, true, "Rocket.wav",
     "Explosion.wav"},
    {"Bomb", "Bomb.MSH", false, 6.0f, 0, {0, 0, 100}, {0, -20.0f, 0}, true, true, 20.0f, false, 1.0f, 4.0f, 3.0f, true,
     "", "Explosion.wav"},
};

constexpr float FINISH_DELAY = 0.1f;

// A shot with a blast (or one that explodes at its end) flashes: its light
// burns a little longer than a bullet's spark.
bool flashes(const SHOT_KIND& k) { return k.explode_at_end || k.outer_radius > 0.0f; }
float explosion_time(const SHOT_KIND& k) { return flashes(k) ? 0.35f : 0.1f; }

TARGETS targets_of(const SHOT_KIND& k)
{
    TARGETS t;
    t.entries[TARGETS::JEEP_BOAT] = {k.enemy, k.enemy ? k.damage : 0.0f};
    t.entries[TARGETS::HELI] = {k.enemy, k.enemy ? k.damage : 0.0f};
    t.entries[TARGETS::ENEMY] = {!k.enemy, k.enemy ? 0.0f : k.damage};
    t.entries[TARGETS::LANDSCAPE_OBJECT] = {TRUE, 0.0f};
    t.entries[TARGETS::GROUND] = {TRUE, 0.0f};
    // A player's shot stops at a solid enemy shot (the missile); enemy shots
    // pass through each other.
    t.entries[TARGETS::SOLID_SHOT_OF_PLAYER_SHOT] = {!k.enemy, 0.0f};
    t.entries[TARGETS::SOLID_SHOT_OF_ENEMY_SHOT] = {k.enemy, 0.0f};
    t.entries[TARGETS::BONUS] = {FALSE, 0.0f};
    t.solid = k.solid;
    t.inner_radius = k.inner_radius;
    t.outer_radius = k.outer_radius;
    return t;
}

bool same(float a, float b) { return std::fabs(a - b) <= 1e-4f * (1.0f + std::fabs(b)); }

void write_object(demo_scenes::SCENE_SCOPE* scope, const SHOT_KIND& k)
{
    const D3DXMATRIX origin = demo_scenes::place(D3DXVECTOR3(0, 0, 0));
    OBJ_COLLECTION* shot = demo_scenes::collection(nullptr, k.name, origin);
    demo_scenes::simple(scope, shot, "Body", k.mesh, origin);
    // The group actions start paused; the shot resumes "OnStart" as it is
    // fired and "OnExplode" where it explodes.
    if (*k.fire_sound) {
        OBJ_COLLECTION* start = demo_scenes::collection(shot, "OnStart", origin);
        demo_scenes::add_action(start, demo_actions::play_sound("Fire", k.fire_sound, D3DXVECTOR3(0, 0, 0), 6.0f, 200.0f,
                                                                scope->get_paths()));
    }
    OBJ_COLLECTION* blast = demo_scenes::collection(shot, "OnExplode", origin);
    demo_scenes::add_action(blast, demo_actions::play_sound("Blast", k.blast_sound, D3DXVECTOR3(0, 0, 0), 6.0f, 250.0f,
                                                            scope->get_paths()));
    if (flashes(k)) {
        // A yellow-white flash that reddens and dies out within the explosion.
        demo_scenes::add_action(blast, demo_actions::point_light("Flash", D3DXVECTOR3(0, 1.0f, 0),
                                                                 {{255, 240, 190, 16.0f, 0.08f},
                                                                  {255, 150, 60, 12.0f, 0.2f},
                                                                  {90, 30, 10, 4.0f, 0.2f}}));
    }
    DEMO_TREE* tree = scope->get_tree();
    demo_scenes::write_object_file(scope, tree->data_path(PATH_INTERFACE::SHOTS, (std::string(k.name) + ".dsc").c_str()),
                                   shot);
    delete shot;
}

void write_behaviour(DEMO_TREE* tree, const SHOT_KIND& k)
{
    DESC_WRITER d(tree, tree->data_path(PATH_INTERFACE::SHOTS, (std::string(k.name) + ".Shot").c_str()));
    d.section("MOVE");
    d.label("Interpolator=", 1);
    d.word(k.homing ? "HOMING" : "THROW");
    d.labelled("Speed=", k.speed);
    if (k.homing) {
        d.labelled("Turn=", k.turn_rate);
    } else {
        d.label("Shares=", 3);
        d.vector(k.shares);
        d.label("Flatten=", 1);
        d.boolean(FALSE);
        d.label("Acceleration=", 3);
        d.vector(k.acceleration);
        d.label("Orient=", 1);
        d.boolean(k.orient);
    }
    const TARGETS t = targets_of(k);
    d.section("TARGETS");
    const char* const entries[] = {"JeepBoat=", "Heli=", "Enemy=", "Landscape=", "Ground=",
                                   "SolidByPlayer=", "SolidByEnemy=", "Bonus="};
    for (int i = 0; i < TARGETS::ENTRY_COUNT; ++i) {
        d.label(entries[i], 2);
        d.boolean(t.entries[i].can_hit);
        d.number(t.entries[i].damage);
    }
    d.label("Solid=", 1);
    d.boolean(t.solid);
    d.label("Blast=", 2);
    d.number(t.inner_radius);
    d.number(t.outer_radius);
    d.section("SETTINGS");
    d.labelled("ExplosionTime=", explosion_time(k));
    d.labelled("FinishDelay=", FINISH_DELAY);
    d.labelled("LifeTime=", k.lifetime);
    for (const char* hook : {"OnStart=", "OnExplode=", "OnHit="}) {
        d.label(hook, 0);
        d.begin_list();
        d.end_list();
    }
    d.label("ExplodeAtEnd=", 1);
    d.boolean(k.explode_at_end);
    d.commit();
}

// One shot built from its two files in the tree as the game builds it, every
// value compared with what was meant.
bool reads_as_meant(const SHOT_KIND& k, std::string* why)
{
    SHOT_MNGR* mngr = SHOT_MNGR::get_instance();
    SHOT_MNGR::SHOT* shot = mngr->get_desc(k.name)->acquire_shot();
    bool sound = shot != nullptr;
    if (!shot) *why = "no shot is built";
    if (sound && shot->get_children()->get_count() != (*k.fire_sound ? 3 : 2)) {
        sound = false;
        *why = "the shot lacks its body or its sound groups: its object file is not read";
    }
    if (sound && (!same(shot->get_lifetime(), k.lifetime) || !same(shot->get_explosion_time(), explosion_time(k)) ||
                  !same(shot->get_finish_delay(), FINISH_DELAY) || bool(shot->get_explode_at_end()) != k.explode_at_end)) {
        sound = false;
        *why = "the shot reads other times";
    }
    const TARGETS meant = targets_of(k);
    const TARGETS* read = sound ? shot->get_targets() : nullptr;
    for (int i = 0; sound && i < TARGETS::ENTRY_COUNT; ++i) {
        if (bool(read->entries[i].can_hit) != bool(meant.entries[i].can_hit) ||
            !same(read->entries[i].damage, meant.entries[i].damage)) {
            sound = false;
            *why = "target entry " + std::to_string(i) + " reads otherwise";
        }
    }
    if (sound && (bool(read->solid) != bool(meant.solid) || !same(read->inner_radius, meant.inner_radius) ||
                  !same(read->outer_radius, meant.outer_radius) || bool(shot->is_enemy_shot()) != k.enemy)) {
        sound = false;
        *why = "the shot reads another side, solidity or blast";
    }
    POS_INTERPOLATOR::POS_IP_BASE** motion = shot ? shot->get_posip() : nullptr;
    const int type = motion && *motion ? (*motion)->get_type() : -1;
    const int meant_type = k.homing ? SHOT_MNGR::POSIP_HOMING_SIMPLE::TYPE : SHOT_MNGR::POSIP_THROW::TYPE;
    if (sound && type != meant_type) {
        sound = false;
        *why = "the shot moves by interpolator type " + std::to_string(type) + ", not " + std::to_string(meant_type);
    }
    // Back into its pool, which the manager's clear deletes with it.
    if (shot) shot->get_desc()->release_shot(shot);
    mngr->clear();
    return sound;
}

}  // namespace

void write_weapon(DESC_WRITER* d, const WEAPON& w)
{
    d->label("Shot=", 1);
    d->word(w.shot);
    d->label("Intervals=", 0);
    d->begin_list();
    // A list holds words: each interval as its decimal text.
    for (float i : w.intervals) d->word(std::to_string(i).c_str());
    d->end_list();
    d->label("Offset=", 3);
    d->vector(w.offset);
    d->label("Part=", 1);
    d->word(w.part);
    d->label("Count=", 1);
    d->integer(w.count);
}

void write_shots(DEMO_TREE* tree)
{
    demo_scenes::SCENE_SCOPE scope(tree, nullptr);
    for (const SHOT_KIND& k : KINDS) {
        write_object(&scope, k);
        write_behaviour(tree, k);
    }
    demo_scenes::LEVEL_PATHS paths(tree, nullptr);
    for (const SHOT_KIND& k : KINDS) {
        std::string why;
        if (!reads_as_meant(k, &why)) {
            tree->fail(tree->data_path(PATH_INTERFACE::SHOTS, (std::string(k.name) + ".Shot").c_str()), why);
        }
    }
}

}  // namespace demo_shots
