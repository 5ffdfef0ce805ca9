#pragma once
// Player 1's helicopter. It hovers at an offset from the level's scroll
// position, tilts with the player's directional input and slides the way it
// leans, stays inside the visible part of the ground plane, fires its weapon
// slots while their trigger actions are held, trades contact damage with the
// enemies, landscape objects and bonuses it touches and can fly a scripted
// loop. The player manager builds a new one for every life, loads it from
// "Heli.dsc" and "Heli.txt" of the level's player folder, resets it, and
// deletes it once it has asked for the next life.
//
// "Heli.txt" (events first, then these sections in any order up to "*END*";
// label words are read and not compared):
//   [SETTINGS]     hook lists OnStart, OnHit, OnHitInv, OnShoot, OnDie;
//                  Energy= hp / StartOffset= x y z / DyingTime= seconds
//   [FLIGHTMODEL]  Speed= / PitchAcc= / MaxPitch= / PitchDamping= /
//                  RollAcc= / MaxRoll= / RollDamping=   (one float each)
//   [CREATE_WEAPONS_SLOT]  one weapon slot; any number of them
// Angles are degrees, accelerations degrees per second, a damping the share
// of the tilt left after one second. Without the file every value is 0: the
// helicopter neither moves nor fires.
//
// Main thread only; the level loader's thread may load it.
#include "actors/player.h"
#include "actors/shot_weapons.h"
#include "foundation/list2d.h"
#include "world/actor.h"

class PLAYER::HELI : public ACTOR {
public:
    // The tilt and the speed it slides with.
    struct FLIGHT_MODEL {
        float speed = 0.0f;  // units per second at full tilt
        float pitch = 0.0f;  // degrees; positive leans forward (up the screen)
        float pitch_acceleration = 0.0f;
        float pitch_damping = 0.0f;
        float max_pitch = 0.0f;
        float roll = 0.0f;  // degrees; positive leans left
        float roll_acceleration = 0.0f;
        float roll_damping = 0.0f;
        float max_roll = 0.0f;
    };

    // Seconds between two contact-damage exchanges.
    static constexpr float CONTACT_INTERVAL = 0.8f;
    // How far inside the view's side and top/bottom planes the helicopter stays.
    static constexpr float EDGE_MARGIN_X = 0.8f;
    static constexpr float EDGE_MARGIN_Z = 2.0f;
    // Pushed against the bottom edge after more frames of contact than this, it dies.
    static constexpr int CRUSH_FRAMES = 10;
    // The push-back tilts this many times as hard as the input can.
    static constexpr float PUSH_FACTOR = 4.0f;
    // The interpolator kind a loop path must be (the level's helicopter spline).
    static constexpr int LOOP_PATH_TYPE = 112;
    // Where the loop path comes from: the interpolator of this name in this file.
    static constexpr const char* LOOP_FILE = "POSIPCollection.txt";
    static constexpr const char* LOOP_NAME = "HeliLoop";

    HELI();
    ~HELI() override;
    HELI(const HELI&) = delete;
    HELI& operator=(const HELI&) = delete;

    // "Heli.txt" of the level's player folder.
    BOOL load_settings() override;
    // The same from a file of that path (the demo data's read-back).
    BOOL load_settings_from(const char* path);
    // Spawning, at the start offset from the scroll position, untilted; OnStart;
    // the stored weapons back into their slots.
    void reset() override;
    void update(const D3DXMATRIX* parent_world) override;
    void stop() override;
    // Dying for the dying time, with the explosion; nothing while dying or dead.
    void die() override;
    // Hits and contacts count only while alive.
    void on_hit(float damage, const RAY* ray, float length) override;
    void on_contact(float damage, OBJ3D_BASE* other) override;
    // The sequence goes to the slot of that name; one for a slot the
    // helicopter lacks is deleted.
    void add_weapon(ID_STRING* slot, SHOT_MNGR::SEQUENCE* seq) override;
    BOOL owns_added_weapons() const override { return TRUE; }
    void remove_weapon(ID_STRING* slot, ID_STRING* shot_name) override;
    // Speed times a, both tilt accelerations times b.
    void scale_handling(float a, float b) override;

    // Once a frame after the shots' collisions: the first collider touched, in
    // registration order, trades contact damage and pushes the helicopter off.
    void check_collisions();
    // The weapons switch: only the sentinel slots answer it.
    void set_weapons_enabled(BOOL on);
    // The shots left of that shot (any case) over the enabled slots; an
    // unlimited sequence counts 2147483647, and so does the sum at most.
    int get_ammo(ID_STRING* shot);

    // The steps of a frame, in the order update runs them.
    void fly();
    void clamp_to_screen();
    void update_tilt();
    void push_back(const COLL::BBOX* box);
    void start_loop();
    void follow_loop();

    // The loop path, owned from now on: kept when it is the helicopter's spline
    // kind, else deleted (then Action1 does nothing). Replaces the one it had.
    void set_loop_path(POS_INTERPOLATOR::POS_IP_BASE* path);

    LIST2D<SHOT_MNGR::SLOT*>* get_slots() { return &slots_; }
    PLAYER::VEHICLE_STATE* get_life_state() { return &life_; }
    FLIGHT_MODEL* get_flight_model() { return &flight_; }
    D3DXVECTOR3* get_offset() { return &offset_; }
    const D3DXVECTOR3* get_start_offset() const { return &start_offset_; }
    BOOL is_loop_active() const { return loop_active_; }
    POS_INTERPOLATOR::POS_IP_BASE* get_loop_path() const { return loop_path_; }
    int get_colliding_frames() const { return colliding_frames_; }

protected:
    // Whether a bonus's collider may be collected by this helicopter. Bonuses
    // cannot be collected yet: the bonus manager will answer this.
    virtual BOOL can_collect(ACTOR* bonus) { return FALSE; }

private:
    void read_settings(FILE_DESC* file, const char* path);
    void read_flight_model(FILE_DESC* file, const char* path);
    // The contact with one collider: whether it touched.
    BOOL touch(COLLISION_MNGR::COLLIDER* c);
    void exchange_contact_damage(ACTOR* other, float now);
    // The local and world matrix: no tilt, at offset + scroll position.
    void place_untilted(const D3DXVECTOR3* offset);

    LIST2D<SHOT_MNGR::SLOT*> slots_;  // owning, in file order
    PLAYER::VEHICLE_STATE life_;
    D3DXVECTOR3 offset_{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 start_offset_{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 saved_offset_{0.0f, 0.0f, 0.0f};
    FLIGHT_MODEL flight_;
    float contact_time_ = 0.0f;  // game time of the next contact-damage exchange
    int colliding_frames_ = 0;   // frames in a row with a contact
    BOOL loop_active_ = FALSE;
    POS_INTERPOLATOR::POS_IP_BASE* loop_path_ = nullptr;  // owned
};
