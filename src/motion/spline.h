#pragma once
// Flight paths: uniform cubic curves (B-spline or Catmull-Rom) through a list of
// control points, with a table of arc lengths so that an object can travel along
// a path at a speed in units per second rather than in curve parameter.
//
// A curve with n control points (n >= 4) runs over the parameter t in [0, n - 3];
// segment s = trunc(t) is made from P[s..s+3]. A curve with fewer points is
// empty: every point is the origin and the direction is +z.
//
// Descriptor block (labels skipped unread on input, only their order counts):
//   Type= 0 or 1 / CPCount= n / Controlpoints= n points on one line /
//   PreCalcDistances= on output the table's entry count m, on input the number of
//   table segments to build, so a reloaded table has one entry more.
// The expensive parts (1000-chord length, 1000-sample turn, the table) run only
// when a path is loaded, set up, copied or reversed. Main thread only.
#include "foundation/buffers.h"
#include "platform/d3dx_types.h"
#include "platform/win_types.h"

class FILE_DESC;

// The weights of the four points of a segment: row i holds the coefficients of
// (u^3, u^2, u, 1) of point P[s+i]; the weighted sum is divided by the divisor.
struct SPLINE_BASIS {
    float matrix[4][4];
    float divisor;
};

class FREE_SPLINE {
public:
    enum TYPE { BSPLINE = 0, CATMULL_ROM = 1 };

    FREE_SPLINE() = default;
    FREE_SPLINE(const FREE_SPLINE&) = delete;
    FREE_SPLINE& operator=(const FREE_SPLINE&) = delete;
    virtual ~FREE_SPLINE() = default;

    D3DXVECTOR3* get_point(D3DXVECTOR3* out, float t) const;
    // Unit direction from two points 0.0005 either side of t.
    D3DXVECTOR3* get_direction(D3DXVECTOR3* out, float t) const;
    // The same, false (and out zero) where the path stands still: the two points
    // are apart by no more than the rounding of their coordinates.
    BOOL get_travel_direction(D3DXVECTOR3* out, float t) const;
    // Moves the control points; the length and the table are kept.
    void transform(const D3DXMATRIX* m);

    int get_spline_type() const { return type_; }
    // The length found when the points were set: get_length(1000).
    float get_arc_length() const { return length_; }
    int get_point_count() const { return points_.get_count(); }
    const D3DXVECTOR3* get_points() const { return points_.get_data(); }
    // The last parameter of the curve: n - 3.
    float get_end() const { return static_cast<float>(points_.get_count() - 3); }

protected:
    int type_ = BSPLINE;  // any value but 1 curves as a B-spline
    float length_ = 0.0f;
    MEMBUFFER<D3DXVECTOR3> points_;
};

class SPLINE : public FREE_SPLINE {
public:
    // Bounds of what a file may ask for: beyond them the block is refused.
    static constexpr int MAX_CONTROL_POINTS = 16384;
    static constexpr int MAX_TABLE_SEGMENTS = 16384;
    static constexpr int STEPS_PER_SEGMENT = 20;

    static const SPLINE_BASIS* get_basis(int type);
    // s = trunc(t) within [0, n - 4], u = t - s (outside [0, 1] before the start
    // and after the end). n >= 4.
    static D3DXVECTOR3* evaluate(D3DXVECTOR3* out, float t, const SPLINE_BASIS* basis, const D3DXVECTOR3* points,
                                 int n);

    // Sum of `steps` chords of equal parameter steps.
    float get_length(int steps) const;
    // Degrees the direction turns along the whole curve, at least 0.1.
    float get_total_turn() const;
    // 20 table segments for a straight path and 20 more per full turn.
    static int get_segment_count(float turn_degrees);
    // The table of segments + 1 arc lengths, `steps` chords per segment; nothing
    // when either count is below 1 (or above its bound, logged).
    void precalc_distances(int segments, int steps);
    // Length and a table sized to the curve's turn.
    void precalc();
    // The parameter at which the arc length from the start equals distance;
    // n - 2 (past the end) from the length on. Without a table the parameter is
    // proportional to the distance.
    float get_parameter_at(float distance) const;

    // The points copied, the table dropped, then precalc or only the length.
    void setup(int type, int n, const D3DXVECTOR3* points, BOOL with_table);
    void copy_to(SPLINE* dst) const;
    // The points in reverse order and the table rebuilt at its size; the length is kept.
    void reverse();
    // Empty curve, no table.
    void clear();

    // A count out of bounds, a missing point or a word where a number stands
    // leaves the curve empty (one log line) and answers false. A table count
    // below 1 is refused (logged) and the table sized to the curve's turn.
    BOOL read(FILE_DESC* f);
    void write(FILE_DESC* f) const;

    int get_table_count() const { return distances_.get_count(); }
    const float* get_table() const { return distances_.get_data(); }

private:
    MEMBUFFER<float> distances_;  // entry k: arc length up to t = k (n - 3) / (m - 1)
};
