#include "launcher/win_controls.h"

#include "launcher/launcher_resources.h"

void WIN_CONTROL::attach(WIN_DIALOG* owner, int id)
{
    dialog = owner;
    control_id = static_cast<WORD>(id);
    hwnd = owner ? layer()->get_item(owner->get_hwnd(), id) : nullptr;
    if (hwnd) {
        subclass();
    }
}

void WIN_CONTROL::enable(BOOL on) { layer()->enable(hwnd, on != FALSE); }

BOOL WIN_CONTROL::is_notification(WPARAM wparam, LPARAM lparam, WORD code)
{
    return is_item(LOWORD(wparam), reinterpret_cast<HWND>(lparam)) && HIWORD(wparam) == code ? TRUE : FALSE;
}

void WIN_COMBOBOX::delete_string(int index) { layer()->combo_delete(hwnd, index); }

void WIN_COMBOBOX::add_string(const char* text) { layer()->combo_add(hwnd, text); }

void WIN_COMBOBOX::reset_content() { layer()->combo_reset(hwnd); }

int WIN_COMBOBOX::get_cur_sel() { return layer()->combo_get_sel(hwnd); }

void WIN_COMBOBOX::set_cur_sel(int index) { layer()->combo_set_sel(hwnd, index); }

int WIN_COMBOBOX::find_string_exact(const char* text) { return layer()->combo_find_exact(hwnd, text); }

const char* WIN_COMBOBOX::get_cur_text() { return get_text(get_cur_sel()); }

const char* WIN_COMBOBOX::get_text(int index)
{
    layer()->combo_get_text(hwnd, index, text_, sizeof text_);
    return text_;
}

BOOL WIN_COMBOBOX::is_double_clicked(WPARAM w, LPARAM l) { return is_notification(w, l, CBN_DBLCLK); }
BOOL WIN_COMBOBOX::is_sel_changed(WPARAM w, LPARAM l) { return is_notification(w, l, CBN_SELCHANGE); }
BOOL WIN_COMBOBOX::is_edit_changed(WPARAM w, LPARAM l) { return is_notification(w, l, CBN_EDITCHANGE); }
BOOL WIN_COMBOBOX::is_focus_lost(WPARAM w, LPARAM l) { return is_notification(w, l, CBN_KILLFOCUS); }
BOOL WIN_COMBOBOX::is_focus_gained(WPARAM w, LPARAM l) { return is_notification(w, l, CBN_SETFOCUS); }

int WIN_COMBOBOX::get_count() { return layer()->combo_count(hwnd); }

int WIN_CHECKBOX::get_check() { return layer()->get_check(hwnd); }

void WIN_CHECKBOX::set_check(int state) { layer()->set_check(hwnd, state); }

BOOL WIN_CHECKBOX::is_clicked(WPARAM w, LPARAM l) { return is_notification(w, l, BN_CLICKED); }

BOOL WIN_BUTTON::is_clicked(WPARAM w, LPARAM l) { return is_notification(w, l, BN_CLICKED); }

BOOL WIN_BUTTON::is_focus_gained(WPARAM w, LPARAM l) { return is_notification(w, l, BN_SETFOCUS); }

void WIN_BUTTON::set_state(BOOL pushed) { layer()->set_button_state(hwnd, pushed != FALSE); }

BOOL WIN_BUTTON::is_pushed() { return (layer()->get_button_state(hwnd) & BST_PUSHED) ? TRUE : FALSE; }

void WIN_BUTTON::set_image(int bitmap_id)
{
    HBITMAP bitmap = load_bitmap_resource(bitmap_id);
    if (bitmap) {
        layer()->set_button_image(hwnd, bitmap);  // the button keeps its own copy
        layer()->delete_bitmap(bitmap);
    }
}

RECT* WIN_AREA::get_client_rect(RECT* out)
{
    layer()->get_client_rect(hwnd, out);
    return out;
}
