/*
 * Provides a window and message interface in the Win32 style on top of SDL. Handles map to records
 * under one registry mutex, and each record joins an SDL window to its window procedure. Messages
 * sent here run that procedure directly on the calling thread, and it may destroy the window, so
 * code looks the handle up again before touching a record after a send. Destroying a window
 * removes its record at once but leaves the SDL window queued until no device holds it. The cursor
 * functions keep their own idea of the position, and the inject functions feed marked events into
 * SDL's queue.
 */
#include "platform/system_window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/log_hook.h"
#include "platform/system_window_internal.h"

namespace platform {
namespace {

// Handles count up from here, far from the dialogs' handles (which count from
// 0x10000) and from the addresses a program uses.
constexpr uintptr_t FIRST_WINDOW_HANDLE = uintptr_t(1) << (sizeof(uintptr_t) * 8 - 4);

// Guards the handle counter, the three maps, the destroyed list and the hold counts, but not the
// contents of a record. It is not recursive, so it must be released before a window procedure is
// called.
std::mutex g_registry_mutex;
uintptr_t g_last_handle = FIRST_WINDOW_HANDLE;  // guarded by g_registry_mutex
// Never destroyed: the records of the windows a program leaves open at its
// end stay reachable, and a static destructor may still ask after a window.
auto& g_windows = *new std::unordered_map<HWND, WINDOW_RECORD*>;
// The reverse of g_windows for windows with a record; the two are filled and erased together under
// the lock.
auto& g_handles = *new std::unordered_map<SDL_Window*, HWND>;  // of the live windows
// These have a handle but no record, so find_window and is_window do not see them; only
// sdl_window_of resolves them.
auto& g_bare = *new std::unordered_map<HWND, SDL_Window*>;     // adopted windows of tests and benchmarks
// SDL windows whose record is gone and which wait for release_destroyed_windows.
std::vector<SDL_Window*> g_destroyed;
std::unordered_map<SDL_Window*, int> g_held;  // windows a device has a context on
// The cursor shows while this is 0 or more, so two hides need two shows.
int g_cursor_counter = 0;

struct BORDERS {
    int top = 0, left = 0, bottom = 0, right = 0;
};

// The desktop's frame; none on a bare X server or before the window is mapped.
BORDERS borders_of(SDL_Window* w)
{
    BORDERS b;
    if (SDL_GetWindowBordersSize(w, &b.top, &b.left, &b.bottom, &b.right) != 0) {
        b = BORDERS{};
    }
    return b;
}

// With g_registry_mutex held.
HWND new_handle() { return reinterpret_cast<HWND>(++g_last_handle); }

// Looks up a handle for an operation that needs a window. A stale handle is logged with the
// operation's name; a null one returns null without a log line.
WINDOW_RECORD* live(HWND hwnd, const char* what)
{
    WINDOW_RECORD* rec = find_window(hwnd);
    if (!rec && hwnd) {
        log_printf("window layer: %s on a window that no longer exists", what);
    }
    return rec;
}

// Needs a non-null record, and reads the procedure from it before the call. The handler may delete
// the record, so callers must not use rec afterwards without a new lookup. The handler's result is
// dropped.
void send_if(WINDOW_RECORD* rec, HWND hwnd, UINT msg, WPARAM w, LPARAM l)
{
    call_window_proc(rec->proc, hwnd, msg, w, l);
}

// Zeroes the whole event first, so the padding that carries the synthetic mark is 0 unless the
// caller sets it.
SDL_Event window_event(SDL_Window* w, Uint8 which)
{
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(w);
    e.window.event = which;
    e.window.timestamp = SDL_GetTicks();
    return e;
}

}  // namespace

// May be called from each entry point that needs video: the work runs once and later calls return
// the stored result. A failed first attempt is not repeated.
bool sdl_init_video()
{
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] {
        // The game ends itself; Ctrl+C in a terminal should end it too.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // Hints are set before SDL_InitSubSystem so that they are in place when SDL reads them.
        // This one keeps joystick events coming while the window has no focus.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        // With "0", SDL does not ask the X11 window manager to switch off compositing for its
        // windows.
        SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
        ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        if (!ok) {
            log_printf("window layer: no video: %s", SDL_GetError());
            return;
        }
        // SDL falls back to windows that exist only in memory when it reaches no
        // desktop; say so, or a game without a picture leaves no trace.
        const char* driver = SDL_GetCurrentVideoDriver();
        if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
            log_printf("window layer: no desktop reached (DISPLAY \"%s\"); windows are off screen (%s)",
                       std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "", driver);
        }
        // Keep the OpenGL driver loaded for the whole run, instead of loading it
        // again with each window; failure only means windows without OpenGL.
        if (SDL_GL_LoadLibrary(nullptr) != 0) {
            log_printf("window layer: no OpenGL library: %s", SDL_GetError());
        }
    });
    return ok;
}

