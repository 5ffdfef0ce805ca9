// ENEMY_MNGR: "Enemies.txt", the wave grid, the pool and the active list. The
// enemies themselves and their hit-point bars are in enemy.cpp.
#include "actors/enemy_manager.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/file_desc.h"
#include "foundation/log_file.h"
#include "foundation/number_text.h"
#include "foundation/stand_in_calls.h"
#include "foundation/system_helpers.h"
#include "graphics/d3d_renderer.h"
#include "platform/d3dx_math.h"
#include "world/level.h"

namespace {

// The calls the level makes are noted as well (foundation/stand_in_calls.h):
// tests read the order in which the level drives its managers from the notes,
// while some of those managers are still stand-ins.
void note(const char* call) { STAND_IN::record(call); }

BOOL is_blank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// One whole line of the grid section: its first LINE_LENGTH - 1 characters
// count, the rest of a longer line is read and dropped. False at the end of
// the file.
BOOL read_grid_line(FILE_DESC* file, char* line)
{
    // Only the first read decides between a line and the end of the file. A last line without a
    // newline still comes back TRUE, because the loop below then simply finds nothing more to
    // read.
    if (!file->read_line(line)) return FALSE;
    const size_t length = std::strlen(line);
    // A full buffer without a newline at its end means the line goes on. Without reading that
    // remainder here, the next call would take it for a grid row of its own.
    if (length == 0 || line[length - 1] == '\n') return TRUE;
    char rest[FILE_DESC::LINE_LENGTH];
    BOOL cut = FALSE;
    while (file->read_line(rest)) {
        const size_t n = std::strlen(rest);
        // A final line that exactly fills the buffer has no remainder, so the loop reads nothing
        // and no cut is logged. If only the newline was left over, it still counts as one.
        cut = cut || n > 0;
        if (n == 0 || rest[n - 1] == '\n') break;
    }
    if (cut) log_printf("Enemies.txt: a grid line is longer than %d characters; the rest of it is dropped",
                        FILE_DESC::LINE_LENGTH - 1);
    return TRUE;
}

// A grid row that sets a value instead of spawning: the text it starts with and the value its
// number goes to.
struct COMMAND {
    const char* prefix;
    int which;
};
enum { CMD_Y, CMD_Z, CMD_DELAY, CMD_VEL, CMD_DX };
constexpr COMMAND COMMANDS[] = {
    {"y=", CMD_Y}, {"z=", CMD_Z}, {"Delay=", CMD_DELAY}, {"Vel=", CMD_VEL}, {"Dx=", CMD_DX},
};

// A name of a file or an enemy fits an ID_STRING; a longer one is refused.
BOOL name_fits(const char* name, const char* what, const char* where)
{
    if (std::strlen(name) < static_cast<size_t>(ID_STRING::LENGTH)) return TRUE;
    log_printf("%s: the %s \"%.40s...\" is longer than %d characters; it is refused", where, what, name,
               ID_STRING::LENGTH - 1);
    return FALSE;
}

}  // namespace

// ---- The grid -------------------------------------------------------------------------

void ENEMY_MNGR::SEQ::get_row_text(int row, char* out) const
{
    int n = 0;
    if (row >= 0 && row < grid.get_height()) {
        // Cells are stored row by row, so the whole row can be read from its first cell. A short
        // row is padded with zeros and ends at the first of them; a row of full width has none,
        // hence the width check.
        const unsigned char* cells = grid.get_unchecked(0, row);
        while (n < GRID_WIDTH && cells[n]) {
            out[n] = static_cast<char>(cells[n]);
            ++n;
        }
    }
    out[n] = '\0';
}

// ---- The manager --------------------------------------------------------------------------

ENEMY_MNGR* ENEMY_MNGR::get_instance()
{
    static ENEMY_MNGR instance;
    return &instance;
}

ENEMY_MNGR::ENEMY_MNGR()
{
    // The lists delete what they still hold when they are cleared. Moving an enemy between them
    // therefore has to use remove(..., FALSE), which leaves it alive.
    codes_.set_owner(TRUE);
    active_.set_owner(TRUE);
    pool_.set_owner(TRUE);
}

ENEMY_MNGR::~ENEMY_MNGR()
{
    // The program's exit: the level has ended, nothing is registered any more.
    active_.clear();
    pool_.clear();
}

