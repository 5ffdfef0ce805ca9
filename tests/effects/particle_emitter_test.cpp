// The cone emitter on the recording fake device and a hand-moved clock: the
// block and the cone angle's marker, the random draws in their order, the four
// emission modes with their edge cases, particles in world and owner space, the
// limits on what one call emits, and an emitter that goes while its particles live.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "effects/particle_emitter.h"
#include "particle_fixture.h"
#include "platform/d3dx_math.h"

using namespace kt_test;
using PS2::EMITTER_DESC;
using PS2::PBASE;
using PS2::PEMITTER_CONE_LOOP;

namespace {

constexpr float STEP = 0.125f;

// Adds emitter helpers to the particle fixture. The tests change the emitter's values first and
// call set_matrix afterwards, because that call brings the local origin and direction into world
// space; a value written later would leave the world copy stale.
class EMITTER : public PARTICLE_TEST {
protected:
    // Default emitter, description and cone, the given rate; particles live 10 s.
    std::unique_ptr<PEMITTER_CONE_LOOP> make_emitter(float rate, BOOL rotating = FALSE)
    {
        // The caller owns the emitter, but its description lives on in the manager when the
        // emitter goes. Loops over several cases therefore reset the emitter and then clear the
        // manager, so that no particle is counted in the next case.
        auto e = std::make_unique<PEMITTER_CONE_LOOP>();
        e->init_default(nullptr, rotating, &paths);
        e->set_rate(rate);
        e->get_desc()->set_lifetime(10.0f);
        return e;
    }
    static D3DXMATRIX at(float x, float y, float z)
    {
        D3DXMATRIX m;
        D3DXMatrixTranslation(&m, x, y, z);
        return m;
    }
    // Returns borrowed pointers in the order of the description's own list. Use them before a
    // frame or a clear can retire particles, and sort the positions where a test compares them in
    // sequence.
    static std::vector<PBASE*> particles(PEMITTER_CONE_LOOP* e)
    {
        std::vector<PBASE*> out;
        e->get_desc()->get_particles()->for_each([&](PBASE* p) { out.push_back(p); });
        return out;
    }
    static int live(PEMITTER_CONE_LOOP* e) { return e->get_desc()->get_particles()->get_count(); }
    // Saves under a name relative to the test's working folder and hands back a reader at the
    // start of that file. The writer is closed first so that the whole text is in the file before
    // it is opened again.
    std::unique_ptr<FILE_DESC> saved(PEMITTER_CONE_LOOP* e, const char* name)
    {
        FILE_DESC out;
        EXPECT_TRUE(out.open_write(name));
        e->save(&out);
        out.close();
        auto f = std::make_unique<FILE_DESC>();
        EXPECT_TRUE(f->open_read(name));
        return f;
    }
};

// The fifteen numbers are origin (1, 2, 3), direction (0, 0, 2), full cone angle 60, axes (1, 0,
// 0) and (0, 2, 0), and extents 1.5 and 3. Direction and second axis have length 2 so that a test
// can tell which of them is normalised. The closing newline and tab let a description block be
// appended directly.
const char* const EMITTER_BLOCK =
    "EmitterDesc=\t1.000000\t2.000000\t3.000000\t0.000000\t0.000000\t2.000000\t60.0000"
    "\t1.000000\t0.000000\t0.000000\t0.000000\t2.000000\t0.000000\t1.5000\t3.0000"
    "\n\tMinMaxVelocity=\t1.0000\t5.0000\n\tParticlesPerSecond=\t12.0000\n\tOnWorld=\tNo\n\t";

}  // namespace

// ---- The block ---------------------------------------------------------------

