#pragma once
// The settings dialog opened in a fresh working folder over a given dialog layer,
// with read-outs of what its controls show.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "launcher/launcher_resources.h"
#include "launcher/settings_dialog.h"
#include "support/test_support.h"

namespace kt_test {

// The centre of a control of the settings dialog, for a dialog whose window
// lies at `dialog` on the screen.
inline POINT control_centre_on_screen(int id, const RECT& dialog)
{
    const platform::DIALOG_TEMPLATE* tpl = find_dialog_template(IDD_OPTIONS);
    for (int i = 0; i < tpl->control_count; ++i) {
        if (tpl->controls[i].id == id) {
            RECT r = platform::control_rect_pixels(tpl->controls[i]);
            return POINT{dialog.left + (r.left + r.right) / 2, dialog.top + (r.top + r.bottom) / 2};
        }
    }
    return POINT{-1, -1};
}

// What the seven controls and the preset combo show: combo indices (-1 for
// none) and check states.
struct SHOWN {
    int video, antialiasing, quality, equal_sounds;
    int shadows, reflexions, hw_mixing;
    int preset;
    bool operator==(const SHOWN&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const SHOWN& s)
{
    return os << "{video " << s.video << ", aa " << s.antialiasing << ", quality " << s.quality << ", equal "
              << s.equal_sounds << ", shadows " << s.shadows << ", reflexions " << s.reflexions << ", hw "
              << s.hw_mixing << ", preset " << s.preset << "}";
}

class LAUNCHER_FIXTURE {
public:
    // `game_ini` null: the folder has no "Game.ini".
    LAUNCHER_FIXTURE(platform::DIALOG_BACKEND* layer, const char* game_ini, const char* tag = "launcher")
        : folder(make_temp_folder(tag)), layer_(layer)
    {
        if (game_ini) {
            write_file(folder + "/Game.ini", game_ini);
        }
        cwd_ = std::make_unique<SCOPED_CWD>(folder);
        platform::set_dialog_backend(layer);
    }
    virtual ~LAUNCHER_FIXTURE()
    {
        dialog.reset();  // its window goes while the layer is still installed
        platform::set_dialog_backend(nullptr);
    }

    // Makes `d` (or a plain settings dialog) and its window.
    MAINDIALOG* open(MAINDIALOG* d = nullptr)
    {
        dialog.reset(d ? d : new MAINDIALOG);
        dialog->create(IDD_OPTIONS, nullptr);
        return dialog.get();
    }
    HWND item(int id) { return layer_->get_item(dialog->get_hwnd(), id); }
    bool choose(int id, int index) { return layer_->drive_choose(item(id), index); }
    bool click(int id) { return layer_->drive_click(item(id)); }

    SHOWN shown()
    {
        MAINDIALOG& d = *dialog;
        return SHOWN{d.video_mode.get_cur_sel(), d.antialiasing.get_cur_sel(), d.sound_quality.get_cur_sel(),
                     d.equal_sounds.get_cur_sel(), d.shadows.get_check(),          d.reflexions.get_check(),
                     d.hw_mixing.get_check(),      d.presets.get_cur_sel()};
    }
    std::string game_ini() const { return read_file(folder + "/Game.ini"); }
    bool has_game_ini() const;

    std::string folder;
    std::unique_ptr<MAINDIALOG> dialog;

private:
    platform::DIALOG_BACKEND* layer_;
    std::unique_ptr<SCOPED_CWD> cwd_;
};

inline bool LAUNCHER_FIXTURE::has_game_ini() const
{
    FILE* f = std::fopen((folder + "/Game.ini").c_str(), "rb");
    if (f) {
        std::fclose(f);
    }
    return f != nullptr;
}

}  // namespace kt_test
