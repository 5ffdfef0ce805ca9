/*
 * Loads the level inside the loader's constructor, holding the finished flag at false from before
 * the load until the destructor sets it.
 */
#include "world/world_stand_ins.h"

#include <string>

#include "foundation/stand_in_calls.h"
#include "world/level.h"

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
