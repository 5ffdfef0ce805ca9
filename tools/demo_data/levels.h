#pragma once
// The demo levels, one module each, and the pieces they share. A level is its
// folder "Levels\<name>\" with "Level.DSC" (scenes.h), "Level.txt"
// (level_text.h), "Enemies.txt" (enemies.h) and "Landscape.txt", and the ground file its scene
// lies on (grounds.h):
//   MainMenu  an airstrip by a lagoon at the desert's edge, the helicopter
//             turning on its pad, for the menus to stand over
//   Credits   the names scrolling up over the oasis at the end of the desert
//   Desert00  the first campaign scene: about 40 s of desert scrolling by
// World axes: x right, y up, +z the way the levels scroll.
#include <string>
#include <vector>

#include "demo_tree.h"
#include "enemies.h"
#include "platform/d3dx_types.h"

class OBJ_COLLECTION;

namespace demo_scenes {
class SCENE_SCOPE;
}

namespace demo_levels {

void write_levels(DEMO_TREE* tree);
// The players' vehicles of a level, "Player\Heli.dsc", "Jeep.dsc" and
// "Boat.dsc" in its player folder: the helicopter with its turning rotor, the
// jeep on its tyres with its gun, the boat's hull with its rudder and gun, each
// around its own origin (the player manager moves the vehicle as a whole); and
// their settings "Heli.txt", "Jeep.txt" and "Boat.txt" (vehicle_text.h).
void write_player_vehicles(DEMO_TREE* tree, const char* level);
// The waves of Desert00: drones and tanks.
demo_enemies::WAVES desert00_waves();
// A campaign level's "PreCreate.txt": the players' and the enemies' shots,
// the wave enemies and the helicopter's loop; with the boss, the gunship and
// its missiles and bombs.
void write_campaign_precreate(DEMO_TREE* tree, const char* level, bool boss = false);
// The level's "Landscape.txt": a chain without tiles.
void write_landscape(DEMO_TREE* tree, const char* level);

void write_main_menu(DEMO_TREE* tree);
void write_credits(DEMO_TREE* tree);
void write_desert00(DEMO_TREE* tree);
// The fourteen campaign levels after Desert00, from their areas' template.
void write_campaign(DEMO_TREE* tree);
// The campaign's fifteen levels in order, Desert00 first.
std::vector<std::string> campaign_level_names();
// For the test overlay: a template level's landscape chain written again with
// each tile letter mapped; false for a level of no template row.
bool write_campaign_chain(DEMO_TREE* tree, const char* level, char (*tile)(char));
// The template level `of` written whole under the name `as`, its tiles mapped.
bool write_campaign_level_as(DEMO_TREE* tree, const char* of, const char* as, char (*tile)(char));

// ---- shared pieces ---------------------------------------------------------------

// The sky box: a background collection of the six faces around its origin.
OBJ_COLLECTION* sky_box(demo_scenes::SCENE_SCOPE* scope, const char* id);
// The helicopter on its skids at m, its rotor turning `rotor` degrees a second.
OBJ_COLLECTION* helicopter(demo_scenes::SCENE_SCOPE* scope, OBJ_COLLECTION* parent, const char* id,
                           const D3DXMATRIX& m, float rotor);
// The jeep on its four tyres (each in its collection "Tire_FL" to "Tire_BR")
// with its gun turret, at m.
OBJ_COLLECTION* jeep(demo_scenes::SCENE_SCOPE* scope, OBJ_COLLECTION* parent, const char* id, const D3DXMATRIX& m);
// The self-aiming gun of the jeep and the boat: "GunPack" at m holding "Gun".
void gun_turret(demo_scenes::SCENE_SCOPE* scope, OBJ_COLLECTION* vehicle, const D3DXMATRIX& m);
// The light of the sky's sun for a scene around the origin: a warm point light
// far out along the sun's direction whose range reaches past the scene.
void add_sun(OBJ_COLLECTION* owner, const char* id, float distance);

}  // namespace demo_levels
