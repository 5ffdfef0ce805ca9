#pragma once
// The launcher's dialogs: a fixed-size window built from a table of controls,
// whose notifications reach one dialog procedure as WM_COMMAND messages with the
// control id in the low word of wparam, the notification code in the high word
// and the control's handle in lparam.
//
// Handles: a dialog and each of its controls have an HWND of this layer. They
// name no window of the game's window layer, which refuses them.
//
// Notifications come from the user alone: a combo box whose selection the user
// changes sends CBN_SELCHANGE, a check box or push button that is clicked
// BN_CLICKED, Escape and the window's close box IDCANCEL. Setting a selection
// or a check from the program sends nothing. Enter clicks the focused push
// button and nothing else.
//
// Two implementations: GTK 3 (gtk_dialog.h, the launcher's) and the fake of the
// tests (dialog_fake.h). This base is the null one: it makes no dialog, and every
// call on a null or unknown handle does nothing and answers failure.
// Everything runs on the main thread except post_command.
#include <cstdint>

#include "platform/image_codec.h"
#include "platform/system_messages.h"

constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;

// The command ids of Enter and Escape.
constexpr WORD IDOK = 1;
constexpr WORD IDCANCEL = 2;

// Notification codes, the high word of WM_COMMAND's wparam.
constexpr WORD CBN_SELCHANGE = 1;
constexpr WORD CBN_DBLCLK = 2;
constexpr WORD CBN_SETFOCUS = 3;
constexpr WORD CBN_KILLFOCUS = 4;
constexpr WORD CBN_EDITCHANGE = 5;
constexpr WORD BN_CLICKED = 0;
constexpr WORD BN_SETFOCUS = 6;

// Check and button states.
constexpr int BST_UNCHECKED = 0;
constexpr int BST_CHECKED = 1;
constexpr int BST_PUSHED = 4;

constexpr int CB_ERR = -1;

inline WPARAM MAKEWPARAM(int lo, int hi) { return static_cast<WPARAM>(static_cast<DWORD>((lo & 0xFFFF) | ((hi & 0xFFFF) << 16))); }

struct BITMAP_HANDLE_T;
using HBITMAP = BITMAP_HANDLE_T*;

namespace platform {

enum class DIALOG_CONTROL_KIND { LABEL, GROUP_BOX, COMBO_BOX, CHECK_BOX, PUSH_BUTTON, PICTURE_FRAME };

// One control of a dialog template. Position and size are dialog units; a combo
// box's height is the height of its open list, the closed box is as high as the
// font needs.
struct DIALOG_CONTROL {
    int id;  // -1 for labels and group boxes, which the program never addresses
    DIALOG_CONTROL_KIND kind;
    const char* text;  // UTF-8
    int x, y, width, height;
};

struct DIALOG_TEMPLATE {
    int id;
    const char* title;  // UTF-8
    int width, height;  // dialog units of the client area
    const DIALOG_CONTROL* controls;
    int control_count;
};

// The dialog font is 8-point Liberation Sans, whose base units make a dialog unit
// 1.5 pixels wide and 1.625 pixels high. Each edge is rounded on its own, so
// neighbouring controls stay neighbours.
int dialog_units_to_x(int units);
int dialog_units_to_y(int units);
RECT dialog_units_to_pixels(int x, int y, int width, int height);
// The closed height of a drop-down list, in dialog units.
constexpr int COMBO_CLOSED_HEIGHT = 14;
// The rectangle a control takes in the dialog's client area, in pixels (a combo
// box its closed box).
RECT control_rect_pixels(const DIALOG_CONTROL& control);

// Entry texts compare as a combo box's exact search does: ignoring the case of
// ASCII and Latin-1 letters ("SCHÖN" finds "Schön").
bool dialog_text_equal(const char* a, const char* b);
// Copies text into out, cut to size - 1 bytes but never inside a UTF-8
// character; answers the length copied.
int copy_dialog_text(const char* text, char* out, int size);

// Where a control lies in the dialog's client area and the size its content
// asks for, in pixels.
struct CONTROL_LAYOUT {
    RECT placed;
    int natural_width;
    int natural_height;
};

class DIALOG_BACKEND {
public:
    virtual ~DIALOG_BACKEND() = default;

    // The reason of the last failure to make a dialog, for the error box.
    virtual const char* last_error() const;

