/*
 * Builds descriptor text from small string functions, writes it into a data folder, loads it
 * through OBJ_COLLECTION and lets tests look at the result as saved text, id lists or queued
 * render jobs. The AC_COUNT blocks in such text become COUNT_ACTION objects through the creater
 * that SetUp installs, so loading has to come after it. Several engine hooks are global and point
 * at members of the fixture; TearDown takes them back before those members are destroyed.
 */
#pragma once
// Fixtures of the scene-object tests: the recording fake renderer with the
// pooled buffers, a data folder with box and tween meshes, a camera looking
// down the z axis, a fake clock, an action kind of the tests' own (counting
// what it is told) and scenes loaded from descriptor text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "effects/action.h"
#include "foundation/file_desc.h"
#include "graphics/camera.h"
#include "graphics/mesh_builder.h"
#include "graphics/obj_collection.h"
#include "graphics/obj_simple.h"
#include "graphics/render_list.h"
#include "mesh_draw_fixture.h"
#include "renderer_fixture.h"
#include "support/fake_clock.h"

namespace kt_test {

// An action that counts what its owner tells it and remembers its frame.
class COUNT_ACTION : public ACTION::AC_LOOP_BASE {
public:
    // The id arrives as an argument, so after the base class's part only "Value= 1" is left; label
    // just steps over the word "Value=".
    BOOL load(FILE_DESC* file, const char* id, PATH_INTERFACE* paths) override
    {
        AC_LOOP_BASE::load(file, id, paths);
        char label[FILE_DESC::NAME_LENGTH];
        file->read_word(label);
        file->read_float(&value);
        return TRUE;
    }
    // Writes the keyword that COUNT_ACTION_CREATER answers to and the value in the form load
    // reads, so a saved scene can be loaded again. The indentation argument is ignored.
    void save(FILE_DESC* file, int) override
    {
        write_entry_head(file, "AC_COUNT");
        file->write_string("Value=", TRUE);
        file->write_float(value);
    }
    void start() override { ++starts; }
    void update() override { ++updates; }
    void stop() override { ++stops; }
    // Copies the id and the value; the counters, the pause state and the scale of the copy start
    // afresh, so a test can tell what the copy itself was told.
    AC_LOOP_BASE* clone() override
    {
        // Lets a test play an action that cannot be cloned.
        if (refuse_clone) return nullptr;
        COUNT_ACTION* copy = new COUNT_ACTION;
        copy->id_.set(&id_);
        copy->value = value;
        return copy;
    }
    void transform(const D3DXMATRIX* m) override { ++transforms; }
    int get_type() override { return 100; }
    void set_paused(BOOL p) override { paused = p; }
    BOOL is_paused() override { return paused; }
    // Keeps the last factor, not the product: after scale(2) and scale(3) scaled_by is 3.
    void scale(float s) override { scaled_by = s; }

