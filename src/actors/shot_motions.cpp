// The two shot motions: thrown and homing.
#include <cmath>

#include "actors/enemy_manager.h"
#include "actors/player.h"
#include "actors/shot_manager.h"
#include "actors/shot_text.h"
#include "foundation/file_desc.h"
#include "graphics/d3d_renderer.h"
#include "world/actor.h"

namespace {

using SHOT_TEXT::skip_label;

float frame_time() { return D3D_RENDERER::get_instance()->get_frametimer()->get_frame_time(); }
float game_time() { return D3D_RENDERER::get_instance()->get_frametimer()->get_time(FALSE); }

// A direction shorter than this has none: axes built from it keep the old ones.
constexpr float MIN_AXIS = 0.0002f;

// Rows 0 to 2 of a Direct3D world matrix are the x, y and z axes, row 3 the position. A scaled
// matrix gives axes that are not of unit length.
D3DXVECTOR3 row(const D3DXMATRIX* m, int r) { return D3DXVECTOR3(m->m[r][0], m->m[r][1], m->m[r][2]); }

// Position and the fourth column stay as they are, so a shot can be turned without being moved.
void set_axes(D3DXMATRIX* m, const D3DXVECTOR3& x, const D3DXVECTOR3& y, const D3DXVECTOR3& z)
{
    const D3DXVECTOR3* axes[3] = {&x, &y, &z};
    for (int r = 0; r < 3; ++r) {
        m->m[r][0] = axes[r]->x;
        m->m[r][1] = axes[r]->y;
        m->m[r][2] = axes[r]->z;
    }
}

// Operand order sets the sign: y cross z gives x, z cross x gives y, x cross y gives z. Swapping
// two arguments would mirror the shot.
D3DXVECTOR3 cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    D3DXVECTOR3 out;
    D3DXVec3Cross(&out, &a, &b);
    return out;
}

// Whether c is still registered, without reading c: a collider that left the
// manager may have gone with its object.
BOOL still_registered(const COLLISION_MNGR::COLLIDER* c)
{
    for (COLLISION_MNGR::WALK walk; COLLISION_MNGR::COLLIDER* r = walk.next();) {
        if (r == c) return TRUE;
    }
    return FALSE;
}

}  // namespace

// ---- Thrown ---------------------------------------------------------------------------------

void SHOT_MNGR::POSIP_THROW::load(FILE_DESC* file, PATH_INTERFACE*)
{
    // Values are found by position alone, so the order of these reads is the text format and has
    // to change together with the files.
    skip_label(file);
    file->read_float(&speed_);
    skip_label(file);
    // One label covers all three shares: percentages for the x, y and z axes, in that order.
    for (float& share : shares_) file->read_float(&share);
    skip_label(file);
    file->read_bool(&flatten_);
    skip_label(file);
    file->read_vector(&acceleration_);
    skip_label(file);
    file->read_bool(&orient_);
}

void SHOT_MNGR::POSIP_THROW::set_values(float speed, const D3DXVECTOR3* shares, BOOL flatten,
                                        const D3DXVECTOR3* acceleration, BOOL orient)
{
    speed_ = speed;
    shares_[0] = shares->x;
    shares_[1] = shares->y;
    shares_[2] = shares->z;
    flatten_ = flatten;
    acceleration_ = *acceleration;
    orient_ = orient;
}

// Without a carrier the shares have nothing to act on, and the shot leaves with its own speed
// alone.
void SHOT_MNGR::POSIP_THROW::launch(const D3DXMATRIX* start, DWORD)
{
    const D3DXVECTOR3 none(0.0f, 0.0f, 0.0f);
    launch(start, &none);
}

