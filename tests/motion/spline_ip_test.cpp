// The flight-path interpolator on a hand-moved game clock: speeds and blends
// between pivots, the end of the path, the nose along the path, moving and
// copying paths, pivot callbacks, and its descriptor block.
#include "motion/spline_ip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "motion/math_helpers.h"
#include "motion_fixtures.h"
#include "support/maths_expect.h"

using namespace POS_INTERPOLATOR;
using kt_test::matrix_near;
using kt_test::vec3_near;

namespace {

using POINTS = std::vector<D3DXVECTOR3>;

// A pivot in plain numbers. The defaults let a test write {0, 10} for a pivot at the start with
// speed 10, no turn and a linear blend. The blend shapes the stretch from this pivot to the next
// one.
struct PIVOT_SPEC {
    float parameter;
    float speed;
    float yaw_degrees = 0.0f;
    int blend = SPLINE_IP::BLEND_LIN;
};

// Straight along z, 10 units per unit of parameter from z = 0 (t in [0, n - 3]).
POINTS straight(int n)
{
    POINTS p;
    // The first and last points only shape the curve, which runs between the inner ones. So
    // straight(7) has points from z = -10 to 50, but its path goes from z = 0 at t = 0 to z = 40
    // at t = 4.
    for (int i = 0; i < n; ++i) p.emplace_back(0.0f, 0.0f, 10.0f * static_cast<float>(i - 1));
    return p;
}

D3DXQUATERNION yaw(float degrees)
{
    D3DXQUATERNION q;
    const D3DXVECTOR3 up(0, 1, 0);
    // D3DX returns the pointer it was given, so the dereference copies q out before the local goes
    // away.
    return *D3DXQuaternionRotationAxis(&q, &up, deg_to_rad(degrees));
}

// Builds a path without a descriptor: first the spline, then the pivots, then the nose setting.
// The caller owns the result, which has not been reset yet.
std::unique_ptr<SPLINE_IP> make_ip(const POINTS& points, const std::vector<PIVOT_SPEC>& pivots, BOOL nose = FALSE)
{
    auto ip = std::make_unique<SPLINE_IP>();
    ip->get_spline()->setup(FREE_SPLINE::CATMULL_ROM, static_cast<int>(points.size()), points.data(), TRUE);
    // The pivots must exist before the loop fills them in through the pointers that at() gives.
    ip->get_pivots()->resize(static_cast<int>(pivots.size()));
    for (size_t i = 0; i < pivots.size(); ++i) {
        SPLINE_IP::PIVOT* p = ip->get_pivots()->at(static_cast<int>(i));
        p->parameter = pivots[i].parameter;
        p->speed = pivots[i].speed;
        p->orientation = yaw(pivots[i].yaw_degrees);
        p->blend = pivots[i].blend;
    }
    ip->set_nose(nose);
    return ip;
}

D3DXVECTOR3 position(const D3DXMATRIX& m) { return D3DXVECTOR3(m._41, m._42, m._43); }
// Row i is where the matrix sends local axis i, so row 2 is the direction of the nose.
D3DXVECTOR3 row(const D3DXMATRIX& m, int i) { return D3DXVECTOR3(m.m[i][0], m.m[i][1], m.m[i][2]); }

// Unit rows at right angles, right-handed as the engine's rotations are.
::testing::AssertionResult is_rotation(const D3DXMATRIX& m)
{
    const D3DXVECTOR3 x = row(m, 0), y = row(m, 1), z = row(m, 2);
    D3DXVECTOR3 c;
    D3DXVec3Cross(&c, &x, &y);
    // The last check compares x cross y with z. A mirrored frame also has unit rows at right
    // angles, but gives -1 there and fails.
    const float checks[] = {D3DXVec3Length(&x) - 1, D3DXVec3Length(&y) - 1, D3DXVec3Length(&z) - 1,
                            D3DXVec3Dot(&x, &y), D3DXVec3Dot(&y, &z), D3DXVec3Dot(&c, &z) - 1};
    for (float e : checks) {
        // Written as a negated "less than" so that NaN, for which each comparison is false, counts
        // as a failure too.
        if (!(std::fabs(e) < 1e-4f)) {
            return ::testing::AssertionFailure() << "rows " << x.x << " " << x.y << " " << x.z << " / " << y.x << " "
                                                 << y.y << " " << y.z << " / " << z.x << " " << z.y << " " << z.z;
        }
    }
    return ::testing::AssertionSuccess();
}

// The turn of a placement without its position.
D3DXMATRIX turn_of(D3DXMATRIX m)
{
    m._41 = m._42 = m._43 = 0.0f;
    return m;
}

D3DXMATRIX rotation_of(const D3DXQUATERNION& q)
{
    D3DXMATRIX m;
    return *D3DXMatrixRotationQuaternion(&m, &q);
}

// A placement that no path here reaches, so a matrix that an update left alone can be told from
// one it wrote.
D3DXMATRIX junk()
{
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, 99, 99, 99);
    return m;
}

}  // namespace

