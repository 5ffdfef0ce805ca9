/*
 * Drives another process's window over its own connection to the X server. The search walks the
 * window tree for a title and answers a screen rectangle, from which a caller can pick the point
 * to click; pointer and key events then go in through the XTest extension. All entry points share
 * one connection, opened on first use, and answer false without it.
 */
#include "platform/x_test_input.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace platform {
namespace {

std::string title_of(Display* dpy, Window w)
{
    Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    Atom net_name = XInternAtom(dpy, "_NET_WM_NAME", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    std::string title;
    // The length counts 32-bit units, so at most 4096 bytes of the title are read. A window
    // without this property falls through to the older WM_NAME below, and one with neither gives
    // an empty title.
    if (XGetWindowProperty(dpy, w, net_name, 0, 1024, False, utf8, &type, &format, &count, &left, &data) ==
            Success &&
        data) {
        title.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
        return title;
    }
    char* name = nullptr;
    if (XFetchName(dpy, w, &name) && name) {
        title = name;
        XFree(name);
    }
    return title;
}

// Depth-first through the tree, so a window a desktop has framed is found too.
bool search(Display* dpy, Window w, const char* title, RECT* out)
{
    XWindowAttributes a;
    // IsViewable needs the window and all its ancestors mapped; a hidden window with the right
    // title is passed over.
    if (XGetWindowAttributes(dpy, w, &a) && a.map_state == IsViewable && title_of(dpy, w) == title) {
        int x = 0, y = 0;
        Window child;
        // The window's own origin is translated to the root, since its attributes are relative to
        // the parent: 640x480 at screen point (100, 50) gives {100, 50, 740, 530}.
        XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), 0, 0, &x, &y, &child);
        *out = RECT{x, y, x + a.width, y + a.height};
        return true;
    }
    Window root, parent, *children = nullptr;
    unsigned int n = 0;
    bool found = false;
    if (XQueryTree(dpy, w, &root, &parent, &children, &n)) {
        for (unsigned int i = 0; i < n && !found; ++i) {
            found = search(dpy, children[i], title, out);
        }
        if (children) {
            XFree(children);
        }
    }
    return found;
}

// Other programs on the same display make and destroy windows while the tree is
// walked; a window gone between listing and asking is no fault of the search.
// Xlib's default handler would end the whole process on it.
int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

Display* display()
{
    // A failed open is remembered too, so there is no second try in the same run. The error
    // handler is Xlib's one for the whole process, not for this connection alone.
    static Display* dpy = [] {
        Display* opened = XOpenDisplay(nullptr);
        if (opened) {
            XSetErrorHandler(ignore_x_errors);
        }
        return opened;
    }();
    return dpy;
}

}  // namespace

bool find_x_window(const char* title, RECT* out, int timeout_ms)
{
    Display* dpy = display();
    if (!dpy) {
        return false;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    // The test comes last, so a timeout of 0 still searches once.
    do {
        XSync(dpy, False);
        if (search(dpy, DefaultRootWindow(dpy), title, out)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

bool x_click(int x, int y)
{
    Display* dpy = display();
    if (!dpy) {
        return false;
    }
    XTestFakeMotionEvent(dpy, -1, x, y, CurrentTime);
    // XSync waits until the server has handled the motion, so the press lands at the new position.
    XSync(dpy, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
    XSync(dpy, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
    XSync(dpy, False);
    return true;
}

bool x_key(const char* keysym_name)
{
    Display* dpy = display();
    KeySym sym = keysym_name ? XStringToKeysym(keysym_name) : NoSymbol;
    KeyCode code = dpy && sym != NoSymbol ? XKeysymToKeycode(dpy, sym) : 0;
    // Code 0 covers a missing display, a null or unknown name, and a symbol that no key of the
    // current keyboard gives.
    if (!code) {
        return false;
    }
    XTestFakeKeyEvent(dpy, code, True, CurrentTime);
    XSync(dpy, False);
    XTestFakeKeyEvent(dpy, code, False, CurrentTime);
    XSync(dpy, False);
    return true;
}

}  // namespace platform
