// Particle descriptions, particles and the manager on the recording fake device
// and a hand-moved clock: the block and its broken forms, the life of a particle
// step by step, fading, growth and facing, the pools, the manager's walk, the
// switches, the draw batches and the order of the jobs, sorting with any keys,
// and descriptions made on another thread while the manager runs.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <set>
#include <thread>
#include <vector>

#include "effects/particles.h"
#include "graphics/texture.h"
#include "particle_fixture.h"
#include "platform/d3dx_math.h"
#include "platform/image_codec.h"

using namespace kt_test;
using PS2::PBASE;
using PS2::PDESC_BASE;
using PS2::PDESC_NORMAL;

namespace {

constexpr float STEP = 0.125f;  // every table's frame time: exact in binary

// Base for the tests below. The helpers give particles whose motion can be worked out by hand: no
// gravity, no damping, a quad of one by one. Tests that need a force or another size set it after
// make_desc.
class PARTICLES : public PARTICLE_TEST {
protected:
    // A description without gravity or damping, living `lifetime` seconds.
    PDESC_NORMAL* make_desc(float lifetime, BOOL rotating = FALSE)
    {
        // create_desc hands back the base type and this cast is unchecked, so both kinds must be a
        // PDESC_NORMAL or derive from it.
        PDESC_NORMAL* d = static_cast<PDESC_NORMAL*>(PS2::create_desc(rotating ? "PROTATING" : "PNORMAL"));
        const D3DXVECTOR3 none(0, 0, 0);
        d->set_gravity(&none);
        d->set_damp(0);
        d->set_xy_length(1, 1);
        d->set_lifetime(lifetime);
        return d;
    }
    // The description keeps the particle. The returned pointer is for looking in: after death the
    // object sits in its class's pool, so its fields can still be read until the pool is emptied.
    PBASE* add_particle(PDESC_BASE* d, D3DXVECTOR3 pos, D3DXVECTOR3 vel = D3DXVECTOR3(0, 0, 0))
    {
        PBASE* p = d->new_particle();
        p->set_pos_vel(&pos, &vel);
        return p;
    }
    // The pool belongs to the class and is shared by all PNORMAL descriptions, so tests that make
    // several in turn compare it with a count taken earlier.
    static int pooled() { return PS2::PNORMAL::get_free_pool()->get_count(); }
};

// An ordinary transparent job that notes how many particle draws came before it.
struct NOTING_JOB : RENDER_LIST::RENDER_JOB {
    explicit NOTING_JOB(platform::FAKE_GRAPHICS* g) : graphics(g) { transparent = TRUE; }
    // The job issues no draw of its own, so an indexed draw counted here came from particles
    // rendered before it in the same pass.
    void render() override { particle_draws_before = graphics->count_of(platform::FAKE_OP::DRAW_INDEXED_PRIMITIVE); }
    platform::FAKE_GRAPHICS* graphics;
    // A start value other than 0, so a job that was not rendered at all fails the check for 0
    // instead of passing it.
    size_t particle_draws_before = 99;
};

}  // namespace

// ---- The block ---------------------------------------------------------------

TEST_F(PARTICLES, TheKindWordPicksTheClassIgnoringCaseAndAnyOtherGivesNone)
{
    struct CASE {
        const char* kind;
        bool made;
        bool rotating;
    };
    for (const CASE& c : {CASE{"PNORMAL", true, false}, CASE{"protating", true, true}, CASE{"PSPARK", false, false}}) {
        // The log grows through the whole test, so each case counts from the lines already there.
        const int lines = log_lines();
        PDESC_BASE* d = load_desc_text(desc_block(c.kind));
        ASSERT_EQ(d != nullptr, c.made) << c.kind;
        if (d) {
            EXPECT_EQ(d->is_rotating() != 0, c.rotating) << c.kind;
            EXPECT_EQ(log_lines(), lines) << c.kind;
        } else {
            EXPECT_EQ(log_lines(), lines + 1) << c.kind;
            EXPECT_NE(log_text().find("Desc.txt"), std::string::npos);
            EXPECT_NE(log_text().find("PSPARK"), std::string::npos);
        }
    }
    // The unknown word leaves nothing behind in the manager: three blocks were read and two
    // descriptions are counted.
    EXPECT_EQ(manager()->get_desc_count(), 2);
}

