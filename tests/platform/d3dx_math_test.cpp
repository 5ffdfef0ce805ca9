/*
 * Checks vector, matrix, quaternion and plane functions against results worked out by hand, then
 * the vertex size derived from a format code and the bounding volumes of a vertex array. Many
 * tests build a transform, send a point through it and compare where it lands, so row vectors,
 * multiplication order and left-handed axes are tested by their effect. Results that come out
 * exact in float are mostly compared for equality, those that pass through sines or roots with a
 * tolerance. The tests share a few constants and two small helpers, keep no state between them and
 * can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/d3dx_math.h"
#include "platform/vertex_format.h"
#include "support/maths_expect.h"

using kt_test::matrix_near;
using kt_test::rotation_near;
using kt_test::vec3_near;

namespace {

// The cosine of this float is about -4e-8, not 0, so the results of a quarter turn need a
// comparison with a tolerance.
constexpr float HALF_PI = 1.5707963f;
constexpr float PI = 3.1415927f;

// The point is passed by value and serves as both input and output of the call. The result is
// divided by w, which the perspective and point light tests depend on.
D3DXVECTOR3 point_through(const D3DXMATRIX& m, D3DXVECTOR3 p)
{
    D3DXVec3TransformCoord(&p, &p, &m);
    return p;
}

// Takes the entries in reading order, which is also their order in memory, so a matrix in a test
// looks like the one on paper. The fourth line of four holds the translation.
D3DXMATRIX rows(float _11, float _12, float _13, float _14, float _21, float _22, float _23, float _24, float _31,
                float _32, float _33, float _34, float _41, float _42, float _43, float _44)
{
    D3DXMATRIX m;
    const float v[16] = {_11, _12, _13, _14, _21, _22, _23, _24, _31, _32, _33, _34, _41, _42, _43, _44};
    std::memcpy(&m.m[0][0], v, sizeof v);
    return m;
}

}  // namespace

TEST(D3dxMath, MatrixMemoryIsRowsWithTheTranslationLast)
{
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, 7, 8, 9);
    // Entry (row, column), counted from 0, sits at 4 * row + column, so the translation row starts
    // at 4 * 3 = 12.
    const float* flat = &m.m[0][0];
    EXPECT_EQ(flat[12], 7.0f);
    EXPECT_EQ(flat[13], 8.0f);
    EXPECT_EQ(flat[14], 9.0f);
    EXPECT_EQ(flat[15], 1.0f);
    EXPECT_EQ(&m._41, &flat[12]);
}

TEST(D3dxMath, VectorBasics)
{
    D3DXVECTOR3 v(3, 4, 0), out;
    EXPECT_FLOAT_EQ(D3DXVec3Length(&v), 5.0f);
    EXPECT_TRUE(vec3_near(*D3DXVec3Normalize(&out, &v), D3DXVECTOR3(0.6f, 0.8f, 0)));
    const D3DXVECTOR3 zero(0, 0, 0);
    EXPECT_EQ(*D3DXVec3Normalize(&out, &zero), zero);  // no NaN from a zero vector

    const D3DXVECTOR3 x(1, 0, 0), y(0, 1, 0);
    EXPECT_EQ(*D3DXVec3Cross(&out, &x, &y), D3DXVECTOR3(0, 0, 1));
    EXPECT_EQ(*D3DXVec3Cross(&out, &y, &x), D3DXVECTOR3(0, 0, -1));
    out = x;
    EXPECT_EQ(*D3DXVec3Cross(&out, &out, &y), D3DXVECTOR3(0, 0, 1));  // output may be an input

    // A quarter of the way from a to b: 2 + 0.25 * 2 = 2.5, 0 + 0.25 * 10 = 2.5 and -4 + 0.25 * 4
    // = -3. These are exact in binary, so equality is a fair test.
    const D3DXVECTOR3 a(2, 0, -4), b(4, 10, 0);
    EXPECT_EQ(*D3DXVec3Lerp(&out, &a, &b, 0.25f), D3DXVECTOR3(2.5f, 2.5f, -3));
    EXPECT_FLOAT_EQ(D3DXVec3Dot(&a, &b), 8.0f);
}

TEST(D3dxMath, TransformCoordDividesByWAndTransformNormalIgnoresTranslation)
{
    // The last entry makes w = 2: the point becomes (2 + 10, 4 + 20, 6 + 30, 2) and ends at (6,
    // 12, 18) after the divide. D3DXVec3Transform keeps the four values undivided.
    D3DXMATRIX m = rows(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 2);
    const D3DXVECTOR3 p(2, 4, 6);
    D3DXVECTOR3 out;
    EXPECT_EQ(*D3DXVec3TransformCoord(&out, &p, &m), D3DXVECTOR3(6, 12, 18));
    EXPECT_EQ(*D3DXVec3TransformNormal(&out, &p, &m), D3DXVECTOR3(2, 4, 6));
    D3DXVECTOR4 h;
    D3DXVec3Transform(&h, &p, &m);
    EXPECT_EQ(h, D3DXVECTOR4(12, 24, 36, 2));
}

TEST(D3dxMath, TransformsMultiplyTheRowVectorFromTheLeft)
{
    // Every entry different, so a transposed product or a dropped row shows.
    const D3DXMATRIX m = rows(1, 2, 3, 1, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 1);
    const D3DXVECTOR3 v(1, 2, 3);
    D3DXVECTOR3 out;
    // (1, 2, 3, 1) * m = (40, 47, 54, 2), then divided by w
    EXPECT_EQ(*D3DXVec3TransformCoord(&out, &v, &m), D3DXVECTOR3(20, 23.5f, 27));
    // 1 * row 1 + 2 * row 2 + 3 * row 3: no fourth row, no w
    EXPECT_EQ(*D3DXVec3TransformNormal(&out, &v, &m), D3DXVECTOR3(30, 36, 42));
    D3DXVECTOR4 h;
    // With w = 0 the fourth row drops out, so x, y and z equal the normal's result above. The
    // output w still comes from the fourth column: 1 * 1 + 2 * 0 + 3 * 0 = 1.
    const D3DXVECTOR4 direction(1, 2, 3, 0);
    EXPECT_EQ(*D3DXVec4Transform(&h, &direction, &m), D3DXVECTOR4(30, 36, 42, 1));

    // A quarter turn about z with a move: a normal only turns, a point turns and moves.
    D3DXMATRIX turn;
    D3DXMatrixRotationZ(&turn, HALF_PI);
    turn._41 = 10;
    turn._42 = 20;
    turn._43 = 30;
    // Each point is its normal plus the move: (1, 0, 0) turns to (0, 1, 0) and then lands on (10,
    // 21, 30).
    struct CASE {
        D3DXVECTOR3 v, normal, point;
    } cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {10, 21, 30}},
        {{0, 1, 0}, {-1, 0, 0}, {9, 20, 30}},
        {{0, 0, 1}, {0, 0, 1}, {10, 20, 31}},
    };
    for (const CASE& c : cases) {
        EXPECT_TRUE(vec3_near(*D3DXVec3TransformNormal(&out, &c.v, &turn), c.normal));
        EXPECT_TRUE(vec3_near(*D3DXVec3TransformCoord(&out, &c.v, &turn), c.point));
    }
}

// Left-handed: looking down each axis towards the origin, a positive angle turns clockwise.
TEST(D3dxMath, SingleAxisRotationsTurnTheWayOfALeftHandedFrame)
{
    // Keep two entries for each axis, in the order x, y, z: the loop over the axes further down
    // picks its direct rotation by position in this table.
    struct CASE {
        D3DXMATRIX* (*rotate)(D3DXMATRIX*, float);
        D3DXVECTOR3 from, to;
    } cases[] = {
        {D3DXMatrixRotationX, {0, 1, 0}, {0, 0, 1}}, {D3DXMatrixRotationX, {0, 0, 1}, {0, -1, 0}},
        {D3DXMatrixRotationY, {0, 0, 1}, {1, 0, 0}}, {D3DXMatrixRotationY, {1, 0, 0}, {0, 0, -1}},
        {D3DXMatrixRotationZ, {1, 0, 0}, {0, 1, 0}}, {D3DXMatrixRotationZ, {0, 1, 0}, {-1, 0, 0}},
    };
    for (const CASE& c : cases) {
        D3DXMATRIX m;
        c.rotate(&m, HALF_PI);
        EXPECT_TRUE(vec3_near(point_through(m, c.from), c.to));
    }
    // The same through an axis of any length.
    const D3DXVECTOR3 axes[] = {{5, 0, 0}, {0, 0.5f, 0}, {0, 0, 2}};
    // Entries 0, 2 and 4 hold the x, y and z rotations. The axes have lengths 5, 0.5 and 2, so the
    // results agree only if the length has no influence on the turn.
    for (int i = 0; i < 3; ++i) {
        D3DXMATRIX by_axis, direct;
        D3DXMatrixRotationAxis(&by_axis, &axes[i], 0.7f);
        cases[i * 2].rotate(&direct, 0.7f);
        EXPECT_TRUE(matrix_near(by_axis, direct));
    }
}

TEST(D3dxMath, RotationAboutADiagonalAxisCyclesTheAxes)
{
    // A third of a turn about (1,1,1) maps x to y, y to z, z to x.
    const D3DXVECTOR3 diagonal(1, 1, 1);
    D3DXMATRIX m;
    // The direction matters here: a third of a turn the other way would send x to z instead of y.
    D3DXMatrixRotationAxis(&m, &diagonal, 2.0f * PI / 3.0f);
    EXPECT_TRUE(vec3_near(point_through(m, {1, 0, 0}), {0, 1, 0}));
    EXPECT_TRUE(vec3_near(point_through(m, {0, 1, 0}), {0, 0, 1}));
    EXPECT_TRUE(vec3_near(point_through(m, {0, 0, 1}), {1, 0, 0}));
}

TEST(D3dxMath, YawPitchRollTurnsRollFirstThenPitchThenYaw)
{
    // The arguments come as yaw, pitch, roll, the reverse of the order in which the turns act on a
    // point. Each case uses quarter turns, so a wrong order lands on another axis and not merely a
    // little off.
    struct CASE {
        float yaw, pitch, roll;
        D3DXVECTOR3 from, to;
    } cases[] = {
        // pitch takes +y to +z, then yaw takes +z to +x (yaw first would leave +y alone, then give +z)
        {HALF_PI, HALF_PI, 0, {0, 1, 0}, {1, 0, 0}},
        // roll takes +x to +y, then pitch takes +y to +z
        {0, HALF_PI, HALF_PI, {1, 0, 0}, {0, 0, 1}},
        // roll takes +x to +y, yaw leaves +y alone
        {HALF_PI, 0, HALF_PI, {1, 0, 0}, {0, 1, 0}},
        // all three: +x -> +y (roll) -> +z (pitch) -> +x (yaw)
        {HALF_PI, HALF_PI, HALF_PI, {1, 0, 0}, {1, 0, 0}},
        {HALF_PI, HALF_PI, HALF_PI, {0, 0, 1}, {0, -1, 0}},
    };
    // In the last case roll leaves +z alone, pitch takes it to -y, and yaw leaves -y alone.
    for (const CASE& c : cases) {
        D3DXMATRIX m;
        D3DXMatrixRotationYawPitchRoll(&m, c.yaw, c.pitch, c.roll);
        EXPECT_TRUE(vec3_near(point_through(m, c.from), c.to)) << c.yaw << " " << c.pitch << " " << c.roll;
    }
}

TEST(D3dxMath, MultiplyAppliesTheLeftMatrixFirst)
{
    D3DXMATRIX move, scale, both;
    D3DXMatrixTranslation(&move, 1, 0, 0);
    D3DXMatrixScaling(&scale, 2, 3, 4);
    D3DXMatrixMultiply(&both, &move, &scale);
    EXPECT_EQ(point_through(both, {0, 1, 1}), D3DXVECTOR3(2, 3, 4));  // moved to (1,1,1), then scaled
    // The other way round, (0, 1, 1) is scaled to (0, 3, 4) first and the move of 1 stays
    // unscaled: (1, 3, 4).
    D3DXMatrixMultiply(&both, &scale, &move);
    EXPECT_EQ(point_through(both, {0, 1, 1}), D3DXVECTOR3(1, 3, 4));
    EXPECT_EQ(move * scale, *D3DXMatrixMultiply(&both, &move, &scale));

    // The output is also the left input here, so an entry written too early would spoil the ones
    // computed after it.
    D3DXMATRIX in_place = move;
    D3DXMatrixMultiply(&in_place, &in_place, &scale);
    EXPECT_EQ(in_place, move * scale);
}

TEST(D3dxMath, InverseOfRotationAndTranslationUndoesBoth)
{
    D3DXMATRIX turn, move, m, inv;
    D3DXMatrixRotationY(&turn, HALF_PI);
    D3DXMatrixTranslation(&move, 3, 4, 5);
    // The matrix turns first and moves second, so its inverse has to take the move back before it
    // turns back. A turn and a move change no volume, hence the determinant of 1.
    D3DXMatrixMultiply(&m, &turn, &move);
    float det = 0;
    ASSERT_NE(D3DXMatrixInverse(&inv, &det, &m), nullptr);
    EXPECT_NEAR(det, 1.0f, 1e-6f);
    EXPECT_TRUE(vec3_near(point_through(inv, {3, 4, 5}), {0, 0, 0}));
    // (3,4,6) is t + (0,0,1); +z came from -x under the quarter turn about y
    EXPECT_TRUE(vec3_near(point_through(inv, {3, 4, 6}), {-1, 0, 0}));
}

TEST(D3dxMath, InverseOfScaleAndTranslationIsExact)
{
    // The inverse scales by 1/2, 1/4 and 1/8, and its translation is the negated move under that
    // scale: -1/2, -2/4, -3/8. Powers of two keep every entry exact, so equality holds. The
    // determinant is 2 * 4 * 8 = 64.
    const D3DXMATRIX m = rows(2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 8, 0, 1, 2, 3, 1);
    const D3DXMATRIX want = rows(0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.125f, 0, -0.5f, -0.5f, -0.375f, 1);
    D3DXMATRIX inv;
    ASSERT_NE(D3DXMatrixInverse(&inv, nullptr, &m), nullptr);
    EXPECT_EQ(inv, want);
    EXPECT_FLOAT_EQ(D3DXMatrixDeterminant(&m), 64.0f);
}

TEST(D3dxMath, GeneralInverseTimesTheMatrixIsIdentity)
{
    // A shear with a projective column: nothing rigid about it.
    const D3DXMATRIX m = rows(2, 1, 0, 0, 0, 1, 3, 0, 1, 0, 1, 1, 4, -2, 1, 2);
    // The determinant of m is -16, so an inverse exists. The product is checked from both sides,
    // and neither side needs the entries of the inverse worked out by hand.
    D3DXMATRIX inv, identity;
    ASSERT_NE(D3DXMatrixInverse(&inv, nullptr, &m), nullptr);
    D3DXMatrixIdentity(&identity);
    EXPECT_TRUE(matrix_near(m * inv, identity));
    EXPECT_TRUE(matrix_near(inv * m, identity));
    // Inverting in place must give the same bits as inverting into another matrix, so the input
    // has to be read in full before the output is written.
    D3DXMATRIX self = m;
    D3DXMatrixInverse(&self, nullptr, &self);
    EXPECT_EQ(self, inv);
}

TEST(D3dxMath, SingularMatrixHasNoInverseAndLeavesTheOutputAlone)
{
    const D3DXMATRIX flat = rows(1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 5, 5, 5, 1);          // scale y by 0
    const D3DXMATRIX twin_rows = rows(1, 2, 3, 0, 2, 4, 6, 0, 0, 0, 1, 0, 0, 0, 0, 1);   // row 2 = 2 * row 1
    for (const D3DXMATRIX& m : {flat, twin_rows}) {
        D3DXMATRIX out;
        // The output starts as a recognisable matrix and the determinant as 7. After a failure the
        // matrix must be unchanged, while the determinant must have been overwritten with 0. The
        // null return is the only sign that the output holds no inverse.
        D3DXMatrixTranslation(&out, 9, 9, 9);
        const D3DXMATRIX before = out;
        float det = 7;
        EXPECT_EQ(D3DXMatrixInverse(&out, &det, &m), nullptr);
        EXPECT_EQ(det, 0.0f);
        EXPECT_EQ(out, before);
    }
}

TEST(D3dxMath, TransposeSwapsRowsAndColumns)
{
    const D3DXMATRIX m = rows(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    D3DXMATRIX t;
    D3DXMatrixTranspose(&t, &m);
    // The first row of the result is the first column of m: 1, 5, 9, 13.
    EXPECT_EQ(t, rows(1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16));
    // In place, each pair across the diagonal has to be swapped; plain copying would read entries
    // already overwritten.
    D3DXMatrixTranspose(&t, &t);
    EXPECT_EQ(t, m);
}

TEST(D3dxMath, LookAtPutsTheTargetStraightAheadOnPositiveZ)
{
    const D3DXVECTOR3 up(0, 1, 0), origin(0, 0, 0);
    // Both eyes stand 5 units from the target at the origin, and the world points lie in the plane
    // through the target that faces the eye. The expected depth is therefore 5 throughout, and
    // only x and y show which way right and up point.
    struct CASE {
        D3DXVECTOR3 eye, world, view;
    } cases[] = {
        {{0, 0, -5}, {0, 0, 0}, {0, 0, 5}},
        {{0, 0, -5}, {1, 2, 0}, {1, 2, 5}},
        // looking along -x, the right hand points to +z
        {{5, 0, 0}, {0, 0, 1}, {1, 0, 5}},
        {{5, 0, 0}, {0, 3, 0}, {0, 3, 5}},
    };
    for (const CASE& c : cases) {
        D3DXMATRIX view;
        D3DXMatrixLookAtLH(&view, &c.eye, &origin, &up);
        EXPECT_TRUE(vec3_near(point_through(view, c.world), c.view));
    }
}

TEST(D3dxMath, PerspectiveMapsTheFrustumEdgesToTheUnitCube)
{
    // At 90 degrees the vertical scale is 1, and the aspect of 2 halves the horizontal one: x = 20
    // at depth 10 gives 20 * 0.5 / 10 = 1. Depth runs from 0 at the near plane to 1 at the far
    // plane, not from -1.
    D3DXMATRIX p;
    D3DXMatrixPerspectiveFovLH(&p, HALF_PI, 2.0f, 1.0f, 101.0f);  // 90 degrees vertical: top edge at y = z
    struct CASE {
        D3DXVECTOR3 view, clip;
    } cases[] = {
        {{0, 0, 1}, {0, 0, 0}},        // near plane
        {{0, 0, 101}, {0, 0, 1}},      // far plane
        {{0, 10, 10}, {0, 1, 0.909f}},   // top edge; depth 101 * (10 - 1) / (100 * 10)
        {{20, 0, 10}, {1, 0, 0.909f}},   // right edge, twice as wide
        {{-20, -10, 10}, {-1, -1, 0.909f}},
    };
    for (const CASE& c : cases) EXPECT_TRUE(vec3_near(point_through(p, c.view), c.clip, 2e-6f));
    // These two entries make w the view depth itself, which is what the divide needs to shrink
    // distant things.
    EXPECT_EQ(p._34, 1.0f);
    EXPECT_EQ(p._44, 0.0f);
}

TEST(D3dxMath, ShadowFlattensPointsOntoThePlaneAwayFromTheLight)
{
    const D3DXPLANE ground(0, 2, 0, 0);  // y = 0, normal not yet unit length
    D3DXMATRIX m;
    // With w = 0 the light is a direction, pointing from the scene towards the light; with w = 1
    // it is a position.
    const D3DXVECTOR4 sun(0, 1, 0, 0);
    D3DXMatrixShadow(&m, &sun, &ground);
    EXPECT_TRUE(vec3_near(point_through(m, {3, 5, 7}), {3, 0, 7}));
    const D3DXVECTOR4 slanted(1, 1, 0, 0);  // light shining along (-1,-1,0)
    D3DXMatrixShadow(&m, &slanted, &ground);
    // The point is 2 above the ground and moves by (-1, -1, 0) twice, to (-2, 0, 0).
    EXPECT_TRUE(vec3_near(point_through(m, {0, 2, 0}), {-2, 0, 0}));
    const D3DXVECTOR4 lamp(0, 10, 0, 1);  // point light 10 above the origin
    D3DXMatrixShadow(&m, &lamp, &ground);
    // The ray from (0, 10, 0) through (1, 5, 0) falls 5 for each step of 1 in x, so it meets the
    // ground at x = 2. This depends on the divide by w in point_through.
    EXPECT_TRUE(vec3_near(point_through(m, {1, 5, 0}), {2, 0, 0}));
}

TEST(D3dxMath, ReflectMirrorsInThePlane)
{
    // The fourth value is the negated distance: y - 1 = 0. The point at y = 3 is 2 above the plane
    // and ends 2 below it, at -1.
    const D3DXPLANE y_one(0, 1, 0, -1);
    D3DXMATRIX m;
    D3DXMatrixReflect(&m, &y_one);
    EXPECT_TRUE(vec3_near(point_through(m, {2, 3, 4}), {2, -1, 4}));
    // This normal has length sqrt(2) and must be brought to unit length first. Used as given, it
    // would send x = 1, y = 0 to (1, 0) - 2 * (1, 1) = (-1, -2) instead of (0, -1).
    const D3DXPLANE diagonal(1, 1, 0, 0);  // x + y = 0
    D3DXMatrixReflect(&m, &diagonal);
    EXPECT_TRUE(vec3_near(point_through(m, {1, 0, 5}), {0, -1, 5}));
}

TEST(D3dxMath, QuaternionOfAnAxisAndItsMatrix)
{
    const D3DXVECTOR3 y(0, 3, 0);
    D3DXQUATERNION q;
    D3DXQuaternionRotationAxis(&q, &y, HALF_PI);
    // A quaternion holds the sine and cosine of half the angle, here 45 degrees, where both are
    // sqrt(0.5). The axis length of 3 must not appear in the result.
    const float h = std::sqrt(0.5f);
    EXPECT_TRUE(rotation_near(q, {0, h, 0, h}));
    D3DXMATRIX from_q, direct;
    D3DXMatrixRotationQuaternion(&from_q, &q);
    D3DXMatrixRotationY(&direct, HALF_PI);
    EXPECT_TRUE(matrix_near(from_q, direct));
}

TEST(D3dxMath, QuaternionMatricesAreTheAxisRotations)
{
    struct CASE {
        D3DXVECTOR3 axis;
        D3DXMATRIX* (*rotate)(D3DXMATRIX*, float);
    } cases[] = {{{1, 0, 0}, D3DXMatrixRotationX}, {{0, 1, 0}, D3DXMatrixRotationY}, {{0, 0, 1}, D3DXMatrixRotationZ}};
    for (const CASE& c : cases) {
        // One angle of each sign, neither a simple fraction of a turn, so a swapped sine and
        // cosine or a lost sign shows.
        for (float angle : {0.7f, -2.5f}) {
            D3DXQUATERNION q;
            D3DXQuaternionRotationAxis(&q, &c.axis, angle);
            D3DXMATRIX from_q, direct;
            D3DXMatrixRotationQuaternion(&from_q, &q);
            c.rotate(&direct, angle);
            EXPECT_TRUE(matrix_near(from_q, direct)) << c.axis.x << c.axis.y << c.axis.z << " " << angle;
        }
    }
    // A turn about no principal axis survives matrix -> quaternion -> matrix.
    D3DXMATRIX m, back;
    D3DXMatrixRotationYawPitchRoll(&m, 0.4f, -1.1f, 2.0f);
    D3DXQUATERNION q;
    D3DXQuaternionRotationMatrix(&q, &m);
    D3DXMatrixRotationQuaternion(&back, &q);
    EXPECT_TRUE(matrix_near(back, m));
}

TEST(D3dxMath, QuaternionMultiplyTurnsByTheFirstThenTheSecond)
{
    const D3DXVECTOR3 x(1, 0, 0), y(0, 1, 0);
    D3DXQUATERNION about_x, about_y, both;
    D3DXQuaternionRotationAxis(&about_x, &x, HALF_PI);
    D3DXQuaternionRotationAxis(&about_y, &y, HALF_PI);
    // The first operand acts first, the same order as in the matrix product mx * my. With the
    // operands swapped, +y would stay put under the turn about y and then go to +z, not +x.
    D3DXQuaternionMultiply(&both, &about_x, &about_y);
    D3DXMATRIX m;
    D3DXMatrixRotationQuaternion(&m, &both);
    // +y -> +z about x, then +z -> +x about y
    EXPECT_TRUE(vec3_near(point_through(m, {0, 1, 0}), {1, 0, 0}));
    D3DXMATRIX mx, my;
    D3DXMatrixRotationX(&mx, HALF_PI);
    D3DXMatrixRotationY(&my, HALF_PI);
    EXPECT_TRUE(matrix_near(m, mx * my));
}

TEST(D3dxMath, QuaternionFromMatrixInEveryBranch)
{
    const float s30 = std::sin(PI / 12), c30 = std::cos(PI / 12);  // half of 30 degrees
    const float s120 = std::sin(PI / 3), c120 = std::cos(PI / 3);  // half of 120 degrees
    const float h = std::sqrt(0.5f);
    // The trace of a rotation is 1 + 2 * cos(angle): about 2.73 at 30 degrees, 0 at 120 and -1 at
    // a half turn. At a half turn w is 0, so nothing can be found by dividing by w, and the
    // largest of x, y and z has to be taken from the diagonal. The last two axes make two
    // components tie for largest.
    struct CASE {
        D3DXVECTOR3 axis;
        float angle;
        D3DXQUATERNION want;
    } cases[] = {
        {{1, 0, 0}, PI / 6, {s30, 0, 0, c30}},          // positive trace
        {{0, 0, 1}, -2 * PI / 3, {0, 0, -s120, c120}},  // trace 0
        {{1, 0, 0}, PI, {1, 0, 0, 0}},                  // half turns: x, y or z dominates
        {{0, 1, 0}, PI, {0, 1, 0, 0}},
        {{0, 0, 1}, PI, {0, 0, 1, 0}},
        {{1, 1, 0}, PI, {h, h, 0, 0}},
        {{0, 1, 1}, PI, {0, h, h, 0}},
    };
    for (const CASE& c : cases) {
        D3DXMATRIX m;
        D3DXMatrixRotationAxis(&m, &c.axis, c.angle);
        m._41 = 50;  // translation is ignored
        D3DXQUATERNION q;
        D3DXQuaternionRotationMatrix(&q, &m);
        EXPECT_TRUE(rotation_near(q, c.want, 2e-6f)) << c.axis.x << c.axis.y << c.axis.z << " " << c.angle;
    }
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    D3DXQUATERNION q;
    EXPECT_TRUE(rotation_near(*D3DXQuaternionRotationMatrix(&q, &identity), {0, 0, 0, 1}));
}

TEST(D3dxMath, SlerpFollowsTheShorterArcAtConstantSpeed)
{
    const D3DXVECTOR3 z(0, 0, 1);
    D3DXQUATERNION none, quarter, three_quarters, out;
    D3DXQuaternionIdentity(&none);
    D3DXQuaternionRotationAxis(&quarter, &z, HALF_PI);
    // Half of 270 degrees is 135, whose cosine is negative, so this quaternion has a negative dot
    // product with the identity. The short way therefore goes through its negation, a turn of -90
    // degrees.
    D3DXQuaternionRotationAxis(&three_quarters, &z, 3 * HALF_PI);  // the same as a quarter turn back
    // Negating all four values gives the same rotation, so the path must match the one to the
    // quarter turn.
    D3DXQUATERNION minus_quarter(-quarter.x, -quarter.y, -quarter.z, -quarter.w);
    // The case at t = 0.25 tests the constant speed: a straight blend brought back to unit length
    // would reach about 21.6 degrees there instead of 22.5. At t = 0.5 the two agree.
    struct CASE {
        const D3DXQUATERNION* to;
        float t, angle;
    } cases[] = {
        {&quarter, 0.0f, 0.0f},
        {&quarter, 0.5f, PI / 4},
        {&quarter, 0.25f, PI / 8},
        {&quarter, 1.0f, HALF_PI},
        {&minus_quarter, 0.5f, PI / 4},     // the same rotation written the other way round
        {&three_quarters, 0.5f, -PI / 4},   // the short way is backwards
    };
    for (const CASE& c : cases) {
        D3DXQuaternionSlerp(&out, &none, c.to, c.t);
        D3DXQUATERNION want;
        D3DXQuaternionRotationAxis(&want, &z, c.angle);
        EXPECT_TRUE(rotation_near(out, want, 2e-6f)) << c.t << " " << c.angle;
        // Halfway to the quarter turn, a straight blend without rescaling would have a length of
        // only about 0.92.
        EXPECT_NEAR(D3DXQuaternionLength(&out), 1.0f, 2e-6f);
    }
    D3DXQuaternionSlerp(&out, &quarter, &quarter, 0.3f);  // no arc at all: no division by sin 0
    EXPECT_TRUE(rotation_near(out, quarter));
}

TEST(D3dxMath, PlanesFromPointsAndNormals)
{
    const D3DXVECTOR3 o(0, 0, 0), x(1, 0, 0), z(0, 0, 1);
    D3DXPLANE p;
    D3DXPlaneFromPoints(&p, &o, &x, &z);  // (x - o) x (z - o) = -y
    EXPECT_EQ(p, D3DXPLANE(0, -1, 0, 0));

    const D3DXVECTOR3 at(0, 2, 0), up2(0, 2, 0);
    // The fourth value is minus the dot product of normal and point, -(2 * 2) = -4. Normalizing
    // divides all four values by the length 2, so the plane stays where it is.
    D3DXPlaneFromPointNormal(&p, &at, &up2);
    EXPECT_EQ(p, D3DXPLANE(0, 2, 0, -4));  // the normal is kept as given
    D3DXPlaneNormalize(&p, &p);
    EXPECT_EQ(p, D3DXPLANE(0, 1, 0, -2));
    const D3DXVECTOR3 above(5, 7, -1);
    // The point form adds the fourth value, 7 - 2 = 5, which is the distance from the plane once
    // the normal has unit length. The normal form leaves it out and gives 7.
    EXPECT_FLOAT_EQ(D3DXPlaneDotCoord(&p, &above), 5.0f);
    EXPECT_FLOAT_EQ(D3DXPlaneDotNormal(&p, &above), 7.0f);
}

TEST(D3dxMath, PlaneMeetsTheWholeLineNotOnlyTheSegment)
{
    const D3DXPLANE y_two(0, 1, 0, -2);
    // From a to b the line rises from y = 0 to 1, so it reaches the plane at y = 2 one full
    // segment beyond b. From a to flat it stays at y = 0, parallel to the plane, and never meets
    // it.
    const D3DXVECTOR3 a(1, 0, 1), b(1, 1, 1), flat(5, 0, 1);
    D3DXVECTOR3 hit(9, 9, 9);
    ASSERT_NE(D3DXPlaneIntersectLine(&hit, &y_two, &a, &b), nullptr);
    EXPECT_EQ(hit, D3DXVECTOR3(1, 2, 1));
    // Reset, so that the check after the parallel line shows that a miss writes nothing.
    hit = D3DXVECTOR3(9, 9, 9);
    EXPECT_EQ(D3DXPlaneIntersectLine(&hit, &y_two, &a, &flat), nullptr);
    EXPECT_EQ(hit, D3DXVECTOR3(9, 9, 9));
}

TEST(D3dxMath, ClampedFunctionsGiveTheNearestSensibleValueOutsideTheirDomain)
{
    // The pointer type picks the versions that take float, while the three calls after the loop
    // pass double. NaN gives pi from acos_clamped. For sqrt_clamped a negative number or NaN gives
    // 1, not 0, and only a true 0 gives 0.
    struct CASE {
        float (*fn)(float);
        float x, want;
    } cases[] = {
        {acos_clamped, 0.5f, PI / 3},         {acos_clamped, 1.0000001f, 0.0f},
        {acos_clamped, -1.5f, 3.1415926f},    {acos_clamped, NAN, 3.1415926f},
        {asin_clamped, 0.5f, PI / 6},         {asin_clamped, 2.0f, 1.5707963f},
        {asin_clamped, -1.0000001f, -1.5707963f}, {sqrt_clamped, 4.0f, 2.0f},
        {sqrt_clamped, -1e-7f, 1.0f},         {sqrt_clamped, NAN, 1.0f},
        {sqrt_clamped, 0.0f, 0.0f},
    };
    for (const CASE& c : cases) EXPECT_NEAR(c.fn(c.x), c.want, 1e-6f) << c.x;
    EXPECT_EQ(acos_clamped(3.0), 0.0);
    EXPECT_EQ(asin_clamped(-3.0), -1.5707963);
    EXPECT_EQ(sqrt_clamped(-2.0), 1.0);
}

TEST(VertexFormat, VertexSizesOfTheFormatsInUse)
{
    // Sizes add up from 4-byte parts. XYZRHW with two colours and two texture sets is 16 + 4 + 4 +
    // 2 * 8 = 40, and XYZB3 adds three blend weights to the position, 24 + 12 = 36 with the
    // normal. A texture set has two floats unless a size flag says otherwise: 12 + 3 * 4 + 1 * 4 =
    // 28.
    struct CASE {
        DWORD fvf;
        int size;
    } cases[] = {
        {platform::FVF_XYZ, 12},
        {platform::FVF_XYZ | platform::FVF_DIFFUSE, 16},
        {platform::FVF_XYZ | platform::FVF_TEX1, 20},
        {platform::FVF_XYZ | platform::FVF_DIFFUSE | platform::FVF_TEX1, 24},
        {platform::FVF_XYZ | platform::FVF_NORMAL | platform::FVF_TEX1, 32},
        {platform::FVF_XYZRHW | platform::FVF_DIFFUSE | platform::FVF_SPECULAR | platform::FVF_TEX2, 40},
        {platform::FVF_XYZB3 | platform::FVF_NORMAL, 36},
        {platform::FVF_XYZ | platform::FVF_PSIZE, 16},
        {platform::FVF_XYZ | platform::FVF_TEX2 | platform::FVF_TEXCOORDSIZE3(0) | platform::FVF_TEXCOORDSIZE1(1), 28},
        {platform::FVF_XYZ | platform::FVF_TEX1 | platform::FVF_TEXCOORDSIZE4(0), 28},
        {platform::FVF_NORMAL, 12},
        {platform::FVF_XYZ | 0xF00, 12 + 8 * 8},  // a count above 8 is read as 8
    };
    for (const CASE& c : cases) EXPECT_EQ(platform::fvf_vertex_size(c.fvf), c.size) << std::hex << c.fvf;
}

namespace {

// Position, normal, colour: 28 bytes, position first.
struct LIT_VERTEX {
    float x, y, z;
    float nx, ny, nz;
    DWORD colour;
};
// Padding would move the vertices away from the stride that the format code implies, so the size
// is fixed when compiling.
static_assert(sizeof(LIT_VERTEX) == 28);
// Must name the same parts as LIT_VERTEX, as the bounding functions learn the stride only from
// this code.
constexpr DWORD LIT_FVF = platform::FVF_XYZ | platform::FVF_NORMAL | platform::FVF_DIFFUSE;

}  // namespace

TEST(D3dxMath, BoundingSphereIsCentredOnTheMeanAndReachesTheFarthestPoint)
{
    // The normals are far out: read with the wrong stride they would widen both volumes.
    const LIT_VERTEX v[] = {{0, 0, 0, 99, 99, 99, 0}, {0, 0, 0, -99, -99, -99, 0}, {4, 0, 0, 99, -99, 99, 0}};
    // The mean of x is (0 + 0 + 4) / 3, since the doubled point counts twice, and the farthest
    // point is 4 - 4/3 = 8/3 away. The middle of the box would be 2.
    D3DXVECTOR3 centre;
    float radius = -1;
    EXPECT_EQ(D3DXComputeBoundingSphere(v, 3, LIT_FVF, &centre, &radius), S_OK);
    EXPECT_TRUE(vec3_near(centre, {4.0f / 3, 0, 0}));  // the mean, not the middle of the box
    EXPECT_NEAR(radius, 8.0f / 3, 1e-6f);

    D3DXVECTOR3 min, max;
    EXPECT_EQ(D3DXComputeBoundingBox(v, 3, LIT_FVF, &min, &max), S_OK);
    EXPECT_EQ(min, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(max, D3DXVECTOR3(4, 0, 0));

    // Two bare positions without other data. Each bound is taken per axis, so the minimum mixes
    // both points: x and z from the second, y from the first.
    const float packed[] = {1, -2, 3, -1, 5, 0};
    EXPECT_EQ(D3DXComputeBoundingBox(packed, 2, platform::FVF_XYZ, &min, &max), S_OK);
    EXPECT_EQ(min, D3DXVECTOR3(-1, -2, 0));
    EXPECT_EQ(max, D3DXVECTOR3(1, 5, 3));
}

TEST(D3dxMath, BoundingVolumesOfNothingAreZeroAndReportedAsFailures)
{
    const float one[] = {1, 2, 3};
    // Three ways to have no positions: a count of 0, a null pointer, and a format without a
    // position.
    struct CASE {
        const void* vertices;
        DWORD count, fvf;
    } cases[] = {{one, 0, platform::FVF_XYZ}, {nullptr, 1, platform::FVF_XYZ}, {one, 1, platform::FVF_NORMAL}};
    for (const CASE& c : cases) {
        // The 9s show that a failing call still writes its outputs. They become zero, unlike the
        // failed matrix inverse, which leaves its output matrix alone.
        D3DXVECTOR3 centre(9, 9, 9), min(9, 9, 9), max(9, 9, 9);
        float radius = 9;
        EXPECT_EQ(D3DXComputeBoundingSphere(c.vertices, c.count, c.fvf, &centre, &radius), E_INVALIDARG);
        EXPECT_EQ(D3DXComputeBoundingBox(c.vertices, c.count, c.fvf, &min, &max), E_INVALIDARG);
        EXPECT_EQ(centre, D3DXVECTOR3(0, 0, 0));
        EXPECT_EQ(radius, 0.0f);
        EXPECT_EQ(min, D3DXVECTOR3(0, 0, 0));
        EXPECT_EQ(max, D3DXVECTOR3(0, 0, 0));
    }
}
