#include "actors/actor_stand_ins.h"

#include <cstdio>
#include <string>

#include "foundation/stand_in_calls.h"
#include "graphics/obj3d_base.h"
#include "actors/enemy_stand_in.h"
#include "world/actor.h"
#include "world/level.h"

namespace {

void record_with(const char* call, const char* format, double a, double b = 0.0)
{
    char text[160];
    int n = std::snprintf(text, sizeof text, "%s ", call);
    std::snprintf(text + n, sizeof text - n, format, a, b);
    STAND_IN::record(text);
}

void record_pass(const char* manager, const char* pass)
{
    char call[96];
    std::snprintf(call, sizeof call, "%s::%s", manager, pass);
    STAND_IN::record(call);
}

}  // namespace

STAND_IN_ACTORS::STAND_IN_ACTORS(const char* manager) : manager_(manager) { actors_.set_owner(FALSE); }

STAND_IN_ACTORS::~STAND_IN_ACTORS() = default;

void STAND_IN_ACTORS::clear() { actors_.clear(); }

void STAND_IN_ACTORS::render_low_shadows(const D3DXPLANE* plane)
{
    record_pass(manager_, "render_low_shadows");
    for (int i = 0; i < actors_.get_count(); ++i) actors_.get_unchecked(i)->render_low_shadows(plane);
}

void STAND_IN_ACTORS::render_high_shadows(const D3DXPLANE* plane)
{
    record_pass(manager_, "render_high_shadows");
    for (int i = 0; i < actors_.get_count(); ++i) actors_.get_unchecked(i)->render_high_shadows(plane);
}

void STAND_IN_ACTORS::render_mirrored(const D3DXMATRIX* mirror)
{
    record_pass(manager_, "render_mirrored");
    for (int i = 0; i < actors_.get_count(); ++i) actors_.get_unchecked(i)->render_projected_all(mirror);
}

ENEMY_MNGR* ENEMY_MNGR::get_instance()
{
    static ENEMY_MNGR instance;
    return &instance;
}

void ENEMY_MNGR::load() { STAND_IN::record("ENEMY_MNGR::load"); }
void ENEMY_MNGR::reset_sequence() { STAND_IN::record("ENEMY_MNGR::reset_sequence"); }
void ENEMY_MNGR::update() { STAND_IN::record("ENEMY_MNGR::update"); }
void ENEMY_MNGR::clear()
{
    STAND_IN::record("ENEMY_MNGR::clear");
    STAND_IN_ACTORS::clear();
    get_active()->clear();
}
void ENEMY_MNGR::render_bounding_boxes() { STAND_IN::record("ENEMY_MNGR::render_bounding_boxes"); }
void ENEMY_MNGR::set_creation_paused(BOOL paused) { record_with("ENEMY_MNGR::set_creation_paused", "%.0f", paused); }

LIST2D<ENEMY_MNGR::ENEMY*>* ENEMY_MNGR::get_active()
{
    static LIST2D<ENEMY*>* active = [] {
        static LIST2D<ENEMY*> list;
        list.set_owner(FALSE);
        return &list;
    }();
    return active;
}

ENEMY_MNGR::ENEMY* ENEMY_MNGR::get_enemy(const char* name)
{
    STAND_IN::record((std::string("ENEMY_MNGR::get_enemy ") + (name ? name : "")).c_str());
    return nullptr;
}

void ENEMY_MNGR::activate(ENEMY* enemy, OBJ3D_BASE*, ENEMY*)
{
    if (!enemy) return;
    STAND_IN::record((std::string("ENEMY_MNGR::activate ") + enemy->get_id()->c_str()).c_str());
    if (get_active()->index_of(enemy) < 0) get_active()->add(enemy);
}

void ENEMY_MNGR::ENEMY::kill_parent() { STAND_IN::record("ENEMY_MNGR::ENEMY::kill_parent"); }

ENEMY_MNGR::ENEMY::~ENEMY() { ENEMY_MNGR::get_instance()->get_active()->remove(this, FALSE); }

void BONUS_MNGR::spawn(ID_STRING* name, const D3DXMATRIX* m)
{
    char text[160];
    std::snprintf(text, sizeof text, "BONUS_MNGR::spawn %s %g %g", name ? name->c_str() : "", m ? m->_41 : 0.0,
                  m ? m->_43 : 0.0);
    STAND_IN::record(text);
}

BONUS_MNGR* BONUS_MNGR::get_instance()
{
    static BONUS_MNGR instance;
    return &instance;
}

void BONUS_MNGR::update() { STAND_IN::record("BONUS_MNGR::update"); }
void BONUS_MNGR::clear()
{
    STAND_IN::record("BONUS_MNGR::clear");
    STAND_IN_ACTORS::clear();
    current_bonus_ = nullptr;
}
void BONUS_MNGR::render_bounding_boxes() { STAND_IN::record("BONUS_MNGR::render_bounding_boxes"); }
