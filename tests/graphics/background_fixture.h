#pragma once
// Level files for the background tests: the blocks of a level file written as
// text, meshes of the builder in the data folder, and a sky-box collection kind
// that counts its ends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/mesh_builder.h"
#include "graphics/obj_collection.h"
#include "scene_fixture.h"

namespace kt_test {

namespace level_text {

// "[*NAME*]", the body, "[*END*]".
inline std::string block(const char* name, const std::string& body)
{
    return std::string("[*") + name + "*]\n" + body + "[*END*]\n";
}

inline std::string sky(const char* id) { return std::string("[SKYBOX]\nSkyBoxID= ") + id + "\n"; }

// The light-grid section: cell size, cell count, an origin, the ambient colour.
inline std::string grid(float cell, int nx, int ny, int nz, float r, float g, float b)
{
    char text[256];
    std::snprintf(text, sizeof text,
                  "[LEVELLIGHTS]\nCellSize= %g %g %g\nCellCount= %d %d %d\nOrigin= 0 0 0\nAmbient= %g %g %g\n", cell,
                  cell, cell, nx, ny, nz, r, g, b);
    return text;
}

// The background action list of the tests' counting actions.
inline std::string loop_actions(const std::vector<std::string>& ids)
{
    const std::string list = scene_text::actions(ids);
    return "[LOOP_ACTIONS]\n" + list.substr(list.find('\n') + 1);
}

// A simple object whose render states are given: blend factors, then Z test,
// Z write, blend and lighting.
inline std::string simple_with(const char* id, const char* mesh, const char* states, float x = 0, float y = 0,
                               float z = 0)
{
    return scene_text::leaf("OBJ_SIMPLE", id, mesh, x, y, z, "NO_IP", states);
}

}  // namespace level_text

// A mesh of the builder's shapes in the data folder's mesh folder.
inline void write_mesh(const char* name, const char* texture, const MESH_BUILDER& builder)
{
    MESH_FILE_HEAD head;
    head.set_texture(texture);
    MESH_FILE_DATA data;
    ASSERT_TRUE(builder.to_mesh(&data, &head));
    ASSERT_TRUE(data.save((std::string("Meshes\\") + name).c_str()));
}

inline void write_sky_mesh(const char* name, const char* texture, float size)
{
    MESH_BUILDER b;
    b.add_inward_cube(size);
    write_mesh(name, texture, b);
}

// The mesh tool, run with these arguments; true when it wrote and checked its file.
inline bool run_mesh_tool(const std::string& arguments)
{
    const std::string command = std::string("\"") + KT_MESH_TOOL + "\" " + arguments + " >/dev/null";
    return std::system(command.c_str()) == 0;
}

// A collection that counts how many of its kind have ended.
class TRACKED_COLLECTION : public OBJ_COLLECTION {
public:
    static int& gone()
    {
        static int count = 0;
        return count;
    }
    ~TRACKED_COLLECTION() override { ++gone(); }
};

// Makes every "OBJ_COLLECTION" a tracked one.
class TRACKED_COLLECTION_CREATER : public OBJ3D_BASE::CREATER_BASE {
public:
    OBJ3D_BASE* create(const char* keyword, char*) override
    {
        return OBJ3D_BASE::is_obj_collection(keyword) ? new TRACKED_COLLECTION : nullptr;
    }
};

}  // namespace kt_test
