// A player's record and its binary form: the save files "Data\Heli.sav" and
// "Data\JB.sav" and every row of the highscore table. Little-endian 32-bit
// words and floats, zero-terminated strings, no header:
//   initials, level reached, score, rank score, vehicle flag, lives,
//   continues, input set name, item count n, n times {kind, total kills},
//   enemy hit-point factor, enemy shot-speed factor.
// Only banked values are stored.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "actors/memory_sink.h"
#include "actors/player.h"
#include "foundation/file_bin.h"
#include "foundation/log_file.h"
#include "foundation/memory.h"
#include "platform/file_system.h"
#include "shell/game.h"

namespace {

// Reads one word as a signed int. The target is written only after a whole word has arrived, so a
// short file leaves the caller's field as it was. SCORE::read and COUNTED_ITEM::read chain on this
// result to stop at the first short field.
BOOL read_int(FILE_BIN& file, int* out)
{
    DWORD v;
    if (!file.read_dword(&v)) return FALSE;
    *out = static_cast<int>(v);
    return TRUE;
}

BOOL read_float(FILE_BIN& file, float* out)
{
    DWORD v;
    if (!file.read_dword(&v)) return FALSE;
    // The word holds the float's own bits, so they are copied and not converted: 0x3F800000
    // becomes 1.0, where a cast would give 1065353216.0.
    std::memcpy(out, &v, 4);
    return TRUE;
}

// A string cut to the field (the rest of a longer one skipped); the field is
// left as it was when the file ends before the string's zero byte.
BOOL read_text(FILE_BIN& file, char* field, int size)
{
    char text[ID_STRING::LENGTH];
    // text holds LENGTH bytes, so a bigger field may not ask for more. A smaller one, such as the
    // initials, lowers the cut to its own size.
    if (size > ID_STRING::LENGTH) size = ID_STRING::LENGTH;
    if (!file.read_string(text, size) || std::feof(file.get_file())) return FALSE;
    std::memcpy(field, text, std::strlen(text) + 1);
    return TRUE;
}

// A difficulty factor only counts as one when it is a positive number.
void put_factor_in_force(float value, float* factor, const char* what)
{
    // NaN, infinity, zero and negative values all fail here and leave *factor alone. The caller's
    // read still goes on, so one bad factor does not reject a record.
    if (std::isfinite(value) && value > 0.0f) {
        *factor = value;
        return;
    }
    log_printf("PLAYER::SCORE::read: the stored %s factor %g is no positive number; %g stays in force", what,
               static_cast<double>(value), static_cast<double>(*factor));
}

// The kind is the enemy's name up to its first "_".
void cut_kind(const char* kind, char out[ID_STRING::LENGTH])
{
    int n = 0;
    // The null test must come first. "Tank_03" gives "Tank", while "_x" and a null kind give an
    // empty string. Stopping at LENGTH - 1 leaves room for the closing zero.
    while (kind && kind[n] && kind[n] != '_' && n < ID_STRING::LENGTH - 1) {
        out[n] = kind[n];
        ++n;
    }
    out[n] = 0;
}

}  // namespace

// ---- Counted items ------------------------------------------------------------------

void PLAYER::SCORE::COUNTED_ITEM::copy_to(COUNTED_ITEM* dst) const
{
    dst->name = name;
    dst->count_level = count_level;
    dst->count_total = count_total;
    dst->points = points;
}

// Writes the name and the banked total; the running level's kills stay out. COUNTED_ITEM::read and
// the item loop in write_fields use the same two fields in the same order, so the three must
// change together.
void PLAYER::SCORE::COUNTED_ITEM::write(FILE_BIN& file) const
{
    file.write_string(name.c_str());
    file.write_dword(static_cast<DWORD>(count_total));
}

BOOL PLAYER::SCORE::COUNTED_ITEM::read(FILE_BIN& file)
{
    char kind[ID_STRING::LENGTH];
    int total = 0;
    // Both parts land in locals first, so an item cut off by the end of the file is not left half
    // filled.
    if (!read_text(file, kind, ID_STRING::LENGTH) || !read_int(file, &total)) return FALSE;
    name.set(kind);
    count_total = total;
    // A stored count is a banked total, so nothing is pending. The points are not in the record
    // and stay 0 until count_kill meets this kind again.
    count_level = 0;
    points = 0;
    return TRUE;
}

// ---- Life cycle -----------------------------------------------------------------------

PLAYER::SCORE::SCORE() : input_set(GAME::get_instance()->get_default_inputset()) { reset(); }

// Puts back a new player's values, banked and pending alike. The input set is left alone: the
// constructor chooses it before calling this, and a later reset keeps the player's choice.
void PLAYER::SCORE::reset()
{
    free_spawn = TRUE;
    status = NOT_JOINED;
    std::snprintf(initials, sizeof initials, "AAA");
    lives = 5;
    continues = 0;
    level_reached = 0;
    lives_level = 0;
    continues_level = 0;
    clear_score();
}

