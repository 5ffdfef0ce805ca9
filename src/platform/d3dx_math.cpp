/*
 * Implements the D3DX vector, matrix, quaternion, plane and bounding functions with ordinary float
 * arithmetic. Points are row vectors multiplied from the left, so translation sits in the fourth
 * row and a product applies its left factor first. Transforms, products and inverses are worked
 * out in full before they are stored, so `out` may be one of the inputs. Functions return `out` to
 * allow nesting, or null where no result exists, and the larger ones are built from the smaller
 * ones here.
 */
#include "platform/d3dx_math.h"

#include <cstring>

#include "platform/vertex_format.h"

// ---------------------------------------------------------------------------
float acos_clamped(float x)
{
    if (x >= -1.0f && x <= 1.0f) return std::acos(x);
    // Only values outside the range and NaN get here: 1.00001 gives 0 and -1.1 gives pi. NaN fails
    // every comparison and so also gives pi.
    return x > -1.0f ? 0.0f : 3.1415926f;
}

float asin_clamped(float x)
{
    if (x >= -1.0f && x <= 1.0f) return std::asin(x);
    // Above 1 gives a quarter turn; below -1 and NaN give a negative one.
    return x > -1.0f ? 1.5707963f : -1.5707963f;
}

// Negative input and NaN give 1, not 0.
float sqrt_clamped(float x) { return x >= 0.0f ? std::sqrt(x) : 1.0f; }

// Behaves like the float version, down to the same seven-decimal constant for input below -1.
double acos_clamped(double x)
{
    if (x >= -1.0 && x <= 1.0) return std::acos(x);
    return x > -1.0 ? 0.0 : 3.1415926;
}

double asin_clamped(double x)
{
    if (x >= -1.0 && x <= 1.0) return std::asin(x);
    return x > -1.0 ? 1.5707963 : -1.5707963;
}

double sqrt_clamped(double x) { return x >= 0.0 ? std::sqrt(x) : 1.0; }

// ---------------------------------------------------------------------------
D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v)
{
    const float length = D3DXVec3Length(v);
    // Only a length of exactly zero is caught. It gives a zero vector where the division would
    // give NaN, so the result is not always of length 1.
    if (length == 0.0f) {
        *out = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    } else {
        *out = D3DXVECTOR3(v->x / length, v->y / length, v->z / length);
    }
    return out;
}

D3DXVECTOR2* D3DXVec2Normalize(D3DXVECTOR2* out, const D3DXVECTOR2* v)
{
    const float length = D3DXVec2Length(v);
    if (length == 0.0f) {
        *out = D3DXVECTOR2(0.0f, 0.0f);
    } else {
        *out = D3DXVECTOR2(v->x / length, v->y / length);
    }
    return out;
}

D3DXVECTOR4* D3DXVec4Transform(D3DXVECTOR4* out, const D3DXVECTOR4* v, const D3DXMATRIX* m)
{
    // Each component is the dot product of `v` with one column of the matrix. The local keeps `v`
    // intact until all four are done.
    const D3DXVECTOR4 r(v->x * m->_11 + v->y * m->_21 + v->z * m->_31 + v->w * m->_41,
                        v->x * m->_12 + v->y * m->_22 + v->z * m->_32 + v->w * m->_42,
                        v->x * m->_13 + v->y * m->_23 + v->z * m->_33 + v->w * m->_43,
                        v->x * m->_14 + v->y * m->_24 + v->z * m->_34 + v->w * m->_44);
    *out = r;
    return out;
}

D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* out, const D3DXVECTOR3* v, const D3DXMATRIX* m)
{
    // w = 1 makes the fourth row count in full, so the point is translated.
    const D3DXVECTOR4 point(v->x, v->y, v->z, 1.0f);
    return D3DXVec4Transform(out, &point, m);
}

D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m)
{
    D3DXVECTOR4 r;
    // The division by w below projects the point. With a matrix from D3DXMatrixPerspectiveFovLH w
    // equals the view depth, so at depth 10 x and y are divided by 10. w must not be zero.
    D3DXVec3Transform(&r, v, m);
    *out = D3DXVECTOR3(r.x / r.w, r.y / r.w, r.z / r.w);
    return out;
}

D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m)
{
    // The fourth row is left out, so a direction is turned and scaled but not moved. The result is
    // not normalised: a scale of 2 doubles its length.
    const D3DXVECTOR3 r(v->x * m->_11 + v->y * m->_21 + v->z * m->_31,
                        v->x * m->_12 + v->y * m->_22 + v->z * m->_32,
                        v->x * m->_13 + v->y * m->_23 + v->z * m->_33);
    *out = r;
    return out;
}

