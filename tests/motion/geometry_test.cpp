/*
 * Checks the geometry routines for spheres, boxes, planes, rays and frustums against answers
 * worked out by hand. The small builders in the unnamed namespace make shapes from plain numbers,
 * and the tests pass them to the library's static queries, mostly from tables that put one case
 * just inside a limit and one just outside it. A second, brute-force separation check projects box
 * corners on an axis, so that the box tests can show which axes reveal a gap. Exact comparison is
 * used where the arithmetic has no rounding to speak of, and a tolerance where roots or rotations
 * come in. Tests share no changing state except the log file, which one of them redirects.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "foundation/log_file.h"
#include "motion/geometry.h"
#include "support/maths_expect.h"
#include "support/test_support.h"

using kt_test::vec3_near;

namespace {

constexpr float HALF_PI = 1.5707963f;
// Sine and cosine of 45 degrees, and so also each component of a unit vector along the diagonal of
// two axes.
const float ROOT_HALF = std::sqrt(0.5f);

// Fills both centres and both forms of the radius, so a test may call a query that reads any of
// them without calling calc or transform first. radius_sq has to stay equal to radius * radius.
BOUNDING_SPHERE sphere_at(D3DXVECTOR3 c, float r)
{
    BOUNDING_SPHERE s;
    s.local_centre = s.world_centre = c;
    s.radius = r;
    s.radius_sq = r * r;
    return s;
}

// The axes default to the world axes, so a plain call gives an upright box. Extents are half
// sizes: an extent of 1 makes a box 2 wide. set normalises the axes, so their lengths do not
// change the size.
COLL::BBOX box_at(D3DXVECTOR3 c, D3DXVECTOR3 e, D3DXVECTOR3 x = {1, 0, 0}, D3DXVECTOR3 y = {0, 1, 0},
                  D3DXVECTOR3 z = {0, 0, 1})
{
    COLL::BBOX b;
    b.set(&c, &x, &y, &z, e.x, e.y, e.z);
    return b;
}

// A box turned by a rotation matrix (its rows are the axes).
COLL::BBOX turned_box(D3DXVECTOR3 c, D3DXVECTOR3 e, const D3DXMATRIX& r)
{
    // In the row-vector convention of D3DX, row i of a rotation is where the i-th unit axis ends
    // up, so the rows can serve directly as the turned box's axes.
    return box_at(c, e, {r._11, r._12, r._13}, {r._21, r._22, r._23}, {r._31, r._32, r._33});
}

// The direction may have any length, because set normalises it. Distances along the resulting ray
// are therefore true lengths: a direction of (1, 0, 1) advances 0.707 in x and z for each unit of
// t.
RAY ray_of(D3DXVECTOR3 from, D3DXVECTOR3 dir)
{
    RAY r;
    r.set(&from, &dir);
    return r;
}

// The interval of a box's corners projected on an axis, worked out corner by corner.
void project(const COLL::BBOX& b, const D3DXVECTOR3& axis, float* lo, float* hi)
{
    *lo = 1e30f;
    *hi = -1e30f;
    // Stepping by 2 visits just -1 and +1, so the three loops give the eight sign combinations,
    // one for each corner.
    for (int sx = -1; sx <= 1; sx += 2) {
        for (int sy = -1; sy <= 1; sy += 2) {
            for (int sz = -1; sz <= 1; sz += 2) {
                const D3DXVECTOR3 p = b.world.centre + b.world.axis[0] * (sx * b.extent[0]) +
                                      b.world.axis[1] * (sy * b.extent[1]) + b.world.axis[2] * (sz * b.extent[2]);
                const float d = D3DXVec3Dot(&p, &axis);
                *lo = std::fmin(*lo, d);
                *hi = std::fmax(*hi, d);
            }
        }
    }
}

bool apart_on(const COLL::BBOX& a, const COLL::BBOX& b, const D3DXVECTOR3& axis)
{
    float alo, ahi, blo, bhi;
    project(a, axis, &alo, &ahi);
    project(b, axis, &blo, &bhi);
    // Strict comparison: intervals that share an end point are not apart, which agrees with the
    // library counting touching boxes as a hit.
    return ahi < blo || bhi < alo;
}

// Tries the six face normals, three from each box. The cross products of edges are left out on
// purpose, so a false result does not mean that the boxes meet.
bool apart_on_a_face_axis(const COLL::BBOX& a, const COLL::BBOX& b)
{
    for (int i = 0; i < 3; ++i) {
        if (apart_on(a, b, a.world.axis[i]) || apart_on(a, b, b.world.axis[i])) return true;
    }
    return false;
}

}  // namespace

TEST(BoundingSphere, ContactUsesTheSumOfTheSquaredRadii)
{
    struct CASE {
        float distance;
        BOOL contact;
    } cases[] = {{6, FALSE}, {5, TRUE}, {5.01f, FALSE}, {0, TRUE}};  // 36 > 9 + 16; 25 <= 25
    // Each pair is asked in both orders, so the answer may not depend on which sphere comes first.
    for (const CASE& c : cases) {
        const BOUNDING_SPHERE a = sphere_at({1, 1, 1}, 3), b = sphere_at({1, 1 + c.distance, 1}, 4);
        EXPECT_EQ(BOUNDING_SPHERE::intersects(&a, &b), c.contact) << c.distance;
        EXPECT_EQ(BOUNDING_SPHERE::intersects(&b, &a), c.contact) << c.distance;
    }
}

TEST(BoundingSphere, CalcAndTransformMoveOnlyTheWorldCentre)
{
    // Two vertices share the origin and the third is at x = 4. The expected centre is the mean of
    // the vertices, 4 / 3, and not the middle of their range, which would be 2. The farthest
    // vertex is then 8 / 3 away, whose square is 64 / 9.
    const float v[] = {0, 0, 0, 0, 0, 0, 4, 0, 0};
    BOUNDING_SPHERE s;
    s.calc(v, 3, platform::FVF_XYZ);
    EXPECT_TRUE(vec3_near(s.local_centre, {4.0f / 3, 0, 0}));
    EXPECT_NEAR(s.radius_sq, 64.0f / 9, 1e-5f);
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, 0, 10, 0);
    // The world centre is worked out from the local one, which has to stay as it was so that the
    // next transform starts from the untransformed shape.
    s.transform(&m);
    EXPECT_TRUE(vec3_near(s.world_centre, {4.0f / 3, 10, 0}));
    EXPECT_TRUE(vec3_near(s.local_centre, {4.0f / 3, 0, 0}));
}

TEST(BoundingSphere, NoVerticesGiveAZeroSphereAndALogLine)
{
    const std::string dir = kt_test::make_temp_folder("geometry");
    // The redirection has to come before calc, or the line looked for at the end would go to
    // another log.
    LOGFILE::redirect_for_tests((dir + "/log.txt").c_str());
    // Starts from a sphere with no zero in it, so the zeros expected below can only have been
    // written by calc.
    BOUNDING_SPHERE s = sphere_at({5, 5, 5}, 5);
    s.calc(nullptr, 0, platform::FVF_XYZ);
    EXPECT_EQ(s.world_centre, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(s.radius, 0.0f);
    EXPECT_EQ(s.radius_sq, 0.0f);
    EXPECT_NE(kt_test::read_file(dir + "/log.txt").find("BOUNDING_SPHERE::calc"), std::string::npos);
}

TEST(Aabb, SphereDistanceIsMeasuredToTheNearestPointOfTheBox)
{
    AABB box;
    const D3DXVECTOR3 lo(0, 0, 0), hi(2, 2, 2);
    box.set(&lo, &hi);
    // The last two rows bracket the corner distance: from (-1, -1, -1) to (0, 0, 0) is sqrt 3 =
    // 1.732, so a radius of 1.8 reaches the box and 1.7 does not. A radius exactly equal to the
    // distance is a hit.
    struct CASE {
        D3DXVECTOR3 centre;
        float radius;
        BOOL hit;
        float dist;
    } cases[] = {
        {{1, 1, 1}, 0.1f, TRUE, 0},                // inside
        {{4, 1, 1}, 2, TRUE, 2},                   // touching a face
        {{4, 1, 1}, 1.9f, FALSE, -1},
        {{-1, -1, -1}, 1.8f, TRUE, std::sqrt(3.0f)},  // past a corner
        {{-1, -1, -1}, 1.7f, FALSE, -1},
    };
    for (const CASE& c : cases) {
        const BOUNDING_SPHERE s = sphere_at(c.centre, c.radius);
        // The preset -1 is also the expected value for a miss, which shows that the distance is
        // left untouched then. For a centre inside the box the distance is 0.
        float dist = -1;
        EXPECT_EQ(AABB::intersects_sphere(&box, &s, &dist), c.hit);
        EXPECT_NEAR(dist, c.dist, 1e-6f);
        // The distance is optional: a null pointer must give the same answer.
        EXPECT_EQ(AABB::intersects_sphere(&box, &s, nullptr), c.hit);
    }
}

TEST(Aabb, OutsideAPlaneOnlyWhenEveryCornerIsOnItsOuterSide)
{
    PLANE x_five, minus_x_five;
    const D3DXVECTOR3 at(5, 0, 0), plus_x(1, 0, 0), minus_x(-1, 0, 0);
    x_five.set_from_normal(&at, &plus_x);        // outside: x > 5
    minus_x_five.set_from_normal(&at, &minus_x);  // outside: x < 5
    // Two opposite planes at x = 5 make the test choose a different corner of the box for each. A
    // corner lying on the plane is not outside it, so 5..7 is kept by the first plane and 1..5 by
    // the second.
    struct CASE {
        float lo, hi;
        BOOL out_plus, out_minus;
    } cases[] = {{6, 8, TRUE, FALSE}, {4, 6, FALSE, FALSE}, {5, 7, FALSE, FALSE}, {1, 4, FALSE, TRUE}, {1, 5, FALSE, FALSE}};
    for (const CASE& c : cases) {
        AABB box;
        const D3DXVECTOR3 lo(c.lo, -1, -1), hi(c.hi, 1, 1);
        box.set(&lo, &hi);
        EXPECT_EQ(AABB::is_outside_plane(&box, &x_five), c.out_plus) << c.lo << ".." << c.hi;
        EXPECT_EQ(AABB::is_outside_plane(&box, &minus_x_five), c.out_minus) << c.lo << ".." << c.hi;
    }
}

TEST(Aabb, BoxFormHasTheMiddleAndHalfSizes)
{
    AABB box;
    const D3DXVECTOR3 lo(-2, 0, 4), hi(2, 6, 5);
    // Middle of y: (0 + 6) / 2 = 3, half size (6 - 0) / 2 = 3. For z, 4..5 gives 4.5 and 0.5.
    // These values are exact in a float, so plain equality holds.
    box.set(&lo, &hi);
    COLL::BBOX b;
    box.get_bbox(&b);
    EXPECT_EQ(b.world.centre, D3DXVECTOR3(0, 3, 4.5f));
    EXPECT_EQ(b.extent[0], 2.0f);
    EXPECT_EQ(b.extent[1], 3.0f);
    EXPECT_EQ(b.extent[2], 0.5f);
    EXPECT_EQ(b.local.axis[1], D3DXVECTOR3(0, 1, 0));
}

TEST(Plane, BuildersGiveAUnitNormalAndTheSignedDistance)
{
    const D3DXVECTOR3 p0(0, 0, 3), p1(1, 0, 3), p2(0, 1, 3);
    PLANE p;
    p.set_from_points(&p0, &p1, &p2);  // (p1 - p2) x (p1 - p0) = +z
    EXPECT_TRUE(vec3_near(p.normal(), {0, 0, 1}));
    // d is minus the dot product of the normal and a point on the plane, here -3. The distance of
    // a point is then normal . point + d, so z = 5 gives 5 - 3 = 2, positive on the side the
    // normal points to.
    EXPECT_FLOAT_EQ(p.d, -3.0f);
    const D3DXVECTOR3 above(7, -7, 5);
    EXPECT_FLOAT_EQ(PLANE::get_distance(&p, &above), 2.0f);

    const D3DXVECTOR3 point(0, 2, 0), long_up(0, 5, 0);
    // The normal given is 5 long. It must be normalised before d is worked out: d is -2 for the
    // unit normal but would be -10 for the long one.
    p.set_from_normal(&point, &long_up);
    EXPECT_EQ(p.normal(), D3DXVECTOR3(0, 1, 0));
    EXPECT_EQ(p.d, -2.0f);

    const D3DXVECTOR3 x(2, 0, 0), z(0, 0, 3);
    // The order of the two vectors sets the side the plane faces. Swapping them would turn the
    // normal to -y and make d +2.
    p.set_from_vectors(&point, &z, &x);  // z x x = +y
    EXPECT_EQ(p.normal(), D3DXVECTOR3(0, 1, 0));
    EXPECT_EQ(p.d, -2.0f);
}

TEST(Ray, SetNormalisesAndTransformKeepsTheScale)
{
    const D3DXVECTOR3 from(1, 2, 3), to(1, 2, 7);
    RAY r;
    float length = 0;
    r.set_from_points(&from, &to, &length);
    EXPECT_EQ(length, 4.0f);
    EXPECT_EQ(r.direction, D3DXVECTOR3(0, 0, 1));
    D3DXVECTOR3 p;
    EXPECT_EQ(*r.get_point(&p, 2.5f), D3DXVECTOR3(1, 2, 5.5f));

    D3DXMATRIX scale;
    D3DXMatrixScaling(&scale, 2, 2, 2);
    RAY in_object;
    // Leaving the direction at length 2 keeps t comparable between the two spaces. At t = 2.5 the
    // first ray is at z = 5.5, which scales to 11, and the transformed one is at 6 + 2.5 * 2 = 11.
    r.transform_to(&in_object, &scale);
    EXPECT_EQ(in_object.origin, D3DXVECTOR3(2, 4, 6));
    EXPECT_EQ(in_object.direction, D3DXVECTOR3(0, 0, 2));  // not re-normalised
    // Source and destination are the same ray here, so the transform must not read a component
    // that it has already overwritten.
    r.transform_to(&r, &scale);                          // in place
    EXPECT_EQ(r.origin, in_object.origin);
    EXPECT_EQ(r.direction, in_object.direction);
}

TEST(Ray, TransformTurnsTheDirectionAndMovesOnlyTheOrigin)
{
    const RAY r = ray_of({1, 0, 0}, {1, 0, 0});
    D3DXMATRIX turn;
    D3DXMatrixRotationZ(&turn, HALF_PI);
    // The fourth row holds the translation. The origin turns from (1, 0, 0) to (0, 1, 0) and then
    // moves to (5, 1, 0); the direction only turns, so the 5 must not show up in it.
    turn._41 = 5;
    RAY out;
    r.transform_to(&out, &turn);
    EXPECT_TRUE(vec3_near(out.origin, {5, 1, 0}));
    EXPECT_TRUE(vec3_near(out.direction, {0, 1, 0}));
}

TEST(Ray, PlaneHitsRefuseOnlyRaysStrictlyWithinTheTolerance)
{
    PLANE wall;  // x = 10
    const D3DXVECTOR3 at(10, 0, 0), n(1, 0, 0);
    wall.set_from_normal(&at, &n);
    // dn is the dot product of the direction and the wall's normal. A size of exactly 0.0002 is
    // accepted and anything smaller counts as parallel, whichever way the ray faces.
    struct CASE {
        float dn;
        BOOL hit;
    } cases[] = {{0.0002f, TRUE}, {-0.0002f, TRUE}, {0.00019f, FALSE}, {-0.00019f, FALSE}, {0.0f, FALSE}};
    for (const CASE& c : cases) {
        RAY r;
        // The fields are written directly, not through set, so that the x component stays exactly
        // the dn of the table and is not put through a normalisation.
        r.origin = D3DXVECTOR3(0, 0, 0);
        r.direction = D3DXVECTOR3(c.dn, 0, 1);
        float t = -1;
        EXPECT_EQ(RAY::intersect_plane(&r, &wall, &t), c.hit) << c.dn;
        if (c.hit) {
            EXPECT_FLOAT_EQ(t, 10.0f / c.dn);
        }
    }
    const RAY away = ray_of({0, 0, 0}, {-1, 0, 0});
    float t = 0;
    EXPECT_TRUE(RAY::intersect_plane(&away, &wall, &t));
    EXPECT_EQ(t, -10.0f);  // behind the origin still counts here

    const RAY towards = ray_of({0, 0, 0}, {1, 0, 0});
    // The bounded form accepts only 0 < t < max_t. The wall is at t = 10, so a limit of 10 is
    // already a miss while 10.5 is a hit; the two checks at the end of the test cover the lower
    // bound.
    struct WITHIN {
        float max_t;
        BOOL hit;
    } within[] = {{10.5f, TRUE}, {10.0f, FALSE}, {9.0f, FALSE}};
    for (const WITHIN& w : within) {
        float got = -1;
        EXPECT_EQ(RAY::intersect_plane_within(&towards, &wall, w.max_t, &got), w.hit);
        EXPECT_EQ(got, w.hit ? 10.0f : -1.0f);  // written only on success
    }
    PLANE through_origin;
    const D3DXVECTOR3 o(0, 0, 0);
    through_origin.set_from_normal(&o, &n);
    EXPECT_FALSE(RAY::intersect_plane_within(&towards, &through_origin, 5.0f, nullptr));  // t = 0 refused
    EXPECT_FALSE(RAY::intersect_plane_within(&away, &wall, 100.0f, nullptr));             // t < 0 refused
}

TEST(Ray, DistanceToAPointClampsTheParameter)
{
    const RAY r = ray_of({0, 0, 0}, {1, 0, 0});
    // Results are squared distances. The nearest parameter is the point's projection on the ray,
    // held to 0..10: for (-2, 0, 1) it is raised from -2 to 0, which gives 2 * 2 + 1 * 1 = 5.
    struct CASE {
        D3DXVECTOR3 p;
        float want;
    } cases[] = {
        {{5, 3, 0}, 9},    // beside the segment
        {{-2, 0, 1}, 5},   // before t_min = 0: measured from the origin
        {{13, 0, 0}, 9},   // beyond t_max = 10: measured from (10, 0, 0)
    };
    for (const CASE& c : cases) EXPECT_FLOAT_EQ(RAY::distance_sq_to_point(&c.p, &r, 0, 10), c.want);
}

TEST(Ray, TriangleIsHitFromBothSides)
{
    const D3DXVECTOR3 a(0, 0, 5), b(2, 0, 5), c(0, 2, 5);
    // In the last row the ray has to climb 4 in z and so also moves 4 in x, landing at (0.1, 0.5,
    // 5) inside the triangle. Its normalised direction makes t the length of that path, sqrt(16 +
    // 16). Edges and corners belong to the triangle.
    struct CASE {
        D3DXVECTOR3 from, dir;
        BOOL hit;
        float t;
    } cases[] = {
        {{0.5f, 0.5f, 0}, {0, 0, 1}, TRUE, 5},      // front
        {{0.5f, 0.5f, 10}, {0, 0, -1}, TRUE, 5},    // back
        {{1.5f, 1.5f, 0}, {0, 0, 1}, FALSE, 0},     // past the long edge
        {{-0.1f, 0.5f, 0}, {0, 0, 1}, FALSE, 0},    // past a short edge
        {{1, 0, 0}, {0, 0, 1}, TRUE, 5},            // on an edge
        {{0, 0, 0}, {0, 0, 1}, TRUE, 5},            // through a corner
        {{0.5f, 0.5f, 0}, {1, 0, 0}, FALSE, 0},     // parallel
        {{0.5f, 0.5f, 10}, {0, 0, 1}, TRUE, -5},    // behind the origin: t is not checked
        {{-3.9f, 0.5f, 1}, {1, 0, 1}, TRUE, std::sqrt(32.0f)},
    };
    for (const CASE& k : cases) {
        const RAY r = ray_of(k.from, k.dir);
        float t = 0;
        EXPECT_EQ(intersect_ray_triangle(&r, &a, &b, &c, &t), k.hit) << k.from.x << " " << k.from.y << " " << k.from.z;
        // t is compared for hits only; what a miss leaves in it is not laid down here.
        if (k.hit) {
            EXPECT_NEAR(t, k.t, 1e-5f);
        }
    }
}

TEST(Frustum, ProjectionPutsTheFarCornersOnTheFieldOfView)
{
    FRUSTUM f;
    // The arguments are the far distance, the vertical field of view in degrees, and width over
    // height. Half the far height is 100 * tan 45 = 100. The world points are usable at once, as
    // if the camera stood at the origin looking along +z.
    f.set_projection(100, 90, 1);
    EXPECT_TRUE(vec3_near(f.world_points[FRUSTUM::TOP_LEFT], {-100, 100, 100}, 1e-4f));
    EXPECT_TRUE(vec3_near(f.world_points[FRUSTUM::BOTTOM_RIGHT], {100, -100, 100}, 1e-4f));
    f.set_projection(10, 60, 2);
    // Half of 60 degrees is pi / 6, so half the height is 10 * 0.577 = 5.77, and the aspect of 2
    // makes half the width 11.55.
    const float hh = 10 * std::tan(3.1415927f / 6);
    EXPECT_TRUE(vec3_near(f.camera_points[FRUSTUM::TOP_RIGHT], {2 * hh, hh, 10}, 1e-5f));
    EXPECT_EQ(f.world_points[FRUSTUM::APEX], D3DXVECTOR3(0, 0, 0));
}

TEST(Frustum, EveryPlaneFacesOutOfTheVolume)
{
    FRUSTUM f;
    f.set_projection(100, 90, 1);
    // At z = 50 a 90 degree view reaches 50 to each side, so the points at 60 lie beyond just the
    // plane they are paired with. Culling relies on this sign rule: positive is outside, negative
    // is inside.
    struct CASE {
        FRUSTUM::PLANE_INDEX plane;
        D3DXVECTOR3 outside;
    } cases[] = {
        {FRUSTUM::LEFT, {-60, 0, 50}}, {FRUSTUM::RIGHT, {60, 0, 50}}, {FRUSTUM::FAR, {0, 0, 101}},
        {FRUSTUM::NEAR, {0, 0, -1}},   {FRUSTUM::BOTTOM, {0, -60, 50}}, {FRUSTUM::TOP, {0, 60, 50}},
    };
    const D3DXVECTOR3 inside(0, 0, 50);
    for (const CASE& c : cases) {
        EXPECT_GT(PLANE::get_distance(&f.planes[c.plane], &c.outside), 0.0f) << c.plane;
        EXPECT_LT(PLANE::get_distance(&f.planes[c.plane], &inside), 0.0f) << c.plane;
        const D3DXVECTOR3 n = f.planes[c.plane].normal();
        EXPECT_NEAR(D3DXVec3Length(&n), 1.0f, 1e-6f);
    }
    // The left plane's outward normal is (-0.707, 0, -0.707), halfway between left and backward.
    // The far plane faces +z at z = 100, hence a d of -100.
    EXPECT_NEAR(f.planes[FRUSTUM::LEFT].a, -ROOT_HALF, 1e-6f);  // 45 degrees each side
    EXPECT_NEAR(f.planes[FRUSTUM::FAR].d, -100.0f, 1e-4f);
}

TEST(Frustum, FollowsTheCameraIntoTheWorld)
{
    FRUSTUM f;
    f.set_projection(100, 90, 1);
    D3DXMATRIX turn, move, camera;
    D3DXMatrixRotationY(&turn, HALF_PI);  // looking along +x
    D3DXMatrixTranslation(&move, 0, 0, -50);
    // Turn first, then move. In the other order the offset (0, 0, -50) would be turned as well,
    // and the eye would end up at (-50, 0, 0).
    D3DXMatrixMultiply(&camera, &turn, &move);
    f.update(&camera);
    EXPECT_TRUE(vec3_near(f.world_points[FRUSTUM::APEX], {0, 0, -50}));
    // The camera's top left (-100, 100, 100) turns to (100, 100, 100), since +z goes to +x and -x
    // to +z. The move then lowers z to 50.
    EXPECT_TRUE(vec3_near(f.world_points[FRUSTUM::TOP_LEFT], {100, 100, 50}, 1e-4f));
    const D3DXVECTOR3 ahead(50, 0, -50), behind(-1, 0, -50);
    EXPECT_LT(PLANE::get_distance(&f.planes[FRUSTUM::NEAR], &ahead), 0.0f);
    EXPECT_GT(PLANE::get_distance(&f.planes[FRUSTUM::NEAR], &behind), 0.0f);
}

TEST(Frustum, BoxesAreCulledOnlyWhenWhollyOutsideOnePlane)
{
    FRUSTUM f;
    f.set_projection(100, 90, 1);
    D3DXMATRIX spin;
    D3DXMatrixRotationYawPitchRoll(&spin, 0.5f, 0.3f, 0.2f);
    // The side planes are at x = -50 and 50 when z = 50, so a box centred at -52 with a half size
    // of 5 still crosses the left one. The last box has all its corners outside the view, yet no
    // single plane has the whole box on its outer side, so it must be kept.
    struct CASE {
        D3DXVECTOR3 centre, extent;
        BOOL visible;
    } cases[] = {
        {{0, 0, 50}, {1, 1, 1}, TRUE},
        {{0, 0, 110}, {5, 5, 5}, FALSE},    // beyond the far plane
        {{0, 0, 98}, {5, 5, 5}, TRUE},      // across it
        {{0, 0, -10}, {5, 5, 5}, FALSE},    // behind the eye
        {{-80, 0, 50}, {5, 5, 5}, FALSE},   // left of the view
        {{-52, 0, 50}, {5, 5, 5}, TRUE},    // across the left plane
        {{0, 70, 50}, {5, 5, 5}, FALSE},    // above
        {{0, 0, 0}, {500, 500, 500}, TRUE}, // around the whole view
    };
    for (const CASE& c : cases) {
        COLL::BBOX b = box_at(c.centre, c.extent);
        AABB a;
        const D3DXVECTOR3 lo = c.centre - c.extent, hi = c.centre + c.extent;
        a.set(&lo, &hi);
        // The box is described in both forms, and both tests must agree on every row.
        EXPECT_EQ(FRUSTUM::is_bbox_visible(&f, &b), c.visible) << c.centre.x << " " << c.centre.y << " " << c.centre.z;
        EXPECT_EQ(FRUSTUM::is_aabb_visible(&f, &a), c.visible) << c.centre.x << " " << c.centre.y << " " << c.centre.z;
    }
    // Turned boxes: a cube of half size 1 reaches at most sqrt(3) from its centre.
    COLL::BBOX near_left = turned_box({-51.3f, 0, 50}, {1, 1, 1}, spin);  // 0.92 from the left plane
    // In any direction a cube of half size 1 reaches at least 1 from its centre. At 0.92 beyond
    // the plane it must therefore still cross it, however it is turned.
    EXPECT_TRUE(FRUSTUM::is_bbox_visible(&f, &near_left));
    COLL::BBOX far_left = turned_box({-53, 0, 50}, {1, 1, 1}, spin);  // 2.1 beyond it
    // 3 / sqrt 2 = 2.12 is more than the farthest reach of 1.73, so this cube is wholly outside
    // for any turn.
    EXPECT_FALSE(FRUSTUM::is_bbox_visible(&f, &far_left));
}

TEST(CollBbox, SetNormalisesTheAxesAndCornersComeInTheirOrder)
{
    // The axes are given with lengths 5, 0.5 and 9, but the extents stay 1, 2 and 3. The box
    // therefore spans 0..2, 0..4 and 0..6.
    COLL::BBOX b = box_at({1, 2, 3}, {1, 2, 3}, {5, 0, 0}, {0, 0.5f, 0}, {0, 0, 9});
    EXPECT_EQ(b.local.axis[0], D3DXVECTOR3(1, 0, 0));
    EXPECT_EQ(b.world.axis[2], D3DXVECTOR3(0, 0, 1));
    D3DXVECTOR3 c[8];
    b.get_corners(c, TRUE);
    // Corner signs in x and y run (-, +), (+, +), (+, -), (-, -), first on the low z side and then
    // again on the high one. Code that indexes corners depends on this order.
    const D3DXVECTOR3 want[8] = {{0, 4, 0}, {2, 4, 0}, {2, 0, 0}, {0, 0, 0}, {0, 4, 6}, {2, 4, 6}, {2, 0, 6}, {0, 0, 6}};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(c[i], want[i]) << i;
    COLL::LINE_VERTEX v[8];
    b.get_corner_vertices(v, 0xFF00FF00, TRUE);
    EXPECT_EQ(v[5].x, 2.0f);
    EXPECT_EQ(v[5].z, 6.0f);
    EXPECT_EQ(v[5].colour, 0xFF00FF00u);
    EXPECT_FLOAT_EQ(b.get_radius(), std::sqrt(14.0f));
}

TEST(CollBbox, TransformScalesTheWorldAxesButNotTheExtents)
{
    COLL::BBOX b = box_at({1, 0, 0}, {1, 2, 3});
    D3DXMATRIX scale, move, m;
    D3DXMatrixScaling(&scale, 2, 2, 2);
    D3DXMatrixTranslation(&move, 0, 10, 0);
    D3DXMatrixMultiply(&m, &scale, &move);
    // The scale goes into the lengths of the world axes. A half size in the world is axis length
    // times extent, here 2 * 2 = 4 along y, so code that uses the extents with the world axes must
    // not assume unit axes after such a transform.
    b.transform(&m);
    EXPECT_EQ(b.world.centre, D3DXVECTOR3(2, 10, 0));
    EXPECT_EQ(b.world.axis[1], D3DXVECTOR3(0, 2, 0));
    EXPECT_EQ(b.extent[1], 2.0f);
    D3DXVECTOR3 c[8];
    b.get_corners(c, TRUE);
    EXPECT_EQ(c[0], D3DXVECTOR3(0, 14, -6));  // -2x +4y -6z from (2, 10, 0)
    b.get_corners(c, 2);                       // only exactly 1 selects the world frame
    EXPECT_EQ(c[0], D3DXVECTOR3(0, 2, -3));

    COLL::BBOX copy;
    // The copy's world frame comes from the local one: its centre is (1, 0, 0) again, without the
    // scale and move just applied to b.
    b.copy_to(&copy);
    EXPECT_EQ(copy.world.centre, D3DXVECTOR3(1, 0, 0));
    EXPECT_EQ(copy.world.axis[1], D3DXVECTOR3(0, 1, 0));
    BOUNDING_SPHERE s;
    b.get_bounding_sphere(&s, TRUE);
    EXPECT_EQ(s.world_centre, D3DXVECTOR3(2, 10, 0));
    EXPECT_FLOAT_EQ(s.radius_sq, 14.0f);
    b.get_bounding_sphere(&s, FALSE);
    EXPECT_EQ(s.local_centre, D3DXVECTOR3(1, 0, 0));
}

TEST(CollBbox, TransformTurnsTheWorldAxesAndCarriesTheCentre)
{
    COLL::BBOX b = box_at({1, 0, 0}, {1, 2, 3});
    D3DXMATRIX turn;
    D3DXMatrixRotationZ(&turn, HALF_PI);  // +x turns to +y, +y to -x
    // Moves the box up by 10 after the turn: the centre goes from (1, 0, 0) to (0, 1, 0) and then
    // to (0, 11, 0).
    turn._42 = 10;
    b.transform(&turn);
    EXPECT_TRUE(vec3_near(b.world.centre, {0, 11, 0}));
    EXPECT_TRUE(vec3_near(b.world.axis[0], {0, 1, 0}));
    EXPECT_TRUE(vec3_near(b.world.axis[1], {-1, 0, 0}));
    EXPECT_TRUE(vec3_near(b.world.axis[2], {0, 0, 1}));
    EXPECT_EQ(b.local.centre, D3DXVECTOR3(1, 0, 0));
    EXPECT_EQ(b.local.axis[0], D3DXVECTOR3(1, 0, 0));
    D3DXVECTOR3 c[8];
    b.get_corners(c, TRUE);
    EXPECT_TRUE(vec3_near(c[1], {-2, 12, -3}));  // +1 along world y, +2 along world -x, -3 along z
    // The turned box is 1 to each side of y = 11 and 2 to each side of x = 0, so these points
    // would give other answers if contains used the local frame or mixed up the extents.
    struct CASE {
        D3DXVECTOR3 p;
        BOOL inside;
    } cases[] = {{{0, 11.9f, 0}, TRUE}, {{0, 12.1f, 0}, FALSE}, {{1.9f, 11, 0}, TRUE}, {{2.1f, 11, 0}, FALSE}};
    for (const CASE& k : cases) EXPECT_EQ(COLL::BBOX::contains(&b, &k.p), k.inside) << k.p.x << " " << k.p.y;
}

TEST(CollBbox, ContainsIncludesTheFacesOfATurnedBox)
{
    D3DXMATRIX turn;
    D3DXMatrixRotationY(&turn, HALF_PI / 2);
    const COLL::BBOX b = turned_box({0, 0, 0}, {1, 1, 1}, turn);
    const D3DXVECTOR3 box_z(ROOT_HALF, 0, ROOT_HALF);
    // A point on the x axis projects on two box axes with a factor of 0.707: 1.3 gives 0.92,
    // within the half size of 1, and 1.45 gives 1.03, outside it.
    struct CASE {
        D3DXVECTOR3 p;
        BOOL inside;
    } cases[] = {
        {{0, 0, 0}, TRUE},
        {box_z * 0.999f, TRUE},  // along the box's own z axis
        {box_z * 1.001f, FALSE},
        {{1.3f, 0, 0}, TRUE},    // towards the edge at sqrt 2
        {{1.45f, 0, 0}, FALSE},
        {{0, 1.01f, 0}, FALSE},
    };
    for (const CASE& c : cases) EXPECT_EQ(COLL::BBOX::contains(&b, &c.p), c.inside) << c.p.x << " " << c.p.z;
    const COLL::BBOX unit = box_at({0, 0, 0}, {1, 1, 1});
    // Lies on the x face and the -z face at once; a coordinate equal to the extent counts as
    // inside.
    const D3DXVECTOR3 on_face(1, 0.5f, -1);
    EXPECT_TRUE(COLL::BBOX::contains(&unit, &on_face));
}

TEST(CollBbox, SeparatingAxesFindEveryKindOfGap)
{
    const COLL::BBOX a = box_at({0, 0, 0}, {1, 1, 1});
    D3DXMATRIX eighth_z;
    D3DXMatrixRotationZ(&eighth_z, HALF_PI / 2);
    // In the corner case b's nearest edge is at x = 1.75 - 1.41 = 0.34, well inside a. Along the
    // diagonal the centres are (1.75 + 0.5) * 0.707 = 1.59 apart, less than the combined reach of
    // 2.41.
    struct CASE {
        const char* what;
        COLL::BBOX b;
        BOOL hit;
    } cases[] = {
        {"overlapping", box_at({1.5f, 0.5f, 0}, {1, 1, 1}), TRUE},
        {"touching faces", box_at({2, 0, 0}, {1, 1, 1}), TRUE},
        {"apart along a's x", box_at({2.001f, 0, 0}, {1, 1, 1}), FALSE},
        {"apart along a's z", box_at({0, 0, -3}, {1, 1, 1.5f}), FALSE},
        // Turned 45 degrees: only b's own diagonal axis shows the gap (2.47 > 1.41 + 1).
        {"apart along b's axis", turned_box({1.75f, 1.75f, 0}, {1, 1, 1}, eighth_z), FALSE},
        {"corner into a face", turned_box({1.75f, 0.5f, 0}, {1, 1, 1}, eighth_z), TRUE},
    };
    for (const CASE& c : cases) {
        EXPECT_EQ(COLL::BBOX::intersects(&a, &c.b), c.hit) << c.what;
        EXPECT_EQ(COLL::BBOX::intersects(&c.b, &a), c.hit) << c.what;
    }
    // Refers to "apart along b's axis" by its position in the table, so a row added before it must
    // change the index.
    EXPECT_FALSE(apart_on(a, cases[4].b, {1, 0, 0}));  // a's axes alone would miss that gap
    EXPECT_FALSE(apart_on(a, cases[4].b, {0, 1, 0}));
}

TEST(CollBbox, EdgeAgainstEdgeIsSeparatedByTheCrossAxis)
{
    // A thin stick along (1,-1,0), its section turned 45 degrees about its length,
    // held out along the diagonal (1,1,0) past the cube's edge at x = y = 1.
    const COLL::BBOX cube = box_at({0, 0, 0}, {1, 1, 1});
    // u is the stick's length. v and w are its section axes, each halfway between z and the
    // diagonal, so the section points an edge towards the cube. Together they are three
    // perpendicular unit vectors.
    const D3DXVECTOR3 u(ROOT_HALF, -ROOT_HALF, 0), diag(ROOT_HALF, ROOT_HALF, 0), z(0, 0, 1);
    const D3DXVECTOR3 v = (diag + z) * ROOT_HALF, w = (z - diag) * ROOT_HALF;
    struct CASE {
        float offset;
        BOOL hit;
    } cases[] = {{1.8f, FALSE}, {1.6f, TRUE}};  // the gap opens past sqrt 2 + 0.2 * sqrt 2 = 1.697
    // Along the diagonal the cube reaches sqrt 2 and the stick 2 * 0.2 * 0.707 = 0.283. Offset 1.8
    // is past their sum and 1.6 is not.
    for (const CASE& c : cases) {
        const COLL::BBOX stick = box_at(diag * c.offset, {3, 0.2f, 0.2f}, u, v, w);
        // Guards the premise of the test: if a face normal already showed the gap, the result
        // below would say nothing about the edge axes. Along v, for instance, the centres are 1.27
        // apart while the cube alone reaches 1.71.
        ASSERT_FALSE(apart_on_a_face_axis(cube, stick));  // no face axis shows the gap
        EXPECT_EQ(apart_on(cube, stick, diag), !c.hit);    // the cross axis z x u does
        EXPECT_EQ(COLL::BBOX::intersects(&cube, &stick), c.hit) << c.offset;
        EXPECT_EQ(COLL::BBOX::intersects(&stick, &cube), c.hit) << c.offset;
    }
}

TEST(CollBbox, BoxesWithTheSameTurnStillMeet)
{
    // Equal axes make the cross products nearly zero; rounding must not invent a gap.
    D3DXMATRIX turn;
    D3DXMatrixRotationYawPitchRoll(&turn, 0.3f, 0.7f, 1.1f);
    const D3DXVECTOR3 along(turn._11, turn._12, turn._13), up(turn._21, turn._22, turn._23);
    const COLL::BBOX a = turned_box({5, 5, 5}, {1, 2, 3}, turn);
    // Along the first axis the half sizes add up to 2 and along the second to 4. Steps up to 1.99
    // with 3.5 upwards therefore overlap, and the 2.01 further down leaves a gap.
    for (float step : {0.5f, 1.5f, 1.99f}) {
        const COLL::BBOX b = turned_box(D3DXVECTOR3(5, 5, 5) + along * step + up * 3.5f, {1, 2, 3}, turn);
        EXPECT_TRUE(COLL::BBOX::intersects(&a, &b)) << step;
    }
    const COLL::BBOX gap = turned_box(D3DXVECTOR3(5, 5, 5) + along * 2.01f, {1, 2, 3}, turn);
    EXPECT_FALSE(COLL::BBOX::intersects(&a, &gap));
}

TEST(CollBbox, SlabTestGivesTheEntryDistance)
{
    const COLL::BBOX b = box_at({10, 0, 0}, {1, 2, 3});
    D3DXMATRIX turn;
    D3DXMatrixRotationZ(&turn, HALF_PI / 2);
    const COLL::BBOX diamond = turned_box({10, 0, 0}, {1, 1, 1}, turn);
    // The slanted ray needs 2 in y to reach the face at -2, which is 2 * sqrt 2 along its
    // direction, and is then at z = 2, within the extent of 3. The nearly parallel ray would sink
    // to y = 0.18 by x = 9, but with a slope this small only its starting height counts, and 2.1
    // is above the extent of 2. A ray starting inside gets 0, not the exit distance.
    struct CASE {
        const char* what;
        const COLL::BBOX* box;
        D3DXVECTOR3 from, dir;
        BOOL hit;
        float dist;
    } cases[] = {
        {"head on", &b, {0, 0, 0}, {1, 0, 0}, TRUE, 9},
        {"from inside", &b, {10.5f, 1, 2}, {0, 1, 0}, TRUE, 0},
        {"pointing away", &b, {0, 0, 0}, {-1, 0, 0}, FALSE, 0},
        {"slanted into the side", &b, {10, -4, 0}, {0, 1, 1}, TRUE, 2 * std::sqrt(2.0f)},
        {"parallel inside the slab", &b, {0, 1.9f, 2.9f}, {1, 0, 0}, TRUE, 9},
        {"parallel outside the slab", &b, {0, 2.1f, 0}, {1, 0, 0}, FALSE, 0},
        {"nearly parallel counts as parallel", &b, {-1000, 2.1f, 0}, {1, -0.0019f, 0}, FALSE, 0},
        {"exit side only", &b, {12, 0, 0}, {1, 0, 0}, FALSE, 0},
        {"onto the corner of a turned box", &diamond, {0, 0, 0}, {1, 0, 0}, TRUE, 10 - std::sqrt(2.0f)},
    };
    for (const CASE& c : cases) {
        const RAY r = ray_of(c.from, c.dir);
        // The distance is compared for hits only, and a null pointer for it must not change the
        // answer.
        float dist = -1;
        EXPECT_EQ(COLL::BBOX::intersects_ray(c.box, &r, &dist), c.hit) << c.what;
        if (c.hit) {
            EXPECT_NEAR(dist, c.dist, 2e-5f) << c.what;
        }
        EXPECT_EQ(COLL::BBOX::intersects_ray(c.box, &r, nullptr), c.hit) << c.what;
    }
}

TEST(CollBbox, SphereAgainstATurnedBox)
{
    D3DXMATRIX turn;
    D3DXMatrixRotationY(&turn, HALF_PI / 2);
    const COLL::BBOX b = turned_box({0, 0, 0}, {1, 1, 1}, turn);  // an edge reaches x = sqrt 2
    // The edge at x = 1.414 is 0.586 from (2, 0, 0), between the radii 0.55 and 0.6. The top face
    // at y = 1 is 0.5 below the other centre, between 0.49 and 0.51.
    struct CASE {
        D3DXVECTOR3 centre;
        float radius;
        BOOL hit;
    } cases[] = {{{2, 0, 0}, 0.6f, TRUE}, {{2, 0, 0}, 0.55f, FALSE}, {{0, 1.5f, 0}, 0.51f, TRUE}, {{0, 1.5f, 0}, 0.49f, FALSE}};
    for (const CASE& c : cases) {
        const BOUNDING_SPHERE s = sphere_at(c.centre, c.radius);
        EXPECT_EQ(COLL::BBOX::intersects_sphere(&s, &b), c.hit) << c.centre.x << " " << c.radius;
    }
}

TEST(CollBbox, OutsideAPlaneOnlyWhenTheWholeBoxIs)
{
    PLANE floor;  // outside: y > 0
    const D3DXVECTOR3 o(0, 0, 0), up(0, 1, 0);
    floor.set_from_normal(&o, &up);
    D3DXMATRIX turn;
    D3DXMatrixRotationZ(&turn, HALF_PI / 2);
    // Turned by 45 degrees the box reaches 1.414 downwards instead of 1. At a height of 1.5 it
    // clears the plane by 0.086; at 1.4 its lowest edge dips 0.014 below. An edge exactly on the
    // plane is not outside.
    struct CASE {
        COLL::BBOX box;
        BOOL outside;
    } cases[] = {
        {box_at({0, 3, 0}, {1, 1, 1}), TRUE},
        {box_at({0, 1, 0}, {1, 1, 1}), FALSE},    // resting on the plane
        {box_at({0, 0.5f, 0}, {1, 1, 1}), FALSE},
        {box_at({0, -3, 0}, {1, 1, 1}), FALSE},
        {turned_box({0, 1.5f, 0}, {1, 1, 1}, turn), TRUE},   // lowest edge at 1.5 - sqrt 2
        {turned_box({0, 1.4f, 0}, {1, 1, 1}, turn), FALSE},
    };
    for (const CASE& c : cases) EXPECT_EQ(COLL::BBOX::is_outside_plane(&c.box, &floor), c.outside) << c.box.world.centre.y;
}

TEST(CollBbox, BoxAroundBoxesAndAroundNone)
{
    D3DXMATRIX turn;
    D3DXMatrixRotationZ(&turn, HALF_PI / 2);
    const COLL::BBOX a = box_at({0, 0, 0}, {1, 1, 1});
    COLL::BBOX b = turned_box({5, 0, 0}, {1, 1, 1}, turn);
    D3DXMATRIX up;
    D3DXMatrixTranslation(&up, 0, 10, 0);
    // Changes b's world frame alone, so the two calls of calc_from_boxes see b centred at (5, 10,
    // 0) with TRUE and at (5, 0, 0) with FALSE.
    b.transform(&up);
    // The container holds pointers to boxes that may be changed, so the const box cannot be added
    // itself.
    COLL::BBOX a_copy = a;
    CONTAINER<COLL::BBOX*, 4, 4> both;
    both.set_owner(FALSE);  // the boxes live on the stack
    both.add(&a_copy);
    both.add(nullptr);  // skipped
    both.add(&b);
    COLL::BBOX around;
    // In x the corners run from -1 (a's) to 5 + sqrt 2 (b's). The centre is half the sum of the
    // two ends and the extent half their difference; y works the same way.
    around.calc_from_boxes(&both, TRUE);  // b's world corners reach y = 10 + sqrt 2
    const float r2 = std::sqrt(2.0f);
    EXPECT_TRUE(vec3_near(around.world.centre, {(-1 + 5 + r2) / 2, (-1 + 10 + r2) / 2, 0}));
    EXPECT_NEAR(around.extent[0], (5 + r2 + 1) / 2, 1e-5f);
    EXPECT_NEAR(around.extent[1], (10 + r2 + 1) / 2, 1e-5f);
    around.calc_from_boxes(&both, FALSE);
    EXPECT_NEAR(around.extent[1], r2, 1e-5f);  // b's local corners reach y = +-sqrt 2

    CONTAINER<COLL::BBOX*, 4, 4> none;
    COLL::BBOX nothing;
    nothing.calc_from_boxes(&none, TRUE);
    EXPECT_EQ(nothing.world.centre, D3DXVECTOR3(0, 0, 0));
    // With no boxes the extents come out negative, so even the point at the centre fails the
    // containment check. Callers can get such an empty box and must not take its extents for
    // sizes.
    EXPECT_EQ(nothing.extent[0], -1e20f);
    const D3DXVECTOR3 origin(0, 0, 0);
    EXPECT_FALSE(COLL::BBOX::contains(&nothing, &origin));
}

TEST(CollBbox, CalcFromVerticesFitsThePositions)
{
    // Each vertex is five floats, so the second position is (3, 4, 4). The 9s are texture
    // coordinates and would widen the box if the stride or the offsets were wrong.
    const float v[] = {-1, 0, 2, 9, 9, 3, 4, 4, 9, 9};  // position, one uv pair
    COLL::BBOX b;
    b.calc(v, 2, platform::FVF_XYZ | platform::FVF_TEX1);
    EXPECT_EQ(b.world.centre, D3DXVECTOR3(1, 2, 3));
    EXPECT_EQ(b.extent[0], 2.0f);
    EXPECT_EQ(b.extent[1], 2.0f);
    EXPECT_EQ(b.extent[2], 1.0f);
}

TEST(CollBbox, NearestFacePlanePassesThroughThePointFacingTheCentre)
{
    const COLL::BBOX b = box_at({0, 0, 0}, {1, 2, 3});
    // The nearest face is the one with the smallest gap between extent and coordinate. For (1.5,
    // 0.1, 0.1) the gaps are 0.5, 1.9 and 2.9, so x wins even from outside. At the centre they are
    // 1, 2 and 3, and a coordinate of zero gives the positive normal.
    struct CASE {
        D3DXVECTOR3 point, normal;
    } cases[] = {
        {{0.9f, 0, 0}, {-1, 0, 0}},  {{-0.9f, 0, 0}, {1, 0, 0}},  {{0, 1.8f, 0}, {0, -1, 0}},
        {{0, -1.8f, 0}, {0, 1, 0}},  {{0, 0, 2.9f}, {0, 0, -1}},  {{0, 0, -2.9f}, {0, 0, 1}},
        {{1.5f, 0.1f, 0.1f}, {-1, 0, 0}},  // outside, still nearest to the x face
        {{0, 0, 0}, {1, 0, 0}},            // from the centre the x face is nearest
        // Ties: y beats x, z beats y, z beats x.
        {{0.5f, 1.5f, 0}, {0, -1, 0}},     // 0.5 from the x and the y face
        {{0, 1.5f, 2.5f}, {0, 0, -1}},     // 0.5 from the y and the z face
        {{0.5f, 0, 2.5f}, {0, 0, -1}},     // 0.5 from the x and the z face
    };
    for (const CASE& c : cases) {
        PLANE p;
        b.get_nearest_face_plane(&c.point, &p);
        EXPECT_TRUE(vec3_near(p.normal(), c.normal)) << c.point.x << " " << c.point.y << " " << c.point.z;
        // The plane goes through the point itself, not through the face; the face only supplies
        // the direction.
        EXPECT_NEAR(PLANE::get_distance(&p, &c.point), 0.0f, 1e-6f);
    }
}
