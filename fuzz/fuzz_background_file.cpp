// fuzz-seconds: 30
// Any bytes as a level file of the background: loaded with the prefix "Bg_" in
// an empty data folder on the recording fake device, reset, one frame in the
// level's order (the background's sky pass and update, then the main pass with
// its own depth clear), then cleared. Whatever the file, every reader must end,
// the sky box must never also stand in the object list, and clear must leave
// nothing behind.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "effects/action.h"
#include "effects/level_lights.h"
#include "effects/particles.h"
#include "foundation/file_desc.h"
#include "foundation/log_file.h"
#include "foundation/path_interface.h"
#include "fuzz_input_file.h"
#include "graphics/bgobj_manager.h"
#include "graphics/camera.h"
#include "graphics/d3d_renderer.h"
#include "graphics/mesh_manager.h"
#include "graphics/render_list.h"
#include "graphics/resource_manager.h"
#include "graphics/texture_manager.h"
#include "platform/device_fake.h"
#include "platform/file_system.h"
#include "platform/message_box.h"
#include "platform/system_clock.h"
#include "platform/system_process.h"

namespace {

// The tests' counting action kind, so that action lists of the tests' files load.
class FUZZ_ACTION : public ACTION::AC_LOOP_BASE {
public:
    BOOL load(FILE_DESC* file, const char* id, PATH_INTERFACE* paths) override
    {
        AC_LOOP_BASE::load(file, id, paths);
        char label[FILE_DESC::NAME_LENGTH];
        file->read_word(label);
        file->read_float(&value_);
        return TRUE;
    }
    void save(FILE_DESC* file, int) override { write_entry_head(file, "AC_COUNT"); }
    void update() override
    {
        // Background actions see the manager's world at rest.
        if (!get_frame() || !get_frame()->world || !get_frame()->velocity) __builtin_trap();
    }
    AC_LOOP_BASE* clone() override { return new FUZZ_ACTION; }
    void transform(const D3DXMATRIX*) override {}
    int get_type() override { return 100; }

private:
    float value_ = 0.0f;
};

class FUZZ_CREATER : public ACTION::CREATER_BASE {
public:
    ACTION::AC_LOOP_BASE* create(const char* keyword) override
    {
        return str_equal(keyword, "AC_COUNT") ? new FUZZ_ACTION : nullptr;
    }
};

// The device with the game's pooled buffers and particle layer, a camera, a
// steady frame time, and a data folder (memory-backed when the machine has it).
struct WORLD {
    platform::FAKE_GRAPHICS graphics;
    PATH_INTERFACE paths;
    CAMERA camera;
    FUZZ_CREATER actions;
    std::string dir;

    WORLD()
    {
        dir = fuzz_scratch_folder("background");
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
        r->get_resource_manager()->create_frame_pool();
        PS2::PMANAGER::get_instance()->set_render_layer(1010);
        platform::use_manual_clock_for_tests();
        r->get_frametimer()->reset();
        for (int i = 0; i < 10; ++i) {
            platform::advance_manual_clock(0.05);
            r->get_frametimer()->update();
        }
        ACTION::set_creater(&actions);
        camera.init(nullptr, 0.0f, 5.0f, -20.0f, 0.5f, 500.0f);
        camera.activate();
    }
    void make_folders() const
    {
        platform::fs_make_folder((dir + "/Meshes").c_str());
        platform::fs_make_folder((dir + "/Tex").c_str());
    }
    // Each input finds an empty data folder (libFuzzer may end the process
    // without running destructors).
    void remove_folders() const
    {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

void level_frame(BGOBJ_MANAGER* bg)
{
    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    bg->render();
    bg->update();
    r->clear_zbuffer_stencil();
    if (r->begin_scene()) {
        RENDER_LIST::get_instance()->render();
        r->end_scene();
    }
    RENDER_LIST::get_instance()->clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static WORLD world;
    world.make_folders();
    const char* path = write_fuzz_input("fuzz_background_file", data, size);
    if (!path) return 0;
    BGOBJ_MANAGER* bg = BGOBJ_MNGR::get_instance();
    bg->load(path, &world.paths, "Bg_");
    bg->reset();
    OBJ_COLLECTION* sky = bg->get_skybox()->get_collection();
    for (OBJ3D_BASE* o = bg->get_objects()->get_first(); o; o = o->next) {
        if (o == sky) __builtin_trap();  // owned twice
    }
    bg->find_obj("Bg_sky");
    level_frame(bg);
    bg->clear();
    if (bg->get_objects()->get_count() || bg->get_actions()->get_count() || bg->get_skybox()->get_collection()) {
        __builtin_trap();
    }
    PS2::PMANAGER::get_instance()->clear();
    // The next input starts from the start-up grid, as the game does.
    LEVELLIGHTS::get_instance()->init_grid(1e20f, 1e20f, 1e20f, 1, 1, 1);
    MESH_MANAGER::get_instance()->clear();
    D3D_RENDERER::get_instance()->get_texture_manager()->clear();
    std::remove(path);
    world.remove_folders();
    return 0;
}
