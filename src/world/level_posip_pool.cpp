// LEVEL: the pool of named interpolators and the factory of the level's own
// kinds. Level data names an interpolator by a file and a name; the file is a
// text file of [POS_IP] sections or a scene whose object of that id carries
// one. "PreCreate.txt" fills the pool while the level loads, so that scripts
// and the helicopter take ready instances during play instead of reading files.
#include <cctype>
#include <cstring>
#include <new>
#include <string>

#include "foundation/file_desc.h"
#include "foundation/fixed_string.h"
#include "foundation/log_file.h"
#include "foundation/names.h"
#include "graphics/obj3d_base.h"
#include "shell/menu_posips.h"
#include "world/actor.h"
#include "world/level.h"
#include "world/level_posips.h"

namespace {

// The menu-object kinds keep their place in the table; the menus that use
// them come later.
constexpr const char* MENU_KEYWORDS[] = {"MBUTTON_EXPLODE_IP", "MBUTTON_SIMPLE_IP", "MROTKNOB_IP", "MEXPLODE_IP"};

BOOL is_menu_keyword(const char* keyword)
{
    for (const char* menu : MENU_KEYWORDS) {
        if (str_equal(keyword, menu)) return TRUE;
    }
    return FALSE;
}

BOOL is_scene_file(const char* file)
{
    const char* dot = std::strrchr(file, '.');
    return dot && str_equal(dot, ".dsc");
}

// The folder's path of the file is whole: a path cut to the path buffer would
// name another file.
BOOL path_ends_with(const char* path, const char* file)
{
    const size_t p = std::strlen(path), f = std::strlen(file);
    return p >= f && std::strcmp(path + (p - f), file) == 0 ? TRUE : FALSE;
}

void set_posip_name(POS_INTERPOLATOR::POS_IP_BASE* ip, const char* name)
{
    if (auto* named = dynamic_cast<LEVEL_POSIP_NAME*>(ip)) named->set_name(name);
}

}  // namespace

BOOL LEVEL::first_posip_report(const char* what, const char* file, const char* name)
{
    std::string key = std::string(what) + '\n' + (file ? file : "") + '\n' + (name ? name : "");
    for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return posip_reports_.insert(key).second ? TRUE : FALSE;
}

// ---- The pool ---------------------------------------------------------------------

POS_INTERPOLATOR::POS_IP_BASE* LEVEL::take_pooled_posip(const char* file, const char* name)
{
    if (POS_INTERPOLATOR::POS_IP_BASE* ip = posip_pool_.find(name)) {
        posip_pool_.remove(ip, FALSE);
        return ip;
    }
    return load_posip(file, name);
}

void LEVEL::put_pooled_posip(POS_INTERPOLATOR::POS_IP_BASE* ip)
{
    if (!ip || ip == POS_INTERPOLATOR::NO_IP::get_instance()) return;
    posip_pool_.add(ip);
}

void LEVEL::attach_posip(ACTOR* actor, ID_STRING* part, const char* file, const char* name)
{
    if (!actor) return;
    POS_INTERPOLATOR::POS_IP_BASE* ip = take_pooled_posip(file, name);
    if (!ip) return;
    // Refused (no such part, or one without a slot): kept for the next taker.
    if (!actor->set_posip(part, ip)) put_pooled_posip(ip);
}

void LEVEL::load_pooled_posips(FILE_DESC* file)
{
    // One more than the longest accepted file name, so a longer one is seen.
    char file_name[FILE_DESC::NAME_LENGTH + 1];
    char name[FILE_DESC::NAME_LENGTH + 1];
    while (file->read_word(file_name, sizeof file_name) && !FILE_DESC::is_end(file_name)) {
        name[0] = '\0';
        file->read_word(name, sizeof name);
        int count = 0;
        file->read_int(&count);
        if (count > MAX_POOLED_PER_LINE) {
            log_printf("LEVEL::load_precreate: [POS_IPS] %s %s: %d interpolators are too many; %d are made",
                       file_name, name, count, MAX_POOLED_PER_LINE);
            count = MAX_POOLED_PER_LINE;
        }
        for (int i = 0; i < count; ++i) {
            POS_INTERPOLATOR::POS_IP_BASE* ip = load_posip(file_name, name);
            // What cannot be loaded once cannot be loaded the next time either.
            if (!ip) break;
            put_pooled_posip(ip);
        }
    }
}

