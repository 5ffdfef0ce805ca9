// The campaign levels after "Desert00", each made from its area's template
// with a few parameters: the chain of landscape tiles it scrolls over, its
// pace, its waves and whether it is a water level (player 2 in the boat).
// A level is about 40 s of scrolling; the results menu opens a few seconds
// after the scroll has stopped.
//
// To change a level, change its row of LEVELS below: the tile letters of its
// chain (P plain, V village, B bunkers, T a tank sent from the tile, W a lake),
// its scroll speed, the number of wave rows, the enemy mix (the share of rows
// that send tanks rather than drones) and its seed, which places the scenery
// and varies the waves. An area's look is its row of AREAS.
#include <string>
#include <vector>

#include "enemies.h"
#include "graphics/obj_collection.h"
#include "landscape.h"
#include "level_text.h"
#include "levels.h"
#include "pictures.h"
#include "demo_random.h"
#include "scenes.h"
#include "actions.h"
#include "posips.h"
#include "loader.h"

namespace demo_levels {

namespace {

using demo_scenes::place;

const demo_landscape::AREA AREAS[] = {
    {"Desert", "GroundDesert.MSH", {"Rock1.MSH", "Rock2.MSH", "Boulder.MSH", "Dune.MSH", "Broadleaf.MSH"},
     {"House1.MSH", "House2.MSH"}},
    {"Rural", "GroundRural.MSH", {"Fir.MSH", "Broadleaf.MSH", "Rock1.MSH", "Fir.MSH"}, {"House1.MSH", "House2.MSH"}},
    {"Suburbs", "GroundSuburbs.MSH", {"Broadleaf.MSH", "Rock2.MSH", "House1.MSH"}, {"House2.MSH", "House1.MSH"}},
};

struct CAMPAIGN_LEVEL {
    const char* name;
    int area;
    const char* chain;  // one letter a tile
    float speed;        // units a second
    int wave_rows;
    float tank_share;   // of the wave rows
    bool water;
    unsigned seed;
    bool boss = false;  // the gunship comes last; its level ends the campaign
};

// About 40 s each: speed * 40 plus the view ahead is what the chain covers.
const CAMPAIGN_LEVEL LEVELS[] = {
    {"Desert01", 0, "PPVPBPTPVPP", 8.0f, 11, 0.25f, false, 1101},
    {"Desert02", 0, "PPBPVTPBPPP", 8.5f, 12, 0.3f, false, 1102},
    {"Desert03", 0, "PVPTBPVBPPP", 9.0f, 12, 0.35f, false, 1103},
    {"Desert04", 0, "PPBTPBVTBPPP", 9.0f, 13, 0.4f, false, 1104},
    {"Rural00", 1, "PPVPPBPVPP", 7.5f, 10, 0.2f, false, 1200},
    {"Rural01", 1, "PVPBPTPVPP", 8.0f, 11, 0.3f, false, 1201},
    {"Rural02", 1, "WWWWWWWWWWW", 8.0f, 11, 0.0f, true, 1202},
    {"Rural03", 1, "PBVPTBPVPPP", 8.5f, 12, 0.35f, false, 1203},
    {"Rural04", 1, "PPBTVBPTBPPP", 9.0f, 13, 0.4f, false, 1204},
    {"Suburbs00", 2, "PVVPBPVPPP", 8.0f, 11, 0.3f, false, 1300},
    {"Suburbs01", 2, "PVBPTVPBPPP", 8.5f, 12, 0.35f, false, 1301},
    {"Suburbs02", 2, "PBVTPBVTPPP", 9.0f, 12, 0.4f, false, 1302},
    {"Suburbs03", 2, "PTBVBTPVBPPP", 9.0f, 13, 0.45f, false, 1303},
    {"Suburbs04", 2, "PVBPTBPVPPP", 8.0f, 8, 0.3f, false, 1304, true},
};

const float LEVEL_SECONDS = 40.0f;
const float WATER_HEIGHT = 0.3f;

// A wave every 3 s (a height and a row of cells, 1.5 s each), 70 ahead of
// the scroll: drones at the helicopter's height over the road, tanks on the
// ground beside it.
demo_enemies::WAVES waves_of(const CAMPAIGN_LEVEL& l)
{
    using W = demo_enemies::WAVES;
    W w;
    w.codes = {{'D', "Drone"}, {'T', "Tank"}};
    if (l.boss) w.codes.push_back({'G', "Gunship"});
    w.rows = {"Delay=1.5", "Dx=5", "z=70"};
    demo_random::SEQUENCE r(l.seed);
    for (int row = 0; row < l.wave_rows; ++row) {
        if (r.unit() < l.tank_share) {
            w.rows.push_back("y=0");
            w.rows.push_back(W::cells('T', {r.unit() < 0.5f ? 9 : 17}));
        } else {
            w.rows.push_back("y=8");
            const int centre = 11 + int(r.unit() * 4.0f);
            w.rows.push_back(row % 3 == 2 ? W::cells('D', {centre - 2, centre, centre + 2}) : W::cells('D', {centre, centre + 2}));
        }
    }
    if (l.boss) {
        // The gunship hovers in over the middle of the road and stays.
        w.rows.push_back("y=11");
        w.rows.push_back(W::cells('G', {13}));
    }
    return w;
}

// The briefing: the level's name, the area's word and what lies ahead.
void write_loader_of(DEMO_TREE* tree, const CAMPAIGN_LEVEL& l)
{
    static const char* const AREA_LINES[] = {"The desert road north.", "Through the farmland.",
                                             "Into the suburbs."};
    demo_loader::BRIEFING b;
    b.lines[0] = std::string("Level ") + l.name;
    b.lines[1] = AREA_LINES[l.area];
    const std::string chain = l.chain;
    b.lines[2] = l.boss ? "Bring down the gunship."
                 : l.water ? "Cross the lake by boat."
                 : chain.find('B') != std::string::npos ? "Bunkers guard the road."
                                                          : "Drones and tanks ahead.";
    // One level loads on a worker thread while the screen is drawn.
    demo_loader::write_loader(tree, l.name, b, std::string(l.name) == "Desert02");
}

// What rides with the front line: the sun and the light of the flat shadows.
OBJ_COLLECTION* front_line()
{
    OBJ_COLLECTION* front = demo_scenes::collection(nullptr, "LvL_FrontLine", place(D3DXVECTOR3(0, 0, 0)));
    add_sun(front, "Sun", 150.0f);
    demo_scenes::add_action(front, demo_actions::shadow_light("ShadowSun", demo_pictures::SUN_DIRECTION * 100.0f,
                                                              400.0f));
    return front;
}

void write_campaign_level(DEMO_TREE* tree, const CAMPAIGN_LEVEL& l)
{
    {
        demo_scenes::SCENE_SCOPE scope(tree, l.name);
        demo_scenes::LEVEL_SCENE scene;
        scene.add_background(sky_box(&scope, "Bg_Sky"));
        scene.set_sky("Bg_Sky");
        scene.add_frontline(front_line());
        demo_scenes::GRID grid;
        grid.cell[2] = 1200.0f;
        grid.ambient[0] = 0.40f, grid.ambient[1] = 0.38f, grid.ambient[2] = 0.36f;
        scene.set_grid(grid);
        demo_scenes::write_level_scene(&scope, &scene);
    }
    demo_level_text::LEVEL_TEXT text;
    text.music = "MainMenu.mod";
    text.scroll_speed = l.speed;
    text.scroll_ramp = 2.0f;
    text.stop_after = LEVEL_SECONDS;
    text.results_after = LEVEL_SECONDS + text.stop_ramp + 2.0f;
    text.water = l.water;
    text.water_height = WATER_HEIGHT;
    text.camera_offset = D3DXVECTOR3(0, 30, 6);
    text.camera_pitch = 34.0f;
    text.enl_rules = {{demo_landscape::BUNKER_PATTERN, demo_landscape::BUNKER_ENL}};
    text.finishes_game = l.boss;
    demo_level_text::write_level_text(tree, l.name, text);
    demo_landscape::write_chain(tree, l.name, AREAS[l.area], l.chain, l.seed);
    write_player_vehicles(tree, l.name);
    demo_posips::write_collection(tree, l.name);
    demo_enemies::write_waves(tree, l.name, waves_of(l));
    write_campaign_precreate(tree, l.name, l.boss);
    write_loader_of(tree, l);
}

}  // namespace

void write_campaign(DEMO_TREE* tree)
{
    demo_landscape::write_landscape_enemies(tree);
    for (const CAMPAIGN_LEVEL& l : LEVELS) write_campaign_level(tree, l);
}

std::vector<std::string> campaign_level_names()
{
    std::vector<std::string> names = {"Desert00"};
    for (const CAMPAIGN_LEVEL& l : LEVELS) names.push_back(l.name);
    return names;
}

namespace {

const CAMPAIGN_LEVEL* find_level(const char* name)
{
    for (const CAMPAIGN_LEVEL& l : LEVELS) {
        if (std::string(l.name) == name) return &l;
    }
    return nullptr;
}

std::string mapped_chain(const CAMPAIGN_LEVEL& l, char (*tile)(char))
{
    std::string chain = l.chain;
    for (char& c : chain) c = tile(c);
    return chain;
}

}  // namespace

bool write_campaign_chain(DEMO_TREE* tree, const char* level, char (*tile)(char))
{
    const CAMPAIGN_LEVEL* l = find_level(level);
    if (!l) return false;
    demo_landscape::write_chain(tree, l->name, AREAS[l->area], mapped_chain(*l, tile), l->seed);
    return true;
}

bool write_campaign_level_as(DEMO_TREE* tree, const char* of, const char* as, char (*tile)(char))
{
    const CAMPAIGN_LEVEL* l = find_level(of);
    if (!l) return false;
    const std::string chain = mapped_chain(*l, tile);
    CAMPAIGN_LEVEL copy = *l;
    copy.name = as;
    copy.chain = chain.c_str();
    write_campaign_level(tree, copy);
    return true;
}

}  // namespace demo_levels
