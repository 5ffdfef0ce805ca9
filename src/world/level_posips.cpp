// The level's interpolator kinds: crash, turret, swing, enemy path and the
// helicopter's loop.
#include "world/level_posips.h"

#include <cmath>

#include "foundation/file_desc.h"
#include "foundation/log_file.h"
#include "graphics/d3d_renderer.h"
#include "motion/random.h"
#include "platform/d3dx_math.h"
#include "world/actor.h"
#include "world/landscape.h"

namespace {

constexpr float PI = 3.1415927f;
constexpr float GROUND_Y = 2.0f;
// Below this speed a crash keeps its orientation.
constexpr float ALIGN_MIN_SPEED = 0.0002f;
// Compared with a cosine, not an angle: 0.1 off 1 or -1 covers directions within about 26 degrees
// of the body's y axis, since acos(0.9) is 25.8 degrees.
constexpr float PARALLEL_TOLERANCE = 0.1f;
// A turret that would pass a limit turns back by this much more, to end inside it.
constexpr float LIMIT_MARGIN = 0.01f;

float to_radians(float degrees) { return degrees * PI / 180.0f; }
float to_degrees(float radians) { return radians * 180.0f / PI; }

float frame_time() { return D3D_RENDERER::get_instance()->get_frametimer()->get_frame_time(); }

// The label's text is dropped without being checked, so values are told apart by their order in
// the file alone. Moving a read in one of the load methods changes the file format.
void skip_label(FILE_DESC* file)
{
    char label[FILE_DESC::NAME_LENGTH];
    file->read_word(label);
}

void read_vector(FILE_DESC* file, D3DXVECTOR3* v)
{
    skip_label(file);
    file->read_vector(v);
}

void read_float(FILE_DESC* file, float* v)
{
    skip_label(file);
    file->read_float(v);
}

// Matrices here take row vectors, so the translation sits in the fourth row. An object without a
// world matrix counts as standing at the origin.
D3DXVECTOR3 position_of(OBJ3D_BASE* object)
{
    const D3DXMATRIX* w = object->get_world_matrix();
    return w ? D3DXVECTOR3(w->_41, w->_42, w->_43) : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}

// The third row is the object's forward direction in the world. It is not normalised here, so a
// scaled object gives a longer or shorter vector.
D3DXVECTOR3 z_axis_of(OBJ3D_BASE* object)
{
    const D3DXMATRIX* w = object->get_world_matrix();
    return w ? D3DXVECTOR3(w->_31, w->_32, w->_33) : D3DXVECTOR3(0.0f, 0.0f, 1.0f);
}

// The horizontal part of v, normalised (zero stays zero).
D3DXVECTOR3 flattened(D3DXVECTOR3 v)
{
    v.y = 0.0f;
    D3DXVec3Normalize(&v, &v);
    return v;
}

// An object that is not a collection counts as standing still, which gives a crash no starting
// speed and a turret no lead.
D3DXVECTOR3 velocity_of(OBJ3D_BASE* object)
{
    D3DXVECTOR3 v(0.0f, 0.0f, 0.0f);
    if (auto* collection = dynamic_cast<OBJ_COLLECTION*>(object)) collection->get_velocity(&v);
    return v;
}

// The rotation of m replaced by r, its translation kept.
void set_rotation(D3DXMATRIX* m, const D3DXMATRIX& r)
{
    // The translation has to be saved before the assignment, because that overwrites all sixteen
    // elements. Whatever translation r carries is dropped.
    const float x = m->_41, y = m->_42, z = m->_43;
    *m = r;
    m->_41 = x;
    m->_42 = y;
    m->_43 = z;
}

}  // namespace

// ---- Impacts ----------------------------------------------------------------------

BOOL LEVEL_IMPACT::is_on_ground(ACTOR* actor)
{
    const LEVEL* level = LEVEL::get_instance();
    // The water height replaces the fixed ground height and is not combined with it, even where
    // the water lies lower. The box centre is tested, so half the box may already be under the
    // limit before this reports contact.
    const float limit = level->water_enabled ? level->get_water_height() : GROUND_Y;
    return actor->get_bbox()->world.centre.y < limit ? TRUE : FALSE;
}

