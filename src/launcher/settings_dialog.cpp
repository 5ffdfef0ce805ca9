#include "launcher/settings_dialog.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "foundation/file_ini.h"
#include "foundation/names.h"
#include "foundation/system_helpers.h"
#include "launcher/launcher_resources.h"

namespace {

constexpr const char* SETTINGS_FILE = "Game.ini";

// Key values by combo index; a value not among the first ones reads as the last
// index, and the last index (or no selection) writes the last value.
constexpr int X_RES[] = {640, 800, 1024, 1280};
constexpr int Y_RES[] = {480, 600, 768, 1024};
constexpr int MULTISAMPLING[] = {0, 2, 3, 4};
constexpr const char* SOUND_QUALITY[] = {"Off", "Basic", "Low", "High"};
constexpr int MAX_SAMPLES[] = {2, 3, 4};

template <class T, int N>
int index_of(T value, const T (&table)[N])
{
    for (int i = 0; i < N - 1; ++i) {
        if (table[i] == value) {
            return i;
        }
    }
    return N - 1;
}

template <class T, int N>
T value_at(int index, const T (&table)[N])
{
    return index >= 0 && index < N - 1 ? table[index] : table[N - 1];
}

int quality_index(const char* text)
{
    for (int i = 0; i < 3; ++i) {
        if (str_equal(text, SOUND_QUALITY[i])) {
            return i;
        }
    }
    return 3;
}

}  // namespace

MAINDIALOG::~MAINDIALOG()
{
    if (banner) {
        layer()->delete_bitmap(banner);
        banner = nullptr;
    }
    destroy_window();
}

LRESULT MAINDIALOG::handle_dialog_message(HWND h, UINT msg, WPARAM wparam, LPARAM lparam)
{
    if (msg == WM_PAINT) {
        draw_banner();
    }
    return WIN_DIALOG::handle_dialog_message(h, msg, wparam, lparam);
}

// The banner stretched over the whole picture frame.
void MAINDIALOG::draw_banner()
{
    int w = 0, h = 0;
    if (!banner || !layer()->get_bitmap_size(banner, &w, &h)) {
        return;
    }
    RECT frame;
    picture.get_client_rect(&frame);
    RECT source = {0, 0, w, h};
    layer()->stretch_bitmap(picture.get_hwnd(), banner, &source, &frame);
}

BOOL MAINDIALOG::on_init_dialog(WPARAM, LPARAM)
{
    video_mode.attach(this, IDC_VIDEO_MODE);
    antialiasing.attach(this, IDC_ANTIALIASING);
    sound_quality.attach(this, IDC_SOUND_QUALITY);
    equal_sounds.attach(this, IDC_EQUAL_SOUNDS);
    presets.attach(this, IDC_PRESETS);
    shadows.attach(this, IDC_SHADOWS);
    reflexions.attach(this, IDC_REFLEXIONS);
    hw_mixing.attach(this, IDC_HW_MIXING);
    apply_button.attach(this, IDC_APPLY);
    cancel_button.attach(this, IDC_CANCEL);
    start_button.attach(this, IDC_START);
    picture.attach(this, IDC_PICTURE);
    hw_mixing.enable(FALSE);  // shown and saved, never changed here
    banner = load_bitmap_resource(IDB_BANNER);
    fill_combo_boxes();
    load_settings();
    center_on_desktop(0, -100);
    return TRUE;
}

void MAINDIALOG::fill_combo_boxes()
{
    for (const char* t : {"640x480x32", "800x600x32", "1024x768x32", "1280x1024x32"}) {
        video_mode.add_string(t);
    }
    for (const char* t : {"1 Sample", "2 Samples", "3 Samples", "4 Samples"}) {
        antialiasing.add_string(t);
    }
    for (const char* t : {"Aus", "Niedrig", "Mittel", "Hoch"}) {
        sound_quality.add_string(t);
    }
    for (const char* t : {"2", "3", "4"}) {
        equal_sounds.add_string(t);
    }
    for (const char* t : {"Default", "Schön", "Schnell", "Benutzer"}) {
        presets.add_string(t);
    }
}

