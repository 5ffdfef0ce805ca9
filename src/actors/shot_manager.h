#pragma once
// Every projectile of the game, a player's or an enemy's, is a SHOT_MNGR::SHOT:
// a pooled object collection that flies along its motion, tests itself once a
// frame against the registered colliders, deals damage by the kind of what it
// meets (its target table), explodes with an optional blast and goes back to
// its pool. Shots of one name share a SHOT_DESC, which owns the pool of idle
// shots of that name and reads the shot's two files from the Shots folder:
//   "<name>.dsc"   the 3D object: the first "[OBJ_COLLECTION]" of its OBJECTS block
//   "<name>.Shot"  its event scripts, then the sections "MOVE", "TARGETS" and
//                  "SETTINGS" in any order, up to "[*END*]"
// A missing file is tried once per description, not once per pooled shot.
//
// The manager keeps the descriptions by name, the live shots (flying,
// exploding or finishing), the shot whose hits are being processed (the acting
// player of a kill is its owner) and the fire block. Weapons
// (actors/shot_weapons.h) take shots from a description and fire them; the
// level drives the manager once a frame. Nothing is deleted during play: shots
// go back to their pools and the whole registry goes at the level's end.
//
// The shot motions (actors/shot_motions.cpp): "THROW", a ballistic flight that
// may keep its nose along its velocity, and "HOMING", which steers toward the
// nearest collider its shot may damage.
//
// Main thread, except that descriptions and their pre-created shots may be
// built by the level loader's thread while nothing else runs.
#include <cstdint>
#include <vector>

#include "foundation/list2d.h"
#include "foundation/names.h"
#include "graphics/obj_collection.h"
#include "motion/geometry.h"
#include "motion/pos_interpolator.h"
#include "platform/d3dx_types.h"
#include "platform/win_types.h"
#include "world/collision_manager.h"
#include "world/event_manager.h"

class ACTOR;
class FILE_DESC;

class SHOT_MNGR {
public:
    class SHOT_DESC;
    class SHOT;
    class SEQUENCE;
    class SLOT;
    class POSIP_THROW;
    class POSIP_HOMING_SIMPLE;

    static constexpr float NEVER = 1e20f;
    static constexpr int SHOTS_FOLDER = 6;
    // Names are ID_STRINGs: a longer word in a shot file or a weapon text is
    // refused (logged), never cut to another name.
    static constexpr int MAX_NAME = 79;
    // A line of "PreCreate.txt" adds at most this many shots.
    static constexpr int MAX_PRECREATE = 100;
    static constexpr D3DCOLOR PATH_COLOUR = 0xff64ff64;

    // Built on first use; the descriptions and shots still held are deleted
    // at program exit.
    static SHOT_MNGR* get_instance();
    SHOT_MNGR();
    virtual ~SHOT_MNGR();
    SHOT_MNGR(const SHOT_MNGR&) = delete;
    SHOT_MNGR& operator=(const SHOT_MNGR&) = delete;

    // The section "SHOTS" of the level's "PreCreate.txt", the file at its
    // start: pairs of shot name and count up to "END" or the end of the file.
    void load_precreate(FILE_DESC* file);
    // The description of that name (any case), appended when there is none;
    // null (logged) for a name longer than MAX_NAME or null.
    SHOT_DESC* get_desc(const char* name);
    // Once a frame: every live shot's update (a shot may go back to its pool
    // in it), then the end of a fire block that is due.
    void update();
    // Once a frame after the players have moved and fired: every live shot's
    // collision pass in list order.
    void collide();
    // No sequence fires for `seconds` of game time.
    void block_fire(float seconds);
    void allow_fire();
    BOOL is_fire_allowed() const { return fire_allowed_; }
    float get_reenable_time() const { return reenable_time_; }
    SHOT* get_current_shot() const { return current_shot_; }
    void set_current_shot(SHOT* shot) { current_shot_ = shot; }
    // Level end: every description with its pool and every live shot deleted.
    void clear();
    // Debug modes 1 and 2: every live shot's path of this frame as a line.
    void draw_debug();
    // The live solid shots' flat shadows, by the height of each: low within
    // [-1, 15], high from 15.
    void render_low_shadows(const D3DXPLANE* plane);
    void render_high_shadows(const D3DXPLANE* plane);

    LIST2D<SHOT_DESC*>* get_descs() { return &descs_; }
    LIST2D<SHOT*>* get_live_shots() { return &live_; }

