#pragma once
// Objects over the controls of a dialog, bound to their items by id while the
// dialog initialises. A wrapper bound to an id the dialog has no control for has
// no handle: its calls do nothing and its questions answer "no".
#include "launcher/win_dialog.h"

// What every control wrapper shares: the owning dialog and the binding.
class WIN_CONTROL : public WIN_DIALOG_ITEM {
public:
    // Remembers the dialog and the id, takes the control's handle from the
    // dialog and stores the object with it.
    virtual void attach(WIN_DIALOG* dialog, int id);
    virtual void enable(BOOL on);
    WIN_DIALOG* get_dialog() const { return dialog; }

protected:
    // The command concerns this control and carries that notification code.
    BOOL is_notification(WPARAM wparam, LPARAM lparam, WORD code);

    WIN_DIALOG* dialog = nullptr;
};

class WIN_COMBOBOX : public WIN_CONTROL {
public:
    static constexpr int TEXT_LENGTH = 100;

    virtual void delete_string(int index);
    virtual void add_string(const char* text);
    virtual void reset_content();
    virtual int get_cur_sel();  // -1 when nothing is selected
    virtual void set_cur_sel(int index);
    // Ignoring case, from the first entry; -1 when none matches.
    virtual int find_string_exact(const char* text);
    // Texts in the object's buffer (at most 99 bytes), overwritten by the next call.
    virtual const char* get_cur_text();
    virtual const char* get_text(int index);
    virtual BOOL is_double_clicked(WPARAM wparam, LPARAM lparam);
    virtual BOOL is_sel_changed(WPARAM wparam, LPARAM lparam);
    virtual BOOL is_edit_changed(WPARAM wparam, LPARAM lparam);
    virtual BOOL is_focus_lost(WPARAM wparam, LPARAM lparam);
    virtual BOOL is_focus_gained(WPARAM wparam, LPARAM lparam);
    virtual int get_count();

private:
    char text_[TEXT_LENGTH] = {};
};

class WIN_CHECKBOX : public WIN_CONTROL {
public:
    virtual int get_check();  // 1 ticked
    virtual void set_check(int state);
    virtual BOOL is_clicked(WPARAM wparam, LPARAM lparam);
};

class WIN_BUTTON : public WIN_CONTROL {
public:
    virtual BOOL is_clicked(WPARAM wparam, LPARAM lparam);
    virtual BOOL is_focus_gained(WPARAM wparam, LPARAM lparam);
    virtual void set_state(BOOL pushed);
    virtual BOOL is_pushed();
    // The program's bitmap of that id as the button's image; nothing when the
    // program has none.
    virtual void set_image(int bitmap_id);
};

// The frame a picture is drawn into.
class WIN_AREA : public WIN_CONTROL {
public:
    RECT* get_client_rect(RECT* out) override;
};