// ---- Readers ----------------------------------------------------------------------

POS_INTERPOLATOR::POS_IP_BASE* LEVEL::load_posip(const char* file, const char* name)
{
    if (!file || !name) return nullptr;
    if (std::strlen(file) > MAX_POSIP_FILE || std::strlen(name) > MAX_POSIP_NAME) {
        if (first_posip_report("long", file, name)) {
            log_printf("LEVEL::load_posip: the interpolator \"%.79s...\" of \"%.64s...\" is refused: names may have "
                       "%d characters, file names %d",
                       name, file, MAX_POSIP_NAME, MAX_POSIP_FILE);
        }
        return nullptr;
    }
    return is_scene_file(file) ? load_posip_from_dsc(file, name) : load_posip_from_txt(file, name);
}

POS_INTERPOLATOR::POS_IP_BASE* LEVEL::load_posip_from_txt(const char* file, const char* name)
{
    if (!file || !name) return nullptr;
    // Asked before opening: the file reader logs every failed open, and a file
    // found in the level folder is no fault of "Other\".
    STRING<PATH_INTERFACE::PATH_LENGTH> path;
    path.set(paths_.get_path(PATH_INTERFACE::OTHER, file));
    if (!path_ends_with(path.c_str(), file) || !paths_.file_exists(path.c_str())) {
        path.set(paths_.get_path(FOLDER_KIND, file));
    }
    FILE_DESC desc;
    if (!path_ends_with(path.c_str(), file) || !paths_.file_exists(path.c_str()) || !desc.open_read(path.c_str())) {
        if (first_posip_report("missing", file, name)) {
            // The folder text lies in the path builder's one buffer: the first is copied.
            const std::string other_folder = paths_.get_folder(PATH_INTERFACE::OTHER);
            log_printf("LEVEL::load_posip: the interpolator file \"%s\" is neither in %s nor in %s (or its path is too "
                       "long); \"%s\" is not made",
                       file, other_folder.c_str(), paths_.get_folder(FOLDER_KIND), name);
        }
        return nullptr;
    }
    posip_text_mode_.store(TRUE, std::memory_order_relaxed);
    return read_posip_section(&desc, path.c_str(), name);
}

POS_INTERPOLATOR::POS_IP_BASE* LEVEL::read_posip_section(FILE_DESC* desc, const char* path, const char* name)
{
    char section[FILE_DESC::NAME_LENGTH];
    char word[FILE_DESC::NAME_LENGTH];
    while (desc->read_section(section)) {
        if (!str_equal(section, "POS_IP")) continue;
        word[0] = '\0';
        desc->read_word(word);  // label
        if (!desc->read_word(word) || !str_equal(word, name)) continue;
        char keyword[FILE_DESC::NAME_LENGTH] = "";
        desc->read_word(word);  // label
        desc->read_word(keyword);
        POS_INTERPOLATOR::POS_IP_BASE* ip = create_posip(keyword);
        if (!ip) {
            // A menu kind has said why, once per level.
            if (!is_menu_keyword(keyword) && first_posip_report("kind", path, name)) {
                log_printf("LEVEL::load_posip: %s: the interpolator \"%s\" has the unknown kind \"%s\"; it is not made",
                           path, name, keyword);
            }
            return nullptr;
        }
        ip->load(desc, &paths_);
        set_posip_name(ip, name);
        return ip;
    }
    if (first_posip_report("name", path, name)) {
        log_printf("LEVEL::load_posip: %s has no [POS_IP] section named \"%s\"", path, name);
    }
    return nullptr;
}

