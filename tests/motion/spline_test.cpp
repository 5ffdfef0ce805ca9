// Splines: curve points and directions against hand-computed paths, arc lengths
// and the parameter at a distance, and the descriptor block with its refusals.
#include "motion/spline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "motion_fixtures.h"
#include "support/maths_expect.h"

using kt_test::vec3_near;

namespace {

using POINTS = std::vector<D3DXVECTOR3>;

// The point count comes from the vector, so it cannot disagree with the data. The table is built
// unless a test passes FALSE, which leaves distances to be found in proportion to the length.
void set(SPLINE* s, int type, const POINTS& p, BOOL with_table = TRUE)
{
    s->setup(type, static_cast<int>(p.size()), p.data(), with_table);
}

// Returns the point by value: it is copied before the local that get_point writes to goes out of
// scope.
D3DXVECTOR3 point(const SPLINE& s, float t)
{
    D3DXVECTOR3 out;
    return *s.get_point(&out, t);
}

// Evenly spaced along z: a Catmull-Rom curve through them is a straight line
// travelled at constant speed, so arc length is 10 per unit of parameter.
const POINTS STRAIGHT = {{0, 0, -10}, {0, 0, 0}, {0, 0, 10}, {0, 0, 20}, {0, 0, 30}};

// Moves 10, stands still for parameters 2 to 5, moves 10 more.
const POINTS HALT = {{0, 0, 0},  {0, 0, 0},  {0, 0, 10}, {0, 0, 10}, {0, 0, 10},
                     {0, 0, 10}, {0, 0, 10}, {0, 0, 10}, {0, 0, 20}, {0, 0, 20}};

}  // namespace

TEST(Spline, ACatmullRomPathRunsThroughItsInnerPointsAlongItsDirection)
{
    // Four points give one Catmull-Rom segment, from the second point to the third, with the outer
    // two only shaping the tangents. Here z(t) = 5t + 15t² - 10t³, so t = 0.5 gives 2.5 + 3.75 -
    // 1.25 = 5.
    SPLINE s;
    set(&s, FREE_SPLINE::CATMULL_ROM, {{0, 0, 0}, {0, 0, 0}, {0, 0, 10}, {0, 0, 10}});
    EXPECT_FLOAT_EQ(s.get_end(), 1.0f);
    EXPECT_TRUE(vec3_near(point(s, 0), D3DXVECTOR3(0, 0, 0)));
    EXPECT_TRUE(vec3_near(point(s, 1), D3DXVECTOR3(0, 0, 10)));
    EXPECT_TRUE(vec3_near(point(s, 0.5f), D3DXVECTOR3(0, 0, 5)));
    D3DXVECTOR3 d;
    EXPECT_TRUE(vec3_near(*s.get_direction(&d, 0.5f), D3DXVECTOR3(0, 0, 1)));
    // z grows all the way from 0 to 10 on this curve, so the arc length equals the straight
    // distance.
    EXPECT_NEAR(s.get_arc_length(), 10.0f, 1e-3f);
}

TEST(Spline, FourEqualBSplinePointsAreThatPointEverywhere)
{
    SPLINE s;
    const D3DXVECTOR3 p(3, -2, 7);
    set(&s, FREE_SPLINE::BSPLINE, {p, p, p, p});
    // The four B-spline weights add up to 1 at any t, even outside 0 to 1, so equal points must
    // give the same point for -2 and 4.5 as well.
    for (float t : {-2.0f, 0.0f, 0.3f, 1.0f, 4.5f}) EXPECT_TRUE(vec3_near(point(s, t), p)) << t;
    EXPECT_NEAR(s.get_arc_length(), 0.0f, 1e-3f);
}

TEST(Spline, AnyTypeButCatmullRomCurvesAsABSpline)
{
    SPLINE b, odd;
    // P1, P2 and P3 lie on an axis each, so a component shows the weight of one point. At t = 0, x
    // = 4 * 6 / 6 = 4 and y = 6 / 6 = 1, while P3 has no weight and z stays 0.
    const POINTS p = {{0, 0, 0}, {6, 0, 0}, {0, 6, 0}, {0, 0, 6}};
    set(&b, FREE_SPLINE::BSPLINE, p);
    set(&odd, 7, p);
    // The tolerance of 0 asks for the same result from both types, not merely for a similar curve.
    EXPECT_TRUE(vec3_near(point(odd, 0.4f), point(b, 0.4f), 0));
    // B-spline at t = 0: (P0 + 4 P1 + P2) / 6.
    EXPECT_TRUE(vec3_near(point(b, 0), D3DXVECTOR3(4, 1, 0)));
}

