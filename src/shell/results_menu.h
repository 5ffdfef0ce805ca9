#pragma once
// The results menu "ResultsMenu", shown when a level ends or both players are
// out. Its scene holds result rows, the collections "HeliResult<n>" (player 1)
// and "JBResult<n>" (player 2): each shows the player's n-th enemy kind of the
// level (most kills first) with a spinning picture of the enemy from "DynE\",
// the kills counted up at "MARK_Count" and the points at "MARK_Score". Rows
// count one after another, player 2's first, on the real clock, so the
// counting runs while the game is paused; a click or Escape hurries it. The
// two totals stand at "MARK_HELISCORE" and "MARK_JBSCORE". When the counting
// is done "Continue" (not once the game has ended) and "MainMenu" are offered;
// the stop banks or saves both records, then goes on to the next level, to the
// main menu or leaves the highscore menu that was requested to take over.
//
// Settings ("ResultsMenu.Menu", [SETTINGS]): the start hook, the close hook,
// a label and the start delay, a label and the close duration.
//
// Layers: rows' numbers 3030, the normalising switch 3039, the pictures and
// the totals 3040, the switch back 3041. Main thread only.
#include <string>

#include "actors/player.h"
#include "effects/sound_manager.h"
#include "foundation/container.h"
#include "graphics/render_list.h"
#include "shell/menu_controls.h"

class FONT3D;
class MARKER;

class MENU_MNGR::RESULTSMENU : public MENU_MNGR::MENU {
public:
    class RES;

    // Both players' totals.
    class RJOB_TXT : public RENDER_LIST::RENDER_JOB {
    public:
        static constexpr int LAYER = 3040;
        explicit RJOB_TXT(RESULTSMENU* owner);
        void render() override;

    private:
        RESULTSMENU* owner_;
    };
    // Scaled pictures are lit right only with their normals normalised.
    class RJOB_ENABLE_NORMALIZE_NORMALS : public RENDER_LIST::RENDER_JOB {
    public:
        static constexpr int LAYER = 3039;
        RJOB_ENABLE_NORMALIZE_NORMALS();
        void render() override;
    };
    class RJOB_DISABLE_NORMALIZE_NORMALS : public RENDER_LIST::RENDER_JOB {
    public:
        static constexpr int LAYER = 3041;
        RJOB_DISABLE_NORMALIZE_NORMALS();
        void render() override;
    };

    enum PHASE { WAITING = 0, COUNTING, COUNTED, CONTINUE, MAIN_MENU, HIGHSCORES };
    static constexpr float KILL_RATE = 10.0f;     // kills a second
    static constexpr float SCORE_RATE = 2000.0f;  // points a second
    static constexpr float HURRIED_RATE = 99999.9f;

    // Shared by every row; each opening sets them back, a click or Escape hurries both.
    static inline float kill_rate = KILL_RATE;
    static inline float score_rate = SCORE_RATE;

    RESULTSMENU();
    ~RESULTSMENU() override;

    // The scene with the rows made by its creater, the font, both buttons and
    // both total markers.
    void load(const char* name) override;
    using MENU::load;
    BOOL load_settings() override;
    void reset() override;
    void update(const D3DXMATRIX* parent_world) override;
    void stop() override;
    void on_lbutton_down() override;
    void on_lbutton_up() override;
    // Escape hurries the counting; it does not close the menu.
    void on_char(WPARAM code, LPARAM lparam) override;
    BUTTON* get_button(OBJ_COLLECTION* object) override;

    // A new row for a collection named "HeliResult..." or "JBResult..." (any
    // case), listed; null for anything else.
    OBJ3D_BASE* create_row(const char* keyword, const char* id);
    // The campaign was won or both players are out.
    static BOOL is_game_ended();
    // Player 2's rows first, then by name as text, any case.
    static int compare_rows(RES* const* a, RES* const* b);
    void render_texts();
    // A player's total as the menu writes it: the third "Game.cfg" text, then
    // the banked and pending score in at least six digits.
    static std::string score_line(const PLAYER::SCORE* record);

