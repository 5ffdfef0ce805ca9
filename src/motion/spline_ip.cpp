/*
 * Flies a matrix along a spline while blending its orientation and speed between pivots, each of
 * which sits at a curve parameter. load reads the pivots and then the curve; reset puts the cursor
 * at the start with the first pivot's speed and should come before a flight. Each update hands the
 * matrix to step_cursor, which turns the distance travelled so far into a parameter, finds the
 * pivots on either side, tells the callbacks when a new pivot has been reached, advances the
 * distance for the next frame and places the matrix. Without pivots or points the motion finishes
 * at once.
 */
#include "motion/spline_ip.h"

#include <algorithm>
#include <cmath>

#include "foundation/container.h"
#include "foundation/file_desc.h"
#include "foundation/log_file.h"
#include "foundation/memory.h"
#include "foundation/names.h"
#include "graphics/d3d_renderer.h"
#include "graphics/lights.h"
#include "motion/math_helpers.h"

namespace POS_INTERPOLATOR {

namespace {

constexpr float PI = 3.1415927f;
// How far pivot axes may be from unit length and right angles and still count as a rotation.
constexpr float AXIS_TOLERANCE = 0.01f;
// Indexed by blend number, so the order must follow the BLEND_ constants; entry 0 also serves for
// numbers outside 1 to 4.
const char* const BLEND_NAMES[5] = {"Lin", "Sin", "Cos", "CosSin", "SinCos"};

D3DXVECTOR3 row(const D3DXMATRIX& m, int i) { return D3DXVECTOR3(m.m[i][0], m.m[i][1], m.m[i][2]); }

D3DXVECTOR3 unit_cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    D3DXVECTOR3 c;
    D3DXVec3Cross(&c, &a, &b);
    return *D3DXVec3Normalize(&c, &c);
}

bool within(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    return std::fabs(a.x - b.x) <= GEOMETRY_EPSILON && std::fabs(a.y - b.y) <= GEOMETRY_EPSILON &&
           std::fabs(a.z - b.z) <= GEOMETRY_EPSILON;
}

bool is_rotation(const D3DXVECTOR3 axes[3])
{
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(D3DXVec3Length(&axes[i]) - 1.0f) > AXIS_TOLERANCE) return false;
        if (std::fabs(D3DXVec3Dot(&axes[i], &axes[(i + 1) % 3])) > AXIS_TOLERANCE) return false;
    }
    // Mirrored axes pass the length and right-angle tests above; only the sign of this triple
    // product tells them apart.
    D3DXVECTOR3 c;
    D3DXVec3Cross(&c, &axes[0], &axes[1]);
    return D3DXVec3Dot(&c, &axes[2]) > 0.0f;
}

D3DXQUATERNION* quaternion_of_rows(const D3DXVECTOR3& x, const D3DXVECTOR3& y, const D3DXVECTOR3& z,
                                   D3DXQUATERNION* out)
{
    const D3DXVECTOR3 origin(0, 0, 0);
    D3DXMATRIX m;
    make_matrix(&m, &origin, &x, &y, &z);
    return D3DXQuaternionRotationMatrix(out, &m);
}

