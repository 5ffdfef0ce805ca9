/*
 * Converts dialog units to pixels, compares and copies dialog texts, and keeps the pointer to the
 * dialog layer in use. dialog_backend falls back to a static null layer when none is installed, so
 * callers can use its result without a null check. The DIALOG_BACKEND bodies are that null layer
 * and also what a derived layer inherits for each call it does not override.
 */
#include "platform/dialog.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace platform {
namespace {

DIALOG_BACKEND g_null_backend;
// Atomic because post_command may be called from any thread, which needs the pointer while the
// main thread may be setting it.
std::atomic<DIALOG_BACKEND*> g_backend{nullptr};

// Rounds half up, as the dialog units of the original toolkit do.
int scale(int units, int numerator, int denominator)
{
    // Widened before multiplying, so a large unit count cannot overflow int.
    long long v = static_cast<long long>(units) * numerator;
    long long half = denominator / 2;
    // Division truncates toward zero, so a negative value is rounded as its positive mirror: at
    // 3/2, 1 unit gives 2 and -1 gives -2.
    return static_cast<int>(v >= 0 ? (v + half) / denominator : -((-v + half) / denominator));
}

// A byte of a Latin-1 letter in UTF-8 (0xC3 0x80..0xBE) or ASCII, folded to its
// lower-case form.
unsigned fold(const unsigned char* p, int* length)
{
    // Reading p[1] stays inside the string: after 0xC3 it is at worst the terminator, which fails
    // the range test.
    if (p[0] == 0xC3 && p[1] >= 0x80 && p[1] <= 0xBF) {
        *length = 2;
        unsigned c = p[1];
        // Capitals lie 0x20 below their small letters: Ö, 0x96, becomes ö, 0xB6. 0x97 is the
        // multiplication sign and 0x9F is ß, so both stay.
        if (c <= 0x9E && c != 0x97) {
            c += 0x20;
        }
        // The 0xC300 tag keeps two-byte results apart from single bytes.
        return 0xC300 | c;
    }
    *length = 1;
    unsigned c = p[0];
    return (c >= 'A' && c <= 'Z') ? c + 32 : c;
}

}  // namespace

int dialog_units_to_x(int units) { return scale(units, 3, 2); }
int dialog_units_to_y(int units) { return scale(units, 13, 8); }

RECT dialog_units_to_pixels(int x, int y, int width, int height)
{
    // Far edges are converted, not sizes: x 1 and width 1 give edges 2 and 3, so a neighbour
    // starting at unit 2 begins exactly at 3.
    return {dialog_units_to_x(x), dialog_units_to_y(y), dialog_units_to_x(x + width), dialog_units_to_y(y + height)};
}

RECT control_rect_pixels(const DIALOG_CONTROL& c)
{
    int h = c.kind == DIALOG_CONTROL_KIND::COMBO_BOX && c.height > COMBO_CLOSED_HEIGHT ? COMBO_CLOSED_HEIGHT : c.height;
    return dialog_units_to_pixels(c.x, c.y, c.width, h);
}

bool dialog_text_equal(const char* a, const char* b)
{
    if (!a || !b) {
        // Two nulls are equal, but null differs from an empty text.
        return a == b;
    }
    auto* pa = reinterpret_cast<const unsigned char*>(a);
    auto* pb = reinterpret_cast<const unsigned char*>(b);
    while (*pa && *pb) {
        int la = 0, lb = 0;
        if (fold(pa, &la) != fold(pb, &lb)) {
            return false;
        }
        pa += la;
        pb += lb;
    }
    // Both must have ended, or a mere prefix would count as equal.
    return *pa == 0 && *pb == 0;
}

int copy_dialog_text(const char* text, char* out, int size)
{
    if (!out || size <= 0) {
        return 0;
    }
    size_t n = text ? std::strlen(text) : 0;
    size_t len = std::min(n, static_cast<size_t>(size - 1));
    // text[len] is the first byte left out; while it is a continuation byte, the cut splits a
    // character. "Schön" with size 5 starts at 4 bytes and backs up to "Sch".
    while (len > 0 && len < n && (static_cast<unsigned char>(text[len]) & 0xC0) == 0x80) {
        --len;
    }
    // Skips memcpy when `text` may be null.
    if (len > 0) {
        std::memcpy(out, text, len);
    }
    out[len] = 0;
    return static_cast<int>(len);
}

DIALOG_BACKEND* dialog_backend()
{
    // Loaded once, so the pointer tested is the one returned.
    DIALOG_BACKEND* b = g_backend.load();
    return b ? b : &g_null_backend;
}

void set_dialog_backend(DIALOG_BACKEND* backend) { g_backend.store(backend); }