TEST(Spline, FewerThanFourPointsMakeAnEmptyCurve)
{
    // One point short of a segment. Every query must still answer: the origin as the point, +z as
    // the direction and no length.
    SPLINE s;
    set(&s, FREE_SPLINE::CATMULL_ROM, {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}});
    D3DXVECTOR3 d;
    EXPECT_TRUE(vec3_near(point(s, 0.5f), D3DXVECTOR3(0, 0, 0), 0));
    EXPECT_TRUE(vec3_near(*s.get_direction(&d, 0.5f), D3DXVECTOR3(0, 0, 1), 0));
    EXPECT_FLOAT_EQ(s.get_arc_length(), 0.0f);
    EXPECT_GT(s.get_parameter_at(0.0f), s.get_end());  // past the end at once
}

TEST(Spline, TableSegmentsGrowWithTheTurnOfThePath)
{
    // The three values fit 20 segments plus one for each 18 degrees of turn: 180 / 18 = 10 gives
    // 30, and 360 / 18 = 20 gives 40.
    EXPECT_EQ(SPLINE::get_segment_count(0.1f), 20);
    EXPECT_EQ(SPLINE::get_segment_count(180.0f), 30);
    EXPECT_EQ(SPLINE::get_segment_count(360.0f), 40);

    SPLINE straight, bend;
    set(&straight, FREE_SPLINE::CATMULL_ROM, STRAIGHT);
    // A path without a bend reports a turn of 0.1 instead of 0. That still means 20 segments, and
    // the table has one entry more than it has segments because both ends are stored.
    EXPECT_FLOAT_EQ(straight.get_total_turn(), 0.1f);
    EXPECT_EQ(straight.get_table_count(), 21);
    // From +z to +x round a corner, swinging out first: more than a quarter turn.
    set(&bend, FREE_SPLINE::CATMULL_ROM, {{0, 0, -10}, {0, 0, 0}, {0, 0, 10}, {10, 0, 10}, {20, 0, 10}});
    const float turn = bend.get_total_turn();
    EXPECT_GT(turn, 90.0f);
    EXPECT_LT(turn, 180.0f);
    EXPECT_EQ(bend.get_table_count(), SPLINE::get_segment_count(turn) + 1);
    // Just over 90 degrees means at least 20 + 90 / 18 = 25 segments, hence 26 entries or more.
    EXPECT_GT(bend.get_table_count(), 25);
}

TEST(Spline, TheParameterAtADistanceFollowsTheArcLength)
{
    SPLINE with_table, without;
    set(&with_table, FREE_SPLINE::CATMULL_ROM, STRAIGHT, TRUE);
    // A path set up or copied without a table goes in proportion to its length.
    set(&without, FREE_SPLINE::CATMULL_ROM, STRAIGHT, FALSE);
    // Makes sure the second spline really has no table, or the loop below would test the same
    // lookup twice.
    ASSERT_EQ(without.get_table_count(), 0);
    for (const SPLINE* s : {&with_table, &without}) {
        EXPECT_NEAR(s->get_parameter_at(0.0f), 0.0f, 1e-4f);
        // STRAIGHT covers 20 units over the parameters 0 to 2, so 5 units lie at 5 / 10 = 0.5.
        // With constant speed the lookup by table and the one by proportion must agree.
        EXPECT_NEAR(s->get_parameter_at(5.0f), 0.5f, 1e-3f);
        EXPECT_NEAR(s->get_parameter_at(15.0f), 1.5f, 1e-3f);
        // Reaching the full length exactly already counts as past the end: the answer is 5 - 2 =
        // 3, although the curve itself stops at parameter 2.
        EXPECT_FLOAT_EQ(s->get_parameter_at(20.0f), 3.0f);  // n - 2: past the end
        EXPECT_FLOAT_EQ(s->get_parameter_at(25.0f), 3.0f);
    }
}

