// The GTK dialog layer: dialogs, their windows and events.
#include <cstdlib>

#include "platform/gtk_dialog_internal.h"
#include "platform/log_hook.h"

namespace platform {
namespace {

// The dialog font and controls tight enough for the template's rectangles: the
// theme's paddings are made for larger fonts.
constexpr const char* DIALOG_CSS = R"css(
* { font-family: "Liberation Sans"; font-size: 8pt; }
button { padding: 1px 4px; min-height: 0; min-width: 0; }
combobox button { padding: 0 2px 0 4px; min-height: 0; }
combobox arrow { min-width: 12px; min-height: 12px; }
checkbutton { padding: 0; min-height: 0; }
check { min-width: 12px; min-height: 12px; margin: 0 4px 0 0; }
frame > border { border-radius: 0; }
)css";

// Runs before the window's own key handling: TRUE ends the event here, FALSE passes it on to GTK.
// Escape reaches the program as a click on IDCANCEL, with a zero lparam because no control sent
// it.
gboolean on_key(GtkWidget* window, GdkEventKey* event, gpointer data)
{
    auto* d = static_cast<GTK_NODE*>(data);
    switch (event->keyval) {
    case GDK_KEY_Escape:
        d->layer->send(d, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return TRUE;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter: {
        // A focused push button clicks itself; Enter does nothing elsewhere.
        GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window));
        // Check boxes are toggle buttons to GTK, so they are ruled out here and Enter does not
        // flip them.
        bool push_button = focus && GTK_IS_BUTTON(focus) && !GTK_IS_TOGGLE_BUTTON(focus);
        return push_button ? FALSE : TRUE;
    }
    default:
        return FALSE;
    }
}

// Closing the window sends the same command as Escape. Returning TRUE keeps GTK from destroying
// the window itself, which would leave the nodes pointing at dead widgets.
gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data)
{
    auto* d = static_cast<GTK_NODE*>(data);
    d->layer->send(d, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return TRUE;  // the program destroys its dialogs itself
}

// GTK sends one event for moves and resizes alike, so the last known geometry decides which
// message the program gets: both, one or none.
gboolean on_configure(GtkWidget*, GdkEventConfigure* event, gpointer data)
{
    auto* d = static_cast<GTK_NODE*>(data);
    bool moved = event->x != d->last_x || event->y != d->last_y;
    bool sized = event->width != d->last_w || event->height != d->last_h;
    // Stored before anything is sent, so an event arriving during a message is compared with the
    // new values.
    d->last_x = event->x;
    d->last_y = event->y;
    d->last_w = event->width;
    d->last_h = event->height;
    GTK_DIALOG_LAYER* layer = d->layer;
    // Copied because the program may destroy the dialog while it handles WM_MOVE; the node is
    // looked up again by handle before WM_SIZE.
    HWND handle = d->handle;
    if (moved) {
        layer->send(d, WM_MOVE, 0, MAKELPARAM(event->x, event->y));
    }
    if (sized && (d = layer->find(handle))) {
        layer->send(d, WM_SIZE, 0, MAKELPARAM(event->width, event->height));
    }
    return FALSE;
}

// Reports a change of selection to the dialog's procedure; n->handler holds this connection so
// that it can be blocked while the program itself changes the list.
void on_changed(GtkComboBox*, gpointer data)
{
    auto* n = static_cast<GTK_NODE*>(data);
    n->layer->notify(n, CBN_SELCHANGE);
}

// Serves check boxes and push buttons alike; the control's id in the message tells the program
// which one it was.
void on_clicked(GtkButton*, gpointer data)
{
    auto* n = static_cast<GTK_NODE*>(data);
    n->layer->notify(n, BN_CLICKED);
}

// The cairo context is good only during this signal, so it is lent to the node while the dialog's
// procedure handles WM_PAINT. A stretch_bitmap call made from there finds it in n->painting and
// draws at once.
gboolean on_draw(GtkWidget*, cairo_t* cr, gpointer data)
{
    auto* n = static_cast<GTK_NODE*>(data);
    GTK_DIALOG_LAYER* layer = n->layer;
    HWND handle = n->handle;
    n->painting = cr;
    layer->send(n->dialog, WM_PAINT, 0, 0);
    // The procedure may have destroyed the dialog, so the node is found again before the context
    // is taken back.
    if ((n = layer->find(handle))) {
        n->painting = nullptr;
    }
    return FALSE;
}

// Carries the dialog's handle and not its node, because the dialog may be gone by the time the
// main loop delivers the command.
struct POSTED_COMMAND {
    GTK_DIALOG_LAYER* layer;
    HWND dialog;
    WPARAM wparam;
    LPARAM lparam;
};

gboolean deliver_posted(gpointer data)
{
    auto* p = static_cast<POSTED_COMMAND*>(data);
    // A command for a dialog destroyed meanwhile is dropped here.
    if (GTK_NODE* d = p->layer->find(p->dialog)) {
        p->layer->send(d, WM_COMMAND, p->wparam, p->lparam);
    }
    return G_SOURCE_REMOVE;
}

// GLib calls this when the source is removed, so the command is freed whether or not it found its
// dialog.
void free_posted(gpointer data) { delete static_cast<POSTED_COMMAND*>(data); }

}  // namespace

