// The particle and effect actions in a real object collection, read with it
// from its descriptor, moved by its interpolator along a path and driven on the
// fake clock on the recording fake device: a chain trail lies along the path
// travelled, particles carry the collection's speed, a shadow caster registers
// at the collection's point and leaves the manager with the collection, a
// sheet freezes while the collection pauses its actions, and a cloned
// collection's actions run on their own.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "action_fixture.h"
#include "effects/effect_actions.h"
#include "effects/particle_action.h"
#include "graphics/obj_collection.h"
#include "particle_fixture.h"
#include "support/maths_expect.h"

using namespace ACTION;
using kt_test::vec3_near;

namespace {

// From (0, 0, 0) along +x to (20, 0, 0) at 5 units a second, never turning.
const char* const STRAIGHT_PATH =
    "SPLINE_IP\nNose= No\nPivotCount= 2\nPivot= 1 0 0 0 1 0 0 0 1 0 5 Lin\nPivot= 1 0 0 0 1 0 0 0 1 2 5 Lin\n"
    "Type= 1\nCPCount= 5\nControlpoints= -10 0 0 0 0 0 10 0 0 20 0 0 30 0 0\nPreCalcDistances= 100\n";

std::string collection(const char* id, const std::string& actions, const char* interpolator = STRAIGHT_PATH,
                       float x = 0)
{
    return std::string("[OBJ_COLLECTION]\nId= ") + id + "\nMatrix= 1 0 0 0\nMatrix= 0 1 0 0\nMatrix= 0 0 1 0\nMatrix= " +
           std::to_string(x) + " 0 0 1\nInterpolator= " + interpolator + "[ACTIONS]\n" + actions + "\n[END]\n";
}

// Particles that do not move by themselves and live 100 s.
std::string trail(const char* id, const char* rate, const char* add_velocity = "No")
{
    return std::string("\nAction= AC_LOOPPARTICLES\nID= ") + id +
           "\nEmitterDesc= 0 0 0 0 1 0 0 1 0 0 0 0 1 0 0\nMinMaxVelocity= 0 0\nParticlesPerSecond= 0\nOnWorld= Yes\n" +
           kt_test::desc_block("PNORMAL", "100\t1") +
           "Mitte= 0 0 0\nXAxis= 1 0 0\nYAxis= 0 1 0\nZAxis= 0 0 1\nExtents= 1 1 1\nStepCount= 1\nStep= 1 " + rate +
           "\nAddObjVel= " + add_velocity + "\nUseBB= No";
}

class COLLECTION_ACTIONS : public kt_test::ACTION_TEST {
protected:
    void SetUp() override
    {
        ACTION_TEST::SetUp();
        write_texture("sheet.bmp", 0xFFFFFFFF);
    }
    std::unique_ptr<OBJ_COLLECTION> load(const std::string& text)
    {
        std::unique_ptr<OBJ_COLLECTION> c;
        read_text(text, [&](FILE_DESC* f) {
            char keyword[FILE_DESC::NAME_LENGTH];
            if (!f->read_section(keyword)) return;
            OBJ3D_BASE* obj = OBJ_COLLECTION::load_object(f, keyword, &paths);
            if (obj && obj->get_type() == OBJ3D_BASE::TYPE_COLLECTION) {
                c.reset(static_cast<OBJ_COLLECTION*>(obj));
            } else {
                delete obj;
            }
        });
        EXPECT_TRUE(c);
        return c;
    }
    // Frames of the game with the collection updated in each.
    void run_with(OBJ_COLLECTION* c, double seconds, double step = 0.02)
    {
        const int n = static_cast<int>(seconds / step + 0.5);
        for (int i = 0; i < n; ++i) game_frame(step, [&] { c->update(nullptr); });
    }
    template <class T>
    static T* action(OBJ_COLLECTION* c, const char* id)
    {
        T* a = dynamic_cast<T*>(c->find_action(id));
        EXPECT_NE(a, nullptr) << id;
        return a;
    }
    static int live(AC_LOOPPARTICLES* a) { return a->get_cone_emitter()->get_desc()->get_particles()->get_count(); }
};

}  // namespace