// Drops banked and pending scores together with the kill tally. Lives, continues and the level
// reached are not touched.
void PLAYER::SCORE::clear_score()
{
    rank_score = rank_score_level = score = score_level = 0;
    items.clear();
}

// Takes the player out of play but keeps score, lives and items. From here count_kill ignores
// kills, since the status is no longer PLAYING.
void PLAYER::SCORE::deactivate()
{
    status = NOT_JOINED;
    free_spawn = TRUE;
}

// Moves each pending value into its banked one. The pending side is zeroed straight after its sum,
// so a second call adds nothing: score 1200 with score_level 300 becomes 1500 and 0, then stays
// there.
void PLAYER::SCORE::commit()
{
    rank_score = saturated_sum(rank_score, rank_score_level);
    rank_score_level = 0;
    score = saturated_sum(score, score_level);
    score_level = 0;
    lives = saturated_sum(lives, lives_level);
    lives_level = 0;
    continues = saturated_sum(continues, continues_level);
    continues_level = 0;
    for (COUNTED_ITEM* i = items.get_first(); i; i = items.get_next(i)) {
        i->count_total = saturated_sum(i->count_total, i->count_level);
        i->count_level = 0;
    }
}

// The counterpart of commit: pending values are dropped and banked ones stay. A kind first met in
// this level remains in the list with both counts 0.
void PLAYER::SCORE::discard_pending()
{
    rank_score_level = score_level = lives_level = continues_level = 0;
    for (COUNTED_ITEM* i = items.get_first(); i; i = items.get_next(i)) i->count_level = 0;
}

void PLAYER::SCORE::finish_level()
{
    commit();
    level_reached = GAME::get_instance()->get_level_number();
}

// A null set falls back to the default one, because write_fields calls get_id() on input_set
// without a test.
void PLAYER::SCORE::set_inputset(KTINPUT_HANDLER::SET* set)
{
    input_set = set ? set : GAME::get_instance()->get_default_inputset();
}

void PLAYER::SCORE::set_initials(const char* text)
{
    std::snprintf(initials, sizeof initials, "%s", text ? text : "");
}

// ---- Kills ------------------------------------------------------------------------------

void PLAYER::SCORE::count_kill(ID_STRING* kind, int kill_points)
{
    if (status != PLAYING) return;
    char key[ID_STRING::LENGTH];
    cut_kind(kind ? kind->c_str() : "", key);
    if (COUNTED_ITEM* item = find_item(key)) {
        item->count_level = saturated_sum(item->count_level, 1);
        // The points are replaced by the latest kill's value, not summed; the sum is kept by
        // add_score.
        item->points = kill_points;
    } else if (COUNTED_ITEM* added = NEW COUNTED_ITEM(key)) {
        added->count_level = 1;
        added->points = kill_points;
        items.add(added);
    } else {
        log_printf("PLAYER::SCORE::count_kill: no memory for the kind %s; its kill is not counted", key);
    }
    // Reached even when no item could be allocated, so a lack of memory costs the tally entry but
    // not the points.
    add_score(kill_points);
}

// Cuts the name itself, so a caller may pass a full enemy name; cutting an already cut key changes
// nothing. Returns null when no item matches.
PLAYER::SCORE::COUNTED_ITEM* PLAYER::SCORE::find_item(const char* kind)
{
    char key[ID_STRING::LENGTH];
    cut_kind(kind, key);
    const int length = static_cast<int>(std::strlen(key));
    for (COUNTED_ITEM* i = items.get_first(); i; i = items.get_next(i)) {
        if (str_equal_n(i->name.c_str(), key, length)) return i;
    }
    return nullptr;
}

// Orders by falling kills of the running level: for counts 3 and 8 it returns 1, which puts the 8
// first. Sort before commit or discard_pending, since both zero these counts and make all items
// equal.
int PLAYER::SCORE::compare_items(COUNTED_ITEM* const* a, COUNTED_ITEM* const* b)
{
    if ((*a)->count_level == (*b)->count_level) return 0;
    return (*a)->count_level < (*b)->count_level ? 1 : -1;
}

void PLAYER::SCORE::sort_items() { items.sort(&compare_items); }

// ---- Copy and files ---------------------------------------------------------------------