TEST_F(PARTICLES, BothKindsOfBlockReadBackAsTheyWereSaved)
{
    platform::IMAGE image;
    image.resize(8, 8, 0xFFFFFFFF);
    // The image has to be on disk before the block is read, because check expects TextureID to
    // have become a loaded texture.
    ASSERT_TRUE(platform::write_bmp_image("Tex\\smoke.bmp", image));
    for (const char* kind : {"PNORMAL", "PROTATING"}) {
        std::string text = std::string("PDescType=\t") + kind +
                           "\n\tXYLength=\t0.5000\t0.2500\n\tGrowfactor=\t2.5000\n\tStartEnergy=\t50.0000"
                           "\n\tSubEnergie=\t20.0000\n\tStartRGBA=\t10\t20\t30\t0\n\tStartUV=\t0.2500\t0.5000"
                           "\n\tDeltaUV=\t0.5000\t0.2500\n\tDamp%=\t30.0000\n\tGravity=\t1.000000\t-2.000000\t3.000000"
                           "\n\tTextureID=\tsmoke.bmp\n\tFlags=\tYes\tYes\n\tRenderstates=\t2\t1\tYes\tYes\tNo\tYes";
        // Only the rotating block carries this line. For PNORMAL, check expects both limits to
        // read as 0.
        if (std::string(kind) == "PROTATING") text += "\n\tMinMaxRotation=\t-45.0000\t90.0000";
        PDESC_BASE* d = load_desc_text(text + "\n");
        ASSERT_NE(d, nullptr);
        // Run twice for each kind, on the description read from the text and on the one read back
        // from its own saved form, so a value lost in either direction shows up.
        auto check = [&](PDESC_BASE* x) {
            float a = 0, b = 0;
            x->get_xy_length(&a, &b);
            EXPECT_FLOAT_EQ(a, 0.5f);
            EXPECT_FLOAT_EQ(b, 0.25f);
            EXPECT_FLOAT_EQ(x->get_growfactor(), 2.5f);
            // The lifetime is not in the file: start energy 50 spent at 20 a second lasts 2.5 s.
            EXPECT_FLOAT_EQ(x->get_lifetime(), 2.5f);
            BYTE r, g, bl, al;
            x->get_start_rgba(&r, &g, &bl, &al);
            EXPECT_EQ((std::vector<int>{r, g, bl, al}), (std::vector<int>{10, 20, 30, 0})) << "a file's alpha 0 stays 0";
            x->get_start_uv(&a, &b);
            EXPECT_FLOAT_EQ(a, 0.25f);
            EXPECT_FLOAT_EQ(b, 0.5f);
            x->get_delta_uv(&a, &b);
            EXPECT_FLOAT_EQ(a, 0.5f);
            EXPECT_FLOAT_EQ(b, 0.25f);
            EXPECT_NEAR(x->get_damp(), 30.0f, 1e-4f);
            EXPECT_EQ(*x->get_gravity(), D3DXVECTOR3(1, -2, 3));
            ASSERT_NE(x->get_texture(), nullptr);
            EXPECT_STREQ(x->get_texture()->get_name(), "smoke.bmp");
            EXPECT_TRUE(x->is_sorted());
            EXPECT_TRUE(x->is_alpha_fade());
            EXPECT_EQ(x->get_renderstates()->src_blend, 2);
            // The whole flag set is compared, so the one No among the four words must leave its
            // flag out: three Yes words, three flags.
            EXPECT_EQ(x->get_renderstates()->flags, RENDERSTATES::Z_TEST | RENDERSTATES::Z_WRITE | RENDERSTATES::LIGHTING);
            x->get_min_max_rotation(&a, &b);
            EXPECT_FLOAT_EQ(a, x->is_rotating() ? -45.0f : 0.0f);
            EXPECT_FLOAT_EQ(b, x->is_rotating() ? 90.0f : 0.0f);
            PDESC_NORMAL* n = static_cast<PDESC_NORMAL*>(x);
            // The reciprocal of the lifetime, 20 / 50, which turns seconds into a share of life.
            EXPECT_FLOAT_EQ(n->get_life_rate(), 0.4f);
            // Start alpha 0 spread over 50 units of energy gives 0 for each unit.
            EXPECT_FLOAT_EQ(n->get_alpha_per_energy(), 0.0f);
        };
        check(d);
        FILE_DESC out;
        ASSERT_TRUE(out.open_write("Saved.txt"));
        d->save(&out);
        // The file has to be closed before it is read back, or buffered text could still be
        // missing from it.
        out.close();
        const std::string saved = read_file(dir + "/Saved.txt");
        // A saved block opens with a line break and a tab, not with the key itself, and the loader
        // must accept it in that form just below.
        EXPECT_EQ(saved.rfind("\n\tPDescType=\t", 0), 0u) << saved;
        PDESC_BASE* again = load_desc_text(saved, "Saved2.txt");
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->is_rotating(), d->is_rotating());
        check(again);
    }
    EXPECT_EQ(log_lines(), 0) << log_text();
}