BOOL LEVEL_IMPACT::hits_landscape_object(ACTOR* actor)
{
    COLLISION_MNGR::COLLIDER* own = actor->get_collider();
    for (COLLISION_MNGR::WALK walk; COLLISION_MNGR::COLLIDER* c = walk.next();) {
        // The cheap tests come first, and the owner's checks must precede the cast below:
        // static_cast verifies nothing, so it relies on colliders of this kind belonging to
        // actors.
        if (c == own || c->kind != COLLISION_MNGR::KIND_LANDSCAPE_ENEMY) continue;
        // Only actors have boxes to touch.
        if (!c->owner || !c->owner->valid || !c->owner->object) continue;
        auto* other = static_cast<ACTOR*>(c->owner->object);
        if (LEVEL::is_avoid_impact(other->get_id()->c_str())) continue;
        if (actor->collides_with(other)) return TRUE;
    }
    return FALSE;
}

// ---- Crash --------------------------------------------------------------------------

void LEVEL::EN_CRASH_IP::load(FILE_DESC* file, PATH_INTERFACE*)
{
    read_vector(file, &acceleration_);
    read_vector(file, &start_angular_speed_);
    read_vector(file, &angular_acceleration_base_);
    read_vector(file, &angular_acceleration_spread_);
    skip_label(file);
    file->read_bool(&align_);
}

void LEVEL::EN_CRASH_IP::attach(D3DXMATRIX*, OBJ3D_BASE* actor, OBJ3D_BASE*)
{
    // Only the state of a run is reset; the values from load stay, so one interpolator can be
    // attached again and fall anew with a fresh random spin.
    crash_state_ = NONE;
    finished_ = FALSE;
    actor_ = dynamic_cast<ACTOR*>(actor);
    velocity_ = actor_ ? velocity_of(actor_) : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    angular_speed_ = start_angular_speed_;
    // Each component lands within its base plus or minus its spread: base 10 and spread 4 give 6
    // to 14. The draws go into locals because C++ does not fix the order in which constructor
    // arguments are evaluated.
    const D3DXVECTOR3& base = angular_acceleration_base_;
    const D3DXVECTOR3& spread = angular_acceleration_spread_;
    // Drawn in this order: x, y, z.
    const float x = random_float(-spread.x, spread.x);
    const float y = random_float(-spread.y, spread.y);
    const float z = random_float(-spread.z, spread.z);
    angular_acceleration_ = D3DXVECTOR3(base.x + x, base.y + y, base.z + z);
}

