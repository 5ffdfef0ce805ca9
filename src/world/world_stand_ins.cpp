#include "world/world_stand_ins.h"

#include "foundation/file_desc.h"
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
BOOL LANDSCAPE::find_respawn_point(D3DXVECTOR3*, const COLL::BBOX*) { return FALSE; }

void EVENT_MNGR::HOLDER::load(FILE_DESC* file, EVENT_MNGR* mngr)
{
    mngr_ = mngr;
    events_.clear();
    char word[FILE_DESC::NAME_LENGTH];
    if (!file || !file->read_word(word)) return;  // the label
    while (file->read_word(word) && !FILE_DESC::is_end(word)) {
        if (EV_BASE* event = mngr ? mngr->find_event(word) : nullptr) events_.add(event);
    }
}

void EVENT_MNGR::HOLDER::fire()
{
    ++fire_count_;
    STAND_IN::record("EVENT_MNGR::HOLDER::fire");
    for (int i = 0; i < events_.get_count(); ++i) events_.get_unchecked(i)->start();
}

void EVENT_MNGR::load(const char*, int, OWNER_INFO* owner)
{
    owner_ = owner;
    STAND_IN::record("EVENT_MNGR::load");
}

void EVENT_MNGR::update() { STAND_IN::record("EVENT_MNGR::update"); }
void EVENT_MNGR::reset() { STAND_IN::record("EVENT_MNGR::reset"); }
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
