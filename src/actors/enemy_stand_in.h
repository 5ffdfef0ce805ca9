#pragma once
// A stand-in of the enemy in play, until the enemy manager gets its own file:
// an actor of type 105 (a wave enemy) that reads no settings and notes its
// parent's death. Main thread only.
#include "actors/actor_stand_ins.h"
#include "world/actor.h"

class ENEMY_MNGR::ENEMY : public ACTOR {
public:
    static constexpr int TYPE = 105;

    ENEMY() = default;
    // Out of the active list.
    ~ENEMY() override;
    int get_type() override { return TYPE; }
    BOOL load_settings() override { return TRUE; }
    // Notes "ENEMY_MNGR::ENEMY::kill_parent".
    virtual void kill_parent();
    LIST2D_LINK<ENEMY*>* get_link(int) { return &link_; }

private:
    LIST2D_LINK<ENEMY*> link_;
};
