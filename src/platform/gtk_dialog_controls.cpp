// The GTK dialog layer: combo boxes, buttons, pictures, and the tests' input
// and read-outs.
#include <algorithm>
#include <cstring>

#include "platform/gtk_dialog_internal.h"
#include "platform/log_hook.h"

namespace platform {
namespace {

// Reads any row through the list's model, selected or not. A missing row and an empty entry both
// give an empty string.
std::string entry_text(GtkComboBox* combo, int index)
{
    GtkTreeModel* model = gtk_combo_box_get_model(combo);
    GtkTreeIter iter;
    if (index < 0 || !model || !gtk_tree_model_iter_nth_child(model, &iter, nullptr, index)) {
        return {};
    }
    gchar* text = nullptr;
    // GTK hands out a copy of the text, which is ours to free.
    gtk_tree_model_get(model, &iter, gtk_combo_box_get_entry_text_column(combo), &text, -1);
    std::string s = text ? text : "";
    g_free(text);
    return s;
}

// 0 stands for a key without a mapping, and drive_key refuses it.
guint keyval_of(int vk)
{
    switch (vk) {
    case VK_ESCAPE: return GDK_KEY_Escape;
    case VK_RETURN: return GDK_KEY_Return;
    case VK_SPACE: return GDK_KEY_space;
    case VK_TAB: return GDK_KEY_Tab;
    default: return 0;
    }
}

// Runs what is pending, so a test reads the state the user would see.
void settle()
{
    while (gtk_events_pending()) {
        gtk_main_iteration_do(FALSE);
    }
}

}  // namespace

// Turns each 0xAARRGGBB word into the bytes red, green, blue, alpha: 0x80FF4020 becomes FF 40 20
// 80, or FF 40 20 FF when the image has no alpha. The caller owns the result and must unref it.
GdkPixbuf* pixbuf_from_image(const IMAGE& image)
{
    GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, image.width, image.height);
    if (!pb) {
        return nullptr;
    }
    guchar* pixels = gdk_pixbuf_get_pixels(pb);
    int stride = gdk_pixbuf_get_rowstride(pb);
    for (int y = 0; y < image.height; ++y) {
        // Rows may be padded, so each one starts at a multiple of the stride and not of width
        // times 4.
        guchar* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(stride);
        for (int x = 0; x < image.width; ++x) {
            uint32_t c = image.at(x, y);
            row[x * 4 + 0] = static_cast<guchar>(c >> 16);
            row[x * 4 + 1] = static_cast<guchar>(c >> 8);
            row[x * 4 + 2] = static_cast<guchar>(c);
            row[x * 4 + 3] = image.has_alpha ? static_cast<guchar>(c >> 24) : 255;
        }
    }
    return pb;
}

// Returns the new entry's index, which is the last one. Appending leaves the selection alone, so
// the handler need not be blocked.
int GTK_DIALOG_LAYER::combo_add(HWND combo, const char* text)
{
    GTK_NODE* n = find_kind(combo, DIALOG_CONTROL_KIND::COMBO_BOX);
    if (!n || !text) {
        return CB_ERR;
    }
    gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(n->widget), text);
    return combo_count(combo) - 1;
}

// Returns how many entries are left, as CB_DELETESTRING does.
int GTK_DIALOG_LAYER::combo_delete(HWND combo, int index)
{
    GTK_NODE* n = find_kind(combo, DIALOG_CONTROL_KIND::COMBO_BOX);
    if (!n || index < 0 || index >= combo_count(combo)) {
        return CB_ERR;
    }
    // Removing the selected entry changes the selection, and the program must not be told of its
    // own change.
    QUIET quiet(n);
    gtk_combo_box_text_remove(GTK_COMBO_BOX_TEXT(n->widget), index);
    return combo_count(combo);
}

void GTK_DIALOG_LAYER::combo_reset(HWND combo)
{
    if (GTK_NODE* n = find_kind(combo, DIALOG_CONTROL_KIND::COMBO_BOX)) {
        QUIET quiet(n);
        gtk_combo_box_text_remove_all(GTK_COMBO_BOX_TEXT(n->widget));
    }
}