void MAINDIALOG::load_settings()
{
    FILE_INI ini(SETTINGS_FILE);
    video_mode.set_cur_sel(index_of(ini.get_int("Grafics", "XRes", 800), X_RES));
    antialiasing.set_cur_sel(index_of(ini.get_int("Grafics", "Multisampling", 0), MULTISAMPLING));
    sound_quality.set_cur_sel(quality_index(ini.get_string("Settings", "SoundQuality", "Basic")));
    equal_sounds.set_cur_sel(index_of(ini.get_int("Settings", "SoundMaxSamples", 2), MAX_SAMPLES));
    shadows.set_check(ini.get_bool("Grafics", "Shadows", FALSE) ? BST_CHECKED : BST_UNCHECKED);
    reflexions.set_check(ini.get_bool("Grafics", "Reflexions", FALSE) ? BST_CHECKED : BST_UNCHECKED);
    hw_mixing.set_check(ini.get_bool("Settings", "SoundHWMixing", FALSE) ? BST_CHECKED : BST_UNCHECKED);
    detect_preset();
}

// Every write replaces the file through a rename, so a crash midway leaves
// the settings of before or after that key, never a broken file.
void MAINDIALOG::save_settings()
{
    FILE_INI ini(SETTINGS_FILE);
    int video = video_mode.get_cur_sel();
    ini.write_int("Grafics", "XRes", value_at(video, X_RES));
    ini.write_int("Grafics", "YRes", value_at(video, Y_RES));
    ini.write_int("Grafics", "Multisampling", value_at(antialiasing.get_cur_sel(), MULTISAMPLING));
    ini.write_string("Settings", "SoundQuality", value_at(sound_quality.get_cur_sel(), SOUND_QUALITY));
    ini.write_int("Settings", "SoundMaxSamples", value_at(equal_sounds.get_cur_sel(), MAX_SAMPLES));
    ini.write_bool("Grafics", "Shadows", shadows.get_check() != BST_UNCHECKED);
    ini.write_bool("Grafics", "Reflexions", reflexions.get_check() != BST_UNCHECKED);
    ini.write_bool("Settings", "SoundHWMixing", hw_mixing.get_check() != BST_UNCHECKED);
}

namespace {
// "Default": 1280x1024, 1 sample, "Niedrig", 3 sounds, shadows and reflections.
constexpr MAINDIALOG::VALUES DEFAULT_VALUES = {3, 0, 1, 1, TRUE, TRUE, FALSE};
// "Schön": 1280x1024, 4 samples, "Hoch", 4 sounds, shadows and reflections.
constexpr MAINDIALOG::VALUES NICE_VALUES = {3, 3, 3, 2, TRUE, TRUE, FALSE};
// "Schnell": 800x600, 1 sample, "Niedrig", 2 sounds, no shadows or reflections.
constexpr MAINDIALOG::VALUES FAST_VALUES = {1, 0, 1, 0, FALSE, FALSE, FALSE};
}  // namespace

void MAINDIALOG::set_values(const VALUES& v)
{
    video_mode.set_cur_sel(v.video);
    antialiasing.set_cur_sel(v.antialiasing);
    sound_quality.set_cur_sel(v.quality);
    equal_sounds.set_cur_sel(v.equal_sounds);
    shadows.set_check(v.shadows ? BST_CHECKED : BST_UNCHECKED);
    reflexions.set_check(v.reflexions ? BST_CHECKED : BST_UNCHECKED);
    hw_mixing.set_check(v.hw_mixing ? BST_CHECKED : BST_UNCHECKED);
}

BOOL MAINDIALOG::holds(const VALUES& v)
{
    auto on = [](WIN_CHECKBOX& box) { return box.get_check() != BST_UNCHECKED; };
    return video_mode.get_cur_sel() == v.video && antialiasing.get_cur_sel() == v.antialiasing &&
                   sound_quality.get_cur_sel() == v.quality && equal_sounds.get_cur_sel() == v.equal_sounds &&
                   on(shadows) == (v.shadows != FALSE) && on(reflexions) == (v.reflexions != FALSE) &&
                   on(hw_mixing) == (v.hw_mixing != FALSE)
               ? TRUE
               : FALSE;
}

