#pragma once
// Player 2's vehicles: the jeep on dry levels, the boat on water levels (the
// helicopter is actors/heli.h). Both steer towards the held direction, drive
// with an acceleration and a share of the speed kept per second, jump with
// Action1, keep inside the camera's view, bump into enemies and landscape
// objects (one contact a frame, damage at most every 0.8 s, proportional to
// the speed), fire the weapon slots of their settings file and carry a gun
// turret that points up the screen and pitches at the best-aligned enemy.
// The jeep follows the ground under three of its tyres, tilts with it and
// flies over ramp boxes; the boat floats at a fixed height above the water,
// raises its bow when it speeds up, heels into turns and turns its rudder.
//
// "Jeep.txt" / "Boat.txt" of the level's player folder (events first, then
// these sections in any order; label words are read and not compared):
//   [SETTINGS]    hook lists OnStart, OnHit, OnHitInv, OnShoot, OnDie,
//                 OnStartJump; Energy= hp / StartOffset= x y z / DyingTime= s
//   [DRIVEMODEL]  Accel= / Retention= (ground or water) / AirRetention= /
//                 SteerRate= / MaxSteer= / Gravity= / JumpImpulse=
//   [CREATE_WEAPONS_SLOT]  one weapon slot; any number of them
// A retention is the share of the speed left after one second, angles are
// degrees. Without "DRIVEMODEL" the vehicle stands (every drive value 0, the
// built gravity and jump); without "SETTINGS" it has 1 hit point.
//
// Main thread only; the level loader's thread may load them.
#include "actors/heli.h"
#include "actors/player.h"
#include "actors/shot_weapons.h"
#include "foundation/list2d.h"
#include "world/actor.h"

// The self-aiming gun of the jeep and the boat: "GunPack" turned about its y
// axis to point up the screen, "Gun" (its child) pitched at the enemy most in
// line with it, leading it by a hundredth of its distance, within -30..80
// degrees. Without either part it does nothing.
class PLAYER::GUN_TURRET {
public:
    static constexpr float LEAD_DIVISOR = 100.0f;
    static constexpr float MIN_PITCH = -30.0f;
    static constexpr float MAX_PITCH = 80.0f;

    void init(ACTOR* owner);
    void update(KTINPUT_HANDLER::SET* input);

    OBJ_COLLECTION* get_gun_pack() const { return gun_pack_; }
    OBJ_COLLECTION* get_gun() const { return gun_; }

private:
    OBJ_COLLECTION* gun_pack_ = nullptr;  // not owned
    OBJ_COLLECTION* gun_ = nullptr;       // not owned
    ACTOR* owner_ = nullptr;              // not owned
};

// What the jeep and the boat share: settings, life, steering, the horizontal
// drive, the view, contacts, hits, death and weapons.
class PLAYER_DRIVEN_VEHICLE : public ACTOR {
public:
    struct DRIVE_MODEL {
        float accel = 0.0f;          // units per second squared at full throttle
        float retention = 0.0f;      // share of the speed kept per second on ground or water
        float air_retention = 0.0f;  // the same in the air
        float steer_rate = 0.0f;     // degrees per second
        float max_steer = 0.0f;      // degrees
        float gravity = -9.81f;
        float jump_impulse = 16.0f;  // vertical speed of a jump
    };

    static constexpr float CONTACT_INTERVAL = 0.8f;
    static constexpr float CONTACT_DAMAGE_FACTOR = 0.05f;  // per unit of speed
    static constexpr float EDGE_MARGIN = 2.0f;
    static constexpr int CRUSH_FRAMES = 10;
    static constexpr float STOP_SPEED = 0.4f;  // slower than this, it stands
    static constexpr float PUSH_OUT = 0.4f;    // a repeated contact moves it this far away
    static constexpr float AIRBORNE_GAP = 1.0f;

    ~PLAYER_DRIVEN_VEHICLE() override;

    // The settings file of the level's player folder, then the scene's parts.
    BOOL load_settings() override;
    // Only the settings, from a file of that path (the demo data's read-back).
    BOOL load_settings_from(const char* path);
    void stop() override;
    // Dying for the dying time, with the explosion; nothing while dying or dead.
    void die() override;
    // Hits and contacts count only while alive; a dead enemy's contact costs nothing.
    void on_hit(float damage, const RAY* ray, float length) override;
    void on_contact(float damage, OBJ3D_BASE* other) override;
    void add_weapon(ID_STRING* slot, SHOT_MNGR::SEQUENCE* seq) override;
    BOOL owns_added_weapons() const override { return TRUE; }
    void remove_weapon(ID_STRING* slot, ID_STRING* shot_name) override;
    // accel times a, steer rate times b.
    void scale_handling(float a, float b) override;

    // Once a frame after the shots: the first collider touched counts.
    void check_collisions();
    void set_weapons_enabled(BOOL on);
    int get_ammo(ID_STRING* shot);

    // The steps of a frame.
    void steer();
    void keep_in_view();
    virtual BOOL is_airborne() const = 0;
    void start_jump_effects();

    LIST2D<SHOT_MNGR::SLOT*>* get_slots() { return &slots_; }
    PLAYER::VEHICLE_STATE* get_life_state() { return &life_; }
    PLAYER::GUN_TURRET* get_turret() { return &turret_; }
    DRIVE_MODEL* get_drive_model() { return &drive_; }
    const D3DXVECTOR3* get_start_offset() const { return &start_offset_; }
    D3DXVECTOR3* get_velocity_field() { return &velocity_; }
    D3DXVECTOR3* get_knock_velocity() { return &knock_velocity_; }
    float get_steer_angle() const { return steer_angle_; }
    float get_vertical_speed() const { return vertical_speed_; }
    int get_contact_frames() const { return contact_frames_; }

protected:
    PLAYER_DRIVEN_VEHICLE(const char* who, const char* settings_file, float knock_share, float speed_kept);

