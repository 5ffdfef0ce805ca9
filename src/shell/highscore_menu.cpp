/*
 * Keeps a ten-row result table in step with a file, takes typed names for new results and draws
 * the rows with a 3D font. Each opening runs reset, which reads the file and, unless the main menu
 * came before, adds copies of both player records, sorts, cuts and starts the first name entry.
 * While the menu is current, update queues the drawing job and on_char moves from one name to the
 * next, then releases the button. Closing ends in stop, which writes the table back only for an
 * opening that added records. The entry pointers refer to records the table owns, so they hold
 * only while those records stay in it.
 */
#include "shell/highscore_menu.h"

#include <cmath>
#include <cstdio>

#include "actors/memory_sink.h"
#include "effects/font3d.h"
#include "foundation/file_bin.h"
#include "foundation/fixed_string.h"
#include "foundation/log_file.h"
#include "foundation/memory.h"
#include "graphics/camera.h"
#include "graphics/d3d_renderer.h"
#include "platform/file_system.h"
#include "shell/cockpit_draw.h"
#include "shell/game.h"
#include "shell/menu_files.h"
#include "world/level.h"

namespace {

constexpr D3DCOLOR WHITE = 0xFFFFFFFFu;
constexpr int ENTER = 13;
constexpr int ESCAPE = 27;

// A NaN or infinity from the settings file would spread into every text position computed from it,
// so it becomes 0.
float finite_or_zero(float v) { return std::isfinite(v) ? v : 0.0f; }

std::string table_path() { return menu_files::path_of(MENU_MNGR::HIGHSCOREMENU::FOLDER_KIND, MENU_MNGR::HIGHSCOREMENU::TABLE_FILE); }

}  // namespace

MENU_MNGR::HIGHSCOREMENU::RJOB_MENUGFX::RJOB_MENUGFX(HIGHSCOREMENU* owner) : owner_(owner)
{
    transparent = TRUE;
    layer = LAYER;
    sub_order = 0;
}

// The job carries no row data of its own: what is drawn is the menu's state at the moment the
// render list runs it.
void MENU_MNGR::HIGHSCOREMENU::RJOB_MENUGFX::render() { owner_->render_table(); }

// As owner, the table deletes its records when they are removed or cleared. The entry pointers
// must therefore be dropped whenever their record may have gone.
MENU_MNGR::HIGHSCOREMENU::HIGHSCOREMENU() : gfx_job_(this) { table_.set_owner(TRUE); }

MENU_MNGR::HIGHSCOREMENU::~HIGHSCOREMENU() = default;

// ---- Load --------------------------------------------------------------------------

void MENU_MNGR::HIGHSCOREMENU::load(const char* name)
{
    MENU::load(name);
    ok_.set_object(find_collection("Ok"));
    font_ = cockpit_draw::text_font("Font1.fon");
    // Only a starting position: start_name_entry moves the editor to the right row before a name
    // is typed.
    const D3DXVECTOR3 at(0.0f, 0.0f, -10.0f);
    name_entry_.init(font_, NAME_LENGTH, &at, TEXT_SIZE, WHITE, "");
}

BOOL MENU_MNGR::HIGHSCOREMENU::load_settings()
{
    // The values are read strictly in file order. The label words are read only to step past them;
    // their text is not compared with anything.
    return menu_files::read_settings(menu_name_.c_str(), &events, &owner_info, [this](FILE_DESC* file) {
        on_start_events.load(file, &events);
        on_die_events.load(file, &events);
        close_duration_ = menu_files::read_seconds(file);
        char label[FILE_DESC::NAME_LENGTH];
        file->read_word(label);
        D3DXVECTOR3 origin(0.0f, 0.0f, 0.0f);
        file->read_vector(&origin);
        origin_ = D3DXVECTOR3(finite_or_zero(origin.x), finite_or_zero(origin.y), finite_or_zero(origin.z));
        file->read_word(label);
        for (float& column : columns_) {
            // Preset to zero so that a failed read leaves a defined offset and not the one from an
            // earlier load.
            column = 0.0f;
            file->read_float(&column);
            column = finite_or_zero(column);
        }
        file->read_word(label);
        row_spacing_ = 0.0f;
        file->read_float(&row_spacing_);
        row_spacing_ = finite_or_zero(row_spacing_);
    });
}

// ---- The table file ----------------------------------------------------------------