void MAINDIALOG::apply_default_preset() { set_values(DEFAULT_VALUES); }
void MAINDIALOG::apply_nice_preset() { set_values(NICE_VALUES); }
void MAINDIALOG::apply_fast_preset() { set_values(FAST_VALUES); }
BOOL MAINDIALOG::is_default_preset() { return holds(DEFAULT_VALUES); }
BOOL MAINDIALOG::is_nice_preset() { return holds(NICE_VALUES); }
BOOL MAINDIALOG::is_fast_preset() { return holds(FAST_VALUES); }

void MAINDIALOG::apply_preset()
{
    switch (presets.get_cur_sel()) {
    case PRESET_DEFAULT: apply_default_preset(); break;
    case PRESET_NICE: apply_nice_preset(); break;
    case PRESET_FAST: apply_fast_preset(); break;
    default: break;  // "Benutzer" keeps what the user chose
    }
}

void MAINDIALOG::detect_preset()
{
    int preset = is_default_preset() ? PRESET_DEFAULT
                 : is_nice_preset()  ? PRESET_NICE
                 : is_fast_preset()  ? PRESET_FAST
                                     : PRESET_USER;
    presets.set_cur_sel(preset);
}

void MAINDIALOG::on_command(WPARAM wparam, LPARAM lparam)
{
    if (check_cancel(LOWORD(wparam))) {
        return;  // Escape or the close box: leave without saving
    }
    if (presets.is_sel_changed(wparam, lparam)) {
        apply_preset();
    } else if (apply_button.is_clicked(wparam, lparam)) {
        save_settings();
    } else if (start_button.is_clicked(wparam, lparam)) {
        start_game();
    } else if (cancel_button.is_clicked(wparam, lparam)) {
        close();
    } else if (video_mode.is_sel_changed(wparam, lparam) || antialiasing.is_sel_changed(wparam, lparam) ||
               sound_quality.is_sel_changed(wparam, lparam) || equal_sounds.is_sel_changed(wparam, lparam) ||
               shadows.is_clicked(wparam, lparam) || reflexions.is_clicked(wparam, lparam) ||
               hw_mixing.is_clicked(wparam, lparam)) {
        detect_preset();
    }
}

void MAINDIALOG::start_game()
{
    save_settings();
    run_program("Korvantide.exe", 0);  // a game that cannot start is logged there
    state = 0;
}

void MAINDIALOG::close() { state = 0; }

namespace {

// Every file of the launcher lies in the working folder: a folder whose
// "Game.ini" path does not fit is refused with a box naming it, before any file
// is read or written.
bool working_folder_fits()
{
    if (FILE_INI(SETTINGS_FILE).has_path()) {
        return true;
    }
    std::error_code error;
    const std::string folder = std::filesystem::current_path(error).string();
    const std::string text = "The settings cannot be changed in the folder " + folder +
                             ": its path is too long for the settings file Game.ini (at most " +
                             std::to_string(FILE_INI::PATH_LENGTH - 2 - std::strlen(SETTINGS_FILE)) +
                             " characters). Move the game to a folder with a shorter path.";
    message_box(text.c_str(), "Message");
    return false;
}

}  // namespace

int launcher_win_main(HINSTANCE instance)
{
    if (!working_folder_fits()) {
        return 0;
    }
    WINAPI_APP::get_instance()->set_instance(instance);
    platform::IMAGE icon;
    if (load_picture_resource(IDI_PROGRAM, &icon)) {
        platform::dialog_backend()->set_program_icon(icon);
    }
    MAINDIALOG dialog;
    dialog.create(IDD_OPTIONS, nullptr);
    if (dialog.get_hwnd()) {
        dialog.run();
    }
    return 0;
}
