// Player 2's jeep and boat, their shared drive and contacts, the gun turret,
// and the player manager's factory of all three vehicles.
#include "actors/player_vehicles.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "actors/vehicle_common.h"
#include "effects/particle_action.h"
#include "effects/particle_emitter.h"
#include "effects/particles.h"
#include "foundation/file_desc.h"
#include "foundation/fixed_string.h"
#include "foundation/log_file.h"
#include "foundation/memory.h"
#include "foundation/names.h"
#include "foundation/stand_in_calls.h"
#include "graphics/d3d_renderer.h"
#include "motion/math_helpers.h"
#include "platform/d3dx_math.h"
#include "shell/game.h"
#include "shell/ktinput_handler.h"
#include "world/landscape.h"
#include "world/level.h"

namespace {

// make_vehicle indexes this by VEHICLE, so the order must follow the values of that enum.
constexpr const char* NAMES[] = {"PLAYER::JEEP", "PLAYER::HELI", "PLAYER::BOAT"};
const D3DXVECTOR3 UP(0.0f, 1.0f, 0.0f);

FRAMETIMER* timer() { return D3D_RENDERER::get_instance()->get_frametimer(); }

D3DXVECTOR3 scroll_position()
{
    D3DXVECTOR3 pos;
    LEVEL::get_instance()->get_scroll_pos(&pos);
    return pos;
}

// v normalised; a vector too short to have a direction stays zero.
D3DXVECTOR3 unit(const D3DXVECTOR3& v)
{
    const float len = D3DXVec3Length(&v);
    // The negated test also catches a NaN length, which a plain "len <= 1e-6f" would let through
    // to the division.
    if (!(len > 1e-6f)) return D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    return v / len;
}

// v laid flat (y := 0) and normalised.
D3DXVECTOR3 flat_unit(D3DXVECTOR3 v)
{
    v.y = 0.0f;
    return unit(v);
}

// D3DX matrices keep their vectors in rows: 0 to 2 are the right, up and forward axes, 3 is the
// position. The fourth column is left out.
D3DXVECTOR3 row(const D3DXMATRIX* m, int r) { return D3DXVECTOR3(m->m[r][0], m->m[r][1], m->m[r][2]); }

void set_row(D3DXMATRIX* m, int r, const D3DXVECTOR3& v)
{
    m->m[r][0] = v.x;
    m->m[r][1] = v.y;
    m->m[r][2] = v.z;
}

// The rotation of a part's local matrix replaced, its position kept.
void turn_part(OBJ3D_BASE* part, const D3DXMATRIX& rotation)
{
    D3DXMATRIX* local = part ? part->get_local_matrix() : nullptr;
    if (!local) return;
    for (int r = 0; r < 3; ++r) set_row(local, r, row(&rotation, r));
}

// The angle from heading to wanted about the y axis, in radians (positive
// when wanted lies to the right, seen from above with y up).
float signed_angle(const D3DXVECTOR3& heading, const D3DXVECTOR3& wanted)
{
    float a = acos_clamped(D3DXVec3Dot(&heading, &wanted));
    D3DXVECTOR3 c;
    D3DXVec3Cross(&c, &heading, &wanted);
    // From +z to +x the cross product is (0, 1, 0), giving +90 degrees; from +x to +z it is -90.
    // For exactly opposite directions the cross product is zero and the result is +180.
    return c.y < 0.0f ? -a : a;
}

// The level's heading frame: side, up and the flat heading, rows of m.
void level_frame(D3DXMATRIX* m)
{
    D3DXVECTOR3 heading = flat_unit(row(m, 2));
    // A vehicle pointing straight up or down has no flat heading. Without the +z fallback the side
    // vector would be zero too and the matrix would collapse.
    if (heading == D3DXVECTOR3(0.0f, 0.0f, 0.0f)) heading = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
    D3DXVECTOR3 side;
    // Up cross heading gives the right-hand side in this left-handed frame: for heading +z the
    // result is +x.
    D3DXVec3Cross(&side, &UP, &heading);
    set_row(m, 0, unit(side));
    set_row(m, 1, UP);
    set_row(m, 2, heading);
}

}  // namespace

// ---- The factory --------------------------------------------------------------------------

void PLAYER::make_vehicle(VEHICLE kind)
{
    STAND_IN::record((std::string("PLAYER::make_vehicle ") + NAMES[kind]).c_str());
    switch (kind) {
    case JEEP_VEHICLE: jeep_ = NEW JEEP; break;
    case HELI_VEHICLE: heli_ = NEW HELI; break;
    case BOAT_VEHICLE: boat_ = NEW BOAT; break;
    }
}

// ---- The gun turret -----------------------------------------------------------------------

void PLAYER::GUN_TURRET::init(ACTOR* owner)
{
    owner_ = owner;
    gun_pack_ = owner ? owner->find_collection("GunPack") : nullptr;
    gun_ = owner ? owner->find_collection("Gun") : nullptr;
}

