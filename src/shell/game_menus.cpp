/*
 * Runs the behaviour of the game's menus: which button or control was used, which menu follows and
 * what that does to the game. Each frame the base update passes the cursor ray to the controls; a
 * clicked button locks further input and its index goes to on_choice. There a menu names its
 * successor through the manager, or null to close. Work that ends the level from the steer, pause
 * and quit menus waits in a flag that on_choice sets and stop reads once the menu has stopped.
 * MENU_MNGR holds the current and previous menu, which the steer menu uses to tell a new game from
 * a continued one.
 */
#include "shell/game_menus.h"

#include "actors/player.h"
#include "effects/sound_manager.h"
#include "shell/game.h"
#include "world/level.h"

namespace {

MENU_MNGR* manager() { return MENU_MNGR::get_instance(); }

constexpr WPARAM ESCAPE = 27;

// The ray through the cursor, or null without a camera (no control is hit).
const RAY* cursor_ray(RAY* ray) { return MENU_MNGR::get_cursor_ray(ray) ? ray : nullptr; }

// The entry of the game's input sets at that position; null beyond the list.
KTINPUT_HANDLER::SET* input_set_at(int position)
{
    LIST2D<KTINPUT_HANDLER::SET*>* sets = GAME::get_instance()->get_input_sets();
    KTINPUT_HANDLER::SET* set = sets->get_first();
    // With three sets, position 2 gives the last one and position 3 runs off the end to null,
    // which GAME::set_records turns into the default set.
    for (int i = 0; set && i < position; ++i) set = sets->get_next(set);
    return set;
}

}  // namespace

// ---- The family ------------------------------------------------------------------

void GAME_MENU_BASE::load(const char* name)
{
    MENU::load(name);
    // Names are looked up after MENU::load, and bind_controls comes last, so an override can use
    // find_object on what was just loaded.
    for (NAMED_BUTTON& b : buttons_) b.button->set_object(find_object(b.object));
    bind_controls();
}

OBJ_COLLECTION* GAME_MENU_BASE::find_object(const char* name) { return find_collection(name); }

void GAME_MENU_BASE::reset()
{
    MENU::reset();
    for (NAMED_BUTTON& b : buttons_) b.button->reset();
}

void GAME_MENU_BASE::update(const D3DXMATRIX* parent_world)
{
    MENU::update(parent_world);
    // The base update may have stopped the menu: its controls wait for its
    // next opening.
    if (manager()->get_current_menu() != this) return;
    RAY ray;
    const RAY* at = cursor_ray(&ray);
    // After a click this stays FALSE, so a menu on its way out neither updates its controls nor
    // takes a second choice.
    if (!input_enabled_) return;
    update_controls(at);
}

// The button's update is its per-frame step and its click test in one, so call this at most once
// per button and frame.
BOOL GAME_MENU_BASE::clicked(MENU_MNGR::BUTTON* button, const RAY* ray)
{
    if (!button->update(ray)) return FALSE;
    input_enabled_ = FALSE;
    return TRUE;
}

void GAME_MENU_BASE::update_controls(const RAY* ray)
{
    // The index handed on is the place in buttons_, so the order of a menu's add_button calls must
    // agree with the constants its on_choice compares against. The first click ends the loop,
    // which keeps it to one choice per frame.
    for (size_t i = 0; i < buttons_.size(); ++i) {
        if (clicked(buttons_[i].button, ray)) {
            on_choice(static_cast<int>(i));
            return;
        }
    }
}

void GAME_MENU_BASE::on_lbutton_down() { pass_left_button(TRUE); }

void GAME_MENU_BASE::on_lbutton_up() { pass_left_button(FALSE); }

void GAME_MENU_BASE::pass_left_button(BOOL down)
{
    RAY ray;
    const RAY* at = cursor_ray(&ray);
    // Press and release go to all the buttons, with a null ray when there is no camera, so a
    // button held down hears of the release even if the cursor has moved off it.
    for (NAMED_BUTTON& b : buttons_) down ? b.button->press(at) : b.button->release(at);
    press_controls(at, down);
}

MENU_MNGR::BUTTON* GAME_MENU_BASE::get_button(OBJ_COLLECTION* object)
{
    // Without this test a null object would match a button whose own object was not found at load.
    if (!object) return nullptr;
    for (NAMED_BUTTON& b : buttons_) {
        if (b.button->get_object() == object) return b.button;
    }
    return nullptr;
}