TEST_F(COLLECTION_ACTIONS, AChainTrailLiesAlongThePathTheCollectionTravels)
{
    std::unique_ptr<OBJ_COLLECTION> boat = load(collection("Boat", "ActionCount= 1" + trail("chain_water", "2")));
    ASSERT_TRUE(boat);
    auto* wake = action<AC_LOOPPARTICLES>(boat.get(), "chain_water");
    ASSERT_NE(wake, nullptr);
    EXPECT_EQ(wake->get_mode(), AC_LOOPPARTICLES::MODE_CHAIN);
    boat->reset();
    run_with(boat.get(), 2.0);
    // 10 units in 2 s at 2 particles a unit, all on the x axis behind the boat.
    const float x = boat->get_world_matrix()->_41;
    EXPECT_NEAR(x, 10.0f, 0.3f);
    EXPECT_NEAR(live(wake), 2.0f * x, 1.5f);
    float last = -1.0f;
    wake->get_cone_emitter()->get_desc()->get_particles()->for_each([&](PS2::PBASE* p) {
        EXPECT_NEAR(p->position.y, 0.0f, 1e-4f);
        EXPECT_NEAR(p->position.z, 0.0f, 1e-4f);
        EXPECT_LE(p->position.x, x);
        // Newest first: each one lies behind the one emitted after it, about half
        // a unit apart (a particle is owed every fifth frame or so).
        if (last >= 0.0f) {
            EXPECT_NEAR(last - p->position.x, 0.5f, 0.11f);
        }
        last = p->position.x;
    });
}

TEST_F(COLLECTION_ACTIONS, ParticlesCarryTheSpeedTheInterpolatorGivesTheCollection)
{
    std::unique_ptr<OBJ_COLLECTION> c = load(collection("Jet", "ActionCount= 1" + trail("exhaust", "20", "Yes")));
    ASSERT_TRUE(c);
    auto* a = action<AC_LOOPPARTICLES>(c.get(), "exhaust");
    c->reset();
    run_with(c.get(), 0.5);
    ASSERT_GT(live(a), 3);
    // The first frame measures no speed yet; every later particle moves at 5 along +x.
    int moving = 0;
    a->get_cone_emitter()->get_desc()->get_particles()->for_each([&](PS2::PBASE* p) {
        if (p->velocity.x > 0.0f) {
            ++moving;
            EXPECT_TRUE(vec3_near(p->velocity, D3DXVECTOR3(5, 0, 0), 0.05f));
        }
    });
    EXPECT_GE(moving, live(a) - 1);
}

TEST_F(COLLECTION_ACTIONS, AShadowCasterOnACollectionAt10RegistersAt10And2AndLeavesWithIt)
{
    auto* shadows = STENCIL_SHADOW_MANAGER::get_instance();
    std::unique_ptr<OBJ_COLLECTION> c =
        load(collection("Lamp", "ActionCount= 1\nAction= AC_SHADOW_CASTER\nID= sun\nData= 0 2 0 20 No", "NO_IP\n", 10));
    ASSERT_TRUE(c);
    c->reset();
    shadows->set_enabled(FALSE);
    run_with(c.get(), 0.1);
    EXPECT_EQ(shadows->get_lights()->get_count(), 0);
    shadows->set_enabled(TRUE);
    run_with(c.get(), 0.1);
    ASSERT_EQ(shadows->get_lights()->get_count(), 1);
    EXPECT_TRUE(vec3_near(shadows->get_lights()->get_first()->position, D3DXVECTOR3(10, 2, 0)));
    c.reset();
    EXPECT_EQ(shadows->get_lights()->get_count(), 0);
}