// The set's insert reports whether the key was new, so asking also marks the key as reported.
// clear() empties the set for the next level.
BOOL ENEMY_MNGR::first_report(const std::string& key) { return reported_.insert(key).second ? TRUE : FALSE; }

BOOL ENEMY_MNGR::find_enemy_file(const char* name, const char* extension, char* out, int size)
{
    // Room for the longest name an ID_STRING takes plus a short extension; anything longer would
    // be cut by snprintf, not written past the end.
    char file_name[ID_STRING::LENGTH + 16];
    std::snprintf(file_name, sizeof file_name, "%s%s", name ? name : "", extension);
    std::snprintf(out, static_cast<size_t>(size), "%s",
                  LEVEL::get_instance()->get_path_interface()->get_path(FOLDER_KIND, file_name));
    // The path in out is filled in either way, so on FALSE the caller still has the name that was
    // tried.
    if (file_exists(out)) return TRUE;
    // The descriptor reader says it cannot open the file, once per level.
    if (first_report(std::string("missing ") + out)) {
        FILE_DESC probe;
        probe.open_read(out);
    }
    return FALSE;
}

// ---- "Enemies.txt" --------------------------------------------------------------------------

void ENEMY_MNGR::load()
{
    note("ENEMY_MNGR::load");
    LEVEL* level = LEVEL::get_instance();
    STRING<PATH_INTERFACE::PATH_LENGTH> path;
    path.set(level->get_path_interface()->get_path(level->get_folder_kind(), "Enemies.txt"));
    load_path(path.c_str());
}

void ENEMY_MNGR::load_path(const char* path)
{
    // The old waves go before the file is opened. If opening fails, the level has an empty grid
    // and no codes instead of those of an earlier load.
    seq_.grid.free();
    codes_.clear();
    FILE_DESC file;
    // A missing file is logged by the reader: the level has no waves.
    if (!path || !file.open_read(path)) return;
    char section[FILE_DESC::NAME_LENGTH];
    while (file.read_section(section)) {
        if (str_equal(section, "SETTINGS")) {
            read_codes(&file);
        } else if (str_equal(section, "SEQUENCE")) {
            read_grid(&file);
        }
    }
}

// Reads triples of label, enemy name and grid code until "END", the end of the file or the next
// section's header. The label's text is not used beyond spotting those ends.
void ENEMY_MNGR::read_codes(FILE_DESC* file)
{
    char label[FILE_DESC::NAME_LENGTH], name[FILE_DESC::NAME_LENGTH], code[FILE_DESC::NAME_LENGTH];
    for (;;) {
        // Remembered before each label so that a header read by mistake can be given back: after
        // the seek, read_section in load_path meets it again.
        const long before = file->tell();
        if (!file->read_word(label) || FILE_DESC::is_end(label)) return;
        // A list without its "END" must not swallow the next section.
        if (label[0] == '[') {
            log_line("Enemies.txt: [SETTINGS] ends without END; the next section is read as it stands");
            file->seek(before);
            return;
        }
        if (!file->read_word(name) || !file->read_word(code)) return;
        // All three words are read by now, so refusing one entry leaves the file at the next label
        // and the rest of the list still loads.
        if (!name_fits(name, "enemy name", "Enemies.txt") || !name_fits(code, "grid code", "Enemies.txt")) continue;
        SHORT_ID* entry = new (std::nothrow) SHORT_ID;
        if (!entry) {
            log_printf("Enemies.txt: no memory for the code %s; its enemy %s does not come", code, name);
            return;
        }
        entry->name.copy(name);
        entry->code.copy(code);
        codes_.push_front(entry);
    }
}

