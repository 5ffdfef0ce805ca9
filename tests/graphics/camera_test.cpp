/*
 * Checks the camera's projection, axes, frustum and pixel-to-world functions against numbers
 * worked out by hand. Init sets the planes and a position, then a matrix places the camera, either
 * through set_matrix or by writing the matrices directly and calling update_axes; axes, position
 * and frustum are read after that. Several tests share one placed camera, turned so that its axes
 * differ from the world's and a mix-up of the two would show.
 */
#include "graphics/camera.h"

#include <gtest/gtest.h>

#include <cmath>

#include "graphics/camera_mover.h"
#include "support/maths_expect.h"

using kt_test::vec3_near;

namespace {

// tan(22.5 degrees): half the vertical view of a 45 degree camera per unit of depth.
constexpr float TAN_HALF_FOV = 0.41421356f;

// A camera at (10, 0, 5) turned a quarter to the right: it looks along +x, its
// right axis is -z. Far plane 100, near 0.1.
struct CAMERA_ALONG_X : ::testing::Test {
    CAMERA cam;
    void SetUp() override
    {
        cam.init(nullptr, 0, 0, 0, 0.1f, 100.0f);
        D3DXMATRIX turn;
        D3DXMatrixRotationY(&turn, 3.14159265f / 2.0f);
        // The position goes in after the rotation is built, because D3DXMatrixRotationY fills the
        // whole matrix and would reset it to zero.
        turn._41 = 10.0f;
        turn._43 = 5.0f;
        cam.set_matrix(&turn);
    }
};

}  // namespace

TEST(Camera, ProjectionIsFortyFiveDegreesFourToThreeWithTheGivenPlanes)
{
    CAMERA cam;
    cam.init(nullptr, 1, 2, 3, 1.0f, 500.0f);
    const D3DXMATRIX* p = cam.get_projection();
    EXPECT_NEAR(p->_22, 1.0f / TAN_HALF_FOV, 1e-5f);
    EXPECT_NEAR(p->_11, 1.0f / TAN_HALF_FOV / (4.0f / 3.0f), 1e-5f);
    // These two terms map depth 1 to 0 and depth 500 to 1: at z = 500, (500 * 500 / 499 - 500 /
    // 499) / 500 = 1. The 1 in _34 carries the view depth into w for that division.
    EXPECT_NEAR(p->_33, 500.0f / 499.0f, 1e-6f);
    EXPECT_NEAR(p->_43, -500.0f / 499.0f, 1e-6f);
    EXPECT_EQ(p->_34, 1.0f);
    EXPECT_EQ(cam.get_far_squared(), 250000.0f);
    EXPECT_TRUE(vec3_near(cam.get_position(), D3DXVECTOR3(1, 2, 3)));
    // The view takes the eye to the origin.
    D3DXVECTOR3 eye(1, 2, 3), in_view;
    D3DXVec3TransformCoord(&in_view, &eye, cam.get_view());
    EXPECT_TRUE(vec3_near(in_view, D3DXVECTOR3(0, 0, 0)));
}

TEST(Camera, SetClipKeepsEveryPlaneGivenAsZeroOrLess)
{
    struct CASE {
        float near_plane, far_plane, want_near, want_far;
    };
    // Each plane is judged separately: (0, 500) keeps the near plane at 2 and takes the new far
    // plane, while (-1, -1) keeps both.
    const CASE cases[] = {{0, 500, 2, 500}, {-1, -1, 2, 300}, {0.5f, 0, 0.5f, 300}, {1, 50, 1, 50}};
    for (const CASE& c : cases) {
        CAMERA cam;
        cam.init(nullptr, 0, 0, 0, 2.0f, 300.0f);
        cam.set_clip(c.near_plane, c.far_plane);
        EXPECT_EQ(cam.get_near(), c.want_near) << c.near_plane << ", " << c.far_plane;
        EXPECT_EQ(cam.get_far(), c.want_far) << c.near_plane << ", " << c.far_plane;
        // The stored square and the projection must both follow the planes, including in the cases
        // where one of them was kept.
        EXPECT_EQ(cam.get_far_squared(), c.want_far * c.want_far);
        D3DXMATRIX want;
        D3DXMatrixPerspectiveFovLH(&want, 3.1415927f / 4.0f, 4.0f / 3.0f, c.want_near, c.want_far);
        EXPECT_TRUE(kt_test::matrix_near(*cam.get_projection(), want));
    }
}

TEST_F(CAMERA_ALONG_X, AxesAreTheRowsOfTheCameraMatrix)
{
    EXPECT_TRUE(vec3_near(*cam.get_right(), D3DXVECTOR3(0, 0, -1)));
    EXPECT_TRUE(vec3_near(*cam.get_up(), D3DXVECTOR3(0, 1, 0)));
    EXPECT_TRUE(vec3_near(*cam.get_look(), D3DXVECTOR3(1, 0, 0)));
    EXPECT_TRUE(vec3_near(cam.get_position(), D3DXVECTOR3(10, 0, 5)));
}