// Turns the gun pack level, picks the enemy closest in direction to the gun's aim, then pitches
// the gun at the place that enemy is moving to. The input set is not used. Without an owner or
// either part nothing turns.
void PLAYER::GUN_TURRET::update(KTINPUT_HANDLER::SET*)
{
    if (!owner_ || !gun_pack_ || !gun_) return;
    // Up the screen, whatever the vehicle's heading.
    const D3DXVECTOR3 heading = flat_unit(row(owner_->get_world_matrix(), 2));
    D3DXMATRIX yaw;
    // The pack is a part of the vehicle, so it must undo the vehicle's yaw. With the vehicle
    // heading +x (yaw 90) this angle is -90, and the two add up to world +z.
    D3DXMatrixRotationY(&yaw, signed_angle(heading, D3DXVECTOR3(0.0f, 0.0f, 1.0f)));
    turn_part(gun_pack_, yaw);

    const D3DXVECTOR3 from = row(owner_->get_world_matrix(), 3);
    const D3DXVECTOR3 aim_dir = flat_unit(row(gun_->get_world_matrix(), 2));
    OBJ_COLLECTION* target = nullptr;
    // Below the smallest possible cosine, -1, so the first enemy is taken even if it lies behind.
    // After that only a strictly better direction replaces it; distance plays no part.
    float best = -2.0f;
    for (COLLISION_MNGR::WALK walk; COLLISION_MNGR::COLLIDER* c = walk.next();) {
        // The owner must be valid and still have its object before the cast below may use it.
        if (c->kind != COLLISION_MNGR::KIND_ENEMY || !c->owner || c->owner->valid != 1 || !c->owner->object) continue;
        auto* enemy = static_cast<OBJ_COLLECTION*>(c->owner->object);
        const D3DXVECTOR3 to = flat_unit(row(enemy->get_world_matrix(), 3) - from);
        const float d = D3DXVec3Dot(&to, &aim_dir);
        if (d > best) {
            best = d;
            target = enemy;
        }
    }
    D3DXMATRIX pitch;
    D3DXMatrixIdentity(&pitch);
    if (target) {
        const D3DXVECTOR3 at = row(target->get_world_matrix(), 3);
        D3DXVECTOR3 v(0.0f, 0.0f, 0.0f);
        target->get_velocity(&v);
        const D3DXVECTOR3 to_target = at - from;
        // Leads the target: its flight time is taken as distance / LEAD_DIVISOR. If the divisor
        // were 20, an enemy 40 away would be aimed at where its velocity takes it in 2 time units.
        const D3DXVECTOR3 d = unit(at + v * (D3DXVec3Length(&to_target) / LEAD_DIVISOR) - from);
        D3DXVECTOR3 h = d;
        h.y = gun_pack_->get_world_matrix()->_32;
        h = unit(h);
        float e = rad_to_deg(acos_clamped(D3DXVec3Dot(&d, &h)));
        if (d.y < h.y) e = -e;
        e = std::clamp(e, MIN_PITCH, MAX_PITCH);
        // A positive turn about x dips the +z axis, so the elevation is negated to raise the
        // muzzle.
        D3DXMatrixRotationX(&pitch, -deg_to_rad(e));
    }
    // With no target the matrix is still the identity, which puts the gun back in line with its
    // pack.
    turn_part(gun_, pitch);
}

// ---- What the jeep and the boat share -----------------------------------------------------

PLAYER_DRIVEN_VEHICLE::PLAYER_DRIVEN_VEHICLE(const char* who, const char* settings_file, float knock_share,
                                             float speed_kept)
    : who_(who), settings_file_(settings_file), knock_share_(knock_share), speed_kept_(speed_kept)
{
    collider.kind = COLLISION_MNGR::KIND_JEEP_BOAT;
    life_.set_state(PLAYER::VEHICLE_STATE::NOT_STARTED);
}

PLAYER_DRIVEN_VEHICLE::~PLAYER_DRIVEN_VEHICLE() = default;

// Both driven vehicles belong to player 2, so input comes from the second score record. It is
// fetched anew at each call, so a changed input set takes effect at once.
KTINPUT_HANDLER::SET* PLAYER_DRIVEN_VEHICLE::input() { return PLAYER::get_instance()->get_score2()->get_inputset(); }

BOOL PLAYER_DRIVEN_VEHICLE::level_camera()
{
    return GAME::get_instance()->get_camera_move()->mode == GAME::MYCAMERA_MOVE::LEVEL_CAMERA;
}

float PLAYER_DRIVEN_VEHICLE::frame_time() { return timer()->get_frame_time(); }

void PLAYER_DRIVEN_VEHICLE::set_position(const D3DXVECTOR3& p)
{
    local_._41 = p.x;
    local_._42 = p.y;
    local_._43 = p.z;
}

BOOL PLAYER_DRIVEN_VEHICLE::load_settings()
{
    STRING<PATH_INTERFACE::PATH_LENGTH> path;
    path.set(LEVEL::get_instance()->get_path_interface()->get_path(PLAYER::FOLDER_KIND, settings_file_));
    const BOOL opened = load_settings_from(path.c_str());
    // Runs even when the settings file did not open, so the part pointers and the turret are set
    // up in either case.
    find_parts();
    return opened;
}

