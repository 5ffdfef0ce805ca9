// The particle action on the recording fake device, on an owner the test moves
// and the fake clock: the entry's round trip and the mode its id chooses, the
// emission rate following its steps per second, chain and shot emission, the
// box's view test, the owner's velocity, game and action pauses and a
// triggered pass, and a step count larger than the file.
#include "effects/particle_action.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "action_fixture.h"
#include "particle_fixture.h"
#include "support/maths_expect.h"

using ACTION::AC_LOOPPARTICLES;
using kt_test::vec3_near;

namespace {

// An emitter straight up from the owner's origin at speed `speed`, particles
// that live 100 s, the unit box, the steps given.
std::string particle_entry(const std::string& id, const std::string& steps, const std::string& extents = "0 0",
                           const char* add_velocity = "No", const char* use_box = "Yes", const char* speed = "0 0")
{
    return "\n\tAction=\tAC_LOOPPARTICLES\n\tID=\t" + id +
           "\n\tEmitterDesc=\t0 0 0\t1 0 0\t0\t0 1 0\t0 0 1\t" + extents + "\n\tMinMaxVelocity=\t" + speed +
           "\n\tParticlesPerSecond=\t7\n\tOnWorld=\tYes\n\t" + kt_test::desc_block("PNORMAL", "100\t1") +
           "\tMitte=\t0 0 0\n\tXAxis=\t1 0 0\n\tYAxis=\t0 1 0\n\tZAxis=\t0 0 1\n\tExtents=\t1 1 1\n\t" + steps +
           "\n\tAddObjVel=\t" + add_velocity + "\n\tUseBB=\t" + use_box;
}

const char* const RISE_AND_FALL = "StepCount=\t2\n\tStep=\t1 0\n\tStep=\t1 100";

class PARTICLE_ACTION : public kt_test::ACTION_TEST {
protected:
    AC_LOOPPARTICLES* load_one(const std::string& entry)
    {
        load_actions("ActionCount=\t1" + entry);
        EXPECT_EQ(owner.actions.get_count(), 1);
        return static_cast<AC_LOOPPARTICLES*>(owner.actions.get_first());
    }
    static int live(AC_LOOPPARTICLES* a) { return a->get_cone_emitter()->get_desc()->get_particles()->get_count(); }
    static std::vector<PS2::PBASE*> particles(AC_LOOPPARTICLES* a)
    {
        std::vector<PS2::PBASE*> out;
        a->get_cone_emitter()->get_desc()->get_particles()->for_each([&](PS2::PBASE* p) { out.push_back(p); });
        return out;
    }
    size_t particle_draws() const { return graphics.count_of(platform::FAKE_OP::DRAW_INDEXED_PRIMITIVE); }
};

}  // namespace

TEST_F(PARTICLE_ACTION, TheEntryRoundTripsAndTheIdChoosesTheMode)
{
    struct CASE {
        const char* id;
        int mode;
    };
    for (const CASE& c : {CASE{"chain_water", AC_LOOPPARTICLES::MODE_CHAIN}, CASE{"SHOT_trail", AC_LOOPPARTICLES::MODE_SHOT},
                          CASE{"waterChain", AC_LOOPPARTICLES::MODE_TIMED}, CASE{"Sho", AC_LOOPPARTICLES::MODE_TIMED}}) {
        SCOPED_TRACE(c.id);
        owner.actions.clear();
        AC_LOOPPARTICLES* a =
            load_one(particle_entry(c.id, "StepCount=\t3\n\tStep=\t0 5\n\tStep=\t2.5 40\n\tStep=\t1e30 1", "1.5 3", "Yes", "No"));
        ASSERT_NE(a->get_cone_emitter()->get_desc(), nullptr);
        EXPECT_EQ(a->get_mode(), c.mode);
        EXPECT_STREQ(a->get_id()->c_str(), c.id);
        FLEX_TIME_IP<1>* steps = a->get_rate_steps();
        ASSERT_EQ(steps->get_step_count(), 3);
        // A duration of 0 is read as 0.0002 s, one past 1e20 as 1e20.
        EXPECT_FLOAT_EQ(steps->get_step(0)->duration, 0.0002f);
        EXPECT_FLOAT_EQ(steps->get_step(1)->duration, 2.5f);
        EXPECT_FLOAT_EQ(steps->get_step(2)->duration, 1e20f);
        EXPECT_FLOAT_EQ(steps->get_step(1)->value[0], 40.0f);

        const std::string first = saved_actions();
        kt_test::ACTION_OWNER again;
        load_actions(first, &again);
        ASSERT_EQ(again.actions.get_count(), 1);
        EXPECT_EQ(static_cast<AC_LOOPPARTICLES*>(again.actions.get_first())->get_mode(), c.mode);
        EXPECT_EQ(saved_actions(&again), first);
        EXPECT_NE(first.find("\tAddObjVel=\tYes"), std::string::npos);
        EXPECT_NE(first.find("\tUseBB=\tNo"), std::string::npos);
        EXPECT_NE(first.find("\tStep=\t0.000200\t5.000000"), std::string::npos) << first;
    }
}