BOOL MENU_MNGR::HIGHSCOREMENU::read_table(const char* path, TABLE* table)
{
    FILE_BIN file;
    // The open comes before the clear, so a file that cannot be opened leaves the caller's records
    // in place.
    if (!path || !file.open_read(path)) return FALSE;
    table->clear();
    DWORD stored = 0;
    if (!file.read_dword(&stored)) {
        log_printf("MENU_MNGR::HIGHSCOREMENU: %s holds no count; the table is empty", path);
        return TRUE;
    }
    // The count is not trusted: a well-formed table never holds more than ten.
    const int count = static_cast<int>(stored);
    // A stored 0xFFFFFFFF turns into -1 here and reads nothing, while a stored 500 reads ten
    // records at most.
    if (count > TABLE_ROWS || count < 0) {
        log_printf("MENU_MNGR::HIGHSCOREMENU: %s counts %d records; %d are read", path, count,
                   count < 0 ? 0 : TABLE_ROWS);
    }
    for (int i = 0; i < count && i < TABLE_ROWS; ++i) {
        // A count above the records there: the table ends with the file.
        const int next = std::fgetc(file.get_file());
        if (next == EOF) break;
        std::ungetc(next, file.get_file());
        PLAYER::SCORE* record = NEW PLAYER::SCORE;
        if (!record) {
            log_printf("MENU_MNGR::HIGHSCOREMENU: no memory for record %d of %s", i, path);
            break;
        }
        const BOOL whole = record->read(file);
        // Added before the result is checked, so the table owns the record on both paths and a
        // partly read one is not leaked.
        table->add(record);
        if (!whole) {
            log_printf("MENU_MNGR::HIGHSCOREMENU: %s ends inside record %d; the table ends there", path, i);
            break;
        }
    }
    return TRUE;
}

std::string MENU_MNGR::HIGHSCOREMENU::table_bytes(TABLE* table)
{
    MEMORY_SINK out;
    out.write_dword(static_cast<DWORD>(table->get_count()));
    for (int i = 0; i < table->get_count(); ++i) table->get_unchecked(i)->write(out);
    return out.bytes;
}

BOOL MENU_MNGR::HIGHSCOREMENU::write_table(const char* path, TABLE* table)
{
    if (!path || !*path) return FALSE;
    const std::string bytes = table_bytes(table);
    // A new file beside the old one, then renamed over it; a failure is
    // logged there and leaves the old table whole.
    return platform::fs_write_whole_file(path, bytes.data(), bytes.size()) ? TRUE : FALSE;
}

void MENU_MNGR::HIGHSCOREMENU::load_table()
{
    const std::string path = table_path();
    if (!path.empty() && LEVEL::get_instance()->get_path_interface()->file_exists(path.c_str())) {
        read_table(path.c_str(), &table_);
    }
}

void MENU_MNGR::HIGHSCOREMENU::save_table()
{
    const std::string path = table_path();
    if (path.empty()) {
        log_printf("MENU_MNGR::HIGHSCOREMENU: no path for %s; the table is not written", TABLE_FILE);
        return;
    }
    write_table(path.c_str(), &table_);
}

// Negative puts a first: scores 500 and 300 give -1, so the higher one leads. Comparing instead of
// subtracting avoids integer overflow with extreme scores from a file.
int MENU_MNGR::HIGHSCOREMENU::compare_entries(PLAYER::SCORE* const* a, PLAYER::SCORE* const* b)
{
    const int sa = (*a)->get_score(), sb = (*b)->get_score();
    return sa == sb ? 0 : (sa > sb ? -1 : 1);
}

void MENU_MNGR::HIGHSCOREMENU::sort_table(TABLE* table)
{
    // Sorting must come before the cut, which removes from the end: ten stored records plus two
    // new ones make twelve, and the two lowest are deleted.
    table->sort(&compare_entries);
    while (table->get_count() > TABLE_ROWS) table->remove_at(table->get_count() - 1);
}

// ---- Start and name entry ----------------------------------------------------------

BOOL MENU_MNGR::HIGHSCOREMENU::is_from_main_menu() const
{
    MENU* previous = MENU_MNGR::get_instance()->get_previous_menu();
    return previous && str_equal(previous->get_id()->c_str(), "MainMenu");
}

// Looks for the same object, not equal contents, so two records with the same score are told
// apart. Gives -1 for null or for a record no longer in the table.
int MENU_MNGR::HIGHSCOREMENU::row_of(const PLAYER::SCORE* record) const
{
    if (!record) return -1;
    for (int i = 0; i < table_.get_count(); ++i) {
        if (table_.get_unchecked(i) == record) return i;
    }
    return -1;
}

