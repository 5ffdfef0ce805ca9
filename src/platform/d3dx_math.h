#pragma once
// The game's vector, matrix, quaternion and plane maths, with the conventions
// its data was authored in: row vectors (v' = v * M), translation in the fourth
// row, left-handed view and projection, angles in radians. Functions write to
// `out` and return it, so calls can be nested; `out` may alias any input.
// All arithmetic is single precision and written out term by term, so results
// are the same on every build (replays depend on that).
#include <cmath>

#include "platform/d3dx_types.h"

// ---------------------------------------------------------------------------
// Clamped inverse trigonometry and square root. Arguments just outside the
// domain (a dot product of unit vectors at 1.0000001, a tiny negative squared
// length) give the nearest sensible value instead of NaN; every caller in the
// game goes through these.
// acos: above +1 gives 0, below -1 (or NaN) gives 3.1415926.
// asin: above +1 gives 1.5707963, below -1 (or NaN) gives -1.5707963.
// sqrt: negative (or NaN) gives 1.
float acos_clamped(float x);
float asin_clamped(float x);
float sqrt_clamped(float x);
double acos_clamped(double x);
double asin_clamped(double x);
double sqrt_clamped(double x);

// ---------------------------------------------------------------------------
// Vector operators.
inline D3DXVECTOR3 operator+(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline D3DXVECTOR3 operator-(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline D3DXVECTOR3 operator-(const D3DXVECTOR3& a) { return {-a.x, -a.y, -a.z}; }
inline D3DXVECTOR3 operator*(const D3DXVECTOR3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline D3DXVECTOR3 operator*(float s, const D3DXVECTOR3& a) { return {a.x * s, a.y * s, a.z * s}; }
inline D3DXVECTOR3 operator/(const D3DXVECTOR3& a, float s) { return {a.x / s, a.y / s, a.z / s}; }
inline D3DXVECTOR3& operator+=(D3DXVECTOR3& a, const D3DXVECTOR3& b) { return a = a + b; }
inline D3DXVECTOR3& operator-=(D3DXVECTOR3& a, const D3DXVECTOR3& b) { return a = a - b; }
inline D3DXVECTOR3& operator*=(D3DXVECTOR3& a, float s) { return a = a * s; }
inline D3DXVECTOR3& operator/=(D3DXVECTOR3& a, float s) { return a = a / s; }
inline bool operator==(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
inline bool operator!=(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return !(a == b); }

inline D3DXVECTOR2 operator+(const D3DXVECTOR2& a, const D3DXVECTOR2& b) { return {a.x + b.x, a.y + b.y}; }
inline D3DXVECTOR2 operator-(const D3DXVECTOR2& a, const D3DXVECTOR2& b) { return {a.x - b.x, a.y - b.y}; }
inline D3DXVECTOR2 operator*(const D3DXVECTOR2& a, float s) { return {a.x * s, a.y * s}; }
inline bool operator==(const D3DXVECTOR2& a, const D3DXVECTOR2& b) { return a.x == b.x && a.y == b.y; }

inline D3DXVECTOR4 operator+(const D3DXVECTOR4& a, const D3DXVECTOR4& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
inline D3DXVECTOR4 operator-(const D3DXVECTOR4& a, const D3DXVECTOR4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
inline D3DXVECTOR4 operator*(const D3DXVECTOR4& a, float s) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }
inline bool operator==(const D3DXVECTOR4& a, const D3DXVECTOR4& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }
inline bool operator==(const D3DXQUATERNION& a, const D3DXQUATERNION& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }
inline bool operator==(const D3DXPLANE& a, const D3DXPLANE& b) { return a.a == b.a && a.b == b.b && a.c == b.c && a.d == b.d; }

// ---------------------------------------------------------------------------
// Vectors.
inline float D3DXVec3Dot(const D3DXVECTOR3* a, const D3DXVECTOR3* b) { return a->x * b->x + a->y * b->y + a->z * b->z; }
inline float D3DXVec3LengthSq(const D3DXVECTOR3* v) { return D3DXVec3Dot(v, v); }
inline float D3DXVec3Length(const D3DXVECTOR3* v) { return std::sqrt(D3DXVec3LengthSq(v)); }
inline D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b)
{
    const D3DXVECTOR3 r(a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x);
    *out = r;
    return out;
}
inline D3DXVECTOR3* D3DXVec3Add(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) { *out = *a + *b; return out; }
inline D3DXVECTOR3* D3DXVec3Subtract(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) { *out = *a - *b; return out; }
inline D3DXVECTOR3* D3DXVec3Scale(D3DXVECTOR3* out, const D3DXVECTOR3* v, float s) { *out = *v * s; return out; }
// a + (b - a) * t
inline D3DXVECTOR3* D3DXVec3Lerp(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b, float t)
{
    *out = *a + (*b - *a) * t;
    return out;
}
inline D3DXVECTOR3* D3DXVec3Minimize(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b)
{
    *out = D3DXVECTOR3(a->x < b->x ? a->x : b->x, a->y < b->y ? a->y : b->y, a->z < b->z ? a->z : b->z);
    return out;
}
inline D3DXVECTOR3* D3DXVec3Maximize(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b)
{
    *out = D3DXVECTOR3(a->x > b->x ? a->x : b->x, a->y > b->y ? a->y : b->y, a->z > b->z ? a->z : b->z);
    return out;
}
// A zero vector stays zero.
D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v);
// (v, 1) * m with w divided out.
D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m);
// v * the upper 3x3 of m: directions and normals (no translation).
D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m);
// (v, 1) * m, w kept.
D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* out, const D3DXVECTOR3* v, const D3DXMATRIX* m);
D3DXVECTOR4* D3DXVec4Transform(D3DXVECTOR4* out, const D3DXVECTOR4* v, const D3DXMATRIX* m);