// The starting velocity is built in order: own speed along the z axis, then the carrier's shares,
// then the flattening, and last the axes, which need the final velocity.
void SHOT_MNGR::POSIP_THROW::launch(const D3DXMATRIX* start, const D3DXVECTOR3* carrier_velocity)
{
    paused_ = FALSE;
    matrix_ = *start;
    velocity_ = row(&matrix_, 2) * speed_;
    const D3DXVECTOR3 carrier = carrier_velocity ? *carrier_velocity : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    for (int r = 0; r < 3; ++r) {
        const D3DXVECTOR3 axis = row(&matrix_, r);
        const float aa = D3DXVec3Dot(&axis, &axis);
        // Dividing by aa cancels the axis length, so scaling does not change the share. Axis
        // (2,0,0), carrier (10,0,0) and share 50 give 20 / 4 * 0.5 = 2.5, times the axis =
        // (5,0,0), half the carrier's speed. An axis of zero length is skipped, as it would divide
        // by zero.
        if (aa > 0.0f) velocity_ += axis * (D3DXVec3Dot(&carrier, &axis) / aa * shares_[r] / 100.0f);
    }
    // Levels the flight but keeps the speed: (3,4,0) has length 5 and level part 3, so it becomes
    // (5,0,0). A purely vertical velocity has no level direction and becomes zero.
    if (flatten_) {
        const float length = D3DXVec3Length(&velocity_);
        velocity_.y = 0.0f;
        const float level = D3DXVec3Length(&velocity_);
        velocity_ = level > 0.0f ? velocity_ * (length / level) : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    }
    orient_to_velocity();
}

void SHOT_MNGR::POSIP_THROW::orient_to_velocity()
{
    if (!orient_) return;
    const float length = D3DXVec3Length(&velocity_);
    // Tested before the division: a shot this slow keeps the axes it had.
    if (length < MIN_VELOCITY) return;
    const D3DXVECTOR3 f = velocity_ / length;
    const D3DXVECTOR3 x = cross(row(&matrix_, 1), f);
    // Along the old y axis there is no x axis to build: the shot keeps its axes
    // rather than collapse to nothing for the rest of its flight.
    if (D3DXVec3Length(&x) < MIN_AXIS) return;
    // The old y axis serves as the up reference. As f has unit length and is perpendicular to x,
    // the new y axis comes out as long as x.
    set_axes(&matrix_, x, cross(f, x), f);
}

void SHOT_MNGR::POSIP_THROW::step(float dt)
{
    D3DXVECTOR3 p = row(&matrix_, 3);
    // Position has to move before velocity_ changes, since the half step of acceleration is
    // counted from the old velocity. With velocity 10, acceleration -10 and dt 0.1 the shot moves
    // (10 - 0.5) * 0.1 = 0.95; with velocity_ updated first it would be 0.85.
    p += (velocity_ + acceleration_ * (0.5f * dt)) * dt;
    velocity_ += acceleration_ * dt;
    matrix_._41 = p.x;
    matrix_._42 = p.y;
    matrix_._43 = p.z;
    orient_to_velocity();
}

BOOL SHOT_MNGR::POSIP_THROW::update(D3DXMATRIX* m)
{
    // While paused *m is not written, so the caller keeps the matrix it passed in.
    if (paused_) return FALSE;
    step(frame_time());
    *m = matrix_;
    return FALSE;
}

// ---- Homing ---------------------------------------------------------------------------------

void SHOT_MNGR::POSIP_HOMING_SIMPLE::load(FILE_DESC* file, PATH_INTERFACE*)
{
    skip_label(file);
    file->read_float(&speed_);
    skip_label(file);
    file->read_float(&turn_rate_);
}

// A shot without an owner counts as an enemy's. The factor is asked for again on each steered
// frame, so a change also reaches shots in flight.
float SHOT_MNGR::POSIP_HOMING_SIMPLE::speed_factor() const
{
    ACTOR* owner = shot_ ? shot_->get_owner() : nullptr;
    return owner && PLAYER::get_instance()->is_player_vehicle(owner)
               ? 1.0f
               : enemy_shot_speed_factor;
}

void SHOT_MNGR::POSIP_HOMING_SIMPLE::launch(const D3DXMATRIX* start, DWORD)
{
    paused_ = FALSE;
    matrix_ = *start;
    velocity_ = row(&matrix_, 2) * (speed_ * speed_factor());
    next_retarget_ = game_time() + RETARGET_SECONDS;
    // Has to follow the copy into matrix_, because distances are measured from its position. If
    // nothing is found, velocity_ from above carries the shot straight on.
    pick_target();
}