int GTK_DIALOG_LAYER::combo_count(HWND combo)
{
    GTK_NODE* n = find_kind(combo, DIALOG_CONTROL_KIND::COMBO_BOX);
    if (!n) {
        return CB_ERR;
    }
    GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(n->widget));
    // A null parent counts the top-level rows, and a combo box's list has no others.
    return model ? gtk_tree_model_iter_n_children(model, nullptr) : 0;
}

int GTK_DIALOG_LAYER::combo_get_sel(HWND combo)
{
    GTK_NODE* n = find_kind(combo, DIALOG_CONTROL_KIND::COMBO_BOX);
    // GTK gives -1 when nothing is selected, which is also the value of CB_ERR.
    return n ? gtk_combo_box_get_active(GTK_COMBO_BOX(n->widget)) : CB_ERR;
}

bool GTK_DIALOG_LAYER::combo_set_sel(HWND combo, int index)
{
    GTK_NODE* n = find_kind(combo, DIALOG_CONTROL_KIND::COMBO_BOX);
    if (!n) {
        return false;
    }
    // -1 is a valid request to clear the selection. An index out of range clears it too but
    // returns false: with 3 entries, 0 to 2 select, -1 clears with true, 3 clears with false.
    bool valid = index >= -1 && index < combo_count(combo);
    QUIET quiet(n);
    gtk_combo_box_set_active(GTK_COMBO_BOX(n->widget), valid ? index : -1);
    return valid;
}

// Gives the lowest index whose whole text matches; dialog_text_equal decides what counts as equal.
int GTK_DIALOG_LAYER::combo_find_exact(HWND combo, const char* text)
{
    GTK_NODE* n = find_kind(combo, DIALOG_CONTROL_KIND::COMBO_BOX);
    if (!n || !text) {
        return CB_ERR;
    }
    int count = combo_count(combo);
    for (int i = 0; i < count; ++i) {
        if (dialog_text_equal(entry_text(GTK_COMBO_BOX(n->widget), i).c_str(), text)) {
            return i;
        }
    }
    return CB_ERR;
}

int GTK_DIALOG_LAYER::combo_get_text(HWND combo, int index, char* out, int size)
{
    GTK_NODE* n = find_kind(combo, DIALOG_CONTROL_KIND::COMBO_BOX);
    // Bad arguments and foreign handles go to the base class, so its answer for failure is used
    // here too.
    if (!n || index < 0 || index >= combo_count(combo) || !out || size <= 0) {
        return DIALOG_BACKEND::combo_get_text(combo, index, out, size);
    }
    return copy_dialog_text(entry_text(GTK_COMBO_BOX(n->widget), index).c_str(), out, size);
}

// A handle that is no check box reads as unchecked; get_button_state relies on this for push
// buttons.
int GTK_DIALOG_LAYER::get_check(HWND box)
{
    GTK_NODE* n = find_kind(box, DIALOG_CONTROL_KIND::CHECK_BOX);
    return n && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(n->widget)) ? BST_CHECKED : BST_UNCHECKED;
}

bool GTK_DIALOG_LAYER::set_check(HWND box, int state)
{
    GTK_NODE* n = find_kind(box, DIALOG_CONTROL_KIND::CHECK_BOX);
    if (!n) {
        return false;
    }
    QUIET quiet(n);  // GTK clicks a box whose state the program sets
    // States other than BST_UNCHECKED tick the box, so BST_INDETERMINATE reads back as
    // BST_CHECKED.
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(n->widget), state != BST_UNCHECKED);
    return true;
}

int GTK_DIALOG_LAYER::get_button_state(HWND button)
{
    GTK_NODE* n = find(button);
    if (!n || !(n->is(DIALOG_CONTROL_KIND::PUSH_BUTTON) || n->is(DIALOG_CONTROL_KIND::CHECK_BOX))) {
        return 0;
    }
    bool held = (gtk_widget_get_state_flags(n->widget) & GTK_STATE_FLAG_ACTIVE) != 0;
    // A push button counts as pushed when the program set it so or the user is holding it. The
    // check bit comes from get_check, which adds nothing for a push button.
    return ((n->pushed || held) && n->is(DIALOG_CONTROL_KIND::PUSH_BUTTON) ? BST_PUSHED : 0) | get_check(button);
}