BOOL LEVEL::EN_CRASH_IP::update(D3DXMATRIX* m)
{
    // The frame of the impact itself still returns FALSE; TRUE comes from the next call on, and
    // from then the matrix is left untouched.
    if (finished_) return TRUE;
    const float dt = frame_time();
    D3DXVECTOR3 p(m->_41, m->_42, m->_43);
    // The position uses the old velocity plus half the frame's gain, which is exact for constant
    // acceleration. With velocity 10, acceleration -4 and dt 0.5 it moves (10 - 1) * 0.5 = 4.5,
    // and then the velocity becomes 8. Updating the velocity first would count the gain too often.
    p += (velocity_ + acceleration_ * (0.5f * dt)) * dt;
    velocity_ += acceleration_ * dt;
    const D3DXVECTOR3 theta = (angular_speed_ + angular_acceleration_ * (0.5f * dt)) * dt;
    angular_speed_ += angular_acceleration_ * dt;
    D3DXMATRIX r;
    D3DXMatrixRotationYawPitchRoll(&r, to_radians(theta.y), to_radians(theta.x), to_radians(theta.z));
    // With r on the left the spin is about the body's own axes. The position worked out above is
    // written afterwards, since the product still carries the old one.
    D3DXMatrixMultiply(m, &r, m);
    m->_41 = p.x;
    m->_42 = p.y;
    m->_43 = p.z;
    const float speed = D3DXVec3Length(&velocity_);
    if (align_ && speed >= ALIGN_MIN_SPEED) {
        const D3DXVECTOR3 d = velocity_ / speed;
        const D3DXVECTOR3 y0(m->_21, m->_22, m->_23);
        const D3DXVECTOR3 x0(m->_11, m->_12, m->_13);
        const float dot = D3DXVec3Dot(&d, &y0);
        D3DXVECTOR3 x, y;
        // The new z axis is the direction of travel, and a cross product with the old y axis gives
        // the other two. When the two are nearly parallel that product almost vanishes, so the old
        // x axis serves instead. An upright body falling straight down has dot -1 and gets x (1,
        // 0, 0), y (0, 0, 1) and z (0, -1, 0).
        if (std::fabs(dot - 1.0f) > PARALLEL_TOLERANCE && std::fabs(dot + 1.0f) > PARALLEL_TOLERANCE) {
            D3DXVec3Cross(&x, &y0, &d);
            D3DXVec3Cross(&y, &d, &x);
        } else {
            D3DXVec3Cross(&y, &d, &x0);
            D3DXVec3Cross(&x, &y, &d);
        }
        // Not normalised: the axes keep the lengths the products give.
        m->_11 = x.x, m->_12 = x.y, m->_13 = x.z, m->_14 = 0.0f;
        m->_21 = y.x, m->_22 = y.y, m->_23 = y.z, m->_24 = 0.0f;
        m->_31 = d.x, m->_32 = d.y, m->_33 = d.z, m->_34 = 0.0f;
        m->_44 = 1.0f;
    }
    // Both tests read the actor's own box and collider, not the matrix just written. Ground is
    // tested first and wins when both apply.
    if (actor_) {
        if (LEVEL_IMPACT::is_on_ground(actor_)) {
            crash_state_ = GROUND;
            finished_ = TRUE;
        } else if (LEVEL_IMPACT::hits_landscape_object(actor_)) {
            crash_state_ = LANDSCAPE_OBJECT;
            finished_ = TRUE;
        }
    }
    return FALSE;
}

// ---- Turret -------------------------------------------------------------------------

void LEVEL::EN_FOLLOW_PLAYER_IP::load(FILE_DESC* file, PATH_INTERFACE*)
{
    char word[FILE_DESC::NAME_LENGTH];
    skip_label(file);
    if (file->read_word(word, ID_STRING::LENGTH)) yaw_part_name_.set(word);
    skip_label(file);
    if (file->read_word(word, ID_STRING::LENGTH)) pitch_part_name_.set(word);
    read_float(file, &aim_height_);
    read_float(file, &yaw_speed_);
    read_float(file, &pitch_speed_);
    // One label covers both limits, so they are read straight from the file. The helper read_float
    // would take the minimum for a label.
    skip_label(file);
    file->read_float(&yaw_min_);
    file->read_float(&yaw_max_);
    skip_label(file);
    file->read_float(&pitch_min_);
    file->read_float(&pitch_max_);
}

void LEVEL::EN_FOLLOW_PLAYER_IP::attach(D3DXMATRIX*, OBJ3D_BASE* actor, OBJ3D_BASE*)
{
    paused_ = FALSE;
    actor_ = dynamic_cast<ACTOR*>(actor);
    // The parts belong to the actor, so they are looked up again at each attach. If either is not
    // found, update does nothing.
    yaw_part_ = actor_ ? actor_->find_obj(yaw_part_name_.c_str()) : nullptr;
    pitch_part_ = actor_ ? actor_->find_obj(pitch_part_name_.c_str()) : nullptr;
}