void ENEMY_MNGR::read_grid(FILE_DESC* file)
{
    using ROW = std::array<unsigned char, GRID_WIDTH>;
    // The number of rows is known only once the section has ended, so they are gathered here and
    // copied into the grid afterwards.
    std::vector<ROW> rows;
    int blank_lines = 0;
    char line[FILE_DESC::LINE_LENGTH];
    // From the rest of the header's line up to the line that holds "END".
    while (read_grid_line(file, line) && !std::strstr(line, "END")) {
        const char* word = line;
        while (*word && is_blank(static_cast<unsigned char>(*word))) ++word;
        if (!*word) {
            // A blank line takes no place among the rows, but still adds to the height. Three rows
            // with two blank lines between them give a grid of five: the three rows first, then
            // two empty ones that spawn nothing when their turn comes.
            ++blank_lines;
            continue;
        }
        ROW row{};
        // Leading blanks have been skipped, so column 0 is the first visible character, and the
        // row ends at the next blank. Empty columns therefore have to be written with some visible
        // character that is no letter, such as a dot.
        for (int c = 0; c < GRID_WIDTH && word[c] && !is_blank(static_cast<unsigned char>(word[c])); ++c) {
            row[static_cast<size_t>(c)] = static_cast<unsigned char>(word[c]);
        }
        rows.push_back(row);
    }
    const int height = static_cast<int>(rows.size()) + blank_lines;
    if (!seq_.grid.create(GRID_WIDTH, height)) {
        log_printf("Enemies.txt: no memory for a grid of %d rows; the level has no waves", height);
        return;
    }
    // Clears the rows that the blank lines stand for, since the copying below fills only the first
    // rows.size() rows. With no rows at all there is no first cell to point at.
    if (height > 0) std::memset(seq_.grid.get_linear(0), 0, static_cast<size_t>(seq_.grid.get_size()));
    for (size_t r = 0; r < rows.size(); ++r) {
        std::memcpy(seq_.grid.get_unchecked(0, static_cast<int>(r)), rows[r].data(), GRID_WIDTH);
    }
}

// ---- The pool ------------------------------------------------------------------------------

void ENEMY_MNGR::load_pool(FILE_DESC* file)
{
    if (!file) return;
    char name[FILE_DESC::NAME_LENGTH];
    while (file->read_word(name) && !FILE_DESC::is_end(name)) {
        int count = 0;
        file->read_int(&count);
        // Checked only after the count has been read; otherwise the count would be taken for the
        // next enemy's name.
        if (!name_fits(name, "enemy name", "ENEMIES_DYN")) continue;
        if (count > MAX_POOL_COUNT) {
            log_printf("ENEMIES_DYN: %d enemies %s are cut to %d", count, name, MAX_POOL_COUNT);
            count = MAX_POOL_COUNT;
        }
        // A count that is missing, 0 or negative makes no enemies.
        for (int i = 0; i < count; ++i) {
            ENEMY* enemy = make_enemy(name);
            // Out of memory ends this name's enemies; those already pooled stay, and the next name
            // is still tried.
            if (!enemy) break;
            enemy->place_ = ENEMY::POOLED;
            pool_.add(enemy);
        }
    }
}

// Null only when memory runs out. An enemy whose files are missing is still returned, carrying its
// name, so the pool can find it later instead of trying to load it again.
ENEMY_MNGR::ENEMY* ENEMY_MNGR::make_enemy(const char* name)
{
    ENEMY* enemy = new (std::nothrow) ENEMY;
    if (!enemy) {
        log_printf("ENEMY_MNGR: no memory for an enemy %s", name);
        return nullptr;
    }
    ID_STRING id(name);
    enemy->load(&id);
    return enemy;
}

// The enemy returned is in neither list, so the caller has to pass it on to spawn_at, activate or
// release_enemy, or nobody owns it.
ENEMY_MNGR::ENEMY* ENEMY_MNGR::get_enemy(const char* name)
{
    if (!name) return nullptr;
    if (ENEMY* pooled = pool_.find(name)) {
        pool_.remove(pooled, FALSE);
        pooled->place_ = ENEMY::NOWHERE;
        return pooled;
    }
    return make_enemy(name);
}

void ENEMY_MNGR::spawn_at(ENEMY* enemy, const D3DXVECTOR3* pos)
{
    if (!enemy || !pos) return;
    // Facing down the screen, towards the players.
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    // Negating x and z together is a half turn about the vertical axis, not a mirroring: the model
    // keeps its handedness.
    m._11 = -1.0f;
    m._33 = -1.0f;
    m._41 = pos->x;
    m._42 = pos->y;
    m._43 = pos->z;
    enemy->set_matrix(&m);
    enemy->reset();
    make_active(enemy);
}

