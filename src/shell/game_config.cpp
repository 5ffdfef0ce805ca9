// "Game.cfg": the game-wide configuration that is data rather than settings.
// Sections in any order until the end of the file or [*END*]; other section
// names are skipped:
//   [INPUTSET]        Label= name, then eight "Label= word" bindings (any number of sets)
//   [RANKS]           "name" threshold ... "END"
//   [STRINGS]         "text 1" "text 2" "text 3"
//   [MENUSCALES]      name= scale ... END   (the name's last character is dropped)
//   [!COMPRESSED_TEX] texture names ... END
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "actors/player.h"
#include "foundation/file_desc.h"
#include "foundation/log_file.h"
#include "foundation/memory.h"
#include "foundation/path_interface.h"
#include "graphics/d3d_renderer.h"
#include "graphics/texture_manager.h"
#include "shell/game.h"
#include "world/level.h"

namespace {

// Texts longer than their field are cut to it.
void copy_cut(char* field, size_t size, const char* text)
{
    const size_t n = std::min(std::strlen(text), size - 1);
    std::memcpy(field, text, n);
    field[n] = 0;
}

}  // namespace

void GAME::clear_config()
{
    input_sets_.clear();
    ranks_.clear();
    menu_scales_.clear();
    for (char* text : texts_) std::snprintf(text, TEXT_LENGTH, "Bla");
}

void GAME::load_config()
{
    LEVEL::get_instance();
    // Folder kind -1 under an empty root: the working directory, where
    // "Game.ini" lies too.
    PATH_INTERFACE paths;
    FILE_DESC file;
    // A missing file (logged by the reader) changes nothing.
    if (!file.open_read(paths.get_path(-1, CONFIG_FILE))) return;
    clear_config();
    char section[FILE_DESC::NAME_LENGTH];
    while (file.read_section(section)) {
        if (str_equal(section, "INPUTSET")) {
            KTINPUT_HANDLER::SET* set = NEW KTINPUT_HANDLER::SET;
            if (!set) {
                log_printf("GAME::load_config: no memory for an input set of %s", CONFIG_FILE);
                break;
            }
            set->load(&file);
            input_sets_.add(set);
        } else if (str_equal(section, "RANKS")) {
            load_ranks(&file);
        } else if (str_equal(section, "STRINGS")) {
            load_strings(&file);
        } else if (str_equal(section, "MENUSCALES")) {
            load_menu_scales(&file);
        } else if (str_equal(section, "!COMPRESSED_TEX")) {
            D3D_RENDERER::get_instance()->get_texture_manager()->load_uncompressed_list(&file);
        }
    }
    // The records may name sets of a file read before this one.
    PLAYER::get_instance()->choose_input_sets();
}

void GAME::load_ranks(FILE_DESC* file)
{
    char name[FILE_DESC::NAME_LENGTH];
    // A list without its "END" ends with the file, where no quote is left.
    while (file->read_string(name) && !FILE_DESC::is_end(name)) {
        RANK* rank = NEW RANK;
        if (!rank) {
            log_printf("GAME::load_ranks: no memory for the rank %s", name);
            return;
        }
        copy_cut(rank->name, sizeof rank->name, name);
        file->read_int(&rank->threshold);
        ranks_.add(rank);
    }
}

void GAME::load_strings(FILE_DESC* file)
{
    char text[FILE_DESC::NAME_LENGTH];
    for (char* field : texts_) {
        if (!file->read_string(text)) return;  // the missing ones stay
        copy_cut(field, TEXT_LENGTH, text);
    }
}

void GAME::load_menu_scales(FILE_DESC* file)
{
    char word[FILE_DESC::NAME_LENGTH];
    while (file->read_word(word) && !FILE_DESC::is_end(word)) {
        MENUSCALE* entry = NEW MENUSCALE;
        if (!entry) {
            log_printf("GAME::load_menu_scales: no memory for the scale of %s", word);
            return;
        }
        // Written "Tank=": the last character is the label's.
        const size_t length = std::strlen(word);
        if (length > 0) word[length - 1] = 0;
        entry->name.set(word);
        file->read_float(&entry->scale);
        menu_scales_.add(entry);
    }
}

const char* GAME::get_rank_name(int rank_score) const
{
    const RANK* first = ranks_.get_first();
    if (!first) return "NF";
    for (RANK* r = ranks_.get_at(ranks_.get_count() - 1); r; r = ranks_.get_prev(r)) {
        if (r->threshold <= rank_score) return r->name;
    }
    return first->name;
}

float GAME::get_menu_scale(const char* name) const
{
    const MENUSCALE* entry = menu_scales_.find(name);
    return entry ? entry->scale : 1.0f;
}