TEST_F(EMITTER, TheConeAngleKeepsUpTo178AndAboveThatMeansAnyDirectionSavedAs730)
{
    struct CASE {
        float file_angle;
        float half_angle;
        const char* saved;
    };
    // The file holds the full angle, memory the half: 178 becomes 89 and is saved as 178 again.
    // Negative angles become 0. 179 is over the limit and is stored as 365, which doubles to 730
    // on saving; 730 is over the limit too, so loading it gives 365 once more.
    for (const CASE& c : {CASE{0, 0, "\t0.0000\t"}, CASE{-10, 0, "\t0.0000\t"}, CASE{178, 89, "\t178.0000\t"},
                          CASE{179, 365, "\t730.0000\t"}}) {
        EMITTER_DESC d;
        d.set_angle(c.file_angle);
        EXPECT_EQ(d.half_angle, c.half_angle) << c.file_angle;
        FILE_DESC out;
        ASSERT_TRUE(out.open_write("Cone.txt"));
        d.save(&out);
        out.close();
        const std::string text = read_file(dir + "/Cone.txt");
        EXPECT_NE(text.find(c.saved), std::string::npos) << text;
        FILE_DESC in;
        ASSERT_TRUE(in.open_read("Cone.txt"));
        EMITTER_DESC back;
        ASSERT_TRUE(back.load(&in));
        EXPECT_EQ(back.half_angle, c.half_angle) << c.file_angle;
    }
}

TEST_F(EMITTER, TheBlockAndItsDescriptionReadBackAsTheyWereSaved)
{
    std::unique_ptr<FILE_DESC> f = open_text("Emitter.txt", std::string(EMITTER_BLOCK) + desc_block("PROTATING"));
    PEMITTER_CONE_LOOP e;
    ASSERT_TRUE(e.load(f.get(), &paths, "Emitter.txt"));
    // The first round checks the values read from the handwritten text, the second those read from
    // the emitter's own saved file. Anything that save drops or rounds differently shows up in the
    // second round. Loading into the same emitter also covers replacing a description it already
    // has.
    for (int round = 0; round < 2; ++round) {
        EMITTER_DESC* d = e.get_emitter_desc();
        EXPECT_EQ(d->origin, D3DXVECTOR3(1, 2, 3));
        EXPECT_EQ(d->world_origin, D3DXVECTOR3(1, 2, 3));
        EXPECT_EQ(d->direction, D3DXVECTOR3(0, 0, 1)) << "normalised";
        EXPECT_FLOAT_EQ(d->half_angle, 30.0f);
        // The tangent of the half angle, about 0.577 for 30 degrees, is kept with the angle
        // because it bounds the sideways random draws of the cone.
        EXPECT_FLOAT_EQ(d->tangent, std::tan(30.0f * 3.1415927f / 180.0f));
        EXPECT_EQ(d->axis1, D3DXVECTOR3(1, 0, 0));
        EXPECT_EQ(d->axis2, D3DXVECTOR3(0, 2, 0)) << "axes are not normalised";
        EXPECT_EQ(d->extent1, 1.5f);
        EXPECT_EQ(d->extent2, 3.0f);
        float lo = 0, hi = 0;
        e.get_speed(&lo, &hi);
        EXPECT_EQ(lo, 1.0f);
        EXPECT_EQ(hi, 5.0f);
        EXPECT_EQ(e.get_rate(), 12.0f);
        EXPECT_FALSE(e.is_on_world());
        ASSERT_NE(e.get_desc(), nullptr);
        EXPECT_TRUE(e.get_desc()->is_rotating());
        std::unique_ptr<FILE_DESC> again = saved(&e, "Saved.txt");
        ASSERT_TRUE(e.load(again.get(), &paths, "Saved.txt"));
    }
    EXPECT_EQ(log_lines(), 0) << log_text();
}