BOOL PLAYER_DRIVEN_VEHICLE::load_settings_from(const char* path)
{
    events.load_path(path, &owner_info);
    FILE_DESC file;
    // The order matters: a null path must be ruled out before it is looked up, and the file's
    // existence checked before it is opened.
    BOOL opened = path && LEVEL::get_instance()->get_path_interface()->file_exists(path) && file.open_read(path);
    if (opened) {
        EVENT_MNGR::SOURCE_SCOPE source(path);
        BOOL settings = FALSE, drive = FALSE;
        char section[FILE_DESC::NAME_LENGTH];
        while (file.read_section(section)) {
            if (str_equal(section, "SETTINGS")) {
                EVENT_MNGR::HOLDER* const hooks[] = {&on_start_events, &on_hit_events, &on_hit_inv_events,
                                                     &on_shoot_events, &on_die_events, &on_start_jump_events};
                vehicle::read_settings(&file, path, who_,
                                       {&events, hooks, 6, &hp, &max_hp, &start_offset_, &life_.dying_time});
                settings = TRUE;
            } else if (str_equal(section, "DRIVEMODEL")) {
                read_drive_model(&file, path);
                drive = TRUE;
            } else if (str_equal(section, "CREATE_WEAPONS_SLOT")) {
                vehicle::load_slot(&slots_, &file, this);
            }
        }
        // A missing section is logged but does not change the result: TRUE means that the file was
        // opened, not that it was complete.
        if (!settings || !drive) {
            log_printf("%s: %s has no %s; %s", who_, path,
                       !settings && !drive ? "SETTINGS and no DRIVEMODEL" : !settings ? "SETTINGS" : "DRIVEMODEL",
                       !drive ? "the vehicle stands" : "the vehicle keeps its built energy and start place");
        }
    }
    return opened;
}

void PLAYER_DRIVEN_VEHICLE::read_drive_model(FILE_DESC* file, const char* path)
{
    LIGHTS::DESC_READER r(file, path);
    DRIVE_MODEL& m = drive_;
    vehicle::read_finite(&r, "Accel", &m.accel, 1);
    vehicle::read_finite(&r, "Retention", &m.retention, 1);
    vehicle::read_finite(&r, "AirRetention", &m.air_retention, 1);
    vehicle::read_finite(&r, "SteerRate", &m.steer_rate, 1);
    vehicle::read_finite(&r, "MaxSteer", &m.max_steer, 1);
    vehicle::read_finite(&r, "Gravity", &m.gravity, 1);
    vehicle::read_finite(&r, "JumpImpulse", &m.jump_impulse, 1);
    r.report(who_, "the drive values read before stay, the others are 0");
    // A negative share raised to the frame time is no number; a negative limit
    // holds no angle.
    vehicle::not_negative(&m.retention, who_, "retention", path);
    vehicle::not_negative(&m.air_retention, who_, "air retention", path);
    // steer() clamps between -limit and limit; a negative maximum would swap these bounds, for
    // which std::clamp has no defined result.
    vehicle::not_negative(&m.max_steer, who_, "maximum steering angle", path);
}

// Common start for both vehicles, called last by their reset(). It clears all motion and contact
// state, finds a free place near the wanted one and makes the vehicle ready to fire.
void PLAYER_DRIVEN_VEHICLE::spawn_at(const D3DXVECTOR3& where)
{
    knock_velocity_ = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    velocity_ = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    last_contact_ = nullptr;
    // A count left from the last life could pass CRUSH_FRAMES and kill the new vehicle at its
    // first touch of the bottom edge.
    contact_frames_ = 0;
    vertical_speed_ = 0.0f;
    next_contact_time_ = 0.0f;
    steer_angle_ = 0.0f;
    life_.set_state(PLAYER::VEHICLE_STATE::SPAWNING);
    D3DXMATRIX place;
    find_free_place(&place, &where);
    local_ = place;
    // steer() reads the heading from world_, so it must hold the new place before the first
    // frame's update, not the last life's heading.
    world_ = place;
    ACTOR::reset();
    // start_jump_effects() lets these actions run again at the first jump.
    set_actions_paused("OnStartJump", TRUE);
    for (const char* crew : {"PJeep_platto_L", "PJeep_man_ass_guner_J_L"}) {
        if (OBJ3D_BASE* part = find_obj(crew)) part->set_flags(TRUE);
    }
    slots_.for_each([](SHOT_MNGR::SLOT* slot) { slot->restore_from_store(); });
}

// Gate for each frame. After FALSE the caller must return at once without touching a member,
// because next_life_jeep may have replaced this object.
BOOL PLAYER_DRIVEN_VEHICLE::begin_frame()
{
    if (!owner_info.active) return FALSE;
    if (life_.get_state() == PLAYER::VEHICLE_STATE::DEAD) {
        stop();
        PLAYER::get_instance()->next_life_jeep(TRUE);
        return FALSE;  // this object may be replaced by now
    }
    return TRUE;
}