TEST_F(PARTICLE_ACTION, StepsFrom0To100AndBackEmitAbout50ParticlesEverySecond)
{
    AC_LOOPPARTICLES* a = load_one(particle_entry("smoke", RISE_AND_FALL));
    owner.start();
    // Up over the first second, down over the next.
    run(0.5);
    EXPECT_NEAR(a->get_rate(), 50.0f, 2.0f);
    run(0.5);
    EXPECT_NEAR(a->get_rate(), 100.0f, 3.0f);
    run(1.0);
    EXPECT_NEAR(a->get_rate(), 0.0f, 4.0f);
    // Each step, up or down, brings about 50 particles; a step ends on the
    // first frame past its second, so the steps are counted where they change.
    std::vector<int> per_step;
    int index = a->get_rate_steps()->get_index(), before = -1;
    run(4.2, 0.02, [&] {
        if (a->get_rate_steps()->get_index() == index) return;
        index = a->get_rate_steps()->get_index();
        if (before >= 0) per_step.push_back(live(a) - before);
        before = live(a);
    });
    ASSERT_GE(per_step.size(), 3u);
    for (int n : per_step) EXPECT_NEAR(n, 51, 2);
}

TEST_F(PARTICLE_ACTION, WithoutStepsNothingIsEmittedWhateverTheEmitterRate)
{
    AC_LOOPPARTICLES* a = load_one(particle_entry("smoke", "StepCount=\t0"));
    owner.start();
    run(1.0);
    EXPECT_EQ(live(a), 0);
    EXPECT_EQ(a->get_rate(), 0.0f);
}

TEST_F(PARTICLE_ACTION, GamePauseAndActionPauseFreezeTheStepsAndATriggerEmitsOnePass)
{
    AC_LOOPPARTICLES* a = load_one(particle_entry("smoke", RISE_AND_FALL));
    owner.start();
    run(0.5);
    const float rate = a->get_rate();
    const int emitted = live(a);

    // A game pause gives frame time 0: the steps stand and nothing is owed.
    timer()->pause(TRUE);
    run(1.0);
    EXPECT_EQ(a->get_rate(), rate);
    EXPECT_EQ(live(a), emitted);
    timer()->pause(FALSE);
    clock->settle(0.02);

    // The action's own pause: no emission while the game runs on.
    owner.set_paused(TRUE);
    EXPECT_TRUE(a->is_paused());
    const int paused_at = live(a);
    run(1.0);
    EXPECT_EQ(live(a), paused_at);

    // Triggered while paused: the steps start over and emit one full pass (2 s,
    // about 100 particles), then stop.
    EXPECT_TRUE(a->trigger());
    run(2.2);
    EXPECT_FALSE(a->is_triggered());
    EXPECT_NEAR(live(a) - paused_at, 100, 5);
    const int after_pass = live(a);
    run(1.0);
    EXPECT_EQ(live(a), after_pass);
}

TEST_F(PARTICLE_ACTION, AChainActionEmitsAlongThePathAndNothingAtRest)
{
    // Two particles per unit of distance.
    AC_LOOPPARTICLES* a = load_one(particle_entry("Chain_water", "StepCount=\t1\n\tStep=\t1 2"));
    owner.place(D3DXVECTOR3(0, 0, 0));
    owner.start();
    run(0.2);
    EXPECT_EQ(live(a), 0) << "a resting owner";
    for (int i = 1; i <= 10; ++i) {
        owner.place(D3DXVECTOR3(0.5f * i, 0.25f * i, 0));
        game_frame();
    }
    // 10 frames of 0.559 units each: about 11 particles, all on the segment
    // travelled, spaced evenly from the start.
    const float length = std::sqrt(5.0f * 5.0f + 2.5f * 2.5f);
    EXPECT_NEAR(live(a), 2.0f * length, 1.0f);
    for (PS2::PBASE* p : particles(a)) {
        EXPECT_NEAR(p->position.y, p->position.x * 0.5f, 1e-4f);
        EXPECT_GE(p->position.x, 0.0f);
        EXPECT_LT(p->position.x, 5.0f);
    }
}

