/*
 * Drives the walking camera mover with held keys, mouse turns and placed cameras, and compares the
 * resulting positions and angles with values worked out by hand. Key state and angles live in the
 * mover; a step hands it the camera and a frame time, and the camera's axes are then refreshed
 * before the position is read. The angle tests run both ways, from the mover to the camera and
 * from a placed camera back to the mover.
 */
#include "graphics/camera_mover.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include "graphics/camera.h"
#include "support/maths_expect.h"

using kt_test::vec3_near;

namespace {

using WALK = CAMERA_MOVE_WALK;

// A camera at the origin looking along +z with a walk mover that holds `keys`.
struct WALKER {
    CAMERA cam;
    WALK mover;
    explicit WALKER(std::initializer_list<int> keys)
    {
        // Keys are pressed once here and not released, so they act on each later step of the same
        // walker.
        cam.init(&mover, 0, 0, 0, 0.1f, 100.0f);
        for (int k : keys) mover.key_down(k);
    }
    D3DXVECTOR3 step(float frame_time)
    {
        mover.walk(&cam, frame_time);
        cam.update_axes();
        return cam.get_position();
    }
};

}  // namespace

TEST(CameraMoveWalk, KeysMoveAlongTheAxesAtTheirSpeed)
{
    const float s = WALK::DEFAULT_SPEED * 0.5f;  // half a second
    struct CASE {
        std::initializer_list<int> keys;
        D3DXVECTOR3 want;
    };
    const CASE cases[] = {
        {{WALK::KEY_UP}, {0, 0, s}},
        {{WALK::KEY_DOWN}, {0, 0, -s}},
        {{WALK::KEY_RIGHT}, {s, 0, 0}},
        {{WALK::KEY_LEFT}, {-s, 0, 0}},
        {{WALK::KEY_PAGE_UP}, {0, s, 0}},
        {{WALK::KEY_PAGE_DOWN}, {0, -s, 0}},
        {{WALK::KEY_UP, WALK::KEY_SHIFT}, {0, 0, 10 * s}},
        {{WALK::KEY_UP, WALK::KEY_DOWN}, {0, 0, 0}},
        {{WALK::KEY_LEFT, WALK::KEY_RIGHT, WALK::KEY_PAGE_UP, WALK::KEY_PAGE_DOWN}, {0, 0, 0}},
        {{WALK::KEY_UP, WALK::KEY_RIGHT}, {s, 0, s}},
    };
    for (const CASE& c : cases) {
        WALKER w(c.keys);
        EXPECT_TRUE(vec3_near(w.step(0.5f), c.want, 1e-5f)) << "case " << (&c - cases);
    }
}

TEST(CameraMoveWalk, ForwardStaysLevelWhileLookingDown)
{
    WALKER w({WALK::KEY_UP});
    w.mover.set_angles(45.0f, 90.0f);
    w.step(0.0f);  // take up the angles
    EXPECT_TRUE(vec3_near(*w.cam.get_look(), D3DXVECTOR3(0.7071068f, -0.7071068f, 0), 1e-5f));
    // The look axis points 45 degrees down, yet one second moves the full DEFAULT_SPEED along x:
    // the height stays 0 and the pitch doesn't shorten the step.
    const D3DXVECTOR3 p = w.step(1.0f);
    EXPECT_TRUE(vec3_near(p, D3DXVECTOR3(WALK::DEFAULT_SPEED, 0, 0), 1e-4f));
}

TEST(CameraMoveWalk, PitchStopsAtItsLimits)
{
    struct CASE {
        int dy;
        float want;
    };
    // The turn is 10 degrees per unit of mouse travel and second: 30 * 0.01 * 10 = 3, while 100000
    // would give 10000 and stops at 60.
    const CASE cases[] = {{100000, 60.0f}, {-100000, -60.0f}, {30, 3.0f}, {-30, -3.0f}};
    for (const CASE& c : cases) {
        WALK mover;
        mover.turn(5, c.dy, 0.01f);
        EXPECT_EQ(mover.get_pitch(), c.want) << c.dy;
        EXPECT_FLOAT_EQ(mover.get_yaw(), 0.5f);
    }
    WALK steep;
    steep.set_pitch_limits(-89.0f, 89.0f);
    steep.turn(0, 100000, 1.0f);
    EXPECT_EQ(steep.get_pitch(), 89.0f);
}

TEST(CameraMoveWalk, AnglesAreTakenFromThePlacedCamera)
{
    struct CASE {
        D3DXVECTOR3 look;
        float yaw, pitch;
    };
    const CASE cases[] = {
        {{0, 0, 1}, 0, 0},
        {{-1, 0, 0}, -90, 0},
        {{1, 0, 0}, 90, 0},
        {{0, 0, -1}, 180, 0},
        {{0, -1, 1}, 0, 45},   // looking down is positive
        {{1, 1, 0}, 90, -45},  // looking up negative
    };
    for (const CASE& c : cases) {
        CAMERA cam;
        WALK mover;
        D3DXVECTOR3 eye(3, 4, 5), at = eye + c.look, up(0, 1, 0), fwd;
        D3DXVec3Normalize(&fwd, &c.look);
        D3DXVECTOR3 right;
        // Up cross forward gives right in this left-handed space. No case looks straight up or
        // down, where this product would be zero.
        D3DXVec3Cross(&right, &up, &fwd);
        D3DXVec3Normalize(&right, &right);
        D3DXVECTOR3 true_up;
        D3DXVec3Cross(&true_up, &fwd, &right);
        D3DXMATRIX placement;
        D3DXMatrixIdentity(&placement);
        const D3DXVECTOR3 rows[3] = {right, true_up, fwd};
        for (int r = 0; r < 3; ++r) {
            placement.m[r][0] = rows[r].x;
            placement.m[r][1] = rows[r].y;
            placement.m[r][2] = rows[r].z;
        }
        placement._41 = at.x - c.look.x;
        placement._42 = at.y - c.look.y;
        placement._43 = at.z - c.look.z;
        cam.init(&mover, 0, 0, 0, 0.1f, 100.0f);
        // The mover handed over in init receives its angles from this placement; nothing else
        // passes them to it.
        cam.set_matrix(&placement);
        EXPECT_NEAR(mover.get_yaw(), c.yaw, 1e-3f) << "case " << (&c - cases);
        EXPECT_NEAR(mover.get_pitch(), c.pitch, 1e-3f) << "case " << (&c - cases);
    }
}

TEST(CameraMoveWalk, AStepKeepsTheAnglesItWasGiven)
{
    // With no keys held the step only turns the camera, and a second mover then reads the angles
    // back from it.
    WALKER w({});
    w.mover.set_angles(20.0f, 30.0f);
    w.step(0.1f);
    WALK fresh;
    fresh.take_angles(&w.cam);
    EXPECT_NEAR(fresh.get_pitch(), 20.0f, 1e-3f);
    EXPECT_NEAR(fresh.get_yaw(), 30.0f, 1e-3f);
}

TEST(CameraMoveWalk, KeyCodesOutsideTheTableAreIgnored)
{
    WALK mover;
    for (int k : {-1, 256, 100000}) {
        mover.key_down(k);
        mover.key_up(k);
    }
    mover.key_down(0x41);
    EXPECT_EQ(mover.get_keys()[0x41], 1);
    mover.key_up(0x41);
    EXPECT_EQ(mover.get_keys()[0x41], 0);
}
