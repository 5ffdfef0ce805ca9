/*
 * Writes a scene file and a settings file for each row of one table, then loads every bonus back
 * and compares it with the values it was written from. Writing and checking are separate passes,
 * because a bonus can be loaded only when both its files exist. The row's name ties everything
 * together: it forms the file names, the scene's root, the gift event and the key for the lookup.
 * A mismatch in the second pass is reported to the tree under the bonus's settings file. Writers
 * of other descriptions use write_drop() to add an event that drops one of these bonuses.
 */
#include "bonuses.h"

#include <string>

#include "desc_writer.h"
#include "graphics/obj_collection.h"
#include "scenes.h"
#include "shots.h"
#include "actors/bonus_manager.h"
#include "world/event_manager.h"

namespace demo_bonuses {

namespace {

using demo_scenes::place;

enum class GIFT { SCORE, WEAPON, LIFE, HP };

// The meaning of `amount` follows `gift`: points, lives or hit points. The weapon gift doesn't
// read it, hence its 0.
struct BONUS_KIND {
    const char* name;
    const char* mesh;
    GIFT gift;
    int amount;
};

const BONUS_KIND KINDS[] = {
    {"Gem", "Gem.MSH", GIFT::SCORE, 500},
    {"Weapon", "WeaponCrate.MSH", GIFT::WEAPON, 0},
    {"Life", "LifeCrate.MSH", GIFT::LIFE, 1},
    {"Repair", "RepairCrate.MSH", GIFT::HP, 30},
};

// Written by write_settings() and compared with != in reads_as_meant(). These values are exact in
// binary, so they survive the trip through text; one such as 0.1 would depend on the digits
// written.
constexpr float ENERGY = 5.0f, LIFETIME = 12.0f, REMOVE_DELAY = 0.5f, DAMAGE_TAKEN = 100.0f;

std::string in_boni(DEMO_TREE* tree, const std::string& file)
{
    return tree->data_path(PATH_INTERFACE::BONI, file.c_str());
}

void write_object(demo_scenes::SCENE_SCOPE* scope, const BONUS_KIND& k)
{
    const D3DXMATRIX origin = place(D3DXVECTOR3(0, 0, 0));
    OBJ_COLLECTION* bonus = demo_scenes::collection(nullptr, k.name, origin);
    // The mesh hangs under a child raised by 0.8, and only that child turns, so the root stays at
    // the origin without rotation.
    OBJ_COLLECTION* alive = demo_scenes::collection(bonus, "OnStart", place(D3DXVECTOR3(0, 0.8f, 0)));
    demo_scenes::turn(alive, 0, 120.0f, 0);
    demo_scenes::simple(scope, alive, "Body", k.mesh, origin);
    demo_scenes::write_object_file(scope, in_boni(scope->get_tree(), std::string(k.name) + ".dsc"), bonus);
    // The scene is needed only until its file is written, so it is freed after that call and not
    // before.
    delete bonus;
}

// The gift's event; its name is what the collection hook list names.
std::string write_gift(DESC_WRITER* d, const BONUS_KIND& k)
{
    const std::string name = std::string("Give") + k.name;
    switch (k.gift) {
    case GIFT::SCORE:
        d->section("ADD_SCORE");
        d->label("Name=", 1);
        d->word(name.c_str());
        d->label("Score=", 1);
        d->integer(k.amount);
        break;
    case GIFT::WEAPON:
        d->section("ADD_SHOT_TO_PLAYER");
        d->label("Name=", 1);
        d->word(name.c_str());
        d->label("Slot=", 1);
        d->word("Gun");
        demo_shots::write_weapon(d, {"HeliGun", {0.07f}, {0, 0.9f, 2.6f}});
        break;
    case GIFT::LIFE:
        d->section("ADD_LIFE");
        d->label("Name=", 1);
        d->word(name.c_str());
        d->label("Lives=", 1);
        d->integer(k.amount);
        break;
    case GIFT::HP:
        d->section("ADD_HP");
        d->label("Name=", 1);
        d->word(name.c_str());
        d->labelled("HP=", float(k.amount));
        d->label("NoClamp=", 1);
        d->boolean(FALSE);
        break;
    }
    return name;
}

void write_settings(DEMO_TREE* tree, const BONUS_KIND& k)
{
    DESC_WRITER d(tree, in_boni(tree, std::string(k.name) + ".Bon"));
    const std::string gift = write_gift(&d, k);
    d.section("SETTINGS");
    for (const char* who : {"Heli=", "Jeep=", "Boat="}) {
        d.label(who, 1);
        d.boolean(TRUE);
    }
    for (const char* hook : {"OnStart=", "OnHit=", "OnHitInv=", "OnDie=", "OnShoot="}) {
        d.label(hook, 0);
        d.begin_list();
        // Every hook gets a list, but the gift is named in OnShoot alone; the other lists stay
        // empty.
        if (std::string(hook) == "OnShoot=") d.word(gift.c_str());
        d.end_list();
    }
    d.labelled("Energy=", ENERGY);
    d.labelled("LifeTime=", LIFETIME);
    d.labelled("RemoveDelay=", REMOVE_DELAY);
    d.label("Contact=", 2);
    // These two are read back as the contact damage (0) and the contact damage taken (100).
    d.number(0.0f);
    d.number(DAMAGE_TAKEN);
    // Tossed up from where it drops, falling back to the ground.
    d.section("MOVE");
    d.label("Interpolator=", 1);
    d.word("THROW");
    // With all of the speed upward, 6 against 15 peaks after 0.4 seconds at a height of 1.2 and is
    // back at its start after 0.8 seconds.
    d.labelled("Speed=", 6.0f);
    d.label("Flatten=", 1);
    d.boolean(FALSE);
    d.label("Acceleration=", 3);
    d.vector(D3DXVECTOR3(0, -15.0f, 0));
    d.label("Orient=", 1);
    d.boolean(FALSE);
    // Asking for exactly one event catches a stray section as well as a missing one; the lookup by
    // name then catches a misspelt gift. The name is captured by value, so the check holds its own
    // copy.
    d.commit([gift](const char* path, std::string* why) {
        EVENT_MNGR events;
        events.load_path(path, nullptr);
        if (events.get_events()->get_count() != 1 || !events.find_event(gift.c_str())) {
            *why = "the event manager makes " + std::to_string(events.get_events()->get_count()) +
                   " events, not the gift " + gift;
            return false;
        }
        return true;
    });
}

// One bonus loaded by name through the bonus manager, as a level's pool makes it.
bool reads_as_meant(const BONUS_KIND& k, std::string* why)
{
    BONUS_MNGR* mngr = BONUS_MNGR::get_instance();
    ID_STRING name(k.name);
    BONUS_MNGR::BONUS* b = mngr->get_bonus(&name);
    // Once `sound` is false the later tests are skipped, so `why` keeps the first failure and a
    // null bonus is never touched.
    bool sound = b != nullptr;
    if (!b) *why = "the bonus manager makes no bonus";
    if (sound && b->get_children()->get_count() == 0) {
        *why = "the bonus has no parts: its scene is not read";
        sound = false;
    }
    if (sound && (b->get_energy() != ENERGY || b->get_lifetime() != LIFETIME || b->get_remove_delay() != REMOVE_DELAY ||
                  b->get_contact_damage() != 0.0f || b->get_contact_damage_taken() != DAMAGE_TAKEN)) {
        *why = "the bonus reads other numbers (its settings are short or not numbers?)";
        sound = false;
    }
    const std::string gift = std::string("Give") + k.name;
    if (sound && !b->get_event_mngr()->find_event(gift.c_str())) {
        *why = "the bonus has no gift event " + gift;
        sound = false;
    }
    // Runs after a failed test too: the bonus goes back to the manager before the manager is
    // cleared, and the next kind starts after that clear.
    if (b) mngr->release_bonus(b);
    mngr->clear();
    return sound;
}

}  // namespace

void write_drop(DESC_WRITER* d, DEMO_TREE* tree, const char* event, const char* bonus)
{
    d->section("SPAWN_BONUS");
    d->label("Name=", 1);
    d->word(event);
    d->label("Bonus=", 1);
    d->word(bonus);
    d->label("Marker=", 1);
    d->word(DROP_MARKER);
    // Ties the file being written to the bonus's settings file, so `bonus` has to be a name from
    // KINDS: "Gem" expects "Gem.Bon".
    tree->expect_file(d->get_path(), in_boni(tree, std::string(bonus) + ".Bon"));
}

void write_bonuses(DEMO_TREE* tree)
{
    {
        // The inner block ends this scope before the checking pass opens its own.
        demo_scenes::SCENE_SCOPE scope(tree, nullptr);
        for (const BONUS_KIND& k : KINDS) {
            write_object(&scope, k);
            write_settings(tree, k);
        }
    }
    demo_scenes::SCENE_SCOPE scope(tree, nullptr);
    // Stays alive through the loop below, while the bonus manager loads files by name.
    demo_scenes::LEVEL_PATHS paths(tree, nullptr);
    for (const BONUS_KIND& k : KINDS) {
        std::string why;
        if (!reads_as_meant(k, &why)) tree->fail(in_boni(tree, std::string(k.name) + ".Bon"), why);
    }
}

}  // namespace demo_bonuses