TEST(SplineIp, OnePivotOfSpeedTenTravelsTenUnitsPerSecondOfItsClock)
{
    kt_test::GAME_CLOCK clock;
    clock.settle(0.1);
    // At speed 10 a frame of 0.1 s covers 1 unit, so ten frames make 10. A real-time path goes on
    // while the game is paused; a path on game time stays at 0.
    struct CASE {
        const char* label;
        BOOL game_paused;
        BOOL real_time;
        float distance;  // after ten frames of 0.1 s
    } cases[] = {
        {"game time", FALSE, FALSE, 10.0f},
        {"paused game", TRUE, FALSE, 0.0f},
        {"real-time path, paused game", TRUE, TRUE, 10.0f},
        {"real-time path, running game", FALSE, TRUE, 10.0f},
    };
    for (const CASE& c : cases) {
        auto ip = make_ip(straight(7), {{0, 10, 30}});
        ip->set_real_time(c.real_time);
        D3DXMATRIX m = junk();
        // Puts the cursor at the start while the clock still runs; the pause of the case begins
        // after it.
        ip->reset(&m);
        clock.pause(c.game_paused);
        for (int i = 0; i < 10; ++i) {
            m = junk();  // re-placed every frame, paused or not
            EXPECT_FALSE(ip->update(&m)) << c.label;
        }
        // The renderer's timer is shared, so it is released before the checks and the next case.
        clock.pause(FALSE);
        EXPECT_NEAR(ip->get_cursor()->distance, c.distance, 1e-3f) << c.label;
        // Each frame places the object where the cursor stood when the frame began.
        EXPECT_TRUE(vec3_near(position(m), D3DXVECTOR3(0, 0, c.distance * 0.9f), 1e-3f)) << c.label;
        // The single pivot has no partner to blend with, so its yaw of 30 degrees holds along the
        // whole path.
        EXPECT_TRUE(matrix_near(turn_of(m),
                                rotation_of(yaw(30)), 1e-5f))
            << c.label;
    }
}

TEST(SplineIp, SetPausedHoldsThePathAndResetLetsItGoAgain)
{
    kt_test::GAME_CLOCK clock;
    clock.settle(0.1);
    auto ip = make_ip(straight(7), {{0, 10}});
    D3DXMATRIX m;
    ip->reset(&m);
    ip->update(&m);
    ip->set_paused(TRUE);
    // A path paused by itself does not write the matrix at all, so the junk placement survives.
    // That differs from a paused game, where the object is placed again each frame.
    m = junk();
    for (int i = 0; i < 5; ++i) ip->update(&m);
    EXPECT_TRUE(matrix_near(m, junk(), 0));
    // The one update before the pause covered 10 * 0.1 = 1 unit, and the five after it added
    // nothing.
    EXPECT_NEAR(ip->get_cursor()->distance, 1.0f, 1e-4f);
    // Reset does two things here: it clears the pause and writes the start placement into m.
    ip->reset(&m);
    EXPECT_FALSE(ip->is_paused());
    EXPECT_TRUE(vec3_near(position(m), D3DXVECTOR3(0, 0, 0)));
}

