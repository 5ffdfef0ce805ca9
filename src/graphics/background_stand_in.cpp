/*
 * Notes each call as text for tests and reads no level file. Only render does more: it steps the
 * physics, then the light grid, then the particles.
 */
#include "graphics/background_stand_in.h"

#include <cstdio>

#include "effects/level_lights.h"
#include "effects/particles.h"
#include "foundation/stand_in_calls.h"
#include "motion/physik_engine.h"

BGOBJ_MNGR* BGOBJ_MNGR::get_instance()
{
    static BGOBJ_MNGR instance;
    return &instance;
}

void BGOBJ_MNGR::load(const char* file_name, PATH_INTERFACE*, const char* id_prefix)
{
    // A longer text is cut to 299 characters by snprintf.
    char call[300];
    std::snprintf(call, sizeof call, "BGOBJ_MNGR::load %s %s", file_name ? file_name : "", id_prefix ? id_prefix : "");
    STAND_IN::record(call);
}

void BGOBJ_MNGR::reset() { STAND_IN::record("BGOBJ_MNGR::reset"); }

void BGOBJ_MNGR::render()
{
    STAND_IN::record("BGOBJ_MNGR::render");
    PHYSIKENGINE::get_instance()->update();
    // Two steps per frame, as in a pass that has one before and one after its sky box.
    LEVELLIGHTS::get_instance()->next_frame();
    LEVELLIGHTS::get_instance()->next_frame();
    PS2::PMANAGER::get_instance()->update();
}

void BGOBJ_MNGR::update() { STAND_IN::record("BGOBJ_MNGR::update"); }

void BGOBJ_MNGR::clear() { STAND_IN::record("BGOBJ_MNGR::clear"); }