// The lock covers only the lookup. The returned record stays valid until destroy_window deletes
// it, so do not keep it across calls that can run a window procedure.
WINDOW_RECORD* find_window(HWND hwnd)
{
    if (!hwnd) {
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(g_registry_mutex);
    auto it = g_windows.find(hwnd);
    return it == g_windows.end() ? nullptr : it->second;
}

HWND find_window_handle(SDL_Window* w)
{
    std::lock_guard<std::mutex> lock(g_registry_mutex);
    auto it = g_handles.find(w);
    return it == g_handles.end() ? nullptr : it->second;
}

// Resolves both kinds of handle, windows with a record first, then adopted ones.
SDL_Window* sdl_window_of(HWND hwnd)
{
    std::lock_guard<std::mutex> lock(g_registry_mutex);
    if (auto it = g_windows.find(hwnd); it != g_windows.end()) {
        return it->second->sdl;
    }
    auto it = g_bare.find(hwnd);
    return it == g_bare.end() ? nullptr : it->second;
}

// Takes its handle from the same counter as real windows, so the two kinds cannot collide.
HWND adopt_bare_window(SDL_Window* w)
{
    std::lock_guard<std::mutex> lock(g_registry_mutex);
    HWND hwnd = new_handle();
    g_bare[hwnd] = w;
    return hwnd;
}

// Removes the handle and hands the SDL window back without destroying it; that is left to the
// caller. A second call for the same handle returns null.
SDL_Window* forget_bare_window(HWND hwnd)
{
    std::lock_guard<std::mutex> lock(g_registry_mutex);
    auto it = g_bare.find(hwnd);
    if (it == g_bare.end()) {
        return nullptr;
    }
    SDL_Window* w = it->second;
    g_bare.erase(it);
    return w;
}

// Tries a 24-bit depth buffer with 8 stencil bits, then 16-bit depth with no stencil. The
// attributes are global SDL state, so each call sets them anew; otherwise an earlier fallback
// would carry over to the next window.
SDL_Window* create_gl_window(const char* title, int x, int y, int w, int h, Uint32 flags)
{
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_Window* sdl = SDL_CreateWindow(title, x, y, w, h, flags | SDL_WINDOW_OPENGL);
    if (!sdl) {
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
        sdl = SDL_CreateWindow(title, x, y, w, h, flags | SDL_WINDOW_OPENGL);
    }
    return sdl;
}

// Returns null without video, when SDL cannot create a window even without OpenGL, or when the
// window procedure destroys the window while it is being created.
HWND create_window(const char* title, int x, int y, int w, int h, DWORD style, HWND parent, WNDPROC proc,
                   void* create_param)
{
    if (!sdl_init_video()) {
        log_printf("window layer: window \"%s\" not created: no video", title ? title : "");
        return nullptr;
    }
    // Created hidden so that WM_CREATE is handled before anything appears; show_window reveals it
    // at the end if WS_VISIBLE is set.
    Uint32 flags = SDL_WINDOW_HIDDEN;
    // Full screen needs both WS_POPUP and WS_MAXIMIZE; WS_MAXIMIZE without WS_POPUP has no effect
    // here.
    if (style & WS_POPUP) {
        flags |= SDL_WINDOW_BORDERLESS;
        if (style & WS_MAXIMIZE) {
            flags |= SDL_WINDOW_FULLSCREEN;
        }
    }
    if (style & WS_THICKFRAME) {
        flags |= SDL_WINDOW_RESIZABLE;
    }
    int px = x == CW_USEDEFAULT ? int(SDL_WINDOWPOS_UNDEFINED) : x;
    int py = y == CW_USEDEFAULT ? int(SDL_WINDOWPOS_UNDEFINED) : y;
    // Each dimension falls back on its own: a width of 0 with a height of 300 gives 640 by 300.
    int cw = (w <= 0 || w == CW_USEDEFAULT) ? 640 : w;
    int ch = (h <= 0 || h == CW_USEDEFAULT) ? 480 : h;
    const char* t = title ? title : "";
    SDL_Window* sdl = create_gl_window(t, px, py, cw, ch, flags);
    if (!sdl) {
        // A window without OpenGL still serves dialogs and tools.
        log_printf("window layer: window \"%s\" without OpenGL: %s", t, SDL_GetError());
        sdl = SDL_CreateWindow(t, px, py, cw, ch, flags);
    }
    if (!sdl) {
        log_printf("window layer: window \"%s\" not created: %s", t, SDL_GetError());
        return nullptr;
    }
    // w and h are the outer size: a frame the desktop already reports comes off
    // the client area.
    BORDERS b = borders_of(sdl);
    // For example, 800 by 600 with borders of 4 left, 4 right, 30 top and 4 bottom leaves a client
    // area of 792 by 566. The floor of 1 keeps a tiny request from giving SDL a size of zero or
    // less.
    if (b.left + b.right > 0 || b.top + b.bottom > 0) {
        SDL_SetWindowSize(sdl, std::max(1, cw - b.left - b.right), std::max(1, ch - b.top - b.bottom));
    }
    auto* rec = new WINDOW_RECORD;
    rec->sdl = sdl;
    rec->proc = proc;
    rec->style = style;
    rec->parent = parent;
    HWND hwnd = nullptr;
    {
        // Registered before WM_CREATE so that the handler can already use its handle. The scope
        // ends before the send because the handler's own lookups take this mutex.
        std::lock_guard<std::mutex> lock(g_registry_mutex);
        hwnd = new_handle();
        g_windows[hwnd] = rec;
        g_handles[sdl] = hwnd;
    }
    // The creation parameter is itself the LPARAM, not wrapped in a structure, and the handler's
    // result does not stop creation.
    send_if(rec, hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(create_param));
    // WM_CREATE, and the messages sent by showing, may have destroyed the window, so the handle is
    // checked before each use.
    if ((style & WS_VISIBLE) && find_window(hwnd)) {
        show_window(hwnd, SW_SHOW);
    }
    return find_window(hwnd) ? hwnd : nullptr;
}

// WM_DESTROY goes out while the handle still works, so the handler can query its window. Only then
// is the record unregistered and deleted.
void destroy_window(HWND hwnd)
{
    WINDOW_RECORD* rec = live(hwnd, "destroy");
    if (!rec) {
        return;
    }
    send_if(rec, hwnd, WM_DESTROY, 0, 0);
    {
        std::lock_guard<std::mutex> lock(g_registry_mutex);
        // A nested call has already erased the handle and deleted rec, so the outer call must
        // leave without touching it. Erasing under the lock lets exactly one call do the clean-up.
        if (g_windows.erase(hwnd) == 0) {
            return;  // destroyed again from inside its WM_DESTROY
        }
        g_handles.erase(rec->sdl);
        // SDL_DestroyWindow is put off because a device may still have a context on this window.
        g_destroyed.push_back(rec->sdl);
    }
    // Runs once the handle is unregistered, so messages still queued for it are not delivered to a
    // dead window.
    drop_queued_messages(hwnd);
    // The SDL window may live on for a while, so it gives up the keyboard and disappears from the
    // screen now.
    SDL_SetWindowKeyboardGrab(rec->sdl, SDL_FALSE);
    SDL_HideWindow(rec->sdl);
    delete rec;
}

// Holds are counted, so each one needs its own let_go_window. A hold does not prevent
// destroy_window; it only delays the release of the SDL window.
void hold_window(SDL_Window* w)
{
    std::lock_guard<std::mutex> lock(g_registry_mutex);
    ++g_held[w];
}

void let_go_window(SDL_Window* w)
{
    std::lock_guard<std::mutex> lock(g_registry_mutex);
    auto it = g_held.find(w);
    // Letting go of a window that is not held does nothing. The entry goes at zero because
    // release_destroyed_windows tests only whether one is present.
    if (it != g_held.end() && --it->second <= 0) {
        g_held.erase(it);
    }
}

void release_destroyed_windows()
{
    std::vector<SDL_Window*> gone;
    {
        std::lock_guard<std::mutex> lock(g_registry_mutex);
        auto held = [](SDL_Window* w) { return g_held.count(w) != 0; };
        // Moves the held windows to the front and keeps their order. With A, B and C destroyed and
        // B held, the list becomes B, and A and C are destroyed below.
        auto free_from = std::stable_partition(g_destroyed.begin(), g_destroyed.end(), held);
        gone.assign(free_from, g_destroyed.end());
        g_destroyed.erase(free_from, g_destroyed.end());
    }
    // Done after the lock is released, so SDL's work does not run under the registry mutex.
    for (SDL_Window* w : gone) {
        SDL_DestroyWindow(w);
    }
}

// Counts held windows as well as free ones that the next release will destroy.
int destroyed_windows_kept()
{
    std::lock_guard<std::mutex> lock(g_registry_mutex);
    return static_cast<int>(g_destroyed.size());
}

bool is_window(HWND hwnd) { return find_window(hwnd) != nullptr; }

// Returns 0 for a missing window, the same as for a stored 0; use is_window where the difference
// matters.
intptr_t get_window_user_data(HWND hwnd)
{
    WINDOW_RECORD* rec = find_window(hwnd);
    return rec ? rec->user_data : 0;
}

void set_window_user_data(HWND hwnd, intptr_t data)
{
    if (WINDOW_RECORD* rec = live(hwnd, "user data")) {
        rec->user_data = data;
    }
}

WNDPROC get_window_proc(HWND hwnd)
{
    WINDOW_RECORD* rec = find_window(hwnd);
    return rec ? rec->proc : nullptr;
}

// Returns the former procedure so that the new one can pass messages on through call_window_proc.
// Null means either that the window is gone or that it had no procedure of its own.
WNDPROC set_window_proc(HWND hwnd, WNDPROC proc)
{
    WINDOW_RECORD* rec = live(hwnd, "subclass");
    if (!rec) {
        return nullptr;
    }
    WNDPROC old = rec->proc;
    rec->proc = proc;
    return old;
}

// A null procedure stands for the default handling, so a result of set_window_proc can be passed
// here unchecked.
LRESULT call_window_proc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    return proc ? proc(hwnd, msg, wparam, lparam) : def_window_proc(hwnd, msg, wparam, lparam);
}