TEST_F(PARTICLE_ACTION, AShotActionEmitsLinesAlongTheDirection)
{
    // Lines of 5 particles over 10 units along +x, one line per second.
    AC_LOOPPARTICLES* a = load_one(particle_entry("shot_laser", "StepCount=\t1\n\tStep=\t1 1", "10 5"));
    owner.place(D3DXVECTOR3(0, 3, 0));
    owner.start();
    run(3.1);
    ASSERT_EQ(live(a), 15);
    std::vector<float> xs;
    for (PS2::PBASE* p : particles(a)) {
        EXPECT_FLOAT_EQ(p->position.y, 3.0f);
        xs.push_back(p->position.x);
    }
    std::sort(xs.begin(), xs.end());
    for (int i = 0; i < 15; ++i) EXPECT_NEAR(xs[i], 2.0f * (i / 3), 1e-4f) << i;
}

TEST_F(PARTICLE_ACTION, TheBoxHidesTheParticlesWhileOutOfViewUnlessUseBBIsNo)
{
    for (const char* use_box : {"Yes", "No"}) {
        SCOPED_TRACE(use_box);
        owner.actions.clear();
        AC_LOOPPARTICLES* a = load_one(particle_entry("smoke", "StepCount=\t1\n\tStep=\t1 50", "0 0", "No", use_box));
        owner.place(D3DXVECTOR3(0, 0, 0));
        owner.start();
        run(0.2);
        ASSERT_GT(live(a), 0);
        EXPECT_TRUE(a->get_cone_emitter()->get_desc()->is_visible());
        size_t before = particle_draws();
        game_frame();
        EXPECT_GT(particle_draws(), before);

        // Behind the camera (at z = -10): the box lies wholly outside the view.
        owner.place(D3DXVECTOR3(0, 0, -30));
        game_frame();
        before = particle_draws();
        game_frame();
        const bool hidden = std::string(use_box) == "Yes";
        EXPECT_EQ(a->get_cone_emitter()->get_desc()->is_visible(), hidden ? FALSE : TRUE);
        EXPECT_EQ(particle_draws() > before, !hidden);
    }
}

TEST_F(PARTICLE_ACTION, AddObjVelGivesTheParticlesTheOwnersVelocity)
{
    for (const char* add : {"Yes", "No"}) {
        SCOPED_TRACE(add);
        owner.actions.clear();
        AC_LOOPPARTICLES* a = load_one(particle_entry("smoke", "StepCount=\t1\n\tStep=\t1 50", "0 0", add, "No", "1 1"));
        owner.velocity = D3DXVECTOR3(5, 0, 0);
        owner.start();
        run(0.5);
        ASSERT_GT(live(a), 0);
        // Speed 1 along +x from the emitter, plus the owner's 5 when asked.
        const D3DXVECTOR3 expected(std::string(add) == "Yes" ? 6.0f : 1.0f, 0, 0);
        for (PS2::PBASE* p : particles(a)) EXPECT_TRUE(vec3_near(p->velocity, expected, 1e-4f));
    }
}

TEST_F(PARTICLE_ACTION, ACloneHasItsOwnDescriptionAndStepsAndStartsAfresh)
{
    AC_LOOPPARTICLES* a = load_one(particle_entry("Chain_x", RISE_AND_FALL, "0 0", "Yes", "No"));
    owner.start();
    a->set_paused(TRUE);
    a->trigger();
    std::unique_ptr<AC_LOOPPARTICLES> copy(static_cast<AC_LOOPPARTICLES*>(a->clone()));
    ASSERT_TRUE(copy);
    EXPECT_STREQ(copy->get_id()->c_str(), "Chain_x");
    EXPECT_EQ(copy->get_mode(), AC_LOOPPARTICLES::MODE_CHAIN);
    EXPECT_FALSE(copy->is_paused());
    EXPECT_FALSE(copy->is_triggered());
    ASSERT_NE(copy->get_cone_emitter()->get_desc(), nullptr);
    EXPECT_NE(copy->get_cone_emitter()->get_desc(), a->get_cone_emitter()->get_desc());
    ASSERT_EQ(copy->get_rate_steps()->get_step_count(), 2);
    EXPECT_EQ(copy->get_rate_steps()->get_step(1)->value[0], 100.0f);
    const std::string mine = written([&](FILE_DESC* f) { a->save(f, 0); });
    EXPECT_EQ(written([&](FILE_DESC* f) { copy->save(f, 0); }), mine);
}