TEST_F(EMITTER, ABrokenBlockOrAnUnknownKindLeavesTheEmitterWithoutDescription)
{
    struct CASE {
        std::string text;
        const char* logged;
    };
    // Each text stops the loader at a different place: a good block followed by an unknown kind,
    // six of the fifteen numbers, all fifteen but a single velocity, and nothing at all. The
    // second member is the word the log must contain for it.
    const CASE cases[] = {
        {std::string(EMITTER_BLOCK) + "PDescType=\tPSMOKE\n", "PSMOKE"},
        {"EmitterDesc=\t1\t2\t3\t0\t0\t1\n", "EmitterDesc="},
        {"EmitterDesc=\t1 2 3 0 0 1 60 1 0 0 0 1 0 0 0\n\tMinMaxVelocity=\t1\n", "MinMaxVelocity="},
        {"", "EmitterDesc="},
    };
    for (const CASE& c : cases) {
        const int lines = log_lines();
        std::unique_ptr<FILE_DESC> f = open_text("Broken.txt", c.text);
        PEMITTER_CONE_LOOP e;
        // Gives the emitter a description before the load, so that the test can see a failed load
        // let go of the old one and not keep it in use.
        e.init_default(nullptr, FALSE, &paths);
        // The pointer can still be read after the load, since the old description is just marked
        // as dying and stays with the manager until a later frame removes it.
        PS2::PDESC_BASE* old = e.get_desc();
        EXPECT_FALSE(e.load(f.get(), &paths, "Broken.txt")) << c.text;
        EXPECT_EQ(e.get_desc(), nullptr) << c.text;
        EXPECT_TRUE(old->is_dying()) << "the description it had dies with its particles";
        EXPECT_EQ(log_lines(), lines + 1) << c.text << log_text();
        EXPECT_NE(log_text().find("Broken.txt"), std::string::npos);
        EXPECT_NE(log_text().rfind(c.logged), std::string::npos) << c.logged;
        // With the description gone, all four emission calls have to return without touching it.
        e.emit();
        e.emit_burst();
        e.emit_chain();
        e.emit_shot();
    }
    frame();
    EXPECT_EQ(manager()->get_desc_count(), 0) << "the replaced descriptions were empty and went";
}

TEST_F(EMITTER, WithoutDescriptionOrMatrixNothingHappens)
{
    set_frame_time(STEP);
    PEMITTER_CONE_LOOP e;
    // At this rate 125 particles would be due in one step, so a count of zero comes from the
    // missing description and not from a small fraction.
    e.set_rate(1000);
    const D3DXMATRIX m = at(5, 0, 0);
    e.set_matrix(&m);
    e.emit();
    e.emit_burst();
    e.emit_chain();
    e.emit_shot();
    EXPECT_EQ(manager()->get_desc_count(), 0);
    e.set_matrix(nullptr);
    EXPECT_EQ(e.get_matrix()->_41, 5.0f) << "a null matrix is ignored";
    EXPECT_EQ(e.get_emitter_desc()->world_origin, D3DXVECTOR3(5, 0, 0));
}

// ---- Random draws ------------------------------------------------------------

TEST_F(EMITTER, EachParticleDrawsSpeedThenDirectionThenStartInThatOrder)
{
    struct CASE {
        float angle;
        BOOL rotating;
    };
    // The three cases cover a cone, the any-direction marker, and a rotating kind, which takes one
    // extra draw before the others.
    for (const CASE& c : {CASE{60, FALSE}, CASE{179, FALSE}, CASE{60, TRUE}}) {
        std::unique_ptr<PEMITTER_CONE_LOOP> e = make_emitter(1.0f, c.rotating);
        EMITTER_DESC* d = e->get_emitter_desc();
        d->origin = D3DXVECTOR3(1, 2, 3);
        d->set_angle(c.angle);
        d->axis2 = D3DXVECTOR3(0, 0, 2);
        d->extent1 = 2;
        d->extent2 = 3;
        e->get_desc()->set_min_max_rotation(10, 50);
        e->set_speed(1, 5);
        const D3DXVECTOR3 base(0, 0, 7);
        e->set_base_velocity(&base);
        const D3DXMATRIX m = at(10, 0, 0);
        e->set_matrix(&m);

        // The generator is a shared singleton, so seeding it right before the burst and again
        // before the expected values replays the same sequence. One draw more, fewer or in another
        // place shifts all later values and fails the comparison.
        MERSENNE_TWISTER::get_instance()->seed(99);
        e->emit_burst();
        ASSERT_EQ(live(e.get()), 1);
        PBASE* p = particles(e.get())[0];

        MERSENNE_TWISTER::get_instance()->seed(99);
        if (c.rotating) random_float(10, 50);  // the turn rate, when the particle is handed out
        const float speed = random_float(1, 5);
        D3DXVECTOR3 dir;
        if (c.angle > 178) {
            dir.x = random_float(-1, 1);
            dir.y = random_float(-1, 1);
            dir.z = random_float(-1, 1);
        } else {
            // The first draw belongs to the second axis and the second draw to the first. They sit
            // in separate statements because C++ does not fix the order in which two calls inside
            // one expression are evaluated.
            const float t = d->tangent;
            const float r1 = random_float(-t, t);
            const float r2 = random_float(-t, t);
            dir = D3DXVECTOR3(0, 1, 0) + D3DXVECTOR3(1, 0, 0) * r2 + D3DXVECTOR3(0, 0, 2) * r1;
        }
        const D3DXVECTOR3 raw = dir;
        D3DXVec3Normalize(&dir, &raw);
        // Here too the second axis is drawn first. Each extent is a reach to both sides,
        // multiplied by the axis length: extent 3 on an axis of length 2 spreads z from 3 - 6 = -3
        // to 3 + 6 = 9.
        const float s1 = random_float(-3, 3);
        const float s2 = random_float(-2, 2);
        const D3DXVECTOR3 start = D3DXVECTOR3(11, 2, 3) + D3DXVECTOR3(1, 0, 0) * s2 + D3DXVECTOR3(0, 0, 2) * s1;
        // The speed scales the normalised direction alone; the base velocity is added whole.
        const D3DXVECTOR3 velocity = base + dir * speed;
        for (int i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ((&p->position.x)[i], (&start.x)[i]) << c.angle << " axis " << i;
            EXPECT_FLOAT_EQ((&p->velocity.x)[i], (&velocity.x)[i]) << c.angle << " axis " << i;
        }
        e.reset();
        manager()->clear();
    }
}