TEST(SplineIp, TheSpeedBetweenTwoPivotsIsLinearWhateverTheBlend)
{
    kt_test::GAME_CLOCK clock;
    clock.settle(0.1);
    for (int blend = 0; blend <= 4; ++blend) {
        // The second pivot lies at parameter 1, which is 10 units along the path. Its speed is 10
        // against 0 at the start, so the speed at any point between equals the distance covered.
        auto ip = make_ip(straight(6), {{0, 0, 0, blend}, {1, 10, 90}});
        D3DXMATRIX m;
        // A cursor of the test's own is set on a distance by hand, which examines one exact point
        // without flying there. It needs its owner, for the path, and its output matrix before
        // step() is called.
        SPLINE_IP::CURSOR half_way;
        half_way.owner = ip.get();
        half_way.out = &m;
        half_way.distance = 5.0f;  // parameter 0.5
        half_way.step();
        EXPECT_NEAR(half_way.speed, 5.0f, 1e-3f) << SPLINE_IP::get_blend_name(blend);

        // The orientation is eased by the blend: at w = 0.4 a turn of 90 * shape(0.4).
        SPLINE_IP::CURSOR c;
        c.owner = ip.get();
        c.out = &m;
        // 4 units are parameter 0.4, so the linear weight between the pivots is 0.4 before the
        // blend shapes it.
        c.distance = 4.0f;
        c.step();
        const float angle = 90.0f * SPLINE_IP::shape_blend(blend, 0.4f);
        EXPECT_TRUE(matrix_near(turn_of(m),
                                rotation_of(yaw(angle)), 1e-3f))
            << SPLINE_IP::get_blend_name(blend);
    }
}

TEST(SplineIp, BlendShapesAndTheirWords)
{
    // 0.588 is sin(36 degrees) and 0.412 is 1 - cos(54 degrees): the shape uses the sine at the
    // earlier sample and the cosine at the later one, so it does not rise steadily.
    EXPECT_NEAR(SPLINE_IP::shape_blend(SPLINE_IP::BLEND_SINCOS, 0.4f), 0.588f, 1e-3f);
    EXPECT_NEAR(SPLINE_IP::shape_blend(SPLINE_IP::BLEND_SINCOS, 0.6f), 0.412f, 1e-3f);
    // Whatever the blend, the weight starts at 0 and ends at 1, so the orientation meets both
    // pivots.
    for (int blend = 0; blend <= 4; ++blend) {
        EXPECT_NEAR(SPLINE_IP::shape_blend(blend, 0.0f), 0.0f, 1e-6f) << blend;
        EXPECT_NEAR(SPLINE_IP::shape_blend(blend, 1.0f), 1.0f, 1e-6f) << blend;
    }
    // Case does not matter, and an unknown word falls back to linear, as does an unknown number on
    // the way back to a name.
    struct CASE {
        const char* word;
        int blend;
    } words[] = {{"sin", 1}, {"COS", 2}, {"CosSin", 3}, {"sincos", 4}, {"Lin", 0}, {"wobble", 0}};
    for (const CASE& c : words) EXPECT_EQ(SPLINE_IP::parse_blend(c.word), c.blend) << c.word;
    EXPECT_STREQ(SPLINE_IP::get_blend_name(3), "CosSin");
    EXPECT_STREQ(SPLINE_IP::get_blend_name(7), "Lin");
}

TEST(SplineIp, ChangeSpeedNeverGoesBelowZero)
{
    auto ip = make_ip(straight(6), {{0, 20}, {1, 150}});
    // The change is added to each pivot on its own: 20 - 100 stops at 0, while 150 - 100 leaves
    // 50. A rotation's speeds, by contrast, may be negative.
    ip->change_speed(-100);
    EXPECT_FLOAT_EQ(ip->get_pivots()->at(0)->speed, 0.0f);
    EXPECT_FLOAT_EQ(ip->get_pivots()->at(1)->speed, 50.0f);
}

