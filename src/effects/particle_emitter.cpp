/*
 * Turns elapsed time, or distance travelled, into new particles with random starts and directions.
 * EMITTER_DESC keeps its geometry in owner space and in world space; set_matrix derives the world
 * copy, which the random draws read. PEMITTER_CONE_LOOP collects fractions of particles in
 * accumulator_, caps the whole part in emission_count and creates particles one by one in
 * emit_one. The time, chain and shot modes share that accumulator, so a leftover fraction survives
 * a change of mode. Call set_matrix once per frame before emitting: without it a chain would cover
 * the same path again.
 */
#include "effects/particle_emitter.h"

#include <cmath>

#include "foundation/file_desc.h"
#include "foundation/log_file.h"
#include "foundation/memory.h"
#include "graphics/d3d_renderer.h"
#include "graphics/lights.h"
#include "motion/math_helpers.h"
#include "motion/random.h"

namespace PS2 {

namespace {

constexpr float DEGREES_TO_RADIANS = 3.1415927f / 180.0f;
// The tangent grows without bound towards 90 degrees, so wider half-angles switch to
// ANY_DIRECTION.
constexpr float MAX_HALF_ANGLE = 89.0f;
// A longer step of the owner in one frame is a jump, not a path.
constexpr float MAX_CHAIN_STEP = 150.0f;

float frame_time() { return D3D_RENDERER::get_instance()->get_frametimer()->get_frame_time(); }

}  // namespace

// ---- EMITTER_DESC ------------------------------------------------------------

EMITTER_DESC::EMITTER_DESC() = default;

void EMITTER_DESC::init_default()
{
    previous_origin = world_origin;
    origin = world_origin = D3DXVECTOR3(0.0f, 0.0f, 10.0f);
    const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    set_direction(&up);
    set_angle(40.0f);
    axis1 = world_axis1 = D3DXVECTOR3(1.0f, 0.0f, 0.0f);
    axis2 = world_axis2 = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
    extent1 = extent2 = 0.0f;
}

void EMITTER_DESC::set_direction(const D3DXVECTOR3* dir)
{
    D3DXVec3Normalize(&direction, dir);
    world_direction = direction;
}

void EMITTER_DESC::set_angle(float full_angle)
{
    float half = full_angle * 0.5f;
    // The negated test also catches a NaN angle, which half < 0 would let through.
    if (!(half >= 0.0f)) {
        half = 0.0f;
    }
    if (half > MAX_HALF_ANGLE) {
        half = ANY_DIRECTION;
    }
    half_angle = half;
    // An angle of 40 gives half 20 and tangent 0.364. For ANY_DIRECTION the value has no meaning,
    // and random_direction branches before reading it.
    tangent = std::tan(half * DEGREES_TO_RADIANS);
}

void EMITTER_DESC::set_matrix(const D3DXMATRIX* m)
{
    if (!m) {
        return;
    }
    // Must come before world_origin is overwritten. A second call in one frame with the same
    // matrix makes the chain path zero.
    previous_origin = world_origin;
    D3DXVec3TransformCoord(&world_origin, &origin, m);
    // Directions take no translation, but a scale in m stays in them: it stretches the start area
    // and the spacing of a shot.
    D3DXVec3TransformNormal(&world_direction, &direction, m);
    D3DXVec3TransformNormal(&world_axis1, &axis1, m);
    D3DXVec3TransformNormal(&world_axis2, &axis2, m);
}

void EMITTER_DESC::transform(const D3DXMATRIX* m)
{
    if (!m) {
        return;
    }
    const D3DXVECTOR3 o = origin, d = direction, a1 = axis1, a2 = axis2;
    D3DXVec3TransformCoord(&origin, &o, m);
    D3DXVec3TransformNormal(&direction, &d, m);
    D3DXVec3TransformNormal(&axis1, &a1, m);
    D3DXVec3TransformNormal(&axis2, &a2, m);
}

// Draws from the world vectors, so the result is a unit vector in world space; emit_one converts
// it if needed.
D3DXVECTOR3* EMITTER_DESC::random_direction(D3DXVECTOR3* out) const
{
    if (half_angle >= ANY_DIRECTION) {
        D3DXVECTOR3 v;
        v.x = random_float(-1.0f, 1.0f);
        v.y = random_float(-1.0f, 1.0f);
        v.z = random_float(-1.0f, 1.0f);
        return D3DXVec3Normalize(out, &v);
    }
    // Both offsets lie on a plane one unit along the direction, so the cone is really a square
    // pyramid. At angle 40 with unit axes at right angles, a side is 20 degrees off and a corner
    // about 27.
    const float r1 = random_float(-tangent, tangent);
    const float r2 = random_float(-tangent, tangent);
    const D3DXVECTOR3 v = world_direction + world_axis1 * r2 + world_axis2 * r1;
    return D3DXVec3Normalize(out, &v);
}

void EMITTER_DESC::random_start(D3DXVECTOR3* out) const
{
    // The extents are half-widths: an extent1 of 5 spans -5 to 5 along axis 1. With both at zero
    // the start is the origin itself.
    const float r1 = random_float(-extent2, extent2);
    const float r2 = random_float(-extent1, extent1);
    *out = world_origin + world_axis1 * r2 + world_axis2 * r1;
}

BOOL EMITTER_DESC::load(FILE_DESC* f, const char* source)
{
    LIGHTS::DESC_READER r(f, source);
    float v[3];
    if (r.floats("EmitterDesc=", v, 3)) {
        previous_origin = world_origin;
        origin = world_origin = D3DXVECTOR3(v[0], v[1], v[2]);
    }
    if (r.values("EmitterDesc= direction", v, 3)) {
        const D3DXVECTOR3 d(v[0], v[1], v[2]);
        set_direction(&d);
    }
    if (r.values("EmitterDesc= angle", v, 1)) set_angle(v[0]);
    // Unlike the direction, the axes keep the length they are given, which scales both the spread
    // and the start area.
    if (r.values("EmitterDesc= axis 1", v, 3)) axis1 = world_axis1 = D3DXVECTOR3(v[0], v[1], v[2]);
    if (r.values("EmitterDesc= axis 2", v, 3)) axis2 = world_axis2 = D3DXVECTOR3(v[0], v[1], v[2]);
    if (r.values("EmitterDesc= extent 1", v, 1)) extent1 = v[0];
    if (r.values("EmitterDesc= extent 2", v, 1)) extent2 = v[0];
    r.report("PS2::EMITTER_DESC::load", "the rest of the emitter keeps its defaults");
    return r.ok();
}

// The order must match load. Any direction is written as 730, which set_angle turns back into
// ANY_DIRECTION on loading.
void EMITTER_DESC::save(FILE_DESC* f) const
{
    f->write_string("EmitterDesc=", TRUE);
    f->write_vector(origin);
    f->write_vector(direction);
    f->write_float(get_angle());
    f->write_vector(axis1);
    f->write_vector(axis2);
    f->write_float(extent1);
    f->write_float(extent2);
}

// ---- PEMITTER_CONE_LOOP ------------------------------------------------------

PEMITTER_CONE_LOOP::PEMITTER_CONE_LOOP() { D3DXMatrixIdentity(&matrix_); }

PEMITTER_CONE_LOOP::~PEMITTER_CONE_LOOP()
{
    if (desc_) {
        desc_->kill();
    }
}

void PEMITTER_CONE_LOOP::replace_desc(PDESC_BASE* desc)
{
    // Passing the current description again must not kill it.
    if (desc_ && desc_ != desc) {
        desc_->kill();
    }
    desc_ = desc;
}

// The base velocity, world flag, matrix and accumulated debt keep their former values.
void PEMITTER_CONE_LOOP::init_default(const char* texture, BOOL rotating, PATH_INTERFACE* paths)
{
    emitter_.init_default();
    min_speed_ = max_speed_ = 2.0f;
    rate_ = 10.0f;
    replace_desc(create_desc_default(texture, rotating, paths));
}

BOOL PEMITTER_CONE_LOOP::load(FILE_DESC* f, PATH_INTERFACE* paths, const char* source)
{
    if (!emitter_.load(f, source)) {
        replace_desc(nullptr);
        return FALSE;
    }
    LIGHTS::DESC_READER r(f, source);
    float v[2];
    BOOL on = TRUE;
    if (r.floats("MinMaxVelocity=", v, 2)) set_speed(v[0], v[1]);
    if (r.floats("ParticlesPerSecond=", v, 1)) rate_ = v[0];
    if (r.flag("OnWorld=", &on)) on_world_ = on;
    if (!r.ok()) {
        r.report("PS2::PEMITTER_CONE_LOOP::load", "the emitter has no particle description and emits nothing");
        replace_desc(nullptr);
        return FALSE;
    }
    // Comes last because the description's block follows the emitter's own values in the file.
    replace_desc(load_desc(f, paths, source));
    return desc_ ? TRUE : FALSE;
}

void PEMITTER_CONE_LOOP::save(FILE_DESC* f)
{
    emitter_.save(f);
    f->write_string("MinMaxVelocity=", TRUE);
    f->write_float(min_speed_);
    f->write_float(max_speed_);
    f->write_string("ParticlesPerSecond=", TRUE);
    f->write_float(rate_);
    f->write_string("OnWorld=", TRUE);
    f->write_bool(on_world_);
    if (desc_) {
        desc_->save(f);
    }
}

PEMITTER_CONE_LOOP* PEMITTER_CONE_LOOP::clone()
{
    PEMITTER_CONE_LOOP* copy = NEW PEMITTER_CONE_LOOP;
    if (copy) {
        copy_to(copy);
    }
    return copy;
}

// Copies the description pointer itself, so both emitters then share one description; copy_to
// swaps in a clone straight afterwards. told_limit_ stays behind, so the target logs for itself.
void PEMITTER_CONE_LOOP::copy_fields(const PEMITTER_CONE_LOOP* src)
{
    desc_ = src->desc_;
    emitter_ = src->emitter_;
    accumulator_ = src->accumulator_;
    matrix_ = src->matrix_;
    min_speed_ = src->min_speed_;
    max_speed_ = src->max_speed_;
    rate_ = src->rate_;
    base_velocity_ = src->base_velocity_;
    on_world_ = src->on_world_;
}

void PEMITTER_CONE_LOOP::copy_to(PEMITTER_CONE_LOOP* other)
{
    // Without this, a self-copy would swap desc_ for its clone and lose the old description
    // without killing it.
    if (other == this) {
        return;
    }
    // other's own description dies with its particles rather than being lost.
    if (other->desc_ && other->desc_ != desc_) {
        other->desc_->kill();
    }
    other->copy_fields(this);
    other->accumulator_ = 0.0f;
    other->desc_ = desc_ ? desc_->clone() : nullptr;
}

// Call it after set_matrix, which writes previous_origin anew. The path is then zero long, so a
// jump leaves no trail.
void PEMITTER_CONE_LOOP::reset_chain() { emitter_.previous_origin = emitter_.world_origin; }

void PEMITTER_CONE_LOOP::set_matrix(const D3DXMATRIX* m)
{
    if (!m) {
        return;
    }
    emitter_.set_matrix(m);
    matrix_ = *m;
    if (desc_) {
        // The description learns of a changed on_world_ here, whereas owner_inverse reads the flag
        // at every emission.
        desc_->set_local_matrix(on_world_ ? nullptr : &matrix_);
    }
}

int PEMITTER_CONE_LOOP::emission_count(float due, const char* mode)
{
    if (!std::isfinite(due)) {
        if (!told_limit_) {
            log_printf("PS2::PEMITTER_CONE_LOOP::%s: %g particles due; nothing is emitted", mode, due);
            told_limit_ = true;
        }
        return 0;
    }
    // Tested before the cast, since converting a float too large for int is undefined. Of 5000
    // due, 904 are lost for good: take_due has already removed them from the debt.
    if (due > static_cast<float>(MAX_PER_CALL)) {
        if (!told_limit_) {
            log_printf("PS2::PEMITTER_CONE_LOOP::%s: %g particles due in one call; %d are emitted, the rest dropped",
                       mode, due, MAX_PER_CALL);
            told_limit_ = true;
        }
        return MAX_PER_CALL;
    }
    return due >= 1.0f ? static_cast<int>(due) : 0;
}

// Null tells emit_one to leave its values in world space. Otherwise the result points at the
// caller's storage, which must outlive the loop.
const D3DXMATRIX* PEMITTER_CONE_LOOP::owner_inverse(D3DXMATRIX* out) const
{
    if (on_world_) {
        return nullptr;
    }
    invert_rigid(out, &matrix_);
    return out;
}

bool PEMITTER_CONE_LOOP::emit_one(const D3DXVECTOR3* start, const D3DXMATRIX* inverse)
{
    PBASE* p = desc_->new_particle();
    if (!p) {
        return false;
    }
    const float speed = random_float(min_speed_, max_speed_);
    D3DXVECTOR3 d;
    emitter_.random_direction(&d);
    // The base velocity is added in world space, unaffected by the random speed, and must be in
    // before the inverse is applied.
    D3DXVECTOR3 velocity = base_velocity_ + d * speed;
    D3DXVECTOR3 s;
    if (start) {
        s = *start;
    } else {
        emitter_.random_start(&s);
    }
    if (inverse) {
        const D3DXVECTOR3 ws = s, wv = velocity;
        // The start is a point and takes the translation; the velocity takes the rotation alone.
        D3DXVec3TransformCoord(&s, &ws, inverse);
        D3DXVec3TransformNormal(&velocity, &wv, inverse);
    }
    p->set_pos_vel(&s, &velocity);
    return true;
}

float PEMITTER_CONE_LOOP::take_due(float amount, const char* mode)
{
    accumulator_ += amount;
    if (!std::isfinite(accumulator_)) {
        // Called for its log line; the result is not needed.
        emission_count(accumulator_, mode);
        // A NaN left in the sum would spoil every later addition.
        accumulator_ = 0.0f;
        return 0.0f;
    }
    if (accumulator_ < 1.0f) {
        return 0.0f;
    }
    // With a rate of 10 and frames of 0.25 s, the first call has 2.5, returns 2 and keeps 0.5; the
    // next reaches 3.0 and returns 3.
    const float whole = std::floor(accumulator_);
    accumulator_ -= whole;
    return whole;
}

void PEMITTER_CONE_LOOP::emit_random_starts(int n)
{
    D3DXMATRIX inverse_store;
    const D3DXMATRIX* inverse = owner_inverse(&inverse_store);
    // Stops at the first particle refused; the remainder is not owed later.
    for (int i = 0; i < n && emit_one(nullptr, inverse); ++i) {
    }
}

void PEMITTER_CONE_LOOP::emit()
{
    if (desc_) {
        emit_random_starts(emission_count(take_due(frame_time() * rate_, "emit"), "emit"));
    }
}

void PEMITTER_CONE_LOOP::emit_burst()
{
    if (desc_) {
        // Here the rate is a plain count, with no frame time and no debt: 10.9 gives 10 particles
        // on every call.
        emit_random_starts(emission_count(std::trunc(rate_), "emit_burst"));
    }
}

void PEMITTER_CONE_LOOP::emit_chain()
{
    if (!desc_) {
        return;
    }
    const D3DXVECTOR3 path = emitter_.world_origin - emitter_.previous_origin;
    const float d = D3DXVec3Length(&path);
    if (!std::isfinite(d)) {
        emission_count(d, "emit_chain");
        return;
    }
    // A jump adds nothing to the debt, so no burst follows it.
    if (d > MAX_CHAIN_STEP) {
        return;
    }
    // Capped, the particles still spread over the whole path.
    const int n = emission_count(take_due(d * rate_, "emit_chain"), "emit_chain");
    // Also keeps the division below from dividing by zero.
    if (n <= 0) {
        return;
    }
    // With no debt, a path of 10 at rate 0.5 gives 5 particles at 0, 2, 4, 6 and 8. The end is
    // left out because the next path starts there.
    const D3DXVECTOR3 step = path / static_cast<float>(n);
    D3DXMATRIX inverse_store;
    const D3DXMATRIX* inverse = owner_inverse(&inverse_store);
    for (int i = 0; i < n; ++i) {
        const D3DXVECTOR3 s = emitter_.previous_origin + step * static_cast<float>(i);
        if (!emit_one(&s, inverse)) {
            return;
        }
    }
}

void PEMITTER_CONE_LOOP::emit_shot()
{
    if (!desc_) {
        return;
    }
    // extent2 serves as a count, so 5.7 gives 5. With none to place, the test below ends before
    // take_due and no debt builds up.
    const int k = emission_count(std::trunc(emitter_.extent2), "emit_shot");
    // One line, however many are due.
    if (k <= 0 || take_due(frame_time() * rate_, "emit_shot") < 1.0f) {
        return;
    }
    // An extent1 of 10 with 5 particles puts them at 0, 2, 4, 6 and 8 along the direction; the far
    // end stays empty.
    const float spacing = emitter_.extent1 / static_cast<float>(k);
    D3DXMATRIX inverse_store;
    const D3DXMATRIX* inverse = owner_inverse(&inverse_store);
    for (int i = 0; i < k; ++i) {
        const D3DXVECTOR3 s = emitter_.world_origin + emitter_.world_direction * (spacing * static_cast<float>(i));
        if (!emit_one(&s, inverse)) {
            return;
        }
    }
}

}  // namespace PS2