// Runs the procedure before returning, without going through a queue. Unlike live, it logs a null
// handle too, and the caller then gets 0.
LRESULT send_message(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    WINDOW_RECORD* rec = find_window(hwnd);
    if (!rec) {
        log_printf("window layer: message 0x%04X to a window that no longer exists was dropped", msg);
        return 0;
    }
    return call_window_proc(rec->proc, hwnd, msg, wparam, lparam);
}

bool get_client_rect(HWND hwnd, RECT* out)
{
    *out = RECT{0, 0, 0, 0};
    WINDOW_RECORD* rec = live(hwnd, "client rectangle");
    if (!rec) {
        return false;
    }
    // SDL's window size excludes the frame, so it is the client size as it stands.
    int w = 0, h = 0;
    SDL_GetWindowSize(rec->sdl, &w, &h);
    out->right = w;
    out->bottom = h;
    return true;
}

bool get_window_rect(HWND hwnd, RECT* out)
{
    *out = RECT{0, 0, 0, 0};
    WINDOW_RECORD* rec = live(hwnd, "window rectangle");
    if (!rec) {
        return false;
    }
    int x = 0, y = 0, w = 0, h = 0;
    // SDL reports the client area's corner, so the frame is added outward. A 640 by 480 client at
    // 100,100 with borders of 30 on top and 4 elsewhere gives 96, 70, 744, 584.
    SDL_GetWindowPosition(rec->sdl, &x, &y);
    SDL_GetWindowSize(rec->sdl, &w, &h);
    BORDERS b = borders_of(rec->sdl);
    *out = RECT{x - b.left, y - b.top, x + w + b.right, y + h + b.bottom};
    return true;
}

