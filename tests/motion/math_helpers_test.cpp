/*
 * Checks the free math helpers for matrices, quaternions, angles, clamping, vectors and texture
 * frames against values worked out by hand or by D3DX itself. Matrices are judged mostly by where
 * they send a point, in the row-vector convention: a point meets the left factor of a product
 * first, and the translation sits in _41 to _43. The tests share no state, so their order does not
 * matter.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "motion/math_helpers.h"
#include "support/maths_expect.h"

using kt_test::matrix_near;
using kt_test::rotation_near;
using kt_test::vec3_near;

namespace {

// Pi / 2 rounded to float, so its cosine is tiny but not zero; points turned by it are therefore
// compared with a tolerance.
constexpr float HALF_PI = 1.5707963f;

// The point is taken by value, so the transform may write over its own input while the caller's
// point stays as it was.
D3DXVECTOR3 point_through(const D3DXMATRIX& m, D3DXVECTOR3 p)
{
    D3DXVec3TransformCoord(&p, &p, &m);
    return p;
}

}  // namespace

TEST(MathHelpers, MatrixFromAxesAndItsPosition)
{
    // The x axis points to -z, so (1,0,0) must land at (7,8,9) + (0,0,-1) = (7,8,8). Axes stored
    // as columns instead of rows would give (7,8,10).
    const D3DXVECTOR3 pos(7, 8, 9), x(0, 0, -1), y(0, 1, 0), z(1, 0, 0);
    D3DXMATRIX m;
    make_matrix(&m, &pos, &x, &y, &z);
    EXPECT_EQ(point_through(m, {1, 0, 0}), D3DXVECTOR3(7, 8, 8));
    EXPECT_EQ(m._14, 0.0f);
    EXPECT_EQ(m._44, 1.0f);
    D3DXVECTOR3 got;
    EXPECT_EQ(*get_matrix_pos(&got, &m), pos);
    const D3DXVECTOR3 moved(1, 2, 3);
    // An unusual _44 makes it visible if the setter rewrote the whole fourth row instead of its
    // first three elements.
    m._44 = 5;
    set_matrix_pos(&m, &moved);
    EXPECT_EQ(m._41, 1.0f);
    EXPECT_EQ(m._43, 3.0f);
    EXPECT_EQ(m._44, 5.0f);  // nothing else is touched
}

TEST(MathHelpers, RigidInverseUndoesTurnAndMove)
{
    D3DXMATRIX move, inv;
    D3DXMatrixTranslation(&move, 3, -4, 5);
    invert_rigid(&inv, &move);
    EXPECT_EQ(point_through(inv, {0, 0, 0}), D3DXVECTOR3(-3, 4, -5));

    D3DXMATRIX turn, m, general;
    D3DXMatrixRotationYawPitchRoll(&turn, 0.4f, -1.1f, 2.0f);
    D3DXMatrixMultiply(&m, &turn, &move);
    invert_rigid(&inv, &m);
    // The general inverse is the reference. It returns null for a singular matrix, hence the
    // assertion before the comparison.
    ASSERT_NE(D3DXMatrixInverse(&general, nullptr, &m), nullptr);
    EXPECT_TRUE(matrix_near(inv, general));
    EXPECT_TRUE(vec3_near(point_through(inv, point_through(m, {1, 2, 3})), {1, 2, 3}));
    // Source and target are one matrix here, so the helper must not read an element it has already
    // overwritten.
    invert_rigid(&m, &m);  // in place
    EXPECT_EQ(m, inv);
}

TEST(MathHelpers, TurningInPlaceKeepsThePosition)
{
    D3DXMATRIX m, turn;
    D3DXMatrixTranslation(&m, 5, 0, 0);
    D3DXMatrixRotationY(&turn, HALF_PI);
    matrix_multiply_keep_translation(&m, &turn);
    EXPECT_TRUE(vec3_near(point_through(m, {0, 0, 0}), {5, 0, 0}));
    EXPECT_TRUE(vec3_near(point_through(m, {0, 0, 1}), {6, 0, 0}));  // +z turned to +x about its own spot

    // The turn comes before m's own rotation, and r's translation is added.
    D3DXMATRIX pitched, shove;
    D3DXMatrixRotationX(&pitched, HALF_PI);
    // Both matrices now turn and move, so a swapped order shows: pitch first would take (0,0,1) to
    // -y, yaw would leave it there, and the point would end at (5,0,0) instead of (6,1,0).
    pitched._41 = 5;
    D3DXMatrixRotationY(&shove, HALF_PI);
    shove._42 = 1;
    matrix_multiply_keep_translation(&pitched, &shove);
    // (0,0,1) -> yaw -> (1,0,0) -> pitch leaves x alone -> + (5, 1, 0)
    EXPECT_TRUE(vec3_near(point_through(pitched, {0, 0, 1}), {6, 1, 0}));
    // (0,1,0) -> yaw leaves y -> pitch takes +y to +z
    EXPECT_TRUE(vec3_near(point_through(pitched, {0, 1, 0}), {5, 1, 1}));
}

TEST(MathHelpers, RotateByMatrixAppliesTheMatrixAfterTheQuaternion)
{
    const D3DXVECTOR3 x(1, 0, 0);
    D3DXQUATERNION about_x, out;
    D3DXQuaternionRotationAxis(&about_x, &x, HALF_PI);
    D3DXMATRIX yaw;
    D3DXMatrixRotationY(&yaw, HALF_PI);
    // The opposite order would leave +y alone during the yaw and then pitch it to +z, giving
    // (0,0,1) instead of (1,0,0).
    rotate_by_matrix(&out, &about_x, &yaw);
    D3DXMATRIX m;
    D3DXMatrixRotationQuaternion(&m, &out);
    EXPECT_TRUE(vec3_near(point_through(m, {0, 1, 0}), {1, 0, 0}));  // +y -> +z -> +x
}

TEST(MathHelpers, AnglesAndComparisons)
{
    EXPECT_EQ(deg_to_rad(180), 3.1415927f);
    EXPECT_FLOAT_EQ(deg_to_rad(90), HALF_PI);
    EXPECT_FLOAT_EQ(rad_to_deg(3.1415927f), 180.0f);
    // The tolerance is inclusive in both directions: 1.0 and 1.5 are exact in binary, so their
    // difference is exactly 0.5.
    EXPECT_TRUE(float_equal(1.0f, 1.5f, 0.5f));
    EXPECT_TRUE(float_equal(1.5f, 1.0f, 0.5f));
    EXPECT_FALSE(float_equal(1.0f, 1.5f, 0.4999f));
    EXPECT_TRUE(float_equal(2.0f, 2.0f, 0.0f));
}

TEST(MathHelpers, FloatToIntTruncatesTowardZero)
{
    // A plain cast is undefined for values outside int, so the table fixes them: too large or too
    // small saturates, and NaN gives 0.
    struct CASE {
        float x;
        int want;
    } cases[] = {
        {0.99f, 0},        {-2.7f, -2},       {5.0f, 5},          {-0.5f, 0},        {0.0f, 0},
        {-0.0f, 0},        {1.0f, 1},         {123456.9f, 123456}, {-1e9f, -1000000000},
        {2147483520.0f, 2147483520},  // the largest float below 2^31
        {3e9f, INT_MAX},   {-3e9f, INT_MIN},  {INFINITY, INT_MAX}, {NAN, 0},
    };
    for (const CASE& c : cases) EXPECT_EQ(float_to_int(&c.x), c.want) << c.x;
}

TEST(MathHelpers, ClampInPlace)
{
    struct CASE {
        float v, lo, hi, want;
    } floats[] = {{-1, 0, 1, 0}, {2, 0, 1, 1}, {0.5f, 0, 1, 0.5f}, {0, 0, 1, 0}};
    for (const CASE& c : floats) {
        float v = c.v;
        clamp_float(&v, c.lo, c.hi);
        EXPECT_EQ(v, c.want);
    }
    int i = -5;
    clamp_int(&i, 0, 10);
    EXPECT_EQ(i, 0);
    i = 11;
    clamp_int(&i, 0, 10);
    EXPECT_EQ(i, 10);
    i = 7;
    clamp_int(&i, 0, 10);
    EXPECT_EQ(i, 7);
}

TEST(MathHelpers, ParallelAndPerpendicularVectors)
{
    const D3DXVECTOR3 x(1, 0, 0), minus_x(-1, 0, 0), long_x(4, 0, 0), tilted(1, 0.01f, 0);
    EXPECT_TRUE(vectors_parallel(&x, &minus_x, 0, FALSE));
    EXPECT_FALSE(vectors_parallel(&x, &tilted, 0, TRUE));  // eps 0: only exact +-1
    // The cosine of the angle is 1 / sqrt(1.0001), about 0.99995, which misses 1 by 0.00005 and so
    // fits into 0.001.
    EXPECT_TRUE(vectors_parallel(&x, &tilted, 0.001f, TRUE));
    EXPECT_TRUE(vectors_parallel(&long_x, &x, 0, TRUE));
    EXPECT_FALSE(vectors_parallel(&long_x, &x, 0, FALSE));  // dot 4 without normalising
    EXPECT_FLOAT_EQ(vector_dot(&long_x, &tilted, TRUE), 1.0f / std::sqrt(1.0001f));

    // Each expected vector is v crossed with the helper axis, for example (0,0,2) x (1,0,0) =
    // (0,2,0). It keeps its length unless normalize is set. A helper axis along v would give the
    // zero vector.
    struct CASE {
        D3DXVECTOR3 v;
        BOOL normalize;
        D3DXVECTOR3 want;
    } cases[] = {
        {{1, 0, 0}, FALSE, {0, 0, 1}},   // along x: the helper axis is y
        {{0, 1, 0}, FALSE, {0, 0, -1}},
        {{-1, 0, 0}, FALSE, {0, 0, -1}},
        {{0, 0, 2}, FALSE, {0, 2, 0}},
        {{3, 0, 0}, TRUE, {0, 0, 1}},
        // Within 0.0002 of the x axis the helper axis is y; beyond it x.
        {{1.0001f, 0, 0}, FALSE, {0, 0, 1.0001f}},
        {{0.9999f, 0.01f, 0}, FALSE, {0, 0, 0.9999f}},
        {{1.0003f, 0.5f, 0}, FALSE, {0, 0, -0.5f}},
    };
    for (const CASE& c : cases) {
        D3DXVECTOR3 out;
        make_perpendicular(&out, &c.v, c.normalize);
        EXPECT_TRUE(vec3_near(out, c.want)) << c.v.x << " " << c.v.y << " " << c.v.z;
    }
}

TEST(MathHelpers, FrameRectanglesFillTheFirstRowThenWholeRows)
{
    UV_RECT r[6];
    make_frame_uvs(r, 0.5f, 0.0f, 0.25f, 0.5f, 5);
    const UV_RECT want[5] = {{0.5f, 0, 0.75f, 0.5f},   {0.75f, 0, 1, 0.5f}, {0, 0.5f, 0.25f, 1},
                             {0.25f, 0.5f, 0.5f, 1},  {0.5f, 0.5f, 0.75f, 1}};
    for (int i = 0; i < 5; ++i) {
        // Compares four floats in a row starting at u_min, which relies on UV_RECT holding them
        // without gaps.
        EXPECT_TRUE(kt_test::floats_near(&r[i].u_min, &want[i].u_min, 4, 1e-6f)) << i;
    }

    UV_RECT one[2] = {{9, 9, 9, 9}, {9, 9, 9, 9}};
    make_frame_uvs(one, 0.25f, 0.25f, 0.5f, 0.5f, 1);
    EXPECT_EQ(one[0].u_min, 0.25f);
    EXPECT_EQ(one[0].v_max, 0.75f);
    EXPECT_EQ(one[1].u_min, 9.0f);  // nothing past count

    UV_RECT whole[2];
    // The width 3 becomes 1, so one frame fills a row and the second starts one clamped height
    // lower, at v = 0.001.
    make_frame_uvs(whole, 0, 0, 3.0f, 0.0f, 2);  // sizes clamped to 0.001..1
    EXPECT_EQ(whole[0].u_max, 1.0f);
    EXPECT_EQ(whole[0].v_max, 0.001f);
    EXPECT_EQ(whole[1].u_min, 0.0f);
    EXPECT_EQ(whole[1].v_min, 0.001f);

    UV_RECT edge[1] = {{9, 9, 9, 9}};
    // From u = 1 a frame of width 0.5 would end at 1.5, so already the first one moves to u = 0 of
    // the next row.
    make_frame_uvs(edge, 1.0f, 0.0f, 0.5f, 0.5f, 1);  // no room left in the first row
    EXPECT_EQ(edge[0].u_min, 0.0f);
    EXPECT_EQ(edge[0].v_min, 0.5f);
}
