#include "vehicle_text.h"

#include <cmath>
#include <string>

#include "actors/heli.h"
#include "desc_writer.h"

namespace demo_vehicle_text {

namespace {

// What the demo helicopter flies like: quick to lean, quick to level out.
struct HELI_VALUES {
    float energy = 100.0f;
    D3DXVECTOR3 start_offset{0.0f, 8.0f, 34.0f};
    float dying_time = 2.0f;
    PLAYER::HELI::FLIGHT_MODEL flight;
    HELI_VALUES()
    {
        flight.speed = 14.0f;
        flight.pitch_acceleration = 150.0f;
        flight.max_pitch = 25.0f;
        flight.pitch_damping = 0.02f;
        flight.roll_acceleration = 150.0f;
        flight.max_roll = 30.0f;
        flight.roll_damping = 0.02f;
    }
};

bool same(float a, float b) { return std::fabs(a - b) <= 1e-4f * (1.0f + std::fabs(b)); }

// The helicopter's reader gets every value meant.
bool reads_as_meant(const char* path, const HELI_VALUES& v, std::string* why)
{
    PLAYER::HELI heli;
    if (!heli.load_settings_from(path)) {
        *why = "the helicopter's reader does not open it";
        return false;
    }
    const PLAYER::HELI::FLIGHT_MODEL* m = heli.get_flight_model();
    const PLAYER::HELI::FLIGHT_MODEL& f = v.flight;
    const D3DXVECTOR3* offset = heli.get_start_offset();
    if (!same(heli.get_hp(), v.energy) || !same(offset->x, v.start_offset.x) || !same(offset->y, v.start_offset.y) ||
        !same(offset->z, v.start_offset.z) || !same(heli.get_life_state()->dying_time, v.dying_time)) {
        *why = "the helicopter reads another energy, start offset or dying time";
        return false;
    }
    if (!same(m->speed, f.speed) || !same(m->pitch_acceleration, f.pitch_acceleration) ||
        !same(m->max_pitch, f.max_pitch) || !same(m->pitch_damping, f.pitch_damping) ||
        !same(m->roll_acceleration, f.roll_acceleration) || !same(m->max_roll, f.max_roll) ||
        !same(m->roll_damping, f.roll_damping)) {
        *why = "the helicopter reads another flight model";
        return false;
    }
    return true;
}

}  // namespace

void write_heli_text(DEMO_TREE* tree, const char* level)
{
    const HELI_VALUES v;
    DESC_WRITER d(tree, tree->data_path(PATH_INTERFACE::LEVEL_PLAYER, "Heli.txt", level));
    d.comment("// The helicopter of player 1.");
    d.section("SETTINGS");
    for (const char* hook : {"OnStart=", "OnHit=", "OnHitInv=", "OnShoot=", "OnDie="}) {
        d.label(hook, 0);
        d.begin_list();
        d.end_list();
    }
    d.label("Energy=", 1);
    d.number(v.energy);
    d.label("StartOffset=", 3);
    d.vector(v.start_offset);
    d.label("DyingTime=", 1);
    d.number(v.dying_time);

    const PLAYER::HELI::FLIGHT_MODEL& f = v.flight;
    d.section("FLIGHTMODEL");
    const struct {
        const char* label;
        float value;
    } flight[] = {{"Speed=", f.speed},
                  {"PitchAcceleration=", f.pitch_acceleration},
                  {"MaxPitch=", f.max_pitch},
                  {"PitchDamping=", f.pitch_damping},
                  {"RollAcceleration=", f.roll_acceleration},
                  {"MaxRoll=", f.max_roll},
                  {"RollDamping=", f.roll_damping}};
    for (const auto& item : flight) {
        d.label(item.label, 1);
        d.number(item.value);
    }
    d.commit([v](const char* path, std::string* why) { return reads_as_meant(path, v, why); });
}

}  // namespace demo_vehicle_text
