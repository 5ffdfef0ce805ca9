/*
 * Keeps a written trace of the calls made to the bonus manager, with STAND_IN::record as the
 * common sink. The shadow and mirror passes first note themselves and then go on to the actors a
 * test has put in the list, while update, spawn and the bounding box pass leave nothing but their
 * note.
 */
#include "actors/actor_stand_ins.h"

#include <cstdio>
#include <string>

#include "foundation/stand_in_calls.h"
#include "graphics/obj3d_base.h"
#include "actors/enemy_manager.h"
#include "world/actor.h"
#include "world/level.h"

namespace {

void record_pass(const char* manager, const char* pass)
{
    char call[96];
    std::snprintf(call, sizeof call, "%s::%s", manager, pass);
    STAND_IN::record(call);
}

}  // namespace

// Without ownership, clear empties the list and leaves the actors to whoever put them in.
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

void BONUS_MNGR::spawn(ID_STRING* name, const D3DXMATRIX* m)
{
    // A bonus "Shield" at x 3.5, z -2 is noted as "BONUS_MNGR::spawn Shield 3.5 -2"; a null matrix
    // gives "0 0".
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
    // Qualified because this clear hides the base's; the bare name would call itself without end.
    STAND_IN_ACTORS::clear();
    current_bonus_ = nullptr;
}
void BONUS_MNGR::render_bounding_boxes() { STAND_IN::record("BONUS_MNGR::render_bounding_boxes"); }
