// Clip lists played frame by frame: weights along the easing curves, the change
// to the next clip with the time left over, skipped clips on long frames, the
// loop, and a paused clock.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "graphics/d3d_renderer.h"
#include "graphics/mesh_animation.h"

using MESHES::MESH_ANIMATION;

namespace {

// Clips of the given durations, clip i blending keyframe i into i + 1.
void make_clips(MESH_ANIMATION* anim, std::vector<float> durations, DWORD ease = MESH_ANIMATION::ONE_ANIM::LINEAR)
{
    MEMBUFFER<MESH_ANIMATION::ONE_ANIM>* clips = anim->get_clips();
    ASSERT_TRUE(clips->resize(static_cast<int>(durations.size())));
    for (size_t i = 0; i < durations.size(); ++i) {
        MESH_ANIMATION::ONE_ANIM* c = clips->at(static_cast<int>(i));
        *c = MESH_ANIMATION::ONE_ANIM();
        c->duration = durations[i];
        c->key_from = static_cast<DWORD>(i);
        c->key_to = static_cast<DWORD>(i + 1);
        c->ease_mode = ease;
    }
    anim->restart();
}

}  // namespace

TEST(MeshAnimation, WeightsFollowTheEasingCurveAndTheEndItselfIsNotFinished)
{
    struct CASE {
        DWORD ease;
        float time;
        float weight;
        BOOL finished;
    } cases[] = {
        {0, 0.5f, 0.5f, FALSE},
        {0, 1.0f, 1.0f, FALSE},
        {1, 0.5f, 0.70710677f, FALSE},
        {2, 0.5f, 0.29289323f, FALSE},
        {7, 0.5f, 0.0f, FALSE},     // an unknown curve keeps the weight
        {0, 1.25f, 0.0f, TRUE},     // past the end the weight stays as it was
    };
    for (const CASE& c : cases) {
        MESH_ANIMATION::ONE_ANIM clip;
        clip.ease_mode = c.ease;
        EXPECT_EQ(clip.step_by(c.time), c.finished) << c.ease << " " << c.time;
        EXPECT_NEAR(clip.weight, c.weight, 1e-5f) << c.ease << " " << c.time;
    }
}

TEST(MeshAnimation, TheTimeLeftOverCarriesIntoTheNextClipAsAFractionOfItsLength)
{
    MESH_ANIMATION anim;
    make_clips(&anim, {1.0f, 2.0f});
    anim.update_by(0.6f);
    EXPECT_EQ(anim.get_current(), 0);
    anim.update_by(0.6f);
    ASSERT_EQ(anim.get_current(), 1);
    EXPECT_NEAR(anim.get_clips()->at(1)->time, 0.4f, 1e-5f);  // 0.2 of its 2 seconds
    int from = -1, to = -1;
    float weight = -1.0f;
    anim.get_keys(&from, &to, &weight);
    EXPECT_EQ(from, 1);
    EXPECT_EQ(to, 2);
    EXPECT_NEAR(weight, 0.2f, 1e-5f);
}

TEST(MeshAnimation, ALongFrameSkipsWholeClipsAndTheListLoops)
{
    MESH_ANIMATION anim;
    make_clips(&anim, {1.0f, 1.0f, 1.0f});
    anim.update_by(1.5f);  // into clip 1 at 0.5
    ASSERT_EQ(anim.get_current(), 1);
    anim.update_by(1.8f);  // clip 1 at 2.3: two clips on, round to clip 0 at 0.3
    EXPECT_EQ(anim.get_current(), 0);
    EXPECT_NEAR(anim.get_clips()->at(0)->time, 0.3f, 1e-4f);
    // A frame of many rounds still lands inside the list.
    anim.update_by(3000001.5f);
    EXPECT_GE(anim.get_current(), 0);
    EXPECT_LT(anim.get_current(), 3);
}

TEST(MeshAnimation, ClipsWithoutLengthNeverHoldTheListOrLeaveIt)
{
    MESH_ANIMATION anim;
    make_clips(&anim, {0.0f, -1.0f, 1.0f});
    for (int frame = 0; frame < 10; ++frame) {
        anim.update_by(0.25f);
        ASSERT_GE(anim.get_current(), 0);
        ASSERT_LT(anim.get_current(), 3);
    }
}

TEST(MeshAnimation, APausedClockLeavesTimeAndWeightAlone)
{
    MESH_ANIMATION anim;
    make_clips(&anim, {1.0f});
    anim.update_by(0.3f);
    FRAMETIMER* timer = D3D_RENDERER::get_instance()->get_frametimer();
    timer->pause(TRUE);
    anim.update();
    timer->pause(FALSE);
    EXPECT_NEAR(anim.get_clips()->at(0)->time, 0.3f, 1e-6f);
    EXPECT_NEAR(anim.get_clips()->at(0)->weight, 0.3f, 1e-6f);
    // Running, the clip moves by the game frame time.
    const float step = timer->get_frame_time();
    anim.update();
    EXPECT_NEAR(anim.get_clips()->at(0)->time, 0.3f + step, 1e-6f);
}
