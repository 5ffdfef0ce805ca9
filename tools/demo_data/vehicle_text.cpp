/*
 * Turns fixed value structs and weapon slot tables into three text files, then proves each file by
 * loading it into a real vehicle object. The same values serve both sides: the writers put them
 * out through a DESC_WRITER, and the function handed to commit compares them with what the
 * vehicle's own reader got. Helicopter, jeep and boat share the slot, hook and settings code and
 * differ only in their last section, the flight or drive model. A value added to a struct
 * therefore has to go into both the writer's label table and the matching comparison, or it is
 * either not written or not checked.
 */
#include "vehicle_text.h"

#include <cmath>
#include <string>
#include <vector>

#include "actors/heli.h"
#include "actors/player_vehicles.h"
#include "actors/shot_weapons.h"
#include "desc_writer.h"
#include "shots.h"

namespace demo_vehicle_text {

namespace {

// What the demo helicopter flies like: quick to lean, quick to level out.
struct HELI_VALUES {
    float energy = 100.0f;
    D3DXVECTOR3 start_offset{0.0f, 8.0f, 34.0f};
    float dying_time = 2.0f;
    PLAYER::HELI::FLIGHT_MODEL flight;
    // These seven fields are the ones write_heli_text puts under FLIGHTMODEL and reads_as_meant
    // compares.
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

// Equal within a tolerance that grows with the meant value b, since numbers pass through text and
// may come back slightly rounded. For b = 150 the slack is 0.0001 * 151 = 0.0151; for b = 0 it is
// still 0.0001, where a purely relative test would demand an exact match. Pass the meant value
// second. A NaN on either side compares as different.
bool same(float a, float b) { return std::fabs(a - b) <= 1e-4f * (1.0f + std::fabs(b)); }

// A weapon slot: its name, the trigger word and the action it gives (4 fire,
// 5 secondary, 6 Action1, 7 Action2), and the base weapon each new vehicle
// arms it with (none for the sentinel slot "Brannok", which only the weapons
// switch turns on).
struct SLOT_VALUES {
    const char* name;
    const char* trigger;
    // Not written to the file: the file carries the trigger word, and this is the number the
    // reader must have made of it.
    int action;
    const char* event;  // the start event that arms it; null for none
    // Left empty when event is null, as write_slots then skips it.
    demo_shots::WEAPON weapon;
};

// The helicopter fires its cannon on Fire and its homing rockets on the
// secondary button; Action1 flies its loop.
const std::vector<SLOT_VALUES> HELI_SLOTS = {
    {"Gun", "Fire", 4, "HeliBaseGun", {"HeliGun", {0.12f}, {0, 0.9f, 2.6f}}},
    {"Rockets", "Secondary", 5, "HeliBaseRockets", {"HeliRocket", {0.9f}, {0, 0.6f, 1.5f}}},
    {"Brannok", "Fire", 4, nullptr, {}},
};
// The jeep's and the boat's self-aiming turret.
const std::vector<SLOT_VALUES> DRIVEN_SLOTS = {
    {"Gun", "Fire", 4, "TurretBaseGun", {"JeepGun", {0.15f}, {0, 0.22f, 1.1f}, "Gun"}},
};

// The slots and base weapons: the arming events, then a section per slot.
void write_slots(DESC_WRITER* d, const std::vector<SLOT_VALUES>& slots)
{
    // All arming events come first, then all slots. HELI_SLOTS gives two ADD_SHOT_TO_PLAYER
    // sections (HeliBaseGun, HeliBaseRockets) followed by three CREATE_WEAPONS_SLOT sections (Gun,
    // Rockets, Brannok).
    for (const SLOT_VALUES& slot : slots) {
        // A slot without an event gets no weapon here but still gets its section in the second
        // loop.
        if (!slot.event) continue;
        d->section("ADD_SHOT_TO_PLAYER");
        d->label("Name=", 1);
        d->word(slot.event);
        d->label("Slot=", 1);
        d->word(slot.name);
        demo_shots::write_weapon(d, slot.weapon);
    }
    for (const SLOT_VALUES& slot : slots) {
        d->section("CREATE_WEAPONS_SLOT");
        d->label("Name=", 1);
        d->word(slot.name);
        d->label("Trigger=", 1);
        d->word(slot.trigger);
    }
}

// The names in table order, leaving out slots that have none: two for the helicopter, one for the
// jeep and boat. The pointers are those of the table's string literals, so they stay valid after
// the vector is gone.
std::vector<const char*> arming_events(const std::vector<SLOT_VALUES>& slots)
{
    std::vector<const char*> events;
    for (const SLOT_VALUES& slot : slots) {
        if (slot.event) events.push_back(slot.event);
    }
    return events;
}

// The vehicle read every slot with its action, the sentinel off and the rest
// on, and its start event arms each.
template <class VEHICLE>
bool slots_as_meant(VEHICLE* vehicle, const std::vector<SLOT_VALUES>& slots, std::string* why)
{
    // The lookups below go by the names in the table and would not notice a surplus slot, so the
    // count is compared first.
    if (vehicle->get_slots()->get_count() != int(slots.size())) {
        *why = "the vehicle reads " + std::to_string(vehicle->get_slots()->get_count()) + " weapon slots";
        return false;
    }
    for (const SLOT_VALUES& meant : slots) {
        SHOT_MNGR::SLOT* slot = vehicle->get_slots()->find(meant.name);
        // A null event stands for the sentinel: "Brannok" must read as sentinel and disabled,
        // "Gun" as neither. The file holds just a name and a trigger for a slot, so both states
        // come from the reader itself. The null test has to stay first, as the other tests use the
        // slot.
        if (!slot || slot->get_trigger() != meant.action || bool(slot->is_sentinel()) != !meant.event ||
            bool(slot->is_enabled()) != bool(meant.event)) {
            *why = std::string("the weapon slot ") + meant.name + " reads another trigger or state";
            return false;
        }
        if (meant.event && !vehicle->get_event_mngr()->find_event(meant.event)) {
            *why = std::string("the vehicle has no arming event ") + meant.event;
            return false;
        }
    }
    return true;
}

// The helicopter's reader gets every value meant.
bool reads_as_meant(const char* path, const HELI_VALUES& v, std::string* why)
{
    // A fresh object for each check, so no value can be left over from an earlier load.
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
    return slots_as_meant(&heli, HELI_SLOTS, why);
}

// What a demo jeep or boat drives like.
struct DRIVEN_VALUES {
    float energy = 100.0f;
    D3DXVECTOR3 start_offset{6.0f, 0.0f, 26.0f};
    float dying_time = 2.0f;
    // Holds whatever DRIVE_MODEL starts with until jeep_values fills it in.
    PLAYER_DRIVEN_VEHICLE::DRIVE_MODEL drive;
};

DRIVEN_VALUES jeep_values()
{
    DRIVEN_VALUES v;
    PLAYER_DRIVEN_VEHICLE::DRIVE_MODEL& d = v.drive;
    d.accel = 40.0f;
    d.retention = 0.1f;
    d.air_retention = 0.7f;
    d.steer_rate = 240.0f;
    d.max_steer = 40.0f;
    d.gravity = -20.0f;
    d.jump_impulse = 9.0f;
    return v;
}

DRIVEN_VALUES boat_values()
{
    // Starts from the jeep, so a change to the jeep's steering, gravity or jump reaches the boat
    // too. The boat differs in three values: start height 0.05 instead of 0, accel 32 instead of
    // 40, retention 0.2 instead of 0.1.
    DRIVEN_VALUES v = jeep_values();
    v.start_offset.y = 0.05f;  // its height above the water
    v.drive.accel = 32.0f;
    v.drive.retention = 0.2f;
    return v;
}

// VEHICLE is the class whose reader is tested. Jeep and boat can share this because both offer the
// same drive model type and are written with DRIVEN_SLOTS.
template <class VEHICLE>
bool drives_as_meant(const char* path, const DRIVEN_VALUES& v, std::string* why)
{
    VEHICLE vehicle;
    if (!vehicle.load_settings_from(path)) {
        *why = "the vehicle's reader does not open it";
        return false;
    }
    const D3DXVECTOR3* offset = vehicle.get_start_offset();
    if (!same(vehicle.get_hp(), v.energy) || !same(offset->x, v.start_offset.x) || !same(offset->y, v.start_offset.y) ||
        !same(offset->z, v.start_offset.z) || !same(vehicle.get_life_state()->dying_time, v.dying_time)) {
        *why = "the vehicle reads another energy, start offset or dying time";
        return false;
    }
    const PLAYER_DRIVEN_VEHICLE::DRIVE_MODEL* m = vehicle.get_drive_model();
    const PLAYER_DRIVEN_VEHICLE::DRIVE_MODEL& d = v.drive;
    if (!same(m->accel, d.accel) || !same(m->retention, d.retention) || !same(m->air_retention, d.air_retention) ||
        !same(m->steer_rate, d.steer_rate) || !same(m->max_steer, d.max_steer) || !same(m->gravity, d.gravity) ||
        !same(m->jump_impulse, d.jump_impulse)) {
        *why = "the vehicle reads another drive model";
        return false;
    }
    return slots_as_meant(&vehicle, DRIVEN_SLOTS, why);
}

// The slots with their arming events, then the hook lists (the first, OnStart,
// arms every slot), energy, start offset and dying time of a settings file.
void write_settings(DESC_WRITER* d, const std::vector<SLOT_VALUES>& slots, const char* const* hooks, int hook_count,
                    float energy, const D3DXVECTOR3& start, float dying_time, const START_EXTRA* extra)
{
    write_slots(d, slots);
    // Both tests are needed: extra is null for a plain level, and calling an empty std::function
    // throws.
    if (extra && extra->write) extra->write(d);
    d->section("SETTINGS");
    for (int i = 0; i < hook_count; ++i) {
        // The second argument is the count of plain values that follow the label: 0 before a list,
        // 1 for a number or word, 3 for a vector.
        d->label(hooks[i], 0);
        d->begin_list();
        // Depends on the callers putting "OnStart=" first in hooks. The helicopter's list becomes
        // HeliBaseGun, HeliBaseRockets, then the level's extra names; the other hooks are written
        // as empty lists.
        if (i == 0) {
            for (const char* event : arming_events(slots)) d->word(event);
            if (extra) {
                for (const std::string& event : extra->start) d->word(event.c_str());
            }
        }
        d->end_list();
    }
    d->label("Energy=", 1);
    d->number(energy);
    d->label("StartOffset=", 3);
    d->vector(start);
    d->label("DyingTime=", 1);
    d->number(dying_time);
}

template <class VEHICLE>
void write_driven_text(DEMO_TREE* tree, const char* level, const char* file, const char* comment,
                       const DRIVEN_VALUES& v, const START_EXTRA* extra)
{
    DESC_WRITER d(tree, tree->data_path(PATH_INTERFACE::LEVEL_PLAYER, file, level));
    d.comment(comment);
    // The count passed below must match this array; the helicopter's has five entries, as it has
    // no OnStartJump.
    const char* const hooks[] = {"OnStart=", "OnHit=", "OnHitInv=", "OnShoot=", "OnDie=", "OnStartJump="};
    write_settings(&d, DRIVEN_SLOTS, hooks, 6, v.energy, v.start_offset, v.dying_time, extra);
    const PLAYER_DRIVEN_VEHICLE::DRIVE_MODEL& m = v.drive;
    d.section("DRIVEMODEL");
    const struct {
        const char* label;
        float value;
    } drive[] = {{"Accel=", m.accel},         {"Retention=", m.retention}, {"AirRetention=", m.air_retention},
                 {"SteerRate=", m.steer_rate}, {"MaxSteer=", m.max_steer}, {"Gravity=", m.gravity},
                 {"JumpImpulse=", m.jump_impulse}};
    for (const auto& item : drive) {
        d.label(item.label, 1);
        d.number(item.value);
    }
    // Comes after the last section, since the check loads the finished text. The lambda keeps its
    // own copy of v, so it does not depend on the caller's object.
    d.commit([v](const char* path, std::string* why) { return drives_as_meant<VEHICLE>(path, v, why); });
}

}  // namespace

void write_jeep_text(DEMO_TREE* tree, const char* level, const START_EXTRA* extra)
{
    // The class named here decides which reader checks the file, so it must belong to the same
    // vehicle as the file name and the values.
    write_driven_text<PLAYER::JEEP>(tree, level, "Jeep.txt", "// The jeep of player 2.", jeep_values(), extra);
}

void write_boat_text(DEMO_TREE* tree, const char* level, const START_EXTRA* extra)
{
    write_driven_text<PLAYER::BOAT>(tree, level, "Boat.txt", "// The boat of player 2; its start height is above the water.",
                                    boat_values(), extra);
}

void write_heli_text(DEMO_TREE* tree, const char* level, const START_EXTRA* extra)
{
    const HELI_VALUES v;
    DESC_WRITER d(tree, tree->data_path(PATH_INTERFACE::LEVEL_PLAYER, "Heli.txt", level));
    d.comment("// The helicopter of player 1.");
    const char* const hooks[] = {"OnStart=", "OnHit=", "OnHitInv=", "OnShoot=", "OnDie="};
    write_settings(&d, HELI_SLOTS, hooks, 5, v.energy, v.start_offset, v.dying_time, extra);

    const PLAYER::HELI::FLIGHT_MODEL& f = v.flight;
    d.section("FLIGHTMODEL");
    // Pairs each label with its field, so that the loop below writes one label and one number per
    // entry.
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
