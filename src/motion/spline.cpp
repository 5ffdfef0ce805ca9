/*
 * Evaluates cubic paths and finds the curve parameter at which a travelled distance lies. setup
 * and read fill in the type and the control points, then measure the length and a table of arc
 * lengths by adding up short chords. get_parameter_at searches that table, so points, length and
 * table have to describe the same curve: code that changes the points must refresh the other two
 * unless all distances stay the same. evaluate indexes four points unchecked, so get_point turns
 * shorter curves away before it.
 */
#include "motion/spline.h"

#include <algorithm>
#include <cmath>

#include "foundation/file_desc.h"
#include "foundation/log_file.h"
#include "graphics/lights.h"
#include "motion/math_helpers.h"

namespace {

// Half the parameter distance of the two points a direction is taken from.
constexpr float DIRECTION_STEP = 0.0005f;
// Relative to the coordinates: how far apart two points of a still path may come out.
constexpr float STILL_TOLERANCE = 1e-6f;
constexpr int LENGTH_STEPS = 1000;
constexpr int TURN_SAMPLES = 1000;
constexpr float PI = 3.1415927f;

// At u = 0 only the last column counts: a B-spline segment starts at (P0 + 4 P1 + P2) / 6, near
// P1, while a Catmull-Rom one starts at 2 P1 / 2 and so passes through P1.
const SPLINE_BASIS BASES[2] = {
    // uniform cubic B-spline
    {{{-1, 3, -3, 1}, {3, -6, 0, 4}, {-3, 3, 3, 1}, {1, 0, 0, 0}}, 6},
    // Catmull-Rom
    {{{-1, 2, -1, 0}, {3, -5, 0, 2}, {-3, 4, 1, 0}, {1, -1, 0, 0}}, 2},
};

// D3DXVec3Normalize, inline for the sampling loops.
D3DXVECTOR3 normalised(const D3DXVECTOR3& v)
{
    const float length = D3DXVec3Length(&v);
    return length == 0.0f ? D3DXVECTOR3(0, 0, 0) : D3DXVECTOR3(v.x / length, v.y / length, v.z / length);
}

float distance(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    const D3DXVECTOR3 d = a - b;
    return D3DXVec3Length(&d);
}

}  // namespace

// ---------------------------------------------------------------------------
D3DXVECTOR3* FREE_SPLINE::get_point(D3DXVECTOR3* out, float t) const
{
    const int n = points_.get_count();
    if (n < 4) {
        *out = D3DXVECTOR3(0, 0, 0);
        return out;
    }
    return SPLINE::evaluate(out, t, SPLINE::get_basis(type_), points_.get_data(), n);
}

D3DXVECTOR3* FREE_SPLINE::get_direction(D3DXVECTOR3* out, float t) const
{
    if (points_.get_count() < 4) {
        *out = D3DXVECTOR3(0, 0, 1);
        return out;
    }
    D3DXVECTOR3 ahead, behind;
    get_point(&ahead, t + DIRECTION_STEP);
    get_point(&behind, t - DIRECTION_STEP);
    *out = normalised(ahead - behind);
    return out;
}

BOOL FREE_SPLINE::get_travel_direction(D3DXVECTOR3* out, float t) const
{
    if (points_.get_count() < 4) {
        *out = D3DXVECTOR3(0, 0, 1);
        return TRUE;
    }
    D3DXVECTOR3 ahead, behind;
    get_point(&ahead, t + DIRECTION_STEP);
    get_point(&behind, t - DIRECTION_STEP);
    const D3DXVECTOR3 d = ahead - behind;
    // A point is summed from four weighted ones: a path standing still comes out
    // a few float steps of its coordinates apart.
    const float noise = STILL_TOLERANCE * (1.0f + D3DXVec3Length(&ahead));
    // The negated comparison makes a NaN length count as standing still too. With the point ahead
    // 999 units from the origin the limit is 0.001.
    if (!(D3DXVec3Length(&d) > noise)) {
        *out = D3DXVECTOR3(0, 0, 0);
        return FALSE;
    }
    D3DXVec3Normalize(out, &d);
    return TRUE;
}

void FREE_SPLINE::transform(const D3DXMATRIX* m)
{
    // The weights of a segment add up to its divisor, so moving the points moves the whole curve
    // with them. The transform must keep distances, because get_parameter_at goes on using the old
    // length and table.
    D3DXVECTOR3* p = points_.get_data();
    for (int i = 0; i < points_.get_count(); ++i) D3DXVec3TransformCoord(&p[i], &p[i], m);
}

// ---------------------------------------------------------------------------
const SPLINE_BASIS* SPLINE::get_basis(int type) { return &BASES[type == CATMULL_ROM ? 1 : 0]; }