// ---------------------------------------------------------------------------
namespace {

// Takes the elements row by row, so calls can be laid out the way the matrix is written.
D3DXMATRIX make_rows(float _11, float _12, float _13, float _14, float _21, float _22, float _23, float _24,
                     float _31, float _32, float _33, float _34, float _41, float _42, float _43, float _44)
{
    D3DXMATRIX m;
    m._11 = _11; m._12 = _12; m._13 = _13; m._14 = _14;
    m._21 = _21; m._22 = _22; m._23 = _23; m._24 = _24;
    m._31 = _31; m._32 = _32; m._33 = _33; m._34 = _34;
    m._41 = _41; m._42 = _42; m._43 = _43; m._44 = _44;
    return m;
}

// Matrix of the 3x3 rotation `r` (row vectors) with zero translation.
D3DXMATRIX* set_rotation(D3DXMATRIX* out, const float r[3][3])
{
    *out = make_rows(r[0][0], r[0][1], r[0][2], 0.0f, r[1][0], r[1][1], r[1][2], 0.0f,
                     r[2][0], r[2][1], r[2][2], 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    return out;
}

// The cofactor matrix, transposed (the adjugate), of the flat 16 floats `m`;
// the determinant is then m[0]*a[0] + m[1]*a[4] + m[2]*a[8] + m[3]*a[12].
void adjugate(const float* m, float* a)
{
    // Each entry is a signed 3x3 determinant of what remains after one row and one column of `m`
    // are removed. Entry 4 (row 1, column 0) leaves out row 0 and column 1. `a` must not overlap
    // `m`, which is read to the end.
    a[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
           m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    a[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
           m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    a[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
           m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    a[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
            m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    a[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
           m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    a[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
           m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    a[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
           m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    a[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
            m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    a[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
           m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    a[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
           m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    a[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
            m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    a[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
            m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    a[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
           m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    a[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
           m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    a[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
            m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    a[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
            m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
}

}  // namespace

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out)
{
    *out = make_rows(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return out;
}

BOOL D3DXMatrixIsIdentity(const D3DXMATRIX* m)
{
    // Compares exactly, so a matrix that rounding has moved off by the last bit is not the
    // identity.
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            if (m->m[row][col] != (row == col ? 1.0f : 0.0f)) return FALSE;
        }
    }
    return TRUE;
}

// Exact as well: -0 equals 0, and a matrix holding a NaN is unequal even to itself.
bool operator==(const D3DXMATRIX& a, const D3DXMATRIX& b)
{
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            if (a.m[row][col] != b.m[row][col]) return false;
        }
    }
    return true;
}

D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b)
{
    // Row vectors meet `a` first and `b` second. The local lets `out` be a factor, which
    // D3DXMatrixRotationYawPitchRoll relies on.
    D3DXMATRIX r;
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            r.m[row][col] = a->m[row][0] * b->m[0][col] + a->m[row][1] * b->m[1][col] +
                            a->m[row][2] * b->m[2][col] + a->m[row][3] * b->m[3][col];
        }
    }
    *out = r;
    return out;
}

float D3DXMatrixDeterminant(const D3DXMATRIX* m)
{
    const float* f = &m->m[0][0];
    float a[16];
    adjugate(f, a);
    // Expansion along the first row: each of its elements times its cofactor, which the transposed
    // layout puts in column 0 of `a`.
    return f[0] * a[0] + f[1] * a[4] + f[2] * a[8] + f[3] * a[12];
}

D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, float* determinant, const D3DXMATRIX* m)
{
    const float* f = &m->m[0][0];
    float a[16];
    adjugate(f, a);
    const float det = f[0] * a[0] + f[1] * a[4] + f[2] * a[8] + f[3] * a[12];
    // Stored before the zero test, so the caller also learns the determinant of a matrix that has
    // no inverse. `out` is left untouched in that case.
    if (determinant) *determinant = det;
    if (det == 0.0f) return nullptr;
    const float inv = 1.0f / det;
    float* o = &out->m[0][0];
    // The inverse is the adjugate divided by the determinant. For a scaling by 2 on three axes the
    // first entry is 4 and the determinant 8, which gives 0.5.
    for (int i = 0; i < 16; ++i) o[i] = a[i] * inv;
    return out;
}

D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m)
{
    // Writing straight to `out` would overwrite elements still to be read when `out` is `m`.
    D3DXMATRIX r;
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) r.m[row][col] = m->m[col][row];
    }
    *out = r;
    return out;
}

D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z)
{
    *out = make_rows(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1);
    return out;
}

D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float sx, float sy, float sz)
{
    *out = make_rows(sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, sz, 0, 0, 0, 0, 1);
    return out;
}

D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    // Row i is where axis i ends up, so a positive angle turns y towards z: at 90 degrees (0, 1,
    // 0) becomes (0, 0, 1).
    const float r[3][3] = {{1, 0, 0}, {0, c, s}, {0, -s, c}};
    return set_rotation(out, r);
}

D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    // A positive angle turns z towards x, hence the minus sign in the first row and not the last.
    const float r[3][3] = {{c, 0, -s}, {0, 1, 0}, {s, 0, c}};
    return set_rotation(out, r);
}

D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    // A positive angle turns x towards y.
    const float r[3][3] = {{c, s, 0}, {-s, c, 0}, {0, 0, 1}};
    return set_rotation(out, r);
}

D3DXMATRIX* D3DXMatrixRotationAxis(D3DXMATRIX* out, const D3DXVECTOR3* axis, float angle)
{
    D3DXVECTOR3 n;
    // The formula below needs a unit axis. A zero axis stays zero, and the rotation part is then
    // the identity times cos(angle).
    D3DXVec3Normalize(&n, axis);
    const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    // t scales the part along the axis, c the part across it, and s the sideways turn. For the
    // axis (0, 0, 1) the corner becomes t + c = 1 and the rest matches D3DXMatrixRotationZ.
    const float r[3][3] = {{t * n.x * n.x + c, t * n.x * n.y + s * n.z, t * n.x * n.z - s * n.y},
                           {t * n.x * n.y - s * n.z, t * n.y * n.y + c, t * n.y * n.z + s * n.x},
                           {t * n.x * n.z + s * n.y, t * n.y * n.z - s * n.x, t * n.z * n.z + c}};
    return set_rotation(out, r);
}

D3DXMATRIX* D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* out, float yaw, float pitch, float roll)
{
    D3DXMATRIX z, x, y;
    D3DXMatrixRotationZ(&z, roll);
    D3DXMatrixRotationX(&x, pitch);
    D3DXMatrixRotationY(&y, yaw);
    // Roll comes first, then pitch, then yaw, since the left factor acts first. Another order
    // gives another orientation.
    D3DXMatrixMultiply(&z, &z, &x);
    return D3DXMatrixMultiply(out, &z, &y);
}

