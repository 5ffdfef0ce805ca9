#include "game_config.h"

#include "desc_writer.h"
#include "foundation/file_desc.h"
#include "foundation/path_interface.h"
#include "graphics/d3d_renderer.h"
#include "graphics/texture_manager.h"
#include "meshes.h"
#include "shell/game.h"
#include "shell/ktinput_handler.h"

namespace demo_game_config {

namespace {

const char* const ACTION_LABELS[8] = {"Up=", "Down=", "Left=", "Right=", "Fire=", "Weapon2=", "Action1=", "Action2="};

// The input set's bindings as the engine read them, against what each word means.
bool check_set(FILE_DESC* file, const INPUT_SET& meant, std::string* why)
{
    KTINPUT_HANDLER::SET set;
    set.load(file);
    if (!(*set.get_id() == meant.name)) {
        *why = std::string("the input set ") + meant.name + " reads as " + set.get_id()->c_str();
        return false;
    }
    for (int a = 0; a < 8; a++) {
        KTINPUT_HANDLER::BINDING want;
        want.set_word(meant.words[a]);
        const KTINPUT_HANDLER::BINDING* got = set.get_binding(a);
        if (got->code != want.code || (want.code == KTINPUT_HANDLER::BINDING::KEY && got->key != want.key)) {
            *why = std::string("the input set ") + meant.name + ": " + ACTION_LABELS[a] + " " + meant.words[a] +
                   " reads as another input";
            return false;
        }
    }
    return true;
}

bool check_ranks(GAME* game, std::string* why)
{
    const std::vector<RANK>& all = ranks();
    for (size_t k = 0; k < all.size(); k++) {
        const char* below = k > 0 ? all[k - 1].name : all[0].name;
        if (std::string(game->get_rank_name(all[k].threshold)) != all[k].name ||
            std::string(game->get_rank_name(all[k].threshold - 1)) != below) {
            *why = std::string("the rank ") + all[k].name + " does not begin at " + std::to_string(all[k].threshold);
            return false;
        }
    }
    return true;
}

bool check_texts(GAME* game, std::string* why)
{
    const char* got[3] = {game->get_string1(), game->get_string2(), game->get_string3()};
    for (int k = 0; k < 3; k++) {
        if (std::string(got[k]) != texts()[k]) {
            *why = "text " + std::to_string(k + 1) + " reads \"" + got[k] + "\", not \"" + texts()[k] + "\"";
            return false;
        }
    }
    return true;
}

bool check_scales(GAME* game, std::string* why)
{
    for (const MENU_SCALE& m : menu_scales()) {
        if (game->get_menu_scale(m.name) != m.scale) {
            *why = std::string("the menu scale of ") + m.name + " reads as " + std::to_string(game->get_menu_scale(m.name));
            return false;
        }
    }
    return true;
}

bool check_uncompressed(std::string* why)
{
    TEXTURE_MANAGER* textures = D3D_RENDERER::get_instance()->get_texture_manager();
    const std::vector<std::string>& names = uncompressed_textures();
    if (textures->get_uncompressed_count() != int(names.size())) {
        *why = std::to_string(textures->get_uncompressed_count()) + " uncompressed textures read, not " +
               std::to_string(names.size());
        return false;
    }
    for (const std::string& n : names) {
        if (textures->is_compressible(n.c_str())) {
            *why = "the texture " + n + " would be compressed";
            return false;
        }
    }
    return true;
}

// Every section through the game's own reader of it, as GAME::load_config
// walks the file.
bool read_back(const char* path, std::string* why)
{
    FILE_DESC file;
    if (!file.open_read(path)) {
        *why = "the file does not open";
        return false;
    }
    GAME* game = GAME::get_instance();
    size_t sets = 0;
    bool ranks_seen = false, texts_seen = false, list_seen = false, scales_seen = false;
    char section[FILE_DESC::NAME_LENGTH];
    while (file.read_section(section)) {
        if (str_equal(section, "INPUTSET")) {
            if (sets >= input_sets().size()) {
                *why = "more input sets than were written";
                return false;
            }
            if (!check_set(&file, input_sets()[sets++], why)) return false;
        } else if (str_equal(section, "RANKS")) {
            game->load_ranks(&file);
            if (!check_ranks(game, why)) return false;
            ranks_seen = true;
        } else if (str_equal(section, "STRINGS")) {
            game->load_strings(&file);
            if (!check_texts(game, why)) return false;
            texts_seen = true;
        } else if (str_equal(section, "MENUSCALES")) {
            game->load_menu_scales(&file);
            if (!check_scales(game, why)) return false;
            scales_seen = true;
        } else if (str_equal(section, "!COMPRESSED_TEX")) {
            D3D_RENDERER::get_instance()->get_texture_manager()->load_uncompressed_list(&file);
            if (!check_uncompressed(why)) return false;
            list_seen = true;
        }
    }
    if (sets != input_sets().size() || !ranks_seen || !texts_seen || !list_seen || !scales_seen) {
        *why = "a section does not read (" + std::to_string(sets) + " input sets)";
        return false;
    }
    return true;
}

}  // namespace

const std::vector<INPUT_SET>& input_sets()
{
    static const std::vector<INPUT_SET> sets = {
        // The first four are the four positions of the steer menu's selectors.
        // The players' own sets first, sharing no input: player 1 steers with
        // the arrows and fires with the mouse, player 2 with the keys on the
        // left, no mouse.
        {"MouseKeys", {"UP", "DOWN", "LEFT", "RIGHT", "LMB", "RMB", "NUM_0", "RSTRG"}},
        {"KeysOnly", {"W", "S", "A", "D", "SPACE", "LSHIFT", "TAB", "Q"}},
        // The keypad shares nothing with the three others.
        {"Keypad", {"NUM_8", "NUM_5", "NUM_4", "NUM_6", "NUM_1", "INSERT", "NUM_7", "NUM_9"}},
        // The mouse alone shares its buttons with the first: the pair the menu refuses.
        {"Mouse", {"MOUSE_AXIS_UP", "MOUSE_AXIS_DOWN", "MOUSE_AXIS_LEFT", "MOUSE_AXIS_RIGHT", "LMB", "RMB", "MMB",
                   "END"}},
        // Sets for other choices.
        {"Arrows", {"UP", "DOWN", "LEFT", "RIGHT", "RSTRG", "RSHIFT", "RETURN", "DEL"}},
        {"WASD", {"W", "S", "A", "D", "SPACE", "LSHIFT", "TAB", "Q"}},
        {"Joystick", {"JOY_AXIS_UP", "JOY_AXIS_DOWN", "JOY_AXIS_LEFT", "JOY_AXIS_RIGHT", "JOY_BUTTON_1",
                      "JOY_BUTTON_2", "JOY_BUTTON_3", "JOY_BUTTON_4"}},
    };
    return sets;
}

const std::vector<RANK>& ranks()
{
    static const std::vector<RANK> all = {
        {"Recruit", 0},         {"Private", 2000},    {"Corporal", 6000},  {"Sergeant", 15000},
        {"Lieutenant", 35000},  {"Captain", 70000},   {"Major", 120000},   {"Colonel", 200000},
    };
    return all;
}

const char* const* texts()
{
    // 1: a player who has not joined; 2: a player out with no continue left;
    // 3: before each score on the results.
    static const char* const all[3] = {"PRESS FIRE", "GAME OVER", "SCORE"};
    return all;
}

const std::vector<MENU_SCALE>& menu_scales()
{
    // The results menu shows each enemy's scene beside its row: the small
    // drone larger, the boss much smaller.
    static const std::vector<MENU_SCALE> all = {{"Drone", 1.5f}, {"Tank", 0.7f}, {"Gunship", 0.3f}};
    return all;
}

const std::vector<std::string>& uncompressed_textures()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n = {"Font1.tga", "Font2.tga"};
        for (int face = 0; face < demo_meshes::SKY_FACES; face++) {
            if (demo_meshes::sky_face_drawn(face)) n.push_back(std::string("Sky") + demo_meshes::sky_face_name(face) + ".bmp");
        }
        return n;
    }();
    return names;
}

