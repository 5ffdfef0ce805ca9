#pragma once
// The menus that carry the game outside play: the main menu, the difficulty
// choice, the choice of both players' controls, the options with the two
// volume knobs, the pause menu and the quit confirmation. They share one
// pattern: controls bound to child collections of the scene by name, updated
// in a fixed order each frame, one choice acted on per opening (the choice
// clears `input_enabled`), and the choice a request that follows once the menu
// has closed. Escape arrives as WM_CHAR 27 and does not clear `input_enabled`.
// Main thread only.
#include <vector>

#include "shell/menu_controls.h"

// A menu of the family: its buttons in update order, bound by object name.
class GAME_MENU_BASE : public MENU_MNGR::MENU {
public:
    // The scene, then every control bound by its object's name (a missing
    // object leaves its control unbound).
    void load(const char* name) override;
    // The base start, then the menu's own buttons reset.
    void reset() override;
    // The base update; then, while input is enabled and the menu still open,
    // the controls in the menu's order.
    void update(const D3DXMATRIX* parent_world) override;
    void on_lbutton_down() override;
    void on_lbutton_up() override;
    MENU_MNGR::BUTTON* get_button(OBJ_COLLECTION* object) override;

    // The button bound to the object of that name (the tests click it), else null.
    MENU_MNGR::BUTTON* find_button(const char* object_name);

protected:
    struct NAMED_BUTTON {
        const char* object;
        MENU_MNGR::BUTTON* button;
    };
    // The menu's own buttons in update order (a selector's are its own).
    void add_button(const char* object, MENU_MNGR::BUTTON* button) { buttons_.push_back({object, button}); }
    // The child collection of that name, or null.
    OBJ_COLLECTION* find_object(const char* name);
    // Selectors and knobs; the buttons are bound already.
    virtual void bind_controls() {}
    // The controls' updates, while input is enabled. By default the buttons in
    // order: the first that reports a click ends the input of this opening
    // and its choice is made.
    virtual void update_controls(const RAY* ray);
    virtual void on_choice(int button_index) = 0;
    // The left button went down (or up) with the cursor on `ray`: selectors and knobs.
    virtual void press_controls(const RAY*, BOOL /*down*/) {}
    // The button's update; true when it clicked, which ends this opening's input.
    BOOL clicked(MENU_MNGR::BUTTON* button, const RAY* ray);

    std::vector<NAMED_BUTTON> buttons_;

private:
    // Every control told of the left button going down or up.
    void pass_left_button(BOOL down);
};

class MENU_MNGR::MAINMENU : public GAME_MENU_BASE {
public:
    enum CHOICE { NEW_GAME, CONTINUE_GAME, CREDITS, EXIT, OPTIONS, HIGHSCORES };
    MAINMENU();
    // The continue test is settled anew at each opening.
    void reset() override;
    // Escape asks for the quit menu.
    void on_char(WPARAM code, LPARAM lparam) override;
    // Once per opening, when the Continue object has come to rest (at once
    // without a flying interpolator): Continue enabled only with a saved game.
    void check_continue();
    BOOL is_continue_settled() const { return continue_settled_; }

protected:
    void update_controls(const RAY* ray) override;
    void on_choice(int button_index) override;

private:
    MENU_MNGR::BUTTON new_, continue_, credits_, highscores_, exit_, options_;
    BOOL continue_settled_ = FALSE;
};

class MENU_MNGR::STARTMENU : public GAME_MENU_BASE {
public:
    enum CHOICE { EASY, NORMAL, HARD, BACK };
    // The two factors each difficulty puts in force.
    struct DIFFICULTY {
        float hp_factor;
        float shot_speed_factor;
    };
    static constexpr DIFFICULTY DIFFICULTIES[] = {{0.5f, 1.0f}, {1.0f, 1.5f}, {1.5f, 2.0f}};

