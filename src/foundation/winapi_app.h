#pragma once
// The application object and the window classes both programs build on. Every
// window and subclassed control shares one window procedure, which hands each
// message to the object's handle_message; the object is stored with its window.
#include "platform/system_messages.h"

class WINAPI_APP {
public:
    static WINAPI_APP* get_instance();
    WINAPI_APP();
    virtual ~WINAPI_APP();

    // Set once by the entry function, before the first window.
    void set_instance(HINSTANCE instance) { instance_ = instance; }
    HINSTANCE get_module_instance() const { return instance_; }

private:
    HINSTANCE instance_ = nullptr;
};

// One window or control: its handle, its control id and the procedure it had
// before subclass replaced it.
class WIN_MITEM {
public:
    WIN_MITEM() = default;
    virtual void subclass();
    virtual void reserved() {}
    virtual ~WIN_MITEM() = default;  // leaves the window alone
    virtual BOOL is_item(WORD id, HWND hwnd);
    virtual void set_focus();
    virtual void hide(BOOL hide);
    virtual RECT* get_client_rect(RECT* out);
    virtual RECT* get_client_rect_screen(RECT* out);
    virtual RECT* get_window_rect(RECT* out);
    virtual int get_client_width();
    virtual int get_client_height();
    virtual int get_width();
    virtual int get_height();
    virtual void move(int x, int y, int w, int h);
    virtual void set_position(int x, int y);
    virtual void set_width(int w);
    virtual void set_height(int h);
    virtual void set_client_height(int h);
    virtual void set_client_width(int w);
    // Default: the saved procedure, so a subclassed control keeps its behaviour.
    virtual LRESULT handle_message(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
    virtual BOOL is_enabled();
    virtual void set_text(const char* text);

    HWND get_hwnd() const { return hwnd; }
    WORD get_control_id() const { return control_id; }

protected:
    WNDPROC saved_proc = nullptr;
    HWND hwnd = nullptr;
    WORD control_id = 0;
};

class WIN_WINDOW : public WIN_MITEM {
public:
    WIN_WINDOW() = default;
    ~WIN_WINDOW() override = default;  // the window lives until the process ends
    RECT* get_client_rect(RECT* out) override;
    // Close and Escape post the quit message; other keys are swallowed.
    LRESULT handle_message(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) override;

    virtual void set_client_rect(const RECT* r);
    // The client area, not the outer window, becomes w by h. Messages reach
    // handle_message from the first resize inside this call on.
    virtual void create(const char* title, int x, int y, int w, int h, UINT class_style, DWORD window_style,
                        UINT menu_id, const char* icon, const char* cursor, int stock_brush, WIN_WINDOW* parent,
                        BOOL show);
    virtual void create_child(HWND parent);
    virtual void create_default(int stock_brush);
    virtual void set_vscroll(int pos, int min, int max, int page);
    virtual void on_vscroll(WORD request, int ignored);
    virtual void set_hscroll(int pos, int min, int max, int page);
    virtual void on_hscroll(WORD request, int ignored);
    virtual void set_parent(WIN_WINDOW* parent);
    virtual void set_bounds(int x, int y, int w, int h);
    virtual void center_on_desktop(int dx, int dy);
    virtual void set_title(const char* text);

    // Switches between a window with frame and the full screen at the client size.
    void set_fullscreen(BOOL fullscreen);
    WIN_WINDOW* get_parent() const { return parent_; }

    // "WIN_WINDOW_%d" with a run-wide counter from 0; one static buffer.
    static const char* make_class_name();
    static LRESULT window_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

private:
    void set_scroll(int bar, int pos, int min, int max, int page);
    void on_scroll(int bar, WORD request);

    WIN_WINDOW* parent_ = nullptr;
};

// Resource names of the system cursor and icon, as the game passes them.
extern const char* const IDC_ARROW;
extern const char* const IDI_APPLICATION;