TEST(SplineIp, PastTheEndItReportsFinishedAndStartsOverStillReportingIt)
{
    kt_test::GAME_CLOCK clock;
    clock.settle(0.1);
    // The updates place the object at 0, 6, 12 and 18. The fifth finds the cursor at 24, beyond
    // the 20 units, and reports the end without placing anything.
    auto ip = make_ip(straight(5), {{0, 60}});  // 20 units long, 6 units a frame
    D3DXMATRIX m;
    ip->reset(&m);
    std::vector<int> finished;
    std::vector<float> z;
    for (int i = 0; i < 6; ++i) {
        finished.push_back(ip->update(&m));
        z.push_back(m._43);
    }
    EXPECT_EQ(finished, (std::vector<int>{0, 0, 0, 0, 1, 1}));
    // The frame past the end leaves the object where it was; the next one is at the start.
    EXPECT_NEAR(z[3], 18.0f, 1e-3f);
    EXPECT_NEAR(z[4], 18.0f, 1e-3f);
    EXPECT_NEAR(z[5], 0.0f, 1e-3f);
    // The finished state outlives the restart of the path; reset clears it, so the next update
    // reports FALSE again.
    ip->reset(&m);
    EXPECT_FALSE(ip->update(&m));
}

TEST(SplineIp, ReverseFlipsThePivotsAndTheirParameters)
{
    // The path is 4 long in parameter, so a pivot at p moves to 4 - p and the order turns round.
    // The pivot at 2.5 with speed 8 comes first at 1.5, and the one at 1 follows at 3.
    auto ip = make_ip(straight(7), {{1, 5}, {2.5f, 8}});
    ip->reverse();
    ASSERT_EQ(ip->get_pivots()->get_count(), 2);
    EXPECT_FLOAT_EQ(ip->get_pivots()->at(0)->parameter, 1.5f);
    EXPECT_FLOAT_EQ(ip->get_pivots()->at(0)->speed, 8.0f);
    EXPECT_FLOAT_EQ(ip->get_pivots()->at(1)->parameter, 3.0f);
    EXPECT_FLOAT_EQ(ip->get_pivots()->at(1)->speed, 5.0f);
    D3DXVECTOR3 start;
    EXPECT_TRUE(vec3_near(*ip->get_spline()->get_point(&start, 0), D3DXVECTOR3(0, 0, 40)));
}

TEST(SplineIp, TheNoseFollowsThePathAndStaysARotationAlongTheUpAxis)
{
    // The two vertical paths are the special cases: their direction lies along the up axis, so a
    // side axis cannot be had by crossing the two.
    struct CASE {
        const char* label;
        POINTS points;
        D3DXVECTOR3 z;  // the nose after reset
    } cases[] = {
        {"forward", straight(4), {0, 0, 1}},
        {"sideways", {{-10, 0, 0}, {0, 0, 0}, {10, 0, 0}, {20, 0, 0}}, {1, 0, 0}},
        {"straight up", {{0, -10, 0}, {0, 0, 0}, {0, 10, 0}, {0, 20, 0}}, {0, 1, 0}},
        {"straight down", {{0, 10, 0}, {0, 0, 0}, {0, -10, 0}, {0, -20, 0}}, {0, -1, 0}},
    };
    for (const CASE& c : cases) {
        auto ip = make_ip(c.points, {{0, 10}}, TRUE);
        D3DXMATRIX m;
        ip->reset(&m);
        // Checked apart from the nose, because the z row alone could be right while the other two
        // are skewed or mirrored.
        EXPECT_TRUE(is_rotation(m)) << c.label;
        EXPECT_TRUE(vec3_near(row(m, 2), c.z, 1e-4f)) << c.label;
        EXPECT_TRUE(vec3_near(position(m), D3DXVECTOR3(0, 0, 0), 1e-4f)) << c.label;
    }
    // Coincident points have no direction: the pivot's own orientation stays.
    const D3DXVECTOR3 p(1, 2, 3);
    // With all four points equal the path has no length, yet reset must still place the object at
    // that point.
    auto ip = make_ip({p, p, p, p}, {{0, 10, 45}}, TRUE);
    D3DXMATRIX m;
    ip->reset(&m);
    D3DXMATRIX want = rotation_of(yaw(45));
    want._41 = 1, want._42 = 2, want._43 = 3;
    EXPECT_TRUE(matrix_near(m, want, 1e-4f));
}