// The orientation of three axis rows. Axes that make no rotation are squared up
// first, keeping the z axis (the nose) and then the y axis as far as they go;
// axes that give no direction at all give the identity.
BOOL orientation_from_axes(const D3DXVECTOR3 axes[3], D3DXQUATERNION* out)
{
    if (is_rotation(axes)) {
        quaternion_of_rows(axes[0], axes[1], axes[2], out);
        return TRUE;
    }
    constexpr float TINY = 1e-12f;
    D3DXVECTOR3 z = axes[2], x, y;
    if (!(D3DXVec3LengthSq(&z) > TINY)) D3DXVec3Cross(&z, &axes[0], &axes[1]);
    if (!(D3DXVec3LengthSq(&z) > TINY) || !std::isfinite(D3DXVec3LengthSq(&z))) {
        D3DXQuaternionIdentity(out);
        return FALSE;
    }
    D3DXVec3Normalize(&z, &z);
    // Crossing y with z and then z with x drops whatever part of y lies along z. The x axis as
    // given no longer counts here: a mirrored set with x = (-1, 0, 0), y = (0, 1, 0), z = (0, 0,
    // 1) comes out with x = (1, 0, 0).
    D3DXVec3Cross(&x, &axes[1], &z);
    if (!(D3DXVec3LengthSq(&x) > TINY)) {
        // No usable y axis: any side axis square to the nose.
        make_perpendicular(&x, &z, FALSE);
    }
    D3DXVec3Normalize(&x, &x);
    D3DXVec3Cross(&y, &z, &x);
    quaternion_of_rows(x, y, z, out);
    D3DXQuaternionNormalize(out, out);
    return FALSE;
}

}  // namespace

// ---------------------------------------------------------------------------
BOOL SPLINE_IP::PIVOT::load(LIGHTS::DESC_READER* r)
{
    float v[11];
    char word[FILE_DESC::NAME_LENGTH];
    if (!r->label("Pivot=") || !r->values("Pivot=", v, 11) || !r->word("Pivot=", word, sizeof word)) return FALSE;
    const D3DXVECTOR3 axes[3] = {{v[0], v[1], v[2]}, {v[3], v[4], v[5]}, {v[6], v[7], v[8]}};
    // Axes that had to be repaired are logged but do not fail the pivot; a field that cannot be
    // read does.
    if (!orientation_from_axes(axes, &orientation)) {
        log_printf("SPLINE_IP::PIVOT::load: the axes (%g %g %g / %g %g %g / %g %g %g) at parameter %g make no "
                   "rotation; the pivot takes the orientation (%g %g %g %g)",
                   v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], orientation.x, orientation.y,
                   orientation.z, orientation.w);
    }
    parameter = v[9];
    speed = v[10];
    blend = parse_blend(word);
    return TRUE;
}

void SPLINE_IP::PIVOT::save(FILE_DESC* f) const
{
    D3DXMATRIX m;
    D3DXMatrixRotationQuaternion(&m, &orientation);
    f->write_string("Pivot=", TRUE);
    for (int i = 0; i < 3; ++i) {
        D3DXVECTOR3 axis = row(m, i);
        f->write_vector(*D3DXVec3Normalize(&axis, &axis));
    }
    f->write_float(parameter);
    f->write_float(speed);
    f->write_string(get_blend_name(blend), FALSE);
}

void SPLINE_IP::PIVOT::transform(const D3DXMATRIX* m) { rotate_by_matrix(&orientation, &orientation, m); }

// ---------------------------------------------------------------------------
void SPLINE_IP::CURSOR::reset()
{
    parameter = 0.0f;
    distance = 0.0f;
    speed = 0.0f;
    finished = FALSE;
}

void SPLINE_IP::CURSOR::step()
{
    if (owner) owner->step_cursor(this);
}

// ---------------------------------------------------------------------------
SPLINE_IP::SPLINE_IP()
{
    callbacks_.set_owner(FALSE);
    cursor_.owner = this;
}

SPLINE_IP::~SPLINE_IP() { callbacks_.clear(); }

int SPLINE_IP::parse_blend(const char* word)
{
    for (int blend : {BLEND_SIN, BLEND_COS, BLEND_SINCOS, BLEND_COSSIN}) {
        if (str_equal(word, BLEND_NAMES[blend])) return blend;
    }
    return BLEND_LIN;
}

const char* SPLINE_IP::get_blend_name(int blend) { return BLEND_NAMES[blend >= 1 && blend <= 4 ? blend : 0]; }

