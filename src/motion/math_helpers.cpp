/*
 * Turns, inverts and multiplies matrices, converts angles and numbers, compares vectors and lays
 * out texture frames, all on storage the caller owns. No state is kept between calls, so they may
 * come in any order. The larger helpers build on the smaller ones: the parallel test goes through
 * vector_dot and float_equal, and the frame layout through clamp_float and float_to_int.
 */
#include "motion/math_helpers.h"

#include <climits>
#include <cstring>

D3DXVECTOR3* get_matrix_pos(D3DXVECTOR3* out, const D3DXMATRIX* m)
{
    *out = D3DXVECTOR3(m->_41, m->_42, m->_43);
    return out;
}

void set_matrix_pos(D3DXMATRIX* m, const D3DXVECTOR3* p)
{
    m->_41 = p->x;
    m->_42 = p->y;
    m->_43 = p->z;
}

D3DXMATRIX* make_matrix(D3DXMATRIX* out, const D3DXVECTOR3* pos, const D3DXVECTOR3* x_axis,
                        const D3DXVECTOR3* y_axis, const D3DXVECTOR3* z_axis)
{
    const D3DXVECTOR3* rows[4] = {x_axis, y_axis, z_axis, pos};
    for (int i = 0; i < 4; ++i) {
        out->m[i][0] = rows[i]->x;
        out->m[i][1] = rows[i]->y;
        out->m[i][2] = rows[i]->z;
        out->m[i][3] = i == 3 ? 1.0f : 0.0f;
    }
    return out;
}

void invert_rigid(D3DXMATRIX* out, const D3DXMATRIX* m)
{
    // The copy is what lets out be m: the transpose would otherwise read elements it has already
    // overwritten.
    const D3DXMATRIX src = *m;
    const D3DXVECTOR3 t(src._41, src._42, src._43);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) out->m[row][col] = src.m[col][row];
        out->m[row][3] = 0.0f;
        const D3DXVECTOR3 axis(src.m[row][0], src.m[row][1], src.m[row][2]);
        out->m[3][row] = -D3DXVec3Dot(&t, &axis);
    }
    out->_44 = 1.0f;
}

void matrix_multiply_keep_translation(D3DXMATRIX* m, const D3DXMATRIX* r)
{
    D3DXVECTOR3 t;
    get_matrix_pos(&t, m);
    const D3DXVECTOR3 zero(0.0f, 0.0f, 0.0f);
    set_matrix_pos(m, &zero);
    D3DXMatrixMultiply(m, r, m);
    // The product's own fourth row holds r's translation turned by m, so it is replaced by the
    // plain sum. With m at (5, 0, 0) and r moving by (1, 0, 0) the result sits at (6, 0, 0),
    // whichever way m faces.
    const D3DXVECTOR3 moved(r->_41 + t.x, r->_42 + t.y, r->_43 + t.z);
    set_matrix_pos(m, &moved);
}

void rotate_by_matrix(D3DXQUATERNION* out, const D3DXQUATERNION* in, const D3DXMATRIX* m)
{
    D3DXQUATERNION q;
    D3DXQuaternionRotationMatrix(&q, m);
    D3DXQuaternionMultiply(out, in, &q);
}

float deg_to_rad(float deg) { return deg * 3.1415927f / 180.0f; }
float rad_to_deg(float rad) { return rad * 180.0f / 3.1415927f; }

BOOL float_equal(float a, float b, float eps)
{
    const float d = a - b;
    return -eps <= d && d <= eps;
}

int float_to_int(const float* value)
{
    uint32_t bits;
    std::memcpy(&bits, value, sizeof bits);
    const int e = static_cast<int>((bits >> 23) & 0xFF) - 127;
    const bool negative = (bits >> 31) != 0;
    if (e < 0) return 0;
    if (e == 128 && (bits & 0x7FFFFF) != 0) return 0;  // NaN
    if (e >= 31) return negative ? INT_MIN : INT_MAX;
    // Puts the implicit leading 1 at bit 31, so shifting right by 31 - e leaves the integer part.
    // For 5.75 e is 2, and the shift by 29 leaves 5. The exits above keep the shift within 1 to
    // 31.
    const uint32_t mantissa = ((bits & 0x7FFFFF) | 0x800000) << 8;
    const int magnitude = static_cast<int>(mantissa >> (31 - e));
    return negative ? -magnitude : magnitude;
}

void clamp_float(float* value, float min, float max)
{
    if (*value < min) {
        *value = min;
    } else if (*value > max) {
        *value = max;
    }
}

void clamp_int(int* value, int min, int max)
{
    if (*value < min) {
        *value = min;
    } else if (*value > max) {
        *value = max;
    }
}

float vector_dot(const D3DXVECTOR3* a, const D3DXVECTOR3* b, BOOL normalize)
{
    if (!normalize) return D3DXVec3Dot(a, b);
    D3DXVECTOR3 na, nb;
    D3DXVec3Normalize(&na, a);
    D3DXVec3Normalize(&nb, b);
    return D3DXVec3Dot(&na, &nb);
}

BOOL vectors_parallel(const D3DXVECTOR3* a, const D3DXVECTOR3* b, float eps, BOOL normalize)
{
    // Without normalize both vectors must already have unit length, or the dot product says
    // nothing about their angle.
    const float d = vector_dot(a, b, normalize);
    return float_equal(d, 1.0f, eps) || float_equal(d, -1.0f, eps);
}

void make_perpendicular(D3DXVECTOR3* out, const D3DXVECTOR3* v, BOOL normalize)
{
    D3DXVECTOR3 n = *v;
    if (normalize) D3DXVec3Normalize(&n, &n);
    // This recognises the x axis only at unit length, so v must be a unit vector when normalize is
    // 0: (2, 0, 0) would give 1 here, select the x axis again and end in a zero cross product.
    const float off_x = std::fabs(n.x) - 1.0f;
    const D3DXVECTOR3 aux = std::fabs(off_x) < GEOMETRY_EPSILON ? D3DXVECTOR3(0, 1, 0) : D3DXVECTOR3(1, 0, 0);
    D3DXVec3Cross(out, &n, &aux);
}

namespace {

// Rounds a non-negative count by adding 0.5 and truncating.
int rounded_count(float x)
{
    const float r = x + 0.5f;
    return r < 0.0f ? 0 : float_to_int(&r);
}

}  // namespace

void make_frame_uvs(UV_RECT out[], float start_u, float start_v, float width, float height, int count)
{
    clamp_float(&width, 0.001f, 1.0f);
    clamp_float(&height, 0.001f, 1.0f);
    int written = 0;
    float u = start_u, v = start_v;
    // Rounding absorbs float error in the division. With start_u 0.5, width 0.25 and count 6, two
    // frames fill the first row and the other four start at u = 0 one height lower. A start_u well
    // past the right edge gives an empty first row.
    const int first_row = rounded_count((1.0f - start_u) / width);
    for (int i = 0; i < first_row && written < count; ++i, u += width) out[written++] = {u, v, u + width, v + height};
    // A single frame is the first one; an empty first row still gets it from the next row.
    const int per_row = rounded_count(1.0f / width);
    if ((count == 1 && written == 1) || per_row < 1) return;
    while (written < count) {
        v += height;
        u = 0.0f;
        for (int i = 0; i < per_row && written < count; ++i, u += width) out[written++] = {u, v, u + width, v + height};
    }
}