    // A registered collider as the shots' passes of one frame see it, in
    // registration order, with the sphere around its object's box. The
    // thousand passes of a frame read this one small array and test a
    // collider itself only when their path comes near it.
    struct CANDIDATE {
        D3DXVECTOR3 centre;
        float radius_sq;  // negative: always tested (ground, shots, tolerant heights)
        float radius;
        COLLISION_MNGR::COLLIDER* collider;
    };
    // Built again at the start of each collision pass, after every hit and
    // whenever a collider came or went.
    const std::vector<CANDIDATE>& get_candidates();

private:
    void build_candidates();

    std::vector<CANDIDATE> candidates_;  // keeps its room from frame to frame
    uint64_t candidates_changes_ = 0;
    BOOL candidates_stale_ = TRUE;
    LIST2D<SHOT_DESC*> descs_;  // owning
    LIST2D<SHOT*> live_;        // owning
    SHOT* current_shot_ = nullptr;
    BOOL fire_allowed_ = TRUE;
    float reenable_time_ = NEVER;
};

// One shot name: its pool of idle shots and what is known of its files.
class SHOT_MNGR::SHOT_DESC {
public:
    explicit SHOT_DESC(const char* name);
    virtual ~SHOT_DESC();
    SHOT_DESC(const SHOT_DESC&) = delete;
    SHOT_DESC& operator=(const SHOT_DESC&) = delete;

    // The first idle shot, taken out of the pool; a new one (which reads the
    // files) when the pool is empty. Never a live shot; null only without memory.
    SHOT* acquire_shot();
    // Appends min(n, MAX_PRECREATE) new shots to the pool (negative: none).
    void precreate(int n);
    // A shot whose finish delay ended, or one borrowed, back into the pool.
    void release_shot(SHOT* shot);

    ID_STRING* get_id() { return &name_; }
    LIST2D<SHOT*>* get_pool() { return &pool_; }
    LIST2D_LINK<SHOT_DESC*>* get_link(int) { return &link_; }
    // The path of one of the shot's files in the Shots folder.
    const char* get_path(char* out, int size, const char* extension) const;

    // Set by the first shot that found a file missing, so that later shots
    // neither try it again nor log it again.
    BOOL object_file_missing = FALSE;
    BOOL behaviour_file_missing = FALSE;
    // A value of the behaviour file that is no number is logged once.
    BOOL behaviour_fault_logged = FALSE;

private:
    ID_STRING name_;
    LIST2D<SHOT*> pool_;  // owning
    LIST2D_LINK<SHOT_DESC*> link_;
};

class SHOT_MNGR::SHOT : public OBJ_COLLECTION {
public:
    enum STATE { FLYING = 0, FINISHED = 1, EXPLODED = 2 };
    static constexpr float DEFAULT_FINISH_DELAY = 5.0f;
    static constexpr float DEFAULT_EXPLOSION_TIME = 5.0f;
    static constexpr float DEFAULT_LIFETIME = 8.0f;
    // Two solid shots of opposite sides collide when one passes the other
    // closer than this (squared distance below 1.0).
    static constexpr float SOLID_HIT_DISTANCE_SQ = 1.0f;
    static constexpr float MIN_RADIUS = 0.0002f;

    // The shot's own collider: kind 5 when the shot is solid, else 7 (never
    // registered). Another shot's hit finishes it.
    class MYCOLLIDER : public COLLISION_MNGR::COLLIDER {
    public:
        void on_hit(float damage, const RAY* ray, float length) override;
        SHOT* shot = nullptr;
    };

    // The damage table: what the shot does to each kind of collider.
    class TARGETS {
    public:
        struct ENTRY {
            BOOL can_hit = TRUE;
            float damage = 0.0f;
        };
        enum INDEX {
            JEEP_BOAT = 0, HELI = 1, ENEMY = 2, LANDSCAPE_OBJECT = 3, GROUND = 4,
            SOLID_SHOT_OF_PLAYER_SHOT = 5, SOLID_SHOT_OF_ENEMY_SHOT = 6, BONUS = 7, ENTRY_COUNT = 8
        };

        // The section "TARGETS": 8 entries (label, "Yes"/"No", damage), solid,
        // the two blast radii. Entry 3 is {1, 0.0} afterwards, whatever it said:
        // landscape objects always stop a shot and never take its damage.
        // False when a value was no number (it keeps its default).
        BOOL load(FILE_DESC* file);
        // It can hit a player vehicle.
        BOOL is_enemy_shot() const { return entries[JEEP_BOAT].can_hit || entries[HELI].can_hit; }
        BOOL is_same_side(const TARGETS* other) const { return is_enemy_shot() == other->is_enemy_shot(); }
        // The entry for a collider kind; null for kind 7 and unknown kinds.
        const ENTRY* entry_for(int kind) const;
        // Whether a shot of this table may damage c (homing targets, aiming):
        // never ground or landscape objects, never a solid shot of its side.
        BOOL can_damage(const COLLISION_MNGR::COLLIDER* c) const;

