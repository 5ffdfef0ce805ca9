/*
 * Reads a text file into a linked list of lines and draws those lines over a background sprite,
 * moved a little further on each update. The window has two placements: the loaded one, and the
 * one in sprite_, which update works out afresh from the loaded one and the camera's or owner's
 * matrix. update then queues the render job and advances scroll_; the job calls render, which
 * takes the text's axes, clip planes and line positions from sprite_ and scroll_. A lasting change
 * to sprite_ therefore needs keep_placement after it. read_keys and save must go through the
 * entry's values in the same order.
 */
#include "effects/scroll_text.h"

#include <cstdio>
#include <cstring>

#include "effects/font3d.h"
#include "effects/other_fx.h"
#include "foundation/file_bin.h"
#include "foundation/file_desc.h"
#include "foundation/log_file.h"
#include "foundation/memory.h"
#include "foundation/path_interface.h"
#include "graphics/camera.h"
#include "graphics/d3d_renderer.h"
#include "graphics/lights.h"
#include "platform/d3dx_math.h"

namespace ACTION {

namespace {

constexpr const char* KEYWORD = "AC_SCROLLTEXT";
constexpr const char* NO_FONT_NAME = "None";
// Bits 0 and 1, one for each of the planes 0 and 1 that render sets.
constexpr DWORD BOTH_CLIP_PLANES = 0x3;

// 255 x part / band, kept inside 0..255 and cut to a whole number.
int band_alpha(float part, float band)
{
    // A part of 0.05 in a band of 0.1 gives 127.5, which is cut to 127. The limits come before the
    // cast because converting a NaN or a float too large for an int is undefined.
    float a = 255.0f * part / band;
    if (!(a > 0.0f)) return 0;  // also NaN
    if (a > 255.0f) a = 255.0f;
    return static_cast<int>(a);
}

// The plane through `point` with `normal`: what lies on the normal's side stays.
void plane_through(const D3DXVECTOR3& point, const D3DXVECTOR3& normal, float out[4])
{
    out[0] = normal.x;
    out[1] = normal.y;
    out[2] = normal.z;
    // A point p is kept while normal . p + out[3] >= 0; this value makes the sum exactly 0 at
    // `point`.
    out[3] = -D3DXVec3Dot(&normal, &point);
}

D3DXVECTOR3 unit(const D3DXVECTOR3& v)
{
    D3DXVECTOR3 out;
    D3DXVec3Normalize(&out, &v);
    return out;
}

}  // namespace

// ---- TEXT_HOLDER ---------------------------------------------------------------

AC_SCROLLTEXT::TEXT_HOLDER::TEXTLINE::TEXTLINE(const char* text, int length)
{
    // One byte more than the text, for the terminating zero. If this fails, text_ stays null and
    // length_ stays 0, a pair that get_text turns into "".
    text_ = NEW char[size_t(length) + 1];
    if (!text_) {
        log_printf("AC_SCROLLTEXT: no memory for a line of %d characters; it stays empty", length);
        return;
    }
    // Copied by count, since the caller's buffer has no terminating zero.
    std::memcpy(text_, text, size_t(length));
    text_[length] = 0;
    length_ = length;
}

AC_SCROLLTEXT::TEXT_HOLDER::TEXTLINE::~TEXTLINE() { delete[] text_; }

// Adding at the front leaves the lines in reverse order, so load and copy_from each turn the list
// round once when they are done. A line that can't be allocated is dropped and the others still go
// in.
void AC_SCROLLTEXT::TEXT_HOLDER::add_front(const char* text, int length)
{
    TEXTLINE* line = NEW TEXTLINE(text, length);
    if (!line) {
        log_printf("AC_SCROLLTEXT: no memory for line %d; the line is left out", lines_.get_count() + 1);
        return;
    }
    lines_.push_front(line);
}

BOOL AC_SCROLLTEXT::TEXT_HOLDER::load(const char* file_name, PATH_INTERFACE* paths)
{
    if (!file_name || !paths) {
        log_printf("AC_SCROLLTEXT: a text file without %s; the lines stay as they were",
                   file_name ? "folders to look in" : "a name");
        return FALSE;
    }
    const char* path = paths->get_path(PATH_INTERFACE::OTHER, file_name);
    FILE_BIN file;
    if (!file.open_read(path)) {
        log_printf("AC_SCROLLTEXT: the text file %s does not open; the lines stay as they were (%d)", path,
                   lines_.get_count());
        return FALSE;
    }
    // Cleared only now that the file is open; the failing returns above must leave the old lines
    // alone.
    clear();
    FILE* in = file.get_file();
    char piece[MAX_LINE];
    int n = 0;
    // c is an int so that EOF stays distinct from a byte of value 0xFF.
    for (int c = std::getc(in); c != EOF; c = std::getc(in)) {
        if (c == '\n') {
            // Two line feeds in a row come here with n at 0 and give an empty line, which keeps
            // its place as a gap in the scrolling text.
            add_front(piece, n);
            n = 0;
            continue;
        }
        // Stays inside piece: n is set back to 0 below as soon as it reaches MAX_LINE.
        piece[n++] = static_cast<char>(c);
        // 254 characters and a line feed make one line; 255 characters make a line of 254 and a
        // line of 1.
        if (n == MAX_LINE) {
            add_front(piece, n);
            n = 0;
            // A line of exactly the longest length ends here, not in an empty line.
            const int after = std::getc(in);
            // The character looked at belongs to the next piece, so it goes back into the stream
            // for the loop to read.
            if (after != '\n' && after != EOF) std::ungetc(after, in);
        }
    }
    if (n > 0) add_front(piece, n);  // the last line without a line feed
    lines_.reverse();
    return TRUE;
}

void AC_SCROLLTEXT::TEXT_HOLDER::copy_from(const TEXT_HOLDER* other)
{
    // Copying from itself would clear the very lines it is about to read.
    if (other == this) return;
    clear();
    for (const TEXTLINE* l = other->get_first(); l; l = l->next) add_front(l->get_text(), l->get_length());
    lines_.reverse();
}

// ---- AC_SCROLLTEXT ---------------------------------------------------------------

AC_SCROLLTEXT::AC_SCROLLTEXT() { job_.layer = 0; }

// Makes the sprite's present placement the base for every later update. Without this call a new
// placement lasts only until the next update, which overwrites sprite_ from the loaded values.
void AC_SCROLLTEXT::keep_placement()
{
    loaded_offset_ = sprite_.offset;
    loaded_x_edge_ = sprite_.x_edge;
    loaded_y_edge_ = sprite_.y_edge;
}

void AC_SCROLLTEXT::restore_placement()
{
    sprite_.offset = loaded_offset_;
    sprite_.x_edge = loaded_x_edge_;
    sprite_.y_edge = loaded_y_edge_;
}

BOOL AC_SCROLLTEXT::read_keys(FILE_DESC* file, char* font_name, int font_name_size, BOOL* text_file_named)
{
    LIGHTS::DESC_READER r(file, nullptr);
    // The pairs start from the present values, so when an earlier item fails and these are not
    // read, writing them back below changes nothing.
    float offsets[2] = {text_offset_x_, text_offset_y_};
    float fades[2] = {fade_in_, fade_out_};
    char text_file[ID_STRING::LENGTH] = "";
    r.label("FontId=");  // after a failed item nothing more is read
    r.word("FontId=", font_name, font_name_size);
    r.flag("MoveWithCamera=", &move_with_camera_);
    r.label("TextFile=");
    if (r.word("TextFile=", text_file, sizeof text_file)) {
        text_file_.copy(text_file);
        *text_file_named = TRUE;
    }
    r.floats("TextOffsetXY=", offsets, 2);
    r.floats("CharWidth=", &char_width_, 1);
    r.floats("MaxTextHeight=", &window_height_, 1);
    r.floats("ScrollVelocity=", &velocity_, 1);
    r.floats("LineDistances=", &line_distance_, 1);
    r.floats("FadeInOutDistance=", fades, 2);
    text_offset_x_ = offsets[0];
    text_offset_y_ = offsets[1];
    fade_in_ = fades[0];
    fade_out_ = fades[1];
    // Must return before the render states: they read from the file themselves, not through r, so
    // r's failure would not hold them back.
    if (!r.ok()) {
        r.report("AC_SCROLLTEXT", "the rest of the entry keeps its defaults");
        return FALSE;
    }
    // Each logs its own line when the file ends inside it.
    if (!sprite_states_.read(file) || !text_states_.read(file)) return FALSE;
    int rgb[3] = {red_, green_, blue_};
    r.ints("TextColorsRGB=", rgb, 3);
    // Just the low 8 bits count: 255 stays 255, 256 becomes 0 and 300 becomes 44.
    red_ = static_cast<BYTE>(rgb[0] & 0xFF);
    green_ = static_cast<BYTE>(rgb[1] & 0xFF);
    blue_ = static_cast<BYTE>(rgb[2] & 0xFF);
    r.report("AC_SCROLLTEXT", "the text stays white");
    return r.ok();
}

// A FALSE result still leaves an action that can be used: the fades are limited, and the font and
// lines are set from whatever was read before the entry broke off.
BOOL AC_SCROLLTEXT::load(FILE_DESC* file, const char* id, PATH_INTERFACE* paths)
{
    AC_LOOP_BASE::load(file, id, paths);
    sprite_.load(file, paths);
    // Has to come before any update, which would otherwise place the window from the default
    // placement instead of the one just read.
    keep_placement();
    char font_name[FILE_DESC::NAME_LENGTH] = "";
    BOOL text_file_named = FALSE;
    const BOOL whole = read_keys(file, font_name, sizeof font_name, &text_file_named);
    // The fades are divisors in band_alpha, so zero and negative bands are raised here, also after
    // a read that failed halfway.
    if (fade_in_ < MIN_FADE) fade_in_ = MIN_FADE;
    if (fade_out_ < MIN_FADE) fade_out_ = MIN_FADE;
    font_ = nullptr;
    if (font_name[0] && !str_equal(font_name, NO_FONT_NAME)) {
        font_ = FONT3D_MNGR::get_instance()->get_font(font_name, paths);
    }
    // A text file that does not open leaves no lines: the window alone is drawn.
    lines_.clear();
    if (text_file_named) lines_.load(text_file_, paths);
    return whole;
}

void AC_SCROLLTEXT::save(FILE_DESC* file, int flags)
{
    write_entry_head(file, KEYWORD);
    // After an update sprite_ holds the window with a matrix already applied. Saved like that, the
    // matrix would be applied a second time once the entry is loaded again.
    restore_placement();
    sprite_.save(file);
    file->write_string("FontId=", TRUE);
    // A missing font is written as the word that load recognises as no font, so the entry keeps a
    // value after this label.
    file->write_string(font_ ? font_->get_id().c_str() : NO_FONT_NAME, FALSE);
    file->write_string("MoveWithCamera=", TRUE);
    file->write_bool(move_with_camera_);
    file->write_string("TextFile=", TRUE);
    file->write_string(text_file_.c_str(), TRUE);
    file->write_string("TextOffsetXY=", TRUE);
    file->write_float(text_offset_x_);
    file->write_float(text_offset_y_);
    file->write_string("CharWidth=", TRUE);
    file->write_float(char_width_);
    file->write_string("MaxTextHeight=", TRUE);
    file->write_float(window_height_);
    file->write_string("ScrollVelocity=", TRUE);
    file->write_float(velocity_);
    file->write_string("LineDistances=", TRUE);
    file->write_float(line_distance_);
    file->write_string("FadeInOutDistance=", TRUE);
    file->write_float(fade_in_);
    file->write_float(fade_out_);
    sprite_states_.write(file);
    text_states_.write(file);
    file->write_string("TextColorsRGB=", TRUE);
    file->write_int(red_);
    file->write_int(green_);
    file->write_int(blue_);
}

void AC_SCROLLTEXT::update()
{
    if (paused_) return;
    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    const CAMERA* camera = r->get_camera();
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // Identity stays in use when the chosen source is missing: with move-with-camera on and no
    // camera, the owner's matrix is not taken instead.
    const D3DXMATRIX* m = &identity;
    if (move_with_camera_ && camera) {
        m = camera->get_matrix();
    } else if (!move_with_camera_ && frame_ && frame_->world) {
        m = frame_->world;
    }
    // Computed from the loaded vectors, never from last frame's result, so the matrices don't pile
    // up. The centre is a point and takes the translation; the edges are directions and take just
    // rotation and scale.
    D3DXVec3TransformCoord(&sprite_.offset, &loaded_offset_, m);
    D3DXVec3TransformNormal(&sprite_.x_edge, &loaded_x_edge_, m);
    D3DXVec3TransformNormal(&sprite_.y_edge, &loaded_y_edge_, m);
    if (move_with_camera_) {
        job_.depth = CAMERA_DEPTH;
    } else {
        // Needs the offset placed above; the loaded one would give the depth of a window not yet
        // moved.
        job_.calc_depth(&sprite_.offset);
    }
    RENDER_LIST::get_instance()->add_job(&job_);

    scroll_ += r->get_frametimer()->get_frame_time() * velocity_;
    if (static_cast<float>(lines_.get_count()) * line_distance_ < scroll_) {
        scroll_ = -window_height_;  // the first line enters again at the bottom edge
    }
}

// The order of the cases matters, as each relies on those before it having failed. In a window 1
// high with fades of 0.1, a line from -0.05 to 0.05 gets 0 and 127, one from 0.05 to 0.15 gets 127
// and 255, one from 0.5 to 0.6 gets 255 twice, and one from 0.95 to 1.05 gets 127 and 0. The top
// band is tested first, so it decides where the two bands overlap.
void AC_SCROLLTEXT::fade_alphas(float y_top, float y_bottom, float height, float fade_in, float fade_out, int* top,
                                int* bottom)
{
    const float h = height, fi = fade_in, fo = fade_out;
    if (y_bottom < 0.0f || y_top > h) {
        *top = *bottom = 0;
    } else if (y_top < 0.0f) {
        *top = 0;
        *bottom = band_alpha(y_bottom, fo);
    } else if (y_bottom < fo) {
        *top = band_alpha(y_top, fo);
        *bottom = band_alpha(y_bottom, fo);
    } else if (y_top < fo) {
        *top = band_alpha(y_top, fo);
        *bottom = 255;
    } else if (y_bottom > h) {
        *top = band_alpha(h - y_top, fi);
        *bottom = 0;
    } else if (y_top > h - fi) {
        *top = band_alpha(h - y_top, fi);
        *bottom = band_alpha(h - y_bottom, fi);
    } else if (y_bottom > h - fi) {
        *top = 255;
        *bottom = band_alpha(h - y_bottom, fi);
    } else {
        *top = *bottom = 255;
    }
}

void AC_SCROLLTEXT::render()
{
    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    // The sprite's vectors and the text positions are in world space already; a world matrix left
    // by another job would move them again.
    r->set_world_identity();
    sprite_states_.apply();
    OTHER_FX::MINISPRITE::DESC::render(&sprite_);
    // A font without cells draws nothing and has no line height: no font.
    if (!lines_.get_count() || !font_ || !font_->has_cells()) return;
    // The early returns all come before the clip planes are switched on, so none of them leaves
    // clipping active for later jobs.
    platform::DEVICE* device = r->get_device();
    if (!device) return;

    // The window as placed this frame: the owner's matrix is in the sprite already.
    const D3DXVECTOR3 right = unit(sprite_.x_edge);
    const D3DXVECTOR3 up = unit(sprite_.y_edge);
    const D3DXVECTOR3 down = -up;
    // The edges are half-edges from the centre: offset (0,0,0) with edges (1,0,0) and (0,1,0)
    // gives the top-left corner (-1,1,0).
    const D3DXVECTOR3 corner = sprite_.offset - sprite_.x_edge + sprite_.y_edge;
    // right and down have unit length, so the text offsets are world units and don't grow with the
    // window's edges.
    const D3DXVECTOR3 top_edge = corner + right * text_offset_x_ + down * text_offset_y_;
    float plane[4];
    // Plane 0 keeps what lies below the top edge, plane 1 what lies above the bottom edge;
    // together they leave a strip window_height_ high.
    plane_through(top_edge, down, plane);
    device->set_clip_plane(0, plane);
    plane_through(top_edge - up * window_height_, up, plane);
    device->set_clip_plane(1, plane);
    r->set_render_state(platform::RS_CLIPPLANEENABLE, BOTH_CLIP_PLANES);

    const float line_height = char_width_ * font_->get_cell_height() / font_->get_cell_width();
    int k = 0;
    for (const TEXT_HOLDER::TEXTLINE* line = lines_.get_first(); line; line = line->next, ++k) {
        // Depth of the line's top below the top edge.
        const float y_top = static_cast<float>(k) * line_distance_ - scroll_;
        const float y_bottom = y_top + line_height;
        // Lines wholly outside the window would be clipped and have alpha 0.
        if (y_top > window_height_) {
            // Stopping is right only if each later line starts lower still. With a line distance
            // of 0 or less that doesn't hold, so the loop goes on to the next line.
            if (line_distance_ > 0.0f && line_height >= 0.0f) break;  // so are all after it
            continue;
        }
        if (y_bottom < 0.0f) continue;
        int top = 0, bottom = 0;
        fade_alphas(y_top, y_bottom, window_height_, fade_in_, fade_out_, &top, &bottom);
        const D3DCOLOR top_colour = D3DCOLOR_ARGB(top, red_, green_, blue_);
        const D3DCOLOR bottom_colour = D3DCOLOR_ARGB(bottom, red_, green_, blue_);
        // The first two entries carry the alpha of the line's top edge, the last two that of its
        // bottom edge.
        const D3DCOLOR colours[4] = {top_colour, top_colour, bottom_colour, bottom_colour};
        const D3DXVECTOR3 pos = top_edge + down * y_top;
        font_->draw_text_gradient(line->get_text(), &pos, &right, &down, char_width_, colours, TRUE, &text_states_);
    }
    // Leaving the planes on would cut whatever is drawn next. The loop above has no return, so
    // this line is always reached once they are enabled.
    r->set_render_state(platform::RS_CLIPPLANEENABLE, 0);
}

// A new setting has to be added here too, or clones fall back to its default. The font pointer is
// shared because the manager owns the font; job_ is left out because it points back to its own
// action.
void AC_SCROLLTEXT::copy_settings(AC_SCROLLTEXT* other) const
{
    other->text_file_ = text_file_;
    sprite_.copy_to(&other->sprite_);
    other->loaded_offset_ = loaded_offset_;
    other->loaded_x_edge_ = loaded_x_edge_;
    other->loaded_y_edge_ = loaded_y_edge_;
    other->font_ = font_;
    other->move_with_camera_ = move_with_camera_;
    other->text_offset_x_ = text_offset_x_;
    other->text_offset_y_ = text_offset_y_;
    other->char_width_ = char_width_;
    other->window_height_ = window_height_;
    other->velocity_ = velocity_;
    other->line_distance_ = line_distance_;
    other->fade_in_ = fade_in_;
    other->fade_out_ = fade_out_;
    other->red_ = red_;
    other->green_ = green_;
    other->blue_ = blue_;
    other->sprite_states_ = sprite_states_;
    other->text_states_ = text_states_;
}

AC_LOOP_BASE* AC_SCROLLTEXT::clone()
{
    AC_SCROLLTEXT* copy = NEW AC_SCROLLTEXT;
    if (!copy) {
        log_printf("AC_SCROLLTEXT: no memory to clone %s", id_.c_str());
        return nullptr;
    }
    copy->id_.set(&id_);
    copy_settings(copy);
    // Copied from memory, not read from the file again, so the clone has the same lines even if
    // the file has changed or gone.
    copy->lines_.copy_from(&lines_);
    return copy;
}

void AC_SCROLLTEXT::transform(const D3DXMATRIX* m)
{
    if (!m) return;
    const D3DXVECTOR3 offset = sprite_.offset, x_edge = sprite_.x_edge, y_edge = sprite_.y_edge;
    D3DXVec3TransformCoord(&sprite_.offset, &offset, m);
    D3DXVec3TransformNormal(&sprite_.x_edge, &x_edge, m);
    D3DXVec3TransformNormal(&sprite_.y_edge, &y_edge, m);
}

void AC_SCROLLTEXT::init(const char* texture, const char* font_name, const char* text_file, PATH_INTERFACE* paths)
{
    text_file_.set(text_file);
    sprite_.init_default(texture, paths);
    font_ = FONT3D_MNGR::get_instance()->get_font(font_name, paths);
    // load keeps the old lines when the file doesn't open, so they are cleared first;
    // set_text_file leaves out this step on purpose of keeping them.
    lines_.clear();
    lines_.load(text_file_, paths);
    text_offset_x_ = text_offset_y_ = 0.0f;
    char_width_ = 0.1f;
    window_height_ = 1.0f;
    velocity_ = 0.1f;
    line_distance_ = 0.1f;
    fade_in_ = fade_out_ = 0.1f;
    // Must follow init_default, which gives the sprite its new placement.
    keep_placement();
    move_with_camera_ = FALSE;
    sprite_states_.set_transparent();
    text_states_.set_transparent();
}

void AC_SCROLLTEXT::set_layout(const LAYOUT& layout)
{
    text_offset_x_ = layout.text_x;
    text_offset_y_ = layout.text_y;
    char_width_ = layout.char_width;
    window_height_ = layout.window_height;
    velocity_ = layout.velocity;
    line_distance_ = layout.line_distance;
    // A comparison with NaN is false, so a NaN fade ends up as MIN_FADE as well.
    fade_in_ = layout.fade_in >= MIN_FADE ? layout.fade_in : MIN_FADE;
    fade_out_ = layout.fade_out >= MIN_FADE ? layout.fade_out : MIN_FADE;
}

void AC_SCROLLTEXT::set_window(const D3DXVECTOR3& offset, const D3DXVECTOR3& x_edge, const D3DXVECTOR3& y_edge)
{
    sprite_.offset = offset;
    sprite_.x_edge = x_edge;
    sprite_.y_edge = y_edge;
    keep_placement();
}

void AC_SCROLLTEXT::set_text_colour(BYTE red, BYTE green, BYTE blue)
{
    red_ = red;
    green_ = green;
    blue_ = blue;
}

void AC_SCROLLTEXT::set_font(const char* font_name)
{
    if (FONT3D* loaded = FONT3D_MNGR::get_instance()->get_font(font_name, nullptr)) font_ = loaded;
}

void AC_SCROLLTEXT::set_text_file(const char* file_name, PATH_INTERFACE* paths)
{
    text_file_.set(file_name);
    lines_.load(text_file_, paths);
}

// Call it after init, which turns the flag off again. read_keys sets the flag alone, because an
// entry brings both state blocks with it.
void AC_SCROLLTEXT::set_move_with_camera(BOOL on)
{
    move_with_camera_ = on;
    sprite_states_.set(RENDERSTATES::Z_TEST, !on);
    text_states_.set(RENDERSTATES::Z_TEST, !on);
}

}  // namespace ACTION