void MENU_MNGR::HIGHSCOREMENU::reset()
{
    ok_.reset();
    // Pointers from an earlier opening go first, because load_table may delete the records they
    // refer to.
    heli_entry_ = jeep_entry_ = nullptr;
    ok_settled_ = FALSE;
    MENU::reset();
    for (int row = 0; row < TABLE_ROWS; ++row) show_row_icons(row, FALSE, FALSE);
    load_table();
    edited_ = nullptr;
    from_main_menu_ = is_from_main_menu();
    if (!from_main_menu_) {
        PLAYER* player = PLAYER::get_instance();
        heli_entry_ = NEW PLAYER::SCORE;
        if (heli_entry_) {
            // A copy is entered because the table deletes what it owns, while the original stays
            // with the player.
            player->get_score1()->copy_to(heli_entry_);
            table_.add(heli_entry_);
        }
        jeep_entry_ = NEW PLAYER::SCORE;
        if (jeep_entry_) {
            player->get_score2()->copy_to(jeep_entry_);
            table_.add(jeep_entry_);
        }
        sort_table(&table_);
        // A copy cut from the table is gone: its pointer must not be used.
        const int h = row_of(heli_entry_), j = row_of(jeep_entry_);
        if (h < 0) heli_entry_ = nullptr;
        if (j < 0) jeep_entry_ = nullptr;
        if (heli_entry_ && jeep_entry_) {
            // The smaller row number is the better place: with heli at row 6 and jeep at row 2,
            // the jeep entry is typed first.
            edited_ = h > j ? jeep_entry_ : heli_entry_;
        } else {
            edited_ = heli_entry_ ? heli_entry_ : jeep_entry_;
        }
        if (edited_) start_name_entry(row_of(edited_), edited_);
    } else {
        sort_table(&table_);
    }
    update_row_icons();
}

void MENU_MNGR::HIGHSCOREMENU::start_name_entry(int row, PLAYER::SCORE* record)
{
    // Emptied so that the drawn row shows no old name beneath the editor.
    record->set_initials("");
    name_entry_.set_text(record->get_initials());
    const D3DXVECTOR3 at(origin_.x + columns_[NAME], origin_.y - static_cast<float>(row) * row_spacing_, origin_.z);
    name_entry_.set_position(&at);
    // One editor serves both names, and on_char takes the finished flag as the end of an entry, so
    // it is cleared for each new one.
    name_entry_.set_finished(FALSE);
}

// Passing FALSE twice hides both icons of the row. An icon the scene lacks is skipped.
void MENU_MNGR::HIGHSCOREMENU::show_row_icons(int row, BOOL heli, BOOL jeep)
{
    char name[32];
    std::snprintf(name, sizeof name, "HeliIcon_%d", row);
    if (OBJ_COLLECTION* icon = find_collection(name)) icon->set_flags(heli);
    std::snprintf(name, sizeof name, "JeepIcon_%d", row);
    if (OBJ_COLLECTION* icon = find_collection(name)) icon->set_flags(jeep);
}

void MENU_MNGR::HIGHSCOREMENU::update_row_icons()
{
    for (int row = 0; row < TABLE_ROWS; ++row) {
        const PLAYER::SCORE* record = table_.get(row);
        if (!record) {
            show_row_icons(row, FALSE, FALSE);
        } else {
            // The vehicle flag picks exactly one of the two icons for a filled row.
            const BOOL heli = record->get_vehicle_flag() ? TRUE : FALSE;
            show_row_icons(row, heli, !heli);
        }
    }
}

// ---- Frames and input --------------------------------------------------------------

void MENU_MNGR::HIGHSCOREMENU::update(const D3DXMATRIX* parent_world)
{
    MENU::update(parent_world);
    // The close may have ended in that update.
    if (MENU_MNGR::get_instance()->get_current_menu() != this) return;
    RENDER_LIST::get_instance()->add_job(&gfx_job_);
    RAY ray;
    const RAY* r = get_cursor_ray(&ray) ? &ray : nullptr;
    if (input_enabled_ && ok_.update(r)) {
        // Input is switched off before the menu change, so a later update during the close cannot
        // ask for it again.
        input_enabled_ = FALSE;
        MENU_MNGR::get_instance()->set_menu("MainMenu");
    }
    // Runs once per opening, when the button first becomes ready. It stays disabled while a name
    // is being typed, and on_char enables it after the last one.
    if (!ok_settled_ && is_button_ready(&ok_)) {
        ok_settled_ = TRUE;
        ok_.set_enabled(edited_ ? FALSE : TRUE);
    }
}