TEST_F(PARTICLE_ACTION, TransformMovesTheEmitterAndTheBoxInTheOwnersSpace)
{
    AC_LOOPPARTICLES* a = load_one(particle_entry("smoke", "StepCount=\t1\n\tStep=\t1 50"));
    D3DXMATRIX m;
    D3DXMatrixRotationZ(&m, 3.1415927f / 2);
    m._41 = 2.0f;
    a->transform(&m);
    // The emitter's +x turns to +y, the origin and box centre move to (2, 0, 0).
    EXPECT_TRUE(vec3_near(a->get_cone_emitter()->get_emitter_desc()->origin, D3DXVECTOR3(2, 0, 0), 1e-5f));
    EXPECT_TRUE(vec3_near(a->get_cone_emitter()->get_emitter_desc()->direction, D3DXVECTOR3(0, 1, 0), 1e-5f));
    EXPECT_TRUE(vec3_near(a->get_box()->local.centre, D3DXVECTOR3(2, 0, 0), 1e-5f));
    EXPECT_TRUE(vec3_near(a->get_box()->local.axis[0], D3DXVECTOR3(0, 1, 0), 1e-5f));
}

TEST_F(PARTICLE_ACTION, AStepCountLargerThanTheFileIsCutToWhatItHolds)
{
    const int lines = log_lines();
    AC_LOOPPARTICLES* a = load_one(particle_entry("smoke", "StepCount=\t2000000000\n\tStep=\t1 10"));
    EXPECT_LE(a->get_rate_steps()->get_step_count(), 20);
    EXPECT_EQ(log_lines(), lines + 1) << log_text();
    EXPECT_NE(log_text().find("StepCount= 2000000000"), std::string::npos);
    owner.start();
    run(0.5);  // whatever was read as steps, the action runs
}

TEST_F(PARTICLE_ACTION, AnUnknownParticleKindLeavesAnActionThatEmitsNothing)
{
    std::string entry = particle_entry("smoke", "StepCount=\t1\n\tStep=\t1 50");
    entry.replace(entry.find("PNORMAL"), 7, "PSPARKLE");
    const int lines = log_lines();
    load_actions("ActionCount=\t1" + entry);
    ASSERT_EQ(owner.actions.get_count(), 1);
    auto* a = static_cast<AC_LOOPPARTICLES*>(owner.actions.get_first());
    EXPECT_EQ(a->get_cone_emitter()->get_desc(), nullptr);
    EXPECT_GE(log_lines(), lines + 1);
    owner.start();
    run(0.5);
    a->trigger();
    run(0.5);
}

TEST_F(PARTICLE_ACTION, AFactoryMadeActionWithTheDefaultsEmitsOnlyOnceItHasSteps)
{
    std::unique_ptr<ACTION::AC_LOOP_BASE> made(ACTION::create_action("ac_loopparticles"));
    ASSERT_TRUE(made);
    auto* a = static_cast<AC_LOOPPARTICLES*>(made.get());
    a->init_default(nullptr, FALSE, &paths);
    ASSERT_NE(a->get_cone_emitter()->get_desc(), nullptr);
    EXPECT_EQ(a->get_cone_emitter()->get_rate(), 10.0f);
    a->get_cone_emitter()->get_desc()->set_lifetime(10.0f);
    // Its rate steps are the caller's to fill: without them it stays silent.
    a->set_frame(&owner.frame);
    a->start();
    run(0.5, 0.02, [&] { a->update(); });
    EXPECT_EQ(live(a), 0);
    ASSERT_TRUE(a->get_rate_steps()->set_step_count(1));
    a->get_rate_steps()->get_step(0)->value[0] = 10.0f;
    run(1.0, 0.02, [&] { a->update(); });
    EXPECT_NEAR(live(a), 10, 1);
}