void PLAYER_DRIVEN_VEHICLE::end_frame(const D3DXMATRIX* parent_world)
{
    KTINPUT_HANDLER::SET* in = input();
    // The turret sets the local rotations of its parts, so it comes before the collection's update
    // is given the parent matrix.
    turret_.update(in);
    OBJ_COLLECTION::update(parent_world);
    events.update();
    life_.update();
    // The state is read after life_.update(), so a vehicle that starts dying in that call no
    // longer fires in this frame.
    if (life_.get_state() != PLAYER::VEHICLE_STATE::DYING) vehicle::fire_slots(&slots_, in, this);
    set_stencil_ref(-1);
}

// Turns steer_angle_, in degrees, towards the wanted direction; drive_on() then pushes along that
// angle. With a rate of 90 and a frame time of 0.02 it moves by at most 1.8 degrees a frame.
void PLAYER_DRIVEN_VEHICLE::steer()
{
    D3DXVECTOR3 dir;
    input()->get_direction(&dir);
    dir.y = 0.0f;
    const D3DXVECTOR3 heading = flat_unit(row(&world_, 2));
    // With no input the heading itself is wanted: the angle is about 0, the limit below shrinks
    // with it, and the wheels straighten in one frame.
    if (D3DXVec3Dot(&dir, &dir) < 0.0002f) dir = heading;
    dir = unit(dir);
    const float angle = rad_to_deg(acos_clamped(D3DXVec3Dot(&heading, &dir)));
    float step = drive_.steer_rate * frame_time();
    // Never step past the wanted direction, which would make the wheels swing from side to side.
    if (!(angle > step)) step = angle;
    D3DXVECTOR3 c;
    D3DXVec3Cross(&c, &heading, &dir);
    if (c.y < 0.0f) step = -step;
    steer_angle_ += step;
    // The wheels turn no further than the angle still missing. With 30 degrees to go and a maximum
    // of 25 the limit is 25; with 10 to go it is 10, so the turn eases out.
    const float limit = angle < drive_.max_steer ? angle : drive_.max_steer;
    steer_angle_ = std::clamp(steer_angle_, -limit, limit);
}

// Moves the vehicle by one frame and points it along its velocity. Returns FALSE when it is too
// slow to move. throttle_cut drops the push, flat_push keeps it level, and wheel_angle may be
// null.
BOOL PLAYER_DRIVEN_VEHICLE::drive_on(BOOL throttle_cut, BOOL flat_push, float* wheel_angle)
{
    const float dt = frame_time();
    D3DXVECTOR3 dir;
    input()->get_direction(&dir);
    // The cap keeps a direction longer than 1, such as a diagonal of two full axes, from
    // accelerating harder; a half-pressed stick still gives half the push.
    const float throttle = std::min(D3DXVec3Length(&dir), 1.0f);
    const float a = throttle_cut ? 0.0f : drive_.accel * dt * throttle;
    const float s = deg_to_rad(steer_angle_);
    const D3DXVECTOR3 local_push(std::sin(s) * a, 0.0f, std::cos(s) * a);
    D3DXVECTOR3 push;
    // TransformNormal leaves out the translation, so the push is turned into the vehicle's axes
    // but not shifted by its position.
    D3DXVec3TransformNormal(&push, &local_push, &local_);
    if (flat_push) push.y = 0.0f;
    // Must come before the velocities change: old velocity plus half of this frame's gain is the
    // mean speed of the frame, which makes the path depend less on the frame rate.
    const D3DXVECTOR3 new_position = position() + (velocity_ + knock_velocity_ + 0.5f * push) * dt;
    const float kept = is_airborne() ? drive_.air_retention : drive_.retention;
    // The retention is the share of speed left after one time unit. With 0.5, a frame of 0.02
    // keeps about 0.986, and fifty such frames keep 0.5, whatever the frame length.
    velocity_ = (velocity_ + push) * std::pow(kept, dt);
    knock_velocity_ *= std::pow(drive_.retention, dt);
    const float speed = D3DXVec3Length(&velocity_);
    // Below this speed the direction is too uncertain to build axes from, so position and axes
    // stay. velocity_ has already taken the push, so speed can still build up from frame to frame.
    if (speed < STOP_SPEED) return FALSE;
    // Distance rolled divided by the radius is the turn in radians: 0.2 over a radius of 0.5 would
    // be 0.4.
    if (wheel_angle) *wheel_angle += speed * dt / PLAYER::JEEP::TYRE_RADIUS;
    const D3DXVECTOR3 z = unit(velocity_);
    D3DXVECTOR3 x, y;
    // The forward axis follows the travel, not the steering angle. The old up axis gives the side,
    // and a new up is crossed from both so that the three stay at right angles.
    const D3DXVECTOR3 up = row(&local_, 1);
    D3DXVec3Cross(&x, &up, &velocity_);
    x = unit(x);
    D3DXVec3Cross(&y, &velocity_, &x);
    y = unit(y);
    set_row(&local_, 0, x);
    set_row(&local_, 1, y);
    set_row(&local_, 2, z);
    set_position(new_position);
    return TRUE;
}