namespace {
// Adds the client area's screen position with sign 1 and subtracts it with -1. For a window at
// 100,50 the client point 10,20 becomes 110,70, and back again. The point is left alone when the
// window is gone.
bool shift_by_origin(HWND hwnd, POINT* p, int sign, const char* what)
{
    WINDOW_RECORD* rec = live(hwnd, what);
    if (!rec) {
        return false;
    }
    int x = 0, y = 0;
    SDL_GetWindowPosition(rec->sdl, &x, &y);
    p->x += sign * x;
    p->y += sign * y;
    return true;
}
}  // namespace

bool client_to_screen(HWND hwnd, POINT* p) { return shift_by_origin(hwnd, p, 1, "client to screen"); }
bool screen_to_client(HWND hwnd, POINT* p) { return shift_by_origin(hwnd, p, -1, "screen to client"); }

bool get_desktop_rect(RECT* out)
{
    *out = RECT{0, 0, 0, 0};
    SDL_Rect r;
    // Display 0 alone is measured; further monitors do not widen the rectangle.
    if (!sdl_init_video() || SDL_GetDisplayBounds(0, &r) != 0) {
        log_printf("window layer: no desktop size: %s", SDL_GetError());
        return false;
    }
    *out = RECT{r.x, r.y, r.x + r.w, r.y + r.h};
    return true;
}