// The first call makes the layer, but GTK itself starts later, in start_gtk.
DIALOG_BACKEND* gtk_dialog_backend()
{
    static GTK_DIALOG_LAYER* layer = new GTK_DIALOG_LAYER;  // GTK outlives every static
    return layer;
}

// Tries once per process and then repeats the first answer, so a failure is final and last_error_
// still holds its reason.
bool GTK_DIALOG_LAYER::start_gtk()
{
    if (tried_) {
        return started_;
    }
    tried_ = true;
    // gtk_init_check reports a missing display, where gtk_init would end the process.
    if (!gtk_init_check(nullptr, nullptr)) {
        const char* display = std::getenv("DISPLAY");
        last_error_ = std::string("the dialog cannot be shown: no display could be opened (DISPLAY is ") +
                      (display && *display ? std::string("\"") + display + "\")" : std::string("not set)"));
        return false;
    }
    GtkCssProvider* css = gtk_css_provider_new();
    GError* error = nullptr;
    if (!gtk_css_provider_load_from_data(css, DIALOG_CSS, -1, &error)) {
        // A refused style only costs looks, so the start goes on.
        log_printf("dialog layer: the dialog style was refused (%s)", error ? error->message : "?");
        g_clear_error(&error);
    }
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // The screen holds its own reference to the provider, so ours can go.
    g_object_unref(css);
    started_ = true;
    return true;
}

// A null handle is a quiet miss, an unknown one is logged. Code that expects misses asks nodes_
// directly to keep the log free of them. The pointer is good until destroy_dialog erases the node,
// so code that calls the program in between must look it up again.
GTK_NODE* GTK_DIALOG_LAYER::find(HWND hwnd)
{
    if (!hwnd) {
        return nullptr;
    }
    auto it = nodes_.find(hwnd);
    if (it == nodes_.end()) {
        log_printf("dialog layer: handle %p is no dialog or control of it", static_cast<void*>(hwnd));
        return nullptr;
    }
    return it->second.get();
}

// A known handle of another kind gives null as well, so callers need just one test before casting
// the widget.
GTK_NODE* GTK_DIALOG_LAYER::find_kind(HWND hwnd, DIALOG_CONTROL_KIND kind)
{
    GTK_NODE* n = find(hwnd);
    return n && n->is(kind) ? n : nullptr;
}

// Nothing of the node is read after the call, since the procedure may destroy the dialog. The
// procedure's result is dropped.
void GTK_DIALOG_LAYER::send(GTK_NODE* dialog, UINT msg, WPARAM wparam, LPARAM lparam)
{
    if (dialog && dialog->proc) {
        WNDPROC proc = dialog->proc;
        proc(dialog->handle, msg, wparam, lparam);
    }
}

// Packs WM_COMMAND as Windows does: the id in the low word, the code in the high word, the
// control's handle in lparam. The item must be a control, because a dialog's node has no template
// entry.
void GTK_DIALOG_LAYER::notify(GTK_NODE* item, WORD code)
{
    send(item->dialog, WM_COMMAND, MAKEWPARAM(item->control->id, code), reinterpret_cast<LPARAM>(item->handle));
}