TEST(SplineIp, PlaceAtPutsTheStartFrameOnTheMatrix)
{
    // The path starts at its second point, (5,1,2), with a yaw of 30 degrees. Neither matches the
    // target, so both position and turn have to be carried over.
    auto ip = make_ip({{0, 0, 0}, {5, 1, 2}, {5, 1, 12}, {8, 1, 20}, {9, 2, 30}}, {{0, 10, 30}, {1.5f, 10, -20}});
    D3DXMATRIX target;
    D3DXMatrixRotationYawPitchRoll(&target, 1.0f, 0.2f, -0.3f);
    target._41 = -4, target._42 = 7, target._43 = 100;
    ip->place_at(&target);
    D3DXMATRIX m;
    ip->reset(&m);
    EXPECT_TRUE(matrix_near(m, target, 1e-4f));
}

TEST(SplineIp, ACloneFliesTheSamePathOnItsOwn)
{
    kt_test::GAME_CLOCK clock;
    clock.settle(0.1);
    // The end points are doubled so that the curve itself begins at the first place and ends at
    // the last; otherwise the outermost points would only shape it.
    auto ip = make_ip({{0, 0, 0}, {0, 0, 0}, {10, 0, 10}, {20, 5, 10}, {30, 5, 30}, {30, 5, 30}},
                      {{0, 30, 0, SPLINE_IP::BLEND_SIN}, {2, 10, 60}}, TRUE);
    // Paused before the copy is made, so the check below can show that a clone does not inherit
    // the pause.
    ip->set_paused(TRUE);
    std::unique_ptr<POS_IP_BASE> copy(ip->clone());
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->get_type(), KIND_SPLINE_IP);
    SPLINE_IP* clone = static_cast<SPLINE_IP*>(copy.get());
    EXPECT_FALSE(clone->is_paused());
    EXPECT_TRUE(clone->get_nose());
    EXPECT_EQ(clone->get_spline()->get_table_count(), ip->get_spline()->get_table_count());
    ip->set_paused(FALSE);
    D3DXMATRIX a, b;
    ip->reset(&a);
    clone->reset(&b);
    for (int i = 0; i < 15; ++i) {
        ip->update(&a);
        clone->update(&b);
        // With a tolerance of 0, both must follow the same distances and do the same arithmetic,
        // down to the last bit.
        EXPECT_TRUE(matrix_near(a, b, 0)) << i;
    }
    // Destroys the original. A clone that still pointed to its spline, pivots or cursor would now
    // read freed memory in the next update.
    ip.reset();  // the clone keeps nothing of the original
    EXPECT_FALSE(clone->update(&b));
}

namespace {

// Writes its name into a shared list when its pivot is reached, then may run an action. It owns
// neither the name nor the list, so both must outlive it.
class RECORDING_CALLBACK : public SPLINE_IP::PIVOT_CALLBACK {
public:
    RECORDING_CALLBACK(const char* name, int pivot, std::vector<std::string>* calls) : name_(name), calls_(calls)
    {
        // This member belongs to the base class, so it is set in the body and cannot stand in the
        // initialiser list.
        pivot_index = pivot;
    }
    void on_pivot() override
    {
        // The name goes in before the action runs, so a callback that removes itself is still
        // recorded.
        calls_->push_back(name_);
        if (action) action();
    }
    std::function<void()> action;

private:
    const char* name_;
    std::vector<std::string>* calls_;
};

// Steps a path with pivots at 0, 1 and 2 (a unit of parameter every ten frames) for 25 frames.
void fly_past_pivots(SPLINE_IP* ip)
{
    D3DXMATRIX m;
    ip->reset(&m);
    // At 1 unit a frame 25 frames reach parameter 2.5, past the pivots at 1 and 2 but well short
    // of the end at 5. No callback can be heard twice through a restart.
    for (int i = 0; i < 25; ++i) ip->update(&m);
}

}  // namespace