COLLISION_MNGR::COLLIDER* LEVEL::EN_FOLLOW_PLAYER_IP::find_target()
{
    if (!actor_ || !pitch_part_) return nullptr;
    const D3DXVECTOR3 aim = flattened(z_axis_of(pitch_part_));
    const D3DXVECTOR3 from = position_of(actor_);
    // Lower than any cosine, so even a target directly behind, at -1, is accepted when there is no
    // better one.
    float best = -2.0f;
    COLLISION_MNGR::COLLIDER* target = nullptr;
    for (COLLISION_MNGR::WALK walk; COLLISION_MNGR::COLLIDER* c = walk.next();) {
        if (!c->owner || !c->owner->object || !actor_->can_hit(c, nullptr)) continue;
        // The cosine to the flattened direction, without building it: this
        // runs for every collider of every turret each frame.
        const D3DXVECTOR3 to = position_of(c->owner->object);
        const float dx = to.x - from.x, dz = to.z - from.z;
        const float length = std::sqrt(dx * dx + dz * dz);
        // Distance plays no part, only the horizontal angle: with aim (0, 0, 1), a target at dx 3
        // and dz 4 scores 4 / 5 = 0.8. One straight above or below has no horizontal direction and
        // scores 0, like one at a right angle.
        const float cosine = length > 0.0f ? (aim.x * dx + aim.z * dz) / length : 0.0f;
        // Ties keep the earlier one.
        if (cosine > best) {
            best = cosine;
            target = c;
        }
    }
    return target;
}

BOOL LEVEL::EN_FOLLOW_PLAYER_IP::update(D3DXMATRIX*)
{
    if (paused_ || !actor_ || !yaw_part_ || !pitch_part_) return FALSE;
    COLLISION_MNGR::COLLIDER* target = find_target();
    if (!target) return FALSE;
    OBJ3D_BASE* object = target->owner->object;
    const D3DXVECTOR3 from = position_of(actor_);
    const D3DXVECTOR3 velocity = velocity_of(object);
    D3DXVECTOR3 at = position_of(object);
    D3DXVECTOR3 raised = at;
    raised.y += aim_height_;
    // The lead: where the target will be when a shot from here reaches it.
    D3DXVECTOR3 gap = at - from;
    // The flight time is taken from the present distance and not refined for the moved target: at
    // 260 units it is 260 / 130 = 2 seconds, so a target doing 10 units per second is led by 20.
    // Yaw uses the plain point and pitch the raised one, each with its own time.
    at += velocity * (D3DXVec3Length(&gap) / SHOT_SPEED);
    gap = raised - from;
    raised += velocity * (D3DXVec3Length(&gap) / SHOT_SPEED);
    const float dt = frame_time();
    turn_yaw(at, from, dt);
    turn_pitch(raised, from, dt);
    return FALSE;
}

void LEVEL::EN_FOLLOW_PLAYER_IP::turn_yaw(const D3DXVECTOR3& target, const D3DXVECTOR3& from, float dt)
{
    const D3DXVECTOR3 d = flattened(target - from);
    const D3DXVECTOR3 f = flattened(z_axis_of(pitch_part_));
    D3DXVECTOR3 cross;
    // The angle from the dot product has no sign; the y of the cross product supplies it below. An
    // error of 30 degrees at 60 degrees per second and dt 0.1 gives a step of 6.
    float step = std::fmin(to_degrees(acos_clamped(D3DXVec3Dot(&f, &d))), yaw_speed_ * dt);
    if (D3DXVec3Cross(&cross, &f, &d)->y < 0.0f) step = -step;
    const D3DXVECTOR3 actor_z = z_axis_of(actor_);
    const D3DXVECTOR3 yaw_z = z_axis_of(yaw_part_);
    float current = to_degrees(acos_clamped(D3DXVec3Dot(&actor_z, &yaw_z)));
    if (D3DXVec3Cross(&cross, &actor_z, &yaw_z)->y < 0.0f) current = -current;
    const float next = current + step;
    // The limits apply to the yaw part's angle from the actor's z axis. A step that would pass one
    // is replaced, not shortened: with maximum 45, current 44 and step 6, next is 50 and the step
    // becomes -5.01.
    if (next < yaw_min_) step = std::fabs(next - yaw_min_) + LIMIT_MARGIN;
    if (next > yaw_max_) step = -std::fabs(next - yaw_max_) - LIMIT_MARGIN;
    D3DXMATRIX* local = yaw_part_->get_local_matrix();
    if (!local) return;
    D3DXMATRIX rotation = *local;
    rotation._41 = rotation._42 = rotation._43 = 0.0f;
    D3DXMATRIX turn;
    D3DXMatrixRotationY(&turn, to_radians(step));
    // The turn is added to the rotation the part already has, about its own y axis.
    D3DXMatrixMultiply(&turn, &turn, &rotation);
    set_rotation(local, turn);
}

