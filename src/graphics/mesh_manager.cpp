/*
 * Turns a mesh name into one shared mesh object, made at the first request. get_mesh_in searches
 * the list, otherwise chooses the class from the name, loads the mesh and puts it in front. count_
 * repeats the list's length as an atomic, so other threads can read it without touching the list;
 * code that changes the list must store it too.
 */
#include "graphics/mesh_manager.h"

#include <cstdio>
#include <cstring>

#include "foundation/log_file.h"
#include "foundation/memory.h"
#include "graphics/d3d_renderer.h"
#include "graphics/mesh.h"
#include "graphics/tween_mesh.h"

MESH_MANAGER* MESH_MANAGER::get_instance()
{
    static MESH_MANAGER instance;
    return &instance;
}

MESH_MANAGER::MESH_MANAGER()
{
    meshes_.set_owner(TRUE);
    // The meshes' buffers leave the renderer's listeners as the cache is
    // emptied at exit: the renderer is built first, so that it outlives it.
    D3D_RENDERER::get_instance();
}

MESH_MANAGER::~MESH_MANAGER() { clear(); }

void MESH_MANAGER::clear()
{
    meshes_.clear();
    count_.store(0, std::memory_order_relaxed);
}

MESH_BASE* MESH_MANAGER::find(const char* name) { return meshes_.find(name); }

MESH_BASE* MESH_MANAGER::get_mesh(const char* name, PATH_INTERFACE* paths)
{
    return get_mesh_in(name, paths, PATH_INTERFACE::MESHES, PATH_INTERFACE::TEXTURES);
}

MESH_BASE* MESH_MANAGER::get_mesh_in(const char* name, PATH_INTERFACE* paths, int mesh_folder, int texture_folder)
{
    if (!name) {
        return nullptr;
    }
    // Looked up before paths is tested, so a cached mesh is found even with null paths.
    if (MESH_BASE* cached = find(name)) {
        return cached;
    }
    if (!paths) {
        return nullptr;
    }
    char upper[ID_STRING::LENGTH];
    std::snprintf(upper, sizeof upper, "%s", name);
    // Changes a to z only: "tree.msh" becomes "TREE.MSH". The case-sensitive extension tests below
    // depend on it.
    for (char* c = upper; *c; ++c) {
        if (*c >= 'a' && *c <= 'z') {
            *c = static_cast<char>(*c - 'a' + 'A');
        }
    }
    MESH_BASE* mesh = nullptr;
    // The extension is matched anywhere in the name, and ".MSH" is tried first.
    if (std::strstr(upper, ".MSH")) {
        mesh = NEW MESH;
    } else if (std::strstr(upper, ".TWM")) {
        mesh = NEW MESH_TWEEN;
    } else {
        return nullptr;
    }
    if (!mesh) {
        log_printf("MESH_MANAGER: no memory for the mesh %s", upper);
        return nullptr;
    }
    mesh->load(upper, paths, mesh_folder, texture_folder);
    meshes_.push_front(mesh);
    count_.store(meshes_.get_count(), std::memory_order_relaxed);
    return mesh;
}