D3DXMATRIX* D3DXMatrixRotationQuaternion(D3DXMATRIX* out, const D3DXQUATERNION* q)
{
    const float x = q->x, y = q->y, z = q->z, w = q->w;
    // Holds for a unit quaternion; the length is not corrected here. With z = w = 0.7071 the first
    // row becomes (0, 1, 0), a quarter turn about z.
    const float r[3][3] = {{1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + z * w), 2.0f * (x * z - y * w)},
                           {2.0f * (x * y - z * w), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z + x * w)},
                           {2.0f * (x * z + y * w), 2.0f * (y * z - x * w), 1.0f - 2.0f * (x * x + y * y)}};
    return set_rotation(out, r);
}

D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at, const D3DXVECTOR3* up)
{
    D3DXVECTOR3 z = *at - *eye, x, y;
    // The axes depend on each other: z is the viewing direction, x is perpendicular to it and
    // `up`, and y follows from both. y needs no normalising because z and x are perpendicular unit
    // vectors. `up` must not be parallel to the view, or x becomes zero.
    D3DXVec3Normalize(&z, &z);
    D3DXVec3Cross(&x, up, &z);
    D3DXVec3Normalize(&x, &x);
    D3DXVec3Cross(&y, &z, &x);
    *out = make_rows(x.x, y.x, z.x, 0, x.y, y.y, z.y, 0, x.z, y.z, z.z, 0,
                     -D3DXVec3Dot(&x, eye), -D3DXVec3Dot(&y, eye), -D3DXVec3Dot(&z, eye), 1);
    // The last row brings the eye to the origin. An eye at (0, 0, -5) looking at the origin gets 5
    // there, so the origin lies at depth 5.
    return out;
}

