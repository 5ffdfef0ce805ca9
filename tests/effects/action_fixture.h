#pragma once
// The action tests' world: the screen-effect world (the renderer on the
// recording fake with the start-up pool, a camera at (0, 0, -10) looking along
// +z, the fake clock, a "Tex" folder and a log of its own) plus the particle
// manager on layer 1010 and the stencil shadow manager switched on; and an
// owner that stands in for a collection.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "action_owner_fixture.h"
#include "effects/action.h"
#include "effects/particles.h"
#include "graphics/shadow_registry.h"
#include "motion/random.h"
#include "platform/d3dx_math.h"
#include "screen_fx_fixture.h"

namespace kt_test {

class ACTION_TEST : public SCREEN_FX_TEST {
protected:
    void SetUp() override
    {
        SCREEN_FX_TEST::SetUp();
        PS2::PMANAGER::get_instance()->set_render_layer(1010);
        STENCIL_SHADOW_MANAGER::get_instance()->set_enabled(TRUE);
        MERSENNE_TWISTER::get_instance()->seed(1234);
    }
    void TearDown() override
    {
        owner.actions.clear();
        PS2::PMANAGER::get_instance()->clear();
        PS2::PMANAGER::get_instance()->release_index_buffer();
        STENCIL_SHADOW_MANAGER::get_instance()->set_enabled(TRUE);
        SCREEN_FX_TEST::TearDown();
    }

    // An action list read from `text` into the owner (at the head, as files
    // load), each action given the owner's frame.
    void load_actions(const std::string& text, ACTION_OWNER* into = nullptr)
    {
        (into ? into : &owner)->load(dir, text, &paths);
    }
    // The owner's list as the file it saves.
    std::string saved_actions(ACTION_OWNER* from = nullptr)
    {
        return kt_test::saved_actions(dir, &(from ? from : &owner)->actions);
    }
    // One frame of the game: the particle manager queues its jobs, the owner
    // updates its actions (`also` does what else the test needs), the pass
    // draws; then `seconds` pass on the clock.
    void game_frame(double seconds = 0.02, const std::function<void()>& also = {})
    {
        frame(seconds, [&] {
            PS2::PMANAGER::get_instance()->update();
            owner.update();
            if (also) also();
        });
    }
    // Frames of `seconds` until `total` seconds have passed; `each` after every one.
    void run(double total, double seconds = 0.02, const std::function<void()>& each = {})
    {
        const int n = static_cast<int>(total / seconds + 0.5);
        for (int i = 0; i < n; ++i) {
            game_frame(seconds);
            if (each) each();
        }
    }

    ACTION_OWNER owner;
};

}  // namespace kt_test
