#pragma once
// The one-line text field of the menus (the highscore menu takes the players'
// names with it): characters arrive one at a time from the menu's WM_CHAR
// messages, Enter finishes the entry, and the text is drawn facing the camera
// with a bitmap font, followed by a blinking "_" while the field has the focus.
// Characters are the single bytes the window layer types (Windows-1252).
// Main thread only.
#include "platform/d3dx_types.h"
#include "platform/win_types.h"

class FONT3D;

namespace MENUITEMS2D {

class TEXTEDIT {
public:
    static constexpr int TEXT_SIZE = 256;
    // The longest text: the text's room without its terminator.
    static constexpr int MAX_LENGTH = TEXT_SIZE - 1;
    // Seconds of game time the cursor stays on, then off.
    static constexpr float CURSOR_INTERVAL = 0.4f;

    TEXTEDIT() = default;
    virtual ~TEXTEDIT() = default;

    // Letters and digits of ASCII: what isalnum answers in the C locale, whatever
    // locale the process runs in, so "é" and the other Windows-1252 letters are
    // refused. A value outside 0..255 is no character. A derived field may take
    // other characters.
    virtual BOOL accepts_char(int ch);

    // Empty text, cursor off, editing again.
    void clear();
    // clear, then the settings; max_len is kept within 0..MAX_LENGTH, the
    // initial text (empty for null) cut to it; a null view_pos keeps the position.
    void init(FONT3D* font, int max_len, const D3DXVECTOR3* view_pos, float size, D3DCOLOR color, const char* text);
    // A copy of text cut to the maximum length; null empties the field.
    void set_text(const char* text);
    // In the camera's own space: where the text's top-left corner is drawn. Null
    // keeps the position.
    void set_position(const D3DXVECTOR3* view_pos);
    // One WM_CHAR: Enter (13) finishes, Backspace (8) takes the last character
    // back, any other accepted byte is appended while the text is shorter than
    // the maximum. Nothing once finished; a value outside 0..255 is refused.
    // flags is not used.
    void on_char(int ch, int flags = 0);
    // Once per frame inside the scene. The cursor flips every CURSOR_INTERVAL of
    // game time, so it stops while the game is paused.
    void draw(BOOL focused);

    const char* get_text() const { return text_; }
    int get_length() const { return length_; }
    int get_max_length() const { return max_len_; }
    const D3DXVECTOR3* get_position() const { return &position_; }
    BOOL is_finished() const { return finished_; }
    // The owner starts an entry again without clearing its text.
    void set_finished(BOOL finished) { finished_ = finished ? TRUE : FALSE; }
    BOOL is_cursor_visible() const { return cursor_visible_; }

private:
    FONT3D* font_ = nullptr;  // the font manager's
    char text_[TEXT_SIZE] = {};
    int length_ = 0;
    int max_len_ = 0;
    D3DXVECTOR3 position_{0.0f, 0.0f, 0.0f};
    float size_ = 0.0f;
    D3DCOLOR color_ = 0xFFFFFFFF;
    BOOL cursor_visible_ = FALSE;
    float toggle_time_ = 0.0f;  // game time of the next cursor flip
    BOOL finished_ = FALSE;
};

}  // namespace MENUITEMS2D