D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fov_y, float aspect, float z_near, float z_far)
{
    // fov_y is the full vertical angle in radians; 90 degrees gives a scale of 1.
    const float y_scale = 1.0f / std::tan(fov_y * 0.5f);
    const float x_scale = y_scale / aspect;
    // Maps z_near to 0 and z_far to 1 after the division by w. With 1 and 101 the factor is 1.01:
    // depth 1 gives 1.01 - 1.01 = 0, and depth 101 gives 101 / 101 = 1. The two distances must
    // differ.
    const float depth = z_far / (z_far - z_near);
    *out = make_rows(x_scale, 0, 0, 0, 0, y_scale, 0, 0, 0, 0, depth, 1, 0, 0, -z_near * depth, 0);
    return out;
}

// p' = d p - (P . p) L with d = P . L: every point lands on the plane, on the
// line through it and the light.
D3DXMATRIX* D3DXMatrixShadow(D3DXMATRIX* out, const D3DXVECTOR4* light, const D3DXPLANE* plane)
{
    D3DXPLANE p;
    D3DXPlaneNormalize(&p, plane);
    // The light's w chooses its kind: 0 for a direction, 1 for a position. The product is
    // homogeneous; for a directional light the w of a projected point is d, so it must be divided
    // by w.
    const float d = D3DXPlaneDot(&p, light);
    const float pl[4] = {p.a, p.b, p.c, p.d};
    const float l[4] = {light->x, light->y, light->z, light->w};
    D3DXMATRIX r;
    for (int row = 0; row < 4; ++row) {
        // For the plane y = 0 and the light (0, 1, 0, 0) d is 1, and the point (3, 5, 2) lands on
        // (3, 0, 2).
        for (int col = 0; col < 4; ++col) r.m[row][col] = (row == col ? d : 0.0f) - pl[row] * l[col];
    }
    *out = r;
    return out;
}

// p' = p - 2 (P . p) n
D3DXMATRIX* D3DXMatrixReflect(D3DXMATRIX* out, const D3DXPLANE* plane)
{
    D3DXPLANE p;
    // The formula needs a normal of length 1; a longer one would throw points too far across.
    D3DXPlaneNormalize(&p, plane);
    const float pl[4] = {p.a, p.b, p.c, p.d};
    D3DXMATRIX r;
    for (int row = 0; row < 4; ++row) {
        // Row 3 holds the translation for a plane away from the origin. For y = 1, that is (0, 1,
        // 0, -1), y is scaled by -1 and moved by 2, so 3 becomes -1.
        for (int col = 0; col < 3; ++col) r.m[row][col] = (row == col ? 1.0f : 0.0f) - 2.0f * pl[row] * pl[col];
        r.m[row][3] = row == 3 ? 1.0f : 0.0f;
    }
    *out = r;
    return out;
}

// ---------------------------------------------------------------------------
D3DXQUATERNION* D3DXQuaternionIdentity(D3DXQUATERNION* out)
{
    *out = D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f);
    return out;
}

D3DXQUATERNION* D3DXQuaternionNormalize(D3DXQUATERNION* out, const D3DXQUATERNION* q)
{
    const float length = D3DXQuaternionLength(q);
    // A zero quaternion stays zero; it does not become the identity.
    if (length == 0.0f) {
        *out = D3DXQUATERNION(0.0f, 0.0f, 0.0f, 0.0f);
    } else {
        *out = D3DXQUATERNION(q->x / length, q->y / length, q->z / length, q->w / length);
    }
    return out;
}

// This is the inverse rotation only for a unit quaternion.
D3DXQUATERNION* D3DXQuaternionConjugate(D3DXQUATERNION* out, const D3DXQUATERNION* q)
{
    *out = D3DXQUATERNION(-q->x, -q->y, -q->z, q->w);
    return out;
}