bool GTK_DIALOG_LAYER::set_button_state(HWND button, bool pushed)
{
    GTK_NODE* n = find_kind(button, DIALOG_CONTROL_KIND::PUSH_BUTTON);
    if (!n) {
        return false;
    }
    // Remembered apart from GTK's flag, which GTK also changes by itself as the mouse works the
    // button.
    n->pushed = pushed;
    if (pushed) {
        // FALSE adds the flag to those already set; TRUE would clear the others, such as focus.
        gtk_widget_set_state_flags(n->widget, GTK_STATE_FLAG_ACTIVE, FALSE);
    } else {
        gtk_widget_unset_state_flags(n->widget, GTK_STATE_FLAG_ACTIVE);
    }
    return true;
}

bool GTK_DIALOG_LAYER::set_button_image(HWND button, HBITMAP bitmap)
{
    GTK_NODE* n = find_kind(button, DIALOG_CONTROL_KIND::PUSH_BUTTON);
    cairo_surface_t* s = find_bitmap(bitmap);
    if (!n || !s) {
        return false;
    }
    // The pixels are copied, so the program may delete the bitmap once the button has its image.
    GdkPixbuf* pb = gdk_pixbuf_get_from_surface(s, 0, 0, cairo_image_surface_get_width(s),
                                                cairo_image_surface_get_height(s));
    if (!pb) {
        return false;
    }
    gtk_button_set_image(GTK_BUTTON(n->widget), gtk_image_new_from_pixbuf(pb));
    // Without this, the desktop's settings may hide images on buttons that also have a label.
    gtk_button_set_always_show_image(GTK_BUTTON(n->widget), TRUE);
    g_object_unref(pb);
    return true;
}

// The handle is the surface's address, but it is looked up in bitmaps_ before anything reads
// through it, so a deleted or foreign handle gives null.
cairo_surface_t* GTK_DIALOG_LAYER::find_bitmap(HBITMAP bitmap)
{
    auto* s = reinterpret_cast<cairo_surface_t*>(bitmap);
    return bitmaps_.count(s) ? s : nullptr;
}

// Copies the image into a surface that the layer owns until delete_bitmap. The image must hold at
// least width times height pixels, since the rows are copied without further checks.
HBITMAP GTK_DIALOG_LAYER::create_bitmap(const IMAGE& image)
{
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() < static_cast<size_t>(image.width) * static_cast<size_t>(image.height)) {
        log_printf("dialog layer: a picture of %d x %d has no pixels", image.width, image.height);
        return nullptr;
    }
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, image.width, image.height);
    // cairo reports failure through the status of the surface and not by a null pointer, and even
    // a failed surface must be destroyed.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        log_printf("dialog layer: no memory for a picture of %d x %d", image.width, image.height);
        cairo_surface_destroy(s);
        return nullptr;
    }
    // cairo requires a flush before its pixels are touched directly, and the mark_dirty call once
    // they have changed.
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < image.height; ++y) {
        // Both are 32-bit words 0x00RRGGBB in native order.
        std::memcpy(data + static_cast<size_t>(y) * static_cast<size_t>(stride),
                    &image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.width)],
                    static_cast<size_t>(image.width) * 4);
    }
    cairo_surface_mark_dirty(s);
    bitmaps_.insert(s);
    return reinterpret_cast<HBITMAP>(s);
}

// An unknown handle is ignored, so deleting a bitmap twice does nothing the second time.
void GTK_DIALOG_LAYER::delete_bitmap(HBITMAP bitmap)
{
    if (cairo_surface_t* s = find_bitmap(bitmap)) {
        bitmaps_.erase(s);
        cairo_surface_destroy(s);
    }
}