// Places an enemy at an object of the scene, either free or tied to a parent whose movement it
// then follows.
void ENEMY_MNGR::activate(ENEMY* enemy, OBJ3D_BASE* object, ENEMY* parent)
{
    if (!enemy) return;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    const D3DXMATRIX* m = nullptr;
    if (parent) {
        enemy->set_parent(parent, object);
        // With a parent, the local matrix is the right one: the enemy's update takes the attach
        // object's world matrix as its parent world each frame, so a world matrix here would count
        // the parent's placement twice.
        m = object ? object->get_local_matrix() : nullptr;
    } else {
        enemy->set_parent(nullptr, nullptr);
        m = object ? object->get_world_matrix() : nullptr;
    }
    enemy->set_matrix(m ? m : &identity);
    enemy->reset();
    make_active(enemy);
}

void ENEMY_MNGR::make_active(ENEMY* enemy)
{
    // An enemy spawned again while in play keeps its place in the list; adding it twice would
    // update it twice a frame. place_ must always agree with the list that holds the enemy.
    if (enemy->place_ == ENEMY::ACTIVE) return;
    if (enemy->place_ == ENEMY::POOLED) pool_.remove(enemy, FALSE);
    active_.add(enemy);
    enemy->place_ = ENEMY::ACTIVE;
}

void ENEMY_MNGR::release_enemy(ENEMY* enemy)
{
    // Releasing twice does no harm: the second call finds it pooled. An enemy in neither list is
    // accepted too and passes into the pool's ownership.
    if (!enemy || enemy->place_ == ENEMY::POOLED) return;
    if (enemy->place_ == ENEMY::ACTIVE) active_.remove(enemy, FALSE);
    pool_.add(enemy);
    enemy->place_ = ENEMY::POOLED;
}

void ENEMY_MNGR::clear()
{
    note("ENEMY_MNGR::clear");
    // All are stopped before any is deleted. stop() drops the link to the parent, so no enemy
    // still points at one that is already gone.
    for (ENEMY* e = active_.get_first(); e; e = active_.get_next(e)) e->stop();
    active_.clear();
    pool_.clear();
    seq_.grid.free();
    codes_.clear();
    reported_.clear();
}

// ---- The frame --------------------------------------------------------------------------------

void ENEMY_MNGR::reset_sequence()
{
    note("ENEMY_MNGR::reset_sequence");
    // Starts the waves from the top with default values; the grid and the codes stay loaded. Row
    // values set by an earlier run, such as the delay or the spacing, would otherwise carry over
    // into this one.
    row_index_ = 0;
    creation_paused_ = FALSE;
    row_delay_ = 0.0f;
    spacing_ = DEFAULT_SPACING;
    spawn_offset_ = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    next_row_time_ = D3D_RENDERER::get_instance()->get_frametimer()->get_time(FALSE);
}

void ENEMY_MNGR::set_creation_paused(BOOL paused)
{
    char call[64];
    std::snprintf(call, sizeof call, "ENEMY_MNGR::set_creation_paused %d", paused ? 1 : 0);
    note(call);
    creation_paused_ = paused ? TRUE : FALSE;
}

void ENEMY_MNGR::update()
{
    note("ENEMY_MNGR::update");
    // An enemy may put itself into the pool: the next one is taken first. The
    // ones an enemy's events activate are appended behind those the walk began
    // with and have their first turn next frame, wherever their activator stood.
    const int count = active_.get_count();
    ENEMY* e = active_.get_first();
    for (int i = 0; i < count && e; ++i) {
        ENEMY* next = active_.get_next(e);
        e->update(nullptr);
        e = next;
    }
    // The timer runs on while creation is paused; no row is used up then.
    if (!D3D_RENDERER::get_instance()->get_frametimer()->check_interval(&next_row_time_, row_delay_)) return;
    if (creation_paused_ || row_index_ >= seq_.get_row_count()) return;
    // Each due turn uses up one row, whether it spawns enemies, sets a value or is empty.
    const int row = row_index_++;
    process_row(row);
}

// The row must lie inside the grid, as update() has checked: the cells are fetched without a range
// check.
void ENEMY_MNGR::process_row(int row)
{
    char text[GRID_WIDTH + 1];
    seq_.get_row_text(row, text);
    // A row that sets a value spawns nothing; otherwise the letters of "Delay=" would themselves
    // be looked up as enemies.
    if (apply_command(text)) return;
    const unsigned char* cells = seq_.grid.get_unchecked(0, row);
    for (int c = 0; c < GRID_WIDTH; ++c) {
        // isalpha depends on the locale above 127, so only plain letters count. Padding zeros,
        // dots and digits leave their column empty.
        if (cells[c] < 128 && std::isalpha(cells[c])) spawn_from_code(c, static_cast<char>(cells[c]));
    }
}

