/*
 * Implements window and control objects over the platform layer and routes messages back to them.
 * create, create_child and subclass store the object's pointer as the window's user data; the
 * shared window_proc reads it back and calls the virtual handle_message, which handles a message
 * or passes it to the default or saved procedure. The width and height setters measure the window
 * first, so they need a valid handle. An object must outlive its window's messages, since the
 * window keeps a bare pointer to it.
 */
#include "foundation/winapi_app.h"

#include <algorithm>
#include <cstdio>

#include "foundation/exit_trace.h"
#include "foundation/log_file.h"
#include "platform/system_window.h"

const char* const IDC_ARROW = "#32512";
const char* const IDI_APPLICATION = "#32512";

WINAPI_APP* WINAPI_APP::get_instance()
{
    static WINAPI_APP instance;
    return &instance;
}

// The common controls of the original need no set-up here: the launcher's
// dialog toolkit starts itself.
WINAPI_APP::WINAPI_APP() = default;

// Runs while the program exits, when the static instance is destroyed.
WINAPI_APP::~WINAPI_APP() { EXIT_TRACE::note("WINAPI_APP"); }

// The old procedure has to be kept because WIN_MITEM::handle_message forwards to it. Call this
// once per control: a second call would save window_proc as its own predecessor, and forwarding
// would never end.
void WIN_MITEM::subclass()
{
    saved_proc = platform::set_window_proc(hwnd, &WIN_WINDOW::window_proc);
    platform::set_window_user_data(hwnd, reinterpret_cast<intptr_t>(this));
}

BOOL WIN_MITEM::is_item(WORD id, HWND h) { return id == control_id && h == hwnd; }

void WIN_MITEM::set_focus() { platform::set_focus(hwnd); }

void WIN_MITEM::hide(BOOL hide) { platform::show_window(hwnd, hide ? SW_HIDE : SW_SHOWNORMAL); }

RECT* WIN_MITEM::get_client_rect(RECT* out)
{
    platform::get_client_rect(hwnd, out);
    return out;
}

// A client rectangle starts at 0,0, so its right and bottom are its size, and adding the origin
// gives screen edges: 640 by 480 at 100,130 becomes 100,130,740,610.
RECT* WIN_MITEM::get_client_rect_screen(RECT* out)
{
    platform::get_client_rect(hwnd, out);
    POINT origin = {0, 0};
    platform::client_to_screen(hwnd, &origin);
    out->left = origin.x;
    out->top = origin.y;
    out->right += origin.x;
    out->bottom += origin.y;
    return out;
}

RECT* WIN_MITEM::get_window_rect(RECT* out)
{
    platform::get_window_rect(hwnd, out);
    return out;
}

int WIN_MITEM::get_client_width()
{
    RECT r;
    return get_client_rect(&r)->right;
}

int WIN_MITEM::get_client_height()
{
    RECT r;
    return get_client_rect(&r)->bottom;
}

int WIN_MITEM::get_width()
{
    RECT r;
    get_window_rect(&r);
    return r.right - r.left;
}

int WIN_MITEM::get_height()
{
    RECT r;
    get_window_rect(&r);
    return r.bottom - r.top;
}

void WIN_MITEM::move(int x, int y, int w, int h)
{
    platform::set_window_pos(hwnd, x, y, w, h, SWP_NOZORDER | SWP_SHOWWINDOW);
}

