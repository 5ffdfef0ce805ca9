// COCKPIT::PLAYER_CP: one vehicle's display part: score, hit-point bar,
// spare-life stamps and the hit flash.
#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "effects/font3d.h"
#include "foundation/fixed_string.h"
#include "graphics/d3d_renderer.h"
#include "graphics/marker.h"
#include "graphics/mesh_base.h"
#include "graphics/obj_simple.h"
#include "graphics/texture.h"
#include "graphics/texture_manager.h"
#include "motion/math_helpers.h"
#include "shell/cockpit.h"
#include "shell/cockpit_draw.h"
#include "world/level.h"

namespace {

constexpr float SCORE_SIZE = 0.2f;
// Indexed by ROLE, so the order must match the enum. The names also form the object names, such as
// "Jeep_HP" and "Jeep_Life".
const char* const ROLE_NAMES[] = {"Heli", "Jeep", "Boat"};

}  // namespace

COCKPIT::PLAYER_CP::RJOB_TEXT::RJOB_TEXT(PLAYER_CP* o) : owner(o) { cockpit_draw::set_up_text_job(this); }

void COCKPIT::PLAYER_CP::RJOB_TEXT::render() { owner->render_texts(); }

COCKPIT::PLAYER_CP::PLAYER_CP(ROLE role) : text_job_(this), role_(role) {}

COCKPIT::PLAYER_CP::~PLAYER_CP() = default;

ACTOR* COCKPIT::PLAYER_CP::get_vehicle()
{
    PLAYER* player = PLAYER::get_instance();
    return role_ == HELI_ROLE ? player->get_heli() : role_ == JEEP_ROLE ? player->get_jeep() : player->get_boat();
}

// The helicopter has the first player's record; jeep and boat share the second's, so both of those
// parts show the same score and lives.
PLAYER::SCORE* COCKPIT::PLAYER_CP::get_record()
{
    PLAYER* player = PLAYER::get_instance();
    return role_ == HELI_ROLE ? player->get_score1() : player->get_score2();
}

void COCKPIT::PLAYER_CP::set_flags(BOOL on)
{
    // Read before the base call, which may change the flash part's visibility along with the rest.
    const BOOL flash_shown = flash_part_ && flash_part_->is_visible();
    OBJ_COLLECTION::set_flags(on);
    // The life object is only a stamp: render_texts draws it by hand once per spare life, so it
    // must not also be drawn as an ordinary part of the scene.
    if (life_object_) life_object_->set_flags(FALSE);
    if (flash_part_) flash_part_->set_flags(flash_shown);
}

void COCKPIT::PLAYER_CP::look_up_parts()
{
    const char* role = ROLE_NAMES[role_];
    char where[64];
    std::snprintf(where, sizeof where, "the cockpit part \"%s\"", role);
    score_marker_ = cockpit_draw::look_up_marker(this, "MARK_Score", where);
    // The cast also turns down a collection called "Upgrades" that is not an upgrade row.
    upgradebox_ = dynamic_cast<UPGRADEBOX*>(find_collection("Upgrades"));
    // Called with a null collection only for its log line; the result is null anyway.
    if (!upgradebox_) cockpit_draw::look_up_collection(nullptr, "Upgrades", where);
    // Optional: a part without it has no flash.
    flash_part_ = find_collection("Flash");
    life_marker_ = cockpit_draw::look_up_marker(this, "MARK_Life", where);
    char name[ID_STRING::LENGTH];
    std::snprintf(name, sizeof name, "%s_HP", role);
    hp_object_ = cockpit_draw::look_up_simple(this, name, where);
    std::snprintf(name, sizeof name, "%s_Life", role);
    life_object_ = cockpit_draw::look_up_simple(this, name, where);
}

void COCKPIT::PLAYER_CP::reset()
{
    // No bar texture has index -1, so the first update after a reset sets one whatever the hit
    // points are.
    hp_index_ = -1;
    hp_blink_time_ = 0.0f;
    hp_blink_frame_ = 0;
    flash_end_ = NO_FLASH;
    look_up_parts();
    if (upgradebox_) upgradebox_->set_owner(this);
    if (flash_part_) flash_part_->set_flags(FALSE);
    if (life_object_) life_object_->set_flags(FALSE);
    font_ = cockpit_draw::text_font("Font1.fon");
    ACTOR* vehicle = get_vehicle();
    // The bar is measured against the hit points the vehicle has at this moment, so the vehicle
    // must already have its full number when the cockpit is reset. Without a vehicle the maximum
    // is 0.
    max_hp_ = vehicle ? vehicle->get_hp() : 0.0f;
    owner_info.active = 1;
    update_matrix(cockpit_draw::camera_world());
    OBJ_COLLECTION::reset();
    set_actions_paused("OnStart", FALSE);
    on_start_events.fire();
}

void COCKPIT::PLAYER_CP::update(const D3DXMATRIX* parent_world)
{
    if (!is_visible()) return;
    update_hp_display();
    update_flash();
    ACTOR::update(parent_world);
    // Tested again because the steps above, which include the actor's own update, may have hidden
    // the part. The job is queued anew each frame and writes the score, the stamps and the icons'
    // counts.
    if (is_visible()) RENDER_LIST::get_instance()->add_job(&text_job_);
}

void COCKPIT::PLAYER_CP::stop()
{
    OBJ_COLLECTION::stop();
    restore_posips();
    events.reset();
}