// Holds the vehicle inside the visible area, so it must run after the movement of the frame. The
// walking camera sets no bounds.
void PLAYER_DRIVEN_VEHICLE::keep_in_view()
{
    if (GAME::get_instance()->get_camera_move()->mode == GAME::MYCAMERA_MOVE::WALK) return;
    D3DXVECTOR3 pos = position();
    vehicle::VIEW_LIMITS v;
    if (!vehicle::view_limits(pos, EDGE_MARGIN, EDGE_MARGIN, &v)) return;
    if (pos.x < v.x_min) {
        pos.x = v.x_min;
    } else if (pos.x > v.x_max) {
        pos.x = v.x_max;
    }
    if (pos.z < v.z_min) {
        // Held against the bottom edge by an obstacle for long: crushed.
        if (contact_frames_ > CRUSH_FRAMES) {
            die();
        } else {
            pos.z = v.z_min;
        }
    } else if (pos.z > v.z_max && v.z_max >= v.z_min) {
        // A camera looking above the horizon has no top edge: only the bottom holds.
        pos.z = v.z_max;
        // At the top edge the speed is set to that of the scroll, so the vehicle keeps pace with
        // the view instead of storing up speed against the edge.
        velocity_ = unit(velocity_) * LEVEL::get_instance()->get_scroll_speed();
    }
    set_position(pos);
}

void PLAYER_DRIVEN_VEHICLE::start_jump_effects()
{
    on_start_jump_events.fire();
    set_actions_paused("OnStartJump", FALSE);
}

void PLAYER_DRIVEN_VEHICLE::stop()
{ vehicle::stop(this); }

void PLAYER_DRIVEN_VEHICLE::die()
{ vehicle::die(this, &life_); }

void PLAYER_DRIVEN_VEHICLE::on_hit(float damage, const RAY* ray, float length)
{
    vehicle::take_hit(this, &life_, damage, ray, length);
}

void PLAYER_DRIVEN_VEHICLE::on_contact(float damage, OBJ3D_BASE* other)
{
    vehicle::take_contact(this, &life_, damage, other);
}

// Multiplies the values now in force, so calls add up: 2 followed by 2 gives 4. To undo a call,
// pass the reciprocals.
void PLAYER_DRIVEN_VEHICLE::scale_handling(float a, float b)
{
    drive_.accel *= a;
    drive_.steer_rate *= b;
}

// Counts frames of unbroken contact for keep_in_view(). One frame without contact resets the count
// and forgets the last collider.
void PLAYER_DRIVEN_VEHICLE::check_collisions()
{
    if (!has_collision()) return;
    if (vehicle::first_contact(this, [this](COLLISION_MNGR::COLLIDER* c) { return contact_with(c); })) {
        ++contact_frames_;
    } else {
        last_contact_ = nullptr;
        contact_frames_ = 0;
    }
}

BOOL PLAYER_DRIVEN_VEHICLE::can_collect(ACTOR* bonus) { return vehicle::may_collect(this, bonus); }

BOOL PLAYER_DRIVEN_VEHICLE::contact_with(COLLISION_MNGR::COLLIDER* c)
{
    ACTOR* other = vehicle::touchable(c);
    if (!other) return FALSE;
    switch (c->kind) {
    case COLLISION_MNGR::KIND_ENEMY:
    case COLLISION_MNGR::KIND_LANDSCAPE_ENEMY: {
        const COLL::BBOX* box = collides_with(other);
        if (!box) return FALSE;
        // Taken before push_back() slows the vehicle. Damage grows with speed, so standing against
        // an enemy costs nothing.
        const float s = D3DXVec3Length(&velocity_) * CONTACT_DAMAGE_FACTOR;
        const float to_me = s * other->get_contact_damage();
        // Enemies of the landscape kind hurt the vehicle but take no damage from it.
        const float to_other = c->kind == COLLISION_MNGR::KIND_ENEMY ? s * other->get_contact_damage_taken() : 0.0f;
        // The interval limits only the damage. push_back() below runs at each contact, or the
        // vehicle would drive into the box between two hits.
        if (timer()->check_interval(&next_contact_time_, CONTACT_INTERVAL)) {
            on_contact(to_me, other);
            other->on_contact(to_other, this);
        }
        push_back(c, box);
        return TRUE;
    }
    case COLLISION_MNGR::KIND_BONUS:
        return vehicle::collect(this, other, can_collect(other));
    default:
        return FALSE;
    }
}

// Bounces the vehicle off a box with a knock velocity of its own, which drive_on() adds to the
// driven one and lets fade.
void PLAYER_DRIVEN_VEHICLE::push_back(COLLISION_MNGR::COLLIDER* c, const COLL::BBOX* box)
{
    const D3DXVECTOR3 n = flat_unit(box->world.centre - position());
    // Only a contact with the same collider as last time shifts the position; for a first touch
    // the bounce alone may be enough to part them.
    if (c == last_contact_) set_position(position() - PUSH_OUT * n);
    last_contact_ = c;
    // Uses the speed from before the next line reduces it. Head-on at speed 10, the jeep (1.0 and
    // 0.5) gets 10 back against 5 forward and rebounds; the boat (0.2 and 0.8) gets 2 against 8
    // and pushes on.
    knock_velocity_ = -n * (D3DXVec3Length(&velocity_) * knock_share_);
    velocity_ *= speed_kept_;
}