        ENTRY entries[ENTRY_COUNT];
        BOOL solid = FALSE;
        float inner_radius = 0.0f;
        float outer_radius = 0.0f;
    };

    // Defaults, then the description's two files. Shots are made by their
    // description only.
    explicit SHOT(SHOT_DESC* desc);
    ~SHOT() override;

    // The collection with the description's name as id, then the behaviour file.
    void load(FILE_DESC* file, const char* id, PATH_INTERFACE* paths) override;
    // A shot is reset by fire.
    void reset() override {}
    void update(const D3DXMATRIX* parent_world) override;
    // Children and actions stopped, the collider unregistered.
    void stop() override;

    // Live: flying from start along the motion, the carrier's velocity given to
    // a thrown motion, the collider registered (unless kind 7).
    void fire(ACTOR* owner, const D3DXMATRIX* start, const D3DXVECTOR3* carrier_velocity);
    // This frame's collision pass (nothing while the level is paused or after
    // a hit or an explosion).
    void collide();
    void explode();
    // Another shot met this solid one: it is hidden and finishes.
    void hit(float damage, const RAY* ray, float length);
    // The shot's factory for the "MOVE" section: "THROW", "HOMING", else null.
    POS_INTERPOLATOR::POS_IP_BASE* create_posip(const char* kind);

    BOOL is_enemy_shot() const { return targets_.is_enemy_shot(); }
    BOOL is_solid() const { return targets_.solid; }
    ACTOR* get_owner() const { return owner_; }
    int get_state() const { return state_; }
    float get_timer() const { return timer_; }
    float get_lifetime() const { return lifetime_; }
    float get_finish_delay() const { return finish_delay_; }
    float get_explosion_time() const { return explosion_time_; }
    BOOL get_explode_at_end() const { return explode_at_end_; }
    TARGETS* get_targets() { return &targets_; }
    MYCOLLIDER* get_collider() { return &collider_; }
    SHOT_DESC* get_desc() const { return desc_; }
    const RAY* get_path() const { return &path_; }
    float get_path_length() const { return path_length_; }
    COLLISION_MNGR::COLLIDER* get_last_hit() const { return last_hit_; }
    OWNER_INFO* get_owner_info() { return &owner_info_; }
    EVENT_MNGR* get_event_mngr() { return &events_; }
    LIST2D_LINK<SHOT*>* get_link(int) { return &link_; }

    // The flat shadow of a solid shot: low while y is in [-1, 15], high from 15.
    void render_low_shadow(const D3DXPLANE* plane);
    void render_high_shadow(const D3DXPLANE* plane);
    // This frame's path as a debug line.
    void draw_path();

private:
    // Reads the "MOVE" section with the shot's own factory installed.
    void load_posip(FILE_DESC* file);
    // False when a time was no number (it keeps its default).
    BOOL load_settings(FILE_DESC* file);
    void load_behaviour(const char* path);
    // The path from the current position back to the previous one.
    void rebuild_path();
    // Back into the pool at the end of the finish delay.
    void retire();
    BOOL check_view_top();
    BOOL test_collider(COLLISION_MNGR::COLLIDER* c);
    BOOL hit_object(COLLISION_MNGR::COLLIDER* c, const TARGETS::ENTRY* entry);
    BOOL hit_ground(COLLISION_MNGR::COLLIDER* c);
    BOOL hit_solid_shot(COLLISION_MNGR::COLLIDER* c);
    void apply_area_damage();
    BOOL is_in_blast(COLLISION_MNGR::COLLIDER* c, const BOUNDING_SPHERE* blast);
    // The other shot of a kind-5 collider; null when it is no shot.
    static SHOT* shot_of(const COLLISION_MNGR::COLLIDER* c);
    // What the motion must be told when the shot stops moving.
    void pause_motion();

    MYCOLLIDER collider_;
    int state_ = FLYING;
    OWNER_INFO owner_info_;
    D3DXMATRIX previous_;
    float timer_ = 0.0f;
    float finish_delay_ = DEFAULT_FINISH_DELAY;
    float explosion_time_ = DEFAULT_EXPLOSION_TIME;
    float lifetime_ = DEFAULT_LIFETIME;
    SHOT_DESC* desc_;  // not owned
    LIST2D_LINK<SHOT*> link_;
    TARGETS targets_;
    EVENT_MNGR events_;
    EVENT_MNGR::HOLDER on_start_events_;
    EVENT_MNGR::HOLDER on_hit_events_;
    EVENT_MNGR::HOLDER on_explode_events_;
    COLLISION_MNGR::COLLIDER* last_hit_ = nullptr;  // not owned; skipped by the blast
    BOOL explode_at_end_ = FALSE;
    RAY path_{};
    float path_length_ = 0.0f;
    ACTOR* owner_ = nullptr;  // not owned
    BOOL in_play_ = FALSE;    // in the live list (else in the pool, or borrowed)
};