MENU_MNGR::BUTTON* GAME_MENU_BASE::find_button(const char* object_name)
{
    for (NAMED_BUTTON& b : buttons_) {
        if (str_equal(b.object, object_name)) return b.button;
    }
    return nullptr;
}

// ---- Main menu -------------------------------------------------------------------

MENU_MNGR::MAINMENU::MAINMENU()
{
    add_button("New", &new_);
    add_button("Continue", &continue_);
    add_button("Credits", &credits_);
    add_button("Exit", &exit_);
    add_button("Options", &options_);
    add_button("Highscores", &highscores_);
}

void MENU_MNGR::MAINMENU::reset()
{
    // Saves come and go between openings, so a reset makes check_continue look for the file again.
    continue_settled_ = FALSE;
    GAME_MENU_BASE::reset();
}

void MENU_MNGR::MAINMENU::on_char(WPARAM code, LPARAM)
{
    if (code == ESCAPE) manager()->set_menu("QuitMenu");
}

void MENU_MNGR::MAINMENU::check_continue()
{
    // A Continue that flies in enables itself when it arrives: the answer
    // waits for that.
    if (continue_settled_ || !is_button_ready(&continue_)) return;
    // Settled once per reset, so the file system is not asked each frame. has_saved_game looks at
    // the helicopter file alone; if the other file is missing, continue_game fails later and
    // STEERMENU::start_game handles that.
    continue_settled_ = TRUE;
    continue_.set_enabled(GAME::get_instance()->has_saved_game());
}

void MENU_MNGR::MAINMENU::update_controls(const RAY* ray)
{
    // This runs before the buttons are updated, so a Continue without a saved game is disabled
    // before its click could count.
    check_continue();
    GAME_MENU_BASE::update_controls(ray);
}

void MENU_MNGR::MAINMENU::on_choice(int button_index)
{
    switch (button_index) {
    case NEW_GAME: manager()->set_menu("StartMenu"); break;
    // New and Continue both end in the steer menu. New goes through StartMenu first, and that
    // detour is how STEERMENU::start_game tells them apart.
    case CONTINUE_GAME: manager()->set_menu("SteerMenu"); break;
    case CREDITS: GAME::get_instance()->show_credits(); break;
    case EXIT: manager()->set_menu("QuitMenu"); break;
    case OPTIONS: manager()->set_menu("OptionsMenu"); break;
    case HIGHSCORES: manager()->set_menu("HighscoreMenu"); break;
    default: break;
    }
}

// ---- Difficulty ------------------------------------------------------------------

MENU_MNGR::STARTMENU::STARTMENU()
{
    add_button("Easy", &easy_);
    add_button("Normal", &normal_);
    add_button("Hard", &hard_);
    add_button("Back", &back_);
}

void MENU_MNGR::STARTMENU::on_char(WPARAM code, LPARAM)
{
    if (code == ESCAPE) manager()->set_menu("MainMenu");
}

void MENU_MNGR::STARTMENU::on_choice(int button_index)
{
    if (button_index == BACK) {
        manager()->set_menu("MainMenu");
        return;
    }
    // The index is used directly on DIFFICULTIES, so anything outside Easy to Hard must stop here.
    if (button_index < EASY || button_index > HARD) return;
    // Set before the game starts, as new_game takes no difficulty. A continued game gets these two
    // factors from its save files instead.
    enemy_hp_factor = DIFFICULTIES[button_index].hp_factor;
    enemy_shot_speed_factor = DIFFICULTIES[button_index].shot_speed_factor;
    manager()->set_menu("SteerMenu");
}

// ---- Controls of both players ----------------------------------------------------

MENU_MNGR::STEERMENU::STEERMENU()
{
    add_button("Ok", &ok_);
    add_button("Back", &back_);
}

void MENU_MNGR::STEERMENU::bind_controls()
{
    // A selector's index is later used as a position in the game's input sets, so the positions
    // must follow the order of the [INPUTSET] sections in "Game.cfg".
    heli_.init(find_object("Rotator_Heli"), find_object("Forward_Heli"), find_object("Back_Heli"), POSITIONS);
    jeep_.init(find_object("Rotator_Jeep"), find_object("Forward_Jeep"), find_object("Back_Jeep"), POSITIONS);
    heli_valid_ = find_object("Rotator_Heli_valid");
    heli_invalid_ = find_object("Rotator_Heli_invalid");
    jeep_valid_ = find_object("Rotator_Jeep_valid");
    jeep_invalid_ = find_object("Rotator_Jeep_invalid");
    // Once per level: later openings keep the positions last chosen.
    heli_.set_index(0, FALSE);
    jeep_.set_index(1, FALSE);
}