// A dialog's node names itself as its dialog, so n->dialog can be followed from any node without a
// test.
GTK_NODE* GTK_DIALOG_LAYER::add_node(GTK_NODE* dialog, const DIALOG_CONTROL* control)
{
    auto node = std::make_unique<GTK_NODE>();
    GTK_NODE* n = node.get();
    n->layer = this;
    // The handle is a running number and not an address: it must not be dereferenced, and a number
    // handed out earlier does not come back for a newer node.
    n->handle = reinterpret_cast<HWND>(next_handle_++);
    n->dialog = dialog ? dialog : n;
    n->control = control;
    // The map owns the node through a unique_ptr, so the raw pointers held by signals and item
    // lists stay valid as the map grows.
    nodes_[n->handle] = std::move(node);
    return n;
}

// Builds the widget for the node's kind and connects its signal with the node as data, which is
// how destroy_dialog finds the handlers again. The widget comes back with a floating reference
// that gtk_fixed_put takes over.
GtkWidget* GTK_DIALOG_LAYER::make_widget(GTK_NODE* n)
{
    const char* text = n->control->text ? n->control->text : "";
    GtkWidget* w = nullptr;
    switch (n->control->kind) {
    case DIALOG_CONTROL_KIND::LABEL:
        w = gtk_label_new(text);
        gtk_label_set_xalign(GTK_LABEL(w), 0.0f);
        gtk_label_set_yalign(GTK_LABEL(w), 0.0f);
        break;
    case DIALOG_CONTROL_KIND::GROUP_BOX:
        w = gtk_frame_new(text);
        break;
    case DIALOG_CONTROL_KIND::COMBO_BOX:
        w = gtk_combo_box_text_new();
        n->handler = g_signal_connect(w, "changed", G_CALLBACK(on_changed), n);
        break;
    case DIALOG_CONTROL_KIND::CHECK_BOX:
        w = gtk_check_button_new_with_label(text);
        n->handler = g_signal_connect(w, "clicked", G_CALLBACK(on_clicked), n);
        break;
    case DIALOG_CONTROL_KIND::PUSH_BUTTON:
        w = gtk_button_new_with_label(text);
        n->handler = g_signal_connect(w, "clicked", G_CALLBACK(on_clicked), n);
        break;
    case DIALOG_CONTROL_KIND::PICTURE_FRAME:
        w = gtk_drawing_area_new();
        g_signal_connect(w, "draw", G_CALLBACK(on_draw), n);
        break;
    }
    return w;
}

// Builds the window and its controls, then lets the program fill them in WM_INITDIALOG. The window
// itself is still hidden at that point; show, set_focus or set_window_pos with SWP_SHOWWINDOW
// brings it up.
HWND GTK_DIALOG_LAYER::create_dialog(const DIALOG_TEMPLATE* tpl, HWND owner, WNDPROC proc, LPARAM param)
{
    if (!start_gtk()) {
        return nullptr;
    }
    if (!tpl) {
        last_error_ = "the dialog has no template";
        return nullptr;
    }
    GTK_NODE* d = add_node(nullptr, nullptr);
    d->proc = proc;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    d->widget = window;
    gtk_window_set_title(GTK_WINDOW(window), tpl->title ? tpl->title : "");
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_NONE);
    // Asks nodes_ first, because an owner that is no dialog of this layer is acceptable and should
    // not be logged.
    GTK_NODE* o = nodes_.count(owner) ? find(owner) : nullptr;
    if (o && o->is_dialog()) {
        gtk_window_set_transient_for(GTK_WINDOW(window), GTK_WINDOW(o->widget));
    }
    // The rectangle starts at 0,0, so its right and bottom are the width and height in pixels.
    RECT client = dialog_units_to_pixels(0, 0, tpl->width, tpl->height);
    d->fixed = gtk_fixed_new();
    gtk_widget_set_size_request(d->fixed, client.right, client.bottom);
    gtk_container_add(GTK_CONTAINER(window), d->fixed);
    g_signal_connect(window, "key-press-event", G_CALLBACK(on_key), d);
    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), d);
    g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), d);

    for (int i = 0; i < tpl->control_count; ++i) {
        // The node keeps a pointer into the template, so the template's controls must outlive the
        // dialog.
        GTK_NODE* n = add_node(d, &tpl->controls[i]);
        n->widget = make_widget(n);
        // Kept as the control's position until GTK has laid it out; item_rect falls back on it.
        n->placed = control_rect_pixels(tpl->controls[i]);
        gtk_widget_set_size_request(n->widget, n->placed.right - n->placed.left, n->placed.bottom - n->placed.top);
        gtk_fixed_put(GTK_FIXED(d->fixed), n->widget, n->placed.left, n->placed.top);
        // The items stay in template order, which get_item and get_layout rely on.
        d->items.push_back(n);
    }
    gtk_widget_show_all(d->fixed);

    // Kept apart because the program may destroy the dialog during WM_INITDIALOG; the caller then
    // gets null and not a dead handle.
    HWND handle = d->handle;
    HWND first = d->items.empty() ? nullptr : d->items.front()->handle;
    send(d, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
    return nodes_.count(handle) ? handle : nullptr;
}