    float value = 0.0f;
    int starts = 0, updates = 0, stops = 0, transforms = 0;
    BOOL paused = FALSE;
    float scaled_by = 0.0f;
    BOOL refuse_clone = FALSE;
};

class COUNT_ACTION_CREATER : public ACTION::CREATER_BASE {
public:
    // Gives null for any other keyword. The creater keeps no pointer to what it made.
    ACTION::AC_LOOP_BASE* create(const char* keyword) override
    {
        return str_equal(keyword, "AC_COUNT") ? new COUNT_ACTION : nullptr;
    }
};

// Texts of descriptor blocks.
namespace scene_text {

// Three identity rows and the position in the fourth: matrix(-4, 1, 0) ends with "Matrix= -4 1 0
// 1". %g keeps six significant digits.
inline std::string matrix(float x = 0, float y = 0, float z = 0)
{
    char text[256];
    std::snprintf(text, sizeof text,
                  "Matrix= 1 0 0 0\nMatrix= 0 1 0 0\nMatrix= 0 0 1 0\nMatrix= %g %g %g 1\n", x, y, z);
    return text;
}

// A simple or tweened object block.
inline std::string leaf(const char* keyword, const char* id, const char* mesh, float x = 0, float y = 0, float z = 0,
                        const char* interpolator = "NO_IP", const char* extra_states = "5 6 Yes Yes No No")
{
    // The interpolator text may bring lines of its own, such as "ROTATION_IP\nRotVelocitysXYZ= 0
    // 90 0". Some tests search for the exact RenderPri and EnvMap texts to replace them, so a
    // change of spelling here breaks them.
    return std::string("[") + keyword + "]\nId= " + id + "\nMeshID= " + mesh + "\n" + matrix(x, y, z) +
           "Shadow= 0\nRenderstates= " + extra_states + "\nInterpolator= " + interpolator +
           "\nRenderPri= 0 0\nEnvMap= NoEnvMap\n";
}

inline std::string simple(const char* id, const char* mesh = "Box.MSH", float x = 0, float y = 0, float z = 0)
{
    return leaf("OBJ_SIMPLE", id, mesh, x, y, z);
}

inline std::string collection_head(const char* id, float x = 0, float y = 0, float z = 0,
                                   const char* interpolator = "NO_IP")
{
    // Leaves the block open: children and an action block may follow, and end() has to close it.
    return std::string("[OBJ_COLLECTION]\nId= ") + id + "\n" + matrix(x, y, z) + "Interpolator= " + interpolator +
           "\n";
}

inline std::string marker(const char* id, float x = 0, float y = 0, float z = 0)
{
    return std::string("[MARKER]\nId= ") + id + "\n" + matrix(x, y, z);
}

inline std::string actions(const std::vector<std::string>& ids)
{
    // The count comes from the vector, so it agrees with the entries: two ids give "ActionCount=
    // 2" and two Action blocks, an empty vector gives 0 and no block.
    std::string text = "[ACTIONS]\nActionCount= " + std::to_string(ids.size()) + "\n";
    for (const std::string& id : ids) text += "Action= AC_COUNT\nID= " + id + "\nValue= 1\n";
    return text;
}

inline std::string end() { return "[END]\n"; }

}  // namespace scene_text

// Runs the mesh tool's scene writer into folder; true when it succeeded.
inline bool write_tool_scene(const std::string& folder)
{
    // KT_MESH_TOOL is a string macro supplied by the build. The quotes keep paths with spaces
    // whole; normal output is dropped while error output stays visible.
    const std::string command = std::string("\"") + KT_MESH_TOOL + "\" scene \"" + folder + "\" >/dev/null";
    return std::system(command.c_str()) == 0;
}

class SCENE_TEST : public ::testing::Test {
protected:
    // The renderer member is already constructed when this runs, so the fake device exists before
    // the pool and the meshes are made.
    void SetUp() override
    {
        make_mesh_pool();
        MESH_DATA_FOLDER::write_texture("white.bmp", 0xFFFFFFFF);
        MESH_DATA_FOLDER::write_texture("glass.tga", 0x80FFFFFF);
        MESH_DATA_FOLDER::write_box("Box.MSH", "white.bmp");
        MESH_DATA_FOLDER::write_box("Glass.MSH", "glass.tga");
        TWEEN_SHAPE flap;
        MESH_DATA_FOLDER::write_tween("Flap.TWM", flap, "white.bmp");
        // Placed 20 units before the origin, so objects at the builders' default position lie in
        // front of it.
        camera.init(nullptr, 0, 0, -20, 0.5f, 200.0f);
        camera.activate();
        camera.update_axes();
        // Stores the address of a member, which is why TearDown must reset it.
        ACTION::set_creater(&action_kinds);
        RENDER_LIST::get_instance()->clear();
        clock.settle(0.02);
    }
    void TearDown() override
    {
        // The list is shared by all tests of the process; jobs left in it would be counted by
        // queued() in the next one.
        RENDER_LIST::get_instance()->clear();
        ACTION::set_creater(nullptr);
        // The creater, the load callback and the debug flag are static, so a test that set them
        // would otherwise affect later tests.
        OBJ3D_BASE::set_creater(nullptr);
        OBJ3D_BASE::set_load_callback(nullptr);
        OBJ3D_BASE::debug_boxes = FALSE;
        // The camera member dies with the fixture, so the renderer must let go of it first.
        D3D_RENDERER::get_instance()->set_camera(nullptr);
    }

