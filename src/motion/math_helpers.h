#pragma once
// Small matrix, angle, number and vector helpers every moving object uses.
// Matrices are row vectors with the translation in the fourth row.
#include "platform/d3dx_math.h"

// Tolerance of the near-parallel and near-axis tests.
constexpr float GEOMETRY_EPSILON = 0.0002f;
// Stands for "no limit" in searches for a minimum or maximum.
constexpr float GEOMETRY_HUGE = 1e20f;

D3DXVECTOR3* get_matrix_pos(D3DXVECTOR3* out, const D3DXMATRIX* m);
// Writes only _41.._43.
void set_matrix_pos(D3DXMATRIX* m, const D3DXVECTOR3* p);
// Rows x, y, z (w 0) and pos (w 1).
D3DXMATRIX* make_matrix(D3DXMATRIX* out, const D3DXVECTOR3* pos, const D3DXVECTOR3* x_axis,
                        const D3DXVECTOR3* y_axis, const D3DXVECTOR3* z_axis);
// Inverse of a rotation + translation (no scale): transposed rotation, translation
// -(t . row). This is how a camera's view matrix is made from its world matrix.
// out may be m.
void invert_rigid(D3DXMATRIX* out, const D3DXMATRIX* m);
// m := r * m about m's own position: the translation of m is put back after the
// turn, plus r's translation.
void matrix_multiply_keep_translation(D3DXMATRIX* m, const D3DXMATRIX* r);
// out := in followed by the rotation of m.
void rotate_by_matrix(D3DXQUATERNION* out, const D3DXQUATERNION* in, const D3DXMATRIX* m);

float deg_to_rad(float deg);
float rad_to_deg(float rad);
// -eps <= a - b <= eps
BOOL float_equal(float a, float b, float eps);
// Truncation toward zero from the bit pattern; beyond +-2^31 it saturates, NaN gives 0.
int float_to_int(const float* value);
// In place: below min gives min, otherwise above max gives max.
void clamp_float(float* value, float min, float max);
void clamp_int(int* value, int min, int max);

// True when the dot product is within eps of +1 or -1 (of unit copies when normalize is set).
BOOL vectors_parallel(const D3DXVECTOR3* a, const D3DXVECTOR3* b, float eps, BOOL normalize);
// Some vector at right angles to v (not normalised): v x (1,0,0), or v x (0,1,0)
// when v lies along x.
void make_perpendicular(D3DXVECTOR3* out, const D3DXVECTOR3* v, BOOL normalize);
float vector_dot(const D3DXVECTOR3* a, const D3DXVECTOR3* b, BOOL normalize);

// One frame of an animation sheet in texture coordinates.
struct UV_RECT {
    float u_min, v_min, u_max, v_max;
};
// Fills `count` frames of size width x height (each clamped to 0.001..1): the
// first row from (start_u, start_v) to the right edge, then whole rows from u = 0.
void make_frame_uvs(UV_RECT out[], float start_u, float start_v, float width, float height, int count);