TEST(Spline, WhereThePathStandsStillTheParameterStaysThere)
{
    // A segment stands still only when all four of its points are equal. In HALT the points 2 to 7
    // are equal, which makes segments 2, 3 and 4 the halt. The segments next to it still move,
    // because one of their points is at 0 or 20.
    SPLINE s;
    set(&s, FREE_SPLINE::CATMULL_ROM, HALT, FALSE);
    // Ten points make seven segments, so 70 steps over the parameters 0 to 7 are 0.1 each. The
    // setup above builds no table, which leaves its size to this call.
    s.precalc_distances(70, 20);  // an entry every 0.1 of parameter
    ASSERT_EQ(s.get_table_count(), 71);
    // Entry 35 belongs to parameter 3.5, and the entries from 20 to 50 hold practically the same
    // distance. The lookup therefore meets a run of equal values with nothing to interpolate
    // between them.
    const float* table = s.get_table();
    // In the middle of the halt, never back at the start.
    const float t = s.get_parameter_at(table[35]);
    // Any parameter from 2 to 5 is a right answer, since the point is the same for all of them.
    EXPECT_GE(t, 2.0f);
    EXPECT_LE(t, 5.0f);
}

TEST(Spline, ReverseRunsThePointsBackwardsAndKeepsTheTableSize)
{
    SPLINE s;
    set(&s, FREE_SPLINE::CATMULL_ROM, {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 3, 0}, {4, 6, 0}});
    // Both ends are taken before the reversal. Five points make two segments, so the curve runs
    // from 0 to 2.
    const D3DXVECTOR3 start = point(s, 0), end = point(s, 2);
    const int m = s.get_table_count();
    const float length = s.get_arc_length();
    s.reverse();
    EXPECT_TRUE(vec3_near(point(s, 0), end));
    EXPECT_TRUE(vec3_near(point(s, 2), start));
    // Run backwards, the curve has the same turn and the same length, so neither the table size
    // nor the total may change.
    EXPECT_EQ(s.get_table_count(), m);
    EXPECT_FLOAT_EQ(s.get_arc_length(), length);

    // Reversing a path that has no table must not give it one.
    SPLINE bare;
    set(&bare, FREE_SPLINE::CATMULL_ROM, STRAIGHT, FALSE);
    bare.reverse();
    EXPECT_EQ(bare.get_table_count(), 0);
}

TEST(Spline, ACopyBuildsItsOwnTableOnlyWhenTheSourceHadOne)
{
    SPLINE with_table, without, a, b;
    set(&with_table, FREE_SPLINE::CATMULL_ROM, HALT, TRUE);
    set(&without, FREE_SPLINE::CATMULL_ROM, HALT, FALSE);
    // The targets start out empty, so the points, the length and the presence of a table all have
    // to come from the source.
    with_table.copy_to(&a);
    without.copy_to(&b);
    EXPECT_EQ(a.get_table_count(), with_table.get_table_count());
    EXPECT_EQ(b.get_table_count(), 0);
    EXPECT_EQ(a.get_point_count(), 10);
    EXPECT_FLOAT_EQ(b.get_arc_length(), without.get_arc_length());
}