// Bends w, the share of the way between two pivots, without moving its ends 0 and 1. Halfway, Sin
// gives 0.71, Cos 0.29 and CosSin 0.5.
float SPLINE_IP::shape_blend(int blend, float w)
{
    switch (blend) {
    case BLEND_SIN: return std::sin(w * PI * 0.5f);
    case BLEND_COS: return 1.0f - std::cos(w * PI * 0.5f);
    case BLEND_COSSIN: return (std::cos(PI + PI * w) + 1.0f) * 0.5f;
    // The two halves do not meet at 0.5.
    case BLEND_SINCOS: return w < 0.5f ? std::sin(w * PI * 0.5f) : 1.0f - std::cos(w * PI * 0.5f);
    default: return w;
    }
}

void SPLINE_IP::clear_path()
{
    pivots_.free();
    spline_.clear();
}

void SPLINE_IP::load(FILE_DESC* file, PATH_INTERFACE* paths)
{
    clear_path();
    LIGHTS::DESC_READER r(file, nullptr);
    BOOL nose = FALSE;
    int count = 0;
    r.flag("Nose=", &nose);
    r.count("PivotCount=", &count, MAX_PIVOTS);
    if (r.ok() && !pivots_.resize(count)) r.fail("PivotCount=");
    for (int i = 0; i < count && r.ok(); ++i) pivots_.at(i)->load(&r);
    if (!r.ok()) {
        clear_path();
        r.report("SPLINE_IP::load", "the path is left empty: it ends at once and saves as NO_IP");
        return;
    }
    nose_ = nose;
    // The curve's block follows the pivots in the file, so it can only be read after them. When it
    // fails the pivots go too, which makes step_cursor finish at once.
    if (!spline_.read(file)) clear_path();
}

void SPLINE_IP::save(FILE_DESC* file, int arg, BOOL header)
{
    if (pivots_.get_count() == 0 || spline_.get_point_count() < 4) {
        NO_IP::get_instance()->save(file, arg, header);
        return;
    }
    if (header) write_header(file, "SPLINE_IP");
    file->write_string("Nose=", TRUE);
    file->write_bool(nose_);
    file->write_string("PivotCount=", TRUE);
    file->write_int(pivots_.get_count());
    for (int i = 0; i < pivots_.get_count(); ++i) pivots_.at(i)->save(file);
    spline_.write(file);
}

void SPLINE_IP::reset(D3DXMATRIX* m)
{
    paused_ = FALSE;
    cursor_.reset();
    const int p = pivots_.get_count();
    if (p < 1) return;
    // The cursor's own reset leaves the speed at 0, and step_cursor averages from this value:
    // without it the first step would cover too little distance.
    cursor_.speed = pivots_.at(0)->speed;
    // Every blend shape is 0 at w = 0: pivot 0's orientation at the path start.
    if (m) place_on_path(m, 0, p > 1 ? 1 : 0, 0.0f, 0.0f);
}

BOOL SPLINE_IP::update(D3DXMATRIX* m)
{
    cursor_.out = m;
    step_cursor(&cursor_);
    return cursor_.finished;
}

void SPLINE_IP::transform(const D3DXMATRIX* t)
{
    spline_.transform(t);
    for (int i = 0; i < pivots_.get_count(); ++i) pivots_.at(i)->transform(t);
}

// Finds the move t with start * t = m and applies it to the whole path, where start is the first
// pivot's orientation at control point 1. Unrotated, with that point at (10, 0, 0) and m at (0, 0,
// 5), everything shifts by (-10, 0, 5). Control point 1 is the exact start of a Catmull-Rom curve
// and only near that of a B-spline.
void SPLINE_IP::place_at(const D3DXMATRIX* m)
{
    if (pivots_.get_count() < 1 || spline_.get_point_count() < 2) return;
    D3DXMATRIX start, to_start;
    D3DXMatrixRotationQuaternion(&start, &pivots_.at(0)->orientation);
    set_matrix_pos(&start, &spline_.get_points()[1]);
    invert_rigid(&to_start, &start);
    const D3DXMATRIX t = to_start * *m;
    transform(&t);
}

