/*
 * Looks textures up by name in an owning cache list and, on a miss, loads one from the path the
 * caller's PATH_INTERFACE gives and puts it at the front. The lookup takes the name alone, so a
 * texture already cached comes back whatever folder is asked for. A separate list holds the names
 * that is_compressible answers FALSE for.
 */
#include "graphics/texture_manager.h"

#include "foundation/file_desc.h"
#include "foundation/memory.h"
#include "graphics/resource_manager.h"
#include "graphics/texture.h"

TEXTURE_MANAGER::~TEXTURE_MANAGER()
{
    uncompressed_.clear();
    clear();
}

TEXTURE* TEXTURE_MANAGER::get_texture(const char* name, PATH_INTERFACE* paths)
{
    return get_texture_in(name, paths, PATH_INTERFACE::TEXTURES);
}

TEXTURE* TEXTURE_MANAGER::get_texture_in(const char* name, PATH_INTERFACE* paths, int folder)
{
    if (!name || str_equal(name, "NoEnvMap")) {
        return nullptr;
    }
    if (TEXTURE* cached = cache_.find(name)) {
        return cached;
    }
    if (!paths) {
        return nullptr;
    }
    TEXTURE* texture = NEW TEXTURE;
    if (!texture) {
        log_printf("TEXTURE_MANAGER: no memory for the texture %s", name);
        return nullptr;
    }
    texture->load_default(paths->get_path(folder, name));
    cache_.push_front(texture);
    // Relaxed order is enough because a reader takes just the number; it does not make the list
    // itself readable from another thread.
    count_.store(cache_.get_count(), std::memory_order_relaxed);
    return texture;
}

BOOL TEXTURE_MANAGER::is_compressible(const char* name)
{
    return uncompressed_.find(name) ? FALSE : TRUE;
}

void TEXTURE_MANAGER::load_uncompressed_list(FILE_DESC* file)
{
    uncompressed_.clear();
    char word[FILE_DESC::NAME_LENGTH];
    while (file->read_word(word, sizeof word) && !str_equal(word, "END")) {
        ID_WRAPPER* wrapper = NEW ID_WRAPPER(word);
        if (!wrapper) {
            log_printf("TEXTURE_MANAGER: no memory for the uncompressed name %s", word);
            // The names added so far stay in the list, and the words not reached count as
            // compressible.
            return;
        }
        uncompressed_.add_last(wrapper);
    }
}

void TEXTURE_MANAGER::clear()
{
    cache_.clear();
    count_.store(0, std::memory_order_relaxed);
}

// The resource manager's hold on the cache (it keeps it by pointer).
TEXTURE_MANAGER* texture_manager_create() { return NEW TEXTURE_MANAGER; }
void texture_manager_clear(TEXTURE_MANAGER* manager) { manager->clear(); }
void texture_manager_destroy(TEXTURE_MANAGER* manager) { delete manager; }
