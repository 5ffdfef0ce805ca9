/*
 * Brings enemies and bonuses into play and puts an owner's part or the camera on a path. The loads
 * read values in the body's order and look up markers through the owner object, so start and
 * update work with a stored pointer or null. Enemy spawns and the watch for absent enemies are
 * polled by update, while the other spawns and kills act at once in start. The camera path needs
 * both: start borrows the interpolator and switches the mover's mode, and update then writes the
 * camera.
 */
#include "world/spawn_events.h"

#include "actors/bonus_manager.h"
#include "actors/enemy_manager.h"
#include "graphics/camera.h"
#include "graphics/marker.h"
#include "graphics/obj_collection.h"
#include "motion/pos_interpolator.h"
#include "shell/game.h"
#include "world/event_values.h"
#include "world/level.h"
#include "world/landscape_area.h"

using namespace event_values;

namespace {

void read_word_into(FILE_DESC* file, ID_STRING* out)
{
    skip_label(file);
    char word[FILE_DESC::NAME_LENGTH];
    if (file->read_word(word)) out->copy(word);
}

// The marker of that name in the loading manager's owner object; null without.
OBJ3D_BASE* find_owner_marker(const char* name, const char* event)
{
    auto* owner = dynamic_cast<OBJ_COLLECTION*>(owner_object());
    if (!owner) return nullptr;
    OBJ3D_BASE* marker = owner->find_marker(name);
    if (!marker) log_printf("%s: its owner has no marker \"%s\"", event, name);
    return marker;
}

// The owner object as a wave enemy; null otherwise.
ENEMY_MNGR::ENEMY* owner_wave_enemy()
{
    OBJ3D_BASE* object = owner_object();
    return object && object->get_type() == ENEMY_MNGR::ENEMY::TYPE ? static_cast<ENEMY_MNGR::ENEMY*>(object)
                                                                   : nullptr;
}

// Whether name equals lower (already in lower case) without regard to the
// case of ASCII letters, as the C locale compares names; the watch runs it for
// every enemy in play every frame.
bool equals_lowered(const char* name, const char* lower)
{
    for (;; ++name, ++lower) {
        char c = *name;
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        // A shorter name fails here on its terminator: "AB" against "abc" compares '\0' with 'c',
        // so neither string is read past its end.
        if (c != *lower) return false;
        if (!c) return true;
    }
}

}  // namespace

// ---- Enemies --------------------------------------------------------------------------

void EVENT_MNGR::EV_SPAWN_DYNE::load(FILE_DESC* file)
{
    read_name(file);
    read_word_into(file, &enemy_);
    ID_STRING marker_name("");
    read_word_into(file, &marker_name);
    trigger_.load_list(file);
    read_bool(file, &child_);
    marker_ = find_owner_marker(marker_name.c_str(), "SPAWN_DYNE");
}

void EVENT_MNGR::EV_SPAWN_DYNE::start()
{
    running_ = TRUE;
    trigger_.start();
}

void EVENT_MNGR::EV_SPAWN_DYNE::update()
{
    // The trigger is asked last, so it is not polled while the event is stopped or has no marker.
    if (!running_ || !marker_ || !trigger_.check(nullptr)) return;
    ENEMY_MNGR* enemies = ENEMY_MNGR::get_instance();
    ENEMY_MNGR::ENEMY* enemy = enemies->get_enemy(enemy_.c_str());
    // The trigger has already gone off here, so an unknown enemy name uses up that turn without a
    // spawn.
    if (!enemy) return;
    OWNER_INFO* record = owner_record();
    ENEMY_MNGR::ENEMY* parent = child_ && record && record->valid == 1 ? owner_wave_enemy() : nullptr;
    enemies->activate(enemy, marker_, parent);
}

void EVENT_MNGR::EV_KILL_PARENT::start()
{
    if (ENEMY_MNGR::ENEMY* enemy = owner_wave_enemy()) enemy->kill_parent();
}

void EVENT_MNGR::EV_ON_NO_DYNE::load(FILE_DESC* file)
{
    read_name(file);
    holder_.load(file, EVENT_MNGR::current);
    read_word_into(file, &enemy_);
    size_t i = 0;
    // Stops one short of the array to leave room for the terminator. "Dyne_A" is stored as
    // "dyne_a", the form equals_lowered expects as its second argument.
    for (const char* c = enemy_.c_str(); *c && i + 1 < sizeof lowered_; ++c, ++i) {
        lowered_[i] = *c >= 'A' && *c <= 'Z' ? static_cast<char>(*c - 'A' + 'a') : *c;
    }
    lowered_[i] = '\0';
}