void PLAYER_DRIVEN_VEHICLE::add_weapon(ID_STRING* slot, SHOT_MNGR::SEQUENCE* seq)
{
    vehicle::add_weapon(&slots_, slot, seq);
}

void PLAYER_DRIVEN_VEHICLE::remove_weapon(ID_STRING* slot, ID_STRING* shot_name)
{
    vehicle::remove_weapon(&slots_, slot, shot_name);
}

void PLAYER_DRIVEN_VEHICLE::set_weapons_enabled(BOOL on) { vehicle::set_weapons_enabled(&slots_, on); }

int PLAYER_DRIVEN_VEHICLE::get_ammo(ID_STRING* shot) { return vehicle::count_ammo(&slots_, shot); }

// ---- The jeep -----------------------------------------------------------------------------

PLAYER::JEEP::JEEP() : PLAYER_DRIVEN_VEHICLE("PLAYER::JEEP", "Jeep.txt", 1.0f, 0.5f) {}

void PLAYER::JEEP::find_parts()
{
    // The order is fixed: update_vertical() uses entries 0 to 2 as front left, front right and
    // back left, and update_tyres() steers the entries below 2.
    const char* const names[4] = {"Tire_FL", "Tire_FR", "Tire_BL", "Tire_BR"};
    for (int i = 0; i < 4; ++i) tyres_[i] = find_collection(names[i]);
    // The back right tyre is not a ground probe, so its absence changes only the look and is not
    // logged.
    if (!tyres_[0] || !tyres_[1] || !tyres_[2]) {
        log_printf("PLAYER::JEEP: the scene lacks a ground probe (\"Tire_FL\", \"Tire_FR\", \"Tire_BL\"); "
                   "the height below the jeep stands in for it");
    }
    turret_.init(this);
    if (!turret_.get_gun_pack() || !turret_.get_gun()) {
        log_printf("PLAYER::JEEP: the scene lacks \"GunPack\" or \"Gun\"; the turret does not aim");
    }
}

void PLAYER::JEEP::reset()
{
    on_ramp_ = FALSE;
    air_pitch_rate_ = air_roll_rate_ = 0.0f;
    jumped_ = FALSE;
    wheel_angle_ = 0.0f;
    spawn_at(start_offset_ + scroll_position());
}

// steer() sets the angle that drive() uses, and the height follows once the new place is known.
// Outside the level camera the jeep is not driven, but gravity, view limits and tyres go on.
void PLAYER::JEEP::update(const D3DXMATRIX* parent_world)
{
    if (!begin_frame()) return;
    if (level_camera()) {
        steer();
        drive();
        if (local_._42 < -10.0f) die();
    }
    update_vertical();
    keep_in_view();
    update_tyres();
    end_frame(parent_world);
}

BOOL PLAYER::JEEP::is_airborne() const
{
    // ground_height_ is the value of the last update_vertical(), so drive() judges by the frame
    // before. The jeep on a ramp counts as airborne at any height.
    return std::fabs(ground_height_ - (local_._42 - RIDE_HEIGHT)) > AIRBORNE_GAP || on_ramp_;
}

void PLAYER::JEEP::drive()
{
    // The tilt must follow drive_on(), which rebuilds the axes from the velocity and would wipe it
    // out. When drive_on() reports no movement there is no tilt.
    if (drive_on(on_ramp_, FALSE, &wheel_angle_) && (on_ramp_ || jumped_)) apply_air_tilt();
}

float PLAYER::JEEP::height_below(OBJ_COLLECTION* tyre)
{
    // A missing tyre is replaced by the jeep itself, so the mean height still has three values;
    // with all three missing no slope shows.
    return LANDSCAPE::get_instance()->get_height_below(tyre ? static_cast<OBJ3D_BASE*>(tyre) : this, nullptr);
}

