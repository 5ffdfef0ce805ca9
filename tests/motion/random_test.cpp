/*
 * Checks the shared Mersenne Twister and the float draws built on it. Each random_float call takes
 * one word from the generator, and random_float_from_word scales that word linearly onto the
 * range. The generator is a singleton whose state carries over between tests, so a test that
 * depends on particular words seeds it first.
 */
#include <gtest/gtest.h>

#include "motion/random.h"

TEST(Random, IsTheStandardMersenneTwister)
{
    MERSENNE_TWISTER* mt = MERSENNE_TWISTER::get_instance();
    mt->seed(5489);
    DWORD word = 0;
    for (int i = 0; i < 10000; ++i) word = mt->generate();
    EXPECT_EQ(word, 4123659995u);  // the published 10000th word for the default seed
    mt->seed(5489);
    EXPECT_EQ(mt->generate(), 3499211612u);
}

TEST(Random, EachDrawScalesTheGeneratorsNextWord)
{
    MERSENNE_TWISTER* mt = MERSENNE_TWISTER::get_instance();
    mt->seed(5489);
    DWORD words[700];  // past one refill of the state
    for (DWORD& w : words) w = mt->generate();
    mt->seed(5489);
    for (int i = 0; i < 700; ++i) ASSERT_EQ(random_float(-1, 3), random_float_from_word(words[i], -1, 3)) << i;
}

TEST(Random, SeedingRepeatsTheSequence)
{
    MERSENNE_TWISTER::get_instance()->seed(1234);
    float first[8];
    for (float& f : first) f = random_float(-3, 3);
    MERSENNE_TWISTER::get_instance()->seed(1234);
    for (float f : first) EXPECT_EQ(random_float(-3, 3), f);
}

TEST(Random, WordsScaleOntoTheRangeWithBothEndsIncluded)
{
    EXPECT_EQ(random_float_from_word(0, 2, 6), 2.0f);
    EXPECT_EQ(random_float_from_word(0x80000000u, 2, 6), 4.0f);
    EXPECT_EQ(random_float_from_word(0xFFFFFFFFu, 0, 1), 1.0f);  // rounds up to 1 in single precision
    EXPECT_EQ(random_float_from_word(0xFFFFFFFFu, 2, 6), 6.0f);
    // A quarter of the way from 10 to 2 is 10 - 2 = 8.
    EXPECT_EQ(random_float_from_word(0x40000000u, 10, 2), 8.0f);  // min above max runs downwards
    EXPECT_EQ(random_float(7.5f, 7.5f), 7.5f);
}

TEST(Random, DrawsStayInRangeAndSpreadOverIt)
{
    MERSENNE_TWISTER::get_instance()->seed(42);
    float lo = 1, hi = 0;
    double sum = 0;
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        const float f = random_float(5, 1);
        ASSERT_GE(f, 1.0f);
        ASSERT_LE(f, 5.0f);
        lo = i == 0 || f < lo ? f : lo;
        hi = i == 0 || f > hi ? f : hi;
        sum += f;
    }
    EXPECT_LT(lo, 1.01f);
    EXPECT_GT(hi, 4.99f);
    // The mean of 20000 even draws over a width of 4 scatters by about 0.008, so 0.05 leaves ample
    // room.
    EXPECT_NEAR(sum / n, 3.0, 0.05);
}