void COCKPIT::PLAYER_CP::flash()
{
    if (!flash_part_) return;
    flash_part_->set_flags(TRUE);
    // A further hit during a flash moves the end on, so the flash lasts FLASH_TIME from the latest
    // call.
    flash_end_ = cockpit_draw::game_time() + FLASH_TIME;
}

void COCKPIT::PLAYER_CP::update_flash()
{
    // While no flash runs, flash_end_ is NO_FLASH, far beyond the clock, so this returns at once.
    if (!flash_part_ || cockpit_draw::game_time() < flash_end_) return;
    flash_end_ = NO_FLASH;
    flash_part_->set_flags(FALSE);
}

void COCKPIT::PLAYER_CP::set_bar_texture(const char* name)
{
    MESH_BASE* mesh = hp_object_ ? hp_object_->get_mesh() : nullptr;
    if (!mesh) return;
    TEXTURE_MANAGER* textures = D3D_RENDERER::get_instance()->get_texture_manager();
    TEXTURE* texture = textures ? textures->get_texture(name, LEVEL::get_instance()->get_path_interface()) : nullptr;
    // A texture whose image is missing is cached empty: the bar keeps the one it has.
    if (!texture || texture->get_width() <= 0) return;
    mesh->set_texture(texture);
}

// Turns the hit points into one of thirteen bar states, 0 for full and 12 for empty. With a
// maximum of 120, 56 hit points give 56 / 120 * 12 + 0.5 = 6.1, which becomes 6, and 12 - 6
// selects HP_6.tga. Full hit points, or more than the maximum, give index 0.
void COCKPIT::PLAYER_CP::update_hp_display()
{
    ACTOR* vehicle = get_vehicle();
    if (!vehicle) return;
    const float hp = vehicle->get_hp();
    // No full bar to measure against (or a dead vehicle): the bar is empty.
    float v = max_hp_ > 0.0f && hp >= 0.0f ? hp / max_hp_ * 12.0f + 0.5f : 0.0f;
    clamp_float(&v, 0.0f, 12.5f);
    const int index = std::clamp(EMPTY_BAR - float_to_int(&v), 0, EMPTY_BAR);
    char name[32];
    if (index < EMPTY_BAR) {
        // The texture is looked up only when the step changes, not every frame.
        if (index == hp_index_) return;
        hp_index_ = index;
        std::snprintf(name, sizeof name, "%s%d.tga", "HP_", index);
        set_bar_texture(name);
        return;
    }
    const float now = cockpit_draw::game_time();
    // On entering the empty state the blink texture is set at once, without waiting for the timer
    // or switching frames. After that the frame flips between 0 and 1 each time BLINK_PERIOD has
    // passed.
    const BOOL first = hp_index_ != EMPTY_BAR;
    hp_index_ = EMPTY_BAR;
    if (!first && now < hp_blink_time_) return;
    if (!first) hp_blink_frame_ ^= 1;
    hp_blink_time_ = now + COCKPIT::BLINK_PERIOD;
    std::snprintf(name, sizeof name, "%s%d.tga", "HP_xblink", hp_blink_frame_);
    set_bar_texture(name);
}

void COCKPIT::PLAYER_CP::render_texts()
{
    ++text_draws_;
    stamps_drawn_ = 0;
    score_text_[0] = '\0';
    // Without a usable font the stamps and the icons' counts are left out too, not just the score.
    if (!cockpit_draw::can_write(font_)) return;
    PLAYER::SCORE* record = get_record();
    // Banked and pending may each be near the int's end.
    const int64_t score = int64_t(record->get_score()) + int64_t(record->get_pending_score());
    // At least seven digits: 1200 banked and 34 pending give "0001234". Larger scores simply grow
    // longer, and the buffer holds any 64-bit number.
    std::snprintf(score_text_, sizeof score_text_, "%07" PRId64, score);
    if (score_marker_) cockpit_draw::write_at(font_, score_text_, score_marker_->get_world_matrix(), SCORE_SIZE);
    if (life_object_ && life_marker_) {
        // This points at the object's own world matrix. Writing the marker's matrix into it gives
        // the stamp the marker's orientation, and changing its last row below moves the next stamp
        // drawn.
        D3DXMATRIX* stamp = life_object_->get_world_matrix();
        *stamp = *life_marker_->get_world_matrix();
        const D3DXMATRIX* camera = cockpit_draw::camera_world();
        D3DXVECTOR3 step = camera ? D3DXVECTOR3(camera->_11, camera->_12, camera->_13) : D3DXVECTOR3(1, 0, 0);
        // The stamps run along the camera's right axis, to the left for the helicopter and to the
        // right for the others.
        step *= role_ == HELI_ROLE ? -LIFE_STEP : LIFE_STEP;
        D3DXVECTOR3 pos(stamp->_41, stamp->_42, stamp->_43);
        // The life in play is not a spare: three lives give two stamps, and one or none gives no
        // stamp because the loop does not run.
        const int stamps = std::min(record->get_lives() - 1, COCKPIT::MAX_STAMPS);
        for (int i = 0; i < stamps; ++i) {
            stamp->_41 = pos.x;
            stamp->_42 = pos.y;
            stamp->_43 = pos.z;
            life_object_->render();
            ++stamps_drawn_;
            pos += step;
        }
    }
    // The icons queue no text job of their own, so their counts appear only when this part's job
    // runs.
    if (upgradebox_) upgradebox_->render_counts();
}