POS_IP_BASE* SPLINE_IP::clone()
{
    SPLINE_IP* copy = NEW SPLINE_IP;
    if (copy) copy_to(copy);
    return copy;
}

void SPLINE_IP::change_speed(float delta)
{
    for (int i = 0; i < pivots_.get_count(); ++i) {
        PIVOT* p = pivots_.at(i);
        // The floor at 0 loses the remainder: speed 3 changed by -5 and then by +5 ends at 5, not
        // 3.
        p->speed = std::max(p->speed + delta, 0.0f);
    }
}

// Expects at least one pivot, in rising order of parameter. next is the first pivot beyond t and
// prev the one before it, both wrapping round: for pivots at 0, 1 and 2.5, t = 1 gives prev 1 and
// next 2, while t = 3 gives prev 2 and next 0.
void SPLINE_IP::find_pivots(float t, int* prev, int* next) const
{
    const int p = pivots_.get_count();
    int n = 0;
    while (n < p && !(pivots_.get_data()[n].parameter > t)) ++n;
    if (n == p) n = 0;
    *next = n;
    *prev = n - 1 >= 0 ? n - 1 : p - 1;
}

void SPLINE_IP::place_on_path(D3DXMATRIX* out, int a, int b, float w, float t) const
{
    const PIVOT& from = pivots_.get_data()[a];
    const PIVOT& to = pivots_.get_data()[b];
    D3DXQUATERNION q;
    // The pivot being left decides the blend shape; the shape of the one ahead waits for its own
    // interval.
    D3DXQuaternionSlerp(&q, &from.orientation, &to.orientation, shape_blend(from.blend, w));
    D3DXMatrixRotationQuaternion(out, &q);
    D3DXVECTOR3 position;
    spline_.get_point(&position, t);
    set_matrix_pos(out, &position);
    if (!nose_) return;
    D3DXVECTOR3 z;
    // Where the path stands still (coincident points) the blended orientation stays.
    if (!spline_.get_travel_direction(&z, t)) return;
    // Copied out because make_matrix overwrites these rows. The blended up axis keeps the roll the
    // pivots ask for, while the travel direction replaces the blended nose.
    const D3DXVECTOR3 x_blended = row(*out, 0), y_blended = row(*out, 1);
    D3DXVECTOR3 x, y;
    if (!within(z, y_blended) && !within(z, -y_blended)) {
        x = unit_cross(y_blended, z);
        y = unit_cross(z, x);
    } else {
        // Along the blended up axis, either way: build from the side axis instead.
        y = unit_cross(z, x_blended);
        x = unit_cross(y, z);
    }
    make_matrix(out, &position, &x, &y, &z);
}

