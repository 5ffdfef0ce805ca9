#include "actors/actor_stand_ins.h"

#include <cstdio>

#include "foundation/stand_in_calls.h"
#include "graphics/obj3d_base.h"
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

SHOT_MNGR* SHOT_MNGR::get_instance()
{
    static SHOT_MNGR instance;
    return &instance;
}

void SHOT_MNGR::update() { STAND_IN::record("SHOT_MNGR::update"); }
void SHOT_MNGR::collide() { STAND_IN::record("SHOT_MNGR::collide"); }
void SHOT_MNGR::clear()
{
    STAND_IN::record("SHOT_MNGR::clear");
    shots_.set_owner(FALSE);
    shots_.clear();
    current_shot_ = nullptr;
}

void SHOT_MNGR::render_low_shadows(const D3DXPLANE* plane)
{
    STAND_IN::record("SHOT_MNGR::render_low_shadows");
    for (int i = 0; i < shots_.get_count(); ++i) {
        OBJ3D_BASE* shot = shots_.get_unchecked(i);
        const D3DXMATRIX* w = shot->get_world_matrix();
        if (w && w->_42 >= ACTOR::LOW_Y && w->_42 <= ACTOR::HIGH_Y) shot->render_flat_shadows(plane, TRUE);
    }
}

void SHOT_MNGR::render_high_shadows(const D3DXPLANE* plane)
{
    STAND_IN::record("SHOT_MNGR::render_high_shadows");
    for (int i = 0; i < shots_.get_count(); ++i) {
        OBJ3D_BASE* shot = shots_.get_unchecked(i);
        const D3DXMATRIX* w = shot->get_world_matrix();
        if (w && w->_42 >= ACTOR::HIGH_Y) shot->render_flat_shadows(plane, TRUE);
    }
}
void SHOT_MNGR::allow_fire() { STAND_IN::record("SHOT_MNGR::allow_fire"); }
void SHOT_MNGR::block_fire(float seconds) { record_with("SHOT_MNGR::block_fire", "%.1f", seconds); }
void SHOT_MNGR::draw_debug() { STAND_IN::record("SHOT_MNGR::draw_debug"); }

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
