// PLAYER::HELI: settings, life cycle, the flight step, the view limits, the
// contacts and the loop.
#include "actors/heli.h"

#include "actors/vehicle_common.h"

#include <algorithm>
#include <cmath>

#include "actors/enemy_manager.h"
#include "foundation/file_desc.h"
#include "foundation/fixed_string.h"
#include "foundation/log_file.h"
#include "foundation/names.h"
#include "graphics/camera.h"
#include "graphics/d3d_renderer.h"
#include "graphics/lights.h"
#include "motion/math_helpers.h"
#include "platform/d3dx_math.h"
#include "shell/game.h"
#include "shell/cockpit.h"
#include "world/level.h"

namespace {

constexpr const char* SETTINGS_FILE = "Heli.txt";

// Read afresh at each call, so nothing here keeps a time of its own; the throttle on contact
// damage compares against this clock.
float game_time() { return D3D_RENDERER::get_instance()->get_frametimer()->get_time(TRUE); }
float frame_time() { return D3D_RENDERER::get_instance()->get_frametimer()->get_frame_time(); }

KTINPUT_HANDLER::SET* player_input() { return PLAYER::get_instance()->get_score1()->get_inputset(); }

D3DXVECTOR3 scroll_position()
{
    D3DXVECTOR3 pos;
    LEVEL::get_instance()->get_scroll_pos(&pos);
    return pos;
}

// The value of an active action, 0 for an inactive one.
float action_amount(KTINPUT_HANDLER::SET* set, int action)
{
    // The value may be partial, so a half-pushed stick gives half the push; opposite actions are
    // subtracted by the caller and cancel out.
    return set->is_active(action) ? set->get_binding(action)->value : 0.0f;
}

// An angle after its acceleration, its damping over dt and its limit.
float tilt(float angle, float push, float damping, float limit, float dt)
{
    // Damping is the share of the angle left after one second; raising it to dt makes the decay
    // independent of the frame rate. With angle 10, push 2, damping 0.25 and dt 0.5 the result is
    // 12 * 0.5 = 6 degrees, before the limit. A damping of 1 never levels out, and 0 levels at
    // once.
    angle = (angle + push) * std::pow(damping, dt);
    // The limit must be 0 or more. With -5 the inner minimum is at most -5 and the outer maximum
    // then gives 5 whatever the angle.
    return std::max(-limit, std::min(limit, angle));
}

// The height of the top of a box in the world (its centre plus its extent along y).
float box_top(const COLL::BBOX* box)
{
    // Each axis adds its extent times the vertical part of its direction, and the absolute value
    // lets an axis pointing down count too. Extents 4, 1, 1 with axis heights 0.5, 0.87, 0 give 2
    // + 0.87 = 2.87 above the centre.
    float half = 0.0f;
    for (int i = 0; i < 3; ++i) half += box->extent[i] * std::fabs(box->world.axis[i].y);
    return box->world.centre.y + half;
}

}  // namespace

// ---- Construction and settings ------------------------------------------------------

PLAYER::HELI::HELI()
{
    collider.kind = COLLISION_MNGR::KIND_HELI;
    // The level's loop; a level without it has none, and says nothing.
    set_loop_path(LEVEL::get_instance()->load_posip_from_txt(LOOP_FILE, LOOP_NAME, TRUE));
}

PLAYER::HELI::~HELI() { POS_INTERPOLATOR::delete_posip(loop_path_); }

// Takes ownership of the path: it is either kept until replaced or destroyed here, when its type
// is not LOOP_PATH_TYPE. Null leaves the helicopter without a loop.
void PLAYER::HELI::set_loop_path(POS_INTERPOLATOR::POS_IP_BASE* path)
{
    // Setting the path already held must stop here, or the deletion below would destroy the path
    // about to be kept.
    if (path == loop_path_) return;
    // A running loop ends with its path, since update would otherwise go on calling follow_loop on
    // a deleted one.
    loop_active_ = FALSE;
    POS_INTERPOLATOR::delete_posip(loop_path_);
    loop_path_ = nullptr;
    if (path && path->get_type() == LOOP_PATH_TYPE) {
        loop_path_ = path;
    } else {
        POS_INTERPOLATOR::delete_posip(path);
    }
}