TEST_F(COLLECTION_ACTIONS, ASheetFreezesWhileItsCollectionPausesItsActionsAndItsCloneRunsOnItsOwn)
{
    const std::string sheet =
        "\nAction= AC_TEXTURE_ANIM\nID= flag\nTrigger= TRIG_TIMED 0.1 0 0 0.1\nOffset= 0 1 0\nXYDir= 1 0 0 0 1 0"
        "\nTexture= sheet.bmp\nSubTextureCount= 8\nStartUV= 0 0\nDeltaUV= 0.25 0.5\nFlags= No No"
        "\nRenderstates= 5 6 Yes Yes No No";
    std::unique_ptr<OBJ_COLLECTION> c = load(collection("Mast", "ActionCount= 1" + sheet));
    ASSERT_TRUE(c);
    auto* flag = action<AC_TEXTURE_ANIM>(c.get(), "flag");
    c->reset();
    run_with(c.get(), 0.25, 0.0201);
    EXPECT_EQ(flag->get_anim()->get_frame(), 2);

    std::unique_ptr<OBJ3D_BASE> copy(c->clone());
    ASSERT_TRUE(copy);
    auto* copied = action<AC_TEXTURE_ANIM>(static_cast<OBJ_COLLECTION*>(copy.get()), "flag");
    ASSERT_NE(copied, flag);
    copy->reset();

    c->set_all_actions_paused(TRUE);
    for (int i = 0; i < 25; ++i) {
        const size_t before = draws();
        game_frame(0.0201, [&] {
            c->update(nullptr);
            copy->update(nullptr);
        });
        EXPECT_EQ(draws(), before + 2) << "both drawn, paused or not";
    }
    EXPECT_EQ(flag->get_anim()->get_frame(), 2);
    // The copy started afresh: 24 frames after its start, four firings.
    EXPECT_EQ(copied->get_anim()->get_frame(), 4);
    // The quad rides at its offset above the collection, which moved along the path.
    EXPECT_NEAR(copy->get_world_matrix()->_41, 5.0f * 0.5f, 0.2f);
}

TEST_F(COLLECTION_ACTIONS, ACollectionWithItsActionsRoundTripsThroughItsFile)
{
    const std::string text = collection(
        "Everything", "ActionCount= 4" + trail("chain_water", "2") +
                          "\nAction= AC_SHADOW_CASTER\nID= sun\nData= 0 2 0 20 No"
                          "\nAction= AC_BBOX\nID= bounds\nMitte= 0 0 0\nXAxis= 1 0 0\nYAxis= 0 1 0\nZAxis= 0 0 1"
                          "\nExtents= 1 1 1\nShowBB= Yes"
                          "\nAction= AC_TEXTURE_ANIM\nID= flag\nTrigger= TRIG_TIMEDEXT 2 0.1 0.2\nOffset= 0 1 0"
                          "\nXYDir= 1 0 0 0 1 0\nTexture= sheet.bmp\nSubTextureCount= 8\nStartUV= 0 0\nDeltaUV= 0.25 0.5"
                          "\nFlags= No No\nRenderstates= 5 6 Yes Yes No No");
    std::unique_ptr<OBJ_COLLECTION> c = load(text);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->get_actions()->get_count(), 4);
    c->reset();
    run_with(c.get(), 1.0);
    // The action block of what a collection saves.
    auto actions_of = [&](OBJ_COLLECTION* from) {
        const std::string all = written([&](FILE_DESC* f) { from->save(f, 0); });
        return all.substr(all.find("[ACTIONS]"));
    };
    const std::string once = written([&](FILE_DESC* f) { c->save(f, 0); });
    std::unique_ptr<OBJ_COLLECTION> again = load(once);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->get_actions()->get_count(), 4);
    const std::string twice = written([&](FILE_DESC* f) { again->save(f, 0); });
    // Each load reverses the list; two loads give the order back.
    std::unique_ptr<OBJ_COLLECTION> third = load(twice);
    ASSERT_TRUE(third);
    EXPECT_EQ(actions_of(third.get()), actions_of(c.get()));
}