bool GTK_DIALOG_LAYER::get_bitmap_size(HBITMAP bitmap, int* w, int* h)
{
    cairo_surface_t* s = find_bitmap(bitmap);
    if (!s) {
        return DIALOG_BACKEND::get_bitmap_size(bitmap, w, h);
    }
    *w = cairo_image_surface_get_width(s);
    *h = cairo_image_surface_get_height(s);
    return true;
}

// Draws the source rectangle scaled onto the destination, but only while on_draw has lent the node
// a context. At other times it asks for a redraw, and the program's WM_PAINT handling is expected
// to call it again.
bool GTK_DIALOG_LAYER::stretch_bitmap(HWND item, HBITMAP bitmap, const RECT* src, const RECT* dst)
{
    GTK_NODE* n = find(item);
    cairo_surface_t* s = find_bitmap(bitmap);
    if (!n || n->is_dialog() || !s || !src || !dst) {
        return false;
    }
    int sw = src->right - src->left, sh = src->bottom - src->top;
    int dw = dst->right - dst->left, dh = dst->bottom - dst->top;
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) {
        return false;
    }
    cairo_t* cr = n->painting;
    if (!cr) {
        gtk_widget_queue_draw(n->widget);  // its next draw asks for the picture again
        return true;
    }
    cairo_save(cr);
    // The clip is set before the scaling, in the item's own pixels. cairo_paint fills the whole
    // clip, so without it the picture's edges would spread over the rest of the item.
    cairo_rectangle(cr, dst->left, dst->top, dw, dh);
    cairo_clip(cr);
    cairo_translate(cr, dst->left, dst->top);
    // A source 64 wide on a destination 128 wide gives a factor of 2. The source offset below is
    // in bitmap pixels, so it is scaled along with the picture.
    cairo_scale(cr, static_cast<double>(dw) / sw, static_cast<double>(dh) / sh);
    cairo_set_source_surface(cr, s, -src->left, -src->top);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    // Repeats the edge pixels, so a sample just outside the bitmap does not come out transparent.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);  // a copy, not a blend
    cairo_paint(cr);
    cairo_restore(cr);
    return true;
}

void GTK_DIALOG_LAYER::set_program_icon(const IMAGE& icon)
{
    // The picture is checked first, so an unusable icon does not start GTK.
    if (icon.width <= 0 || icon.height <= 0 ||
        icon.pixels.size() < static_cast<size_t>(icon.width) * static_cast<size_t>(icon.height) || !start_gtk()) {
        return;
    }
    if (GdkPixbuf* pb = pixbuf_from_image(icon)) {
        gtk_window_set_default_icon(pb);
        g_object_unref(pb);
    }
}

bool GTK_DIALOG_LAYER::drive_choose(HWND combo, int index)
{
    GTK_NODE* n = find_kind(combo, DIALOG_CONTROL_KIND::COMBO_BOX);
    // gtk_widget_is_sensitive counts the parents too, so a control in a disabled dialog refuses
    // the test's input as it would a user's.
    if (!n || !gtk_widget_is_sensitive(n->widget) || index < 0 || index >= combo_count(combo)) {
        return false;
    }
    // As a pick from the open list: the selection changes with the handler live.
    gtk_combo_box_set_active(GTK_COMBO_BOX(n->widget), index);
    settle();
    return true;
}

bool GTK_DIALOG_LAYER::drive_click(HWND item)
{
    GTK_NODE* n = find(item);
    if (!n || !(n->is(DIALOG_CONTROL_KIND::CHECK_BOX) || n->is(DIALOG_CONTROL_KIND::PUSH_BUTTON)) ||
        !gtk_widget_is_sensitive(n->widget)) {
        return false;
    }
    // A real click moves the focus first, so handlers that ask get_focus see the same state.
    gtk_widget_grab_focus(n->widget);
    gtk_button_clicked(GTK_BUTTON(n->widget));
    settle();
    return true;
}

