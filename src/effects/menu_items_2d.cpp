/*
 * Keeps a typed line in a fixed, zero-terminated buffer and draws it with a blinking cursor.
 * on_char edits the buffer under the limit that init sets, and draw works on a local copy, so the
 * cursor stays out of the stored text. init comes before typing: until then the maximum is 0 and
 * no character fits.
 */
#include "effects/menu_items_2d.h"

#include <cstring>

#include "effects/font3d.h"
#include "graphics/d3d_renderer.h"

namespace MENUITEMS2D {

namespace {
constexpr int ENTER = 13;
constexpr int BACKSPACE = 8;
}  // namespace

BOOL TEXTEDIT::accepts_char(int ch)
{
    // Spelled out rather than asked of isalnum, whose answer for bytes above 127
    // follows whatever locale a library may have set.
    return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
}

void TEXTEDIT::clear()
{
    std::memset(text_, 0, sizeof text_);
    length_ = 0;
    cursor_visible_ = FALSE;
    toggle_time_ = 0.0f;
    finished_ = FALSE;
}

void TEXTEDIT::init(FONT3D* font, int max_len, const D3DXVECTOR3* view_pos, float size, D3DCOLOR color,
                    const char* text)
{
    clear();
    font_ = font;
    max_len_ = max_len < 0 ? 0 : (max_len > MAX_LENGTH ? MAX_LENGTH : max_len);
    set_position(view_pos);
    size_ = size;
    color_ = color;
    // Comes last because set_text cuts the text to max_len_, which must already hold the new
    // limit.
    set_text(text);
}

void TEXTEDIT::set_text(const char* text)
{
    std::memset(text_, 0, sizeof text_);
    length_ = 0;
    if (text) {
        while (length_ < max_len_ && text[length_]) {
            text_[length_] = text[length_];
            ++length_;
        }
    }
}

void TEXTEDIT::set_position(const D3DXVECTOR3* view_pos)
{
    if (view_pos) {
        position_ = *view_pos;
    }
}

void TEXTEDIT::on_char(int ch, int flags)
{
    if (finished_ || ch < 0 || ch > 255) {
        return;
    }
    if (ch == ENTER) {
        finished_ = TRUE;
    } else if (ch == BACKSPACE) {
        if (length_ > 0) {
            // Zeroing the dropped byte keeps the text terminated at length_: "ab" becomes "a" with
            // length 1.
            text_[--length_] = 0;
        }
    } else if (length_ < max_len_ && accepts_char(ch)) {
        // No terminator is written because the bytes past length_ are already 0; the limit of 255
        // leaves the last of the 256 bytes for it.
        text_[length_++] = static_cast<char>(ch);
    }
}

void TEXTEDIT::draw(BOOL focused)
{
    // Runs before the font and focus tests, so the blink goes on in a field without focus.
    if (D3D_RENDERER::get_instance()->get_frametimer()->check_interval(&toggle_time_, CURSOR_INTERVAL)) {
        cursor_visible_ = !cursor_visible_;
    }
    if (!font_) {
        return;
    }
    char shown[TEXT_SIZE + 1];  // the longest text and the cursor
    std::memcpy(shown, text_, size_t(length_));
    int n = length_;
    if (focused && cursor_visible_ && !finished_) {
        shown[n++] = '_';
    }
    shown[n] = 0;
    font_->draw_text_screen(shown, &position_, size_, color_);
}

}  // namespace MENUITEMS2D