TEST(SplineIp, CallbacksHearTheirPivotOnceEvenWhenTheyRemoveOthers)
{
    kt_test::GAME_CLOCK clock;
    clock.settle(0.1);
    // Callbacks may change the list while it is being walked. One removed before its turn is not
    // told, one removed after its turn has already been heard, and one that removes itself must
    // not cut off those behind it.
    struct CASE {
        const char* label;
        const char* remover;  // which callback removes which when told
        const char* removed;
        std::vector<std::string> calls;
    } cases[] = {
        {"none removed", nullptr, nullptr, {"A", "B", "C", "P2"}},
        {"a later one removed", "A", "C", {"A", "B", "P2"}},
        {"an earlier one removed", "C", "A", {"A", "B", "C", "P2"}},
        {"itself removed", "B", "B", {"A", "B", "C", "P2"}},
    };
    for (const CASE& c : cases) {
        auto ip = make_ip(straight(8), {{0, 10}, {1, 10}, {2, 10}});
        std::vector<std::string> calls;
        // Three callbacks share pivot 1, and P2 waits at pivot 2 to show that the list still works
        // after a removal. They live on the stack, so the path must not delete them.
        RECORDING_CALLBACK a("A", 1, &calls), b("B", 1, &calls), cb("C", 1, &calls), p2("P2", 2, &calls);
        RECORDING_CALLBACK* all[] = {&a, &b, &cb};
        // Front insertion: the list walks A, B, C, P2.
        ip->add_callback(&p2);
        ip->add_callback(&cb);
        ip->add_callback(&b);
        ip->add_callback(&a);
        if (c.remover) {
            // The first letter gives the index, 'A' being 0. P2 is not in the table and cannot be
            // named as remover or removed.
            RECORDING_CALLBACK* remover = all[c.remover[0] - 'A'];
            RECORDING_CALLBACK* removed = all[c.removed[0] - 'A'];
            // Holds ip by reference, which is valid because the flight ends before ip leaves the
            // scope; the pointer to remove is copied.
            remover->action = [&ip, removed] { EXPECT_TRUE(ip->remove_callback(removed)); };
        }
        fly_past_pivots(ip.get());
        EXPECT_EQ(calls, c.calls) << c.label;
    }
}

TEST(SplineIp, RemoveCallbackAnswersWhetherItWasThere)
{
    auto ip = make_ip(straight(8), {{0, 10}});
    std::vector<std::string> calls;
    RECORDING_CALLBACK a("A", 0, &calls), b("B", 0, &calls);
    // The same callback is then removed twice: the second attempt answers FALSE, just as for one
    // never added and for null.
    ip->add_callback(&a);
    EXPECT_TRUE(ip->remove_callback(&a));
    EXPECT_FALSE(ip->remove_callback(&a));
    EXPECT_FALSE(ip->remove_callback(&b));
    EXPECT_FALSE(ip->remove_callback(nullptr));
}