TEST_F(PARTICLES, ADescriptionWithoutTextureSavesAWordThatReadsBackAsNone)
{
    PDESC_BASE* d = PS2::create_desc("PNORMAL");
    FILE_DESC out;
    ASSERT_TRUE(out.open_write("Saved.txt"));
    d->save(&out);
    out.close();
    PDESC_BASE* again = load_desc_text(read_file(dir + "/Saved.txt"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->get_texture(), nullptr);
    // Reading the saved word for no texture must also be silent: it may not be taken for the name
    // of an image that cannot be found.
    EXPECT_EQ(log_lines(), 0) << log_text();
}

TEST_F(PARTICLES, ABlockCutShortKeepsWhatWasReadAndTheDefaultsForTheRest)
{
    // The text ends after StartEnergy, so SubEnergie is the first key that is missing.
    PDESC_BASE* d = load_desc_text("PDescType=\tPNORMAL\n\tXYLength=\t3\t4\n\tGrowfactor=\t2\n\tStartEnergy=\t7\n");
    ASSERT_NE(d, nullptr);
    PDESC_NORMAL* n = static_cast<PDESC_NORMAL*>(d);
    float x = 0, y = 0;
    d->get_xy_length(&x, &y);
    EXPECT_EQ(x, 3.0f);
    EXPECT_EQ(y, 4.0f);
    EXPECT_EQ(d->get_growfactor(), 2.0f);
    EXPECT_EQ(n->get_start_energy(), 7.0f);
    EXPECT_EQ(n->get_sub_energy(), 60.0f);
    // Derived values must be worked out even when reading stops early: the default alpha 255 is
    // spread over the 7 units of energy that were read, not over the default 100.
    EXPECT_FLOAT_EQ(n->get_alpha_per_energy(), 255.0f / 7.0f);
    EXPECT_FLOAT_EQ(d->get_damp(), 30.0f);
    EXPECT_EQ(*d->get_gravity(), D3DXVECTOR3(0, -3, 0));
    EXPECT_FALSE(d->is_sorted());
    EXPECT_TRUE(d->get_renderstates()->has(RENDERSTATES::BLEND));
    // One line for the first missing key, not one for each key after it.
    EXPECT_EQ(log_lines(), 1) << log_text();
    EXPECT_NE(log_text().find("Desc.txt"), std::string::npos);
    EXPECT_NE(log_text().find("SubEnergie="), std::string::npos);
}

TEST_F(PARTICLES, EnergiesThatGiveNoLifetimeAreReplacedAndTheParticlesStillDie)
{
    set_frame_time(STEP);
    // The lifetime is start energy divided by sub energy, so a zero or negative value in either
    // place gives no usable lifetime.
    for (const char* energies : {"0\t10", "10\t0", "-1\t10", "10\t-2", "0\t0"}) {
        const int lines = log_lines();
        PDESC_NORMAL* d = static_cast<PDESC_NORMAL*>(load_desc_text(desc_block("PNORMAL", energies)));
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(log_lines(), lines + 1) << energies;
        // The two energies are replaced as a pair: in the case 10 and 0 the valid 10 is dropped as
        // well.
        EXPECT_EQ(d->get_start_energy(), 100.0f) << energies;
        EXPECT_EQ(d->get_sub_energy(), 60.0f) << energies;
        EXPECT_TRUE(std::isfinite(d->get_life_rate()) && std::isfinite(d->get_alpha_per_energy()));
        add_particle(d, D3DXVECTOR3(0, 0, 0));
        int frames = 0;
        // The limit of 100 frames ends the loop if the particle does not die, so the test fails on
        // the count instead of hanging.
        while (d->get_particles()->get_count() > 0 && frames < 100) {
            frame();
            ++frames;
        }
        // Each step costs 60 x 0.125 = 7.5. After 13 steps 2.5 of the 100 is left, and the 14th
        // step takes it below zero.
        EXPECT_EQ(frames, 14) << energies << ": 100/60 s in steps of 0.125 s";
    }
    EXPECT_NE(log_text().find("Desc.txt"), std::string::npos);
}

// ---- A particle's life -------------------------------------------------------

TEST_F(PARTICLES, AParticleAtEnergyExactlyZeroIsDrawnOnceMoreThenGoesToThePool)
{
    set_frame_time(STEP);
    struct CASE {
        float lifetime;
        std::vector<size_t> draws_per_frame;
        float stored_lifetime;
    };
    // 0.25 s: energy 2.5 falls by 1.25 a step to 1.25, exactly 0, then below.
    for (const CASE& c : {CASE{0.25f, {1, 1, 0}, 0.25f}, CASE{0.0f, {0, 0, 0}, 0.001f},
                          CASE{NAN, {0, 0, 0}, 0.001f}}) {
        // Lifetimes of 0 and NaN are both stored as 0.001 s. One step of 0.125 s is far longer
        // than that, so such a particle dies in its first step without a draw.
        PDESC_NORMAL* d = make_desc(c.lifetime);
        EXPECT_FLOAT_EQ(d->get_lifetime(), c.stored_lifetime) << c.lifetime;
        add_particle(d, D3DXVECTOR3(0, 0, 0));
        // Counted after the particle was made, since making it may have taken one out of the pool.
        // Its death then adds exactly one.
        const int pool = pooled();
        std::vector<size_t> draws;
        for (size_t i = 0; i < c.draws_per_frame.size(); ++i) {
            // Cleared for each frame, so every entry in draws holds the draws of that frame alone.
            renderer.graphics.clear_calls();
            frame();
            draws.push_back(indexed_draws().size());
        }
        EXPECT_EQ(draws, c.draws_per_frame) << c.lifetime;
        EXPECT_EQ(d->get_particles()->get_count(), 0);
        EXPECT_EQ(pooled(), pool + 1) << "the dead particle waits in its class's pool";
        d->kill();
    }
}

TEST_F(PARTICLES, TheFadedAlphaStaysAColourByteAndTheStartAlphaRules)
{
    set_frame_time(STEP);
    struct CASE {
        const char* energies;
        const char* rgba;
        const char* flags;
        DWORD alpha;  // after one step of 0.125 s
    };
    // Unfaded, 1000 keeps only its low byte, 232; faded, 100 x 8.75 = 875 has to be capped first
    // or it would wrap. In the tiny-energy case 255 / 2e-38 is about 1.3e40, beyond a float's
    // range, so the infinite product must be capped as well.
    for (const CASE& c : {
             CASE{"10\t10", "1 2 3 200", "No\tYes", 175},      // 200/10 x 8.75
             CASE{"10\t10", "1 2 3 1000", "No\tYes", 255},     // 875 capped
             CASE{"10\t10", "1 2 3 1000", "No\tNo", 1000 & 0xFF},
             CASE{"2e-38\t1e-38", "1 2 3 255", "No\tYes", 255},  // alpha per energy is infinite
             CASE{"10\t10", "1 2 3 0", "No\tNo", 0},
         }) {
        PDESC_BASE* d = load_desc_text(desc_block("PNORMAL", c.energies, c.rgba, c.flags));
        ASSERT_NE(d, nullptr);
        PBASE* p = add_particle(d, D3DXVECTOR3(0, 0, 0));
        frame();
        ASSERT_EQ(d->get_particles()->get_count(), 1) << c.energies;
        EXPECT_EQ(p->colour >> 24, c.alpha) << c.energies << " " << c.rgba << " " << c.flags;
        // The lower three bytes hold the start colour 1, 2, 3. An alpha too large for its byte
        // must not spill into them.
        EXPECT_EQ(p->colour & 0xFFFFFFu, 0x010203u);
        d->kill();
    }
    PDESC_BASE* d = PS2::create_desc("PNORMAL");
    d->set_start_rgba(1, 2, 3, 0);
    BYTE a = 9;
    // Null is accepted for the parts a caller does not want. The 9 put in a before the call shows
    // that the alpha was really written.
    d->get_start_rgba(nullptr, nullptr, nullptr, &a);
    EXPECT_EQ(a, 1) << "set_start_rgba stores an alpha of 0 as 1";
}

TEST_F(PARTICLES, APausedGameFreezesParticlesAndTheDampStepIsOne)
{
    PDESC_NORMAL* d = make_desc(10.0f);
    const D3DXVECTOR3 g(0, -3, 0);
    d->set_gravity(&g);
    d->set_damp(30);
    d->set_alpha_fade(TRUE);
    PBASE* p = add_particle(d, D3DXVECTOR3(1, 2, 3), D3DXVECTOR3(4, 0, 0));
    set_frame_time(STEP);
    // One moving step comes first, so the state to be frozen has a changed velocity, a used-up
    // share of energy and an age above 0.
    frame();
    struct STATE {
        D3DXVECTOR3 position, velocity;
        float energy, age;
        D3DCOLOR colour;
    } const before{p->position, p->velocity, p->energy, p->age, p->colour};
    timer()->pause(TRUE);
    // The freeze rests on a frame time of exactly 0. If pausing did not give that, the comparisons
    // below would test nothing.
    ASSERT_EQ(timer()->get_frame_time(), 0.0f);
    renderer.graphics.clear_calls();
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(p->position, before.position);
    EXPECT_EQ(p->velocity, before.velocity) << "no gravity step, damping to the power 0";
    EXPECT_EQ(p->energy, before.energy);
    EXPECT_EQ(p->age, before.age);
    EXPECT_EQ(p->colour, before.colour);
    EXPECT_EQ(indexed_draws().size(), 3u) << "still drawn every frame";
}

TEST_F(PARTICLES, AStepMovesWithHalfTheGravityAndDampsTheVelocity)
{
    PDESC_NORMAL* d = make_desc(10.0f);
    const D3DXVECTOR3 g(0, -8, 0);
    d->set_gravity(&g);
    d->set_damp(75);  // a quarter of the velocity is left after a second
    PBASE* p = add_particle(d, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(16, 0, 0));
    set_frame_time(STEP);
    frame();
    // Exactly 16 x 0.125. The move uses the undamped velocity, so damping acts only on the
    // velocity kept for the next step.
    EXPECT_FLOAT_EQ(p->position.x, 2.0f);
    EXPECT_FLOAT_EQ(p->position.y, -0.0625f);  // (0 + 0.5 x -1) x 0.125
    // Damping is a power of the frame time, so the loss over a second does not depend on the
    // number of frames. Here 0.25 to the power 0.125 is about 0.841, leaving 13.45 of the 16.
    const float damp = std::pow(0.25f, STEP);
    EXPECT_FLOAT_EQ(p->velocity.x, 16.0f * damp);
    // Gravity adds -8 x 0.125 = -1 in full to the velocity and is then damped with it. Only the
    // move takes the half.
    EXPECT_FLOAT_EQ(p->velocity.y, -1.0f * damp);
    // The age is a share of the lifetime from 0 to 1, not seconds: 0.125 / 10 = 0.0125.
    EXPECT_FLOAT_EQ(p->age, STEP / 10.0f);
}

TEST_F(PARTICLES, TheQuadGrowsFromItsSizeToGrowfactorTimesItByTheEndOfLife)
{
    set_frame_time(STEP);
    for (float growth : {1.0f, 2.0f}) {
        PDESC_NORMAL* d = make_desc(1.0f);
        d->set_xy_length(2, 4);
        d->set_growfactor(growth);
        PBASE* p = add_particle(d, D3DXVECTOR3(5, 6, 7));
        PS2::PVERTEX q[4];
        frame();
        p->write_quad(q);
        // The size follows the age in a straight line: with growth 2 and an eighth of life gone,
        // the width is 2 x 1.125 = 2.25.
        EXPECT_FLOAT_EQ(q[1].x - q[0].x, 2.0f * (1.0f + (growth - 1.0f) * 0.125f)) << growth;
        // Starts at 1 because one frame has already run, which makes 8 steps of 0.125 s, the whole
        // lifetime.
        for (int i = 1; i < 8; ++i) frame();
        ASSERT_EQ(d->get_particles()->get_count(), 1) << "energy exactly 0 after 8 steps: still alive";
        EXPECT_FLOAT_EQ(p->age, 1.0f);
        p->write_quad(q);
        EXPECT_FLOAT_EQ(q[1].x - q[0].x, 2.0f * growth) << growth;
        EXPECT_FLOAT_EQ(q[0].y - q[3].y, 4.0f * growth) << growth;
        d->kill();
    }
}

TEST_F(PARTICLES, QuadsFaceTheCameraOrLieAlongFixedAxesAndFollowALocalMatrix)
{
    set_frame_time(STEP);
    D3DXMATRIX turn;
    D3DXMatrixRotationY(&turn, 3.1415927f / 2);
    turn._41 = 3;
    // The local case expects the same world corners as the camera case: a quad under a turned
    // matrix must be built so that the turn cancels out and it still faces the camera.
    struct CASE {
        const char* name;
        bool fixed;
        const D3DXMATRIX* local;
        D3DXVECTOR3 corner0;  // in world space, from the particle
        D3DXVECTOR3 uv0_to_uv1;
    };
    const CASE cases[] = {
        {"camera", false, nullptr, D3DXVECTOR3(-0.5f, 1.0f, 0), D3DXVECTOR3(1, 0, 0)},
        {"fixed", true, nullptr, D3DXVECTOR3(-0.5f, 0, 1.0f), D3DXVECTOR3(1, 0, 0)},
        {"local", false, &turn, D3DXVECTOR3(-0.5f, 1.0f, 0), D3DXVECTOR3(1, 0, 0)},
    };
    for (const CASE& c : cases) {
        PDESC_NORMAL* d = make_desc(10.0f);
        d->set_xy_length(1, 2);
        // The lengths 5 and 7 must not reach the quad. The expected corner (-0.5, 0, 1) is half of
        // the size 1 by 2, so only the directions of the axes count.
        const D3DXVECTOR3 right(5, 0, 0), up(0, 0, 7);
        d->set_fixed_axes(c.fixed, &right, &up);
        d->set_local_matrix(c.local);
        PBASE* p = add_particle(d, D3DXVECTOR3(1, 2, 3));
        frame();
        PS2::PVERTEX q[4];
        p->write_quad(q);
        // write_quad gives corners in the description's local space, so they go through the local
        // matrix before being compared in world space.
        auto world = [&](const PS2::PVERTEX& v) {
            D3DXVECTOR3 w(v.x, v.y, v.z);
            if (c.local) D3DXVec3TransformCoord(&w, &w, c.local);
            return w;
        };
        // The particle's position is local too. Moving it by the same matrix and subtracting it
        // removes the shift of 3 and leaves only the shape of the quad.
        D3DXVECTOR3 centre = p->position;
        if (c.local) D3DXVec3TransformCoord(&centre, &centre, c.local);
        const D3DXVECTOR3 c0 = world(q[0]) - centre, c2 = world(q[2]) - centre;
        EXPECT_NEAR(c0.x, c.corner0.x, 1e-5f) << c.name;
        EXPECT_NEAR(c0.y, c.corner0.y, 1e-5f) << c.name;
        EXPECT_NEAR(c0.z, c.corner0.z, 1e-5f) << c.name;
        EXPECT_NEAR(c2.x, -c.corner0.x, 1e-5f) << c.name << ": corner 2 is opposite corner 0";
        const D3DXVECTOR3 edge = world(q[1]) - world(q[0]);
        EXPECT_NEAR(edge.x, c.uv0_to_uv1.x, 1e-5f) << c.name;
        // The corners run around the quad, with texture (0, 0) at corner 0. The index pattern 0,
        // 1, 3, 1, 2, 3 used for drawing relies on this order.
        EXPECT_EQ((std::vector<float>{q[0].u, q[0].v, q[1].u, q[1].v, q[2].u, q[2].v, q[3].u, q[3].v}),
                  (std::vector<float>{0, 0, 1, 0, 1, 1, 0, 1}));
        d->kill();
    }
}

TEST_F(PARTICLES, ARotatingQuadTurnsAboutTheViewingDirectionAtItsDrawnRate)
{
    set_frame_time(STEP);
    PDESC_BASE* d = load_desc_text(desc_block("protating", "100\t10"));
    ASSERT_NE(d, nullptr);
    PS2::PROTATING* p = static_cast<PS2::PROTATING*>(d->new_particle());
    // The rate is kept in radians a second: 90 degrees become about 1.571.
    EXPECT_FLOAT_EQ(p->turn_rate, 90.0f * 3.1415927f / 180.0f);
    const D3DXVECTOR3 at(0, 0, 0);
    p->set_pos_vel(&at, &at);
    frame();
    EXPECT_FLOAT_EQ(p->angle, p->turn_rate * STEP);
    PS2::PVERTEX q[4];
    p->write_quad(q);
    // Corner 0 of the unit quad, (-0.5, 0.5), turned by -angle about +z.
    const float a = -p->angle;
    // After one step the angle is about 0.196, which takes corner 0 from (-0.5, 0.5) to about
    // (-0.393, 0.588).
    EXPECT_NEAR(q[0].x, -0.5f * std::cos(a) - 0.5f * std::sin(a), 1e-5f);
    EXPECT_NEAR(q[0].y, -0.5f * std::sin(a) + 0.5f * std::cos(a), 1e-5f);
    EXPECT_NEAR(q[0].z, 0.0f, 1e-6f);
}

// ---- Pools and the manager ---------------------------------------------------

TEST_F(PARTICLES, ASteadyEffectRecyclesItsParticlesAndClearEmptiesEverything)
{
    set_frame_time(STEP);
    PDESC_NORMAL* d = make_desc(1.0f);
    // Run inside each frame before the drawing pass that steps the particles, so a new particle
    // takes its first step in the frame that made it.
    auto emit_two = [&] {
        add_particle(d, D3DXVECTOR3(0, 0, 0));
        add_particle(d, D3DXVECTOR3(1, 0, 0));
    };
    for (int i = 0; i < 20; ++i) frame(emit_two);
    const int live = d->get_particles()->get_count();
    const int made = live + pooled();
    // After a frame the living particles have taken 1 to 8 steps, and the ninth step is fatal:
    // eight ages with two particles each make 16.
    EXPECT_EQ(live, 16) << "two a frame, each living 8 steps (the eighth at energy 0)";
    for (int i = 0; i < 50; ++i) frame(emit_two);
    EXPECT_EQ(d->get_particles()->get_count(), live);
    // Living plus pooled is the number of particles in existence. If it stays the same over 50
    // more frames, every new particle came from the pool.
    EXPECT_EQ(d->get_particles()->get_count() + pooled(), made) << "no particle was made once the pool was warm";

    PDESC_BASE* rotating = make_desc(1.0f, TRUE);
    add_particle(rotating, D3DXVECTOR3(0, 0, 0));
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(PS2::PROTATING::get_free_pool()->get_count(), 1) << "each class has its own pool";
    manager()->clear();
    EXPECT_EQ(manager()->get_desc_count(), 0);
    EXPECT_EQ(pooled(), 0);
    EXPECT_EQ(PS2::PROTATING::get_free_pool()->get_count(), 0);
}

TEST_F(PARTICLES, ADyingDescriptionGoesWithItsLastParticleWithoutDisturbingTheWalk)
{
    set_frame_time(STEP);
    PDESC_NORMAL* oldest = make_desc(10.0f);
    PDESC_NORMAL* dying = make_desc(0.1f);  // dies in its first step
    // The list holds the newest first, so the walk meets newest, then dying, then oldest. The
    // description that deletes itself therefore has one to be visited after it.
    PDESC_NORMAL* newest = make_desc(10.0f);
    PDESC_NORMAL* empty_dying = make_desc(10.0f);
    empty_dying->kill();
    PDESC_NORMAL* empty = make_desc(10.0f);
    add_particle(oldest, D3DXVECTOR3(0, 0, 0));
    add_particle(dying, D3DXVECTOR3(0, 0, 0));
    add_particle(newest, D3DXVECTOR3(0, 0, 0));
    dying->kill();
    int queued = -1;
    // The callback runs after the manager's update has queued its jobs and before they are drawn,
    // so this counts the jobs of the current frame.
    frame([&] { queued = RENDER_LIST::get_instance()->get_transparent_count(); });
    EXPECT_EQ(queued, 3) << "the empty ones queue nothing";
    EXPECT_EQ(manager()->get_desc_count(), 4) << "the empty dying one went in its update";
    // The last particle died while being drawn, after the update. The description is still there
    // to be asked and goes only in the next update.
    EXPECT_EQ(dying->get_particles()->get_count(), 0);
    const int pool = pooled();
    frame([&] { queued = RENDER_LIST::get_instance()->get_transparent_count(); });
    EXPECT_EQ(queued, 2) << "the walk went on past the one that deleted itself";
    LIST<PDESC_BASE*>* descs = manager()->get_descs();
    std::vector<PDESC_BASE*> left;
    descs->for_each([&](PDESC_BASE* x) { left.push_back(x); });
    EXPECT_EQ(left, (std::vector<PDESC_BASE*>{empty, newest, oldest}));
    // Removing the description must not hand its particle to the pool a second time.
    EXPECT_EQ(pooled(), pool);
}

TEST_F(PARTICLES, WithDrawingSwitchedOffNothingStepsAndNothingDies)
{
    set_frame_time(STEP);
    PDESC_NORMAL* d = make_desc(0.25f);
    PBASE* p = add_particle(d, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 0, 0));
    d->kill();
    // A global switch that outlives the test, so it has to be set back below. The checks in
    // between are EXPECTs, which do not leave the test early.
    PS2::render_enabled = FALSE;
    renderer.graphics.clear_calls();
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_TRUE(indexed_draws().empty());
    EXPECT_EQ(manager()->get_desc_count(), 1) << "a dying description with a particle stays";
    EXPECT_EQ(p->position, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(p->energy, 2.5f);
    PS2::render_enabled = TRUE;
    for (int i = 0; i < 4; ++i) frame();
    // Of the four frames the first two draw, at energies 1.25 and 0. In the third the particle
    // dies, and the update of the fourth removes the description.
    EXPECT_EQ(indexed_draws().size(), 2u);
    EXPECT_EQ(manager()->get_desc_count(), 0);
}

TEST_F(PARTICLES, AnInvisibleDescriptionStepsItsParticlesButNeitherSortsNorDraws)
{
    set_frame_time(STEP);
    PDESC_NORMAL* d = make_desc(0.25f);
    d->set_sorted(TRUE);
    d->set_visible(FALSE);
    PBASE* a = add_particle(d, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 0, 0));
    PBASE* b = add_particle(d, D3DXVECTOR3(0, 0, 5));
    // Sort keys are squared distances, which cannot be negative, so a key still at -1 shows that
    // no sorting took place.
    a->sort_key = b->sort_key = -1.0f;
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_TRUE(indexed_draws().empty());
    EXPECT_EQ(a->sort_key, -1.0f);
    EXPECT_EQ(d->get_particles()->get_count(), 0) << "aged and died";
    EXPECT_EQ(pooled(), 2);
}