TEST(Spline, ABlockReadsBackWithOneTableEntryMore)
{
    kt_test::MOTION_FOLDER folder("spline_block");
    // The coordinates are exact both in binary and in six decimals, so the points can be compared
    // with a tolerance of 0 after the trip through text.
    SPLINE s;
    set(&s, FREE_SPLINE::CATMULL_ROM, {{0, 0, 0}, {1.5f, 0, 0}, {2, 1, -0.25f}, {3, 3, 0}, {4, 6, 8}});
    const std::string text = folder.written([&](FILE_DESC* f) { s.write(f); });
    EXPECT_EQ(text.substr(0, 29), "\n\tType=\t1\n\tCPCount=\t5\n\tContro");
    EXPECT_NE(text.find("\t1.500000\t0.000000\t0.000000   \t2.000000"), std::string::npos) << text;
    // The block stores the number of entries, not the table's distances.
    EXPECT_NE(text.find("\n\tPreCalcDistances=\t" + std::to_string(s.get_table_count())), std::string::npos);

    SPLINE back;
    FILE_DESC f;
    folder.open(&f, text);
    ASSERT_TRUE(back.read(&f));
    EXPECT_EQ(back.get_spline_type(), FREE_SPLINE::CATMULL_ROM);
    ASSERT_EQ(back.get_point_count(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(vec3_near(back.get_points()[i], s.get_points()[i], 0));
    // Reading takes the stored number as a count of segments, and a table has one entry more than
    // segments: a block written with 21 entries comes back with 22.
    EXPECT_EQ(back.get_table_count(), s.get_table_count() + 1);
    EXPECT_FLOAT_EQ(back.get_arc_length(), s.get_arc_length());
    EXPECT_EQ(folder.log_lines(), 0) << folder.log();
}

TEST(Spline, ATableCountBelowOneIsRefusedAndTheTableSizedToThePath)
{
    kt_test::MOTION_FOLDER folder("spline_no_table");
    for (const char* count : {"0", "-5"}) {
        folder.clear_log();
        SPLINE s;
        FILE_DESC f;
        // These are the points of STRAIGHT as text, so the fallback table must have 20 segments
        // and 21 entries, and distance 5 must lie at 0.5.
        folder.open(&f, std::string("Type= 1 CPCount= 5 Controlpoints= 0 0 -10 0 0 0 0 0 10 0 0 20 0 0 30 "
                                    "PreCalcDistances= ") +
                            count);
        // A count below one costs a log line but not the path: the read still succeeds.
        EXPECT_TRUE(s.read(&f));
        EXPECT_EQ(s.get_table_count(), 21) << count;
        EXPECT_NEAR(s.get_parameter_at(5.0f), 0.5f, 1e-3f);
        EXPECT_EQ(folder.log_lines(), 1) << folder.log();
        EXPECT_NE(folder.log().find("PreCalcDistances="), std::string::npos) << folder.log();
    }
}

TEST(Spline, ABrokenBlockLeavesThePathEmptyWithOneLogLine)
{
    kt_test::MOTION_FOLDER folder("spline_broken");
    // Exactly four points. The case that announces five therefore meets the next keyword where the
    // fifth point should begin.
    const std::string points = " Controlpoints= 0 0 0 0 0 0 0 0 10 0 0 10";
    // Each case breaks one item and leaves the others valid, so the log line can be held to that
    // item alone.
    struct CASE {
        std::string text;
        const char* item;  // named in the log line
    } cases[] = {
        {"Type= 1 CPCount= -1" + points + " PreCalcDistances= 2", "CPCount="},
        {"Type= 1 CPCount= 20000" + points + " PreCalcDistances= 2", "CPCount="},
        {"Type= 1 CPCount= 5" + points + " PreCalcDistances= 2", "Controlpoints="},
        {"Type= 1 CPCount= 4 Controlpoints= 0 0 0 0 0 0 0 zero 10 0 0 10 PreCalcDistances= 2", "Controlpoints="},
        {"Type= 1 CPCount= 4" + points + " PreCalcDistances= 2000000", "PreCalcDistances="},
        {"Type= 1 CPCount= 4" + points + " PreCalcDistances= 2000000000", "PreCalcDistances="},
        {"Type= 1 CPCount= 4" + points, "PreCalcDistances="},
        {"Type= one CPCount= 4" + points + " PreCalcDistances= 2", "Type="},
    };
    for (const CASE& c : cases) {
        folder.clear_log();
        SPLINE s;
        FILE_DESC f;
        folder.open(&f, c.text);
        EXPECT_FALSE(s.read(&f)) << c.text;
        // A failed read must leave nothing half filled, even when the points were read before the
        // table count was refused.
        EXPECT_EQ(s.get_point_count(), 0) << c.text;
        EXPECT_EQ(s.get_table_count(), 0) << c.text;
        EXPECT_EQ(folder.log_lines(), 1) << folder.log();
        // The item is searched with its quotes, so a keyword that merely appears elsewhere in the
        // log does not count.
        EXPECT_NE(folder.log().find(std::string("\"") + c.item + "\""), std::string::npos) << folder.log();
    }
}