BOOL PLAYER::HELI::load_settings()
{
    STRING<PATH_INTERFACE::PATH_LENGTH> path;
    path.set(LEVEL::get_instance()->get_path_interface()->get_path(PLAYER::FOLDER_KIND, SETTINGS_FILE));
    return load_settings_from(path.c_str());
}

BOOL PLAYER::HELI::load_settings_from(const char* path)
{
    // The event manager's pass logs a missing file; the helicopter then keeps
    // its constructed values.
    events.load_path(path, &owner_info);
    // The file is read a second time here, for its sections; the event pass above has already run,
    // whether or not this opening succeeds.
    FILE_DESC file;
    if (!path || !LEVEL::get_instance()->get_path_interface()->file_exists(path) || !file.open_read(path)) {
        return FALSE;
    }
    EVENT_MNGR::SOURCE_SCOPE source(path);
    char section[FILE_DESC::NAME_LENGTH];
    // Sections may stand in any order, and those with other names are passed over.
    while (file.read_section(section)) {
        if (str_equal(section, "SETTINGS")) {
            read_settings(&file, path);
        } else if (str_equal(section, "FLIGHTMODEL")) {
            read_flight_model(&file, path);
        } else if (str_equal(section, "CREATE_WEAPONS_SLOT")) {
            vehicle::load_slot(&slots_, &file, this);
        }
    }
    return TRUE;
}

void PLAYER::HELI::read_settings(FILE_DESC* file, const char* path)
{
    // The hook count in the call below is written by hand and must change together with this
    // array.
    EVENT_MNGR::HOLDER* const hooks[] = {&on_start_events, &on_hit_events, &on_hit_inv_events, &on_shoot_events,
                                         &on_die_events};
    vehicle::read_settings(file, path, "PLAYER::HELI",
                           {&events, hooks, 5, &hp, &max_hp, &start_offset_, &life_.dying_time});
    // The only place here where the start offset becomes the current one. reset places the
    // helicopter at offset_, so a reset alone does not bring it back to the start.
    offset_ = start_offset_;
}

void PLAYER::HELI::read_flight_model(FILE_DESC* file, const char* path)
{
    LIGHTS::DESC_READER r(file, path);
    FLIGHT_MODEL& m = flight_;
    vehicle::read_finite(&r, "Speed", &m.speed, 1);
    vehicle::read_finite(&r, "PitchAcceleration", &m.pitch_acceleration, 1);
    vehicle::read_finite(&r, "MaxPitch", &m.max_pitch, 1);
    vehicle::read_finite(&r, "PitchDamping", &m.pitch_damping, 1);
    vehicle::read_finite(&r, "RollAcceleration", &m.roll_acceleration, 1);
    vehicle::read_finite(&r, "MaxRoll", &m.max_roll, 1);
    vehicle::read_finite(&r, "RollDamping", &m.roll_damping, 1);
    r.report("PLAYER::HELI", "the flight values read before stay, the others are 0");
    // A negative damping raised to the frame time is no number: the helicopter
    // and the camera following it would vanish. A negative limit holds no angle.
    vehicle::not_negative(&m.pitch_damping, "PLAYER::HELI", "pitch damping", path);
    vehicle::not_negative(&m.roll_damping, "PLAYER::HELI", "roll damping", path);
    vehicle::not_negative(&m.max_pitch, "PLAYER::HELI", "maximum pitch", path);
    vehicle::not_negative(&m.max_roll, "PLAYER::HELI", "maximum roll", path);
}

// ---- Life cycle -------------------------------------------------------------------------

void PLAYER::HELI::place_untilted(const D3DXVECTOR3* offset)
{
    // Offsets are relative to the scroll position throughout, which lets the helicopter travel
    // with the view without any input.
    const D3DXVECTOR3 pos = *offset + scroll_position();
    D3DXMatrixTranslation(&local_, pos.x, pos.y, pos.z);
    // Contact code such as push_back reads world_, which would still hold the old place until the
    // next update.
    world_ = local_;
}

