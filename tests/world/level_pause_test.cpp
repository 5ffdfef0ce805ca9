// The pause and the level's looping sounds.
#include <gtest/gtest.h>

#include "effects/sound_actions.h"
#include "graphics/d3d_renderer.h"
#include "platform/d3dx_math.h"
#include "world/level.h"

namespace {

// Three looping sounds run against the one shared level, and the tests check which of them its
// pause, resume and end reach. Starting a sound puts it in a list of running sounds, and deleting
// it takes it out again.
class LOOP_SOUNDS : public ::testing::Test {
protected:
    void SetUp() override
    {
        D3DXMatrixIdentity(&world);
        // The frame holds the addresses of these two members, so both must live as long as the
        // sounds use it.
        frame = {&world, &velocity};
        for (ACTION::AC_LOOPSOUND* s : {&engine, &siren, &wind}) {
            s->set_frame(&frame);
            s->start();
        }
    }
    void TearDown() override
    {
        // Level and frame timer outlive each test, so a pause left on would leak into the next
        // one.
        level->set_pause(FALSE);
        D3D_RENDERER::get_instance()->get_frametimer()->reset();
    }

    LEVEL* level = LEVEL::get_instance();
    D3DXMATRIX world;
    D3DXVECTOR3 velocity{0, 0, 0};
    ACTION::FRAME frame;
    ACTION::AC_LOOPSOUND engine, siren, wind;
};

TEST_F(LOOP_SOUNDS, a_sound_paused_before_the_pause_stays_paused_after_it_and_a_second_pause_changes_nothing)
{
    siren.set_paused(TRUE);  // as its script left it
    level->set_pause(TRUE);
    EXPECT_TRUE(engine.is_paused());
    EXPECT_TRUE(wind.is_paused());
    // Were the paused states recorded anew here, engine and wind would count as paused beforehand
    // and stay silent after the resume.
    level->set_pause(TRUE);
    EXPECT_TRUE(level->is_paused());
    EXPECT_TRUE(D3D_RENDERER::get_instance()->get_frametimer()->is_paused());

    level->set_pause(FALSE);
    EXPECT_FALSE(engine.is_paused());
    EXPECT_FALSE(wind.is_paused());
    EXPECT_TRUE(siren.is_paused());
    EXPECT_FALSE(D3D_RENDERER::get_instance()->get_frametimer()->is_paused());
}

TEST_F(LOOP_SOUNDS, a_sound_gone_during_the_pause_is_not_touched_when_it_ends)
{
    auto* gone = new ACTION::AC_LOOPSOUND;
    gone->set_frame(&frame);
    gone->start();
    level->set_pause(TRUE);
    delete gone;  // leaves the list of running loop sounds
    // The resume must not reach the deleted sound through a remembered pointer, yet must still
    // wake engine.
    level->set_pause(FALSE);
    EXPECT_FALSE(engine.is_paused());
}

TEST_F(LOOP_SOUNDS, the_level_end_leaves_no_loop_sound_running)
{
    level->end();
    EXPECT_EQ(ACTION::AC_LOOPSOUND::get_active_list()->get_count(), 0);
    // The fixture owns engine, so it can still be asked after the level has ended.
    EXPECT_FALSE(engine.is_running());
}

}  // namespace