void SPLINE_IP::step_cursor(CURSOR* c)
{
    if (paused_ || !c->out) return;
    const int p = pivots_.get_count();
    if (p == 0 || spline_.get_point_count() == 0) {
        c->finished = TRUE;  // nothing to fly along
        return;
    }
    const float end = spline_.get_end();
    const float t = spline_.get_parameter_at(c->distance);
    if (t > end) {
        // Past the end: the next step starts the path again, finished stays set until reset.
        c->finished = TRUE;
        c->distance = 0.0f;
        return;
    }
    int old_a = 0, old_b = 0, a = 0, b = 0;
    find_pivots(c->parameter, &old_a, &old_b);
    find_pivots(t, &a, &b);
    // Compares the pivot behind the last step with the one behind this step, so pivots are told as
    // they are passed: going from pivot 0 past 1 and 2 in one step tells only 2. The matrix still
    // holds the earlier placement during the calls.
    if (old_a != a) fire_callbacks(a);
    c->parameter = t;

    FRAMETIMER* timer = D3D_RENDERER::get_instance()->get_frametimer();
    const float dt = real_time_ ? timer->get_real_frame_time() : timer->get_frame_time();
    const float pa = pivots_.at(a)->parameter, pb = pivots_.at(b)->parameter;
    float span, local;
    if (pb < pa) {
        // The interval runs over the end of the path back to the first pivot.
        span = (end - pa) + pb;
        // With end = 4, pa = 3 and pb = 1 the span is 2: t = 3.5 lies 0.5 into it and t = 0.5,
        // after the wrap, 1.5.
        local = t < pa ? (end - pa) + t : t - pa;
    } else {
        span = pb - pa;
        local = t - pa;
    }
    // A lone pivot is both ends of its interval, so the span is 0 and the division has to be
    // avoided.
    const float w = std::fabs(span) > GEOMETRY_EPSILON ? local / span : 0.0f;
    const float v = pivots_.at(a)->speed + w * (pivots_.at(b)->speed - pivots_.at(a)->speed);
    const float s = c->speed;
    // Adds dt times the mean of the old and new speed: 10 and 14 over 0.5 seconds give 6 units.
    // The max keeps a dt of 0 from dividing by zero, and the distance then stays put. The sum
    // counts from the next step on, as t was taken before it.
    c->distance += dt * (s + 0.5f * dt * (v - s) / std::max(dt, GEOMETRY_EPSILON));
    c->speed = v;
    place_on_path(c->out, a, b, w, t);
}

// Copies the path, the pivots and the nose setting. The cursor stays dst's own, with its owner
// pointer, and so do the callbacks and the pause and real-time settings.
void SPLINE_IP::copy_to(SPLINE_IP* dst)
{
    if (!dst || dst == this) return;
    spline_.copy_to(&dst->spline_);
    dst->pivots_.assign(&pivots_);
    dst->nose_ = nose_;
}

void SPLINE_IP::reverse()
{
    spline_.reverse();
    PIVOT* p = pivots_.get_data();
    std::reverse(p, p + pivots_.get_count());
    const float end = spline_.get_end();
    // Turning the order round and mirroring the parameters together keeps them rising, as
    // find_pivots needs: with end = 5, pivots at 0, 2, 5 become 0, 3, 5.
    for (int i = 0; i < pivots_.get_count(); ++i) p[i].parameter = end - p[i].parameter;
}

void SPLINE_IP::add_callback(PIVOT_CALLBACK* callback)
{
    if (!callback) return;
    BOOL listed = FALSE;
    callbacks_.for_each([&](PIVOT_CALLBACK* cb) { listed = listed || cb == callback; });
    if (listed) {
        log_line("SPLINE_IP::add_callback: the callback is listed already, not added twice");
        return;
    }
    callbacks_.push_front(callback);
}

BOOL SPLINE_IP::remove_callback(PIVOT_CALLBACK* callback) { return callback && callbacks_.remove(callback); }

void SPLINE_IP::fire_callbacks(int pivot_index)
{
    if (callbacks_.get_count() == 0) return;
    // A callback may add or remove others (itself included): each one listed when
    // the walk began and still listed when its turn comes is told once.
    CONTAINER<PIVOT_CALLBACK*, 16, 16> listed;
    listed.set_owner(FALSE);
    callbacks_.for_each([&](PIVOT_CALLBACK* cb) { listed.add(cb); });
    for (int i = 0; i < listed.get_count(); ++i) {
        PIVOT_CALLBACK* cb = listed.get_unchecked(i);
        BOOL still = FALSE;
        callbacks_.for_each([&](PIVOT_CALLBACK* other) { still = still || other == cb; });
        // The still test must come first: a callback removed by an earlier one may be gone
        // already, so its pivot_index may not be read. One added during the walk waits for the
        // next firing.
        if (still && cb->pivot_index == pivot_index) cb->on_pivot();
    }
}

}  // namespace POS_INTERPOLATOR
