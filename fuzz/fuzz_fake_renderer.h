#pragma once
// What the fuzz targets that draw share: a headless process in which a fatal
// error box or exit is a fault, the log switched off, the renderer on the fake
// device (not recording) with the start-up pool of dynamic buffers, the manual
// clock (the same frames for every run of an input) and a camera at (0, 0, -10)
// looking along +z. Paths point at a folder that does not exist.
#include <cstdlib>

#include "foundation/log_file.h"
#include "foundation/path_interface.h"
#include "graphics/camera.h"
#include "graphics/d3d_renderer.h"
#include "graphics/texture.h"
#include "platform/device_fake.h"
#include "platform/system_clock.h"
#include "platform/system_process.h"

// The renderer on `graphics` (not recording) with the start-up pool of dynamic
// buffers, and `camera` at (0, 0, -10) looking along +z made the active one.
inline void fuzz_start_fake_renderer(platform::FAKE_GRAPHICS* graphics, CAMERA* camera)
{
    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    r->set_graphics_system(graphics);
    r->create(nullptr, "NoSuchSettings.ini");
    r->get_resource_manager()->create_frame_pool();
    graphics->set_recording(false);
    camera->init(nullptr, 0, 0, -10, 1, 100);
    camera->activate();
}

struct FUZZ_FAKE_RENDERER {
    FUZZ_FAKE_RENDERER()
    {
        setenv("KT_HEADLESS", "1", 1);
        platform::set_exit_hook_for_tests([](int) { __builtin_trap(); });
        LOGFILE::redirect_for_tests("/dev/null");
        // Texture names come from the input: no cache file is ever written beside one.
        UseCompressedTextures = FALSE;
        platform::use_manual_clock_for_tests();
        fuzz_start_fake_renderer(&graphics, &camera);
        paths.set_roots("/nonexistent/", "/nonexistent/");
        paths.init_sub_folders();
    }
    platform::FAKE_GRAPHICS graphics;
    CAMERA camera;
    PATH_INTERFACE paths;
};
