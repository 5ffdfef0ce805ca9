#pragma once
// The shots of the demo data, each "<name>.dsc" (its object) and "<name>.Shot"
// (its motion, target table and times) in the Shots folder:
//   HeliGun      the helicopter's cannon: fast tracers straight ahead
//   HeliRocket   the helicopter's rockets: they home on the nearest enemy
//   JeepGun      the jeep's and the boat's turret gun
//   EnemyBullet  the enemies' glowing balls, slow enough to dodge
//   EnemyMissile the gunship's homing missile, solid: the players can shoot it down
//   Bomb         the gunship's bombs, falling onto the road behind it
// Enemy shots hit the players' vehicles, the players' shots the enemies; both
// stop at the ground and at landscape objects. Each is heard as it is fired
// ("OnStart" group; the bomb drops silently) and where it explodes
// ("OnExplode"); a shot with a blast also lights a short flash there. Each shot is read back as the
// game pools it: its description builds one shot from the two files and every
// value of its table, times and motion is compared.
#include <vector>

#include "demo_tree.h"
#include "platform/d3dx_types.h"

class DESC_WRITER;

namespace demo_shots {

// A weapon: the shot it fires, its intervals (used in turn), where on its
// emitter the shots start, the emitter part ("none": the actor itself) and
// its shots (negative: without end).
struct WEAPON {
    const char* shot;
    std::vector<float> intervals;
    D3DXVECTOR3 offset;
    const char* part = "none";
    int count = -1;
};
// The weapon's text as the weapon events carry it, after the event's own values.
void write_weapon(DESC_WRITER* d, const WEAPON& w);

void write_shots(DEMO_TREE* tree);

}  // namespace demo_shots
