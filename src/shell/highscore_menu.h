#pragma once
// The highscore menu "HighScoreMenu" and its table "Other\Arial.fon": the ten
// best results. Opened from the main menu it only shows the table. Opened any
// other way (the end of a game) it first enters copies of both players'
// records, keeps the best ten, lets each player who made it type a name of up
// to three characters (the better placed first), and at its stop writes the
// table and sends the game back to the main menu.
//
// The table file: an int32 count, then that many records in the form
// PLAYER::SCORE::write gives them, best first. It is read at every start (at
// most ten records; a record cut short ends the reading) and written whole
// through a new file beside it, so a failed write leaves the old table.
//
// Scene: the button "Ok" and, per row 0 to 9, the icons "HeliIcon_<row>" and
// "JeepIcon_<row>". Settings ("HighScoreMenu.Menu", [SETTINGS]): the start and
// close hooks, a label and the close duration, a label and the table origin
// (view space, three floats), a label and the four column offsets (rank, name,
// level, score), a label and the row spacing.
//
// The rows are drawn with the 3D font on layer 3030. Main thread only.
#include "actors/player.h"
#include "effects/menu_items_2d.h"
#include "foundation/container.h"
#include "graphics/render_list.h"
#include "shell/menu_controls.h"

class FONT3D;

class MENU_MNGR::HIGHSCOREMENU : public MENU_MNGR::MENU {
public:
    class RJOB_MENUGFX : public RENDER_LIST::RENDER_JOB {
    public:
        static constexpr int LAYER = 3030;
        explicit RJOB_MENUGFX(HIGHSCOREMENU* owner);
        void render() override;

    private:
        HIGHSCOREMENU* owner_;
    };

    using TABLE = CONTAINER<PLAYER::SCORE*, 12, 12>;  // owning
    static constexpr int TABLE_ROWS = 10;
    static constexpr int FOLDER_KIND = 3;  // "Other\"
    static constexpr const char* TABLE_FILE = "Arial.fon";
    static constexpr int NAME_LENGTH = 3;
    static constexpr float TEXT_SIZE = 0.18f;
    // Room for each column's text, whatever a damaged record holds.
    static constexpr int CELL_SIZE = 64;
    enum COLUMN { RANK = 0, NAME, LEVEL, SCORE, COLUMN_COUNT };

    HIGHSCOREMENU();
    ~HIGHSCOREMENU() override;

    void load(const char* name) override;
    using MENU::load;
    BOOL load_settings() override;
    void reset() override;
    void update(const D3DXMATRIX* parent_world) override;
    void stop() override;
    void on_char(WPARAM code, LPARAM lparam) override;
    void on_lbutton_down() override;
    void on_lbutton_up() override;
    BUTTON* get_button(OBJ_COLLECTION* object) override;

    // The table file through the level's folders. A missing file leaves the
    // table as it was; a file that cannot be replaced whole keeps the old one.
    void load_table();
    void save_table();
    // The file forms themselves (the fuzz target's entry). read_table answers
    // false, the table untouched, when the file cannot be opened; it reads at
    // most TABLE_ROWS records, none for a negative count, and stops after the
    // first record cut short (which is kept, fresh where it was not read).
    static BOOL read_table(const char* path, TABLE* table);
    static BOOL write_table(const char* path, TABLE* table);
    // The table as its file holds it.
    static std::string table_bytes(TABLE* table);
    // Highest banked score first (equal ones in no defined order), then cut to TABLE_ROWS.
    static void sort_table(TABLE* table);
    static int compare_entries(PLAYER::SCORE* const* a, PLAYER::SCORE* const* b);
    // The four texts of a row.
    static void format_row(const PLAYER::SCORE* record, char cells[COLUMN_COUNT][CELL_SIZE]);

    // The manager's previous menu is "MainMenu".
    BOOL is_from_main_menu() const;
    void start_name_entry(int row, PLAYER::SCORE* record);
    void show_row_icons(int row, BOOL heli, BOOL jeep);
    void update_row_icons();
    void render_table();
    void render_row(PLAYER::SCORE* record, const D3DXVECTOR3* position);

    TABLE* get_table() { return &table_; }
    PLAYER::SCORE* get_edited() const { return edited_; }
    PLAYER::SCORE* get_heli_entry() const { return heli_entry_; }
    PLAYER::SCORE* get_jeep_entry() const { return jeep_entry_; }
    BOOL is_ok_settled() const { return ok_settled_; }
    MENUITEMS2D::TEXTEDIT* get_name_entry() { return &name_entry_; }
    BUTTON* get_ok_button() { return &ok_; }
    const D3DXVECTOR3* get_origin() const { return &origin_; }
    const float* get_column_offsets() const { return columns_; }
    float get_row_spacing() const { return row_spacing_; }

private:
    int row_of(const PLAYER::SCORE* record) const;

    RJOB_MENUGFX gfx_job_;
    TABLE table_;
    FONT3D* font_ = nullptr;
    BUTTON ok_;
    MENUITEMS2D::TEXTEDIT name_entry_;
    D3DXVECTOR3 origin_{0.0f, 0.0f, 0.0f};
    float columns_[COLUMN_COUNT] = {};
    float row_spacing_ = 0.0f;
    PLAYER::SCORE* edited_ = nullptr;      // in the table
    PLAYER::SCORE* heli_entry_ = nullptr;  // in the table
    PLAYER::SCORE* jeep_entry_ = nullptr;  // in the table
    BOOL ok_settled_ = FALSE;
    BOOL from_main_menu_ = FALSE;  // of this opening
};
