#pragma once
// The landscape of the campaign levels: chains of tiles (the level's
// "Landscape.txt" naming tile scenes of its "Tiles\" folder), each tile 60
// units long with its "Ground", its "MARK_South" where it joins the tile before
// and its "MARK_North" where the next one joins, its scenery, and on some
// tiles a bunker (a landscape enemy, "..._EN") or a marker that sends a tank.
// The bunkers take "Bunker.enL" of "LandEnemies\" through the level's
// [DEFAULT_ENL] rule for the pattern "Bunker".
//
// A tile without "Ground" or "MARK_South", or without "MARK_North" while a
// tile follows it, is refused before it is written: the game could not place
// it. The chain is read back as the level loads it: every tile placed, with
// its ground, markers, water and landscape enemies.
#include <string>
#include <vector>

#include "demo_tree.h"

class OBJ_COLLECTION;

namespace demo_landscape {

constexpr float TILE_LENGTH = 60.0f;
// The settings file the bunkers share and the rule pattern that names it.
constexpr const char* BUNKER_ENL = "Bunker.enL";
constexpr const char* BUNKER_PATTERN = "Bunker";

// What an area's tiles are made of.
struct AREA {
    const char* name;          // "Desert", "Rural", "Suburbs"
    const char* ground;        // a flat 60 x 60 ground mesh
    std::vector<const char*> scenery;  // meshes strewn over the sides
    std::vector<const char*> houses;   // the village tile's buildings
};

// The kinds of tile a chain is made of, by letter: 'P' plain, 'V' a village,
// 'B' a bunker on each side of the road, 'T' a tank sent from the tile's top,
// 'W' the water of a lake across the whole tile.
struct TILE {
    char kind;
    std::string file;  // "DesertPlain.dsc"
};

// The landscape objects a crashing enemy falls past to the ground (the level's
// [AVOID_IMPACT_ON_LSE]): the bunkers, low enough that a wreck reaches the
// ground beside them as soon as their box.
std::vector<std::string> avoided_by_crashes();

// What a destroyed bunker and the gunship leave behind.
constexpr const char* BUNKER_DROP = "Gem";
constexpr const char* GUNSHIP_DROP = "Life";
// The bunkers of a chain of tile letters.
int bunkers_of(const std::string& chain);

// The bunkers' settings: hit points, their gun, the wreck they leave, the gem
// they drop.
void write_landscape_enemies(DEMO_TREE* tree);

// The tile scenes of one level (those its chain uses) and its "Landscape.txt"
// naming `chain` (one letter a tile, first to last).
void write_chain(DEMO_TREE* tree, const char* level, const AREA& area, const std::string& chain, unsigned seed);

// The trap of a tile scene (exposed for the tests): `last` is the chain's last tile.
bool tile_is_placeable(OBJ_COLLECTION* tile, bool last, std::string* why);
// The enemies a tile's markers send as they come into view: every marker but
// "MARK_North", "MARK_South", "MARK_Respawn" and "MARK_EV_..." names one after
// its "MARK_" (so a marker meant as a mere point, "MARK_Drop", would send an
// enemy "Drop"). Their ".end" files are expected in the tree.
std::vector<std::string> tile_enemy_markers(OBJ_COLLECTION* tile);

}  // namespace demo_landscape