void PLAYER::HELI::reset()
{
    // Cleared first, so the next update flies from the placement made below instead of following
    // the path.
    loop_active_ = FALSE;
    colliding_frames_ = 0;
    life_.set_state(PLAYER::VEHICLE_STATE::SPAWNING);
    // Makes the first contact after a reset count at once instead of waiting out an interval begun
    // earlier.
    contact_time_ = 0.0f;
    place_untilted(&offset_);
    flight_.pitch = 0.0f;
    flight_.roll = 0.0f;
    // Placing and levelling come before this call, so the start events find the helicopter in its
    // new place.
    ACTOR::reset();
    set_stencil_ref(2);
    // After the start events, which may hand out the weapons the stores replace.
    slots_.for_each([](SHOT_MNGR::SLOT* slot) { slot->restore_from_store(); });
}

void PLAYER::HELI::update(const D3DXMATRIX* parent_world)
{
    if (!owner_info.active) return;
    if (life_.get_state() == PLAYER::VEHICLE_STATE::DEAD) {
        stop();
        PLAYER::get_instance()->next_life_heli(TRUE);
        return;  // the player manager frees this object when its update returns
    }
    // Either branch must finish local_ before the collection's update below, which passes the
    // placement on to the parts.
    if (loop_active_) {
        follow_loop();
    } else {
        fly();
    }
    OBJ_COLLECTION::update(parent_world);
    events.update();
    life_.update();
    KTINPUT_HANDLER::SET* input = player_input();
    // Checked after the movement, so a loop started now moves the helicopter from the next frame
    // on.
    if (!loop_active_ && input->is_active(KTINPUT_HANDLER::SET::ACTION1)) start_loop();
    // While dying it still flies and can start a loop, but the weapons below are not reached.
    if (life_.get_state() == PLAYER::VEHICLE_STATE::DYING) return;
    vehicle::fire_slots(&slots_, input, this);
}

void PLAYER::HELI::stop()
{ vehicle::stop(this); }

void PLAYER::HELI::die()
{ vehicle::die(this, &life_); }

void PLAYER::HELI::on_hit(float damage, const RAY* ray, float length)
{
    vehicle::take_hit(this, &life_, damage, ray, length);
}

void PLAYER::HELI::on_contact(float damage, OBJ3D_BASE* other)
{
    vehicle::take_contact(this, &life_, damage, other);
}

// The factors multiply the current values and so add up over calls: 1.5 twice gives 2.25, and
// undoing a call takes the reciprocal factors. Limits and damping stay as they are. The push out
// of obstacles uses the same accelerations and changes with them.
void PLAYER::HELI::scale_handling(float a, float b)
{
    flight_.speed *= a;
    flight_.pitch_acceleration *= b;
    flight_.roll_acceleration *= b;
}

// ---- Flying -----------------------------------------------------------------------------

void PLAYER::HELI::fly()
{
    // The free and spline cameras leave the helicopter where it is.
    if (GAME::get_instance()->get_camera_move()->mode != GAME::MYCAMERA_MOVE::LEVEL_CAMERA) return;
    const float dt = frame_time();
    // The last frame's tilt moves it: its up axis laid flat, (-sin roll, 0,
    // cos roll sin pitch), unnormalised.
    const D3DXVECTOR3 direction(local_._21, 0.0f, local_._23);
    // A level helicopter has a zero direction and holds its place on the screen. Rolled 30 degrees
    // with no pitch, the direction is (-0.5, 0, 0), so speed 40 over 0.1 s moves it 2 units
    // towards negative x.
    offset_ += direction * (flight_.speed * dt);
    const D3DXVECTOR3 pos = offset_ + scroll_position();
    local_._41 = pos.x;
    local_._42 = pos.y;
    local_._43 = pos.z;
    // Must follow the new position and precede the tilt, which carries the corrected translation
    // over into the new matrix.
    clamp_to_screen();
    update_tilt();
}

