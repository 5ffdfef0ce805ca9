#pragma once
// Stand-ins of the bonus manager, until it gets its own
// file. They keep the real names and the calls the level and the players
// make; each call is noted (foundation/stand_in_calls.h). Main thread, except
// what the level's load calls.
#include "actors/player.h"
#include "actors/shot_manager.h"
#include "foundation/container.h"
#include "foundation/list2d.h"
#include "foundation/names.h"
#include "platform/d3dx_types.h"
#include "platform/win_types.h"
#include "shell/ktinput_handler.h"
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
    // Notes "BONUS_MNGR::spawn <name> <x> <z>" (the matrix's position); no bonus
    // comes into play.
    void spawn(ID_STRING* name, const D3DXMATRIX* m);
    void update();
    void clear();
    void render_bounding_boxes();
    // The bonus being updated (clear forgets it).
    BONUS* get_current_bonus() const { return current_bonus_; }
    void set_current_bonus(BONUS* bonus) { current_bonus_ = bonus; }

private:
    BONUS* current_bonus_ = nullptr;
};
