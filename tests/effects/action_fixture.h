#pragma once
// The action tests' world: the screen-effect world (the renderer on the
// recording fake with the start-up pool, a camera at (0, 0, -10) looking along
// +z, the fake clock, a "Tex" folder and a log of its own) plus the particle
// manager on layer 1010 and the stencil shadow manager switched on; and an
// owner that stands in for a collection: a world matrix and a velocity the test
// moves, the frame that points at them and an owning action list.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "effects/action.h"
#include "effects/particles.h"
#include "graphics/shadow_registry.h"
#include "motion/random.h"
#include "platform/d3dx_math.h"
#include "screen_fx_fixture.h"

namespace kt_test {

// What a collection gives its actions: a world matrix, a velocity and the frame
// that points at both.
struct ACTION_OWNER {
    ACTION_OWNER()
    {
        D3DXMatrixIdentity(&world);
        frame.world = &world;
        frame.velocity = &velocity;
    }
    ~ACTION_OWNER() { actions.clear(); }
    ACTION_OWNER(const ACTION_OWNER&) = delete;
    ACTION_OWNER& operator=(const ACTION_OWNER&) = delete;

    void place(float x, float y, float z)
    {
        world._41 = x, world._42 = y, world._43 = z;
    }
    // Every action of the list gets the frame, as an owner does after loading.
    void adopt()
    {
        actions.for_each([&](ACTION::AC_LOOP_BASE* a) { a->set_frame(&frame); });
    }
    void start()
    {
        actions.for_each([](ACTION::AC_LOOP_BASE* a) { a->start(); });
    }
    void update() { actions.for_each(ACTION::update_cb); }
    void set_paused(BOOL paused) { actions.for_each_arg(ACTION::set_paused_cb, paused); }
    ACTION::AC_LOOP_BASE* first() { return actions.get_first(); }

    D3DXMATRIX world;
    D3DXVECTOR3 velocity{0.0f, 0.0f, 0.0f};  // units per second
    ACTION::FRAME frame;
    ACTION::ACTION_LIST actions;
};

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
    // load), then adopted.
    void load_actions(const std::string& text, ACTION_OWNER* into = nullptr)
    {
        ACTION_OWNER* o = into ? into : &owner;
        read_text(text, [&](FILE_DESC* f) { ACTION::load_actions(f, &o->actions, &paths); });
        o->adopt();
    }
    // The owner's list as the file it saves.
    std::string saved_actions(ACTION_OWNER* from = nullptr)
    {
        ACTION_OWNER* o = from ? from : &owner;
        return written([&](FILE_DESC* f) { ACTION::save_actions(f, &o->actions, 0); });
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