inline float D3DXVec2Dot(const D3DXVECTOR2* a, const D3DXVECTOR2* b) { return a->x * b->x + a->y * b->y; }
inline float D3DXVec2Length(const D3DXVECTOR2* v) { return std::sqrt(D3DXVec2Dot(v, v)); }
D3DXVECTOR2* D3DXVec2Normalize(D3DXVECTOR2* out, const D3DXVECTOR2* v);
inline float D3DXVec4Dot(const D3DXVECTOR4* a, const D3DXVECTOR4* b)
{
    return a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
}

// ---------------------------------------------------------------------------
// Matrices.
D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out);
BOOL D3DXMatrixIsIdentity(const D3DXMATRIX* m);
// out := a * b: a is applied first, then b.
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b);
float D3DXMatrixDeterminant(const D3DXMATRIX* m);
// General inverse. Returns null and leaves out untouched when m is singular
// (determinant exactly 0); the determinant goes to `determinant` when given.
D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, float* determinant, const D3DXMATRIX* m);
D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m);
D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z);
D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float sx, float sy, float sz);
// Rotations turn clockwise when looking down the axis towards the origin
// (left-handed): about x, +y goes to +z; about y, +z goes to +x; about z, +x goes to +y.
D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, float angle);
D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, float angle);
D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle);
// About an axis through the origin; the axis need not be unit length.
D3DXMATRIX* D3DXMatrixRotationAxis(D3DXMATRIX* out, const D3DXVECTOR3* axis, float angle);
// Roll about z first, then pitch about x, then yaw about y.
D3DXMATRIX* D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* out, float yaw, float pitch, float roll);
// The rotation of a unit quaternion.
D3DXMATRIX* D3DXMatrixRotationQuaternion(D3DXMATRIX* out, const D3DXQUATERNION* q);
// View matrix of an eye at `eye` looking at `at`, left-handed (+z into the screen).
D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at, const D3DXVECTOR3* up);
// Left-handed perspective: vertical field of view fov_y (radians), aspect =
// width / height; view depth near..far maps to 0..1 after the divide by w.
D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fov_y, float aspect, float z_near, float z_far);
// Flattens geometry onto `plane` away from `light`: w 1 is a point light at
// (x, y, z), w 0 a directional light shining along -(x, y, z).
D3DXMATRIX* D3DXMatrixShadow(D3DXMATRIX* out, const D3DXVECTOR4* light, const D3DXPLANE* plane);
// Mirror in `plane`.
D3DXMATRIX* D3DXMatrixReflect(D3DXMATRIX* out, const D3DXPLANE* plane);