void PLAYER::JEEP::update_vertical()
{
    const float dt = frame_time();
    const float h_fl = height_below(tyres_[0]), h_fr = height_below(tyres_[1]), h_bl = height_below(tyres_[2]);
    ground_height_ = (h_fl + h_fr + h_bl) / 3.0f;
    const float dv = drive_.gravity * dt;
    D3DXVECTOR3 pos = position();
    // Same half-step as in drive_on(). With gravity -10, a frame of 0.1 and no speed, the jeep
    // drops 0.05 and ends with speed -1. The gravity value must be negative to pull down.
    pos.y += (vertical_speed_ + 0.5f * dv) * dt;
    vertical_speed_ += dv;
    // Before the landing test, which needs this frame's ramp state. The height is passed in
    // because it is not in local_ yet.
    check_ramps(&pos);
    // A resting jeep sinks a little each frame and is lifted back here, so the jump key is looked
    // at in each frame on the ground but not in the air.
    if (pos.y < ground_height_ + RIDE_HEIGHT && !on_ramp_) {
        pos.y = ground_height_ + RIDE_HEIGHT;
        vertical_speed_ = 0.0f;
        jumped_ = FALSE;
        if (input()->is_active(KTINPUT_HANDLER::SET::ACTION1)) {
            vertical_speed_ += drive_.jump_impulse;
            jumped_ = TRUE;
            air_pitch_rate_ = deg_to_rad(100.0f);
            air_roll_rate_ = deg_to_rad(8.0f);
            start_jump_effects();
        }
    }
    set_position(pos);
    // In the air the attitude from drive_on() and apply_air_tilt() stays; at a standstill the last
    // slope is kept.
    if (is_airborne() || D3DXVec3Length(&velocity_) < STOP_SPEED) return;
    // Tilted with the ground, about the world's axes after the heading.
    // The right tyres sit on the jeep's +x side: a roll about z turns +x up
    // by a positive angle, so a higher right side rolls it positively.
    const float pitch = asin_clamped((h_bl - h_fl) / PROBE_LENGTH);
    // A higher front makes the pitch above negative, which raises the nose: 0.5 over a probe
    // length of 2 would be about -14.5 degrees. The clamped asin covers a height step larger than
    // the probe distance.
    const float roll = asin_clamped((h_fr - h_fl) / PROBE_WIDTH);
    D3DXMATRIX frame = local_, tilt;
    level_frame(&frame);
    D3DXMatrixRotationYawPitchRoll(&tilt, 0.0f, pitch, roll);
    D3DXMATRIX turned;
    D3DXMatrixMultiply(&turned, &frame, &tilt);
    for (int r = 0; r < 3; ++r) set_row(&local_, r, row(&turned, r));
}

// Sets the ramp state from the point under the wheels. While it holds, the throttle is cut,
// landing is blocked and the air rates below turn the jeep.
void PLAYER::JEEP::check_ramps(const D3DXVECTOR3* pos)
{
    D3DXVECTOR3 p = *pos;
    p.y -= RIDE_HEIGHT;
    // Fallen through a ramp: it stays in the ramp state and dies at y -10.
    if (on_ramp_ && p.y < RAMP_FLOOR) return;
    const COLL::BBOX* box = LANDSCAPE::get_instance()->find_gravity_object(&p);
    if (!box) {
        on_ramp_ = FALSE;
        return;
    }
    // Only on entry, or the jump effects would fire in each frame on the ramp.
    if (!on_ramp_) start_jump_effects();
    on_ramp_ = TRUE;
    D3DXVECTOR3 centre = box->world.centre;
    centre.y = p.y;
    const D3DXVECTOR3 d = unit(centre - p);
    const D3DXVECTOR3 x = row(&local_, 0), z = row(&local_, 2);
    const float sixty = deg_to_rad(60.0f);
    // The rates come from where the ramp's centre lies, measured level with the wheels. An angle
    // of 90 degrees to the axis gives 2 * (90 - 60) = 60 degrees per time unit, 60 gives no turn,
    // and less turns the other way.
    air_pitch_rate_ = 2.0f * (acos_clamped(D3DXVec3Dot(&d, &x)) - sixty);
    air_roll_rate_ = 2.0f * (acos_clamped(D3DXVec3Dot(&d, &z)) - sixty);
}

void PLAYER::JEEP::apply_air_tilt()
{
    const float dt = frame_time();
    D3DXMATRIX r, rotation = local_, turned;
    rotation._41 = rotation._42 = rotation._43 = 0.0f;
    D3DXMatrixRotationYawPitchRoll(&r, 0.0f, air_pitch_rate_ * dt, air_roll_rate_ * dt);
    // The small turn stands on the left, so it acts about the jeep's own axes; the other order
    // would turn it about the world's. The position in local_ is not written.
    D3DXMatrixMultiply(&turned, &r, &rotation);
    for (int i = 0; i < 3; ++i) set_row(&local_, i, row(&turned, i));
}

void PLAYER::JEEP::update_tyres()
{
    D3DXMATRIX front, back;
    // D3DX applies pitch before yaw, so a front wheel first rolls about its axle and is then
    // steered. In the other order the axle would stay straight.
    D3DXMatrixRotationYawPitchRoll(&front, deg_to_rad(steer_angle_), wheel_angle_, 0.0f);
    D3DXMatrixRotationX(&back, wheel_angle_);
    for (int i = 0; i < 4; ++i) {
        if (tyres_[i]) turn_part(tyres_[i], i < 2 ? front : back);
    }
}

// ---- The boat -----------------------------------------------------------------------------

PLAYER::BOAT::BOAT() : PLAYER_DRIVEN_VEHICLE("PLAYER::BOAT", "Boat.txt", 0.2f, 0.8f) {}