// ---- Drawing -----------------------------------------------------------------

TEST_F(PARTICLES, ParticlesAreDrawn128QuadsACall)
{
    set_frame_time(STEP);
    struct CASE {
        int particles;
        std::vector<DWORD> triangles;
    };
    // 300 particles split into 128 + 128 + 44 quads, the last making 88 triangles. With no
    // particles there must be no draw call at all, not an empty one.
    for (const CASE& c : {CASE{0, {}}, CASE{128, {256}}, CASE{129, {256, 2}}, CASE{300, {256, 256, 88}}}) {
        PDESC_NORMAL* d = make_desc(10.0f);
        for (int i = 0; i < c.particles; ++i) add_particle(d, D3DXVECTOR3(static_cast<float>(i), 0, 0));
        renderer.graphics.clear_calls();
        frame();
        EXPECT_EQ(indexed_draws(), c.triangles) << c.particles;
        for (const platform::FAKE_CALL& call : renderer.graphics.calls_of(platform::FAKE_OP::DRAW_INDEXED_PRIMITIVE)) {
            // The extra value is the triangle count. A quad has two triangles and four corners, so
            // a full batch of 256 triangles uses 512 vertices.
            EXPECT_EQ(call.args[2], 2 * call.extra) << "four corners a quad";
            EXPECT_EQ(call.args[3], 0u) << "from index 0";
        }
        manager()->clear();
    }
    INDEXBUFFER_STATIC* ib = manager()->get_index_buffer();
    // Six indices for each of 128 quads. The last quad, number 127, starts at vertex 508, as the
    // final six entries show.
    ASSERT_EQ(ib->get_count(), 768);
    EXPECT_EQ((std::vector<WORD>(ib->get_data(), ib->get_data() + 6)), (std::vector<WORD>{0, 1, 3, 1, 2, 3}));
    EXPECT_EQ((std::vector<WORD>(ib->get_data() + 762, ib->get_data() + 768)),
              (std::vector<WORD>{508, 509, 511, 509, 510, 511}));
}

