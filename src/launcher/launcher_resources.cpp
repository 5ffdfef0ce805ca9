#include "launcher/launcher_resources.h"

#include "foundation/log_file.h"

namespace {

using platform::DIALOG_CONTROL;
using platform::DIALOG_CONTROL_KIND;
using KIND = DIALOG_CONTROL_KIND;

// The settings dialog, 424 by 258 dialog units (636 x 419 pixels), in the order
// of its controls. Combo box heights are those of their open lists.
const DIALOG_CONTROL OPTIONS_CONTROLS[] = {
    {IDC_VIDEO_MODE, KIND::COMBO_BOX, "", 120, 139, 72, 102},
    {-1, KIND::LABEL, "Videomodus", 18, 138, 48, 8},
    {IDC_ANTIALIASING, KIND::COMBO_BOX, "", 120, 156, 72, 108},
    {-1, KIND::LABEL, "Antialiasing", 18, 156, 42, 8},
    {IDC_SHADOWS, KIND::CHECK_BOX, "Schatten", 17, 180, 60, 10},
    {IDC_REFLEXIONS, KIND::CHECK_BOX, "Reflexionen", 119, 180, 54, 10},
    {-1, KIND::GROUP_BOX, "Grafik", 12, 120, 192, 84},
    {-1, KIND::LABEL, "Qualität", 233, 138, 48, 8},
    {IDC_SOUND_QUALITY, KIND::COMBO_BOX, "", 329, 139, 72, 114},
    {-1, KIND::LABEL, "Maximale Anzahl gleicher Sounds", 233, 156, 109, 8},
    {IDC_EQUAL_SOUNDS, KIND::COMBO_BOX, "", 348, 156, 53, 114},
    {-1, KIND::GROUP_BOX, "Sound", 221, 120, 192, 84},
    {IDC_APPLY, KIND::PUSH_BUTTON, "Übernehmen", 161, 222, 50, 18},
    {IDC_CANCEL, KIND::PUSH_BUTTON, "Abbrechen", 215, 222, 50, 18},
    {IDC_START, KIND::PUSH_BUTTON, "Starte Korvantide", 343, 222, 66, 30},
    {IDC_HW_MIXING, KIND::CHECK_BOX, "Hardware-Mixing", 233, 180, 69, 10},
    {IDC_PICTURE, KIND::PICTURE_FRAME, "", 10, 6, 403, 102},
    {IDC_PRESETS, KIND::COMBO_BOX, "", 85, 222, 60, 84},
    {-1, KIND::LABEL, "Voreinstellungen", 13, 222, 59, 8},
};

const platform::DIALOG_TEMPLATE OPTIONS_DIALOG = {
    IDD_OPTIONS, "Korvantide- Optionen", 424, 258, OPTIONS_CONTROLS,
    static_cast<int>(sizeof OPTIONS_CONTROLS / sizeof OPTIONS_CONTROLS[0]),
};

}  // namespace

const platform::DIALOG_TEMPLATE* find_dialog_template(int id) { return id == IDD_OPTIONS ? &OPTIONS_DIALOG : nullptr; }

bool load_picture_resource(int id, platform::IMAGE* out)
{
    switch (id) {
    case IDB_BANNER: draw_banner_picture(out); return true;
    case IDI_PROGRAM: draw_icon_picture(out); return true;
    default: return false;
    }
}

HBITMAP load_bitmap_resource(int id)
{
    platform::IMAGE picture;
    if (id == IDI_PROGRAM || !load_picture_resource(id, &picture)) {
        log_printf("the program has no bitmap %d", id);
        return nullptr;
    }
    return platform::dialog_backend()->create_bitmap(picture);
}