D3DXVECTOR3* SPLINE::evaluate(D3DXVECTOR3* out, float t, const SPLINE_BASIS* basis, const D3DXVECTOR3* points, int n)
{
    // trunc(t) within [0, n - 4]; NaN counts as 0. Inline: this runs thousands
    // of times for every path that is set up.
    const int last = n - 4;
    // Both tests fail for NaN and for t below 1, negative values included, which leaves s at 0.
    // With n = 6, t = 2.7 gives s = 2 and u = 0.7, and the end t = 3 gives s = 2 and u = 1, so s +
    // 3 stays inside the array.
    int s = 0;
    if (t >= static_cast<float>(last)) {
        s = last;
    } else if (t >= 1.0f) {
        s = static_cast<int>(t);
    }
    const float u = t - static_cast<float>(s);
    const float powers[4] = {u * u * u, u * u, u, 1.0f};
    D3DXVECTOR3 sum(0, 0, 0);
    for (int i = 0; i < 4; ++i) {
        const float* row = basis->matrix[i];
        const float w = row[0] * powers[0] + row[1] * powers[1] + row[2] * powers[2] + row[3] * powers[3];
        sum += points[s + i] * w;
    }
    *out = sum / basis->divisor;
    return out;
}

float SPLINE::get_length(int steps) const
{
    if (steps < 1 || points_.get_count() < 4) return 0.0f;
    const float dt = get_end() / static_cast<float>(steps);
    float t = 0.0f, sum = 0.0f;
    D3DXVECTOR3 previous, p;
    get_point(&previous, 0.0f);
    for (int i = 0; i < steps; ++i) {
        t += dt;
        get_point(&p, t);
        sum += distance(p, previous);
        previous = p;
    }
    return sum;
}

float SPLINE::get_total_turn() const
{
    const float end = get_end();
    D3DXVECTOR3 previous, d;
    get_direction(&previous, 0.0f);
    float sum = 0.0f;
    for (int i = 1; i < TURN_SAMPLES; ++i) {
        get_direction(&d, static_cast<float>(i) * end / static_cast<float>(TURN_SAMPLES));
        // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN
        // and would spoil the whole sum.
        const float c = std::clamp(D3DXVec3Dot(&d, &previous), -1.0f, 1.0f);
        sum += std::acos(c);
        previous = d;
    }
    return std::max(sum * 180.0f / PI, 0.1f);
}

int SPLINE::get_segment_count(float turn_degrees)
{
    // A quarter turn gives 90 / 360 * 20 + 20 = 25 segments.
    const float segments = turn_degrees / 360.0f * 20.0f + 20.0f;
    int n = float_to_int(&segments);
    clamp_int(&n, 0, MAX_TABLE_SEGMENTS);
    return n;
}

void SPLINE::precalc_distances(int segments, int steps)
{
    if (segments < 1 || steps < 1) return;
    if (segments > MAX_TABLE_SEGMENTS || steps > LENGTH_STEPS) {
        log_printf("SPLINE::precalc_distances: %d segments of %d steps are too many, no table", segments, steps);
        return;
    }
    if (!distances_.resize(segments + 1)) return;
    float* table = distances_.get_data();
    table[0] = 0.0f;
    // Equal parameter steps put entry s at parameter s * end / segments, which get_parameter_at
    // relies on. 25 segments of 20 steps make 500 chords and 26 entries.
    const float dt = get_end() / static_cast<float>(segments * steps);
    float t = 0.0f, sum = 0.0f;
    D3DXVECTOR3 previous, p;
    get_point(&previous, 0.0f);
    for (int s = 1; s <= segments; ++s) {
        for (int i = 0; i < steps; ++i) {
            t += dt;
            get_point(&p, t);
            sum += distance(p, previous);
            previous = p;
        }
        table[s] = sum;
    }
}

void SPLINE::precalc()
{
    if (points_.get_count() == 0) return;
    // This length and the table are summed from different numbers of chords, so the last entry can
    // differ a little from length_; get_parameter_at allows for a distance between the two.
    length_ = get_length(LENGTH_STEPS);
    precalc_distances(get_segment_count(get_total_turn()), STEPS_PER_SEGMENT);
}

