#include "world/world_stand_ins.h"

#include "foundation/stand_in_calls.h"
#include "world/level.h"

LANDSCAPE* LANDSCAPE::get_instance()
{
    static LANDSCAPE instance;
    return &instance;
}

void LANDSCAPE::load() { STAND_IN::record("LANDSCAPE::load"); }
void LANDSCAPE::add_collider() { STAND_IN::record("LANDSCAPE::add_collider"); }
void LANDSCAPE::update() { STAND_IN::record("LANDSCAPE::update"); }
void LANDSCAPE::clear() { STAND_IN::record("LANDSCAPE::clear"); }
void LANDSCAPE::draw_debug() { STAND_IN::record("LANDSCAPE::draw_debug"); }

COLLISION_MNGR* COLLISION_MNGR::get_instance()
{
    static COLLISION_MNGR instance;
    return &instance;
}

void COLLISION_MNGR::clear() { STAND_IN::record("COLLISION_MNGR::clear"); }

void EVENT_MNGR::HOLDER::fire()
{
    ++fire_count_;
    STAND_IN::record("EVENT_MNGR::HOLDER::fire");
}

void EVENT_MNGR::update() { STAND_IN::record("EVENT_MNGR::update"); }
void EVENT_MNGR::clear() { STAND_IN::record("EVENT_MNGR::clear"); }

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
