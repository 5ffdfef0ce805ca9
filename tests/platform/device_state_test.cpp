// The attenuation a device without a range cut-off sends for lights whose range
// or terms give no sensible fit: their own terms, and never an overflow.
#include "platform/device_state.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

using namespace platform;

TEST(RANGE_ATTENUATION, lights_without_a_usable_range_or_constant_keep_their_own_finite_terms)
{
    struct {
        const char* what;
        float range, a0, a1, a2;
        ATTENUATION want;
    } cases[] = {
        {"range 0", 0, 1, 0, 0, {1, 0, 0}},
        {"negative range", -5, 1, 0.5f, 0, {1, 0.5f, 0}},
        {"range not a number", NAN, 1, 0, 0.25f, {1, 0, 0.25f}},
        {"infinite range", INFINITY, 1, 0, 0, {1, 0, 0}},
        {"the largest range", FLT_MAX, 1, 0, 0, {1, 0, 0}},
        {"infinite strength at the light", 10, 0, 1, 0, {0, 1, 0}},
        {"a negative constant", 10, -1, 0, 0, {-1, 0, 0}},
        {"a tiny range", 1e-30f, 1, 0, 0, {1, 0, FLT_MAX}},
    };
    for (const auto& c : cases) {
        DEVICE_LIGHT l{};
        l.type = LIGHT_POINT;
        l.range = c.range;
        l.attenuation0 = c.a0;
        l.attenuation1 = c.a1;
        l.attenuation2 = c.a2;
        const ATTENUATION a = attenuation_within_range(l);
        EXPECT_EQ(a.constant, c.want.constant) << c.what;
        EXPECT_EQ(a.linear, c.want.linear) << c.what;
        EXPECT_EQ(a.quadratic, c.want.quadratic) << c.what;
    }
}