TEST_F(PARTICLES, ParticleJobsDrawAfterTheOrdinaryTransparentOnes)
{
    set_frame_time(STEP);
    PDESC_NORMAL* d = make_desc(10.0f);
    EXPECT_EQ(d->get_render_job()->layer, 1010);
    EXPECT_TRUE(d->get_render_job()->transparent);
    add_particle(d, D3DXVECTOR3(0, 0, 0));
    // The job is added after the particles were queued and is tried at both ends of the depth
    // range, so neither the order of adding nor the distance can be what puts it first. That
    // leaves the layer.
    for (float job_depth : {0.0f, 1e6f}) {  // nearer and farther than the particles
        NOTING_JOB ordinary(&renderer.graphics);
        ordinary.depth = job_depth;
        renderer.graphics.clear_calls();
        frame([&] { RENDER_LIST::get_instance()->add_job(&ordinary); });
        EXPECT_EQ(ordinary.particle_draws_before, 0u) << job_depth;
        EXPECT_EQ(indexed_draws().size(), 1u);
    }
}

TEST_F(PARTICLES, DrawingSetsTheStatesAndTheWorldAndRestoresTheStencil)
{
    set_frame_time(STEP);
    platform::IMAGE image;
    image.resize(8, 8, 0xFFFFFFFF);
    ASSERT_TRUE(platform::write_bmp_image("Tex\\spark.bmp", image));
    PDESC_BASE* d = PS2::create_desc_default("spark.bmp", FALSE, &paths);
    ASSERT_NE(d->get_texture(), nullptr);
    D3DXMATRIX local;
    D3DXMatrixTranslation(&local, 4, 5, 6);
    d->set_local_matrix(&local);
    add_particle(d, D3DXVECTOR3(0, 0, 0));
    renderer.graphics.clear_calls();
    frame();
    DWORD stencil = 0;
    D3D_RENDERER::get_instance()->get_render_state(platform::RS_STENCILENABLE, &stencil);
    EXPECT_EQ(stencil, TRUE);
    EXPECT_EQ(D3D_RENDERER::get_instance()->get_world()->_42, 5.0f) << "drawn with the local matrix";
    EXPECT_GE(renderer.graphics.count_of(platform::FAKE_OP::SET_TEXTURE), 1u);
    // The stencil goes off before the draw and on after it.
    bool off_before_draw = false, drawn = false;
    for (const platform::FAKE_CALL& c : renderer.graphics.calls()) {
        if (c.op == platform::FAKE_OP::SET_RENDER_STATE && c.args[0] == platform::RS_STENCILENABLE) {
            // Overwritten by each stencil change before the draw, so what counts is the last one,
            // the state in force when the draw happens.
            if (!drawn) off_before_draw = c.args[1] == FALSE;
            else EXPECT_EQ(c.args[1], static_cast<DWORD>(TRUE));
        }
        if (c.op == platform::FAKE_OP::DRAW_INDEXED_PRIMITIVE) drawn = true;
    }
    EXPECT_TRUE(off_before_draw && drawn);
    // The particle is at (4, 5, 6) in world space and the camera at z = -10, so the squared
    // distance is 16 + 25 + 256 = 297. With the local position it would be 100.
    EXPECT_FLOAT_EQ(d->get_render_job()->depth, 4 * 4 + 5 * 5 + 16 * 16) << "depth from the world position";
}