void WIN_MITEM::set_position(int x, int y)
{
    platform::set_window_pos(hwnd, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
}

// The zeros for the position are ignored through SWP_NOMOVE, but width and height are set
// together, so the present height is passed along. SWP_SHOWWINDOW also makes a hidden window
// visible.
void WIN_MITEM::set_width(int w)
{
    platform::set_window_pos(hwnd, 0, 0, w, get_height(), SWP_NOMOVE | SWP_NOZORDER | SWP_SHOWWINDOW);
}

void WIN_MITEM::set_height(int h)
{
    platform::set_window_pos(hwnd, 0, 0, get_width(), h, SWP_NOMOVE | SWP_NOZORDER | SWP_SHOWWINDOW);
}

// Outer minus client height is the frame, which is kept: outer 510, client 480 and h 600 give 630.
void WIN_MITEM::set_client_height(int h) { set_height(get_height() + h - get_client_height()); }

void WIN_MITEM::set_client_width(int w) { set_width(get_width() + w - get_client_width()); }

// Needs subclass to have run, as saved_proc is null before that.
LRESULT WIN_MITEM::handle_message(HWND h, UINT msg, WPARAM wparam, LPARAM lparam)
{
    return platform::call_window_proc(saved_proc, h, msg, wparam, lparam);
}

BOOL WIN_MITEM::is_enabled() { return platform::is_window_enabled(hwnd) ? TRUE : FALSE; }

void WIN_MITEM::set_text(const char* text) { platform::set_window_text(hwnd, text); }

RECT* WIN_WINDOW::get_client_rect(RECT* out) { return WIN_MITEM::get_client_rect(out); }

LRESULT WIN_WINDOW::handle_message(HWND h, UINT msg, WPARAM wparam, LPARAM lparam)
{
    switch (msg) {
    case WM_CLOSE:
        // Returning 0 without the default handling matters: that would destroy the window at once,
        // while here the loop that receives the quit message decides when to end.
        platform::post_quit_message(0);
        return 0;
    case WM_KEYDOWN:
        if (wparam == VK_ESCAPE) {
            platform::post_quit_message(0);
        }
        return 0;
    default:
        return platform::def_window_proc(h, msg, wparam, lparam);
    }
}

// Right when the outer size equals the size of r before the call, as inside create.
void WIN_WINDOW::set_client_rect(const RECT* r)
{
    // Outer minus client width is the frame, and with the outer width equal to that of r this sum
    // adds it once: 2 * 640 - 624 = 656, of which 640 are client area.
    int w = 2 * (r->right - r->left) - get_client_width();
    int h = 2 * (r->bottom - r->top) - get_client_height();
    platform::set_window_pos(hwnd, r->left, r->top, w, h, 0);
}

void WIN_WINDOW::create(const char* title, int x, int y, int w, int h, UINT class_style, DWORD window_style,
                        UINT menu_id, const char* icon, const char* cursor, int stock_brush, WIN_WINDOW* parent,
                        BOOL show)
{
    parent_ = parent;
    // Classes, icons, cursors and brushes have no counterpart here; the class
    // name still counts, as every window of a run takes one.
    make_class_name();
    hwnd = platform::create_window(title, x, y, w, h, window_style, parent ? parent->hwnd : nullptr,
                                   &WIN_WINDOW::window_proc, this);
    if (!hwnd) {
        log_printf("WIN_WINDOW::create: window \"%s\" could not be created", title ? title : "");
        return;
    }
    // Stored before the resize so that its messages already reach this object. The window was made
    // with w by h as its outer size, which is the state set_client_rect relies on.
    platform::set_window_user_data(hwnd, reinterpret_cast<intptr_t>(this));
    RECT r = {x, y, x + w, y + h};
    set_client_rect(&r);
    if (show) {
        platform::show_window(hwnd, SW_SHOWNORMAL);
        platform::update_window(hwnd);
    }
}

// There are no child windows here: a child is a frameless window over the
// parent's client area.
void WIN_WINDOW::create_child(HWND parent)
{
    // Only a handle is known here, not its object, so get_parent answers null for a child.
    parent_ = nullptr;
    make_class_name();
    RECT pr = {0, 0, 0, 0};
    platform::get_client_rect(parent, &pr);
    POINT origin = {0, 0};
    platform::client_to_screen(parent, &origin);
    hwnd = platform::create_window("", origin.x, origin.y, pr.right, pr.bottom, WS_POPUP, parent,
                                   &WIN_WINDOW::window_proc, this);
    if (!hwnd) {
        log_line("WIN_WINDOW::create_child: the child window could not be created");
        return;
    }
    platform::set_window_user_data(hwnd, reinterpret_cast<intptr_t>(this));
    platform::show_window(hwnd, SW_SHOWNORMAL);
    platform::update_window(hwnd);
}

void WIN_WINDOW::create_default(int stock_brush)
{
    create("Title", 100, 100, 640, 480, 0, WS_OVERLAPPEDWINDOW, 0, IDI_APPLICATION, IDC_ARROW, stock_brush, nullptr,
           TRUE);
}

void WIN_WINDOW::set_scroll(int bar, int pos, int min, int max, int page)
{
    SCROLL_INFO info = {SIF_RANGE | SIF_PAGE | SIF_POS, min + 1, max - page, static_cast<UINT>(page), pos, 0};
    platform::set_scroll_info(hwnd, bar, &info);
}

void WIN_WINDOW::on_scroll(int bar, WORD request)
{
    SCROLL_INFO info = {SIF_ALL, 0, 0, 0, 0, 0};
    if (!platform::get_scroll_info(hwnd, bar, &info)) {
        return;
    }
    int page = static_cast<int>(info.page);
    int step = 0;
    switch (request) {
    case SB_LINEUP: step = -1; break;
    case SB_LINEDOWN: step = 1; break;
    case SB_PAGEUP: step = -page; break;
    case SB_PAGEDOWN: step = page; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: step = info.track_pos - info.pos; break;
    default: break;
    }
    // Only the position is written, so range and page stay. A thumb move gives pos + (track_pos -
    // pos), which is track_pos itself; an unhandled request has step 0 and writes the old position
    // back.
    SCROLL_INFO pos = {SIF_POS, 0, 0, 0, info.pos + step, 0};
    platform::set_scroll_info(hwnd, bar, &pos);
}

void WIN_WINDOW::set_vscroll(int pos, int min, int max, int page) { set_scroll(SB_VERT, pos, min, max, page); }
void WIN_WINDOW::on_vscroll(WORD request, int) { on_scroll(SB_VERT, request); }
void WIN_WINDOW::set_hscroll(int pos, int min, int max, int page) { set_scroll(SB_HORZ, pos, min, max, page); }
void WIN_WINDOW::on_hscroll(WORD request, int) { on_scroll(SB_HORZ, request); }

void WIN_WINDOW::set_parent(WIN_WINDOW* parent)
{
    parent_ = parent;
    platform::set_parent(hwnd, parent ? parent->hwnd : nullptr);
}

void WIN_WINDOW::set_bounds(int x, int y, int w, int h) { move(x, y, w, h); }

void WIN_WINDOW::center_on_desktop(int dx, int dy)
{
    RECT wr, dr;
    get_window_rect(&wr);
    platform::get_desktop_rect(&dr);
    // Half of the spare space goes to each side: on a desktop 1920 wide, a window 640 wide lands
    // at 640 + dx. The clamp below keeps the top left corner reachable when the window is larger
    // than the desktop or the offset is strongly negative.
    int x = (dr.right - (wr.right - wr.left)) / 2 + dx;
    int y = (dr.bottom - (wr.bottom - wr.top)) / 2 + dy;
    set_position(std::max(x, 0), std::max(y, 0));
}

void WIN_WINDOW::set_title(const char* text) { set_text(text); }

void WIN_WINDOW::set_fullscreen(BOOL fullscreen) { platform::set_window_fullscreen(hwnd, fullscreen != FALSE); }

const char* WIN_WINDOW::make_class_name()
{
    static int counter = 0;
    static char name[32];
    // The prefix has 11 characters; with at most 10 digits and the ending zero the name takes 22
    // of the 32 bytes.
    std::snprintf(name, sizeof name, "WIN_WINDOW_%d", counter++);
    return name;
}

LRESULT WIN_WINDOW::window_proc(HWND h, UINT msg, WPARAM wparam, LPARAM lparam)
{
    auto* item = reinterpret_cast<WIN_MITEM*>(platform::get_window_user_data(h));
    // Messages sent while the window is still being created arrive before the pointer is stored
    // and get the default handling.
    if (!item) {
        return platform::def_window_proc(h, msg, wparam, lparam);
    }
    return item->handle_message(h, msg, wparam, lparam);
}