inline D3DXMATRIX operator*(const D3DXMATRIX& a, const D3DXMATRIX& b)
{
    D3DXMATRIX r;
    D3DXMatrixMultiply(&r, &a, &b);
    return r;
}
inline D3DXMATRIX& operator*=(D3DXMATRIX& a, const D3DXMATRIX& b) { return *D3DXMatrixMultiply(&a, &a, &b); }
bool operator==(const D3DXMATRIX& a, const D3DXMATRIX& b);

// ---------------------------------------------------------------------------
// Quaternions (x, y, z, w); a rotation by a about unit axis n is (n sin(a/2), cos(a/2)).
D3DXQUATERNION* D3DXQuaternionIdentity(D3DXQUATERNION* out);
inline float D3DXQuaternionDot(const D3DXQUATERNION* a, const D3DXQUATERNION* b)
{
    return a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
}
inline float D3DXQuaternionLength(const D3DXQUATERNION* q) { return std::sqrt(D3DXQuaternionDot(q, q)); }
D3DXQUATERNION* D3DXQuaternionNormalize(D3DXQUATERNION* out, const D3DXQUATERNION* q);
D3DXQUATERNION* D3DXQuaternionConjugate(D3DXQUATERNION* out, const D3DXQUATERNION* q);
// The rotation q1 followed by the rotation q2.
D3DXQUATERNION* D3DXQuaternionMultiply(D3DXQUATERNION* out, const D3DXQUATERNION* q1, const D3DXQUATERNION* q2);
// The rotation of the upper 3x3 of m (which must be a rotation).
D3DXQUATERNION* D3DXQuaternionRotationMatrix(D3DXQUATERNION* out, const D3DXMATRIX* m);
D3DXQUATERNION* D3DXQuaternionRotationAxis(D3DXQUATERNION* out, const D3DXVECTOR3* axis, float angle);
// Spherical interpolation along the shorter arc; t 0 gives q1, t 1 gives q2 (or -q2).
D3DXQUATERNION* D3DXQuaternionSlerp(D3DXQUATERNION* out, const D3DXQUATERNION* q1, const D3DXQUATERNION* q2, float t);

// ---------------------------------------------------------------------------
// Planes a x + b y + c z + d = 0.
inline float D3DXPlaneDotCoord(const D3DXPLANE* p, const D3DXVECTOR3* v) { return p->a * v->x + p->b * v->y + p->c * v->z + p->d; }
inline float D3DXPlaneDotNormal(const D3DXPLANE* p, const D3DXVECTOR3* v) { return p->a * v->x + p->b * v->y + p->c * v->z; }
inline float D3DXPlaneDot(const D3DXPLANE* p, const D3DXVECTOR4* v)
{
    return p->a * v->x + p->b * v->y + p->c * v->z + p->d * v->w;
}
// The normal is taken as given (not normalised).
D3DXPLANE* D3DXPlaneFromPointNormal(D3DXPLANE* out, const D3DXVECTOR3* point, const D3DXVECTOR3* normal);
// Unit normal (p2 - p1) x (p3 - p1).
D3DXPLANE* D3DXPlaneFromPoints(D3DXPLANE* out, const D3DXVECTOR3* p1, const D3DXVECTOR3* p2, const D3DXVECTOR3* p3);
// Scales all four so the normal has unit length; a zero normal stays zero.
D3DXPLANE* D3DXPlaneNormalize(D3DXPLANE* out, const D3DXPLANE* p);
// Where the line through v1 and v2 (not only the segment) meets the plane;
// null and out untouched when the line is parallel to it.
D3DXVECTOR3* D3DXPlaneIntersectLine(D3DXVECTOR3* out, const D3DXPLANE* p, const D3DXVECTOR3* v1, const D3DXVECTOR3* v2);

// ---------------------------------------------------------------------------
// Bounding volumes over `count` vertices of format `fvf` (vertex_format.h) laid
// out back to back; the position is the first element of every vertex. The
// sphere's centre is the mean of the positions and its radius the largest
// distance from it. With no vertices, no position in the format or a null
// pointer they return E_INVALIDARG and give a zero centre, radius and box.
HRESULT D3DXComputeBoundingSphere(const void* vertices, DWORD count, DWORD fvf, D3DXVECTOR3* centre, float* radius);
HRESULT D3DXComputeBoundingBox(const void* vertices, DWORD count, DWORD fvf, D3DXVECTOR3* min, D3DXVECTOR3* max);