BOOL ENEMY_MNGR::apply_command(const char* text)
{
    for (const COMMAND& command : COMMANDS) {
        if (!str_starts_with(text, command.prefix)) continue;
        const char* number = text + std::strlen(command.prefix);
        const int length = scan_decimal(number, static_cast<int>(std::strlen(number)), true);
        // A command without a readable number still counts and sets 0: "Dx=" alone puts all later
        // enemies on the centre column's line.
        const float value = length > 0 ? decimal_to_float(number, length) : 0.0f;
        switch (command.which) {
        // The values stay in force for all following rows until another command or reset_sequence
        // changes them. The scroll speed is the exception: it is handed to the level and not kept
        // here.
        case CMD_Y: spawn_offset_.y = value; break;
        case CMD_Z: spawn_offset_.z = value; break;
        case CMD_DELAY: row_delay_ = value; break;
        case CMD_VEL: LEVEL::get_instance()->set_scroll_speed(value); break;
        case CMD_DX: spacing_ = value; break;
        }
        return TRUE;
    }
    return FALSE;
}

void ENEMY_MNGR::spawn_from_code(int column, char letter)
{
    const char code[2] = {letter, '\0'};
    SHORT_ID* entry = codes_.find(code);
    if (!entry) {
        const char key[] = {'c', 'o', 'd', 'e', ' ', letter, '\0'};
        if (first_report(key)) {
            log_printf("Enemies.txt: the grid letter %c has no code in [SETTINGS]; it spawns nothing", letter);
        }
        return;
    }
    // A pooled enemy costs nothing to load; when the pool has none of that name left, its files
    // are read now, in the middle of the frame.
    ENEMY* enemy = get_enemy(entry->name.c_str());
    if (!enemy) return;
    LEVEL* level = LEVEL::get_instance();
    D3DXVECTOR3 pos;
    level->get_scroll_pos(&pos);
    // Columns spread evenly to both sides of the centre one: with a spacing of 3, two columns to
    // its right gives x = 6, two to its left x = -6.
    const float x = static_cast<float>(column - CENTRE_COLUMN) * spacing_;
    // A negative z lies that far beyond the top edge of the view.
    const float z = spawn_offset_.z >= 0.0f ? spawn_offset_.z : level->get_view_top_z() - pos.z - spawn_offset_.z;
    // Offsets are relative to the scroll position. With that at z = 100, the view's top at 140 and
    // a z offset of -10, z is 140 - 100 + 10 = 50, so the enemy appears at 150, 10 beyond the
    // edge. An offset of 30 puts it at 130.
    pos += D3DXVECTOR3(x, spawn_offset_.y, z);
    spawn_at(enemy, &pos);
}

// ---- Passes ------------------------------------------------------------------------------------

void ENEMY_MNGR::render_bounding_boxes()
{
    note("ENEMY_MNGR::render_bounding_boxes");
    for (ENEMY* e = active_.get_first(); e; e = active_.get_next(e)) e->render_bbox(0, 0);
}

void ENEMY_MNGR::render_low_shadows(const D3DXPLANE* plane)
{
    note("ENEMY_MNGR::render_low_shadows");
    for (ENEMY* e = active_.get_first(); e; e = active_.get_next(e)) e->render_low_shadows(plane);
}

void ENEMY_MNGR::render_high_shadows(const D3DXPLANE* plane)
{
    note("ENEMY_MNGR::render_high_shadows");
    for (ENEMY* e = active_.get_first(); e; e = active_.get_next(e)) e->render_high_shadows(plane);
}

void ENEMY_MNGR::render_mirrored(const D3DXMATRIX* mirror)
{
    note("ENEMY_MNGR::render_mirrored");
    // Each enemy decides for itself whether it is mirrored: its render_projected_all draws nothing
    // above REFLECTION_MAX_Y.
    for (ENEMY* e = active_.get_first(); e; e = active_.get_next(e)) e->render_projected_all(mirror);
}