TEST_F(EMITTER, AnAngleOfZeroAndNoExtentsEmitFromTheOriginAlongTheDirection)
{
    set_frame_time(STEP);
    // 80 a second over 0.125 s makes exactly 10 particles. With equal speed limits, a zero tangent
    // and no extents the random draws have no effect, which is why the values can be compared
    // exactly.
    std::unique_ptr<PEMITTER_CONE_LOOP> e = make_emitter(80.0f);
    EMITTER_DESC* d = e->get_emitter_desc();
    d->set_angle(0);
    const D3DXVECTOR3 dir(0, 0, 3);
    d->set_direction(&dir);
    e->set_speed(2, 2);
    const D3DXMATRIX m = at(5, 0, 0);
    e->set_matrix(&m);
    e->emit();
    ASSERT_EQ(live(e.get()), 10);
    for (PBASE* p : particles(e.get())) {
        // The 10 in z is the origin that init_default sets, as the matrix moves x alone. Tests
        // that need positions from zero therefore overwrite the origin.
        EXPECT_EQ(p->position, D3DXVECTOR3(5, 0, 10));
        EXPECT_EQ(p->velocity, D3DXVECTOR3(0, 0, 2));
    }
}

// ---- Emission modes ----------------------------------------------------------

TEST_F(EMITTER, TimeBasedEmissionCarriesTheFractionToTheNextFrame)
{
    set_frame_time(STEP);
    struct CASE {
        float rate;
        std::vector<int> per_frame;
    };
    // 20 a second at 0.125 s: 2.5 due a frame.
    for (const CASE& c : {CASE{20, {2, 3, 2, 3}}, CASE{0, {0, 0, 0, 0}}, CASE{4, {0, 1, 0, 1}}}) {
        std::unique_ptr<PEMITTER_CONE_LOOP> e = make_emitter(c.rate);
        std::vector<int> counts;
        for (size_t i = 0; i < c.per_frame.size(); ++i) {
            const int before = live(e.get());
            e->emit();
            counts.push_back(live(e.get()) - before);
        }
        EXPECT_EQ(counts, c.per_frame) << c.rate;
        e.reset();
        manager()->clear();
    }
}