MENU_MNGR::BUTTON* MENU_MNGR::STEERMENU::get_button(OBJ_COLLECTION* object)
{
    if (MENU_MNGR::BUTTON* b = GAME_MENU_BASE::get_button(object)) return b;
    if (MENU_MNGR::BUTTON* b = heli_.get_button(object)) return b;
    return jeep_.get_button(object);
}

void MENU_MNGR::STEERMENU::reset()
{
    GAME_MENU_BASE::reset();
    // Cleared on opening, so that a stop without a click on Ok switches menus and starts no game.
    start_game_ = FALSE;
    // The selectors keep their positions between openings, so the markers and the Ok button are
    // worked out again from them.
    check_selection(&heli_);
}

// The players need different positions, and 0 and 3 also exclude each other in either order. So 0
// with 1 and 3 with 1 are valid, while 2 with 2 and 3 with 0 are not.
BOOL MENU_MNGR::STEERMENU::is_valid_choice(int heli_position, int jeep_position)
{
    if (heli_position == jeep_position) return FALSE;
    return !((heli_position == 0 && jeep_position == 3) || (heli_position == 3 && jeep_position == 0));
}

void MENU_MNGR::STEERMENU::show_markers(OBJ_COLLECTION* shown, OBJ_COLLECTION* also_shown)
{
    // All four markers are set on each call, those not named being hidden, so none is left over
    // from the last selection. A marker the level lacks is null and is skipped.
    for (OBJ_COLLECTION* marker : {heli_valid_, heli_invalid_, jeep_valid_, jeep_invalid_}) {
        if (marker) marker->set_flags(marker == shown || marker == also_shown);
    }
}

void MENU_MNGR::STEERMENU::check_selection(MENU_MNGR::ROTSELECTOR* changed)
{
    if (is_valid_choice(heli_.get_index(), jeep_.get_index())) {
        show_markers(heli_valid_, jeep_valid_);
        ok_.set_enabled(TRUE);
        return;
    }
    ok_.set_enabled(FALSE);
    // The selector just turned keeps its valid marker and the other one is marked invalid. With
    // the jeep on 1, turning the helicopter from 0 to 1 marks the jeep invalid and disables Ok;
    // turning the jeep on to 2 makes both valid again.
    if (changed == &heli_) {
        show_markers(heli_valid_, jeep_invalid_);
    } else {
        show_markers(jeep_valid_, heli_invalid_);
    }
}

void MENU_MNGR::STEERMENU::update_controls(const RAY* ray)
{
    // The selectors go first, so a turn that makes the pair invalid disables Ok before its click
    // is tested in the same frame.
    if (heli_.update(ray)) check_selection(&heli_);
    if (jeep_.update(ray)) check_selection(&jeep_);
    if (clicked(&back_, ray)) {
        on_choice(BACK);
    } else if (clicked(&ok_, ray)) {
        on_choice(OK);
    }
}

void MENU_MNGR::STEERMENU::on_choice(int button_index)
{
    if (button_index == OK) {
        start_game_ = TRUE;
        manager()->set_menu(nullptr);
    } else {
        start_game_ = FALSE;
        manager()->go_back();
    }
}

void MENU_MNGR::STEERMENU::press_controls(const RAY* ray, BOOL down)
{
    for (MENU_MNGR::ROTSELECTOR* selector : {&heli_, &jeep_}) down ? selector->press(ray) : selector->release(ray);
}

void MENU_MNGR::STEERMENU::stop()
{
    // Stopping and switching are separate steps here because a game start must skip the switch.
    stop_menu();
    if (!start_game_) {
        manager()->switch_menu();
        return;
    }
    // The game start ends the level; the menu stays current until the level's
    // end stops it once more, which starts the same game again.
    start_game();
}

void MENU_MNGR::STEERMENU::start_game()
{
    // Must run while the previous menu is still known, since that menu decides between a new and a
    // continued game. StartMenu means new; any other, or none, means continue.
    KTINPUT_HANDLER::SET* heli_set = input_set_at(heli_.get_index());
    KTINPUT_HANDLER::SET* jeep_set = input_set_at(jeep_.get_index());
    GAME* game = GAME::get_instance();
    MENU* previous = manager()->get_previous_menu();
    if (previous && str_equal(previous->get_id()->c_str(), "StartMenu")) {
        game->new_game(heli_set, jeep_set);
        return;
    }
    if (game->continue_game(heli_set, jeep_set)) return;
    // Nothing was continued (the game said why): back to the main menu as
    // the base stop would switch, so the menu does not stop again each frame.
    manager()->set_menu("MainMenu");
    manager()->switch_menu();
}