TEST(SplineIp, ABlockSavesAndReloadsWithTheSameValues)
{
    kt_test::MOTION_FOLDER folder("spline_ip_block");
    auto ip = make_ip({{0, 0, 0}, {5, 1, 2}, {5, 1, 12}, {8, 1, 20}, {9, 2, 30}},
                      {{0, 12.5f, 30, SPLINE_IP::BLEND_SINCOS}, {1.25f, 4, -75, SPLINE_IP::BLEND_COS}}, TRUE);
    const std::string text = folder.written([&](FILE_DESC* f) { ip->save(f, 0, TRUE); });
    EXPECT_EQ(text.substr(0, 59), "\n\tInterpolator=\tSPLINE_IP\n\tNose=\tYes\n\tPivotCount=\t2\n\tPivot=");
    // Parameter, speed and blend word close the pivot line, after its axes, and the next pivot
    // follows directly.
    EXPECT_NE(text.find("\t0.0000\t12.5000\tSinCos\n\tPivot="), std::string::npos) << text;

    FILE_DESC f;
    folder.open(&f, text);
    std::unique_ptr<POS_IP_BASE> loaded(load_posip(&f, nullptr));
    ASSERT_EQ(loaded->get_type(), KIND_SPLINE_IP);
    SPLINE_IP* back = static_cast<SPLINE_IP*>(loaded.get());
    EXPECT_TRUE(back->get_nose());
    ASSERT_EQ(back->get_pivots()->get_count(), 2);
    for (int i = 0; i < 2; ++i) {
        const SPLINE_IP::PIVOT* want = ip->get_pivots()->at(i);
        const SPLINE_IP::PIVOT* got = back->get_pivots()->at(i);
        // The text carries four decimals, so a reloaded value is compared to within one unit of
        // the last.
        EXPECT_NEAR(got->parameter, want->parameter, 1e-4f);
        EXPECT_NEAR(got->speed, want->speed, 1e-4f);
        EXPECT_EQ(got->blend, want->blend);
        EXPECT_TRUE(kt_test::rotation_near(got->orientation, want->orientation, 1e-5f)) << i;
    }
    EXPECT_EQ(back->get_spline()->get_point_count(), 5);
    EXPECT_EQ(back->get_spline()->get_table_count(), ip->get_spline()->get_table_count() + 1);
    EXPECT_EQ(folder.log_lines(), 0) << folder.log();
}

TEST(SplineIp, WithoutAPivotOrFourPointsItSavesAsNoIp)
{
    kt_test::MOTION_FOLDER folder("spline_ip_empty");
    // The first path has points but no pivot; the second has a pivot but only three points, one
    // short of a single curve segment.
    std::unique_ptr<SPLINE_IP> cases[] = {make_ip(straight(6), {}), make_ip(straight(3), {{0, 10}})};
    for (auto& ip : cases) {
        EXPECT_EQ(folder.written([&](FILE_DESC* f) { ip->save(f, 0, TRUE); }), "\n\tInterpolator=\tNO_IP");
        EXPECT_EQ(folder.written([&](FILE_DESC* f) { ip->save(f, 0, FALSE); }), "");
    }
}