void EVENT_MNGR::EV_ON_NO_DYNE::update()
{
    if (!is_armed()) return;
    LIST2D<ENEMY_MNGR::ENEMY*>* active = ENEMY_MNGR::get_instance()->get_active();
    for (ENEMY_MNGR::ENEMY* e = active->get_first(); e; e = active->get_next(e)) {
        // One match keeps the event armed. An empty list falls through and fires, so an enemy that
        // never appeared counts as gone.
        if (equals_lowered(e->get_id()->c_str(), lowered_)) return;
    }
    fire_once();
}

// ---- Bonuses --------------------------------------------------------------------------

void EVENT_MNGR::EV_SPAWN_BONUS::load(FILE_DESC* file)
{
    read_name(file);
    read_word_into(file, &bonus_);
    ID_STRING marker_name("");
    read_word_into(file, &marker_name);
    marker_ = find_owner_marker(marker_name.c_str(), "SPAWN_BONUS");
}

void EVENT_MNGR::EV_SPAWN_BONUS::start()
{
    OBJ3D_BASE* place = marker_ ? marker_ : owner_object();
    const D3DXMATRIX* world = place ? place->get_world_matrix() : nullptr;
    if (!world) return;
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    // Only the translation is copied onto the identity: a marker scaled by 2 at (3, 0, 5) gives an
    // unscaled matrix at (3, 0, 5).
    m._41 = world->_41;
    m._42 = world->_42;
    m._43 = world->_43;
    BONUS_MNGR::get_instance()->spawn(&bonus_, &m);
}

// ---- Paths ----------------------------------------------------------------------------

void EVENT_MNGR::EV_SET_POSIP_TO_ACTOR::load(FILE_DESC* file)
{
    read_name(file);
    skip_label(file);
    // An empty file name makes start do nothing.
    if (!read_fitting_word(file, file_, FILE_LENGTH, "SET_POSIP_TO_ACTOR")) file_[0] = '\0';
    char word[FILE_DESC::NAME_LENGTH];
    // Read directly, because read_word_into would first skip a word as the label and lose the
    // name.
    if (file->read_word(word)) posip_.copy(word);
    read_word_into(file, &part_);
}

void EVENT_MNGR::EV_SET_POSIP_TO_ACTOR::start()
{
    ACTOR* actor = owner_actor();
    if (!actor || !file_[0]) return;
    LEVEL::get_instance()->attach_posip(actor, &part_, file_, posip_.c_str());
}

void EVENT_MNGR::EV_SET_CAM_ON_SPLINE::load(FILE_DESC* file)
{
    read_name(file);
    read_word_into(file, &path_name_);
}

void EVENT_MNGR::EV_SET_CAM_ON_SPLINE::start()
{
    // A start while a path is held does not rewind it; reset must release it first.
    if (path_) return;
    LANDSCAPE::SPLINE_DUMMY* found = LANDSCAPE::get_instance()->get_spline_list()->find(path_name_.c_str());
    POS_INTERPOLATOR::POS_IP_BASE** slot = found ? found->get_posip() : nullptr;
    // Checked before anything changes, so a missing path or another kind of interpolator leaves
    // the camera mover's mode alone.
    if (!slot || !*slot || (*slot)->get_type() != POS_INTERPOLATOR::KIND_SPLINE_IP) return;
    path_ = *slot;
    D3DXMATRIX m;
    path_->reset(&m);
    GAME::get_instance()->get_camera_move()->mode = GAME::MYCAMERA_MOVE::SPLINE;
}

void EVENT_MNGR::EV_SET_CAM_ON_SPLINE::update()
{
    // In another mode the path is neither stepped nor released, so it is taken up again if the
    // spline mode returns.
    if (!path_ || GAME::get_instance()->get_camera_move()->mode != GAME::MYCAMERA_MOVE::SPLINE) return;
    D3DXMATRIX m;
    if (path_->update(&m)) path_->reset(&m);  // the camera loops along the path
    if (CAMERA* camera = D3D_RENDERER::get_instance()->get_camera()) camera->set_matrix(&m);
}