// The null layer.
const char* DIALOG_BACKEND::last_error() const { return "no dialog toolkit is installed"; }
HWND DIALOG_BACKEND::create_dialog(const DIALOG_TEMPLATE*, HWND, WNDPROC, LPARAM) { return nullptr; }
void DIALOG_BACKEND::destroy_dialog(HWND) {}
HWND DIALOG_BACKEND::get_item(HWND, int) { return nullptr; }
bool DIALOG_BACKEND::owns(HWND, HWND) { return false; }
void DIALOG_BACKEND::set_user_data(HWND, intptr_t) {}
intptr_t DIALOG_BACKEND::get_user_data(HWND) { return 0; }
bool DIALOG_BACKEND::show(HWND, bool) { return false; }
bool DIALOG_BACKEND::is_visible(HWND) { return false; }
bool DIALOG_BACKEND::enable(HWND, bool) { return false; }
bool DIALOG_BACKEND::is_enabled(HWND) { return false; }
bool DIALOG_BACKEND::set_text(HWND, const char*) { return false; }
bool DIALOG_BACKEND::set_focus(HWND) { return false; }
HWND DIALOG_BACKEND::get_focus(HWND) { return nullptr; }
bool DIALOG_BACKEND::get_client_rect(HWND, RECT* out)
{
    if (out) {
        *out = RECT{0, 0, 0, 0};
    }
    return false;
}
// A virtual call, so a layer overriding only get_client_rect changes this answer too.
bool DIALOG_BACKEND::get_window_rect(HWND h, RECT* out) { return get_client_rect(h, out); }
bool DIALOG_BACKEND::client_to_screen(HWND, POINT*) { return false; }
bool DIALOG_BACKEND::set_window_pos(HWND, int, int, int, int, UINT) { return false; }
bool DIALOG_BACKEND::get_desktop_rect(RECT* out) { return get_client_rect(nullptr, out); }
int DIALOG_BACKEND::combo_add(HWND, const char*) { return CB_ERR; }
int DIALOG_BACKEND::combo_delete(HWND, int) { return CB_ERR; }
void DIALOG_BACKEND::combo_reset(HWND) {}
// CB_ERR, not 0, which would mean an empty combo box.
int DIALOG_BACKEND::combo_count(HWND) { return CB_ERR; }
int DIALOG_BACKEND::combo_get_sel(HWND) { return CB_ERR; }
bool DIALOG_BACKEND::combo_set_sel(HWND, int) { return false; }
int DIALOG_BACKEND::combo_find_exact(HWND, const char*) { return CB_ERR; }
int DIALOG_BACKEND::combo_get_text(HWND, int, char* out, int size)
{
    // Terminates the buffer, so a caller that ignores the result reads an empty text.
    if (out && size > 0) {
        out[0] = 0;
    }
    return CB_ERR;
}
int DIALOG_BACKEND::get_check(HWND) { return BST_UNCHECKED; }
bool DIALOG_BACKEND::set_check(HWND, int) { return false; }
int DIALOG_BACKEND::get_button_state(HWND) { return 0; }
bool DIALOG_BACKEND::set_button_state(HWND, bool) { return false; }
bool DIALOG_BACKEND::set_button_image(HWND, HBITMAP) { return false; }
HBITMAP DIALOG_BACKEND::create_bitmap(const IMAGE&) { return nullptr; }
void DIALOG_BACKEND::delete_bitmap(HBITMAP) {}
bool DIALOG_BACKEND::get_bitmap_size(HBITMAP, int* w, int* h)
{
    if (w) {
        *w = 0;
    }
    if (h) {
        *h = 0;
    }
    return false;
}
bool DIALOG_BACKEND::stretch_bitmap(HWND, HBITMAP, const RECT*, const RECT*) { return false; }
void DIALOG_BACKEND::set_program_icon(const IMAGE&) {}
// False even when asked to wait, so an event loop ends instead of hanging.
bool DIALOG_BACKEND::pump(bool) { return false; }
bool DIALOG_BACKEND::post_command(HWND, WPARAM, LPARAM) { return false; }
bool DIALOG_BACKEND::drive_choose(HWND, int) { return false; }
bool DIALOG_BACKEND::drive_click(HWND) { return false; }
bool DIALOG_BACKEND::drive_key(HWND, int) { return false; }
bool DIALOG_BACKEND::drive_close(HWND) { return false; }
bool DIALOG_BACKEND::get_layout(HWND, int, CONTROL_LAYOUT*) { return false; }
bool DIALOG_BACKEND::capture(HWND, IMAGE*) { return false; }

}  // namespace platform
