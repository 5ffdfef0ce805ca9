#pragma once
// The settings dialog: video mode, antialiasing, shadows, reflections, sound
// quality, the number of equal sounds and (shown, never changed) hardware mixing,
// three presets, and the game's start. It reads and writes these keys of
// "Game.ini" in the working directory, the file the game reads; nothing reaches
// the file before "Übernehmen" or "Starte Korvantide".
#include "launcher/win_controls.h"

class MAINDIALOG : public WIN_DIALOG {
public:
    // Preset combo indices.
    enum PRESET { PRESET_DEFAULT = 0, PRESET_NICE = 1, PRESET_FAST = 2, PRESET_USER = 3 };

    MAINDIALOG() = default;
    ~MAINDIALOG() override;  // the banner is deleted, then the window destroyed

    LRESULT handle_dialog_message(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) override;
    BOOL on_init_dialog(WPARAM wparam, LPARAM lparam) override;
    void on_command(WPARAM wparam, LPARAM lparam) override;

    void fill_combo_boxes();
    // Ends with detect_preset.
    void load_settings();
    void save_settings();
    void apply_default_preset();
    void apply_nice_preset();
    void apply_fast_preset();
    BOOL is_default_preset();
    BOOL is_nice_preset();
    BOOL is_fast_preset();
    // By the preset combo: "Benutzer" or no selection changes nothing.
    void apply_preset();
    void detect_preset();
    // Saves, starts the game beside the launcher (or in the working directory)
    // without waiting, and ends the dialog; a game that cannot start is only logged.
    void start_game();
    // Ends the dialog without saving.
    void close();

    WIN_COMBOBOX video_mode;
    WIN_COMBOBOX antialiasing;
    WIN_COMBOBOX sound_quality;
    WIN_COMBOBOX equal_sounds;
    WIN_COMBOBOX presets;
    WIN_CHECKBOX shadows;
    WIN_CHECKBOX reflexions;
    WIN_CHECKBOX hw_mixing;
    WIN_BUTTON apply_button;
    WIN_BUTTON cancel_button;
    WIN_BUTTON start_button;
    WIN_AREA picture;
    HBITMAP banner = nullptr;  // made when the dialog initialises

    // The seven controls as combo indices and check states.
    struct VALUES {
        int video, antialiasing, quality, equal_sounds;
        BOOL shadows, reflexions, hw_mixing;
    };

private:
    void set_values(const VALUES& v);
    BOOL holds(const VALUES& v);
    void draw_banner();
};

// The launcher's entry: the dialog from template 105, served until it ends.
// The command line is not used; answers 0.
int launcher_win_main(HINSTANCE instance);