// ---- Options ---------------------------------------------------------------------

MENU_MNGR::OPTIONSMENU::OPTIONSMENU() { add_button("Ok", &ok_); }

void MENU_MNGR::OPTIONSMENU::bind_controls()
{
    sound_.init(find_object("SOUNDVOLUME"));
    music_.init(find_object("MUSICVOLUME"));
}

void MENU_MNGR::OPTIONSMENU::reset()
{
    GAME_MENU_BASE::reset();
    SOUND_MNGR* sound = SOUND_MNGR::get_instance();
    // Volumes run to 100 and knobs to 1: a volume of 75 sets the knob to 0.75, and update_controls
    // multiplies it back to 75.
    sound_.set_value(sound->get_sound_volume() / 100.0f);
    music_.set_value(sound->get_music_volume() / 100.0f);
}

MENU_MNGR::ROTKNOB* MENU_MNGR::OPTIONSMENU::get_rotknob(OBJ_COLLECTION* object)
{
    if (!object) return nullptr;
    if (sound_.get_object() == object) return &sound_;
    if (music_.get_object() == object) return &music_;
    return nullptr;
}

void MENU_MNGR::OPTIONSMENU::update_controls(const RAY* ray)
{
    // The volumes follow the knobs as they turn; there is no cancel.
    SOUND_MNGR* sound = SOUND_MNGR::get_instance();
    // The volume is written only when the knob's update reports a change. It lasts beyond this run
    // because GAME::shutdown saves both volumes to "Game.ini".
    if (sound_.update(ray)) sound->set_sound_volume(sound_.get_value() * 100.0f);
    if (music_.update(ray)) sound->set_music_volume(music_.get_value() * 100.0f);
    GAME_MENU_BASE::update_controls(ray);
}

// Options opens from the main menu and from the pause menu, so it goes back to whichever was there
// rather than to a fixed name.
void MENU_MNGR::OPTIONSMENU::on_choice(int) { manager()->go_back(); }

void MENU_MNGR::OPTIONSMENU::press_controls(const RAY* ray, BOOL down)
{
    for (MENU_MNGR::ROTKNOB* knob : {&sound_, &music_}) down ? knob->press(ray) : knob->release(ray);
}

// ---- Pause -----------------------------------------------------------------------

MENU_MNGR::PAUSEMENU::PAUSEMENU()
{
    add_button("Continue", &continue_);
    add_button("Restart", &restart_);
    add_button("Options", &options_);
    add_button("Quit", &quit_);
}

void MENU_MNGR::PAUSEMENU::on_char(WPARAM code, LPARAM)
{
    if (code != ESCAPE) return;
    // Closing with Escape is a Continue: a TRUE left from an earlier restart would make stop
    // abandon the level.
    restart_level_ = FALSE;
    manager()->set_menu(nullptr);
}

void MENU_MNGR::PAUSEMENU::on_choice(int button_index)
{
    // Assigned on each choice, before the menu is left, because stop also runs on the way to the
    // options or quit menu and must not abandon the level then.
    restart_level_ = button_index == RESTART;
    switch (button_index) {
    case CONTINUE:
    case RESTART: manager()->set_menu(nullptr); break;
    case OPTIONS: manager()->set_menu("OptionsMenu"); break;
    case QUIT: manager()->set_menu("QuitMenu"); break;
    default: break;
    }
}

void MENU_MNGR::PAUSEMENU::stop()
{
    MENU::stop();
    // The level name stays as it is, so GAME::run hands the same level to LEVEL::run again.
    if (restart_level_) LEVEL::get_instance()->abandon();
}

// ---- Quit ------------------------------------------------------------------------

MENU_MNGR::QUITMENU::QUITMENU()
{
    add_button("Ok", &ok_);
    add_button("Cancel", &cancel_);
}

void MENU_MNGR::QUITMENU::on_choice(int button_index)
{
    // Decided before the menu closes, as stop reads it; Cancel makes it FALSE and returns to the
    // menu that asked.
    quit_ = button_index == OK;
    if (quit_) {
        manager()->set_menu(nullptr);
    } else {
        manager()->go_back();
    }
}

void MENU_MNGR::QUITMENU::stop()
{
    MENU::stop();
    // This state ends the loop in GAME::run, after which game_main goes on to the shutdown. From
    // then on GAME::go_to_main_menu does nothing.
    if (quit_) LEVEL::get_instance()->set_state(LEVEL::QUIT);
}
