/*
 * Keeps dialogs and controls as NODE records in one map keyed by handle, and replaces message
 * traffic with direct calls to a dialog's procedure. create_dialog builds the records and sends
 * WM_INITDIALOG before it returns. After that the setters change records silently, apart from
 * WM_MOVE for a moved dialog, while the drive_ methods play the user, whose choices and clicks
 * arrive as WM_COMMAND. pump hands out posted commands first and queued steps after them. A
 * procedure may destroy its own dialog while it handles a message, so look the handle up again
 * after send or notify instead of reusing a NODE pointer.
 */
#include "platform/dialog_fake.h"

#include <algorithm>
#include <cstring>

namespace platform {

// One record serves dialogs and controls alike, and a null control is what tells them apart.
// Fields that do not suit the kind just keep their defaults.
struct DIALOG_FAKE::NODE {
    HWND handle = nullptr;
    NODE* dialog = nullptr;  // itself for a dialog
    const DIALOG_TEMPLATE* tpl = nullptr;
    const DIALOG_CONTROL* control = nullptr;  // null for a dialog
    // Set for dialogs only; what happens to a control is reported to its dialog's procedure.
    WNDPROC proc = nullptr;
    intptr_t user_data = 0;
    std::string text;
    RECT rect = {0, 0, 0, 0};  // a dialog on the screen, a control in its dialog's client area
    bool visible = false;
    bool enabled = true;
    std::vector<std::string> entries;
    int sel = CB_ERR;
    int check = BST_UNCHECKED;
    bool pushed = false;
    // Kept on the dialog's node and null while no control has the focus.
    HWND focus = nullptr;
    std::vector<HWND> items;  // a dialog's controls in template order