// The Hamilton product q2 q1: with row vectors the first rotation is on the right.
D3DXQUATERNION* D3DXQuaternionMultiply(D3DXQUATERNION* out, const D3DXQUATERNION* q1, const D3DXQUATERNION* q2)
{
    // Matches D3DXMatrixMultiply: q1 turns first, then q2.
    const D3DXQUATERNION a = *q2, b = *q1;
    *out = D3DXQUATERNION(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                          a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                          a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
                          a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
    return out;
}

D3DXQUATERNION* D3DXQuaternionRotationMatrix(D3DXQUATERNION* out, const D3DXMATRIX* m)
{
    // Expects a pure rotation, without scale. The trace is 4w² - 1, so a positive one means that w
    // is large enough to divide by; otherwise the largest diagonal element picks x, y or z. In
    // each branch s is four times the chosen component and at least 2.
    const float trace = m->_11 + m->_22 + m->_33;
    D3DXQUATERNION q;
    if (trace > 0.0f) {
        // For the identity the trace is 3, so s is 4 and w is 1.
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = D3DXQUATERNION((m->_23 - m->_32) / s, (m->_31 - m->_13) / s, (m->_12 - m->_21) / s, 0.25f * s);
    } else if (m->_11 >= m->_22 && m->_11 >= m->_33) {
        // A half turn about x has the diagonal 1, -1, -1: s is 4, x is 1 and the other components
        // are 0.
        const float s = sqrt_clamped(1.0f + m->_11 - m->_22 - m->_33) * 2.0f;
        q = D3DXQUATERNION(0.25f * s, (m->_12 + m->_21) / s, (m->_13 + m->_31) / s, (m->_23 - m->_32) / s);
    } else if (m->_22 >= m->_33) {
        const float s = sqrt_clamped(1.0f + m->_22 - m->_11 - m->_33) * 2.0f;
        q = D3DXQUATERNION((m->_12 + m->_21) / s, 0.25f * s, (m->_23 + m->_32) / s, (m->_31 - m->_13) / s);
    } else {
        const float s = sqrt_clamped(1.0f + m->_33 - m->_11 - m->_22) * 2.0f;
        q = D3DXQUATERNION((m->_13 + m->_31) / s, (m->_23 + m->_32) / s, 0.25f * s, (m->_12 - m->_21) / s);
    }
    *out = q;
    return out;
}

D3DXQUATERNION* D3DXQuaternionRotationAxis(D3DXQUATERNION* out, const D3DXVECTOR3* axis, float angle)
{
    D3DXVECTOR3 n;
    D3DXVec3Normalize(&n, axis);
    // A quaternion holds half the angle: a half turn about z gives (0, 0, 1, 0).
    const float s = std::sin(angle * 0.5f);
    *out = D3DXQUATERNION(n.x * s, n.y * s, n.z * s, std::cos(angle * 0.5f));
    return out;
}

D3DXQUATERNION* D3DXQuaternionSlerp(D3DXQUATERNION* out, const D3DXQUATERNION* q1, const D3DXQUATERNION* q2, float t)
{
    // Both inputs are expected to be of unit length, since the dot product is used as the cosine
    // of the angle between them.
    float cosine = D3DXQuaternionDot(q1, q2);
    float sign = 1.0f;
    if (cosine < 0.0f) {  // q2 and -q2 are the same rotation: take the nearer one
        cosine = -cosine;
        sign = -1.0f;
    }
    float k1 = 1.0f - t, k2 = t;
    if (1.0f - cosine > 0.0001f) {  // otherwise the arc is so short that a straight blend is exact enough
        const float angle = acos_clamped(cosine);
        const float sine = std::sin(angle);
        // These weights keep the turning speed constant over t. At an angle of 45 degrees and t =
        // 0.5 both are 0.3827 / 0.7071 = 0.541. For nearly equal inputs the sine would approach
        // zero, which is why the test above skips this.
        k1 = std::sin((1.0f - t) * angle) / sine;
        k2 = std::sin(t * angle) / sine;
    }
    // Applied to both kinds of weight, so at t = 1 the result is q2 or its negative, the same
    // rotation.
    k2 *= sign;
    *out = D3DXQUATERNION(k1 * q1->x + k2 * q2->x, k1 * q1->y + k2 * q2->y, k1 * q1->z + k2 * q2->z,
                          k1 * q1->w + k2 * q2->w);
    return out;
}

// ---------------------------------------------------------------------------
D3DXPLANE* D3DXPlaneFromPointNormal(D3DXPLANE* out, const D3DXVECTOR3* point, const D3DXVECTOR3* normal)
{
    *out = D3DXPLANE(normal->x, normal->y, normal->z, -D3DXVec3Dot(point, normal));
    return out;
}

D3DXPLANE* D3DXPlaneFromPoints(D3DXPLANE* out, const D3DXVECTOR3* p1, const D3DXVECTOR3* p2, const D3DXVECTOR3* p3)
{
    const D3DXVECTOR3 e1 = *p2 - *p1, e2 = *p3 - *p1;
    D3DXVECTOR3 n;
    // The order of the points decides the side the normal faces: swapping p2 and p3 turns it
    // round. Points on one line give a zero normal and with it a plane of zeros.
    D3DXVec3Cross(&n, &e1, &e2);
    D3DXVec3Normalize(&n, &n);
    // d is minus the dot product of point and normal, so a plane through (0, 2, 0) facing up is
    // (0, 1, 0, -2).
    return D3DXPlaneFromPointNormal(out, p1, &n);
}

D3DXPLANE* D3DXPlaneNormalize(D3DXPLANE* out, const D3DXPLANE* p)
{
    // Only the normal counts for the length, but d is divided too, so the plane stays in place:
    // (0, 2, 0, -4) becomes (0, 1, 0, -2). A point put into the result then gives its distance.
    const float length = std::sqrt(p->a * p->a + p->b * p->b + p->c * p->c);
    if (length == 0.0f) {
        *out = D3DXPLANE(0.0f, 0.0f, 0.0f, 0.0f);
    } else {
        *out = D3DXPLANE(p->a / length, p->b / length, p->c / length, p->d / length);
    }
    return out;
}

D3DXVECTOR3* D3DXPlaneIntersectLine(D3DXVECTOR3* out, const D3DXPLANE* p, const D3DXVECTOR3* v1, const D3DXVECTOR3* v2)
{
    const D3DXVECTOR3 dir = *v2 - *v1;
    const float along = D3DXPlaneDotNormal(p, &dir);
    // The line runs along the plane or lies in it; `out` is left as it was.
    if (along == 0.0f) return nullptr;
    // Not limited to 0..1, so the hit may lie beyond either point. For the plane y = 0 and a line
    // from y = 4 to y = 2, t is -4 / -2 = 2.
    const float t = -D3DXPlaneDotCoord(p, v1) / along;
    *out = *v1 + dir * t;
    return out;
}

// ---------------------------------------------------------------------------
namespace {

// The position of vertex `i`; memcpy keeps unaligned vertex data well defined.
D3DXVECTOR3 vertex_position(const void* vertices, int stride, DWORD i)
{
    D3DXVECTOR3 p;
    // The position is taken from the start of the vertex. Widening `i` first keeps the offset from
    // overflowing 32 bits in a large buffer.
    std::memcpy(&p, static_cast<const BYTE*>(vertices) + static_cast<size_t>(i) * stride, sizeof p);
    return p;
}

// The vertex format must include a position, or there is nothing to measure.
bool bounding_input_ok(const void* vertices, DWORD count, DWORD fvf)
{
    return vertices != nullptr && count > 0 && (fvf & platform::FVF_POSITION_MASK) != 0;
}

}  // namespace

HRESULT D3DXComputeBoundingSphere(const void* vertices, DWORD count, DWORD fvf, D3DXVECTOR3* centre, float* radius)
{
    *centre = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    *radius = 0.0f;
    // The outputs are already zeroed here, so a refused call leaves a defined, empty sphere. Both
    // pointers must be valid.
    if (!bounding_input_ok(vertices, count, fvf)) return E_INVALIDARG;
    const int stride = platform::fvf_vertex_size(fvf);
    D3DXVECTOR3 sum(0.0f, 0.0f, 0.0f);
    for (DWORD i = 0; i < count; ++i) sum += vertex_position(vertices, stride, i);
    // The centre is the mean of the vertices, so the sphere holds them all but need not be the
    // smallest. Points at x = 0, 0 and 9 give centre 3 and radius 6, where 4.5 around the middle
    // would do.
    const D3DXVECTOR3 mean = sum / static_cast<float>(count);
    float largest_sq = 0.0f;
    for (DWORD i = 0; i < count; ++i) {
        const D3DXVECTOR3 d = vertex_position(vertices, stride, i) - mean;
        // Squared distances order the same way as distances, so one square root at the end is
        // enough.
        const float sq = D3DXVec3LengthSq(&d);
        if (sq > largest_sq) largest_sq = sq;
    }
    *centre = mean;
    *radius = std::sqrt(largest_sq);
    return S_OK;
}

HRESULT D3DXComputeBoundingBox(const void* vertices, DWORD count, DWORD fvf, D3DXVECTOR3* min, D3DXVECTOR3* max)
{
    *min = *max = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    if (!bounding_input_ok(vertices, count, fvf)) return E_INVALIDARG;
    const int stride = platform::fvf_vertex_size(fvf);
    *min = *max = vertex_position(vertices, stride, 0);
    // The box starts from vertex 0 rather than from the zeros set above, which would pull the
    // origin into a mesh lying away from it.
    for (DWORD i = 1; i < count; ++i) {
        const D3DXVECTOR3 p = vertex_position(vertices, stride, i);
        D3DXVec3Minimize(min, min, &p);
        D3DXVec3Maximize(max, max, &p);
    }
    return S_OK;
}