// Walks all registered colliders and keeps the nearest one that passes the filters; target_ stays
// null when none does.
void SHOT_MNGR::POSIP_HOMING_SIMPLE::pick_target()
{
    target_ = nullptr;
    const COLLISION_MNGR::COLLIDER* own = shot_ ? shot_->get_collider() : nullptr;
    const SHOT::TARGETS* table = shot_ ? shot_->get_targets() : nullptr;
    const D3DXVECTOR3 here = row(&matrix_, 3);
    float best = 0.0f;
    for (COLLISION_MNGR::WALK walk; COLLISION_MNGR::COLLIDER* c = walk.next();) {
        if (c == own || c->kind == COLLISION_MNGR::KIND_LANDSCAPE_ENEMY || c->kind == COLLISION_MNGR::KIND_GROUND) {
            continue;
        }
        OBJ3D_BASE* o = c->owner ? c->owner->object : nullptr;
        if (!o || !o->has_collision() || !o->get_world_matrix()) continue;
        if (c->kind == COLLISION_MNGR::KIND_ENEMY && ENEMY_MNGR::is_dead_enemy(o)) continue;
        // Without a table every remaining collider is a candidate.
        if (table && !table->can_damage(c)) continue;
        const D3DXVECTOR3 d = row(o->get_world_matrix(), 3) - here;
        const float distance = D3DXVec3Length(&d);
        // The first candidate is taken through the null test, so the starting 0 in best is never
        // compared. At equal distance the earlier one stays.
        if (!target_ || distance < best) {
            target_ = c;
            best = distance;
        }
    }
    // Records the count that goes with this walk; while it is unchanged, update() need not search
    // the list for target_ again.
    removals_seen_ = COLLISION_MNGR::get_instance()->get_removal_count();
}

// Reads target_ without a test, so update() calls it only with a target whose registration it has
// just confirmed.
void SHOT_MNGR::POSIP_HOMING_SIMPLE::steer()
{
    OBJ3D_BASE* o = target_->owner ? target_->owner->object : nullptr;
    const D3DXMATRIX* w = o ? o->get_world_matrix() : nullptr;
    if (!w) return;
    const D3DXVECTOR3 to = row(w, 3) - row(&matrix_, 3);
    const float distance = D3DXVec3Length(&to);
    // A target at the shot's own place gives no direction: keep the axes.
    if (distance < MIN_AXIS) return;
    const D3DXVECTOR3 d = to / distance;
    const D3DXVECTOR3 f = row(&matrix_, 2);
    float t = turn_rate_ * frame_time();
    // t is the part of the gap closed this frame: turn rate 3 at 0.02 s gives 0.06. A long frame
    // of 0.5 s would give 1.5 and swing past the target, so it stops at 1, which faces it
    // directly.
    if (t > 1.0f) t = 1.0f;
    const D3DXVECTOR3 g = f + (d - f) * t;
    const float g_length = D3DXVec3Length(&g);
    // Straight behind, turned half way, there is no new direction either.
    if (g_length < MIN_AXIS) return;
    const D3DXVECTOR3 forward = g / g_length;
    const D3DXVECTOR3 y = cross(forward, row(&matrix_, 0));
    // Along the old x axis no y axis can be built.
    if (D3DXVec3Length(&y) < MIN_AXIS) return;
    // Here the old x axis is the reference, and y and then x are rebuilt around the new forward.
    set_axes(&matrix_, cross(y, forward), y, forward);
}

BOOL SHOT_MNGR::POSIP_HOMING_SIMPLE::update(D3DXMATRIX* m)
{
    if (paused_) return FALSE;
    const float now = game_time();
    if (now >= next_retarget_) {
        pick_target();
        next_retarget_ = now + RETARGET_SECONDS;
    } else if (!target_) {
        // Without a target the search runs every frame instead of waiting for the next retarget
        // time.
        pick_target();
    }
    // Only when some collider has left since it was last seen registered.
    if (target_ && COLLISION_MNGR::get_instance()->get_removal_count() != removals_seen_) {
        // Some other collider left: the new count is stored so that the list is not walked again
        // next frame.
        if (still_registered(target_)) {
            removals_seen_ = COLLISION_MNGR::get_instance()->get_removal_count();
        } else {
            pick_target();
        }
    }
    if (target_) {
        steer();
        D3DXVECTOR3 forward = row(&matrix_, 2);
        const float length = D3DXVec3Length(&forward);
        // Normalised so that a scaled launch matrix does not change the homing speed.
        if (length > 0.0f) forward /= length;
        velocity_ = forward * (speed_ * speed_factor());
    }
    // Moves after steering, so the new direction already counts this frame. Without a target
    // velocity_ keeps its last value.
    const float dt = frame_time();
    matrix_._41 += velocity_.x * dt;
    matrix_._42 += velocity_.y * dt;
    matrix_._43 += velocity_.z * dt;
    *m = matrix_;
    return FALSE;
}