TEST_F(PARTICLES, SortingPutsTheFarthestFirstInWorldSpaceAndSurvivesAnyKeys)
{
    set_frame_time(STEP);
    PDESC_NORMAL* d = make_desc(10.0f);
    d->set_sorted(TRUE);
    // Turned half round: local z 5 is world z -5, nearer the camera at z -10.
    D3DXMATRIX local;
    D3DXMatrixRotationY(&local, 3.1415927f);
    d->set_local_matrix(&local);
    // In world space the three are 5, 10 and 8 from the camera, giving keys 25, 100 and 64. Keys
    // from the local positions would be 225, 100 and 144 and would turn the order right round.
    PBASE* near_in_world = add_particle(d, D3DXVECTOR3(0, 0, 5));
    PBASE* far_in_world = add_particle(d, D3DXVECTOR3(0, 0, 0));
    PBASE* middle = add_particle(d, D3DXVECTOR3(0, 0, 2));
    frame();
    PS2::DRAW_TABLE* table = manager()->get_draw_table();
    ASSERT_EQ(table->get_count(), 3);
    EXPECT_EQ((std::vector<PBASE*>{table->get(0), table->get(1), table->get(2)}),
              (std::vector<PBASE*>{far_in_world, middle, near_in_world}));
    EXPECT_NEAR(near_in_world->sort_key, 25.0f, 1e-3f);
    manager()->clear();

    PDESC_NORMAL* cloud = make_desc(10.0f);
    cloud->set_sorted(TRUE);
    for (int i = 0; i < 3000; ++i) {
        add_particle(cloud, D3DXVECTOR3(random_float(-50, 50), random_float(-50, 50), random_float(-50, 50)));
    }
    frame();
    ASSERT_EQ(table->get_count(), 3000);
    for (int i = 1; i < 3000; ++i) {
        ASSERT_GE(table->get(i - 1)->sort_key, table->get(i)->sort_key) << i;
    }
    manager()->clear();

    PDESC_NORMAL* wild = make_desc(10.0f);
    wild->set_sorted(TRUE);
    std::set<PBASE*> all;
    // NaN compares false with everything, which breaks the ordering std::sort demands, and 1e30
    // squared overflows a float to infinity. The sort must cope with such keys without losing an
    // entry or leaving the table.
    const float values[] = {NAN, INFINITY, -INFINITY, 1e30f, -1e30f, 0.0f, 3.0f, -NAN};
    for (int i = 0; i < 2000; ++i) {
        // The two indices run through all 64 pairs of x and y values, again and again over the
        // 2000 particles.
        all.insert(add_particle(wild, D3DXVECTOR3(values[i % 8], values[(i / 8) % 8], static_cast<float>(i % 5))));
    }
    renderer.graphics.clear_calls();
    frame();
    ASSERT_EQ(table->get_count(), 2000);
    // No order is asked for here, since NaN has none. 2000 entries forming the same set of 2000
    // pointers means none was lost or doubled.
    EXPECT_EQ(std::set<PBASE*>(table->get_data(), table->get_data() + 2000), all) << "each particle once";
    EXPECT_EQ(indexed_draws().size(), 16u);
}

