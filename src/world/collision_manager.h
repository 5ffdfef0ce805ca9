#pragma once
// Everything that shots can hit or vehicles can touch registers a collider
// here while it is live: actors from their reset to their stop, shots from
// their firing to their stop, the landscape from the level's start. The
// manager is only the list, in registration order; it tests nothing itself and
// never owns or deletes a collider.
//
// The list is read through WALK. A walk may run inside another one (a shot hit
// kills an enemy, whose death spawns a bonus, whose reset registers it; a spawn
// inside a contact check looks for a free place), and its callers may add and
// remove colliders while it runs: a collider removed during a walk (the one
// just visited or any other) is not visited by it afterwards, one added waits
// for the next walk, and no walk visits a collider twice.
//
// Main thread only. Actors built by the level loader's thread register at
// their reset, which runs on the main thread.
#include <cstdint>

#include "foundation/list2d.h"
#include "platform/win_types.h"

class OBJ3D_BASE;
struct RAY;

// The record an object's collider and its event manager share, so that events
// reach "their" object: the actor ({1, the actor, 1}), a shot ({0, the shot, 1})
// or the landscape ({0, null, 1}).
struct OWNER_INFO {
    int valid = 0;                  // 1: object is an ACTOR
    OBJ3D_BASE* object = nullptr;
    int active = 1;                 // 0 freezes the object's update
};

class COLLISION_MNGR {
public:
    // Collision kinds; the same numbers index the shots' target tables.
    enum KIND {
        KIND_JEEP_BOAT = 0,
        KIND_HELI = 1,
        KIND_ENEMY = 2,
        KIND_LANDSCAPE_ENEMY = 3,
        KIND_GROUND = 4,
        KIND_SOLID_SHOT = 5,
        KIND_BONUS = 6,
        KIND_NONE = 7,  // never hit, never touched
    };

    // What an object registers to be hit. Its owner sets `owner` and the kind;
    // the two shot settings are changed by the "DEFINE_COLLISION" event.
    class COLLIDER {
    public:
        COLLIDER() = default;
        COLLIDER(const COLLIDER&) = delete;
        COLLIDER& operator=(const COLLIDER&) = delete;
        // A collider still registered leaves its manager first, so a missed
        // stop never leaves a dangling entry.
        virtual ~COLLIDER();
        // A shot's hit: its damage for this kind, its ray of this frame and the
        // path length.
        virtual void on_hit(float damage, const RAY* ray, float length) {}
        // A vehicle's touch.
        virtual void on_contact(float damage, OBJ3D_BASE* other) {}

        LIST2D_LINK<COLLIDER*>* get_link(int) { return &link; }
        BOOL is_registered() const { return holder_ != nullptr; }
        // Leaves the manager that holds it, if any.
        void unregister();

        LIST2D_LINK<COLLIDER*> link;
        OWNER_INFO* owner = nullptr;
        int kind = KIND_NONE;
        // A shot whose ray starts less than this far above or below the owner
        // object's position is tested at the object's height.
        float height_tolerance = 0.0f;
        // The shot test uses the boxes only (1) or the triangles too (0).
        BOOL box_only = TRUE;

    private:
        friend class COLLISION_MNGR;
        COLLISION_MNGR* holder_ = nullptr;  // the manager whose list holds it
        uint64_t stamp_ = 0;                // its registration, in the list's order
    };

    // One pass over the colliders registered when it began, in list order:
    //     for (COLLISION_MNGR::WALK walk; COLLIDER* c = walk.next();) ...
    // Leaving the loop early is fine; the walk ends with its scope.
    class WALK {
    public:
        explicit WALK(COLLISION_MNGR* mngr = get_instance());
        ~WALK();
        WALK(const WALK&) = delete;
        WALK& operator=(const WALK&) = delete;

        // The next collider; null once the walk is over.
        COLLIDER* next()
        {
            COLLIDER* c = next_;
            if (!c || c->stamp_ > last_stamp_) {
                next_ = nullptr;
                return nullptr;
            }
            next_ = c->link.next;
            return c;
        }

    private:
        friend class COLLISION_MNGR;
        COLLISION_MNGR* mngr_;
        WALK* outer_;         // the walk this one runs inside, or null
        COLLIDER* next_;      // visited next
        uint64_t last_stamp_; // colliders registered after the start wait
    };

    // Built on first use, destroyed at program exit (leaving every collider
    // unregistered). Other instances are for tests and benchmarks.
    static COLLISION_MNGR* get_instance();
    COLLISION_MNGR();
    virtual ~COLLISION_MNGR();
    COLLISION_MNGR(const COLLISION_MNGR&) = delete;
    COLLISION_MNGR& operator=(const COLLISION_MNGR&) = delete;

    // Appends the collider; one that is registered here already stays where it
    // is, once. Null does nothing.
    void add_collider(COLLIDER* c);
    // Unlinks it without deleting it; one this manager does not hold (never
    // added, removed before, or dropped by clear) is left alone.
    void remove_collider(COLLIDER* c);
    // Forgets every collider (none deleted); the level does it at its start and
    // end, so nothing stays registered from one level to the next.
    void clear();

    BOOL holds(const COLLIDER* c) const { return c && c->holder_ == this; }
    int get_count() const { return colliders_.get_count(); }
    COLLIDER* get_first() const { return colliders_.get_first(); }
    // Colliders that left the list so far: one who keeps a collider's address
    // knows it is still registered while this has not changed, without
    // reading the collider (which may have gone with its object).
    uint64_t get_removal_count() const { return removals_; }
    // Registrations and removals so far: unchanged means the list is as it was.
    uint64_t get_change_count() const { return stamp_ + removals_; }

private:
    void forget(COLLIDER* c);

    LIST2D<COLLIDER*> colliders_;  // not owning, in registration order
    WALK* walks_ = nullptr;        // the walks under way, innermost first
    uint64_t stamp_ = 0;
    uint64_t removals_ = 0;
};
