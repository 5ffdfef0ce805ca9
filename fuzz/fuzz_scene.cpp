// fuzz-seconds: 30
// Any bytes as the files of a scene, on the recording fake device in an empty
// data folder: as a ground file, loaded, queued, drawn with and without a
// camera's view test, saved and cloned. A file the ground takes must never
// make it read or draw past its cells, copy out more than its name buffer, or
// ask the vertex pool for a buffer it cannot have (a fatal exit).
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "foundation/file_desc.h"
#include "foundation/log_file.h"
#include "foundation/path_interface.h"
#include "graphics/camera.h"
#include "graphics/d3d_renderer.h"
#include "graphics/ground_file.h"
#include "graphics/obj_ground.h"
#include "graphics/render_list.h"
#include "graphics/resource_manager.h"
#include "platform/d3dx_math.h"
#include "platform/device_fake.h"
#include "platform/file_system.h"
#include "platform/message_box.h"
#include "platform/system_process.h"

namespace {

// The data folder (memory-backed when the machine has it), the device and its
// pool, made once per process.
struct WORLD {
    platform::FAKE_GRAPHICS graphics;
    PATH_INTERFACE paths;
    CAMERA camera;
    // The working directory stays: libFuzzer keeps its corpus by relative paths.
    std::string dir;

    WORLD()
    {
        dir = std::string(::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") +
                                "/kt_fuzz_scene_" + std::to_string(::getpid());
        LOGFILE::redirect_for_tests("/dev/null");
        paths.set_roots((dir + "/").c_str(), (dir + "/").c_str());
        paths.init_sub_folders();
        set_message_box_sink([](const char*, const char*) {});
        // A fatal exit for one bad file is a fault.
        platform::set_exit_hook_for_tests([](int) { __builtin_trap(); });
        D3D_RENDERER* r = D3D_RENDERER::get_instance();
        r->set_graphics_system(&graphics);
        r->create(nullptr, "NoSuchSettings.ini");
        graphics.set_recording(false);
        r->get_resource_manager()->create_vb_dyn(&VF_XYZ_NORMAL_TEX1, 65535);
        // 50 above the origin looking down: some blocks in view, some not.
        camera.init(nullptr, 0, 0, 0, 1.0f, 200.0f);
        D3DXMATRIX m;
        D3DXMatrixIdentity(&m);
        m._22 = 0, m._23 = 1;
        m._32 = -1, m._33 = 0;
        m._42 = 50;
        camera.set_matrix(&m);
    }
    // Each input finds an empty data folder and leaves nothing behind (libFuzzer
    // may end the process without running destructors).
    void make_folders() const
    {
        platform::fs_make_folder((dir + "/Meshes").c_str());
        platform::fs_make_folder((dir + "/Tex").c_str());
    }
    void remove_folders() const
    {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

void draw_frame(OBJ3D_BASE* object)
{
    D3D_RENDERER::get_instance()->get_resource_manager()->begin_frame();
    object->update(nullptr);
    RENDER_LIST::get_instance()->render_sorted();
}

void fuzz_ground(WORLD* world, const uint8_t* data, size_t size)
{
    if (!platform::fs_write_whole_file((world->dir + "/Meshes/Fuzz.GND").c_str(), data, size)) return;
    OBJ_GROUND ground;
    char texture[GROUND_FILE_DATA::TEXTURE_NAME_LENGTH + 16];
    std::memset(texture, 0x7F, sizeof texture);
    if (ground.load_ground("Fuzz.GND", &world->paths, texture)) {
        if (!std::memchr(texture, 0, GROUND_FILE_DATA::TEXTURE_NAME_LENGTH)) __builtin_trap();
        for (size_t i = GROUND_FILE_DATA::TEXTURE_NAME_LENGTH; i < sizeof texture; ++i) {
            if (texture[i] != 0x7F) __builtin_trap();  // written past the name buffer
        }
        const int n = ground.get_block_size();
        const ARRAY2D<GROUND_QUAD>* cells = ground.get_cells();
        if (n < 1 || n > GROUND_FILE_DATA::MAX_BLOCK_SIZE || ground.get_blocks_across() * n > cells->get_width() ||
            ground.get_blocks_along() * n > cells->get_height()) {
            __builtin_trap();  // accepted a layout the drawing would read past
        }
    } else if (std::memchr(texture, 0, sizeof texture)) {
        __builtin_trap();  // a refused file wrote to the output
    }
    D3D_RENDERER::get_instance()->set_camera(nullptr);
    draw_frame(&ground);
    world->camera.activate();
    draw_frame(&ground);
    D3D_RENDERER::get_instance()->set_camera(nullptr);
    {
        FILE_DESC out;
        if (out.open_write((world->dir + "/Saved.DSC").c_str())) ground.save(&out, 0);
    }
    if (ground.clone()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static WORLD world;
    world.make_folders();
    fuzz_ground(&world, data, size);
    world.remove_folders();
    return 0;
}
