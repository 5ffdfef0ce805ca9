/*
 * Compares vectors, matrices and quaternions component by component against an absolute tolerance
 * and returns a gtest AssertionResult, so a failed EXPECT_TRUE prints the values. Matrices and
 * quaternions are viewed as flat float arrays and go through one shared loop, while vectors are
 * compared directly.
 */
#pragma once
// Near-equality checks for the maths types, with the tolerance in the message.
#include <gtest/gtest.h>

#include "platform/d3dx_types.h"

namespace kt_test {

inline ::testing::AssertionResult vec3_near(const D3DXVECTOR3& got, const D3DXVECTOR3& want, float eps = 1e-5f)
{
    const float dx = got.x - want.x, dy = got.y - want.y, dz = got.z - want.z;
    // Each difference is tested from both sides instead of with an absolute value. A NaN component
    // makes its comparison false, so it ends as a failure.
    if (dx <= eps && -dx <= eps && dy <= eps && -dy <= eps && dz <= eps && -dz <= eps) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << got.x << ", " << got.y << ", " << got.z << ") is not within "
                                         << eps << " of (" << want.x << ", " << want.y << ", " << want.z << ")";
}

inline ::testing::AssertionResult floats_near(const float* got, const float* want, int n, float eps)
{
    for (int i = 0; i < n; ++i) {
        const float d = got[i] - want[i];
        // A difference equal to eps still passes. The first element outside ends the loop, so the
        // message names that one alone.
        if (d > eps || -d > eps) {
            return ::testing::AssertionFailure() << "element " << i << " is " << got[i] << ", wanted " << want[i]
                                                 << " within " << eps;
        }
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult matrix_near(const D3DXMATRIX& got, const D3DXMATRIX& want, float eps = 1e-5f)
{
    // Reads the sixteen floats as one run, row by row: element 13 in a message is m[3][1].
    return floats_near(&got.m[0][0], &want.m[0][0], 16, eps);
}

// q and -q are the same rotation.
inline ::testing::AssertionResult rotation_near(const D3DXQUATERNION& got, const D3DXQUATERNION& want, float eps = 1e-5f)
{
    const float plus[4] = {want.x, want.y, want.z, want.w};
    const float minus[4] = {-want.x, -want.y, -want.z, -want.w};
    const float g[4] = {got.x, got.y, got.z, got.w};
    // One sign must fit all four components; a mixture of the two fails.
    if (floats_near(g, plus, 4, eps) || floats_near(g, minus, 4, eps)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << got.x << ", " << got.y << ", " << got.z << ", " << got.w
                                         << ") is not +-(" << want.x << ", " << want.y << ", " << want.z << ", "
                                         << want.w << ")";
}

}  // namespace kt_test