void PLAYER::HELI::update_tilt()
{
    KTINPUT_HANDLER::SET* input = player_input();
    const float dt = frame_time();
    FLIGHT_MODEL& m = flight_;
    using SET = KTINPUT_HANDLER::SET;
    // Angles are in degrees, positive roll leading towards negative x. An acceleration of 200 with
    // LEFT at 1 and dt 0.02 pushes by 4 degrees.
    const float roll_push = m.roll_acceleration * dt * (action_amount(input, SET::LEFT) - action_amount(input, SET::RIGHT));
    m.roll = tilt(m.roll, roll_push, m.roll_damping, m.max_roll, dt);
    const float pitch_push = m.pitch_acceleration * dt * (action_amount(input, SET::UP) - action_amount(input, SET::DOWN));
    m.pitch = tilt(m.pitch, pitch_push, m.pitch_damping, m.max_pitch, dt);
    // The rotation call overwrites the whole matrix, so the position is saved here and put back
    // afterwards.
    const D3DXVECTOR3 pos(local_._41, local_._42, local_._43);
    D3DXMatrixRotationYawPitchRoll(&local_, 0.0f, deg_to_rad(m.pitch), deg_to_rad(m.roll));
    local_._41 = pos.x;
    local_._42 = pos.y;
    local_._43 = pos.z;
}

void PLAYER::HELI::clamp_to_screen()
{
    // A start offset outside the view is left alone until the spawning state is over.
    if (life_.get_state() == PLAYER::VEHICLE_STATE::SPAWNING) return;
    const D3DXVECTOR3 pos(local_._41, local_._42, local_._43);
    vehicle::VIEW_LIMITS v;
    if (!vehicle::view_limits(pos, EDGE_MARGIN_X, EDGE_MARGIN_Z, &v)) return;  // no view to keep inside
    const float x_min = v.x_min, x_max = v.x_max, z_min = v.z_min, z_max = v.z_max;
    if (pos.x < x_min) {
        // The offset takes the same correction as the matrix; otherwise it would drift on beyond
        // the edge and steering back would first have to use up the excess. With x_min -20 and x
        // at -23 the offset gains 3.
        offset_.x += x_min - pos.x;
        local_._41 = x_min;
    } else if (pos.x > x_max) {
        offset_.x -= pos.x - x_max;
        local_._41 = x_max;
    }
    if (pos.z < z_min) {
        // Held against the bottom edge by an obstacle for long: crushed.
        if (colliding_frames_ > CRUSH_FRAMES) {
            die();
        } else {
            offset_.z += z_min - pos.z;
            local_._43 = z_min;
        }
    } else if (pos.z > z_max && z_max >= z_min) {
        // A camera looking above the horizon has no top edge at this height
        // (its plane lies behind): only the bottom one holds.
        offset_.z -= pos.z - z_max;
        local_._43 = z_max;
    }
}

// ---- Contacts ---------------------------------------------------------------------------

void PLAYER::HELI::check_collisions()
{
    if (!has_collision()) return;
    const BOOL contact = vehicle::first_contact(this, [this](COLLISION_MNGR::COLLIDER* c) { return touch(c); });
    // One frame without contact starts the count again, so brief separate touches never add up to
    // a crushing.
    colliding_frames_ = contact ? colliding_frames_ + 1 : 0;
}

BOOL PLAYER::HELI::can_collect(ACTOR* bonus) { return vehicle::may_collect(this, bonus); }

// Answers whether the collider counts as a contact this frame, which feeds the crush count.
BOOL PLAYER::HELI::touch(COLLISION_MNGR::COLLIDER* c)
{
    ACTOR* other = vehicle::touchable(c);
    if (!other) return FALSE;
    switch (c->kind) {
    case COLLISION_MNGR::KIND_LANDSCAPE_ENEMY:
        // Only what rises to the helicopter's height or above it.
        if (box_top(other->get_bbox()) < box_top(get_bbox())) return FALSE;
        [[fallthrough]];
    case COLLISION_MNGR::KIND_ENEMY: {
        const COLL::BBOX* box = collides_with(other);
        if (!box) return FALSE;
        // Damage is limited to one exchange per interval, but the push below acts in every frame
        // of contact.
        exchange_contact_damage(other, game_time());
        push_back(box);
        return TRUE;
    }
    case COLLISION_MNGR::KIND_BONUS:
        return vehicle::collect(this, other, can_collect(other));
    default:
        return FALSE;
    }
}

