#pragma once
// Shared by the halves of the GTK dialog layer; never included above src/platform.
#include <gtk/gtk.h>

#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gtk_dialog.h"

namespace platform {

class GTK_DIALOG_LAYER;

// A dialog or one of its controls.
struct GTK_NODE {
    GTK_DIALOG_LAYER* layer = nullptr;
    HWND handle = nullptr;
    GTK_NODE* dialog = nullptr;               // itself for a dialog
    const DIALOG_CONTROL* control = nullptr;  // null for a dialog
    GtkWidget* widget = nullptr;              // the toplevel window of a dialog
    GtkWidget* fixed = nullptr;               // a dialog's container
    gulong handler = 0;  // the notifying handler, blocked while the program sets a value
    WNDPROC proc = nullptr;
    intptr_t user_data = 0;
    RECT placed = {0, 0, 0, 0};  // a control in the client area; a dialog's requested outer position
    bool pushed = false;
    cairo_t* painting = nullptr;    // set while a picture frame draws
    std::vector<GTK_NODE*> items;   // a dialog's controls in template order
    int last_x = -1, last_y = -1, last_w = -1, last_h = -1;  // a dialog's last configure

    bool is_dialog() const { return control == nullptr; }
    bool is(DIALOG_CONTROL_KIND k) const { return control && control->kind == k; }
};

// Blocks a control's notifying handler for the lifetime of the object.
class QUIET {
public:
    explicit QUIET(GTK_NODE* n) : n_(n)
    {
        if (n_ && n_->handler) {
            g_signal_handler_block(n_->widget, n_->handler);
        }
    }
    ~QUIET()
    {
        if (n_ && n_->handler) {
            g_signal_handler_unblock(n_->widget, n_->handler);
        }
    }
    QUIET(const QUIET&) = delete;
    QUIET& operator=(const QUIET&) = delete;

private:
    GTK_NODE* n_;
};

class GTK_DIALOG_LAYER : public DIALOG_BACKEND {
public:
    const char* last_error() const override { return last_error_.c_str(); }
    HWND create_dialog(const DIALOG_TEMPLATE* tpl, HWND owner, WNDPROC proc, LPARAM param) override;
    void destroy_dialog(HWND dialog) override;
    HWND get_item(HWND dialog, int id) override;
    bool owns(HWND dialog, HWND hwnd) override;
    void set_user_data(HWND hwnd, intptr_t data) override;
    intptr_t get_user_data(HWND hwnd) override;

    bool show(HWND hwnd, bool visible) override;
    bool is_visible(HWND hwnd) override;
    bool enable(HWND hwnd, bool enabled) override;
    bool is_enabled(HWND hwnd) override;
    bool set_text(HWND hwnd, const char* text) override;
    bool set_focus(HWND hwnd) override;
    HWND get_focus(HWND dialog) override;
    bool get_client_rect(HWND hwnd, RECT* out) override;
    bool get_window_rect(HWND hwnd, RECT* out) override;
    bool client_to_screen(HWND hwnd, POINT* p) override;
    bool set_window_pos(HWND hwnd, int x, int y, int w, int h, UINT flags) override;
    bool get_desktop_rect(RECT* out) override;

    int combo_add(HWND combo, const char* text) override;
    int combo_delete(HWND combo, int index) override;
    void combo_reset(HWND combo) override;
    int combo_count(HWND combo) override;
    int combo_get_sel(HWND combo) override;
    bool combo_set_sel(HWND combo, int index) override;
    int combo_find_exact(HWND combo, const char* text) override;
    int combo_get_text(HWND combo, int index, char* out, int size) override;

    int get_check(HWND box) override;
    bool set_check(HWND box, int state) override;
    int get_button_state(HWND button) override;
    bool set_button_state(HWND button, bool pushed) override;
    bool set_button_image(HWND button, HBITMAP bitmap) override;

    HBITMAP create_bitmap(const IMAGE& image) override;
    void delete_bitmap(HBITMAP bitmap) override;
    bool get_bitmap_size(HBITMAP bitmap, int* w, int* h) override;
    bool stretch_bitmap(HWND item, HBITMAP bitmap, const RECT* src, const RECT* dst) override;
    void set_program_icon(const IMAGE& icon) override;

    bool pump(bool wait) override;
    bool post_command(HWND dialog, WPARAM wparam, LPARAM lparam) override;

    bool drive_choose(HWND combo, int index) override;
    bool drive_click(HWND item) override;
    bool drive_key(HWND dialog, int vk) override;
    bool drive_close(HWND dialog) override;

    bool get_layout(HWND dialog, int index, CONTROL_LAYOUT* out) override;
    bool capture(HWND dialog, IMAGE* out) override;

    // Called from the signal handlers.
    GTK_NODE* find(HWND hwnd);
    void send(GTK_NODE* dialog, UINT msg, WPARAM wparam, LPARAM lparam);
    void notify(GTK_NODE* item, WORD code);

private:
    bool start_gtk();
    GTK_NODE* find_kind(HWND hwnd, DIALOG_CONTROL_KIND kind);
    GTK_NODE* add_node(GTK_NODE* dialog, const DIALOG_CONTROL* control);
    GtkWidget* make_widget(GTK_NODE* item);
    RECT item_rect(GTK_NODE* item);     // in the client area
    POINT client_origin(GTK_NODE* dialog);
    cairo_surface_t* find_bitmap(HBITMAP bitmap);
    void flush();

    bool tried_ = false;
    bool started_ = false;
    std::string last_error_;
    std::unordered_map<HWND, std::unique_ptr<GTK_NODE>> nodes_;
    std::set<cairo_surface_t*> bitmaps_;
    uintptr_t next_handle_ = 0x10000;
};

// A pixbuf with the image's pixels (alpha kept); the caller unrefs it.
GdkPixbuf* pixbuf_from_image(const IMAGE& image);

}  // namespace platform
