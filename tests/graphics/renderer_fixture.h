#pragma once
// The renderer with a recording fake device behind it, for the tests of what the
// engine sends to the device. One at a time; the device goes with the fixture.
#include <gtest/gtest.h>

#include "graphics/d3d_renderer.h"
#include "platform/device_fake.h"

namespace kt_test {

// The pooled dynamic buffers the game makes at start-up: one of 65535 vertices
// for each format of the geometry rebuilt every frame.
inline void make_startup_pool()
{
    D3D_RENDERER::get_instance()->get_resource_manager()->create_frame_pool();
}

class FAKE_RENDERER {
public:
    FAKE_RENDERER()
    {
        D3D_RENDERER* r = D3D_RENDERER::get_instance();
        r->set_graphics_system(&graphics);
        r->create(nullptr, "NoSuchSettings.ini");  // every [Grafics] key at its default
        EXPECT_TRUE(D3D_RENDERER::device_exists());
        graphics.clear_calls();
    }
    ~FAKE_RENDERER()
    {
        D3D_RENDERER::get_instance()->destroy();
        D3D_RENDERER::get_instance()->set_graphics_system(nullptr);
    }

    platform::DEVICE* device() const { return D3D_RENDERER::get_instance()->get_device(); }
    // A lost device that the renderer resets in its next frame, telling its listeners.
    void lose_and_reset()
    {
        device()->inject_device_loss(platform::ERR_DEVICENOTRESET);
        D3D_RENDERER::get_instance()->begin_scene();
        EXPECT_TRUE(D3D_RENDERER::get_instance()->is_device_ok());
    }
    // Whether the device has light `index` switched on now.
    bool light_on(DWORD index) const
    {
        BOOL on = FALSE;
        device()->get_light_enable(index, &on);
        return on != FALSE;
    }

    platform::FAKE_GRAPHICS graphics;
};

}  // namespace kt_test
