#pragma once
// Stand-ins of the shot and bonus managers, until each gets its own
// file. They keep the real names and the calls the level and the players
// make; each call is noted (foundation/stand_in_calls.h). Main thread, except
// what the level's load calls.
#include "actors/player.h"
#include "foundation/container.h"
#include "foundation/list2d.h"
#include "foundation/names.h"
#include "platform/d3dx_types.h"
#include "platform/win_types.h"
#include "shell/shell_stand_ins.h"
#include "world/collision_manager.h"

class ACTOR;
class OBJ3D_BASE;

// What a stand-in manager has in play for the level's shadow and water passes
// (its active enemies, bonuses or landscape enemies): actors a test puts in,
// not owned. The manager's clear empties it. Each pass over it is noted as
// "<manager>::<pass>".
class STAND_IN_ACTORS {
public:
    explicit STAND_IN_ACTORS(const char* manager);
    ~STAND_IN_ACTORS();
    STAND_IN_ACTORS(const STAND_IN_ACTORS&) = delete;
    STAND_IN_ACTORS& operator=(const STAND_IN_ACTORS&) = delete;
    CONTAINER<ACTOR*, 16, 16>* get_stand_in_actors() { return &actors_; }
    // The actors' flat shadows and mirror images.
    void render_low_shadows(const D3DXPLANE* plane);
    void render_high_shadows(const D3DXPLANE* plane);
    void render_mirrored(const D3DXMATRIX* mirror);
    void clear();

private:
    const char* manager_;
    CONTAINER<ACTOR*, 16, 16> actors_;
};

class SHOT_MNGR {
public:
    // A weapon's firing sequence as an actor drives it. The stand-in fires
    // nothing; tests derive sequences of their own. Its name is its shot's.
    class SEQUENCE {
    public:
        explicit SEQUENCE(const char* name = nullptr) : name_(name ? name : "") {}
        virtual ~SEQUENCE() = default;
        SEQUENCE(const SEQUENCE&) = delete;
        SEQUENCE& operator=(const SEQUENCE&) = delete;

        LIST2D_LINK<SEQUENCE*>* get_link(int) { return &link_; }
        ID_STRING* get_id() { return &name_; }
        // The owner fires it; show shows or hides its emitter part.
        virtual void attach(ACTOR* owner, BOOL show) {}
        virtual void restart() {}
        // Fires when due; *fired := 1 when a shot left this frame.
        virtual void update(ACTOR* owner, int* fired) {}
        virtual void set_shots_left(int n) { shots_left_ = n; }
        virtual int get_shots_left() const { return shots_left_; }
        // Whether its shots can damage the target (emitter null: any emitter).
        virtual BOOL can_hit(COLLISION_MNGR::COLLIDER* target, OBJ3D_BASE* emitter) { return FALSE; }

    private:
        LIST2D_LINK<SEQUENCE*> link_;
        ID_STRING name_;
        int shots_left_ = 2147483647;
    };

    // A live shot: who fired it.
    class SHOT {
    public:
        ACTOR* get_owner() const { return owner; }
        ACTOR* owner = nullptr;
    };

    static SHOT_MNGR* get_instance();
    void update();
    void collide();
    void clear();
    void allow_fire();
    void block_fire(float seconds);
    void draw_debug();
    // The live solid shots' flat shadows, by the height of each: low within
    // [-1, 15], high from 15.
    void render_low_shadows(const D3DXPLANE* plane);
    void render_high_shadows(const D3DXPLANE* plane);
    // Live shots a test puts in play (not owned; clear forgets them).
    CONTAINER<OBJ3D_BASE*, 16, 16>* get_stand_in_shots() { return &shots_; }
    // The shot whose hits are being processed; a test sets it (clear forgets it).
    SHOT* get_current_shot() const { return current_shot_; }
    void set_current_shot_for_tests(SHOT* shot) { current_shot_ = shot; }

private:
    CONTAINER<OBJ3D_BASE*, 16, 16> shots_;
    SHOT* current_shot_ = nullptr;
};

class BONUS_MNGR : public STAND_IN_ACTORS {
public:
    // A bonus in play: the vehicle that collected it.
    class BONUS {
    public:
        ACTOR* get_collector() const { return collector; }
        ACTOR* collector = nullptr;
    };

    static BONUS_MNGR* get_instance();
    BONUS_MNGR() : STAND_IN_ACTORS("BONUS_MNGR") {}
    void update();
    void clear();
    void render_bounding_boxes();
    // The bonus being updated (clear forgets it).
    BONUS* get_current_bonus() const { return current_bonus_; }
    void set_current_bonus(BONUS* bonus) { current_bonus_ = bonus; }

private:
    BONUS* current_bonus_ = nullptr;
};