void PLAYER::BOAT::find_parts()
{
    rudder_ = find_collection("Rudder");
    if (!rudder_) log_printf("PLAYER::BOAT: the scene has no \"Rudder\"; no rudder turns");
    turret_.init(this);
    if (!turret_.get_gun_pack() || !turret_.get_gun()) {
        log_printf("PLAYER::BOAT: the scene lacks \"GunPack\" or \"Gun\"; the turret does not aim");
    }
    // The wake lies flat on the water instead of facing the camera.
    const D3DXVECTOR3 right(1.0f, 0.0f, 0.0f), up(0.0f, 0.0f, 1.0f);
    // A missing action, or one of another type, gives a null pointer and is passed over without a
    // log line.
    for (const char* name : {"chain_water", "water"}) {
        auto* particles = dynamic_cast<ACTION::AC_LOOPPARTICLES*>(find_action(name));
        PS2::PDESC_BASE* desc = particles ? particles->get_cone_emitter()->get_desc() : nullptr;
        if (desc) desc->set_fixed_axes(TRUE, &right, &up);
    }
}

// The height of the floating boat: the start offset's y is its distance above the water. Landing
// and is_airborne() both measure from here.
float PLAYER::BOAT::rest_height() const { return LEVEL::get_instance()->get_water_height() + start_offset_.y; }

void PLAYER::BOAT::reset()
{
    heel_angle_ = bow_angle_ = 0.0f;
    D3DXVECTOR3 where = start_offset_ + scroll_position();
    where.y += LEVEL::get_instance()->get_water_height();
    spawn_at(where);
}

// update_hull() rebuilds the axes that drive() left, and needs the steering angle of this frame,
// so it follows both. keep_in_view() then corrects only the position.
void PLAYER::BOAT::update(const D3DXMATRIX* parent_world)
{
    if (!begin_frame()) return;
    if (level_camera()) {
        steer();
        drive();
    }
    update_vertical();
    update_hull();
    keep_in_view();
    update_rudder();
    end_frame(parent_world);
}

BOOL PLAYER::BOAT::is_airborne() const { return std::fabs(rest_height() - local_._42) > AIRBORNE_GAP; }

// The push is kept flat because the hull is tilted by bow and heel; along its own axes the boat
// would drive up out of the water. It has no wheels to roll.
void PLAYER::BOAT::drive() { drive_on(FALSE, TRUE, nullptr); }

void PLAYER::BOAT::update_vertical()
{
    const float dt = frame_time();
    const float dv = drive_.gravity * dt;
    D3DXVECTOR3 pos = position();
    pos.y += (vertical_speed_ + 0.5f * dv) * dt;
    vertical_speed_ += dv;
    const float rest = rest_height();
    if (pos.y < rest) {
        pos.y = rest;
        vertical_speed_ = 0.0f;
        // The same jump as the jeep's: only a boat that has just been put back on the water can
        // leave it again.
        if (input()->is_active(KTINPUT_HANDLER::SET::ACTION1)) {
            vertical_speed_ += drive_.jump_impulse;
            start_jump_effects();
        }
    }
    set_position(pos);
}

void PLAYER::BOAT::update_hull()
{
    const float dt = frame_time();
    const float speed = D3DXVec3Length(&velocity_);
    // Both angles fade by a share per time unit and are then fed again below, so they settle at a
    // level that depends on speed and steering, and return towards 0 without input.
    bow_angle_ *= std::pow(BOW_DECAY, dt);
    heel_angle_ *= std::pow(HEEL_DECAY, dt);
    D3DXVECTOR3 dir;
    input()->get_direction(&dir);
    if (D3DXVec3Length(&dir) > 0.0002f) {
        bow_angle_ -= BOW_RATE * dt * speed;
        // Negative values raise the bow, so the range ends at 0: speed can lift the bow but not
        // press it under.
        bow_angle_ = std::clamp(bow_angle_, -BOW_LIMIT, 0.0f);
    }
    // A right turn has a positive steering angle; with a positive HEEL_RATE the heel turns
    // negative, which lowers the +x side, so the boat leans into the turn.
    heel_angle_ -= HEEL_RATE * dt * steer_angle_ * 0.1f;
    heel_angle_ = std::clamp(heel_angle_, -HEEL_LIMIT, HEEL_LIMIT);
    // Level on the water but for the bow and the heel, about the boat's own axes.
    D3DXMATRIX frame = local_, hull;
    level_frame(&frame);
    D3DXMatrixRotationYawPitchRoll(&hull, 0.0f, deg_to_rad(bow_angle_), deg_to_rad(heel_angle_));
    // The whole matrix may be written: level_frame() changed only the three axes of the copy, and
    // hull has no translation, so the position passes through unchanged.
    D3DXMatrixMultiply(&local_, &hull, &frame);
}

void PLAYER::BOAT::update_rudder()
{
    if (!rudder_) return;
    D3DXMATRIX r;
    // The rudder turns against the steering: 20 degrees to the right puts it at -20. It is set
    // from the same angle that drive() used in this frame.
    D3DXMatrixRotationY(&r, -deg_to_rad(steer_angle_));
    turn_part(rudder_, r);
}