// The thrown, ballistic motion (type 5). Its fields, launch, set_paused and
// orient_to_velocity are the thrown bonuses' too.
class SHOT_MNGR::POSIP_THROW : public POS_INTERPOLATOR::POS_IP_BASE {
public:
    static constexpr int TYPE = 5;
    // Below this a velocity has no direction: the orientation stays.
    static constexpr float MIN_VELOCITY = 0.0002f;

    POSIP_THROW() = default;
    // Speed, the three carrier shares in percent (right, up, forward), flatten,
    // acceleration, orient; each after one label word.
    void load(FILE_DESC* file, PATH_INTERFACE* paths) override;
    // The engine's form: a launch with no carrier.
    void launch(const D3DXMATRIX* start, DWORD value) override;
    // Forward at the speed plus the carrier's shares, level when flattened.
    virtual void launch(const D3DXMATRIX* start, const D3DXVECTOR3* carrier_velocity);
    BOOL update(D3DXMATRIX* m) override;
    int get_type() const override { return TYPE; }
    void set_paused(BOOL paused) override { paused_ = paused; }
    // With orient on: the z axis along the velocity. The axes are not made
    // unit; they stay as they were when the velocity has no direction or
    // runs along the old y axis.
    virtual void orient_to_velocity();

    const D3DXMATRIX* get_matrix() const { return &matrix_; }
    const D3DXVECTOR3* get_velocity() const { return &velocity_; }
    BOOL is_paused() const { return paused_; }
    void set_values(float speed, const D3DXVECTOR3* shares, BOOL flatten, const D3DXVECTOR3* acceleration,
                    BOOL orient);

protected:
    // One frame's flight of dt: position, velocity, orientation.
    void step(float dt);

    D3DXMATRIX matrix_{};
    D3DXVECTOR3 velocity_{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 acceleration_{0.0f, 0.0f, 0.0f};
    float speed_ = 0.0f;
    float shares_[3] = {0.0f, 0.0f, 0.0f};
    BOOL orient_ = FALSE;
    BOOL flatten_ = FALSE;
    BOOL paused_ = FALSE;
};

// The homing motion (type 6): steers toward the nearest collider its shot
// may damage, chosen again every RETARGET_SECONDS of game time. Only shots no
// player vehicle fired fly at speed x enemy_shot_speed_factor.
class SHOT_MNGR::POSIP_HOMING_SIMPLE : public POS_INTERPOLATOR::POS_IP_BASE {
public:
    static constexpr int TYPE = 6;
    static constexpr float RETARGET_SECONDS = 1.4f;

    explicit POSIP_HOMING_SIMPLE(SHOT* shot) : shot_(shot) {}
    // Speed, turn rate (share of the way turned per second), each after a label.
    void load(FILE_DESC* file, PATH_INTERFACE* paths) override;
    void launch(const D3DXMATRIX* start, DWORD value) override;
    BOOL update(D3DXMATRIX* m) override;
    int get_type() const override { return TYPE; }
    void set_paused(BOOL paused) override { paused_ = paused; }
    // The nearest acceptable collider; the earlier one on a tie.
    void pick_target();

    COLLISION_MNGR::COLLIDER* get_target() const { return target_; }
    const D3DXMATRIX* get_matrix() const { return &matrix_; }
    const D3DXVECTOR3* get_velocity() const { return &velocity_; }
    float get_next_retarget_time() const { return next_retarget_; }
    void set_values(float speed, float turn_rate)
    {
        speed_ = speed;
        turn_rate_ = turn_rate;
    }

private:
    float speed_factor() const;
    void steer();

    SHOT* shot_;  // not owned
    D3DXMATRIX matrix_{};
    D3DXVECTOR3 velocity_{0.0f, 0.0f, 0.0f};
    float speed_ = 0.0f;
    float turn_rate_ = 0.0f;
    float next_retarget_ = 0.0f;
    COLLISION_MNGR::COLLIDER* target_ = nullptr;  // not owned
    uint64_t removals_seen_ = 0;  // the collision manager's removals when target_ was known registered
    BOOL paused_ = FALSE;
};

#include "actors/shot_weapons.h"