// Sends a press and a release through GTK's normal dispatch, so on_key and the focused control
// handle them like real keys. The dialog must have a window, and the key must be one that
// keyval_of knows.
bool GTK_DIALOG_LAYER::drive_key(HWND dialog, int vk)
{
    GTK_NODE* d = find(dialog);
    guint keyval = keyval_of(vk);
    GdkWindow* gw = d && d->is_dialog() ? gtk_widget_get_window(d->widget) : nullptr;
    if (!gw || !keyval) {
        return false;
    }
    GdkDisplay* display = gdk_window_get_display(gw);
    GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
    // gdk_event_free drops the event's reference to the window, so the event needs one of its own.
    event->key.window = GDK_WINDOW(g_object_ref(gw));
    event->key.send_event = TRUE;
    event->key.time = GDK_CURRENT_TIME;
    event->key.keyval = keyval;
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &count) && count > 0) {
        // A real event carries the hardware key and group as well as the symbol; the first entry
        // of the keymap supplies them.
        event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
        event->key.group = static_cast<guint8>(keys[0].group);
    }
    g_free(keys);
    if (GdkSeat* seat = gdk_display_get_default_seat(display)) {
        gdk_event_set_device(event, gdk_seat_get_keyboard(seat));
    }
    // The press may make the program destroy the dialog, after which `d` is dead. The release goes
    // out only if the handle is still known.
    HWND handle = d->handle;
    gtk_main_do_event(event);
    if (nodes_.count(handle)) {
        event->key.type = GDK_KEY_RELEASE;
        gtk_main_do_event(event);
    }
    gdk_event_free(event);
    settle();
    return true;
}

// Sends the event the window manager's close button causes, so it ends in on_delete. True means it
// was sent; whether the dialog closes is up to the program.
bool GTK_DIALOG_LAYER::drive_close(HWND dialog)
{
    GTK_NODE* d = find(dialog);
    GdkWindow* gw = d && d->is_dialog() ? gtk_widget_get_window(d->widget) : nullptr;
    if (!gw) {
        return false;
    }
    GdkEvent* event = gdk_event_new(GDK_DELETE);
    event->any.window = GDK_WINDOW(g_object_ref(gw));
    event->any.send_event = TRUE;
    gtk_main_do_event(event);
    gdk_event_free(event);
    settle();
    return true;
}

// Reports where a control sits and how much room it would like, so a test can see whether a text
// fits its rectangle.
bool GTK_DIALOG_LAYER::get_layout(HWND dialog, int index, CONTROL_LAYOUT* out)
{
    GTK_NODE* d = find(dialog);
    if (!d || !d->is_dialog() || index < 0 || index >= static_cast<int>(d->items.size()) || !out) {
        return false;
    }
    // Pending layout has to run first, or the rectangle may be the template's and not GTK's.
    settle();
    GTK_NODE* n = d->items[static_cast<size_t>(index)];
    out->placed = item_rect(n);
    int minimum = 0;
    gtk_widget_get_preferred_width(n->widget, &minimum, &out->natural_width);
    gtk_widget_get_preferred_height(n->widget, &minimum, &out->natural_height);
    return true;
}

// Has GTK draw the dialog into a memory surface instead of reading the screen, so windows lying
// over it do not show up.
bool GTK_DIALOG_LAYER::capture(HWND dialog, IMAGE* out)
{
    GTK_NODE* d = find(dialog);
    if (!d || !d->is_dialog() || !out || !gtk_widget_get_mapped(d->widget)) {
        return false;
    }
    settle();
    int w = gtk_widget_get_allocated_width(d->widget);
    int h = gtk_widget_get_allocated_height(d->widget);
    if (w <= 1 || h <= 1) {
        return false;
    }
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    gtk_widget_draw(d->widget, cr);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    out->resize(w, h);
    // The surface's words already have the image's 0xAARRGGBB layout and are copied as they are;
    // the alpha is marked as unused.
    out->has_alpha = false;
    const unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < h; ++y) {
        // Copied row by row, because the surface's stride may be wider than the image's packed
        // rows.
        std::memcpy(&out->pixels[static_cast<size_t>(y) * static_cast<size_t>(w)],
                    data + static_cast<size_t>(y) * static_cast<size_t>(stride), static_cast<size_t>(w) * 4);
    }
    cairo_surface_destroy(s);
    return true;
}

}  // namespace platform