void PLAYER::SCORE::copy_to(SCORE* dst) const
{
    dst->input_set = input_set;
    std::memcpy(dst->initials, initials, sizeof initials);
    dst->rank_score = rank_score;
    dst->rank_score_level = rank_score_level;
    dst->score = score;
    dst->score_level = score_level;
    dst->vehicle_flag = vehicle_flag;
    dst->level_reached = level_reached;
    dst->lives = lives;
    dst->lives_level = lives_level;
    dst->continues = continues;
    dst->continues_level = continues_level;
    dst->status = status;
    dst->free_spawn = free_spawn;
    // Each item is duplicated, so the copy's new entries can change on their own. The input set
    // above is different: only its pointer is copied, and both records use the same set.
    for (COUNTED_ITEM* i = items.get_first(); i; i = items.get_next(i)) {
        COUNTED_ITEM* copy = NEW COUNTED_ITEM;
        if (!copy) {
            log_printf("PLAYER::SCORE::copy_to: no memory; the copy lacks the kind %s and those after it",
                       i->name.c_str());
            return;
        }
        i->copy_to(copy);
        dst->items.add(copy);
    }
}

// One template serves the file and the memory sink, so both give the same field order. That order
// is the format, and read() must follow any change to it.
template <class SINK>
void PLAYER::SCORE::write_fields(SINK& out) const
{
    out.write_string(initials);
    out.write_dword(static_cast<DWORD>(level_reached));
    out.write_dword(static_cast<DWORD>(score));
    out.write_dword(static_cast<DWORD>(rank_score));
    out.write_dword(static_cast<DWORD>(vehicle_flag));
    out.write_dword(static_cast<DWORD>(lives));
    out.write_dword(static_cast<DWORD>(continues));
    // The set is stored by name, since a pointer means nothing in the next run; read() looks the
    // name up again.
    out.write_string(input_set->get_id()->c_str());
    out.write_dword(static_cast<DWORD>(items.get_count()));
    for (COUNTED_ITEM* i = items.get_first(); i; i = items.get_next(i)) {
        out.write_string(i->name.c_str());
        out.write_dword(static_cast<DWORD>(i->count_total));
    }
    out.write_float(enemy_hp_factor);
    out.write_float(enemy_shot_speed_factor);
}

void PLAYER::SCORE::write(FILE_BIN& file) const { write_fields(file); }

void PLAYER::SCORE::write(MEMORY_SINK& out) const { write_fields(out); }

BOOL PLAYER::SCORE::read(FILE_BIN& file)
{
    rank_score_level = score_level = lives_level = continues_level = 0;
    // Each field is read only while the ones before it were whole: the first
    // short one is where the file ended.
    char set_name[ID_STRING::LENGTH];
    int count = 0;
    if (!read_text(file, initials, INITIALS_LENGTH) || !read_int(file, &level_reached) || !read_int(file, &score) ||
        !read_int(file, &rank_score) || !read_int(file, &vehicle_flag) || !read_int(file, &lives) ||
        !read_int(file, &continues) || !read_text(file, set_name, ID_STRING::LENGTH)) {
        return FALSE;
    }
    GAME* game = GAME::get_instance();
    KTINPUT_HANDLER::SET* set = game->get_input_sets()->find(set_name);
    // A name that matches no present set gives the default set instead of failing the record.
    input_set = set ? set : game->get_default_inputset();
    if (!read_int(file, &count)) return FALSE;
    // Cleared only once the count has arrived, so a record ending earlier keeps the old items. A
    // count of zero or less leaves the list empty.
    items.clear();
    // The count is not trusted: the items end where the file does.
    for (int i = 0; i < count; ++i) {
        COUNTED_ITEM* item = NEW COUNTED_ITEM;
        if (!item) {
            log_printf("PLAYER::SCORE::read: no memory for item %d of %d", i, count);
            return FALSE;
        }
        if (!item->read(file)) {
            // The item is not in the list yet, so nothing else would free it. Items read before it
            // stay in the list.
            delete item;
            return FALSE;
        }
        items.add(item);
    }
    float hp_factor = 0.0f, shot_speed_factor = 0.0f;
    if (!read_float(file, &hp_factor)) return FALSE;
    put_factor_in_force(hp_factor, &enemy_hp_factor, "enemy hit-point");
    if (!read_float(file, &shot_speed_factor)) return FALSE;
    put_factor_in_force(shot_speed_factor, &enemy_shot_speed_factor, "enemy shot-speed");
    return TRUE;
}

// Builds the whole record in memory first, so the file system call gets it as one block.
BOOL PLAYER::SCORE::save(const char* path) const
{
    MEMORY_SINK record;
    write_fields(record);
    // A new file beside the old one, synced, then renamed over it; a failure
    // is logged there and leaves the old file whole.
    return platform::fs_write_whole_file(path, record.bytes.data(), record.bytes.size()) ? TRUE : FALSE;
}

BOOL PLAYER::SCORE::load(const char* path)
{
    FILE_BIN file;
    if (!file.open_read(path)) {
        log_printf("PLAYER::SCORE::load: %s cannot be opened; the record stays as it was", path);
        return FALSE;
    }
    if (read(file)) return TRUE;
    log_printf("PLAYER::SCORE::load: %s ends inside the record; the fields after that keep their values", path);
    return FALSE;
}