void PLAYER::HELI::exchange_contact_damage(ACTOR* other, float now)
{
    // One clock serves all opponents: touching a second enemy within the interval costs neither
    // side anything. With an interval of 1 s, a contact at 5.0 makes the next one count from 6.0.
    if (now < contact_time_) return;
    contact_time_ = now + CONTACT_INTERVAL;
    on_contact(other->get_contact_damage(), other);
    // The other actor's loss is its own figure, not one of the helicopter's.
    other->on_contact(other->get_contact_damage_taken(), this);
}

void PLAYER::HELI::push_back(const COLL::BBOX* box)
{
    const D3DXVECTOR3 from(world_._41, world_._42, world_._43);
    RAY ray;
    // The ray runs from the helicopter to the box's centre; the face nearest to where it enters
    // decides how the push is shared between roll and pitch.
    ray.set_from_points(&from, &box->world.centre, nullptr);
    float dist = 0.0f;
    // Without an entry point there is no face to push from, and the tilt stays as it is.
    if (!COLL::BBOX::intersects_ray(box, &ray, &dist)) return;
    D3DXVECTOR3 hit;
    ray.get_point(&hit, dist);
    PLANE face;
    box->get_nearest_face_plane(&hit, &face);
    const float dt = frame_time();
    // Tilted away from the box, the helicopter slides out of it.
    const float roll_push = std::fabs(face.a) * PUSH_FACTOR * flight_.roll_acceleration * dt;
    // Only the tilt changes here; later flight steps turn it into movement and apply the limits. A
    // side face with normal (1, 0, 0) gives full roll and no pitch, and a top face gives neither.
    // A box towards positive x adds positive roll, which leads away from it.
    flight_.roll += ray.direction.x > 0.0f ? roll_push : -roll_push;
    const float pitch_push = std::fabs(face.c) * PUSH_FACTOR * flight_.pitch_acceleration * dt;
    flight_.pitch += ray.direction.z >= 0.0f ? -pitch_push : pitch_push;
}

// ---- The loop ---------------------------------------------------------------------------

void PLAYER::HELI::start_loop()
{
    if (loop_active_ || !loop_path_) return;
    // follow_loop overwrites offset_ every frame, so the place to return to has to be kept apart.
    saved_offset_ = offset_;
    D3DXMATRIX at;
    // The path is laid at the offset without the scroll position, because follow_loop adds the
    // current scroll itself.
    D3DXMatrixTranslation(&at, offset_.x, offset_.y, offset_.z);
    loop_path_->place_at(&at);
    loop_path_->attach(&local_, this, nullptr);
    loop_active_ = TRUE;
}

void PLAYER::HELI::follow_loop()
{
    // The path places the helicopter relative to the scroll position.
    const BOOL ended = loop_path_->update(&local_);
    if (ended) {
        loop_active_ = FALSE;
        // The helicopter ends level at the screen position where the loop began, wherever the path
        // finished.
        offset_ = saved_offset_;
        place_untilted(&saved_offset_);
        flight_.pitch = 0.0f;
        flight_.roll = 0.0f;
        return;
    }
    // Stored before the scroll is added, or the offset would contain it. A path position of z 5
    // with the scroll at 100 keeps offset 5 and places the helicopter at 105. The view limits are
    // not applied during a loop.
    offset_ = D3DXVECTOR3(local_._41, local_._42, local_._43);
    const D3DXVECTOR3 pos = offset_ + scroll_position();
    local_._41 = pos.x;
    local_._42 = pos.y;
    local_._43 = pos.z;
}

// ---- Weapons ----------------------------------------------------------------------------

void PLAYER::HELI::add_weapon(ID_STRING* slot_name, SHOT_MNGR::SEQUENCE* seq) { vehicle::add_weapon(&slots_, slot_name, seq); }

void PLAYER::HELI::remove_weapon(ID_STRING* slot_name, ID_STRING* shot_name)
{
    vehicle::remove_weapon(&slots_, slot_name, shot_name);
}

void PLAYER::HELI::set_weapons_enabled(BOOL on) { vehicle::set_weapons_enabled(&slots_, on); }

int PLAYER::HELI::get_ammo(ID_STRING* shot) { return vehicle::count_ammo(&slots_, shot); }