TEST_F(PARTICLES, ADescriptionLosesNothingWhenItsOwnerHandsItOverOnKill)
{
    PDESC_NORMAL* d = make_desc(10.0f);
    auto* owner_matrix = new D3DXMATRIX;
    D3DXMatrixTranslation(owner_matrix, 7, 8, 9);
    d->set_local_matrix(owner_matrix);
    d->kill();
    // Fetched and compared before the owner's matrix is deleted. kill must have made a copy, or
    // the reads below would go through a dead pointer.
    const D3DXMATRIX* kept = d->get_local_matrix();
    EXPECT_NE(kept, owner_matrix);
    delete owner_matrix;
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->_41, 7.0f);
    EXPECT_EQ(kept->_43, 9.0f);
}

TEST_F(PARTICLES, DescriptionsMadeOnAnotherThreadWaitForTheNextUpdate)
{
    set_frame_time(STEP);
    constexpr int MADE = 400;
    // Its particles live for 80 steps, and as it is not killed it stays listed even if they run
    // out. It is the one extra description in the final count.
    PDESC_NORMAL* busy = make_desc(10.0f);
    for (int i = 0; i < 50; ++i) add_particle(busy, D3DXVECTOR3(0, 0, 0));
    // Given its full size beforehand, so the thread only fills slots and the vector does not move.
    // The slots are read only after the join.
    std::vector<PDESC_BASE*> made(MADE, nullptr);
    std::atomic<bool> done{false};
    std::thread loader([&] {
        for (int i = 0; i < MADE; ++i) made[static_cast<size_t>(i)] = PS2::create_desc(i % 2 ? "PNORMAL" : "PROTATING");
        done = true;
    });
    int frames = 0;
    while (!done) {
        // Short-lived dying descriptions delete themselves during the walks.
        PDESC_NORMAL* flash = make_desc(0.1f);
        add_particle(flash, D3DXVECTOR3(0, 0, 0));
        flash->kill();
        frame();
        ++frames;
    }
    loader.join();
    // The first update takes in descriptions still waiting and removes the last flash, whose
    // particle died in the frame before.
    for (int i = 0; i < 3; ++i) frame();
    std::set<PDESC_BASE*> listed;
    manager()->get_descs()->for_each([&](PDESC_BASE* x) { listed.insert(x); });
    EXPECT_EQ(static_cast<int>(listed.size()), manager()->get_desc_count()) << "no description twice";
    for (PDESC_BASE* x : made) {
        EXPECT_EQ(listed.count(x), 1u);
        EXPECT_EQ(x->get_render_job()->layer, 1010);
    }
    EXPECT_EQ(manager()->get_desc_count(), MADE + 1) << "every flash has gone (" << frames << " frames)";
    EXPECT_EQ(manager()->get_descs()->get_first(), made.back()) << "the newest first";
}

