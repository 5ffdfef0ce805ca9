#pragma once
// What the benchmarks on the recording fake device share: the renderer on it
// with the manual clock and the pooled frame buffers, a camera at (0, 0, -10)
// looking along z, nothing recorded and the log silenced; and the end, which
// lets the fonts and meshes go before their textures, as a level's end does.
#include "effects/font3d.h"
#include "foundation/log_file.h"
#include "graphics/camera.h"
#include "graphics/d3d_renderer.h"
#include "graphics/mesh_manager.h"
#include "platform/device_fake.h"
#include "platform/system_clock.h"

namespace bench {

inline void start_fake_renderer(platform::FAKE_GRAPHICS* graphics, CAMERA* camera)
{
    LOGFILE::redirect_for_tests("/dev/null");
    platform::use_manual_clock_for_tests();
    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    r->set_graphics_system(graphics);
    r->create(nullptr, "NoSuchSettings.ini");
    r->get_resource_manager()->create_frame_pool();
    graphics->set_recording(false);
    camera->init(nullptr, 0, 0, -10, 1, 100);
    camera->activate();
}

inline void stop_fake_renderer()
{
    FONT3D_MNGR::get_instance()->clear();
    MESH_MANAGER::get_instance()->clear();
    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    r->destroy();
    r->set_graphics_system(nullptr);
}

}  // namespace bench
