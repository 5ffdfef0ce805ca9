#pragma once
// The game object: the game window itself, its camera and camera mover, the
// order of the fifteen campaign levels and the name of the level to run next.
// That name is the game's whole state machine: run hands it to LEVEL::run again
// and again, and every transition (new game, continue, credits, back to the main
// menu) is a new name plus a request to leave the running level. GAME also
// decides when the two players' save files are written, read and deleted.
// Main thread only; the window procedure runs on it too.
#include "foundation/container.h"
#include "foundation/list2d.h"
#include "foundation/names.h"
#include "foundation/winapi_app.h"
#include "graphics/camera.h"
#include "graphics/camera_mover.h"
#include "shell/ktinput_handler.h"

class FILE_DESC;

class GAME : public WIN_WINDOW {
public:
    // The camera's mover: the level camera (mode 0), the free walk camera (1)
    // or the spline camera (2, driven by its script event). Nothing moves while
    // a level loads.
    class MYCAMERA_MOVE : public CAMERA_MOVE_WALK {
    public:
        enum MODE { LEVEL_CAMERA = 0, WALK = 1, SPLINE = 2 };
        static constexpr float SPEED_FACTOR = 5.0f;
        static constexpr float PITCH_LIMIT = 89.0f;

        MYCAMERA_MOVE();
        void move(CAMERA* camera) override;
        void sync(CAMERA* camera) override;
        // Back to the level camera: at every level start.
        void reset_mode() { mode = LEVEL_CAMERA; }

        int mode = LEVEL_CAMERA;  // the camera script events write it directly
    };

    // A rank of "Game.cfg": its name from the lowest rank score that has it.
    struct RANK {
        static constexpr int NAME_LENGTH = 40;
        LIST2D_LINK<RANK*>* get_link(int) { return &link; }

        LIST2D_LINK<RANK*> link;
        int threshold = 0;
        char name[NAME_LENGTH] = "";
    };

    // The scale of a picture in the menus, by name (an enemy kind).
    struct MENUSCALE {
        LIST2D_LINK<MENUSCALE*>* get_link(int) { return &link; }
        ID_STRING* get_id() { return &name; }

        LIST2D_LINK<MENUSCALE*> link;
        ID_STRING name;
        float scale = 1.0f;
    };

    static constexpr int LEVEL_COUNT = 15;
    static constexpr const char* CONFIG_FILE = "Game.cfg";
    static constexpr int NAME_LENGTH = 256;
    static constexpr int TEXT_LENGTH = 100;
    static constexpr const char* SAVE_FILE_HELI = "Data\\Heli.sav";
    static constexpr const char* SAVE_FILE_JEEP_BOAT = "Data\\JB.sav";

    static GAME* get_instance();
    ~GAME() override;

    // Window, device, camera, sound, input and the configuration, from "Game.ini".
    void init();
    // Levels until one ends with the quit state.
    void run();
    // Writes the volumes back and releases the device and the sound system;
    // the window and the singletons go at program exit.
    void shutdown();

    // Every message of the game window goes to the input handler.
    LRESULT handle_message(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) override;

    // The name is cut to 255 characters.
    void set_level(const char* name);
    const char* get_level_name() const { return level_name_; }
    BOOL is_main_menu() const;
    BOOL is_credits() const;
    // Nothing while the program is quitting.
    void go_to_main_menu();
    void show_credits();
    // Null sets mean the default set. Both records start anew at Desert00.
    void new_game(KTINPUT_HANDLER::SET* heli_set, KTINPUT_HANDLER::SET* jeep_set);
    // False, and nothing changed, when either save file is missing or cannot be
    // read whole (one log line naming the file, so callers need not tell it
    // again); else the level player 1 had reached (Desert00 for an index
    // outside the order).
    BOOL continue_game(KTINPUT_HANDLER::SET* heli_set, KTINPUT_HANDLER::SET* jeep_set);
    BOOL has_saved_game() const;
    // Both records, or the end of both files once the campaign is complete. The
    // old pair is replaced only when both new files are whole and both take
    // their places; else the old pair stays, with one log line.
    void save_progress();
    void delete_saves();
    // 0 in the main menu and the credits; the 1-based place in the level order;
    // the number of levels plus 1 for a name that is not in it.
    int get_level_number() const;
    const char* get_level_order_name(int index) const;

    void set_debug_mode(int mode);
    int get_debug_mode() const { return debug_mode_; }
    void toggle_wireframe();
    BOOL is_reflections_on() const { return reflections_on_; }
    BOOL is_shadows_on() const { return shadows_on_; }
    void set_game_finished(BOOL finished) { game_finished_ = finished; }
    BOOL is_game_finished() const { return game_finished_; }

    MYCAMERA_MOVE* get_camera_move() { return &camera_move_; }
    CAMERA* get_camera() { return &camera_; }
    const char* get_root_path() const { return root_path_; }
    const char* get_data_root_path() const { return data_root_path_; }
    KTINPUT_HANDLER::SET* get_default_inputset() { return &default_input_set_; }
    // The [INPUTSET] sets in file order; found by name, any case.
    LIST2D<KTINPUT_HANDLER::SET*>* get_input_sets() { return &input_sets_; }
    const char* get_string1() const { return texts_[0]; }
    const char* get_string2() const { return texts_[1]; }
    const char* get_string3() const { return texts_[2]; }
    // The last rank (file order) whose threshold the rank score reaches, else
    // the first rank; "NF" without ranks.
    const char* get_rank_name(int rank_score) const;
    // 1.0 for a name without entry (or null).
    float get_menu_scale(const char* name) const;

    // "Game.cfg" in the working directory, beside "Game.ini": input sets, ranks,
    // texts, menu scales and the textures never compressed. A missing file
    // changes nothing; a file read again replaces what the last one gave, and
    // the players take their sets anew. The first call builds LEVEL.
    void load_config();
    void load_ranks(FILE_DESC* file);
    void load_strings(FILE_DESC* file);
    void load_menu_scales(FILE_DESC* file);

    // The longest working directory under which every path the game builds from
    // names of its own fits PATH_INTERFACE: "<folder>\Data\", the longest folder
    // of a level whose name has PATH_INTERFACE::MAX_LEVEL_NAME characters and
    // the longest file name the game opens there.
    static int max_working_directory();
    // True when the working directory fits the game's paths; else false, and
    // `folder` (when not null) names it.
    static BOOL working_directory_fits(char* folder, int folder_size);

private:
    GAME();
    void clear_config();
    void create_window(BOOL windowed);
    void create_pooled_buffers();
    void start_sound();
    void set_records(KTINPUT_HANDLER::SET* heli_set, KTINPUT_HANDLER::SET* jeep_set);

    int debug_mode_ = 0;
    char root_path_[NAME_LENGTH] = "";
    char data_root_path_[NAME_LENGTH] = "";
    char level_name_[NAME_LENGTH] = "MainMenu";
    MYCAMERA_MOVE camera_move_;
    CAMERA camera_;
    KTINPUT_HANDLER::SET default_input_set_{"Default"};
    LIST2D<KTINPUT_HANDLER::SET*> input_sets_;  // owning
    LIST2D<RANK*> ranks_;                       // owning
    LIST2D<MENUSCALE*> menu_scales_;            // owning
    CONTAINER<ID_STRING*, 20, 20> level_order_;  // owning
    BOOL game_finished_ = FALSE;
    BOOL reflections_on_ = TRUE;
    BOOL shadows_on_ = TRUE;
    char texts_[3][TEXT_LENGTH] = {"Bla", "Bla", "Bla"};
};
