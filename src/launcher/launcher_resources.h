#pragma once
// The launcher's resources: its one dialog template, the banner and the icon.
// The pictures are drawn by the program itself when they are first asked for.
#include "platform/dialog.h"

// The settings dialog and its controls.
constexpr int IDD_OPTIONS = 105;
constexpr int IDB_BANNER = 110;  // 600 x 150
constexpr int IDI_PROGRAM = 111;  // the icon of the program's windows

constexpr int IDC_VIDEO_MODE = 1008;
constexpr int IDC_ANTIALIASING = 1009;
constexpr int IDC_SHADOWS = 1010;
constexpr int IDC_REFLEXIONS = 1011;
constexpr int IDC_SOUND_QUALITY = 1012;
constexpr int IDC_EQUAL_SOUNDS = 1013;
constexpr int IDC_APPLY = 1015;
constexpr int IDC_CANCEL = 1016;
constexpr int IDC_START = 1017;
constexpr int IDC_HW_MIXING = 1018;
constexpr int IDC_PICTURE = 1021;
constexpr int IDC_PRESETS = 1022;

constexpr int BANNER_WIDTH = 600;
constexpr int BANNER_HEIGHT = 150;
constexpr int ICON_SIZE = 48;

// Null when the program has no dialog of that id.
const platform::DIALOG_TEMPLATE* find_dialog_template(int id);
// The picture of a bitmap or icon id; false when the program has none.
bool load_picture_resource(int id, platform::IMAGE* out);
// The bitmap of that id made in the dialog layer (the caller deletes it there);
// null when the program has none.
HBITMAP load_bitmap_resource(int id);

// The pictures, drawn at the sizes above.
void draw_banner_picture(platform::IMAGE* out);
void draw_icon_picture(platform::IMAGE* out);