void LEVEL::EN_FOLLOW_PLAYER_IP::turn_pitch(const D3DXVECTOR3& target, const D3DXVECTOR3& from, float dt)
{
    D3DXVECTOR3 d = target - from;
    D3DXVec3Normalize(&d, &d);
    const D3DXVECTOR3 yaw_z = z_axis_of(yaw_part_);
    // The reference is the target's direction with the yaw part's own slope in place of its
    // height, so for a level yaw part it is the horizontal. A target at d (0, 0.5, 0.866) then has
    // an elevation of 30 degrees.
    D3DXVECTOR3 h(d.x, yaw_z.y, d.z);
    D3DXVec3Normalize(&h, &h);
    float elevation = to_degrees(acos_clamped(D3DXVec3Dot(&d, &h)));
    if (d.y < h.y) elevation = -elevation;
    const D3DXVECTOR3 pitch_z = z_axis_of(pitch_part_);
    float current = to_degrees(acos_clamped(D3DXVec3Dot(&yaw_z, &pitch_z)));
    if (yaw_z.y > pitch_z.y) current = -current;
    const float limit = pitch_speed_ * dt;
    const float delta = std::fmax(-limit, std::fmin(elevation - current, limit));
    const float next = std::fmax(pitch_min_, std::fmin(current + delta, pitch_max_));
    D3DXMATRIX* local = pitch_part_->get_local_matrix();
    if (!local) return;
    D3DXMATRIX rotation;
    // The pitch is rebuilt from the absolute angle, replacing any other rotation in the part's
    // local matrix. The minus is needed because a positive rotation about x tips the z axis down,
    // while next counts upward.
    D3DXMatrixRotationX(&rotation, to_radians(-next));
    set_rotation(local, rotation);
}

// ---- Swing --------------------------------------------------------------------------

void LEVEL::EN_RESTRICTED_ROT_IP::load(FILE_DESC* file, PATH_INTERFACE*)
{
    read_vector(file, &axis_);
    skip_label(file);
    file->read_float(&min_angle_);
    file->read_float(&max_angle_);
    // Seeded with the present speed in the file's units, so a read that stores nothing converts
    // back to the same value. A file speed of 90 becomes 0.25 phase per second, a swing of 4
    // seconds.
    float speed = speed_ * 360.0f;
    read_float(file, &speed);
    speed_ = speed / 360.0f;
    // The negated comparison below also catches a NaN length, and isfinite catches an infinite
    // one. Checking after the last read leaves the angles and speed loaded either way.
    const float length = D3DXVec3Length(&axis_);
    // A rotation about no axis would shrink the part to a point at 90 degrees.
    if (!(length > 0.0f) || !std::isfinite(length)) {
        log_printf("LEVEL::RESTRICTED_ROT_IP: the axis (%g, %g, %g) has no direction; it turns about (0, 0, 1)",
                   axis_.x, axis_.y, axis_.z);
        axis_ = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
        return;
    }
    axis_ /= length;
}

void LEVEL::EN_RESTRICTED_ROT_IP::attach(D3DXMATRIX*, OBJ3D_BASE* actor, OBJ3D_BASE* object)
{
    actor_ = dynamic_cast<ACTOR*>(actor);
    object_ = object;
    direction_ = 1.0f;
    phase_ = 0.0f;
    const D3DXMATRIX* local = object ? object->get_local_matrix() : nullptr;
    if (local) {
        start_ = *local;
    } else {
        D3DXMatrixIdentity(&start_);
    }
}