    // The first object section of the text, loaded from a file of the data folder.
    std::unique_ptr<OBJ3D_BASE> load_object(const std::string& text, const char* name = "Scene.DSC")
    {
        write_file(folder.dir + "/" + name, text);
        FILE_DESC f;
        EXPECT_TRUE(f.open_read(name));
        char keyword[FILE_DESC::NAME_LENGTH];
        // Text without a section gives null and no failed expectation, leaving the judgement to
        // the caller.
        if (!f.read_section(keyword)) return nullptr;
        return std::unique_ptr<OBJ3D_BASE>(OBJ_COLLECTION::load_object(&f, keyword, &folder.paths));
    }
    std::unique_ptr<OBJ_COLLECTION> load(const std::string& text, const char* name = "Scene.DSC")
    {
        std::unique_ptr<OBJ3D_BASE> obj = load_object(text, name);
        EXPECT_TRUE(obj && obj->get_type() == OBJ3D_BASE::TYPE_COLLECTION);
        // Records the failure and returns null; an object of another kind is freed by obj, so
        // callers have to check the result.
        if (!obj || obj->get_type() != OBJ3D_BASE::TYPE_COLLECTION) return nullptr;
        // Ownership moves over by release, since a unique_ptr to the base does not convert to one
        // of the derived type.
        return std::unique_ptr<OBJ_COLLECTION>(static_cast<OBJ_COLLECTION*>(obj.release()));
    }
    // The object's block as save writes it.
    std::string saved(OBJ3D_BASE* obj, const char* name = "Saved.DSC")
    {
        FILE_DESC f;
        EXPECT_TRUE(f.open_write(name));
        obj->save(&f, 0);
        // Closed before the text is read back, so that everything written is in the file.
        f.close();
        return read_file(folder.dir + "/" + name);
    }
    // The ids of a collection's children in list order.
    static std::vector<std::string> child_ids(OBJ_COLLECTION* c)
    {
        std::vector<std::string> ids;
        // Direct children only; the contents of nested collections do not appear.
        c->get_children()->for_each([&](OBJ3D_BASE* o) { ids.emplace_back(o->get_id()->c_str()); });
        return ids;
    }
    static std::vector<std::string> action_ids(OBJ_COLLECTION* c)
    {
        std::vector<std::string> ids;
        c->get_actions()->for_each([&](ACTION::AC_LOOP_BASE* a) { ids.emplace_back(a->get_id()->c_str()); });
        return ids;
    }
    // The render jobs queued this frame.
    static int queued()
    {
        RENDER_LIST* list = RENDER_LIST::get_instance();
        return list->get_opaque_count() + list->get_transparent_count();
    }
    static bool is_queued(OBJ3D_BASE* obj)
    {
        RENDER_LIST* list = RENDER_LIST::get_instance();
        RENDER_LIST::RENDER_JOB* job = obj->get_render_job();
        // Looks for the object's own job by address in both lists, as the job may be queued as
        // opaque or transparent. The loop cannot be left early, so found stays true once set.
        for (LIST<RENDER_LIST::RENDER_JOB*>* l : {list->get_opaque_list(), list->get_transparent_list()}) {
            bool found = false;
            l->for_each([&](RENDER_LIST::RENDER_JOB* j) { found = found || j == job; });
            if (found) return true;
        }
        return false;
    }

    // Declaration order matters: the renderer is built first, so the clock below can take its
    // frame timer, and is destroyed last, after the folder and the camera.
    FAKE_RENDERER renderer;
    MESH_DATA_FOLDER folder{"scene"};
    CAMERA camera;
    FAKE_CLOCK clock{D3D_RENDERER::get_instance()->get_frametimer()};
    COUNT_ACTION_CREATER action_kinds;
};

}  // namespace kt_test
