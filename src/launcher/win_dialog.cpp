/*
 * Runs dialogs as C++ objects: a dialog window carries a pointer to its object in the dialog
 * layer's user data, and one static procedure turns its messages into virtual calls on that
 * object. create makes and shows the window, run then serves events until a handler moves state
 * away from -1, and destroy_window or the destructor takes the window down. Live dialogs are also
 * linked in one shared list, so that a message can be matched to the dialog it belongs to.
 */
#include "launcher/win_dialog.h"

#include <algorithm>

#include "foundation/log_file.h"
#include "launcher/launcher_resources.h"
#include "platform/message_box.h"

void WIN_DIALOG_ITEM::subclass()
{
    saved_proc = nullptr;
    layer()->set_user_data(hwnd, reinterpret_cast<intptr_t>(this));
}

void WIN_DIALOG_ITEM::set_focus() { layer()->set_focus(hwnd); }

void WIN_DIALOG_ITEM::hide(BOOL hide) { layer()->show(hwnd, !hide); }

RECT* WIN_DIALOG_ITEM::get_client_rect(RECT* out)
{
    layer()->get_client_rect(hwnd, out);
    return out;
}

// The client rectangle starts at 0,0, so its right and bottom are the size to add to the origin on
// screen: an origin of 300,200 and a client area of 640 by 480 give 300,200,940,680.
RECT* WIN_DIALOG_ITEM::get_client_rect_screen(RECT* out)
{
    layer()->get_client_rect(hwnd, out);
    POINT origin = {0, 0};
    layer()->client_to_screen(hwnd, &origin);
    *out = RECT{origin.x, origin.y, origin.x + out->right, origin.y + out->bottom};
    return out;
}

RECT* WIN_DIALOG_ITEM::get_window_rect(RECT* out)
{
    layer()->get_window_rect(hwnd, out);
    return out;
}

void WIN_DIALOG_ITEM::move(int x, int y, int w, int h)
{
    layer()->set_window_pos(hwnd, x, y, w, h, SWP_NOZORDER | SWP_SHOWWINDOW);
}