void MENU_MNGR::HIGHSCOREMENU::on_char(WPARAM code, LPARAM)
{
    // Characters that arrive before the button has settled are dropped, for name entry and for
    // closing alike.
    if (!ok_settled_) return;
    const int ch = static_cast<int>(code);
    if (!edited_) {
        if (ch == ENTER || ch == ESCAPE) MENU_MNGR::get_instance()->set_menu("MainMenu");
        return;
    }
    name_entry_.on_char(ch);
    if (!name_entry_.is_finished()) return;
    edited_->set_initials(name_entry_.get_text());
    // With both entries present and heli edited, jeep is waiting; heli is then set to null and
    // jeep becomes edited. When jeep finishes, the waiting one is null, which ends the typing and
    // enables the button.
    PLAYER::SCORE* waiting = edited_ == heli_entry_ ? jeep_entry_ : heli_entry_;
    (edited_ == heli_entry_ ? heli_entry_ : jeep_entry_) = nullptr;
    edited_ = waiting;
    if (edited_) {
        start_name_entry(row_of(edited_), edited_);
    } else {
        ok_.set_enabled(TRUE);
    }
}

void MENU_MNGR::HIGHSCOREMENU::on_lbutton_down()
{
    RAY ray;
    // Without a cursor ray the button still gets the call, with null in place of the ray.
    ok_.press(get_cursor_ray(&ray) ? &ray : nullptr);
}

void MENU_MNGR::HIGHSCOREMENU::on_lbutton_up()
{
    RAY ray;
    ok_.release(get_cursor_ray(&ray) ? &ray : nullptr);
}

MENU_MNGR::BUTTON* MENU_MNGR::HIGHSCOREMENU::get_button(OBJ_COLLECTION* object)
{
    return object && ok_.get_object() == object ? &ok_ : nullptr;
}

void MENU_MNGR::HIGHSCOREMENU::stop()
{
    // From the main menu the table was only shown: its file stays untouched.
    if (!from_main_menu_) {
        // Saved before the game is told to go to the main menu, with the names typed so far
        // already in the records.
        save_table();
        GAME::get_instance()->go_to_main_menu();
    }
    MENU::stop();
}

// ---- Drawing -----------------------------------------------------------------------

void MENU_MNGR::HIGHSCOREMENU::format_row(const PLAYER::SCORE* record, char cells[COLUMN_COUNT][CELL_SIZE])
{
    std::snprintf(cells[RANK], CELL_SIZE, "%s", GAME::get_instance()->get_rank_name(record->get_rank_score()));
    std::snprintf(cells[NAME], CELL_SIZE, "%s", record->get_initials());
    const int level = record->get_level_index();
    // Index 7 gives 7 % 5 + 1 = 3 and 7 / 5 + 1 = 2, shown as "03/02".
    std::snprintf(cells[LEVEL], CELL_SIZE, "%02d/%02d", level % 5 + 1, level / 5 + 1);
    // Padded to at least five digits: 420 becomes "00420", and a longer score keeps all its
    // digits.
    std::snprintf(cells[SCORE], CELL_SIZE, "%05d", record->get_score());
}

void MENU_MNGR::HIGHSCOREMENU::render_row(PLAYER::SCORE* record, const D3DXVECTOR3* position)
{
    char cells[COLUMN_COUNT][CELL_SIZE];
    format_row(record, cells);
    for (int c = 0; c < COLUMN_COUNT; ++c) {
        const D3DXVECTOR3 at(position->x + columns_[c], position->y, position->z);
        font_->draw_text_screen(cells[c], &at, TEXT_SIZE, WHITE);
    }
}

void MENU_MNGR::HIGHSCOREMENU::render_table()
{
    if (!cockpit_draw::can_write(font_)) return;
    D3D_RENDERER* renderer = D3D_RENDERER::get_instance();
    // The table origin is in view space, so the camera's own world matrix carries the rows along
    // with the view.
    if (CAMERA* camera = renderer->get_camera()) renderer->set_world(camera->get_world_matrix(), 0);
    D3DXVECTOR3 at = origin_;
    for (int i = 0; i < table_.get_count(); ++i) {
        render_row(table_.get_unchecked(i), &at);
        at.y -= row_spacing_;
    }
    // Drawn after the rows, and only while a name is still being typed.
    if (edited_) name_entry_.draw(TRUE);
}
