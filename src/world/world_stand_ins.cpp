#include "world/world_stand_ins.h"

#include <string>

#include "foundation/stand_in_calls.h"
#include "graphics/obj_collection.h"
#include "world/level.h"
#include "world/spline_dummy_stand_in.h"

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

LEVEL_LOADER::LEVEL_LOADER()
{
    loading_finished.store(FALSE, std::memory_order_release);
    STAND_IN::record("LEVEL_LOADER::LEVEL_LOADER");
    LEVEL::get_instance()->load();
}

LEVEL_LOADER::~LEVEL_LOADER()
{
    STAND_IN::record("LEVEL_LOADER::~LEVEL_LOADER");
    loading_finished.store(TRUE, std::memory_order_release);
}

LIST2D<LANDSCAPE::SPLINE_DUMMY*>* LANDSCAPE::get_spline_list()
{
    static LIST2D<SPLINE_DUMMY*>* splines = [] {
        static LIST2D<SPLINE_DUMMY*> list;
        list.set_owner(FALSE);
        return &list;
    }();
    return splines;
}

LANDSCAPE::SPLINE_DUMMY::~SPLINE_DUMMY() { LANDSCAPE::get_instance()->get_spline_list()->remove(this, FALSE); }

void LEVEL::attach_posip(ACTOR* actor, ID_STRING* part, const char* file, const char* name)
{
    if (!actor) return;
    std::string text = "LEVEL::attach_posip ";
    text += part ? part->c_str() : "";
    text += " ";
    text += file ? file : "";
    text += " ";
    text += name ? name : "";
    STAND_IN::record(text.c_str());
}
