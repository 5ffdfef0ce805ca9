#include "world/world_stand_ins.h"

#include "foundation/stand_in_calls.h"
#include "graphics/obj_collection.h"
#include "world/level.h"

LANDSCAPE* LANDSCAPE::get_instance()
{
    static LANDSCAPE instance;
    return &instance;
}

void LANDSCAPE::load() { STAND_IN::record("LANDSCAPE::load"); }
void LANDSCAPE::add_collider() { STAND_IN::record("LANDSCAPE::add_collider"); }
void LANDSCAPE::update() { STAND_IN::record("LANDSCAPE::update"); }
void LANDSCAPE::clear()
{
    STAND_IN::record("LANDSCAPE::clear");
    enemies_.clear();
    water_.set_owner(FALSE);
    water_.clear();
}

void LANDSCAPE::render_water()
{
    STAND_IN::record("LANDSCAPE::render_water");
    for (int i = 0; i < water_.get_count(); ++i) water_.get_unchecked(i)->render_projected_all(nullptr);
}
void LANDSCAPE::draw_debug() { STAND_IN::record("LANDSCAPE::draw_debug"); }
BOOL LANDSCAPE::find_respawn_point(D3DXVECTOR3*, const COLL::BBOX*) { return FALSE; }