// The order matters: handlers off, widgets destroyed, control nodes erased, dialog node last. The
// item list lives in the dialog's node, so erasing that first would pull the list from under the
// loop.
void GTK_DIALOG_LAYER::destroy_dialog(HWND hwnd)
{
    GTK_NODE* d = find(hwnd);
    if (!d || !d->is_dialog()) {
        return;
    }
    // No handler may reach the nodes while GTK takes the widgets down.
    for (GTK_NODE* n : d->items) {
        g_signal_handlers_disconnect_matched(n->widget, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, n);
    }
    g_signal_handlers_disconnect_matched(d->widget, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, d);
    gtk_widget_destroy(d->widget);
    for (GTK_NODE* n : d->items) {
        nodes_.erase(n->handle);
    }
    nodes_.erase(hwnd);
    // Lets the window leave the screen now, without waiting for the next pump.
    flush();
}

// Handles what is already waiting and does not block. Handlers of other dialogs can run in here.
void GTK_DIALOG_LAYER::flush()
{
    while (gtk_events_pending()) {
        gtk_main_iteration_do(FALSE);
    }
}

HWND GTK_DIALOG_LAYER::get_item(HWND dialog, int id)
{
    GTK_NODE* d = find(dialog);
    if (!d || !d->is_dialog() || id < 0) {
        return nullptr;
    }
    // With a duplicate id the first control in template order wins.
    for (GTK_NODE* n : d->items) {
        if (n->control->id == id) {
            return n->handle;
        }
    }
    return nullptr;
}

// Looks in nodes_ directly, so a foreign handle is a plain no and is not logged. A dialog owns
// itself.
bool GTK_DIALOG_LAYER::owns(HWND dialog, HWND hwnd)
{
    auto it = nodes_.find(hwnd);
    return it != nodes_.end() && it->second->dialog->handle == dialog;
}

void GTK_DIALOG_LAYER::set_user_data(HWND hwnd, intptr_t data)
{
    if (GTK_NODE* n = find(hwnd)) {
        n->user_data = data;
    }
}

// An unknown handle gives 0, the same as a node whose data is 0.
intptr_t GTK_DIALOG_LAYER::get_user_data(HWND hwnd)
{
    GTK_NODE* n = find(hwnd);
    return n ? n->user_data : 0;
}

// The result says whether the handle was known, not whether the widget was visible before.
bool GTK_DIALOG_LAYER::show(HWND hwnd, bool visible)
{
    GTK_NODE* n = find(hwnd);
    if (!n) {
        return false;
    }
    gtk_widget_set_visible(n->widget, visible);
    return true;
}

// A control in a hidden dialog counts as hidden even when its own flag is set.
bool GTK_DIALOG_LAYER::is_visible(HWND hwnd)
{
    GTK_NODE* n = find(hwnd);
    return n && gtk_widget_get_visible(n->widget) && gtk_widget_get_visible(n->dialog->widget);
}

bool GTK_DIALOG_LAYER::enable(HWND hwnd, bool enabled)
{
    GTK_NODE* n = find(hwnd);
    if (!n) {
        return false;
    }
    gtk_widget_set_sensitive(n->widget, enabled);
    return true;
}

// Reads the widget's own flag, leaving its parents out; the drive calls use
// gtk_widget_is_sensitive, which counts them.
bool GTK_DIALOG_LAYER::is_enabled(HWND hwnd)
{
    GTK_NODE* n = find(hwnd);
    return n && gtk_widget_get_sensitive(n->widget);
}