void WIN_DIALOG_ITEM::set_position(int x, int y)
{
    layer()->set_window_pos(hwnd, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
}

void WIN_DIALOG_ITEM::set_width(int w)
{
    layer()->set_window_pos(hwnd, 0, 0, w, get_height(), SWP_NOMOVE | SWP_NOZORDER | SWP_SHOWWINDOW);
}

void WIN_DIALOG_ITEM::set_height(int h)
{
    layer()->set_window_pos(hwnd, 0, 0, get_width(), h, SWP_NOMOVE | SWP_NOZORDER | SWP_SHOWWINDOW);
}

LRESULT WIN_DIALOG_ITEM::handle_message(HWND, UINT, WPARAM, LPARAM) { return 0; }

BOOL WIN_DIALOG_ITEM::is_enabled() { return layer()->is_enabled(hwnd) ? TRUE : FALSE; }

void WIN_DIALOG_ITEM::set_text(const char* text) { layer()->set_text(hwnd, text); }

LIST<WIN_DIALOG*>& WIN_DIALOG::get_dialogs()
{
    // Built at first use, so a dialog constructed as a global can already link itself; ownership
    // is switched off once, before the first entry.
    static LIST<WIN_DIALOG*> dialogs;
    static bool once = (dialogs.set_owner(FALSE), true);
    (void)once;
    return dialogs;
}

WIN_DIALOG::WIN_DIALOG() { get_dialogs().push_front(this); }

WIN_DIALOG::~WIN_DIALOG()
{
    get_dialogs().remove(this);
    destroy_window();
}

LRESULT WIN_DIALOG::handle_dialog_message(HWND, UINT msg, WPARAM wparam, LPARAM lparam)
{
    switch (msg) {
    case WM_MOVE: on_move(wparam, lparam); return 0;
    case WM_SIZE: on_size(wparam, lparam); return 0;
    case WM_NOTIFY: on_notify(wparam, lparam); return 0;
    case WM_INITDIALOG: on_init_dialog(wparam, lparam); return 1;
    case WM_COMMAND: on_command(wparam, lparam); return 1;
    default: return 0;
    }
}

BOOL WIN_DIALOG::check_cancel(WORD command)
{
    if (command != IDCANCEL) {
        return FALSE;
    }
    // Ends only the loop in run; the window stays until destroy_window.
    state = 0;
    return TRUE;
}

// An override has to call check_cancel itself, or Cancel no longer ends the dialog.
void WIN_DIALOG::on_command(WPARAM wparam, LPARAM) { check_cancel(LOWORD(wparam)); }

BOOL WIN_DIALOG::is_dialog_message(const MSG* msg)
{
    return msg && hwnd && layer()->owns(hwnd, msg->hwnd) ? TRUE : FALSE;
}

BOOL WIN_DIALOG::is_any_dialog_message(const MSG* msg)
{
    BOOL taken = FALSE;
    LIST<WIN_DIALOG*>& dialogs = get_dialogs();
    dialogs.reset_iterator();
    for (WIN_DIALOG* d = dialogs.get_next(); d && !taken; d = dialogs.get_next()) {
        taken = d->is_dialog_message(msg);
    }
    return taken;
}

LRESULT WIN_DIALOG::dialog_proc(HWND h, UINT msg, WPARAM wparam, LPARAM lparam)
{
    if (msg == WM_INITDIALOG) {
        if (auto* d = reinterpret_cast<WIN_DIALOG*>(lparam)) {
            // on_init_dialog runs before create has received the handle, so the handle and the
            // back pointer are set here first.
            d->hwnd = h;
            platform::dialog_backend()->set_user_data(h, lparam);
        }
    }
    auto* d = reinterpret_cast<WIN_DIALOG*>(platform::dialog_backend()->get_user_data(h));
    return d ? d->handle_dialog_message(h, msg, wparam, lparam) : 0;
}

void WIN_DIALOG::create(int id, WIN_DIALOG* owner)
{
    // Set before the window exists: on_init_dialog may already end the dialog by changing state,
    // and run then returns without waiting.
    state = -1;
    template_id = id;
    parent = owner;
    const platform::DIALOG_TEMPLATE* tpl = find_dialog_template(id);
    if (!tpl) {
        log_printf("WIN_DIALOG::create: the program has no dialog %d", id);
    }
    HWND made = tpl ? layer()->create_dialog(tpl, owner ? owner->hwnd : nullptr, &WIN_DIALOG::dialog_proc,
                                             reinterpret_cast<LPARAM>(this))
                    : nullptr;
    if (!made) {
        hwnd = nullptr;
        show_last_error();
        return;
    }
    hwnd = made;
    layer()->show(hwnd, true);
}

BOOL WIN_DIALOG::destroy_window()
{
    if (!hwnd) {
        return FALSE;
    }
    layer()->destroy_dialog(hwnd);
    hwnd = nullptr;
    return TRUE;
}

void WIN_DIALOG::run()
{
    while (state == -1) {
        // When no more events come, the loop is left with state still -1, which tells this exit
        // from one made by a handler.
        if (!layer()->pump(true)) {
            log_printf("WIN_DIALOG::run: dialog %d gets no more events and is left", template_id);
            return;
        }
        on_idle();
    }
}

void WIN_DIALOG::place_at(int x, int y, BOOL show)
{
    layer()->set_window_pos(hwnd, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | (show == 1 ? SWP_SHOWWINDOW : 0));
}

void WIN_DIALOG::center_on_desktop(int dx, int dy)
{
    RECT wr = {0, 0, 0, 0}, dr = {0, 0, 0, 0};
    get_window_rect(&wr);
    layer()->get_desktop_rect(&dr);
    // On a desktop from 0 to 1920 a window 400 wide lands at 760; an offset of -800 would give
    // -40, which max pulls back to 0. The right and bottom edges have no such limit.
    int x = dr.left + (dr.right - dr.left - (wr.right - wr.left)) / 2 + dx;
    int y = dr.top + (dr.bottom - dr.top - (wr.bottom - wr.top)) / 2 + dy;
    place_at(std::max<int>(x, dr.left), std::max<int>(y, dr.top), 1);
}

void show_last_error() { message_box(platform::dialog_backend()->last_error(), "Error"); }
