// The particle, texture-animation and box actions drawn for real on the OpenGL
// device under Xvfb, on a stand-in owner moved frame by frame on the fake clock:
// a sheet's frame colours where its owner stands, frozen while paused and gone
// after a triggered run; particles that vanish from the screen when their box
// leaves the view (unless the action ignores its box); a box drawn only when
// made by code. Tolerant checks at projected points.
#include <gtest/gtest.h>

#include <string>

#include "action_owner_fixture.h"
#include "effects/effect_actions.h"
#include "effects/particle_action.h"
#include "motion/random.h"
#include "particle_fixture.h"
#include "screen_fx_pixel_fixture.h"
#include "support/fake_clock.h"

using namespace kt_test;

namespace {

constexpr double DT = 0.0201;
const RGB BLACK{0, 0, 0};

int brightness(const RGB& c) { return c.r + c.g + c.b; }

class EFFECT_ACTION_PIXELS : public SCREEN_FX_PIXELS {
protected:
    void SetUp() override
    {
        SCREEN_FX_PIXELS::SetUp();
        PS2::PMANAGER::get_instance()->set_render_layer(1010);
        MERSENNE_TWISTER::get_instance()->seed(1234);
        clock.settle(DT);
    }
    void TearDown() override
    {
        owner.actions.clear();
        PS2::PMANAGER::get_instance()->clear();
        PS2::PMANAGER::get_instance()->release_index_buffer();
        SCREEN_FX_PIXELS::TearDown();
    }
    void load(const std::string& entry) { owner.load(dir, "ActionCount=\t1" + entry, &paths); }
    // One game frame over a black background: the particle manager, the owner's
    // actions, the render list; then the clock moves on.
    void frame()
    {
        r->set_default_states();
        r->clear_target(0xFF000000);
        r->clear_zbuffer();
        ASSERT_TRUE(r->begin_scene());
        PS2::PMANAGER::get_instance()->update();
        owner.update();
        RENDER_LIST::get_instance()->render();
        r->end_scene();
        clock.frame(DT);
    }
    void frames(int n)
    {
        for (int i = 0; i < n; ++i) frame();
    }
    RGB seen(const D3DXVECTOR3& p)
    {
        int x = 0, y = 0;
        project(p, &x, &y);
        return pixel(x, y);
    }

    FAKE_CLOCK clock{r->get_frametimer()};
    ACTION_OWNER owner;
};

}  // namespace

TEST_F(EFFECT_ACTION_PIXELS, ASheetShowsItsFramesWhereItsOwnerStandsFrozenWhilePausedAndGoneAfterATriggeredRun)
{
    // Two frames side by side: red, then blue.
    platform::IMAGE sheet;
    sheet.resize(32, 16, 0xFFFF0000);
    for (int y = 0; y < 16; ++y)
        for (int x = 16; x < 32; ++x) sheet.pixels[size_t(y) * 32 + size_t(x)] = 0xFF0000FF;
    ASSERT_TRUE(platform::write_bmp_image("Tex\\sheet.bmp", sheet));
    load("\n\tAction=\tAC_TEXTURE_ANIM\n\tID=\tblink\n\tTrigger=\tTRIG_TIMED\t0.1 0 0 0.1\n\tOffset=\t0 0 0"
         "\n\tXYDir=\t1 0 0\t0 1 0\n\tTexture=\tsheet.bmp\n\tSubTextureCount=\t2\n\tStartUV=\t0 0\n\tDeltaUV=\t0.5 1"
         "\n\tFlags=\tNo No\n\tRenderstates=\t5 6 Yes Yes No No");
    auto* anim = dynamic_cast<ACTION::AC_TEXTURE_ANIM*>(owner.actions.get_first());
    ASSERT_NE(anim, nullptr);
    owner.place(D3DXVECTOR3(2, 0, 0));
    owner.start();
    const D3DXVECTOR3 here(2, 0, 0), elsewhere(-2, 0, 0);
    frame();
    expect_near(seen(here), {255, 0, 0}, 12, "frame 0");
    expect_near(seen(elsewhere), BLACK, 6, "beside the owner");
    frames(5);
    expect_near(seen(here), {0, 0, 255}, 12, "frame 1 after 0.1 s");
    frames(5);
    expect_near(seen(here), {255, 0, 0}, 12, "frame 0 again");

    anim->set_paused(TRUE);
    frames(15);
    expect_near(seen(here), {255, 0, 0}, 12, "paused on frame 0, still drawn");
    anim->set_paused(FALSE);

    // A triggered run shows both frames once and then hides the quad.
    owner.place(D3DXVECTOR3(-2, 0, 0));
    anim->trigger();
    frame();
    expect_near(seen(elsewhere), {255, 0, 0}, 12, "the run starts at frame 0, at the owner's new place");
    expect_near(seen(here), BLACK, 6, "nothing left at the old place");
    frames(5);
    expect_near(seen(elsewhere), {0, 0, 255}, 12, "the run's frame 1");
    frames(10);
    expect_near(seen(elsewhere), BLACK, 6, "hidden after the run");
}

