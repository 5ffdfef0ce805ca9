#pragma once
// The scene of a test jeep or boat: a 2-unit box body of that mesh, the tyre
// collections "Tire_FL" to "Tire_BR" 3.8 apart front to back and 3.0 side to
// side, the turret "GunPack" holding "Gun", and the "Rudder".
#include <string>

#include "graphics/scene_fixture.h"
#include "world/actor_fixture.h"

namespace kt_test {

inline std::string driven_scene(const char* id, const char* mesh = "Part.MSH")
{
    std::string body = actor_text::part("Body", mesh, 0, 0, 0);
    const char* tyres[4] = {"Tire_FL", "Tire_FR", "Tire_BL", "Tire_BR"};
    for (int k = 0; k < 4; ++k) {
        body += scene_text::collection_head(tyres[k], k % 2 ? 1.5f : -1.5f, 0.0f, k < 2 ? 1.9f : -1.9f) +
                scene_text::end();
    }
    body += scene_text::collection_head("GunPack", 0, 1, 0) + scene_text::collection_head("Gun") + scene_text::end() +
            scene_text::end();
    body += scene_text::collection_head("Rudder", 0, 0, -2) + scene_text::end();
    return "[*OBJECTS*]\n" + scene_text::collection_head(id) + body + scene_text::end();
}

}  // namespace kt_test