TEST_F(CAMERA_ALONG_X, PlacingByHandThroughTheWorldMatrixTakesEffectAtTheNextAxesUpdate)
{
    EXPECT_TRUE(vec3_near(*cam.get_view_axis(), D3DXVECTOR3(1, 0, 0)));
    EXPECT_TRUE(vec3_near(*cam.get_right_axis(), D3DXVECTOR3(0, 0, -1)));
    // World and view matrix are written as a pair, since one is the inverse of the other: the eye
    // at z = -3 needs a view translation of +3. Axes, position and frustum are checked only after
    // update_axes.
    D3DXMatrixIdentity(cam.get_world_matrix());
    cam.get_world_matrix()->_43 = -3.0f;
    D3DXMatrixIdentity(cam.get_view_matrix());
    cam.get_view_matrix()->_43 = 3.0f;
    cam.update_axes();
    EXPECT_TRUE(vec3_near(*cam.get_view_axis(), D3DXVECTOR3(0, 0, 1)));
    EXPECT_TRUE(vec3_near(*cam.get_right_axis(), D3DXVECTOR3(1, 0, 0)));
    EXPECT_TRUE(vec3_near(cam.get_position(), D3DXVECTOR3(0, 0, -3)));
    EXPECT_EQ(cam.get_view()->_43, 3.0f);
    EXPECT_TRUE(vec3_near(cam.get_frustum()->world_points[FRUSTUM::APEX], D3DXVECTOR3(0, 0, -3)));
}

TEST_F(CAMERA_ALONG_X, FrustumPlanesFollowTheCamera)
{
    const PLANE* planes = cam.get_frustum()->planes;
    // Left: through the eye, its normal turned 22.5 degrees * 4/3 wide back from +z.
    // In camera space (-100, 0, -hw) / |..| with hw = 100 * tan(22.5) * 4/3 = 55.2285.
    const PLANE& left = planes[FRUSTUM::LEFT];
    EXPECT_TRUE(vec3_near(left.normal(), D3DXVECTOR3(-0.4834535f, 0, 0.8753700f)));
    // The plane passes through the eye (10, 0, 5), so d = 0.4834535 * 10 - 0.8753700 * 5 =
    // 0.457685.
    EXPECT_NEAR(left.d, 0.4576850f, 1e-5f);
    // Top: (0, 100, -hh) / |..| with hh = 41.4214, that is (0, cos 22.5, -sin 22.5).
    const PLANE& top = planes[FRUSTUM::TOP];
    EXPECT_TRUE(vec3_near(top.normal(), D3DXVECTOR3(-0.3826834f, 0.9238795f, 0)));
    EXPECT_NEAR(top.d, 0.3826834f * 10.0f, 1e-4f);
    // Far: 100 along the look axis; near: through the eye facing back.
    const D3DXVECTOR3 beyond_far(111, 0, 5), inside(109, 0, 5), behind(9, 0, 5);
    // Plane normals point out of the frustum, so a positive distance means outside. The far plane
    // stands at x = 10 + 100 = 110, which puts x = 111 one unit out and x = 109 one unit in.
    EXPECT_NEAR(PLANE::get_distance(&planes[FRUSTUM::FAR], &beyond_far), 1.0f, 1e-4f);
    EXPECT_NEAR(PLANE::get_distance(&planes[FRUSTUM::FAR], &inside), -1.0f, 1e-4f);
    EXPECT_NEAR(PLANE::get_distance(&planes[FRUSTUM::NEAR], &behind), 1.0f, 1e-5f);

    AABB in_front, at_the_back, off_to_the_left;
    // The first box lies around the look axis 40 units ahead and the second wholly behind the eye
    // at x = 10. The third is 10 to 12 units ahead but 35 or more to the left, where the view
    // reaches only 12 * 0.552 = 6.6.
    const D3DXVECTOR3 a0(50, -1, 4), a1(52, 1, 6), b0(5, -1, 4), b1(8, 1, 6), c0(20, -1, 40), c1(22, 1, 42);
    in_front.set(&a0, &a1);
    at_the_back.set(&b0, &b1);
    off_to_the_left.set(&c0, &c1);
    EXPECT_TRUE(FRUSTUM::is_aabb_visible(cam.get_frustum(), &in_front));
    EXPECT_FALSE(FRUSTUM::is_aabb_visible(cam.get_frustum(), &at_the_back));
    EXPECT_FALSE(FRUSTUM::is_aabb_visible(cam.get_frustum(), &off_to_the_left));
}