TEST_F(EMITTER, ChainEmissionSpacesParticlesAlongThePathUpTo150Units)
{
    struct CASE {
        float moved;
        int particles;
    };
    // Here the rate counts particles per unit of distance, so 0.5 puts them 2 units apart. 150
    // units give 75 particles, 3 units give 1.5, meaning one particle and 0.5 owed, and 151 is
    // past the limit and counts as a jump that emits nothing.
    for (const CASE& c : {CASE{150, 75}, CASE{151, 0}, CASE{0, 0}, CASE{3, 1}}) {
        std::unique_ptr<PEMITTER_CONE_LOOP> e = make_emitter(0.5f);
        e->get_emitter_desc()->origin = D3DXVECTOR3(0, 0, 0);
        const D3DXMATRIX from = at(100, 0, 0), to = at(100 + c.moved, 0, 0);
        e->set_matrix(&from);
        e->reset_chain();
        e->set_matrix(&to);
        e->emit_chain();
        EXPECT_EQ(live(e.get()), c.particles) << c.moved;
        std::vector<float> xs;
        for (PBASE* p : particles(e.get())) xs.push_back(p->position.x);
        // The order of the particle list is not under test, so the positions are sorted before the
        // spacing is checked.
        std::sort(xs.begin(), xs.end());
        for (size_t i = 0; i < xs.size(); ++i) {
            EXPECT_FLOAT_EQ(xs[i], 100.0f + 2.0f * static_cast<float>(i)) << "from the previous origin on";
        }
        if (c.moved == 151) {
            EXPECT_EQ(e->get_accumulator(), 0.0f) << "a jump leaves the debt alone";
        }
        if (c.moved == 3) {
            EXPECT_FLOAT_EQ(e->get_accumulator(), 0.5f);
        }
        e.reset();
        manager()->clear();
    }
}

TEST_F(EMITTER, ShotEmissionDrawsOneLineHoweverManyAreDue)
{
    set_frame_time(STEP);
    struct CASE {
        float extent1, extent2, rate;
        int particles;
    };
    // For a shot, extent1 is the length of the line and extent2 the number of particles on it: 10
    // and 5 place them 10 / 5 = 2 apart. The rate counts lines: 8 a second gives one per step, 24
    // gives three and 4 gives half a line, which is not drawn yet. An extent2 of 0.5 is less than
    // one particle, so there is no line.
    for (const CASE& c : {CASE{10, 0.5f, 100, 0}, CASE{10, 5, 8, 5}, CASE{10, 5, 24, 5}, CASE{10, 5, 4, 0}}) {
        std::unique_ptr<PEMITTER_CONE_LOOP> e = make_emitter(c.rate);
        EMITTER_DESC* d = e->get_emitter_desc();
        d->extent1 = c.extent1;
        d->extent2 = c.extent2;
        d->origin = D3DXVECTOR3(0, 0, 0);
        const D3DXVECTOR3 dir(1, 0, 0);
        d->set_direction(&dir);
        const D3DXMATRIX m = at(0, 3, 0);
        e->set_matrix(&m);
        e->emit_shot();
        EXPECT_EQ(live(e.get()), c.particles) << c.extent2 << " " << c.rate;
        std::vector<float> xs;
        for (PBASE* p : particles(e.get())) {
            xs.push_back(p->position.x);
            EXPECT_EQ(p->position.y, 3.0f);
        }
        std::sort(xs.begin(), xs.end());
        if (c.particles == 5) {
            EXPECT_EQ(xs, (std::vector<float>{0, 2, 4, 6, 8}));
        }
        if (c.rate == 24) {
            EXPECT_EQ(e->get_accumulator(), 0.0f) << "the two other lines are dropped";
        }
        if (c.extent2 < 1) {
            EXPECT_EQ(e->get_accumulator(), 0.0f) << "nothing owed without a line";
        }
        e.reset();
        manager()->clear();
    }
}

