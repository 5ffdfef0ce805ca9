#pragma once
// The launcher's dialogs: an object over a dialog of the dialog layer that runs
// its own event loop and hands the dialog's messages to virtual handlers.
//
// The item operations of WIN_MITEM work on the game's window layer; a dialog and
// its controls are the dialog layer's, so WIN_DIALOG_ITEM takes those operations
// there. Its handle is the dialog layer's own and never reaches the window layer.
#include "foundation/list.h"
#include "foundation/winapi_app.h"
#include "platform/dialog.h"

class WIN_DIALOG_ITEM : public WIN_MITEM {
public:
    // The object is stored with its dialog or control. The toolkit's controls
    // handle their own input, so there is no window procedure to replace.
    void subclass() override;
    void set_focus() override;
    void hide(BOOL hide) override;
    RECT* get_client_rect(RECT* out) override;
    RECT* get_client_rect_screen(RECT* out) override;
    RECT* get_window_rect(RECT* out) override;
    void move(int x, int y, int w, int h) override;
    void set_position(int x, int y) override;
    void set_width(int w) override;
    void set_height(int h) override;
    LRESULT handle_message(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) override;
    BOOL is_enabled() override;
    void set_text(const char* text) override;

protected:
    static platform::DIALOG_BACKEND* layer() { return platform::dialog_backend(); }
};

class WIN_DIALOG : public WIN_DIALOG_ITEM {
public:
    // Links the dialog at the head of the list of live dialogs.
    WIN_DIALOG();
    // Takes the dialog out of the list and destroys its window.
    ~WIN_DIALOG() override;
    WIN_DIALOG(const WIN_DIALOG&) = delete;
    WIN_DIALOG& operator=(const WIN_DIALOG&) = delete;

    // WM_MOVE, WM_SIZE, WM_NOTIFY: the handler, 0; WM_INITDIALOG: on_init_dialog,
    // 1; WM_COMMAND: on_command, 1; anything else 0.
    virtual LRESULT handle_dialog_message(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
    // IDCANCEL ends the dialog (state 0) and answers true.
    virtual BOOL check_cancel(WORD command);
    virtual void on_idle() {}
    virtual BOOL on_init_dialog(WPARAM wparam, LPARAM lparam) = 0;
    virtual void on_notify(WPARAM wparam, LPARAM lparam) {}
    virtual void on_command(WPARAM wparam, LPARAM lparam);
    virtual void on_move(WPARAM wparam, LPARAM lparam) {}
    virtual void on_size(WPARAM wparam, LPARAM lparam) {}
    // True for a message meant for this dialog or one of its controls.
    virtual BOOL is_dialog_message(const MSG* msg);
    // Makes the window from the template of that id, owned by the parent's
    // window; on_init_dialog runs before it returns. When no window results the
    // reason is shown (show_last_error), else the window is shown.
    virtual void create(int template_id, WIN_DIALOG* parent);
    virtual BOOL destroy_window();
    // Serves the dialog until its state leaves -1: waits for the next event,
    // handles it, then on_idle.
    virtual void run();
    // Moves the window, keeping its size; show 1 shows it too.
    virtual void place_at(int x, int y, BOOL show);
    // Centred on the desktop plus the offset, never past its left or top edge.
    virtual void center_on_desktop(int dx, int dy);

    static LRESULT dialog_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
    // Asks each live dialog, newest first; stops at the first that takes it.
    static BOOL is_any_dialog_message(const MSG* msg);
    // The live dialogs, newest first; the list does not own them.
    static LIST<WIN_DIALOG*>& get_dialogs();

    int get_state() const { return state; }
    void set_state(int s) { state = s; }
    int get_template_id() const { return template_id; }
    WIN_DIALOG* get_parent() const { return parent; }

protected:
    int template_id = 0;
    WIN_DIALOG* parent = nullptr;
    int state = -1;  // -1 while the dialog runs

private:
    friend class LIST<WIN_DIALOG*>;
    WIN_DIALOG* next = nullptr;
};

// A box captioned "Error" with the dialog layer's reason for its last failure.
void show_last_error();