TEST_F(EFFECT_ACTION_PIXELS, ParticlesVanishWhenTheirBoxLeavesTheViewUnlessTheActionIgnoresIt)
{
    for (const char* use_box : {"Yes", "No"}) {
        SCOPED_TRACE(use_box);
        owner.actions.clear();
        // White particles half a unit wide at the owner's origin, living 100 s,
        // twenty a second; they stay in the world where they were made.
        load(std::string("\n\tAction=\tAC_LOOPPARTICLES\n\tID=\tglow\n\tEmitterDesc=\t0 0 0\t0 1 0\t0\t1 0 0\t0 0 1\t0 0"
                         "\n\tMinMaxVelocity=\t0 0\n\tParticlesPerSecond=\t0\n\tOnWorld=\tYes\n\t") +
             desc_block("PNORMAL", "100\t1") +
             "\tMitte=\t0 0 0\n\tXAxis=\t1 0 0\n\tYAxis=\t0 1 0\n\tZAxis=\t0 0 1\n\tExtents=\t1 1 1"
             "\n\tStepCount=\t1\n\tStep=\t1 20\n\tAddObjVel=\tNo\n\tUseBB=\t" +
             use_box);
        auto* a = dynamic_cast<ACTION::AC_LOOPPARTICLES*>(owner.actions.get_first());
        ASSERT_NE(a, nullptr);
        a->get_cone_emitter()->get_desc()->set_xy_length(0.5f, 0.5f);
        owner.place(D3DXVECTOR3(0, 0, 0));
        owner.start();
        frames(10);
        EXPECT_GT(brightness(seen(D3DXVECTOR3(0, 0, 0))), 600) << "the particles at the origin";

        // The owner goes behind the camera; the particles stay at the origin.
        a->set_paused(TRUE);
        owner.place(D3DXVECTOR3(0, 0, -40));
        frames(2);
        const bool hidden = std::string(use_box) == "Yes";
        if (hidden) {
            expect_near(seen(D3DXVECTOR3(0, 0, 0)), BLACK, 6, "hidden with the box out of view");
        } else {
            EXPECT_GT(brightness(seen(D3DXVECTOR3(0, 0, 0))), 600) << "drawn whatever the box";
        }
        owner.place(D3DXVECTOR3(0, 0, 0));
        frames(1);
        EXPECT_GT(brightness(seen(D3DXVECTOR3(0, 0, 0))), 600) << "shown again with the box in view";
    }
}

TEST_F(EFFECT_ACTION_PIXELS, OnlyABoxMadeByCodeIsDrawn)
{
    load("\n\tAction=\tAC_BBOX\n\tID=\tbounds\n\tMitte=\t0 0 0\n\tXAxis=\t1 0 0\n\tYAxis=\t0 1 0\n\tZAxis=\t0 0 1"
         "\n\tExtents=\t2 2 2\n\tShowBB=\tYes");
    owner.start();
    frame();
    expect_near(seen(D3DXVECTOR3(0, 0, 0)), BLACK, 6, "a loaded box");

    ACTION::AC_LOOP_BASE* made = ACTION::create_action("AC_BBOX");
    ASSERT_NE(made, nullptr);
    made->set_frame(&owner.frame);
    owner.actions.push_front(made);
    static_cast<ACTION::AC_BBOX*>(made)->get_box()->extent[0] = 2.0f;
    frame();
    // Its pale faces over the black background.
    EXPECT_GT(brightness(seen(D3DXVECTOR3(0, 0, 0))), 60) << "a box made by code";
}
