/*
 * Lets enemies built into a landscape tile sleep, fight and vanish as the view moves past them,
 * and finds the script each one runs on. A level's default rules go into one shared list and a
 * shared fallback; an enemy loading its settings takes the script named after its id, or else asks
 * those rules. The script supplies events, hit points and contact damage. After that the state
 * only moves forward, from waiting through active to gone.
 */
#include "world/landscape_enemy.h"

#include <cstdio>
#include <cstring>

#include "foundation/file_desc.h"
#include "foundation/fixed_string.h"
#include "foundation/log_file.h"
#include "foundation/path_interface.h"
#include "world/landscape_area.h"
#include "world/level.h"

namespace {

// The landscape enemy whose load runs at the moment (one loading thread).
LANDSCAPE::ENEMY* g_loading = nullptr;

// Copies src into a field of size bytes; a longer text is cut with one log line.
void copy_field(char* field, int size, const char* src, const char* what)
{
    // The size counts the closing zero, so a 40-byte pattern keeps at most 39 characters.
    const size_t n = std::strlen(src);
    if (n >= static_cast<size_t>(size)) {
        log_printf("LANDSCAPE::ENEMY: [DEFAULT_ENL] %s \"%.60s...\" is longer than %d characters; it is cut", what, src,
                   size - 1);
    }
    std::snprintf(field, static_cast<size_t>(size), "%s", src);
}

}  // namespace

// ---- Default settings ------------------------------------------------------------

LANDSCAPE::ENEMY::DEF_ENL::DEF_ENL() = default;

void LANDSCAPE::ENEMY::DEF_ENL::set(const char* pattern_text, const char* enl_text)
{
    copy_field(pattern, PATTERN_LENGTH, pattern_text, "pattern");
    set_enl(enl_text);
}

void LANDSCAPE::ENEMY::DEF_ENL::set_enl(const char* enl_text) { copy_field(enl, ENL_LENGTH, enl_text, "file name"); }

LIST2D<LANDSCAPE::ENEMY::DEF_ENL*>* LANDSCAPE::ENEMY::get_default_rules()
{
    static LIST2D<DEF_ENL*> rules;
    return &rules;
}

LANDSCAPE::ENEMY::DEF_ENL* LANDSCAPE::ENEMY::get_default_fallback()
{
    static DEF_ENL fallback;
    return &fallback;
}

void LANDSCAPE::ENEMY::read_default_enl(FILE_DESC* f)
{
    LIST2D<DEF_ENL*>* rules = get_default_rules();
    // The old rules go before anything is read, so a section that breaks off leaves just the rules
    // read up to there.
    rules->clear();
    char word[FILE_DESC::NAME_LENGTH] = "";
    char pattern[FILE_DESC::NAME_LENGTH] = "";
    char enl[FILE_DESC::NAME_LENGTH] = "none";
    // A section header where a word should stand ends the body there (it is
    // read again as the next section), and so does the end of the file.
    auto next = [f](char* out) {
        const long at = f->tell();
        if (!f->read_word(out)) return false;
        if (out[0] != '[') return true;
        f->seek(at);
        return false;
    };
    if (!next(word) || !next(enl)) {
        log_line("LANDSCAPE::ENEMY: [DEFAULT_ENL] ends before its fallback file; the fallback stays \"none\"");
        get_default_fallback()->set_enl("none");
        return;
    }
    get_default_fallback()->set_enl(enl);
    while (true) {
        if (!next(word)) {
            log_line("LANDSCAPE::ENEMY: [DEFAULT_ENL] ends without \"END\"");
            return;
        }
        // "END" counts only where a rule's label stands; any other label is dropped unread.
        if (str_equal(word, "END")) return;
        if (!next(pattern) || !next(enl)) {
            log_line("LANDSCAPE::ENEMY: [DEFAULT_ENL] ends inside a rule; that rule is left out");
            return;
        }
        DEF_ENL* rule = NEW DEF_ENL;
        if (!rule) return;
        rule->set(pattern, enl);
        rules->add(rule);
    }
}

const char* LANDSCAPE::ENEMY::find_default_enl(const char* id)
{
    if (!id) return nullptr;
    // List order decides, not pattern length: with "TOWER" ahead of "TOWER_1", the id "TOWER_1_EN"
    // gets the file of "TOWER". The returned text lies inside the rule, so it must be used before
    // the rules are read again.
    for (DEF_ENL* r = get_default_rules()->get_first(); r; r = get_default_rules()->get_next(r)) {
        if (str_starts_with(id, r->pattern)) return r->enl;
    }
    const char* fallback = get_default_fallback()->enl;
    return str_equal(fallback, "none") ? nullptr : fallback;
}

// ---- The enemy ---------------------------------------------------------------------