POS_INTERPOLATOR::POS_IP_BASE* LEVEL::load_posip_from_dsc(const char* file, const char* name)
{
    // The level's kinds for the "Interpolator=" lines of the scene's objects;
    // the engine's own only for words the level does not know.
    class MYPOSIP_CREATER : public POS_INTERPOLATOR::CREATER_BASE {
    public:
        explicit MYPOSIP_CREATER(LEVEL* level) : level_(level) {}
        POS_INTERPOLATOR::POS_IP_BASE* create(const char* kind) override { return level_->create_posip(kind); }

    private:
        LEVEL* level_;
    };

    if (!file || !name) return nullptr;
    STRING<PATH_INTERFACE::PATH_LENGTH> path;
    path.set(paths_.get_path(FOLDER_KIND, file));
    FILE_DESC desc;
    if (!path_ends_with(path.c_str(), file) || !paths_.file_exists(path.c_str()) || !desc.open_read(path.c_str())) {
        if (first_posip_report("missing", file, name)) {
            log_printf("LEVEL::load_posip: the interpolator scene \"%s\" is not in %s (or its path is too long); \"%s\" "
                       "is not made",
                       file, paths_.get_folder(FOLDER_KIND), name);
        }
        return nullptr;
    }
    if (!desc.find_objects_block()) {
        if (first_posip_report("name", file, name)) {
            log_printf("LEVEL::load_posip: %s has no [*OBJECTS*] block; \"%s\" is not made", path.c_str(), name);
        }
        return nullptr;
    }
    MYPOSIP_CREATER creater(this);
    POS_INTERPOLATOR::CREATER_BASE* previous = POS_INTERPOLATOR::get_creater();
    POS_INTERPOLATOR::set_creater(&creater);
    posip_text_mode_.store(FALSE, std::memory_order_relaxed);
    POS_INTERPOLATOR::POS_IP_BASE* found = nullptr;
    char keyword[FILE_DESC::NAME_LENGTH];
    while (!found && desc.read_section(keyword)) {
        if (str_equal(keyword, "END")) break;
        if (str_equal(keyword, "ACTIONS")) continue;
        char label[FILE_DESC::NAME_LENGTH];
        char id[ID_STRING::LENGTH] = "";
        desc.read_word(label);
        if (!desc.read_word(id, sizeof id) || !str_equal(id, name)) continue;
        OBJ3D_BASE* object = OBJ3D_BASE::create(keyword, id);
        if (!object) continue;
        object->load(&desc, id, &paths_);
        POS_INTERPOLATOR::POS_IP_BASE** slot = object->get_posip();
        if (slot && *slot && (*slot)->get_type() != POS_INTERPOLATOR::KIND_NO_IP) {
            found = *slot;
            // The object must not delete what it hands over.
            *slot = nullptr;
            set_posip_name(found, id);
        }
        delete object;
    }
    POS_INTERPOLATOR::set_creater(previous);
    if (!found && first_posip_report("name", file, name)) {
        log_printf("LEVEL::load_posip: %s has no object \"%s\" that moves", path.c_str(), name);
    }
    return found;
}

// ---- The factory ------------------------------------------------------------------

POS_INTERPOLATOR::POS_IP_BASE* LEVEL::create_posip(const char* keyword)
{
    if (!keyword) return nullptr;
    if (str_equal(keyword, "SPLINE_IP")) return new (std::nothrow) EN_SPLINE_IP;
    if (str_equal(keyword, "CRASH_IP")) return new (std::nothrow) EN_CRASH_IP;
    if (str_equal(keyword, "ROTATION_IP")) return new (std::nothrow) EN_ROTATION_IP;
    if (str_equal(keyword, "RESTRICTED_ROT_IP")) return new (std::nothrow) EN_RESTRICTED_ROT_IP;
    if (str_equal(keyword, "FOLLOW_PLAYER_IP")) return new (std::nothrow) EN_FOLLOW_PLAYER_IP;
    // Menu objects' motions (bound only to menus' objects when attached).
    if (is_menu_keyword(keyword)) return create_menu_posip(keyword);
    if (str_equal(keyword, "HELI_SPLINE_IP")) return new (std::nothrow) HELI_SPLINE_IP;
    return nullptr;
}