// Takes outer coordinates, as get_window_rect reports them, and converts them to SDL's client
// coordinates. The old place and size are read first so that WM_MOVE and WM_SIZE go out only for a
// real change.
bool set_window_pos(HWND hwnd, int x, int y, int w, int h, UINT flags)
{
    WINDOW_RECORD* rec = live(hwnd, "move or size");
    if (!rec) {
        return false;
    }
    BORDERS b = borders_of(rec->sdl);
    int old_x = 0, old_y = 0, old_w = 0, old_h = 0;
    SDL_GetWindowPosition(rec->sdl, &old_x, &old_y);
    SDL_GetWindowSize(rec->sdl, &old_w, &old_h);
    if (!(flags & SWP_NOMOVE)) {
        SDL_SetWindowPosition(rec->sdl, x + b.left, y + b.top);
    }
    if (!(flags & SWP_NOSIZE)) {
        SDL_SetWindowSize(rec->sdl, std::max(1, w - b.left - b.right), std::max(1, h - b.top - b.bottom));
    }
    // Showing wins if both flags are set.
    if (flags & SWP_SHOWWINDOW) {
        show_window(hwnd, SW_SHOW);
    } else if (flags & SWP_HIDEWINDOW) {
        show_window(hwnd, SW_HIDE);
    }
    // Showing or hiding sends a message whose handler may destroy the window. The request was
    // carried out by then, so this still counts as success.
    if (!(rec = find_window(hwnd))) {
        return true;
    }
    // Read back instead of computed, because the desktop may not have applied the request as
    // asked. The messages carry client position and size, not the outer values passed in.
    int nx = 0, ny = 0, nw = 0, nh = 0;
    SDL_GetWindowPosition(rec->sdl, &nx, &ny);
    SDL_GetWindowSize(rec->sdl, &nw, &nh);
    // Sent on each call, even without a change, and with a zero LPARAM: handlers get no position
    // structure and must query the window.
    send_if(rec, hwnd, WM_WINDOWPOSCHANGED, 0, 0);
    // Looked up again before each message, since the handler of the one before may have destroyed
    // the window.
    if ((rec = find_window(hwnd)) && (nx != old_x || ny != old_y)) {
        send_if(rec, hwnd, WM_MOVE, 0, MAKELPARAM(nx, ny));
    }
    if ((rec = find_window(hwnd)) && (nw != old_w || nh != old_h)) {
        send_if(rec, hwnd, WM_SIZE, 0, MAKELPARAM(nw, nh));
    }
    return true;
}