BOOL LEVEL::EN_RESTRICTED_ROT_IP::update(D3DXMATRIX* m)
{
    phase_ += speed_ * frame_time() * direction_;
    if (phase_ < 0.0f) {
        phase_ = 0.0f;
        direction_ = 1.0f;
    }
    if (phase_ > 1.0f) {
        phase_ = 1.0f;
        direction_ = -1.0f;
    }
    // Maps the linear phase to a weight that is flat at both ends: phase 0 gives 0, 0.25 gives
    // about 0.146, 0.5 gives 0.5 and 1 gives 1. Between 0 and 90 degrees, phase 0.25 therefore
    // stands at about 13 degrees.
    const float w = (std::sin(phase_ * PI - PI / 2.0f) + 1.0f) / 2.0f;
    const float angle = min_angle_ + (max_angle_ - min_angle_) * w;
    D3DXMATRIX r;
    D3DXMatrixRotationAxis(&r, &axis_, to_radians(angle));
    // Built from the saved start pose and not from the last frame, so rounding errors cannot pile
    // up. Anything else written to m is lost.
    D3DXMatrixMultiply(m, &r, &start_);
    return FALSE;
}

void LEVEL::EN_RESTRICTED_ROT_IP::detach()
{
    if (!object_) return;
    if (D3DXMATRIX* local = object_->get_local_matrix()) *local = start_;
}

// ---- Enemy path ---------------------------------------------------------------------

void LEVEL::EN_SPLINE_IP::load(FILE_DESC* file, PATH_INTERFACE* paths)
{
    SPLINE_IP::load(file, paths);
    // Outside text mode the height keeps its value, -1 unless set before, which selects stopping
    // at contact.
    if (LEVEL::is_posip_text_mode()) read_float(file, &height_);
}

void LEVEL::EN_SPLINE_IP::attach(D3DXMATRIX* start, OBJ3D_BASE* actor, OBJ3D_BASE*)
{
    checks_armed_ = FALSE;
    actor_ = dynamic_cast<ACTOR*>(actor);
    reset(start);
}

BOOL LEVEL::EN_SPLINE_IP::update(D3DXMATRIX* m)
{
    // A stop at contact is also made by pausing, so from then on the path stays put and does not
    // report its end.
    if (is_paused()) return FALSE;
    const BOOL ended = SPLINE_IP::update(m);
    if (actor_ && checks_armed_) {
        if (height_ < 0.0f) {
            // Stopped for good where it met the ground or a landscape object.
            if (LEVEL_IMPACT::is_on_ground(actor_) || LEVEL_IMPACT::hits_landscape_object(actor_)) set_paused(TRUE);
        } else {
            const LEVEL* level = LEVEL::get_instance();
            float base = 0.0f;
            if (level->water_enabled) {
                base = level->get_water_height();
            } else if (height_ < GROUND_FOLLOW_LIMIT) {
                base = LANDSCAPE::get_instance()->get_height_below(actor_, nullptr);
            }
            // Has to follow the path's update, since it replaces the path's own y. Height 10 gives
            // 14 over water at 4 and 16 over ground at 6; height 20 without water gives 20.
            m->_42 = base + height_;
        }
    }
    // Set last, so the first update after attach goes by the path alone. Paused calls return
    // earlier and do not arm the checks.
    checks_armed_ = TRUE;
    return ended;
}

// ---- The helicopter's loop ------------------------------------------------------------

void LEVEL::HELI_SPLINE_IP::load(FILE_DESC* file, PATH_INTERFACE* paths)
{
    SPLINE_IP::load(file, paths);
    float unused = 0.0f;
    read_float(file, &unused);
}

// The actor is not kept, because this loop tests no contacts and adjusts no height.
void LEVEL::HELI_SPLINE_IP::attach(D3DXMATRIX* start, OBJ3D_BASE*, OBJ3D_BASE*) { reset(start); }

BOOL LEVEL::HELI_SPLINE_IP::update(D3DXMATRIX* m)
{
    if (is_paused()) return FALSE;
    return SPLINE_IP::update(m);
}
