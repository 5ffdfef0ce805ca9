#pragma once
// The base of every game object that can be hit, can fire, can die or runs
// event scripts: the three vehicles, enemies, landscape enemies, bonuses,
// cockpit upgrade icons and every 3D menu. An actor is an object collection
// (type 3) with hit points, a collider registered while it is live, the list
// of its simple parts and of those a shot cannot damage, its own events and
// five hooks, the weapons it fires every frame, the temporary interpolators
// scripts put on single parts, and the spawn-place search and shadow split.
//
// A subclass gives its collider a kind, reads its settings in load_settings
// (which loads the events and the hooks it uses) and overrides the hooks it
// needs. The base never ends its own life: a subclass calls stop when the
// actor leaves play.
//
// Named child collections, each optional:
//   "OnStart"  actions running from reset, paused and switched off at death
//   "OnHit"    actions unpaused by every hit and contact that costs hit points
//   "OnHitInv" actions unpaused by a hit on an invulnerable part
//   "OnShoot"  actions unpaused whenever a weapon fires
//   "OnDie"    switched off at reset, switched on with its actions at death
//   "Weapons"  switched off at reset
// Part names, matched case-sensitively as substrings: "_NC" no collision,
// "_MF" neither drawn, hit nor shadowed (simple parts), "_NS" no shadow
// (every object of the tree).
//
// Main thread only, except load, which the level loader's thread may run.
#include "actors/actor_stand_ins.h"
#include "foundation/list.h"
#include "foundation/list2d.h"
#include "graphics/obj_collection.h"
#include "graphics/obj_simple.h"
#include "motion/geometry.h"
#include "world/collision_manager.h"

class ACTOR : public OBJ_COLLECTION {
public:
    // One part whose interpolator a script replaced, and the one it had.
    // Records are recycled through a program-wide free list.
    struct PLINK {
        OBJ3D_BASE* object = nullptr;
        POS_INTERPOLATOR::POS_IP_BASE* saved = nullptr;
        PLINK* next = nullptr;
    };

    // The collider every actor embeds; it hands hits and contacts to its actor.
    class MYCOLLIDER : public COLLISION_MNGR::COLLIDER {
    public:
        void on_hit(float damage, const RAY* ray, float length) override;
        void on_contact(float damage, OBJ3D_BASE* other) override;

        ACTOR* actor = nullptr;
    };

    // The actor's position (world y) above which it counts as high: its flat
    // shadow goes to the high pass and its stencil reference is 2.
    static constexpr float HIGH_Y = 15.0f;
    static constexpr float LOW_Y = -1.0f;

    // The records released by stopped actors, waiting for the next set_posip.
    // Built before the entry function (the program's start-up table), owning,
    // emptied at exit.
    static LIST<PLINK*>* get_plink_pool();

    ACTOR();
    // Removes the collider when a stop was missed.
    ~ACTOR() override;

    // The scene, then the parts, then load_settings (whose answer
    // get_load_result gives). A null or unopened file loads no scene: the actor
    // has no parts (one log line).
    void load(FILE_DESC* file, const char* id, PATH_INTERFACE* paths) override;
    // Makes a (possibly pooled) actor live: flags, groups, part-name rules,
    // matrices, actions, "OnStart" events, weapons restarted, collider registered.
    void reset() override;
    // Nothing while the owner record is inactive.
    void update(const D3DXMATRIX* parent_world) override;
    // Collider removed, children and actions stopped, temporary interpolators
    // handed back.
    void stop() override;
    // A negative reference means "by height": 2 above HIGH_Y, else 1. Parts
    // drawn transparent never take 2.
    void set_stencil_ref(int ref) override;