bool GTK_DIALOG_LAYER::set_text(HWND hwnd, const char* text)
{
    GTK_NODE* n = find(hwnd);
    const char* t = text ? text : "";
    if (!n) {
        return false;
    }
    if (n->is_dialog()) {
        gtk_window_set_title(GTK_WINDOW(n->widget), t);
        return true;
    }
    switch (n->control->kind) {
    case DIALOG_CONTROL_KIND::LABEL: gtk_label_set_text(GTK_LABEL(n->widget), t); return true;
    case DIALOG_CONTROL_KIND::GROUP_BOX: gtk_frame_set_label(GTK_FRAME(n->widget), t); return true;
    case DIALOG_CONTROL_KIND::CHECK_BOX:
    case DIALOG_CONTROL_KIND::PUSH_BUTTON: gtk_button_set_label(GTK_BUTTON(n->widget), t); return true;
    default: return false;  // a drop-down list shows its selection, a frame its picture
    }
}

bool GTK_DIALOG_LAYER::set_focus(HWND hwnd)
{
    GTK_NODE* n = find(hwnd);
    if (!n) {
        return false;
    }
    if (n->is_dialog()) {
        // Presenting raises the window, and shows it first if it is hidden.
        gtk_window_present(GTK_WINDOW(n->widget));
    } else {
        gtk_widget_grab_focus(n->widget);
    }
    return true;
}

HWND GTK_DIALOG_LAYER::get_focus(HWND dialog)
{
    GTK_NODE* d = find(dialog);
    if (!d) {
        return nullptr;
    }
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(d->dialog->widget));
    for (GTK_NODE* n : d->dialog->items) {
        // The focus may sit on a widget inside the control, such as the button within a combo box,
        // so descendants count as the control.
        if (focus && (focus == n->widget || gtk_widget_is_ancestor(focus, n->widget))) {
            return n->handle;
        }
    }
    return nullptr;
}

// GTK's allocation is the real position once there is one. A widget not yet laid out reports 1 x
// 1, and then the placed rectangle answers.
RECT GTK_DIALOG_LAYER::item_rect(GTK_NODE* n)
{
    if (gtk_widget_get_realized(n->widget)) {
        GtkAllocation a;
        gtk_widget_get_allocation(n->widget, &a);
        if (a.width > 1 || a.height > 1) {
            return RECT{a.x, a.y, a.x + a.width, a.y + a.height};
        }
    }
    return n->placed;
}

// Before the window is mapped there is no screen position to ask for, so the one last given to
// set_window_pos stands in.
POINT GTK_DIALOG_LAYER::client_origin(GTK_NODE* d)
{
    GdkWindow* gw = gtk_widget_get_window(d->widget);
    if (gw && gtk_widget_get_mapped(d->widget)) {
        int x = 0, y = 0;
        gdk_window_get_origin(gw, &x, &y);
        return POINT{x, y};
    }
    return POINT{d->placed.left, d->placed.top};
}

bool GTK_DIALOG_LAYER::get_client_rect(HWND hwnd, RECT* out)
{
    GTK_NODE* n = find(hwnd);
    if (!n) {
        return DIALOG_BACKEND::get_client_rect(hwnd, out);
    }
    if (n->is_dialog()) {
        GtkRequisition natural;
        gtk_widget_get_preferred_size(n->widget, nullptr, &natural);
        // Until the window is realized, its natural size is the best answer, so the program can
        // centre a dialog before showing it.
        int w = gtk_widget_get_realized(n->widget) ? gtk_widget_get_allocated_width(n->widget) : natural.width;
        int h = gtk_widget_get_realized(n->widget) ? gtk_widget_get_allocated_height(n->widget) : natural.height;
        *out = RECT{0, 0, w, h};
        return true;
    }
    RECT r = item_rect(n);
    *out = RECT{0, 0, r.right - r.left, r.bottom - r.top};
    return true;
}

