// fuzz-seconds: 30
// Any bytes as the files of a scene, on the recording fake device in an empty
// data folder (the mesh and texture caches emptied after each input):
// - as a ground file, loaded, queued, drawn with and without a camera's view
//   test, saved and cloned. A file the ground takes must never make it read or
//   draw past its cells, copy out more than its name buffer, or ask the vertex
//   pool for a buffer it cannot have (a fatal exit);
// - as a scene descriptor, read as the body of a collection and as a file of
//   object sections, then updated, queued, drawn, saved, copied, asked and
//   flattened.
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "effects/action.h"
#include "foundation/container.h"
#include "foundation/file_desc.h"
#include "foundation/log_file.h"
#include "foundation/path_interface.h"
#include "graphics/camera.h"
#include "graphics/d3d_renderer.h"
#include "graphics/ground_file.h"
#include "graphics/mesh_manager.h"
#include "graphics/obj_collection.h"
#include "graphics/obj_ground.h"
#include "graphics/render_list.h"
#include "graphics/resource_manager.h"
#include "graphics/texture_manager.h"
#include "platform/d3dx_math.h"
#include "platform/device_fake.h"
#include "platform/file_system.h"
#include "platform/message_box.h"
#include "platform/system_process.h"
#include "fuzz_input_file.h"

namespace {

constexpr int FRAMES = 3;

// An action with one value, as the game's kinds read theirs.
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
    void save(FILE_DESC* file, int) override
    {
        write_entry_head(file, "AC_COUNT");
        file->write_string("Value=", TRUE);
        file->write_float(value_);
    }
    void update() override
    {
        // Every action of a loaded tree follows its owner.
        if (!get_frame() || !get_frame()->world) __builtin_trap();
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

// The data folder (memory-backed when the machine has it), the device and its
// pool, made once per process.
struct WORLD {
    platform::FAKE_GRAPHICS graphics;
    PATH_INTERFACE paths;
    CAMERA camera;
    FUZZ_CREATER actions;
    // The working directory stays: libFuzzer keeps its corpus by relative paths.
    std::string dir;

    WORLD()
    {
        dir = fuzz_scratch_folder("scene");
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
        // The game's start-up pool: the built-in actions a tree may hold draw through all of it.
        r->get_resource_manager()->create_frame_pool();
        ACTION::set_creater(&actions);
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

// What the game asks of a loaded tree, frame after frame.
void exercise(OBJ_COLLECTION* top, const std::string& scratch)
{
    top->reset();
    for (int i = 0; i < FRAMES; ++i) {
        D3D_RENDERER::get_instance()->get_frametimer()->update();
        draw_frame(top);
    }
    top->update_matrix(nullptr);
    RAY ray;
    const D3DXVECTOR3 from(0, 0, -50), along(0, 0, 1);
    ray.set(&from, &along);
    float t = 0.0f;
    MESH_BASE* mesh = nullptr;
    top->pick_mesh(&ray, &t, &mesh);
    top->intersect_ray(FALSE, &ray, 1000.0f, &t);
    BOUNDING_SPHERE s{};
    s.radius = s.radius_sq = 100.0f;
    top->intersect_sphere(FALSE, &s);
    top->find_obj("a");
    top->find_action("a");
    top->set_render_priority(1, 2);
    const D3DXPLANE ground(0, 1, 0, 0);
    top->render_flat_shadows(&ground, TRUE);
    top->render_projected_all(nullptr);
    FILE_DESC out;
    if (out.open_write(scratch.c_str())) top->save(&out, 0);
    out.close();
    std::unique_ptr<OBJ3D_BASE> copy(top->clone());
    if (copy) copy->update(nullptr);
    RENDER_LIST::get_instance()->clear();
    CONTAINER<OBJ3D_BASE*, 16, 64> leaves;
    top->flatten(&leaves, nullptr);
    top->stop();
}

void fuzz_descriptor(WORLD* world, const uint8_t* data, size_t size)
{
    const std::string path = world->dir + "/Scene.DSC", scratch = world->dir + "/Saved.DSC";
    if (!platform::fs_write_whole_file(path.c_str(), data, size)) return;
    FILE_DESC desc;
    if (!desc.open_read(path.c_str())) return;
    // The bytes as a collection's body...
    OBJ_COLLECTION body;
    body.load(&desc, "Fuzz", &world->paths);
    exercise(&body, scratch);
    // ...and as a file whose first section is an object of any kind.
    desc.seek(0);
    char keyword[FILE_DESC::NAME_LENGTH];
    if (!desc.read_section(keyword)) return;
    std::unique_ptr<OBJ3D_BASE> obj(OBJ_COLLECTION::load_object(&desc, keyword, &world->paths));
    if (obj && obj->get_type() == OBJ3D_BASE::TYPE_COLLECTION) {
        exercise(static_cast<OBJ_COLLECTION*>(obj.get()), scratch);
    } else if (obj) {
        draw_frame(obj.get());
        std::unique_ptr<OBJ3D_BASE> copy(obj->clone());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static WORLD world;
    world.make_folders();
    fuzz_ground(&world, data, size);
    fuzz_descriptor(&world, data, size);
    RENDER_LIST::get_instance()->clear();
    MESH_MANAGER::get_instance()->clear();
    D3D_RENDERER::get_instance()->get_texture_manager()->clear();
    world.remove_folders();
    return 0;
}
