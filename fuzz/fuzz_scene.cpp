// fuzz-seconds: 30
// Any bytes as a scene descriptor on the recording fake device, with an empty
// data folder: read as the body of a collection and as a file of object
// sections, then updated, queued, drawn, saved, copied, asked and flattened.
// The mesh and texture caches are emptied after each input.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "effects/action.h"
#include "foundation/container.h"
#include "foundation/file_desc.h"
#include "foundation/path_interface.h"
#include "fuzz_input_file.h"
#include "graphics/d3d_renderer.h"
#include "graphics/mesh_manager.h"
#include "graphics/obj_collection.h"
#include "graphics/obj_simple.h"
#include "graphics/render_list.h"
#include "graphics/resource_manager.h"
#include "graphics/texture_manager.h"
#include "platform/device_fake.h"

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

// The fake device with the pooled buffers and an empty data folder, once per process.
struct WORLD {
    WORLD()
    {
        graphics.set_recording(false);
        D3D_RENDERER* r = D3D_RENDERER::get_instance();
        r->set_graphics_system(&graphics);
        r->create(nullptr, "NoSuchSettings.ini");
        r->get_resource_manager()->create_vb_dyn(&VF_XYZ_NORMAL_TEX1, 65535);
        r->get_resource_manager()->create_vb_dyn(&VF_XYZ_DIFFUSE, 65535);
        char folder[] = "/tmp/kt_fuzz_scene_XXXXXX";
        root = mkdtemp(folder) ? std::string(folder) + "/" : std::string("/nonexistent/");
        paths.set_roots(root.c_str(), root.c_str());
        paths.init_sub_folders();
        ACTION::set_creater(&actions);
    }
    platform::FAKE_GRAPHICS graphics;
    std::string root;
    PATH_INTERFACE paths;
    FUZZ_CREATER actions;
};

// What the game asks of a loaded tree, frame after frame.
void exercise(OBJ_COLLECTION* top, const std::string& scratch)
{
    top->reset();
    for (int i = 0; i < FRAMES; ++i) {
        D3D_RENDERER::get_instance()->get_frametimer()->update();
        top->update(nullptr);
        RENDER_LIST::get_instance()->render_sorted();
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static WORLD* world = new WORLD;
    const char* path = write_fuzz_input("fuzz_scene", data, size);
    if (!path) return 0;
    const std::string scratch = std::string(path) + ".out";
    {
        FILE_DESC desc;
        if (!desc.open_read(path)) return 0;
        // The bytes as a collection's body...
        OBJ_COLLECTION body;
        body.load(&desc, "Fuzz", &world->paths);
        exercise(&body, scratch);
        // ...and as a file whose first section is an object of any kind.
        desc.seek(0);
        char keyword[FILE_DESC::NAME_LENGTH];
        if (desc.read_section(keyword)) {
            std::unique_ptr<OBJ3D_BASE> obj(OBJ_COLLECTION::load_object(&desc, keyword, &world->paths));
            if (obj && obj->get_type() == OBJ3D_BASE::TYPE_COLLECTION) {
                exercise(static_cast<OBJ_COLLECTION*>(obj.get()), scratch);
            } else if (obj) {
                obj->update(nullptr);
                RENDER_LIST::get_instance()->render_sorted();
                std::unique_ptr<OBJ3D_BASE> copy(obj->clone());
            }
        }
    }
    RENDER_LIST::get_instance()->clear();
    MESH_MANAGER::get_instance()->clear();
    D3D_RENDERER::get_instance()->get_texture_manager()->clear();
    std::remove(scratch.c_str());
    return 0;
}