    // Builds the dialog, hidden, owned by `owner` (another dialog or null). Before
    // it returns, `proc` gets WM_INITDIALOG with the first control in wparam and
    // `param` in lparam. Null when the dialog cannot be made (see last_error).
    virtual HWND create_dialog(const DIALOG_TEMPLATE* tpl, HWND owner, WNDPROC proc, LPARAM param);
    virtual void destroy_dialog(HWND dialog);
    // The control of that id; null when the dialog has none.
    virtual HWND get_item(HWND dialog, int id);
    // True when `hwnd` is the dialog or one of its controls.
    virtual bool owns(HWND dialog, HWND hwnd);
    virtual void set_user_data(HWND hwnd, intptr_t data);
    virtual intptr_t get_user_data(HWND hwnd);

    // Any handle: the dialog or a control.
    virtual bool show(HWND hwnd, bool visible);
    virtual bool is_visible(HWND hwnd);
    virtual bool enable(HWND hwnd, bool enabled);
    virtual bool is_enabled(HWND hwnd);
    virtual bool set_text(HWND hwnd, const char* text);
    virtual bool set_focus(HWND hwnd);
    virtual HWND get_focus(HWND dialog);
    virtual bool get_client_rect(HWND hwnd, RECT* out);  // left and top 0
    virtual bool get_window_rect(HWND hwnd, RECT* out);  // screen coordinates, frame included
    virtual bool client_to_screen(HWND hwnd, POINT* p);
    // A dialog moves on the screen by its outer rectangle, a control in its
    // dialog's client area (flags SWP_NOSIZE, SWP_NOMOVE, SWP_SHOWWINDOW).
    virtual bool set_window_pos(HWND hwnd, int x, int y, int w, int h, UINT flags);
    virtual bool get_desktop_rect(RECT* out);

    // Combo boxes (drop-down lists, in the order entries were added).
    virtual int combo_add(HWND combo, const char* text);  // the new index, CB_ERR
    virtual int combo_delete(HWND combo, int index);      // the entries left, CB_ERR
    virtual void combo_reset(HWND combo);
    virtual int combo_count(HWND combo);                  // CB_ERR for no combo box
    virtual int combo_get_sel(HWND combo);                // CB_ERR when none is selected
    virtual bool combo_set_sel(HWND combo, int index);    // -1 selects none
    virtual int combo_find_exact(HWND combo, const char* text);
    // The entry's text cut to size - 1 bytes at a character boundary; its
    // length, CB_ERR for no such entry.
    virtual int combo_get_text(HWND combo, int index, char* out, int size);

    // Check boxes and push buttons.
    virtual int get_check(HWND box);
    virtual bool set_check(HWND box, int state);
    virtual int get_button_state(HWND button);  // BST_PUSHED while held down
    virtual bool set_button_state(HWND button, bool pushed);
    virtual bool set_button_image(HWND button, HBITMAP bitmap);  // the button keeps its own copy

    // Pictures, 24 bits per pixel.
    virtual HBITMAP create_bitmap(const IMAGE& image);
    virtual void delete_bitmap(HBITMAP bitmap);
    virtual bool get_bitmap_size(HBITMAP bitmap, int* w, int* h);
    // Copies the bitmap's `src` rectangle stretched over `dst` of the control's
    // client area. A picture frame asks for its drawing with WM_PAINT to the
    // dialog; a call at another time draws the frame anew soon.
    virtual bool stretch_bitmap(HWND item, HBITMAP bitmap, const RECT* src, const RECT* dst);
    // The icon of every window of the program.
    virtual void set_program_icon(const IMAGE& icon);

    // Handles the next event, waiting for one when `wait` is set. False when no
    // event can come any more.
    virtual bool pump(bool wait);
    // Queues WM_COMMAND for the dialog and wakes a waiting pump; any thread.
    virtual bool post_command(HWND dialog, WPARAM wparam, LPARAM lparam);

    // What a user does, for tests: each goes the way the user's input goes and
    // sends what it sends. False when the control cannot take it (disabled, not
    // that kind, no such entry).
    virtual bool drive_choose(HWND combo, int index);
    virtual bool drive_click(HWND item);
    virtual bool drive_key(HWND dialog, int vk);  // VK_ESCAPE, VK_RETURN, VK_SPACE, VK_TAB
    virtual bool drive_close(HWND dialog);        // the window's close box

    // Read-outs for tests: the template's control `index` (labels included) and
    // the dialog's client area as the user sees it.
    virtual bool get_layout(HWND dialog, int index, CONTROL_LAYOUT* out);
    virtual bool capture(HWND dialog, IMAGE* out);
};

// The dialog layer in use: the one installed, else the null one.
DIALOG_BACKEND* dialog_backend();
// Not owned; null brings the null layer back.
void set_dialog_backend(DIALOG_BACKEND* backend);

}  // namespace platform