    STARTMENU();
    // Escape goes to the main menu.
    void on_char(WPARAM code, LPARAM lparam) override;

protected:
    void on_choice(int button_index) override;

private:
    MENU_MNGR::BUTTON easy_, normal_, hard_, back_;
};

class MENU_MNGR::STEERMENU : public GAME_MENU_BASE {
public:
    enum CHOICE { OK, BACK };
    static constexpr int POSITIONS = 4;
    STEERMENU();
    // Ok, Back reset; the start flag cleared; the choice checked as if the
    // helicopter's selector had turned.
    void reset() override;
    // The base stop without the switch; then, with Ok chosen, the new game
    // (reached from the start menu) or the continued one with the input sets
    // at the two positions. A game that cannot be continued goes back to the
    // main menu.
    void stop() override;
    MENU_MNGR::BUTTON* get_button(OBJ_COLLECTION* object) override;
    // Valid when the positions differ and are not 0 and 3: Ok enabled, both
    // valid markers shown. Else Ok disabled, the selector that turned shows its
    // valid marker and the other its invalid one.
    void check_selection(MENU_MNGR::ROTSELECTOR* changed);
    static BOOL is_valid_choice(int heli_position, int jeep_position);

    MENU_MNGR::ROTSELECTOR* get_heli_selector() { return &heli_; }
    MENU_MNGR::ROTSELECTOR* get_jeep_selector() { return &jeep_; }

protected:
    void bind_controls() override;
    void update_controls(const RAY* ray) override;
    void on_choice(int button_index) override;
    void press_controls(const RAY* ray, BOOL down) override;

private:
    // The two markers shown, the other two hidden (missing ones skipped).
    void show_markers(OBJ_COLLECTION* shown, OBJ_COLLECTION* also_shown);
    void start_game();

    MENU_MNGR::ROTSELECTOR heli_, jeep_;
    OBJ_COLLECTION* heli_valid_ = nullptr;
    OBJ_COLLECTION* heli_invalid_ = nullptr;
    OBJ_COLLECTION* jeep_valid_ = nullptr;
    OBJ_COLLECTION* jeep_invalid_ = nullptr;
    MENU_MNGR::BUTTON ok_, back_;
    BOOL start_game_ = FALSE;
};

class MENU_MNGR::OPTIONSMENU : public GAME_MENU_BASE {
public:
    OPTIONSMENU();
    // Ok reset; the knobs show the volumes in force.
    void reset() override;
    MENU_MNGR::ROTKNOB* get_rotknob(OBJ_COLLECTION* object) override;
    MENU_MNGR::ROTKNOB* get_sound_knob() { return &sound_; }
    MENU_MNGR::ROTKNOB* get_music_knob() { return &music_; }

protected:
    void bind_controls() override;
    void update_controls(const RAY* ray) override;
    void on_choice(int button_index) override;
    void press_controls(const RAY* ray, BOOL down) override;

private:
    MENU_MNGR::ROTKNOB sound_, music_;
    MENU_MNGR::BUTTON ok_;
};

class MENU_MNGR::PAUSEMENU : public GAME_MENU_BASE {
public:
    enum CHOICE { CONTINUE, RESTART, OPTIONS, QUIT };
    PAUSEMENU();
    // Escape resumes the game.
    void on_char(WPARAM code, LPARAM lparam) override;
    // The base stop; after Restart the level is abandoned and runs again.
    void stop() override;

protected:
    void on_choice(int button_index) override;

private:
    MENU_MNGR::BUTTON continue_, restart_, options_, quit_;
    BOOL restart_level_ = FALSE;
};

class MENU_MNGR::QUITMENU : public GAME_MENU_BASE {
public:
    enum CHOICE { OK, CANCEL };
    QUITMENU();
    // The base stop; after Ok the program ends.
    void stop() override;

protected:
    void on_choice(int button_index) override;

private:
    MENU_MNGR::BUTTON ok_, cancel_;
    BOOL quit_ = FALSE;
};