    // The subclass's settings file: its events, hooks and values.
    virtual BOOL load_settings() = 0;
    // The other's part box touched by one of this actor's parts; null: no contact.
    virtual COLL::BBOX* collides_with(ACTOR* other);
    virtual BOOL parts_collide(OBJ_SIMPLE* a, OBJ_SIMPLE* b);
    // Some invulnerable part has its collision flag on.
    virtual BOOL has_invulnerable_part();
    virtual BOOL is_part_invulnerable(ID_STRING* part);
    // A null ray: the set is not empty. Else whether the ray meets an
    // invulnerable part (collision on) within length.
    virtual BOOL hits_invulnerable_part(const RAY* ray, float length);
    virtual void on_shoot();
    virtual void die();
    // Some interpolator of the hierarchy other than the actor's own moves.
    virtual BOOL has_animated_parts();
    virtual PLINK* get_plink(OBJ3D_BASE* part, int* is_new);
    virtual void restore_posips();
    // An obstacle for a spawn: an enemy's or landscape enemy's collider (not
    // this actor's) whose object has its collision on and whose box meets box.
    virtual BOOL hits_collider(const COLL::BBOX* box, COLLISION_MNGR::COLLIDER* c);
    virtual BOOL is_place_free(const COLL::BBOX* box);
    // A place near pos where the actor's box (grown by 0.5) meets no obstacle:
    // a respawn marker, the grid of 15 places, then up to 100 random ones in
    // view; the last random one when none is free.
    virtual D3DXMATRIX* find_free_place(D3DXMATRIX* out, const D3DXVECTOR3* pos);
    // The destroyed turret ("Gunpack_d", "Gun_d") keeps the intact one's aim.
    virtual void sync_destroyed_guns();
    virtual void on_hit(float damage, const RAY* ray, float length);
    virtual void on_contact(float damage, OBJ3D_BASE* other);
    virtual void set_part_invulnerable(ID_STRING* part, BOOL on);
    virtual void set_invulnerable(BOOL all);
    virtual LIST2D<SHOT_MNGR::SEQUENCE*>* get_weapons() { return &weapons; }
    virtual BOOL can_hit(COLLISION_MNGR::COLLIDER* target, OBJ3D_BASE* emitter);
    virtual float get_contact_damage() { return 0.0f; }
    virtual float get_contact_damage_taken() { return 0.0f; }
    virtual COLLISION_MNGR::COLLIDER* get_collider() { return &collider; }
    virtual float get_hp() { return hp; }
    // hp += delta, lowered to max_hp unless no_clamp; below 0.0 the actor dies
    // (again on every call while it stays below).
    virtual void add_hp(float delta, BOOL no_clamp);
    // Moves the part (null or "none": the actor) along ip until stop; false
    // (the caller keeps ip) when there is no such part or it has no slot.
    virtual BOOL set_posip(ID_STRING* part, POS_INTERPOLATOR::POS_IP_BASE* ip);
    // The flat shadow in the low pass (world y in [-1, 15]) and in the high
    // pass (y at least 15).
    virtual void render_low_shadows(const D3DXPLANE* plane);
    virtual void render_high_shadows(const D3DXPLANE* plane);
    virtual void add_weapon(ID_STRING* slot, SHOT_MNGR::SEQUENCE* seq);
    // Whether add_weapon takes the sequence over. An actor's own list owns
    // nothing; the player's vehicles keep it in a slot or delete it.
    virtual BOOL owns_added_weapons() const { return FALSE; }
    virtual void remove_weapon(ID_STRING* slot, ID_STRING* shot_name);
    virtual void set_pos(const D3DXVECTOR3* pos);
    virtual void scale_handling(float a, float b) {}

    // "_NC" and "_MF" over the parts.
    void apply_part_name_rules();
    // "_NS" over the whole tree.
    void set_shadow_flag();
    BOOL get_load_result() const { return load_result_; }
    CONTAINER<OBJ_SIMPLE*, 16, 16>* get_parts() { return &parts; }
    CONTAINER<OBJ_SIMPLE*, 8, 16>* get_invulnerable_parts() { return &invulnerable_parts; }
    EVENT_MNGR* get_event_mngr() { return &events; }
    OWNER_INFO* get_owner_info() { return &owner_info; }

protected:
    MYCOLLIDER collider;
    LIST<PLINK*> plinks;                             // owning
    CONTAINER<OBJ_SIMPLE*, 16, 16> parts;            // not owning
    CONTAINER<OBJ_SIMPLE*, 8, 16> invulnerable_parts;  // not owning; a subset of parts
    EVENT_MNGR events;
    EVENT_MNGR::HOLDER on_start_events;
    EVENT_MNGR::HOLDER on_hit_events;
    EVENT_MNGR::HOLDER on_hit_inv_events;
    EVENT_MNGR::HOLDER on_shoot_events;
    EVENT_MNGR::HOLDER on_die_events;
    OWNER_INFO owner_info;
    float hp = 1.0f;
    float max_hp = 1.0f;
    LIST2D<SHOT_MNGR::SEQUENCE*> weapons;  // not owning

private:
    // Reset's and death's pass over the named groups and part-name rules.
    void switch_group(const char* name, BOOL on) { set_flags_of(name, on); }
    void unpause_group(const char* name) { set_actions_paused(name, FALSE); }
    void pause_group(const char* name) { set_actions_paused(name, TRUE); }
    // A hit or contact: on an invulnerable part it costs nothing.
    void take_hit(BOOL shielded, float damage);

    BOOL load_result_ = FALSE;
};