// Returns whether the window was visible before, not whether the call worked; false also stands
// for a missing window. Commands other than SW_HIDE all show it in the same way.
bool show_window(HWND hwnd, int cmd)
{
    WINDOW_RECORD* rec = live(hwnd, "show");
    if (!rec) {
        return false;
    }
    bool was = rec->visible;
    bool show = cmd != SW_HIDE;
    if (show) {
        SDL_ShowWindow(rec->sdl);
    } else {
        SDL_HideWindow(rec->sdl);
    }
    // Stored before the message, so a handler that calls show_window again sees the new state and
    // does not cause a second WM_SHOWWINDOW.
    rec->visible = show;
    if (was != show) {
        send_if(rec, hwnd, WM_SHOWWINDOW, show ? 1 : 0, 0);
    }
    return was;
}

void update_window(HWND hwnd)
{
    if (WINDOW_RECORD* rec = live(hwnd, "update")) {
        // Paints at once and unconditionally; no record is kept of whether anything needs
        // redrawing.
        send_if(rec, hwnd, WM_PAINT, 0, 0);
    }
}

bool set_window_text(HWND hwnd, const char* text)
{
    WINDOW_RECORD* rec = live(hwnd, "title");
    if (!rec) {
        return false;
    }
    SDL_SetWindowTitle(rec->sdl, text ? text : "");
    return true;
}

bool set_focus(HWND hwnd)
{
    WINDOW_RECORD* rec = live(hwnd, "focus");
    if (!rec) {
        return false;
    }
    // Both calls are requests to the desktop, so true means they were made, not that focus has
    // arrived.
    SDL_RaiseWindow(rec->sdl);
    SDL_SetWindowInputFocus(rec->sdl);
    return true;
}

// No disabled state is kept: a window counts as enabled as long as it exists.
bool is_window_enabled(HWND hwnd) { return find_window(hwnd) != nullptr; }

bool set_window_fullscreen(HWND hwnd, bool fullscreen)
{
    WINDOW_RECORD* rec = live(hwnd, "full screen");
    if (!rec) {
        return false;
    }
    if (SDL_SetWindowFullscreen(rec->sdl, fullscreen ? SDL_WINDOW_FULLSCREEN : 0) != 0) {
        log_printf("window layer: %s failed: %s", fullscreen ? "full screen" : "windowed mode", SDL_GetError());
        return false;
    }
    return true;
}

// Only notes the parent in the record; the SDL window is neither moved nor attached. Null is
// returned both for a window without a former parent and for a missing one.
HWND set_parent(HWND child, HWND parent)
{
    WINDOW_RECORD* rec = live(child, "set parent");
    if (!rec) {
        return nullptr;
    }
    HWND old = rec->parent;
    rec->parent = parent;
    return old;
}

bool set_scroll_info(HWND hwnd, int bar, const SCROLL_INFO* info)
{
    WINDOW_RECORD* rec = live(hwnd, "scroll bar");
    // bar is used as an index into the record's scroll array, so values outside the two bars must
    // stop here.
    if (!rec || bar < SB_HORZ || bar > SB_VERT) {
        return false;
    }
    SCROLL_INFO& s = rec->scroll[bar];
    // Only the fields named in the mask change; the rest keep their earlier values. A maximum
    // below the minimum is raised to it.
    if (info->mask & SIF_RANGE) {
        s.min = info->min;
        s.max = std::max(info->min, info->max);
    }
    if (info->mask & SIF_PAGE) {
        s.page = info->page;
    }
    if (info->mask & SIF_POS) {
        s.pos = info->pos;
    }
    if (info->mask & SIF_TRACKPOS) {
        s.track_pos = info->track_pos;
    }
    // The bar keeps its position inside the range, a page short of the end.
    int page = static_cast<int>(s.page);
    // With a range of 0 to 99 and a page of 10, the last position is 90, so 95 becomes 90. Without
    // a page the full 99 can be reached.
    int top = page > 0 ? s.max - page + 1 : s.max;
    // A page larger than the range puts top below min. The inner max keeps the upper bound from
    // falling under the lower one, for which std::clamp is undefined.
    s.pos = std::clamp(s.pos, s.min, std::max(s.min, top));
    return true;
}