// Guesses a table entry from the share of the length, walks to the interval that holds d and
// interpolates inside it. With five points, length 10 and table 0, 4, 10, d = 5 guesses entry 1,
// walks up to entry 2 and gives 1 + (5 - 4) * 1 / (10 - 4), about 1.17. With a table, a negative d
// walks off the front and gives n - 2 as well, which callers can tell from a place on the path
// because it is above n - 3.
float SPLINE::get_parameter_at(float d) const
{
    const int n = points_.get_count();
    const float past_end = static_cast<float>(n - 2);
    const float end = static_cast<float>(n - 3);
    const float length = length_;
    if (length <= d || !(length > 0.0f)) return past_end;
    const int m = distances_.get_count();
    if (m < 2) return d / length * end;  // no table: in proportion
    const float* table = distances_.get_data();
    const float guess = d / length * static_cast<float>(m - 1);
    int i = float_to_int(&guess);
    clamp_int(&i, 0, m - 1);
    if (table[i] < d) {
        while (table[i] < d) {
            if (++i >= m) return past_end;
        }
    } else if (d < table[i]) {
        // Stops at the last entry not above d; the step after it makes i the upper end of the
        // interval, as the other two branches do.
        while (table[i] > d) {
            if (--i < 0) return past_end;
        }
        ++i;
    } else {
        ++i;
    }
    if (i >= m) return past_end;
    int j = i - 1;
    if (j < 0) {
        j = 0;
        i = 1;
    }
    const float k = end / static_cast<float>(m - 1);
    const float start = k * static_cast<float>(j);
    // A table segment of no length (the path stands still there): its start.
    if (std::fabs(table[i] - table[j]) <= GEOMETRY_EPSILON) return start;
    return start + (d - table[j]) * k / (table[i] - table[j]);
}

void SPLINE::setup(int type, int n, const D3DXVECTOR3* points, BOOL with_table)
{
    type_ = type;
    length_ = 0.0f;
    // The old table goes first: precalc returns early when there are no points and would leave it
    // standing.
    distances_.free();
    if (!points_.resize(n)) points_.free();
    if (points && n > 0) points_.copy_from(points);
    if (with_table) {
        precalc();
    } else {
        length_ = get_length(LENGTH_STEPS);
    }
}

void SPLINE::copy_to(SPLINE* dst) const
{
    // setup refills the very buffer these points would be read from, so copying a curve onto
    // itself is refused. The table is measured again by precalc, not copied, and may differ in
    // size.
    if (!dst || dst == this) return;
    dst->setup(type_, points_.get_count(), points_.get_data(), distances_.get_count() > 0);
}

void SPLINE::reverse()
{
    std::reverse(points_.get_data(), points_.get_data() + points_.get_count());
    const int m = distances_.get_count();
    // The entries now count from the other end, so they are measured afresh; m entries stand for m
    // - 1 segments.
    if (m > 0) precalc_distances(m - 1, STEPS_PER_SEGMENT);
}

void SPLINE::clear()
{
    points_.free();
    distances_.free();
    length_ = 0.0f;
}

BOOL SPLINE::read(FILE_DESC* f)
{
    clear();
    LIGHTS::DESC_READER r(f, nullptr);
    int type = BSPLINE, n = 0, segments = 0;
    r.ints("Type=", &type, 1);
    r.count("CPCount=", &n, MAX_CONTROL_POINTS);
    r.label("Controlpoints=");
    if (r.ok() && n > 0) {
        if (points_.resize(n)) {
            r.values("Controlpoints=", &points_.get_data()->x, n * 3);
        } else {
            r.fail("Controlpoints=");
        }
    }
    r.ints("PreCalcDistances=", &segments, 1);
    if (!r.ok()) {
        clear();
        r.report("SPLINE::read", "the path is left empty");
        return FALSE;
    }
    if (segments > MAX_TABLE_SEGMENTS) {
        // So many would cost minutes of chords.
        clear();
        log_printf("SPLINE::read: \"PreCalcDistances=\" %d is above %d (byte %ld); the path is left empty", segments,
                   MAX_TABLE_SEGMENTS, f->tell());
        return FALSE;
    }
    type_ = type;
    if (segments < 1) {
        log_printf("SPLINE::read: \"PreCalcDistances=\" %d asks for no table (byte %ld); one is sized to the path",
                   segments, f->tell());
        precalc();
        return TRUE;
    }
    precalc_distances(segments, STEPS_PER_SEGMENT);
    length_ = get_length(LENGTH_STEPS);
    return TRUE;
}

void SPLINE::write(FILE_DESC* f) const
{
    f->write_string("Type=", TRUE);
    f->write_int(type_);
    f->write_string("CPCount=", TRUE);
    f->write_int(points_.get_count());
    f->write_string("Controlpoints=", TRUE);
    for (int i = 0; i < points_.get_count(); ++i) {
        f->write_vector(points_.get_data()[i]);
        f->write_raw("   ");
    }
    f->write_string("PreCalcDistances=", TRUE);
    // A path without a table writes 0, which read answers by sizing a table itself.
    f->write_int(distances_.get_count());
}
