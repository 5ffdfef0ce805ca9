// The screen blend event on the recording fake device: its job is queued once
// a frame however often it starts, again after a frame cleared without
// drawing, and no more after reset.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "effects/screen_fx_fixture.h"
#include "graphics/render_list.h"
#include "world/level.h"
#include "world/recording_events.h"
#include "world/screen_events.h"

namespace {

class BLEND_EVENTS : public kt_test::SCREEN_FX_TEST {
protected:
    void SetUp() override
    {
        SCREEN_FX_TEST::SetUp();
        write_texture("white.bmp", 0xFFFFFFFF);
        kt_test::register_recording_events();
    }
};

TEST_F(BLEND_EVENTS, a_blend_started_twice_in_a_frame_queues_one_job_and_reset_stops_the_queueing)
{
    RENDER_LIST* list = RENDER_LIST::get_instance();
    list->clear();
    kt_test::write_file(dir + "/blend.txt",
               "[SCREENBLENDER] Name= b Blender= white.bmp 0 100 0 0 1 1 0.5 Renderstates= 5 6 No No Yes No\n"
               "[REC] Name= after\n");
    auto mngr = std::make_unique<EVENT_MNGR>();
    mngr->load_path((dir + "/blend.txt").c_str(), nullptr);
    auto* b = dynamic_cast<EVENT_MNGR::EV_SCREENBLENDER*>(mngr->find_event("b"));
    ASSERT_NE(b, nullptr);
    EXPECT_NE(mngr->find_event("after"), nullptr);
    EXPECT_FALSE(b->get_render_states()->has(RENDERSTATES::Z_TEST));
    EXPECT_TRUE(b->get_render_states()->has(RENDERSTATES::BLEND));
    EXPECT_EQ(b->get_job()->layer, 9999999);
    b->start();
    b->start();
    mngr->update();
    EXPECT_EQ(list->get_transparent_count(), 1);
    // A frame cleared without drawing (a level's end) does not leave it waiting.
    list->clear();
    mngr->update();
    EXPECT_EQ(list->get_transparent_count(), 1);
    list->clear();
    mngr->reset();
    mngr->update();
    EXPECT_EQ(list->get_transparent_count(), 0);
}

}  // namespace