TEST_F(EMITTER, OwnerSpaceParticlesMoveWithTheOwnerWorldSpaceOnesStay)
{
    set_frame_time(STEP);
    for (BOOL on_world : {TRUE, FALSE}) {
        std::unique_ptr<PEMITTER_CONE_LOOP> e = make_emitter(1.0f);
        e->set_on_world(on_world);
        e->set_speed(0, 0);
        e->get_emitter_desc()->origin = D3DXVECTOR3(0, 0, 0);
        const D3DXMATRIX place = at(10, 0, 0);
        D3DXMATRIX turn, m;
        D3DXMatrixRotationY(&turn, 3.1415927f / 2);
        // D3DX matrices act on row vectors, so the left factor, the turn, applies first and the
        // translation stays at x = 10. Swapped, the quarter turn would swing the owner to z = -10
        // and the position checks would fail.
        D3DXMatrixMultiply(&m, &turn, &place);
        e->set_matrix(&m);
        e->emit_burst();
        PBASE* p = particles(e.get()).at(0);
        EXPECT_NEAR(p->position.x, on_world ? 10.0f : 0.0f, 1e-5f) << "world space or the owner's";
        EXPECT_NEAR(p->position.z, 0.0f, 1e-5f);
        const D3DXMATRIX moved = at(20, 0, 0);
        // The matrix changes after the manager has queued its jobs and before they are drawn. An
        // owner-space description refers to the emitter's matrix and does not hold a copy, so the
        // draw in this same frame already uses x = 20.
        frame([&] { e->set_matrix(&moved); });
        const D3DXMATRIX* world = D3D_RENDERER::get_instance()->get_world();
        if (on_world) {
            EXPECT_EQ(e->get_desc()->get_local_matrix(), nullptr);
            EXPECT_EQ(world->_41, 0.0f) << "drawn in world space";
        } else {
            EXPECT_EQ(e->get_desc()->get_local_matrix(), e->get_matrix());
            EXPECT_EQ(world->_41, 20.0f) << "drawn with the owner's matrix";
        }
        e.reset();
        manager()->clear();
    }
}

TEST_F(EMITTER, AnOwnerSpaceEmitterThatGoesLeavesItsParticlesTheLastMatrix)
{
    set_frame_time(STEP);
    // Allocated by hand because it has to be deleted in mid-test while its particle is still
    // alive.
    auto* e = new PEMITTER_CONE_LOOP;
    e->init_default(nullptr, FALSE, &paths);
    e->get_desc()->set_lifetime(0.5f);
    e->set_on_world(FALSE);
    e->set_rate(1);
    const D3DXMATRIX m = at(7, 8, 9);
    e->set_matrix(&m);
    e->emit_burst();
    PS2::PDESC_BASE* d = e->get_desc();
    delete e;
    EXPECT_TRUE(d->is_dying());
    // The emitter's own matrix went with the emitter, so the dying description needs a matrix that
    // outlives it, holding the last values.
    ASSERT_NE(d->get_local_matrix(), nullptr);
    EXPECT_EQ(d->get_local_matrix()->_42, 8.0f);
    // Three frames make 0.375 s of the particle's 0.5 s, so it is still drawn in each. The three
    // further frames below reach 0.75 s, enough for the particle to expire and the empty
    // description to be removed.
    for (int i = 0; i < 3; ++i) {
        frame();
        EXPECT_EQ(D3D_RENDERER::get_instance()->get_world()->_41, 7.0f) << "drawn where the owner was";
    }
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(manager()->get_desc_count(), 0) << "gone with its last particle";
}

// ---- Limits ------------------------------------------------------------------

TEST_F(EMITTER, OneCallEmitsAtMost4096AndValuesThatAreNoNumbersNothing)
{
    set_frame_time(STEP);
    enum MODE { EMIT, BURST, CHAIN, SHOT };
    struct CASE {
        const char* name;
        MODE mode;
        float rate;
        float extent2;
        float owner_x;  // the owner moves from 0 to here before a chain emission
        int per_call;
    };
    // The huge values are stopped by the cap: 1e9 a second would owe 1.25e8 particles in one step.
    // The chain moves 100 units, below its 150-unit jump limit, so the cap and not the jump rule
    // decides. Values that are NaN or infinite emit nothing.
    const CASE cases[] = {
        {"rate 1e9", EMIT, 1e9f, 0, 0, 4096},
        {"rate NaN", EMIT, NAN, 0, 0, 0},
        {"rate infinite", EMIT, INFINITY, 0, 0, 0},
        {"burst 1e30", BURST, 1e30f, 0, 0, 4096},
        {"burst NaN", BURST, NAN, 0, 0, 0},
        {"shot extent 1e30", SHOT, 8, 1e30f, 0, 4096},
        {"shot extent NaN", SHOT, 8, NAN, 0, 0},
        {"chain rate 1e9", CHAIN, 1e9f, 0, 100, 4096},
        {"chain to NaN", CHAIN, 1, 0, NAN, 0},
    };
    for (const CASE& c : cases) {
        const int lines = log_lines();
        std::unique_ptr<PEMITTER_CONE_LOOP> e = make_emitter(c.rate);
        e->get_emitter_desc()->extent1 = 10;
        e->get_emitter_desc()->extent2 = c.extent2;
        // Three calls show that the cap holds per call and that the emitter logs its complaint
        // once, not on each call. No frame runs in between, so nothing dies and the difference in
        // live particles is exactly what the call emitted.
        for (int call = 0; call < 3; ++call) {
            const int before = live(e.get());
            const D3DXMATRIX from = at(0, 0, 0), to = at(c.owner_x, 0, 0);
            switch (c.mode) {
                case EMIT: e->emit(); break;
                case BURST: e->emit_burst(); break;
                case SHOT: e->emit_shot(); break;
                case CHAIN:
                    // Start and end are set anew for each call, so that each has a movement to
                    // chain along.
                    e->set_matrix(&from);
                    e->set_matrix(&to);
                    e->emit_chain();
                    break;
            }
            EXPECT_EQ(live(e.get()) - before, c.per_call) << c.name << " call " << call;
            // A NaN or infinity in the accumulator would survive every later addition and spoil
            // the emitter even after its rate was put right.
            EXPECT_TRUE(std::isfinite(e->get_accumulator())) << c.name;
        }
        EXPECT_EQ(log_lines(), lines + 1) << c.name << ": one line per emitter\n" << log_text();
        e.reset();
        manager()->clear();
    }
}

