#include "actors/actor_stand_ins.h"

#include <cstdio>

#include "foundation/file_bin.h"
#include "foundation/log_file.h"
#include "foundation/stand_in_calls.h"
#include "graphics/obj3d_base.h"
#include "shell/game.h"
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

void STAND_IN_ACTORS::render_projected_all(const D3DXMATRIX* mirror, const char* pass)
{
    record_pass(manager_, pass);
    for (int i = 0; i < actors_.get_count(); ++i) actors_.get_unchecked(i)->render_projected_all(mirror);
}

PLAYER::SCORE::SCORE() : input_set_(GAME::get_instance()->get_default_inputset()) { reset(); }

void PLAYER::SCORE::reset()
{
    level_reached_ = 0;
    lives_ = 5;
    continues_ = 0;
    discard_pending();
}

void PLAYER::SCORE::discard_pending() { lives_level_ = continues_level_ = 0; }

void PLAYER::SCORE::add_lives(int n)
{
    lives_level_ += n;
    record_with("PLAYER::SCORE::add_lives", "%.0f", n);
}

void PLAYER::SCORE::add_continues(int n)
{
    continues_level_ += n;
    record_with("PLAYER::SCORE::add_continues", "%.0f", n);
}

// Four words: reached level, lives, continues, then the name of the input set.
BOOL PLAYER::SCORE::save(const char* path) const
{
    FILE_BIN file;
    if (!file.open_write(path)) {
        log_printf("PLAYER::SCORE::save: %s cannot be written", path);
        return FALSE;
    }
    file.write_dword(static_cast<DWORD>(level_reached_));
    file.write_dword(static_cast<DWORD>(lives_ + lives_level_));
    file.write_dword(static_cast<DWORD>(continues_ + continues_level_));
    file.write_string(input_set_ ? input_set_->get_id()->c_str() : "");
    const bool whole = std::fflush(file.get_file()) == 0 && !std::ferror(file.get_file());
    file.close();
    if (!whole) log_printf("PLAYER::SCORE::save: %s could not be written whole", path);
    return whole ? TRUE : FALSE;
}

BOOL PLAYER::SCORE::load(const char* path)
{
    FILE_BIN file;
    if (!file.open_read(path)) return FALSE;
    DWORD words[3];
    for (DWORD& w : words) {
        if (!file.read_dword(&w)) return FALSE;
    }
    // The set's name is not taken (the game gives the sets); its terminating
    // zero is the record's last byte.
    int c = 0;
    while ((c = std::fgetc(file.get_file())) > 0) {
    }
    if (c != 0) return FALSE;
    level_reached_ = static_cast<int>(words[0]);
    lives_ = static_cast<int>(words[1]);
    continues_ = static_cast<int>(words[2]);
    discard_pending();
    return TRUE;
}

PLAYER* PLAYER::get_instance()
{
    static PLAYER instance;
    return &instance;
}

void PLAYER::create_vehicles() { STAND_IN::record("PLAYER::create_vehicles"); }
void PLAYER::start_level() { STAND_IN::record("PLAYER::start_level"); }
void PLAYER::update() { STAND_IN::record("PLAYER::update"); }
void PLAYER::check_collisions() { STAND_IN::record("PLAYER::check_collisions"); }
void PLAYER::release()
{
    STAND_IN::record("PLAYER::release");
    heli_ = jeep_ = boat_ = nullptr;
}

void PLAYER::set_stand_in_vehicles(ACTOR* heli, ACTOR* jeep, ACTOR* boat)
{
    heli_ = heli;
    jeep_ = jeep;
    boat_ = boat;
}

BOOL PLAYER::is_jeep_active() const { return jeep_ && !LEVEL::get_instance()->water_enabled; }
BOOL PLAYER::is_boat_active() const { return boat_ && LEVEL::get_instance()->water_enabled; }

void PLAYER::render_low_shadows(const D3DXPLANE* plane)
{
    STAND_IN::record("PLAYER::render_low_shadows");
    ACTOR* const vehicles[] = {is_heli_active() ? heli_ : nullptr, is_jeep_active() ? jeep_ : nullptr,
                               is_boat_active() ? boat_ : nullptr};
    for (ACTOR* v : vehicles) {
        if (v) v->render_low_shadows(plane);
    }
}

void PLAYER::render_high_shadows(const D3DXPLANE* plane)
{
    STAND_IN::record("PLAYER::render_high_shadows");
    ACTOR* const vehicles[] = {is_heli_active() ? heli_ : nullptr, is_jeep_active() ? jeep_ : nullptr,
                               is_boat_active() ? boat_ : nullptr};
    for (ACTOR* v : vehicles) {
        if (v) v->render_high_shadows(plane);
    }
}

void PLAYER::render_reflections(const D3DXMATRIX* mirror)
{
    STAND_IN::record("PLAYER::render_reflections");
    ACTOR* const vehicles[] = {is_heli_active() ? heli_ : nullptr, is_jeep_active() ? jeep_ : nullptr,
                               is_boat_active() ? boat_ : nullptr};
    for (ACTOR* v : vehicles) {
        if (v) v->render_projected_all(mirror);
    }
}
void PLAYER::render_bounding_boxes() { STAND_IN::record("PLAYER::render_bounding_boxes"); }

void PLAYER::set_weapons_enabled(BOOL on, float seconds)
{
    record_with("PLAYER::set_weapons_enabled", "%.0f %.1f", on, seconds);
}

void PLAYER::set_vehicle_state(int state) { record_with("PLAYER::set_vehicle_state", "%.0f", state); }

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
    active_.clear();
}
void ENEMY_MNGR::render_bounding_boxes() { STAND_IN::record("ENEMY_MNGR::render_bounding_boxes"); }

BONUS_MNGR* BONUS_MNGR::get_instance()
{
    static BONUS_MNGR instance;
    return &instance;
}

void BONUS_MNGR::update() { STAND_IN::record("BONUS_MNGR::update"); }
void BONUS_MNGR::clear()
{
    STAND_IN::record("BONUS_MNGR::clear");
    active_.clear();
}
void BONUS_MNGR::render_bounding_boxes() { STAND_IN::record("BONUS_MNGR::render_bounding_boxes"); }