TEST(SplineIp, ABrokenBlockLoadsAnEmptyPathThatEndsAtOnce)
{
    kt_test::GAME_CLOCK clock;
    clock.settle(0.1);
    kt_test::MOTION_FOLDER folder("spline_ip_broken");
    // Nine numbers for the axes, here the identity, then parameter 0, speed 10 and the blend word.
    // The cases combine this valid pivot with the valid spline below and spoil one thing at a
    // time.
    const std::string pivot = " Pivot= 1 0 0 0 1 0 0 0 1 0 10 Lin";
    const std::string spline = " Type= 1 CPCount= 4 Controlpoints= 0 0 0 0 0 0 0 0 10 0 0 10 PreCalcDistances= 20";
    struct CASE {
        std::string block;
        // The key that the log line has to name. A count of 2 with a single pivot, for example,
        // fails at the second "Pivot=", where "Type=" stands instead.
        const char* item;
    } cases[] = {
        {"Nose= No PivotCount= -1" + pivot + spline, "PivotCount="},
        {"Nose= No PivotCount= 5000" + pivot + spline, "PivotCount="},
        {"Nose= No PivotCount= 2" + pivot + spline, "Pivot="},
        {"Nose= No PivotCount= 1 Pivot= 1 0 0 0 1 0 0 0 one 0 10 Lin" + spline, "Pivot="},
        {"Nose= No PivotCount= 1" + pivot + " Type= 1 CPCount= 9 Controlpoints= 0 0 0 PreCalcDistances= 20",
         "Controlpoints="},
        {"Nose= No PivotCount= 1" + pivot + " Type= 1 CPCount= 4", "Controlpoints="},
        {"Nose=", "Nose="},
    };
    for (const CASE& c : cases) {
        folder.clear_log();
        FILE_DESC f;
        folder.open(&f, "Interpolator= SPLINE_IP " + c.block);
        std::unique_ptr<POS_IP_BASE> ip(load_posip(&f, nullptr));
        // A broken block still gives its own kind, not the shared NO_IP.
        ASSERT_EQ(ip->get_type(), KIND_SPLINE_IP) << c.block;
        D3DXMATRIX m = junk();
        ip->reset(&m);
        // The first update already reports the end, so a caller waiting for the path to finish is
        // not held up by a bad block.
        EXPECT_TRUE(ip->update(&m)) << c.block;
        // Nothing half read may remain: a path that kept a pivot and enough points would save as
        // SPLINE_IP.
        EXPECT_EQ(folder.written([&](FILE_DESC* out) { ip->save(out, 0, TRUE); }), "\n\tInterpolator=\tNO_IP");
        // Reading stops at the first fault, so later keys add no lines of their own.
        EXPECT_EQ(folder.log_lines(), 1) << c.block << "\n" << folder.log();
        EXPECT_NE(folder.log().find(std::string("\"") + c.item + "\""), std::string::npos) << folder.log();
    }
}

TEST(SplineIp, PivotAxesThatMakeNoRotationGiveANormalisedOrientation)
{
    kt_test::MOTION_FOLDER folder("spline_ip_axes");
    const std::string spline = " Type= 1 CPCount= 4 Controlpoints= 0 0 0 0 0 0 0 0 10 0 0 10 PreCalcDistances= 20";
    // The axes are the three matrix rows. Rows of zeros fall back to the identity, and rows scaled
    // evenly by 2 or 3 keep their turn; both cost one log line. The quarter turn sends x to -z and
    // z to x, which is yaw(90).
    struct CASE {
        const char* axes;
        D3DXQUATERNION want;
        int log_lines;
    } cases[] = {
        {"1 0 0 0 1 0 0 0 1", {0, 0, 0, 1}, 0},
        {"0 0 0 0 0 0 0 0 0", {0, 0, 0, 1}, 1},
        {"2 0 0 0 2 0 0 0 2", {0, 0, 0, 1}, 1},
        {"0 0 -1 0 1 0 1 0 0", yaw(90), 0},
        {"0 0 -3 0 3 0 3 0 0", yaw(90), 1},
    };
    for (const CASE& c : cases) {
        folder.clear_log();
        FILE_DESC f;
        folder.open(&f, std::string("Interpolator= SPLINE_IP Nose= No PivotCount= 1 Pivot= ") + c.axes +
                            " 0 10 Lin" + spline);
        std::unique_ptr<POS_IP_BASE> ip(load_posip(&f, nullptr));
        SPLINE_IP* spline_ip = static_cast<SPLINE_IP*>(ip.get());
        ASSERT_EQ(spline_ip->get_pivots()->get_count(), 1) << c.axes;
        const D3DXQUATERNION q = spline_ip->get_pivots()->at(0)->orientation;
        // A unit length matters because blending and the conversion to a matrix expect one;
        // unnormalised axes would otherwise scale the object.
        EXPECT_NEAR(D3DXQuaternionLength(&q), 1.0f, 1e-5f) << c.axes;
        EXPECT_TRUE(kt_test::rotation_near(q, c.want, 1e-4f)) << c.axes;
        EXPECT_EQ(folder.log_lines(), c.log_lines) << c.axes << "\n" << folder.log();
    }
}