LANDSCAPE::ENEMY::ENEMY(AREA* area) : area_(area)
{
    collider.kind = COLLISION_MNGR::KIND_LANDSCAPE_ENEMY;
    hp = 1.0f;
}

LANDSCAPE::ENEMY::~ENEMY()
{
    if (g_loading == this) g_loading = nullptr;
}

void LANDSCAPE::ENEMY::load(FILE_DESC* file, const char* id, PATH_INTERFACE* paths)
{
    if (g_loading) {
        log_printf("ERROR: LSE in LSE: %s:  %s in %s", area_ ? area_->get_id()->c_str() : "", id ? id : "",
                   g_loading->get_id()->c_str());
    }
    // The outer enemy is put back after a nested load, so later messages name the right one.
    ENEMY* outer = g_loading;
    g_loading = this;
    ACTOR::load(file, id, paths);
    g_loading = outer;
}

BOOL LANDSCAPE::ENEMY::load_settings()
{
    PATH_INTERFACE* paths = LEVEL::get_instance()->get_path_interface();
    STRING<PATH_INTERFACE::PATH_LENGTH> name;
    char own[ID_STRING::LENGTH + 8];
    std::snprintf(own, sizeof own, "%s.enL", id_.c_str());
    // Asked first, so that an enemy served by a rule logs no failed open.
    if (paths->file_exists(paths->get_path(PATH_INTERFACE::LANDSCAPE_ENEMIES, own))) {
        name.set(own);
    } else if (const char* rule = find_default_enl(id_.c_str())) {
        name.set(rule);
    } else {
        log_printf("LANDSCAPE::ENEMY %s: no \"%s\" and no [DEFAULT_ENL] rule; it keeps its defaults", id_.c_str(), own);
        return FALSE;
    }
    // The events come first because read_settings hands this manager to the holders. The script is
    // then opened again for its SETTINGS section.
    events.load(name.c_str(), PATH_INTERFACE::LANDSCAPE_ENEMIES, &owner_info);
    FILE_DESC f;
    if (!f.open_read(paths->get_path(PATH_INTERFACE::LANDSCAPE_ENEMIES, name.c_str()))) return FALSE;
    EVENT_MNGR::SOURCE_SCOPE source(name.c_str());
    char section[FILE_DESC::NAME_LENGTH];
    while (f.read_section(section)) {
        if (str_equal(section, "SETTINGS")) read_settings(&f);
    }
    return TRUE;
}

void LANDSCAPE::ENEMY::read_settings(FILE_DESC* f)
{
    // The array follows the order of the blocks in the file. Labels are read but not compared, so
    // "Contact 20 5" gives damage 20 and damage taken 5 purely by position.
    EVENT_MNGR::HOLDER* holders[] = {&on_start_events, &on_hit_events, &on_hit_inv_events, &on_shoot_events,
                                     &on_die_events};
    for (EVENT_MNGR::HOLDER* h : holders) h->load(f, &events);
    char label[FILE_DESC::NAME_LENGTH];
    f->read_word(label);
    if (f->read_float(&hp)) max_hp = hp;
    f->read_word(label);
    f->read_float(&contact_damage_);
    f->read_float(&contact_damage_taken_);
}

void LANDSCAPE::ENEMY::reset()
{
    ACTOR::reset();
    ACTOR::set_stencil_ref(1);
}

void LANDSCAPE::ENEMY::update(const D3DXMATRIX* parent_world)
{
    const float centre_z = box_.world.centre.z;
    const float ex = box_.extent[0], ey = box_.extent[1], ez = box_.extent[2];
    LEVEL* level = LEVEL::get_instance();
    if (state_ == WAITING) {
        // Extents of 3, 2 and 4 give a margin of 3 + 4 + 2 * 2 = 11, so a box centred at z 100
        // wakes once the view's top passes 89. The first ACTOR::update follows on the next call.
        if (level->get_view_top_z() > centre_z - (ex + ez + 2.0f * ey)) {
            reset();
            // The actor's reset places it without a parent; back on its tile
            // (not moved, not drawn), so that its box is where shots will meet it.
            update_matrix(parent_world);
            state_ = ACTIVE;
        }
    } else if (state_ == ACTIVE) {
        ACTOR::update(parent_world);
        // The centre is read again because the actor's update may have moved it; with the extents
        // above, z 100 ends once the view's bottom passes 107.
        if (level->get_view_bottom_z() > box_.world.centre.z + (ex + ez)) stop();
    }
}

void LANDSCAPE::ENEMY::stop()
{
    if (state_ == GONE) return;
    // Set before the actor's stop, so a call coming back here meanwhile returns at once. A waiting
    // enemy also ends here and can't wake later.
    state_ = GONE;
    ACTOR::stop();
}

void LANDSCAPE::ENEMY::render_low_shadows(const D3DXPLANE* plane)
{
    if (state_ == ACTIVE) render_flat_shadows(plane, TRUE);
}
