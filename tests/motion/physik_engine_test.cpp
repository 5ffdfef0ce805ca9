// Gravity scaled to the frame, set as the game sets it at start-up and updated
// per frame as the background-object manager does.
#include "motion/physik_engine.h"

#include <gtest/gtest.h>

#include "graphics/d3d_renderer.h"
#include "support/fake_clock.h"

TEST(PhysikEngine, GravityPerFrameFollowsTheGameFrameTime)
{
    kt_test::FAKE_CLOCK clock{D3D_RENDERER::get_instance()->get_frametimer()};
    PHYSIKENGINE* p = PHYSIKENGINE::get_instance();
    const D3DXVECTOR3 g(0, -9.81f, 0);
    p->set_gravity(&g);
    EXPECT_FLOAT_EQ(p->get_gravity_length(), 9.81f);

    clock.settle(0.02);
    p->update();
    EXPECT_FLOAT_EQ(p->get_gravity_per_frame()->y, -9.81f * 0.02f);
    EXPECT_EQ(p->get_gravity_per_frame()->x, 0.0f);

    D3D_RENDERER::get_instance()->get_frametimer()->pause(TRUE);
    clock.frame(0.02);
    p->update();
    EXPECT_EQ(p->get_gravity_per_frame()->y, 0.0f);
    EXPECT_EQ(p->get_gravity()->y, -9.81f);
}