    bool is_dialog() const { return control == nullptr; }
    bool is(DIALOG_CONTROL_KIND k) const { return control && control->kind == k; }
};

// Defaulted here and not in the header, because destroying the unique_ptr entries of nodes_ needs
// the complete NODE type.
DIALOG_FAKE::DIALOG_FAKE() = default;
DIALOG_FAKE::~DIALOG_FAKE() = default;

// Null for a handle that was destroyed or never given out. The pointer survives later insertions,
// as the map owns each node through a unique_ptr, and dies when the node is erased.
DIALOG_FAKE::NODE* DIALOG_FAKE::find(HWND hwnd)
{
    auto it = nodes_.find(hwnd);
    return it == nodes_.end() ? nullptr : it->second.get();
}

DIALOG_FAKE::NODE* DIALOG_FAKE::find_kind(HWND hwnd, DIALOG_CONTROL_KIND kind)
{
    NODE* n = find(hwnd);
    return n && n->is(kind) ? n : nullptr;
}

// Runs the procedure synchronously. A null dialog is dropped quietly, which lets pump pass on the
// result of find unchecked.
void DIALOG_FAKE::send(NODE* dialog, UINT msg, WPARAM wparam, LPARAM lparam)
{
    if (dialog && dialog->proc) {
        WNDPROC proc = dialog->proc;
        proc(dialog->handle, msg, wparam, lparam);
    }
}

// Packs the control's id in the low word and the code in the high word, as WM_COMMAND expects. The
// item may be gone on return, so callers do this last.
void DIALOG_FAKE::notify(NODE* item, WORD code)
{
    send(item->dialog, WM_COMMAND, MAKEWPARAM(item->control->id, code), reinterpret_cast<LPARAM>(item->handle));
}

void DIALOG_FAKE::fail_next_create(const char* reason) { fail_reason_ = reason ? reason : ""; }

HWND DIALOG_FAKE::create_dialog(const DIALOG_TEMPLATE* tpl, HWND owner, WNDPROC proc, LPARAM param)
{
    // The reason is cleared as it is used, so one request spoils one create and the next works
    // again.
    if (!fail_reason_.empty()) {
        last_error_ = fail_reason_;
        fail_reason_.clear();
        return nullptr;
    }
    if (!tpl) {
        last_error_ = "no dialog template";
        return nullptr;
    }
    auto dialog = std::make_unique<NODE>();
    NODE* d = dialog.get();
    // Handles come from a counter that only goes up and is shared with the bitmaps, so a stale
    // handle never names a newer object. A first dialog with two controls takes 0x10000, and its
    // controls 0x10001 and 0x10002.
    d->handle = reinterpret_cast<HWND>(next_handle_++);
    d->dialog = d;
    d->tpl = tpl;
    d->proc = proc;
    d->text = tpl->title ? tpl->title : "";
    RECT size = dialog_units_to_pixels(0, 0, tpl->width, tpl->height);
    d->rect = size;
    // Only ownership moves into the map; d still points at the same node.
    nodes_[d->handle] = std::move(dialog);
    for (int i = 0; i < tpl->control_count; ++i) {
        auto item = std::make_unique<NODE>();
        item->handle = reinterpret_cast<HWND>(next_handle_++);
        item->dialog = d;
        item->tpl = tpl;
        item->control = &tpl->controls[i];
        item->text = item->control->text ? item->control->text : "";
        item->rect = control_rect_pixels(*item->control);
        // Controls start visible but the dialog does not, so is_visible answers false for them
        // until the dialog is shown.
        item->visible = true;
        d->items.push_back(item->handle);
        nodes_[item->handle] = std::move(item);
    }
    (void)owner;
    HWND first = d->items.empty() ? nullptr : d->items.front();
    // Copied before the message goes out, since the procedure may destroy the dialog in
    // WM_INITDIALOG and leave d dangling.
    HWND handle = d->handle;
    send(d, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
    // Looked up again, so a dialog that closed itself during WM_INITDIALOG comes back as null.
    return find(handle) ? handle : nullptr;
}

// Ignores unknown handles and handles of controls, and sends no message to the procedure.
void DIALOG_FAKE::destroy_dialog(HWND hwnd)
{
    NODE* d = find(hwnd);
    if (!d || !d->is_dialog()) {
        return;
    }
    // The controls go first, because the list of their handles lives in the dialog's own node.
    for (HWND item : d->items) {
        nodes_.erase(item);
    }
    nodes_.erase(hwnd);
}

// Returns the first match in template order when ids repeat. Controls with a negative id cannot be
// fetched this way.
HWND DIALOG_FAKE::get_item(HWND dialog, int id)
{
    NODE* d = find(dialog);
    if (!d || !d->is_dialog() || id < 0) {
        return nullptr;
    }
    for (HWND item : d->items) {
        if (find(item)->control->id == id) {
            return item;
        }
    }
    return nullptr;
}

// A dialog counts as owning itself, as its node's dialog pointer leads back to it.
bool DIALOG_FAKE::owns(HWND dialog, HWND hwnd)
{
    NODE* n = find(hwnd);
    return n && n->dialog && n->dialog->handle == dialog;
}

void DIALOG_FAKE::set_user_data(HWND hwnd, intptr_t data)
{
    if (NODE* n = find(hwnd)) {
        n->user_data = data;
    }
}

intptr_t DIALOG_FAKE::get_user_data(HWND hwnd)
{
    NODE* n = find(hwnd);
    return n ? n->user_data : 0;
}

bool DIALOG_FAKE::show(HWND hwnd, bool visible)
{
    NODE* n = find(hwnd);
    if (n) {
        n->visible = visible;
    }
    return n != nullptr;
}

// A control shows only if its own flag and its dialog's are both set; for a dialog the two are the
// same flag.
bool DIALOG_FAKE::is_visible(HWND hwnd)
{
    NODE* n = find(hwnd);
    return n && n->visible && n->dialog->visible;
}

bool DIALOG_FAKE::enable(HWND hwnd, bool enabled)
{
    NODE* n = find(hwnd);
    if (n) {
        n->enabled = enabled;
    }
    return n != nullptr;
}

bool DIALOG_FAKE::is_enabled(HWND hwnd)
{
    NODE* n = find(hwnd);
    return n && n->enabled;
}

bool DIALOG_FAKE::set_text(HWND hwnd, const char* text)
{
    NODE* n = find(hwnd);
    if (n) {
        n->text = text ? text : "";
    }
    return n != nullptr;
}

bool DIALOG_FAKE::set_focus(HWND hwnd)
{
    NODE* n = find(hwnd);
    if (n) {
        // Giving the focus to the dialog itself means that no control has it.
        n->dialog->focus = n->is_dialog() ? nullptr : hwnd;
    }
    return n != nullptr;
}

// Also works with a control's handle, through the pointer to its dialog.
HWND DIALOG_FAKE::get_focus(HWND dialog)
{
    NODE* d = find(dialog);
    return d ? d->dialog->focus : nullptr;
}

// Dialogs have no border or caption here, so the client area is as large as the window rectangle.
bool DIALOG_FAKE::get_client_rect(HWND hwnd, RECT* out)
{
    NODE* n = find(hwnd);
    if (!n) {
        return DIALOG_BACKEND::get_client_rect(hwnd, out);
    }
    *out = RECT{0, 0, n->rect.right - n->rect.left, n->rect.bottom - n->rect.top};
    return true;
}

bool DIALOG_FAKE::get_window_rect(HWND hwnd, RECT* out)
{
    NODE* n = find(hwnd);
    if (!n) {
        return DIALOG_BACKEND::get_window_rect(hwnd, out);
    }
    *out = n->rect;
    // A control's rectangle is relative to its dialog and must be shifted: a control at 10, 20 in
    // a dialog at 100, 50 is at 110, 70 on the screen.
    if (!n->is_dialog()) {
        const RECT& d = n->dialog->rect;
        *out = RECT{d.left + n->rect.left, d.top + n->rect.top, d.left + n->rect.right, d.top + n->rect.bottom};
    }
    return true;
}

bool DIALOG_FAKE::client_to_screen(HWND hwnd, POINT* p)
{
    RECT r;
    // The handle is checked first because get_window_rect passes unknown handles to the base
    // class, whose answer must not count here.
    if (!find(hwnd) || !get_window_rect(hwnd, &r)) {
        return false;
    }
    p->x += r.left;
    p->y += r.top;
    return true;
}

// Takes x and y as the node stores them: on the screen for a dialog, in the dialog's client area
// for a control. A negative size becomes zero.
bool DIALOG_FAKE::set_window_pos(HWND hwnd, int x, int y, int w, int h, UINT flags)
{
    NODE* n = find(hwnd);
    if (!n) {
        return false;
    }
    RECT& r = n->rect;
    // A copy, as r refers to the node's rectangle and is overwritten before the move test below.
    RECT old = r;
    if (flags & SWP_NOSIZE) {
        w = r.right - r.left;
        h = r.bottom - r.top;
    }
    if (flags & SWP_NOMOVE) {
        x = r.left;
        y = r.top;
    }
    r = RECT{x, y, x + std::max(w, 0), y + std::max(h, 0)};
    if (flags & SWP_SHOWWINDOW) {
        n->visible = true;
    }
    // Sent only when the corner really changed, so a procedure that sets the same position again
    // from WM_MOVE does not recurse. The node is not touched after this.
    if (n->is_dialog() && (old.left != r.left || old.top != r.top)) {
        send(n, WM_MOVE, 0, MAKELPARAM(r.left, r.top));
    }
    return true;
}

bool DIALOG_FAKE::get_desktop_rect(RECT* out)
{
    *out = desktop_;
    return true;
}

// Appends without sorting, leaves the selection alone and returns the new entry's index.
int DIALOG_FAKE::combo_add(HWND combo, const char* text)
{
    NODE* n = find_kind(combo, DIALOG_CONTROL_KIND::COMBO_BOX);
    if (!n || !text) {
        return CB_ERR;
    }
    n->entries.emplace_back(text);
    return static_cast<int>(n->entries.size()) - 1;
}

int DIALOG_FAKE::combo_delete(HWND combo, int index)
{
    NODE* n = find_kind(combo, DIALOG_CONTROL_KIND::COMBO_BOX);
    if (!n || index < 0 || index >= static_cast<int>(n->entries.size())) {
        return CB_ERR;
    }
    n->entries.erase(n->entries.begin() + index);
    // Keeps the selection on the same entry: with 3 selected, deleting 1 makes it 2, while
    // deleting 3 leaves nothing selected. The result is the number of entries left.
    if (n->sel == index) {
        n->sel = CB_ERR;
    } else if (n->sel > index) {
        --n->sel;
    }
    return static_cast<int>(n->entries.size());
}

void DIALOG_FAKE::combo_reset(HWND combo)
{
    if (NODE* n = find_kind(combo, DIALOG_CONTROL_KIND::COMBO_BOX)) {
        n->entries.clear();
        n->sel = CB_ERR;
    }
}

int DIALOG_FAKE::combo_count(HWND combo)
{
    NODE* n = find_kind(combo, DIALOG_CONTROL_KIND::COMBO_BOX);
    return n ? static_cast<int>(n->entries.size()) : CB_ERR;
}

int DIALOG_FAKE::combo_get_sel(HWND combo)
{
    NODE* n = find_kind(combo, DIALOG_CONTROL_KIND::COMBO_BOX);
    return n ? n->sel : CB_ERR;
}

// An index of -1 clears the selection and succeeds; an index out of range clears it too but
// reports failure. Neither notifies the dialog, unlike drive_choose.
bool DIALOG_FAKE::combo_set_sel(HWND combo, int index)
{
    NODE* n = find_kind(combo, DIALOG_CONTROL_KIND::COMBO_BOX);
    if (!n || index < -1 || index >= static_cast<int>(n->entries.size())) {
        if (n) {
            n->sel = CB_ERR;
        }
        return false;
    }
    n->sel = index;
    return true;
}

int DIALOG_FAKE::combo_find_exact(HWND combo, const char* text)
{
    NODE* n = find_kind(combo, DIALOG_CONTROL_KIND::COMBO_BOX);
    if (!n) {
        return CB_ERR;
    }
    for (size_t i = 0; i < n->entries.size(); ++i) {
        if (dialog_text_equal(n->entries[i].c_str(), text)) {
            return static_cast<int>(i);
        }
    }
    return CB_ERR;
}

int DIALOG_FAKE::combo_get_text(HWND combo, int index, char* out, int size)
{
    NODE* n = find_kind(combo, DIALOG_CONTROL_KIND::COMBO_BOX);
    if (!n || index < 0 || index >= static_cast<int>(n->entries.size()) || !out || size <= 0) {
        return DIALOG_BACKEND::combo_get_text(combo, index, out, size);
    }
    return copy_dialog_text(n->entries[static_cast<size_t>(index)].c_str(), out, size);
}

int DIALOG_FAKE::get_check(HWND box)
{
    NODE* n = find_kind(box, DIALOG_CONTROL_KIND::CHECK_BOX);
    return n ? n->check : BST_UNCHECKED;
}

bool DIALOG_FAKE::set_check(HWND box, int state)
{
    NODE* n = find_kind(box, DIALOG_CONTROL_KIND::CHECK_BOX);
    if (n) {
        // Any nonzero state is stored as BST_CHECKED.
        n->check = state ? BST_CHECKED : BST_UNCHECKED;
    }
    return n != nullptr;
}

int DIALOG_FAKE::get_button_state(HWND button)
{
    NODE* n = find(button);
    if (!n || n->is_dialog()) {
        return 0;
    }
    // Joins the pushed bit with the check state, so a checked box held down reports both.
    return (n->pushed ? BST_PUSHED : 0) | (n->is(DIALOG_CONTROL_KIND::CHECK_BOX) ? n->check : 0);
}

bool DIALOG_FAKE::set_button_state(HWND button, bool pushed)
{
    NODE* n = find(button);
    if (n) {
        n->pushed = pushed;
    }
    return n != nullptr;
}

// Stores nothing; it only answers whether a push button and a live bitmap were given.
bool DIALOG_FAKE::set_button_image(HWND button, HBITMAP bitmap)
{
    return find_kind(button, DIALOG_CONTROL_KIND::PUSH_BUTTON) && bitmaps_.count(bitmap);
}

HBITMAP DIALOG_FAKE::create_bitmap(const IMAGE& image)
{
    if (image.width <= 0 || image.height <= 0) {
        return nullptr;
    }
    auto h = reinterpret_cast<HBITMAP>(next_handle_++);
    // Only the size is kept, not the pixels. The entry also marks the bitmap as live until
    // delete_bitmap.
    bitmaps_[h] = {image.width, image.height};
    return h;
}

void DIALOG_FAKE::delete_bitmap(HBITMAP bitmap) { bitmaps_.erase(bitmap); }

bool DIALOG_FAKE::get_bitmap_size(HBITMAP bitmap, int* w, int* h)
{
    auto it = bitmaps_.find(bitmap);
    if (it == bitmaps_.end()) {
        return DIALOG_BACKEND::get_bitmap_size(bitmap, w, h);
    }
    *w = it->second.first;
    *h = it->second.second;
    return true;
}

bool DIALOG_FAKE::stretch_bitmap(HWND item, HBITMAP bitmap, const RECT* src, const RECT* dst)
{
    auto it = bitmaps_.find(bitmap);
    if (!find(item) || it == bitmaps_.end() || !src || !dst) {
        return false;
    }
    // Draws nothing but records the request. The bitmap's size is copied, so the record stays
    // valid after the bitmap is deleted.
    stretches_.push_back({item, it->second.first, it->second.second, *src, *dst, painting_ != nullptr});
    return true;
}

void DIALOG_FAKE::set_program_icon(const IMAGE& icon) { icon_ = icon; }

// Handles at most one piece of work per call. A posted command whose dialog has died is still used
// up and counts as work.
bool DIALOG_FAKE::pump(bool wait)
{
    POSTED p = {};
    bool have_posted = false;
    {
        // The lock covers only the queue and is released before the procedure runs, because a
        // handler that calls post_command would otherwise lock the same mutex twice.
        std::lock_guard<std::mutex> lock(posted_mutex_);
        if (!posted_.empty()) {
            p = posted_.front();
            posted_.pop_front();
            have_posted = true;
        }
    }
    if (have_posted) {
        send(find(p.dialog), WM_COMMAND, p.wparam, p.lparam);
        return true;
    }
    if (!steps_.empty()) {
        // Taken off the queue before it runs, so a step that opens a dialog with its own pump loop
        // goes on with the next step and does not run itself again.
        std::function<void()> step = std::move(steps_.front());
        steps_.pop_front();
        step();
        return true;
    }
    return !wait;
}

bool DIALOG_FAKE::post_command(HWND dialog, WPARAM wparam, LPARAM lparam)
{
    // Guards posted_ against pump, as other threads may post. The handle is not checked here but
    // when pump delivers the command.
    std::lock_guard<std::mutex> lock(posted_mutex_);
    posted_.push_back({dialog, wparam, lparam});
    return true;
}

bool DIALOG_FAKE::drive_choose(HWND combo, int index)
{
    NODE* n = find_kind(combo, DIALOG_CONTROL_KIND::COMBO_BOX);
    if (!n || !n->enabled || index < 0 || index >= static_cast<int>(n->entries.size())) {
        return false;
    }
    // Choosing the entry already selected succeeds without a notification.
    if (n->sel != index) {
        n->sel = index;
        notify(n, CBN_SELCHANGE);
    }
    return true;
}

bool DIALOG_FAKE::drive_click(HWND item)
{
    NODE* n = find(item);
    if (!n || !n->enabled || !(n->is(DIALOG_CONTROL_KIND::CHECK_BOX) || n->is(DIALOG_CONTROL_KIND::PUSH_BUTTON))) {
        return false;
    }
    n->dialog->focus = item;
    if (n->is(DIALOG_CONTROL_KIND::CHECK_BOX)) {
        // Toggled before the notification, so the handler reads the new state.
        n->check = n->check ? BST_UNCHECKED : BST_CHECKED;
    }
    notify(n, BN_CLICKED);
    return true;
}

bool DIALOG_FAKE::drive_key(HWND dialog, int vk)
{
    NODE* d = find(dialog);
    if (!d || !d->is_dialog()) {
        return false;
    }
    // Null when no control has the focus, which the Enter and Space cases test before use.
    NODE* focus = find(d->focus);
    switch (vk) {
    case VK_ESCAPE:
        send(d, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return true;
    case VK_RETURN:
        return focus && focus->is(DIALOG_CONTROL_KIND::PUSH_BUTTON) && drive_click(focus->handle);
    case VK_SPACE:
        return focus && drive_click(focus->handle);
    case VK_TAB: {
        auto at = std::find(d->items.begin(), d->items.end(), d->focus);
        // The search begins after the focused control, or at the first one if nothing has the
        // focus. With three controls and the focus on the last, start is 3 and wraps to 0; the
        // focused control itself is tried last.
        size_t start = at == d->items.end() ? 0 : static_cast<size_t>(at - d->items.begin()) + 1;
        for (size_t k = 0; k < d->items.size(); ++k) {
            NODE* n = find(d->items[(start + k) % d->items.size()]);
            // Tab passes over disabled controls, controls with a negative id and picture frames.
            if (n->enabled && n->control->id >= 0 && !n->is(DIALOG_CONTROL_KIND::PICTURE_FRAME)) {
                d->focus = n->handle;
                return true;
            }
        }
        return false;
    }
    default:
        return false;
    }
}

// Sends the same IDCANCEL command as Escape and leaves it to the procedure to destroy the dialog.
bool DIALOG_FAKE::drive_close(HWND dialog)
{
    NODE* d = find(dialog);
    if (!d || !d->is_dialog()) {
        return false;
    }
    send(d, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return true;
}

// The index counts controls in template order. The natural size is simply the current size, as no
// text is measured.
bool DIALOG_FAKE::get_layout(HWND dialog, int index, CONTROL_LAYOUT* out)
{
    NODE* d = find(dialog);
    if (!d || !d->is_dialog() || index < 0 || index >= static_cast<int>(d->items.size())) {
        return false;
    }
    NODE* n = find(d->items[static_cast<size_t>(index)]);
    out->placed = n->rect;
    out->natural_width = n->rect.right - n->rect.left;
    out->natural_height = n->rect.bottom - n->rect.top;
    return true;
}

HWND DIALOG_FAKE::get_last_dialog() const
{
    HWND last = nullptr;
    for (const auto& [handle, node] : nodes_) {
        if (node->is_dialog()) {
            last = handle;  // handles grow, so the map's last dialog is the newest
        }
    }
    return last;
}

void DIALOG_FAKE::queue_step(std::function<void()> step) { steps_.push_back(std::move(step)); }

void DIALOG_FAKE::paint(HWND dialog)
{
    NODE* d = find(dialog);
    if (!d || !d->is_dialog()) {
        return;
    }
    // While this is set, stretch_bitmap marks its records as made during painting.
    painting_ = dialog;
    send(d, WM_PAINT, 0, 0);
    painting_ = nullptr;
}

std::vector<std::string> DIALOG_FAKE::get_entries(HWND combo)
{
    NODE* n = find_kind(combo, DIALOG_CONTROL_KIND::COMBO_BOX);
    return n ? n->entries : std::vector<std::string>{};
}

std::string DIALOG_FAKE::get_text(HWND hwnd)
{
    NODE* n = find(hwnd);
    return n ? n->text : std::string();
}

}  // namespace platform