bool get_scroll_info(HWND hwnd, int bar, SCROLL_INFO* info)
{
    WINDOW_RECORD* rec = live(hwnd, "scroll bar");
    if (!rec || bar < SB_HORZ || bar > SB_VERT) {
        return false;
    }
    UINT mask = info->mask;
    *info = rec->scroll[bar];
    info->mask = mask;
    return true;
}

// Before video is initialised only the counter moves; the next call after that applies the total.
int show_cursor(BOOL show)
{
    g_cursor_counter += show ? 1 : -1;
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        SDL_ShowCursor(g_cursor_counter >= 0 ? SDL_ENABLE : SDL_DISABLE);
    }
    return g_cursor_counter;
}

namespace {
// SDL answers the global mouse position from a cache that only pointer motion
// refreshes, so right after a warp it still reports the old place. We remember
// the last place we warped to and answer it until SDL's own answer changes.
POINT g_known_cursor = {0, 0};
// False until the first reading or warp; until then g_known_cursor holds no real position.
bool g_have_known_cursor = false;
// What SDL said when g_known_cursor was last set. A different answer later means that the pointer
// has really moved.
POINT g_last_sdl_cursor = {0, 0};

POINT sdl_global_cursor()
{
    int x = 0, y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    return POINT{x, y};
}

void remember_warp(POINT screen)
{
    // Saves SDL's possibly stale answer rather than the target; get_cursor_pos compares against
    // this to notice the next real movement.
    g_last_sdl_cursor = sdl_global_cursor();
    g_known_cursor = screen;
    g_have_known_cursor = true;
}
}  // namespace

// Changes only the remembered position; the display's pointer stays where it is.
void move_cursor_synthetically(POINT screen) { remember_warp(screen); }

bool get_cursor_pos(POINT* screen)
{
    *screen = POINT{0, 0};
    if (!sdl_init_video()) {
        return false;
    }
    POINT now = sdl_global_cursor();
    // While only the synthetic input is taken, the display's own pointer moves
    // nothing (another program may move it): the cursor stays where the
    // synthetic input or the game's own warps left it.
    const bool display_moves = !g_have_known_cursor || !takes_only_synthetic_input();
    // After a warp to 500,300 while SDL still says 10,10, the answer stays 500,300. Once SDL says
    // 12,10, that becomes the new position.
    if (display_moves && (!g_have_known_cursor || now.x != g_last_sdl_cursor.x || now.y != g_last_sdl_cursor.y)) {
        g_last_sdl_cursor = now;
        g_known_cursor = now;
        g_have_known_cursor = true;
    }
    *screen = g_known_cursor;
    return true;
}

bool set_cursor_pos(int screen_x, int screen_y)
{
    if (!sdl_init_video() || SDL_WarpMouseGlobal(screen_x, screen_y) != 0) {
        return false;
    }
    // Reached only after a successful warp, so a refused one leaves the remembered position as it
    // was.
    remember_warp(POINT{screen_x, screen_y});
    return true;
}

bool warp_cursor(HWND hwnd, int x, int y)
{
    WINDOW_RECORD* rec = live(hwnd, "warp cursor");
    if (!rec) {
        return false;
    }
    // Through the same window origin that screen_to_client uses, so a position
    // read back right after a warp matches even while the desktop still moves
    // the window.
    POINT p = {x, y};
    client_to_screen(hwnd, &p);
    // If the global warp is refused, the pointer is placed relative to the window instead. The
    // same screen position is remembered either way.
    if (SDL_WarpMouseGlobal(p.x, p.y) != 0) {
        SDL_WarpMouseInWindow(rec->sdl, x, y);
    }
    remember_warp(p);
    return true;
}