TEST_F(CAMERA_ALONG_X, PickRaysRunThroughTheirPixels)
{
    struct CASE {
        int x, y;
        D3DXVECTOR3 camera_space;  // direction before normalising, in the camera's axes
    };
    // Half the view's width and height at depth 1. Pixel (160, 360) lies halfway from the centre
    // to the left and bottom edges, hence -tx / 2 and -ty / 2.
    const float tx = TAN_HALF_FOV * 4.0f / 3.0f, ty = TAN_HALF_FOV;
    const CASE cases[] = {
        {320, 240, {0, 0, 1}},        // the centre runs along the look axis
        {0, 0, {-tx, ty, 1}},         // top-left corner
        {640, 240, {tx, 0, 1}},       // right edge
        {320, 480, {0, -ty, 1}},      // bottom edge
        {160, 360, {-tx / 2, -ty / 2, 1}},
    };
    for (const CASE& c : cases) {
        RAY ray;
        cam.get_pick_ray(&ray, c.x, c.y, 640, 480);
        // Camera x is world -z, camera z is world +x.
        D3DXVECTOR3 want(c.camera_space.z, c.camera_space.y, -c.camera_space.x);
        D3DXVec3Normalize(&want, &want);
        EXPECT_TRUE(vec3_near(ray.origin, D3DXVECTOR3(10, 0, 5))) << c.x << ", " << c.y;
        EXPECT_TRUE(vec3_near(ray.direction, want)) << c.x << ", " << c.y;
    }
    // The edge pixels lie in the side planes of the frustum.
    RAY right_edge;
    // At x = 640 the ray lies in the right plane whatever its row, so any point along it, here 50
    // units out, has distance 0.
    cam.get_pick_ray(&right_edge, 640, 100, 640, 480);
    D3DXVECTOR3 far_point;
    right_edge.get_point(&far_point, 50.0f);
    EXPECT_NEAR(PLANE::get_distance(&cam.get_frustum()->planes[FRUSTUM::RIGHT], &far_point), 0.0f, 1e-4f);
}

TEST_F(CAMERA_ALONG_X, ScreenToWorldLiesOneUnitBeyondTheNearPlaneOnThePickRay)
{
    // d = 1.1: the view there is 2 * 1.1 * tan(22.5) = 0.91127 high and 4/3 of that wide.
    D3DXVECTOR3 centre, top_left;
    cam.screen_to_world(&centre, 320, 240, 640, 480);
    cam.screen_to_world(&top_left, 0, 0, 640, 480);
    EXPECT_TRUE(vec3_near(centre, D3DXVECTOR3(11.1f, 0, 5)));
    // The camera's left is world +z, so the left edge adds half the width to z = 5, and the top
    // edge adds half the height to y = 0.
    EXPECT_TRUE(vec3_near(top_left, D3DXVECTOR3(11.1f, 0.9112698f / 2, 5 + 1.2150264f / 2), 1e-5f));

    // The last pair lies just outside the screen, where both functions must still agree.
    const int pixels[][2] = {{0, 0}, {639, 479}, {100, 400}, {-1, 480}};
    for (const auto& p : pixels) {
        D3DXVECTOR3 on_screen;
        cam.screen_to_world(&on_screen, static_cast<float>(p[0]), static_cast<float>(p[1]), 640, 480);
        RAY ray;
        cam.get_pick_ray(&ray, p[0], p[1], 640, 480);
        const D3DXVECTOR3 offset = on_screen - ray.origin;
        D3DXVECTOR3 along;
        // The direction has unit length, so the dot product is the distance along the ray to the
        // point nearest on_screen. The two coincide only if on_screen lies on the ray.
        ray.get_point(&along, D3DXVec3Dot(&ray.direction, &offset));
        EXPECT_TRUE(vec3_near(on_screen, along, 1e-5f)) << p[0] << ", " << p[1];
    }
}

TEST(Camera, NoBackBufferSizeGivesTheCentreRatherThanNumbersFromNothing)
{
    CAMERA cam;
    cam.init(nullptr, 0, 0, 0, 0.1f, 100.0f);
    RAY ray;
    // A size of zero can't be divided by, so the pixel is ignored and the ray runs along the look
    // axis. The point below then lies at near + 1 = 1.1 on that axis.
    cam.get_pick_ray(&ray, 10, 10, 0, 0);
    EXPECT_TRUE(vec3_near(ray.direction, D3DXVECTOR3(0, 0, 1)));
    D3DXVECTOR3 p;
    cam.screen_to_world(&p, 10, 10, 0, 0);
    EXPECT_TRUE(vec3_near(p, D3DXVECTOR3(0, 0, 1.1f)));
}
