/*
 * Builds the tile scenes of a level's landscape, writes them with the list that chains them, and
 * loads the result through the engine to compare it with the chain's letters. write_chain drives
 * this: it builds one scene for each different letter, refuses a tile that lacks a needed part,
 * lists the files in chain order and then reads everything back. The bunkers' settings are written
 * separately by write_landscape_enemies. They and the level's "Level.txt" must be in place before
 * write_chain, because the read-back checks the bunkers' hit points.
 */
#include "landscape.h"

#include <algorithm>
#include <cstring>

#include "actions.h"
#include "bonuses.h"
#include "demo_random.h"
#include "desc_writer.h"
#include "foundation/file_desc.h"
#include "foundation/names.h"
#include "graphics/obj_collection.h"
#include "graphics/obj_simple.h"
#include "scenes.h"
#include "shots.h"
#include "world/landscape.h"
#include "world/landscape_area.h"
#include "world/landscape_enemy.h"

namespace demo_landscape {

namespace {

using demo_scenes::place;

// Both written to the settings file and compared on read-back, so one constant keeps the two in
// step.
constexpr float BUNKER_ENERGY = 40.0f;
constexpr float WATER_HEIGHT = 0.3f;

// Any letter without a case of its own counts as plain, 'P' included.
const char* kind_name(char kind)
{
    switch (kind) {
    case 'V': return "Village";
    case 'B': return "Bunkers";
    case 'T': return "Tank";
    case 'W': return "Lake";
    default: return "Plain";
    }
}

// The scene writer, the chain list and the expected files all take the name from here, so they
// cannot drift apart: "Desert" with 'B' gives "DesertBunkers.dsc".
std::string tile_file(const AREA& area, char kind) { return std::string(area.name) + kind_name(kind) + ".dsc"; }

// A bunker facing the players (down the screen): its walls while it stands,
// its wreck once destroyed.
void bunker(demo_scenes::SCENE_SCOPE* scope, OBJ_COLLECTION* tile, const char* id, float x, float z)
{
    OBJ_COLLECTION* b = demo_scenes::collection(tile, id, place(D3DXVECTOR3(x, 0, z), 180.0f));
    OBJ_COLLECTION* alive = demo_scenes::collection(b, "OnStart", place(D3DXVECTOR3(0, 0, 0)));
    demo_scenes::simple(scope, alive, "Walls", "Bunker.MSH", place(D3DXVECTOR3(0, 0, 0)));
    OBJ_COLLECTION* wreck = demo_scenes::collection(b, "OnDie", place(D3DXVECTOR3(0, 0, 0)));
    demo_scenes::simple(scope, wreck, "Rubble", "BunkerWreck.MSH", place(D3DXVECTOR3(0, 0, 0)));
    demo_scenes::add_action(wreck, demo_actions::play_sound("Blast", "Explosion.wav", D3DXVECTOR3(0, 1, 0), 8.0f, 300.0f,
                                                            scope->get_paths()));
    demo_scenes::marker(b, demo_bonuses::DROP_MARKER, place(D3DXVECTOR3(0, 1.5f, 0)));
}

// The caller owns the returned tile and must delete it. The same area, kind and seed repeat the
// same draws, so a tile can be rebuilt alike.
OBJ_COLLECTION* build_tile(demo_scenes::SCENE_SCOPE* scope, const AREA& area, char kind, unsigned seed)
{
    const std::string id = std::string(area.name) + kind_name(kind);
    OBJ_COLLECTION* tile = demo_scenes::collection(nullptr, id.c_str(), place(D3DXVECTOR3(0, 0, 0)));
    // Half of 60 is 30, so the two joints lie at z = -30 and z = 30, one tile length apart.
    const float half = TILE_LENGTH * 0.5f;
    demo_scenes::simple(scope, tile, "Ground", area.ground, place(D3DXVECTOR3(0, 0, 0)));
    // The same ground mesh again to the left and right, so that the land is three tiles wide, from
    // x = -90 to x = 90.
    demo_scenes::simple(scope, tile, "SideL", area.ground, place(D3DXVECTOR3(-TILE_LENGTH, 0, 0)));
    demo_scenes::simple(scope, tile, "SideR", area.ground, place(D3DXVECTOR3(TILE_LENGTH, 0, 0)));
    demo_scenes::marker(tile, "MARK_South", place(D3DXVECTOR3(0, 0, -half)));
    demo_scenes::marker(tile, "MARK_North", place(D3DXVECTOR3(0, 0, half)));
    // One sequence serves the scenery and then the parts of the kind. An extra draw in the scenery
    // loop therefore also moves the houses or the tank marker.
    demo_random::SEQUENCE r(seed);
    // Scenery on both sides, clear of the middle the players keep to.
    for (int k = 0; k < 7 && !area.scenery.empty(); ++k) {
        const float side = k % 2 ? 1.0f : -1.0f;
        // The remainder keeps the index inside the list even if the product should round up to its
        // size.
        const char* mesh = area.scenery[size_t(r.unit() * float(area.scenery.size())) % area.scenery.size()];
        demo_scenes::simple(scope, tile, ("Scenery" + std::to_string(k)).c_str(), mesh,
                            place(D3DXVECTOR3(side * r.range(16.0f, 70.0f), 0, r.range(-half + 2, half - 2)),
                                  r.range(0, 360)));
    }
    if (kind == 'V') {
        for (int k = 0; k < 4 && !area.houses.empty(); ++k) {
            // The first two houses stand on the left and the next two on the right; on each side k
            // % 2 puts them at z = -18 and z = 6.
            const float side = k < 2 ? -1.0f : 1.0f;
            demo_scenes::simple(scope, tile, ("House" + std::to_string(k)).c_str(), area.houses[size_t(k) % area.houses.size()],
                                place(D3DXVECTOR3(side * r.range(20.0f, 34.0f), 0, -18.0f + 24.0f * float(k % 2)),
                                      side * 90.0f + r.range(-10, 10)));
        }
    } else if (kind == 'B') {
        // The number of bunkers here is also assumed by bunkers_of and by the read-back, which
        // both count two for a 'B'. Change all three together.
        bunker(scope, tile, "Bunker1_EN", -15.0f, 6.0f);
        bunker(scope, tile, "Bunker2_EN", 17.0f, -9.0f);
    } else if (kind == 'T') {
        // Any other marker of a tile sends the enemy it names ("MARK_" dropped).
        demo_scenes::marker(tile, "MARK_Tank", place(D3DXVECTOR3(r.range(-8, 8), 0, half - 4), 180.0f));
    } else if (kind == 'W') {
        OBJ_COLLECTION* water = demo_scenes::collection(tile, "Water", place(D3DXVECTOR3(0, 0, 0)));
        OBJ_SIMPLE* lake = demo_scenes::simple(scope, water, "Lake", "Water.MSH", place(D3DXVECTOR3(0, WATER_HEIGHT, 0)));
        // The water is still tested against the depth buffer but leaves no depth of its own, so it
        // does not hide what is drawn after it.
        lake->render_states.set(RENDERSTATES::Z_WRITE, FALSE);
    }
    return tile;
}

// Looks at the collection's own list of children and gives the first with this id, or null. The
// walk runs on after a match, hence the test of found.
OBJ3D_BASE* child(OBJ_COLLECTION* c, const char* id)
{
    OBJ3D_BASE* found = nullptr;
    c->get_children()->for_each([&found, id](OBJ3D_BASE* o) {
        if (!found && str_equal(o->get_id()->c_str(), id)) found = o;
    });
    return found;
}

// Reads the level's [DEFAULT_ENL] as its load does, then loads the chain as
// the level does and compares it with what was written.
bool chain_reads_as_meant(DEMO_TREE* tree, const char* level, const std::string& chain, std::string* why)
{
    demo_scenes::SCENE_SCOPE scope(tree, level);
    demo_scenes::LEVEL_PATHS paths(tree, level);
    FILE_DESC text;
    char section[FILE_DESC::NAME_LENGTH];
    // "Level.txt" must already be written: its rules give the bunkers their settings file, so they
    // are read before the landscape loads.
    if (text.open_read(tree->full_path(tree->data_path(PATH_INTERFACE::LEVEL, "Level.txt", level)).c_str())) {
        while (text.read_section(section)) {
            if (str_equal(section, "DEFAULT_ENL")) LANDSCAPE::ENEMY::read_default_enl(&text);
        }
    }
    LANDSCAPE* land = LANDSCAPE::get_instance();
    land->load();
    bool sound = land->get_areas()->get_count() == int(chain.size());
    if (!sound) *why = "the landscape places " + std::to_string(land->get_areas()->get_count()) + " of its tiles";
    size_t i = 0;
    land->get_areas()->for_each([&](LANDSCAPE::AREA* a) {
        // The landscape may hold more areas than the chain has letters; 'P' then stands in, so
        // that the index stays in range.
        const char kind = i < chain.size() ? chain[i] : 'P';
        // i moves on before the early return, so it stays in step with the areas, and the messages
        // below count tiles from 1.
        const bool last = ++i == chain.size();
        // Once a fault is found the remaining areas are passed over, which keeps the first message
        // in why.
        if (!sound) return;
        const int enemies = kind == 'B' ? 2 : 0;
        if (!a->get_ground_object() || !a->get_south() || (!last && !a->get_north())) {
            *why = "tile " + std::to_string(i) + " has no ground or markers";
            sound = false;
        } else if ((kind == 'W') != (a->get_water() != nullptr) || a->get_enemies()->get_count() != enemies) {
            *why = "tile " + std::to_string(i) + " reads another water or other landscape enemies";
            sound = false;
        }
        a->get_enemies()->for_each([&](LANDSCAPE::ENEMY* e) {
            // Hit points other than BUNKER_ENERGY show that the bunker took its settings from
            // somewhere else than the file written for it.
            if (sound && e->get_hp() != BUNKER_ENERGY) {
                *why = "a bunker of tile " + std::to_string(i) + " does not take " + BUNKER_ENL;
                sound = false;
            }
        });
    });
    // The landscape is a shared instance, so it is emptied whether or not the check passed. The
    // returns above leave only the callbacks, not this function.
    land->clear();
    return sound;
}

}  // namespace

// Names the first missing part in why, which is left untouched when the tile passes. Only the last
// tile may do without "MARK_North", as nothing joins it there.
bool tile_is_placeable(OBJ_COLLECTION* tile, bool last, std::string* why)
{
    const struct {
        const char* id;
        bool needed;
    } parts[] = {{"Ground", true}, {"MARK_South", true}, {"MARK_North", !last}};
    for (const auto& p : parts) {
        if (p.needed && !child(tile, p.id)) {
            *why = std::string("the tile has no ") + p.id + ": the landscape cannot place it";
            return false;
        }
    }
    return true;
}

std::vector<std::string> tile_enemy_markers(OBJ_COLLECTION* tile)
{
    // Every marker of a tile sends the enemy named after its "MARK_", but the
    // joints, the respawn points and the event markers ("MARK_EV_").
    class MARKERS : public OBJ_COLLECTION::FOR_EACH_OBJ_CALLBACK {
    public:
        void call(OBJ3D_BASE* obj) override
        {
            const char* id = obj->get_id()->c_str();
            if (obj->get_type() != OBJ3D_BASE::TYPE_MARKER || str_equal(id, "MARK_North") ||
                str_equal(id, "MARK_South") || str_equal(id, "MARK_Respawn") || str_equal_n(id, "MARK_EV_", 8)) {
                return;
            }
            // Skips the five characters of "MARK_": "MARK_Tank" gives "Tank". An id of five
            // characters or fewer gives an empty name.
            enemies.push_back(std::strlen(id) > 5 ? id + 5 : "");
        }
        std::vector<std::string> enemies;
    } markers;
    tile->for_each_obj(&markers);
    return markers.enemies;
}

std::vector<std::string> avoided_by_crashes() { return {BUNKER_PATTERN}; }

// Two for each 'B', as build_tile places them: "PPBTPBVTBPPP" has three and gives 6.
int bunkers_of(const std::string& chain) { return 2 * int(std::count(chain.begin(), chain.end(), 'B')); }

void write_landscape_enemies(DEMO_TREE* tree)
{
    DESC_WRITER d(tree, tree->data_path(PATH_INTERFACE::LANDSCAPE_ENEMIES, BUNKER_ENL));
    d.section("ADD_SHOT_TO_ENEMY");
    d.label("Name=", 1);
    d.word("BunkerGun");
    demo_shots::write_weapon(&d, {"EnemyBullet", {1.8f, 2.6f}, {0, 1.2f, 2.6f}});
    demo_bonuses::write_drop(&d, tree, "BunkerDrop", BUNKER_DROP);
    d.section("SETTINGS");
    // The names in these lists must match the entries written above: the gun by its "Name=" word,
    // the drop by the name passed to write_drop.
    d.holder("OnStart=", {"BunkerGun"});
    for (const char* hook : {"OnHit=", "OnHitInv=", "OnShoot="}) d.holder(hook, {});
    d.holder("OnDie=", {"BunkerDrop"});
    d.labelled("Energy=", BUNKER_ENERGY);
    d.label("Contact=", 2);
    d.number(20.0f);
    d.number(10.0f);
    d.commit();
}

void write_chain(DEMO_TREE* tree, const char* level, const AREA& area, const std::string& chain, unsigned seed)
{
    {
        // The scope ends with this block, before chain_reads_as_meant opens its own for the same
        // level.
        demo_scenes::SCENE_SCOPE scope(tree, level);
        std::string written;
        for (size_t i = 0; i < chain.size(); ++i) {
            const char kind = chain[i];
            // A kind is built only at its first appearance; later tiles of that letter reuse the
            // file and so look the same.
            if (written.find(kind) != std::string::npos) continue;
            written += kind;
            // Adding the letter's code gives each kind its own sequence within a level: seed 1101
            // with 'B' (66) makes 1167.
            OBJ_COLLECTION* tile = build_tile(&scope, area, kind, seed + unsigned(kind));
            const std::string rel = tree->data_path(PATH_INTERFACE::LEVEL_TILES, tile_file(area, kind).c_str(), level);
            std::string why;
            // Every kind but the last tile's is followed by another somewhere.
            if (!tile_is_placeable(tile, false, &why)) {
                tree->fail(rel, why);
            } else {
                demo_scenes::write_object_file(&scope, rel, tile);
                for (const std::string& enemy : tile_enemy_markers(tile)) {
                    tree->expect_file(rel, tree->data_path(PATH_INTERFACE::DYNAMIC_ENEMIES, (enemy + ".end").c_str()));
                }
            }
            // Reached after a refusal as well as after a write, so the tile is freed either way.
            delete tile;
        }
    }
    std::string words;
    // One line for each tile, repeats included, since the order of the lines is the chain: "PVP"
    // lists the plain tile, the village and the plain tile again.
    for (char kind : chain) words += tile_file(area, kind) + "\n";
    const std::string rel = tree->data_path(PATH_INTERFACE::LEVEL, "Landscape.txt", level);
    // No check is passed here, because the list can only be judged together with its tiles;
    // chain_reads_as_meant does that below. If the list is not added, there is nothing to read
    // back.
    if (!tree->add_bytes(rel, words, nullptr)) return;
    for (char kind : chain) {
        tree->expect_file(rel, tree->data_path(PATH_INTERFACE::LEVEL_TILES, tile_file(area, kind).c_str(), level));
    }
    std::string why;
    if (!chain_reads_as_meant(tree, level, chain, &why)) tree->fail(rel, why);
}

}  // namespace demo_landscape