namespace {
// When off, injected events carry zero marks, like events that were never tagged.
bool g_mark_synthetic = true;
Uint8 mark() { return g_mark_synthetic ? SYNTHETIC_MARK : 0; }
Uint32 mouse_mark() { return g_mark_synthetic ? SYNTHETIC_MOUSE_ID : 0; }
}  // namespace

void mark_synthetic_input_for_tests(bool on) { g_mark_synthetic = on; }

// Queues a key event and, for a press with text, a text event after it. Only the key event carries
// the mark. The handler does not run here; the events wait in SDL's queue.
bool inject_key(HWND hwnd, int vk, bool down, bool repeat, const char* text)
{
    WINDOW_RECORD* rec = live(hwnd, "synthetic key");
    if (!rec) {
        return false;
    }
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.timestamp = SDL_GetTicks();
    e.key.windowID = SDL_GetWindowID(rec->sdl);
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.padding2 = mark();
    e.key.keysym.scancode = sdl_scancode_from_vk(vk);
    // The key symbol follows the current keyboard layout, while the scancode names the physical
    // key.
    e.key.keysym.sym = SDL_GetKeyFromScancode(e.key.keysym.scancode);
    // SDL returns a negative value for an error and 0 when a filter dropped the event, so a
    // filtered event still counts as success.
    if (SDL_PushEvent(&e) < 0) {
        return false;
    }
    if (down && text && *text) {
        SDL_Event t;
        std::memset(&t, 0, sizeof t);
        t.type = SDL_TEXTINPUT;
        t.text.timestamp = e.key.timestamp;
        t.text.windowID = e.key.windowID;
        // The event holds a fixed-size buffer, so longer text is cut to fit and stays terminated.
        std::snprintf(t.text.text, sizeof t.text.text, "%s", text);
        return SDL_PushEvent(&t) >= 0;
    }
    return true;
}

// Takes client coordinates and leaves the relative motion at 0. It does not update the remembered
// cursor; move_cursor_synthetically does that.
bool inject_mouse_move(HWND hwnd, int x, int y)
{
    WINDOW_RECORD* rec = live(hwnd, "synthetic mouse");
    if (!rec) {
        return false;
    }
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_MOUSEMOTION;
    e.motion.timestamp = SDL_GetTicks();
    e.motion.windowID = SDL_GetWindowID(rec->sdl);
    e.motion.which = mouse_mark();
    e.motion.x = x;
    e.motion.y = y;
    return SDL_PushEvent(&e) >= 0;
}

bool inject_mouse_button(HWND hwnd, int button, bool down, int x, int y)
{
    WINDOW_RECORD* rec = live(hwnd, "synthetic mouse");
    if (!rec) {
        return false;
    }
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.timestamp = SDL_GetTicks();
    e.button.windowID = SDL_GetWindowID(rec->sdl);
    e.button.which = mouse_mark();
    // Uses SDL's button numbers. Each press is reported as a single click, so two quick presses
    // are not marked as a double click.
    e.button.button = static_cast<Uint8>(button);
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    return SDL_PushEvent(&e) >= 0;
}

// Only asks for the close, as the frame's close button would; the window lives on until something
// calls destroy_window.
bool inject_close_request(HWND hwnd)
{
    WINDOW_RECORD* rec = live(hwnd, "synthetic close");
    if (!rec) {
        return false;
    }
    SDL_Event e = window_event(rec->sdl, SDL_WINDOWEVENT_CLOSE);
    e.window.padding1 = mark();
    return SDL_PushEvent(&e) >= 0;
}

// Queues the focus event alone; the desktop's real input focus does not change, unlike with
// set_focus.
bool inject_focus(HWND hwnd, bool gained)
{
    WINDOW_RECORD* rec = live(hwnd, "synthetic focus");
    if (!rec) {
        return false;
    }
    SDL_Event e = window_event(rec->sdl, gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST);
    e.window.padding1 = mark();
    return SDL_PushEvent(&e) >= 0;
}

}  // namespace platform