    int get_phase() const { return phase_; }
    float get_start_delay() const { return start_delay_; }
    int get_scene_row_count() const { return all_rows_.get_count(); }
    // The rows that count this opening, in counting order.
    int get_row_count() const { return rows_.get_count(); }
    RES* get_row(int i) const { return rows_.get(i); }
    int get_current_row() const { return current_row_; }

private:
    // The rows not empty this opening, sorted by compare_rows.
    void build_rows();
    void start_row(int index);
    void enter_counted();

    RJOB_TXT text_job_;
    RJOB_ENABLE_NORMALIZE_NORMALS normalize_on_job_;
    RJOB_DISABLE_NORMALIZE_NORMALS normalize_off_job_;
    BUTTON buttons_[2];  // [0] "Continue", [1] "MainMenu"
    CONTAINER<RES*, 32, 32> all_rows_;  // not owning: the rows are the tree's
    CONTAINER<RES*, 32, 32> rows_;      // this opening's, not owning
    FONT3D* font_ = nullptr;
    MARKER* heli_score_marker_ = nullptr;
    MARKER* jb_score_marker_ = nullptr;
    float start_delay_ = 0.0f;
    float count_start_time_ = 0.0f;
    int phase_ = WAITING;
    int current_row_ = 0;
};

// One result row: the enemy kind of the player's list that its name's number
// gives. Empty (state 4) when the player has no such kind or killed none of it
// in the level; an empty row is neither updated nor drawn.
class MENU_MNGR::RESULTSMENU::RES : public OBJ_COLLECTION {
public:
    // The enemy at the row's "MARK_Enemy", turning about its up axis.
    class PIC : public OBJ_COLLECTION {
    public:
        static constexpr int LAYER = 3040;
        static constexpr int FOLDER_KIND = 5;  // "DynE\"
        static constexpr float TURN_SPEED = 90.0f;  // degrees a second

        // The first collection of "<kind>.dsc", facing the viewer, pitched by
        // the row's number, scaled to a unit radius times the kind's menu scale.
        // Nothing is loaded when the file is missing or has no collection.
        void load_picture(const ID_STRING* kind, int n);
        // 1 / the radius of the box, the radius taken as at least 0.1.
        float get_unit_scale();
        // Weapons and death parts hidden, everything reset, actions paused.
        void reset() override;
        void update(const D3DXMATRIX* parent_world) override;
        using OBJ_COLLECTION::load;
    };

    // The row's two numbers.
    class RJOB_GFX : public RENDER_LIST::RENDER_JOB {
    public:
        static constexpr int LAYER = 3030;
        explicit RJOB_GFX(RES* owner);
        void render() override;

    private:
        RES* owner_;
    };

    enum STATE { WAITING = 0, COUNTING_KILLS = 1, COUNTING_POINTS = 2, DONE = 3, EMPTY = 4 };

    RES();
    ~RES() override;

    void load(FILE_DESC* file, const char* id, PATH_INTERFACE* paths) override;
    // The item and the picture of this opening.
    void reset() override;
    void update(const D3DXMATRIX* parent_world) override;
    // The picture gone, the counting sound stopped.
    void stop() override;
    int get_state() const { return state_; }
    void set_state(int s);
    void render_numbers();

    // Player 2's row ("JBResult...").
    BOOL is_jeep_row() const;
    // The number after the prefix: 0 without digits, the int range's end for
    // too many.
    int get_number() const;
    float get_shown_kills() const { return shown_kills_; }
    float get_shown_points() const { return shown_points_; }
    PIC* get_picture() const { return pic_; }
    PLAYER::SCORE::COUNTED_ITEM* get_item() const { return item_; }
    // The two numbers as the row draws them.
    void format_numbers(char* kills, int kills_size, char* points, int points_size) const;

private:
    void stop_sound();
    void delete_picture();

    RJOB_GFX gfx_job_;
    FONT3D* font_ = nullptr;
    PIC* pic_ = nullptr;                             // owned
    PLAYER::SCORE::COUNTED_ITEM* item_ = nullptr;    // the record's
    int state_ = EMPTY;
    SOUND_MNGR::SND_2DSETTINGS count_sound_;
    SOUND_MNGR::SND_2DSETTINGS score_sound_;
    DWORD channel_ = 0;  // 0: none
    float shown_kills_ = 0.0f;
    float shown_points_ = 0.0f;
    MARKER* count_marker_ = nullptr;
    MARKER* score_marker_ = nullptr;
    MARKER* enemy_marker_ = nullptr;
};