TEST_F(EMITTER, ACopyFeedsAFreshCloneOfTheDescriptionAndOwesNothing)
{
    set_frame_time(STEP);
    std::unique_ptr<PEMITTER_CONE_LOOP> e = make_emitter(20.0f);
    e->get_desc()->set_xy_length(3, 4);
    e->emit();  // 0.5 owed
    // The clone belongs to the caller and is deleted below. It takes over rate and description
    // settings, but not the fraction owed, which would otherwise be paid out twice.
    PEMITTER_CONE_LOOP* copy = e->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->get_accumulator(), 0.0f);
    EXPECT_FLOAT_EQ(e->get_accumulator(), 0.5f);
    ASSERT_NE(copy->get_desc(), nullptr);
    EXPECT_NE(copy->get_desc(), e->get_desc());
    float x = 0, y = 0;
    copy->get_desc()->get_xy_length(&x, &y);
    EXPECT_EQ(x, 3.0f);
    EXPECT_EQ(copy->get_rate(), 20.0f);
    EXPECT_EQ(manager()->get_desc_count(), 2);
    // Kept so that the clone's description can still be examined once the copy is gone; deleting
    // the copy must end that one and leave the original's alone.
    PS2::PDESC_BASE* cloned = copy->get_desc();
    delete copy;
    EXPECT_TRUE(cloned->is_dying());
    EXPECT_FALSE(e->get_desc()->is_dying());
}

TEST_F(EMITTER, TransformBakesAMatrixIntoTheLocalValuesOnly)
{
    EMITTER_DESC d;
    d.origin = D3DXVECTOR3(1, 0, 0);
    D3DXMATRIX scale, turn, m;
    D3DXMatrixScaling(&scale, 2, 2, 2);
    D3DXMatrixRotationZ(&turn, 3.1415927f / 2);
    // Scale comes first, then the turn, and the shift is written in afterwards so that neither
    // changes it. The origin goes from (1, 0, 0) to (2, 0, 0), then (0, 2, 0), then (0, 7, 0). The
    // direction (0, 1, 0) becomes (-2, 0, 0), because a direction is not shifted.
    D3DXMatrixMultiply(&m, &scale, &turn);
    m._42 = 5;
    d.transform(&m);
    EXPECT_NEAR(d.origin.x, 0.0f, 1e-5f);
    EXPECT_NEAR(d.origin.y, 7.0f, 1e-5f);
    EXPECT_NEAR(d.direction.x, -2.0f, 1e-5f) << "turned and scaled, not normalised again";
    EXPECT_NEAR(d.axis1.y, 2.0f, 1e-5f);
    EXPECT_EQ(d.world_direction, D3DXVECTOR3(0, 1, 0)) << "the world values wait for set_matrix";
    EXPECT_EQ(d.world_origin, D3DXVECTOR3(0, 0, 0));
}