    // The parts the vehicle needs, after its settings.
    virtual void find_parts() = 0;
    // Whether a bonus's collider may be collected by this vehicle. Bonuses
    // cannot be collected yet: the bonus manager will answer this.
    virtual BOOL can_collect(ACTOR* bonus) { return FALSE; }

    // Spawning at where (the start offset from the scroll position, the
    // vehicle's own height rule applied): the common fields zeroed, a free
    // place, the actor's reset, the jump actions paused, the crew shown, the
    // stored weapons back.
    void spawn_at(const D3DXVECTOR3& where);
    // The frame's start: false when it ends here (inactive, or dead and
    // replaced: the object may be gone).
    BOOL begin_frame();
    // The horizontal drive: position, velocity and heading. throttle_cut: no
    // push this frame; flat_push: the push lies in the ground plane. False
    // when it stands (slower than STOP_SPEED).
    BOOL drive_on(BOOL throttle_cut, BOOL flat_push, float* wheel_angle);
    // The frame's end: turret, object, events, life, weapons, stencil.
    void end_frame(const D3DXMATRIX* parent_world);
    static KTINPUT_HANDLER::SET* input();
    static BOOL level_camera();
    static float frame_time();
    D3DXVECTOR3 position() const { return D3DXVECTOR3(local_._41, local_._42, local_._43); }
    void set_position(const D3DXVECTOR3& p);

    const char* who_;
    const char* settings_file_;
    LIST2D<SHOT_MNGR::SLOT*> slots_;  // owning, in file order
    PLAYER::VEHICLE_STATE life_;
    EVENT_MNGR::HOLDER on_start_jump_events;
    PLAYER::GUN_TURRET turret_;
    D3DXVECTOR3 start_offset_{0.0f, 0.0f, 0.0f};
    DRIVE_MODEL drive_;
    float steer_angle_ = 0.0f;
    float vertical_speed_ = 0.0f;
    float next_contact_time_ = 0.0f;
    D3DXVECTOR3 knock_velocity_{0.0f, 0.0f, 0.0f};
    COLLISION_MNGR::COLLIDER* last_contact_ = nullptr;  // not owned
    int contact_frames_ = 0;
    D3DXVECTOR3 velocity_{0.0f, 0.0f, 0.0f};

private:
    void read_drive_model(FILE_DESC* file, const char* path);
    BOOL contact_with(COLLISION_MNGR::COLLIDER* c);
    void push_back(COLLISION_MNGR::COLLIDER* c, const COLL::BBOX* box);

    float knock_share_;  // of the speed, as the push-back velocity
    float speed_kept_;   // share of the velocity left after a contact
};

class PLAYER::JEEP : public PLAYER_DRIVEN_VEHICLE {
public:
    static constexpr float RIDE_HEIGHT = 0.5f;  // of the contact point below the placement
    static constexpr float TYRE_RADIUS = 0.5f;
    static constexpr float RAMP_FLOOR = -3.0f;
    static constexpr float PROBE_LENGTH = 3.8f;  // front to back tyre
    static constexpr float PROBE_WIDTH = 3.0f;   // left to right tyre

    JEEP();
    void reset() override;
    void update(const D3DXMATRIX* parent_world) override;
    BOOL is_airborne() const override;

    void drive();
    void update_vertical();
    void check_ramps(const D3DXVECTOR3* pos);
    void apply_air_tilt();
    void update_tyres();

    BOOL is_on_ramp() const { return on_ramp_; }
    BOOL has_jumped() const { return jumped_; }
    float get_ground_height() const { return ground_height_; }

protected:
    void find_parts() override;

private:
    float height_below(OBJ_COLLECTION* tyre);

    float wheel_angle_ = 0.0f;
    float ground_height_ = 0.0f;
    BOOL on_ramp_ = FALSE;
    float air_pitch_rate_ = 0.0f;  // radians per second
    float air_roll_rate_ = 0.0f;
    BOOL jumped_ = FALSE;
    OBJ_COLLECTION* tyres_[4] = {};  // FL, FR, BL, BR; not owned
};

class PLAYER::BOAT : public PLAYER_DRIVEN_VEHICLE {
public:
    static constexpr float BOW_RATE = 8.0f;     // degrees per second per unit of speed
    static constexpr float BOW_DECAY = 0.1f;    // share kept per second
    static constexpr float BOW_LIMIT = 30.0f;
    static constexpr float HEEL_RATE = 30.0f;   // degrees per second per 10 degrees of steering
    static constexpr float HEEL_DECAY = 0.05f;
    static constexpr float HEEL_LIMIT = 40.0f;

    BOAT();
    void reset() override;
    void update(const D3DXMATRIX* parent_world) override;
    BOOL is_airborne() const override;

    void drive();
    void update_vertical();
    void update_hull();
    void update_rudder();

    float get_bow_angle() const { return bow_angle_; }
    float get_heel_angle() const { return heel_angle_; }
    // The water height plus the start offset's y.
    float rest_height() const;

protected:
    void find_parts() override;

private:
    OBJ_COLLECTION* rudder_ = nullptr;  // not owned
    float bow_angle_ = 0.0f;            // degrees, 0 or negative (bow up)
    float heel_angle_ = 0.0f;           // degrees
};
