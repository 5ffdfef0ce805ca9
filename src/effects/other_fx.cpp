/*
 * Moves texture names between effect blocks and the texture manager. A missing texture becomes a
 * null pointer instead of an error, and can_draw is the test that drawing code makes before it
 * uses one.
 */
#include "effects/other_fx.h"

#include "foundation/file_desc.h"
#include "foundation/log_file.h"
#include "foundation/names.h"
#include "graphics/d3d_renderer.h"
#include "graphics/texture.h"
#include "graphics/texture_manager.h"

namespace OTHER_FX {

void skip_label(FILE_DESC* f)
{
    char word[FILE_DESC::NAME_LENGTH];
    f->read_word(word, sizeof word);
}

TEXTURE* find_texture(const char* name, PATH_INTERFACE* paths, const char* owner)
{
    // A null name counts as "None" and stays out of the log.
    if (!name || str_equal(name, NO_TEXTURE_NAME)) {
        return nullptr;
    }
    TEXTURE_MANAGER* manager = D3D_RENDERER::get_instance()->get_texture_manager();
    TEXTURE* texture = manager ? manager->get_texture(name, paths) : nullptr;
    if (!texture) {
        log_printf("%s: no texture %s, nothing is drawn", owner, name);
    }
    return texture;
}

TEXTURE* read_texture(FILE_DESC* f, PATH_INTERFACE* paths, const char* owner)
{
    ID_STRING name;
    if (!f->read_word(name, ID_STRING::LENGTH)) {
        log_printf("%s: the file ends before the texture name, nothing is drawn", owner);
        return nullptr;
    }
    return find_texture(name, paths, owner);
}

void write_texture_name(FILE_DESC* f, const TEXTURE* texture)
{
    // Writing a word even without a texture keeps the block's word order intact; find_texture
    // turns "None" back into null.
    f->write_string(texture ? texture->get_name() : NO_TEXTURE_NAME, FALSE);
}

bool can_draw(const TEXTURE* texture) { return texture && texture->get_texture(); }

}  // namespace OTHER_FX
