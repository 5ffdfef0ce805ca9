#pragma once
// Hands out textures by file name: each name is loaded once and the texture
// stays cached until the whole cache is cleared, so any number of meshes and
// effects may hold the same pointer. Also keeps the names that must never be
// DXT-compressed (the "!COMPRESSED_TEX" section of "Game.cfg"): fonts and other
// textures whose fine detail the compression would smear.
#include <atomic>

#include "foundation/list.h"
#include "foundation/list2d.h"
#include "foundation/names.h"
#include "foundation/path_interface.h"

class FILE_DESC;
class TEXTURE;

class TEXTURE_MANAGER {
public:
    // One name of the uncompressed list.
    class ID_WRAPPER {
    public:
        explicit ID_WRAPPER(const char* word)
        {
            id.copy(word);
        }
        const ID_STRING& get_id() const { return id; }
        LIST2D_LINK<ID_WRAPPER*>* get_link(int) { return &link; }

        ID_STRING id;  // made automatic first, then the word is copied over it
        LIST2D_LINK<ID_WRAPPER*> link;
    };

    TEXTURE_MANAGER() = default;
    TEXTURE_MANAGER(const TEXTURE_MANAGER&) = delete;
    TEXTURE_MANAGER& operator=(const TEXTURE_MANAGER&) = delete;
    virtual ~TEXTURE_MANAGER();

    // From the texture folder.
    TEXTURE* get_texture(const char* name, PATH_INTERFACE* paths);
    // Null for "NoEnvMap" (descriptors' word for no environment map) and, for a
    // name not cached yet, without paths. A texture whose image could not be
    // loaded is cached and returned all the same, empty.
    TEXTURE* get_texture_in(const char* name, PATH_INTERFACE* paths, int folder);
    // False for a name of the uncompressed list (ignoring case).
    BOOL is_compressible(const char* name);
    // Replaces the uncompressed list with the words up to "END".
    void load_uncompressed_list(FILE_DESC* file);
    // Deletes every cached texture.
    void clear();

    // Any thread may read it while the loader's thread loads.
    int get_texture_count() const { return count_.load(std::memory_order_relaxed); }
    // The cached textures, newest first, to be walked (never changed) by callers.
    LIST<TEXTURE*>* get_textures() { return &cache_; }
    int get_uncompressed_count() const { return uncompressed_.get_count(); }

private:
    LIST<TEXTURE*> cache_;                // owning, newest first
    std::atomic<int> count_{0};           // cache_'s count
    LIST2D<ID_WRAPPER*> uncompressed_;    // owning, in file order
};