void write_game_config(DEMO_TREE* tree)
{
    DESC_WRITER d(tree, GAME::CONFIG_FILE);
    d.comment("// Game.cfg: the input sets, ranks, texts and uncompressed textures of the game.");
    for (const INPUT_SET& set : input_sets()) {
        d.section("INPUTSET");
        d.label("Name=", 1);
        d.word(set.name);
        for (int a = 0; a < 8; a++) {
            d.label(ACTION_LABELS[a], 1);
            d.word(set.words[a]);
        }
    }
    // The reader looks for each rank's quoted name, so the label before it is
    // passed over; the list ends with the quoted END.
    d.section("RANKS");
    for (const RANK& r : ranks()) {
        d.label("Rank=", 2);
        d.string(r.name);
        d.integer(r.threshold);
    }
    d.label("End=", 1);
    d.string("END");
    d.section("STRINGS");
    d.label("NotJoined=", 1);
    d.string(texts()[0]);
    d.label("Out=", 1);
    d.string(texts()[1]);
    d.label("Score=", 1);
    d.string(texts()[2]);
    d.section("MENUSCALES");
    for (const MENU_SCALE& m : menu_scales()) {
        d.label((std::string(m.name) + "=").c_str(), 1);
        d.number(m.scale);
    }
    // The reader reads a word at a time until END: the list's end stands as a label.
    d.label("END", 0);
    d.section("!COMPRESSED_TEX");
    d.begin_list();
    for (const std::string& n : uncompressed_textures()) d.file(PATH_INTERFACE::TEXTURES, n.c_str());
    d.end_list();
    d.end_blocks();
    d.commit(read_back);
}

}  // namespace demo_game_config
