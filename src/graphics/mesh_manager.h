#pragma once
// The one cache of meshes: every object asks it for its mesh by file name, each
// file is loaded once and the mesh is shared by all who ask. Names are kept
// upper-cased and found in any letter case; the file layer finds the file
// whatever the case of its name on disk. A file that is missing or broken is
// logged once and cached as an empty mesh that draws nothing, so the level goes
// on and later requests neither load nor log it again.
// The cache owns its meshes; they live until clear() at shutdown.
// One thread at a time: the main thread or the level loader.
#include <atomic>

#include "foundation/list.h"
#include "foundation/path_interface.h"
#include "graphics/mesh_base.h"

class MESH_MANAGER {
public:
    static MESH_MANAGER* get_instance();

    MESH_MANAGER();
    MESH_MANAGER(const MESH_MANAGER&) = delete;
    MESH_MANAGER& operator=(const MESH_MANAGER&) = delete;
    virtual ~MESH_MANAGER();

    // The mesh from the mesh folder, its texture from the texture folder.
    MESH_BASE* get_mesh(const char* name, PATH_INTERFACE* paths);
    // A cached mesh whatever the folders; else, with paths, a new ".MSH" or
    // ".TWM" mesh (by the name) loaded and cached. Null without paths, for other
    // names and without memory.
    MESH_BASE* get_mesh_in(const char* name, PATH_INTERFACE* paths, int mesh_folder, int texture_folder);
    MESH_BASE* find(const char* name);
    LIST<MESH_BASE*>* get_meshes() { return &meshes_; }
    // The cached meshes; any thread may read it while the loader's thread loads.
    int get_mesh_count() const { return count_.load(std::memory_order_relaxed); }
    // Deletes every mesh.
    void clear();

private:
    LIST<MESH_BASE*> meshes_;  // newest first
    std::atomic<int> count_{0};
};