bool GTK_DIALOG_LAYER::get_window_rect(HWND hwnd, RECT* out)
{
    GTK_NODE* n = find(hwnd);
    if (!n) {
        return DIALOG_BACKEND::get_window_rect(hwnd, out);
    }
    if (n->is_dialog()) {
        GdkWindow* gw = gtk_widget_get_window(n->widget);
        if (gw && gtk_widget_get_mapped(n->widget)) {
            GdkRectangle frame;
            // The frame extents take in the title bar and borders; the answer for an unmapped
            // window below has just the client size.
            gdk_window_get_frame_extents(gw, &frame);
            *out = RECT{frame.x, frame.y, frame.x + frame.width, frame.y + frame.height};
            return true;
        }
        RECT client;
        get_client_rect(hwnd, &client);
        *out = RECT{n->placed.left, n->placed.top, n->placed.left + client.right, n->placed.top + client.bottom};
        return true;
    }
    POINT o = client_origin(n->dialog);
    RECT r = item_rect(n);
    *out = RECT{o.x + r.left, o.y + r.top, o.x + r.right, o.y + r.bottom};
    return true;
}

// Adds the offset in place. With the client origin at 100,50 and a control at 10,20, the point 3,4
// becomes 113,74.
bool GTK_DIALOG_LAYER::client_to_screen(HWND hwnd, POINT* p)
{
    GTK_NODE* n = find(hwnd);
    if (!n || !p) {
        return false;
    }
    POINT o = client_origin(n->dialog);
    RECT r = n->is_dialog() ? RECT{0, 0, 0, 0} : item_rect(n);
    p->x += o.x + r.left;
    p->y += o.y + r.top;
    return true;
}

bool GTK_DIALOG_LAYER::set_window_pos(HWND hwnd, int x, int y, int w, int h, UINT flags)
{
    GTK_NODE* n = find(hwnd);
    if (!n) {
        return false;
    }
    if (n->is_dialog()) {
        // A dialog keeps the size of its template.
        if (!(flags & SWP_NOMOVE)) {
            // The rectangle has no size because just its left and top are read for a dialog.
            n->placed = RECT{x, y, x, y};
            gtk_window_move(GTK_WINDOW(n->widget), x, y);
        }
    } else {
        // The current rectangle fills in whatever the flags hold fixed. An item at 10,20 to 60,40
        // moved to 0,0 with SWP_NOSIZE keeps 50 x 20 and ends at 0,0 to 50,20.
        RECT r = item_rect(n);
        if (flags & SWP_NOMOVE) {
            x = r.left;
            y = r.top;
        }
        if (flags & SWP_NOSIZE) {
            w = r.right - r.left;
            h = r.bottom - r.top;
        }
        n->placed = RECT{x, y, x + w, y + h};
        gtk_widget_set_size_request(n->widget, w, h);
        gtk_fixed_move(GTK_FIXED(n->dialog->fixed), n->widget, x, y);
    }
    if (flags & SWP_SHOWWINDOW) {
        gtk_widget_show(n->widget);
    }
    return true;
}

bool GTK_DIALOG_LAYER::get_desktop_rect(RECT* out)
{
    // GDK has no display to ask before GTK has started, so the base class answers then.
    GdkDisplay* display = started_ ? gdk_display_get_default() : nullptr;
    GdkMonitor* monitor = display ? gdk_display_get_primary_monitor(display) : nullptr;
    // A desktop may name no primary monitor; the first one is taken instead.
    if (display && !monitor) {
        monitor = gdk_display_get_monitor(display, 0);
    }
    if (!monitor) {
        return DIALOG_BACKEND::get_desktop_rect(out);
    }
    GdkRectangle g;
    gdk_monitor_get_geometry(monitor, &g);
    *out = RECT{g.x, g.y, g.x + g.width, g.y + g.height};
    return true;
}

// Runs one turn of the main loop, sleeping until something happens when `wait` is set. False
// before the start tells the caller that there is no loop to wait on.
bool GTK_DIALOG_LAYER::pump(bool wait)
{
    if (!started_) {
        return false;
    }
    gtk_main_iteration_do(wait ? TRUE : FALSE);
    return true;
}

// The handle is not checked here, because nodes_ belongs to the GTK thread; deliver_posted looks
// it up there. True means queued, not delivered.
bool GTK_DIALOG_LAYER::post_command(HWND dialog, WPARAM wparam, LPARAM lparam)
{
    // g_idle_add is the one GLib call meant for any thread; it wakes the loop.
    g_idle_add_full(G_PRIORITY_DEFAULT, deliver_posted, new POSTED_COMMAND{this, dialog, wparam, lparam},
                    free_posted);
    return true;
}

}  // namespace platform