TEST_F(PARTICLES, ADescriptionReadOnTheLoadingThreadJoinsTheManagerOnlyWhenItIsWhole)
{
    // The block comes through a pipe in two parts: the kind word first, then,
    // once the frames have had their chance to meet the description, the rest.
    ASSERT_EQ(::mkfifo((dir + "/Pipe.txt").c_str(), 0600), 0);
    PDESC_BASE* loaded = nullptr;
    std::thread loader([&] {
        FILE_DESC f;
        // Opening a pipe for reading waits until the other end is opened for writing, so this
        // thread and the fopen below wait for each other.
        if (f.open_read("Pipe.txt")) loaded = PS2::load_desc(&f, &paths, "Pipe.txt");
    });
    // More blanks than the reader buffers: it has the kind, and waits inside the block.
    std::string head = "PDescType=\tPNORMAL\n";
    head.resize(256 * 1024, ' ');
    std::string block = desc_block("PNORMAL", "7\t2", "1 2 3 4", "Yes\tNo");
    // The kind line has already gone out with head, so it is cut off here. The line break that
    // ended it stays in front of the rest.
    block = block.substr(block.find('\n'));
    FILE* pipe = std::fopen((dir + "/Pipe.txt").c_str(), "w");
    ASSERT_NE(pipe, nullptr);
    // A pipe on Linux holds 64 KiB by default, so this write of 256 KiB can only finish once the
    // reader has taken in most of it, the kind word included.
    ASSERT_EQ(std::fwrite(head.data(), 1, head.size(), pipe), head.size());
    std::fflush(pipe);
    int seen = 0;
    for (int i = 0; i < 50; ++i) {
        manager()->update();
        // The highest count over half a second of updates is kept, so even a brief appearance in
        // the list is caught.
        seen = std::max(seen, manager()->get_desc_count());
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(seen, 0) << "a description still being read was in the manager's walk";
    std::fputs(block.c_str(), pipe);
    // Closing gives the reader its end of file. It has to come before the join, or a reader still
    // waiting for more text would hold up both threads.
    std::fclose(pipe);
    loader.join();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(manager()->get_desc_count(), 1);
    EXPECT_EQ(manager()->get_descs()->get_first(), loaded);
    EXPECT_EQ(static_cast<PDESC_NORMAL*>(loaded)->get_start_energy(), 7.0f);
    EXPECT_TRUE(loaded->is_sorted());
    EXPECT_EQ(log_lines(), 0) << log_text();
}
