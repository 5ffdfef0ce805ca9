#pragma once
// The scroll-text action: the lines of a text file scrolling upward through a
// window in 3D space, for credits and similar screens. The window is a mini
// sprite, drawn first as the text's background; the lines are drawn with a
// bitmap font, cut at the window's top and bottom edges by two clip planes and
// faded by vertex alpha in a band above the bottom edge (fade-in) and below the
// top edge (fade-out). After its last line has passed the top the text starts
// again with its first line entering at the bottom. The window follows its
// owner's world matrix, or with move-with-camera the camera's, so that it stays
// put on screen.
//
// Descriptor entry after "Action=" / "ID=", one label word (skipped unread)
// before each group of values:
//   the mini-sprite block (Offset=, XYDir=, Texture=, StartUV=, DeltaUV=, 4ColorsRGBA=)
//   FontId= font file ("None": no font) / MoveWithCamera= Yes|No /
//   TextFile= text file in the "Other\" folder / TextOffsetXY= x y (from the
//   window's top-left corner, along the window and downward) / CharWidth= cell
//   width in world units / MaxTextHeight= window height / ScrollVelocity= units
//   a second of game time / LineDistances= top to top / FadeInOutDistance=
//   fade-in (bottom band) fade-out (top band) / Renderstates= sprite /
//   Renderstates= text / TextColorsRGB= r g b (low 8 bits)
//
// The text file is read as bytes, one line per line feed, which is dropped (a
// carriage return before it stays). A line longer than 254 characters goes on
// as the next line.
//
// The font belongs to FONT3D_MNGR, the sprite's texture and buffer to their
// managers; the action owns its lines. Main thread only.
#include "effects/action.h"
#include "effects/mini_sprite.h"
#include "foundation/list.h"
#include "foundation/names.h"
#include "graphics/render_list.h"
#include "graphics/render_states.h"

class FONT3D;

namespace ACTION {

class AC_SCROLLTEXT : public AC_LOOP_BASE {
public:
    // The lines of the text, in file order.
    class TEXT_HOLDER {
    public:
        // The longest line kept; a longer one goes on as the next line.
        static constexpr int MAX_LINE = 254;

        class TEXTLINE {
        public:
            // Copies `length` bytes of text; an empty line when memory runs out.
            TEXTLINE(const char* text, int length);
            TEXTLINE(const TEXTLINE&) = delete;
            TEXTLINE& operator=(const TEXTLINE&) = delete;
            virtual ~TEXTLINE();

            const char* get_text() const { return text_ ? text_ : ""; }
            int get_length() const { return length_; }

            TEXTLINE* next = nullptr;  // the holder's list

        private:
            char* text_ = nullptr;  // own heap copy, zero-terminated
            int length_ = 0;
        };

        TEXT_HOLDER() { lines_.set_owner(TRUE); }
        TEXT_HOLDER(const TEXT_HOLDER&) = delete;
        TEXT_HOLDER& operator=(const TEXT_HOLDER&) = delete;
        virtual ~TEXT_HOLDER() = default;

        // The lines of "Other\<file_name>". FALSE when it does not open: the old
        // lines stay (one log line).
        BOOL load(const char* file_name, PATH_INTERFACE* paths);
        // Own copies of other's lines, in their order.
        void copy_from(const TEXT_HOLDER* other);
        void clear() { lines_.clear(); }

        int get_count() const { return lines_.get_count(); }
        // The first line; the others follow along their next links.
        const TEXTLINE* get_first() const { return lines_.get_first(); }

    private:
        // Adds the line before the others; load reverses the list at the end.
        void add_front(const char* text, int length);

        LIST<TEXTLINE*> lines_;
    };

    AC_SCROLLTEXT();
    ~AC_SCROLLTEXT() override = default;

    BOOL load(FILE_DESC* file, const char* id, PATH_INTERFACE* paths) override;
    // The window as loaded, not as placed this frame.
    void save(FILE_DESC* file, int flags) override;
    // The text starts again from the top of the window.
    void start() override { scroll_ = 0.0f; }
    // Places the window, queues the render job and scrolls; nothing while paused.
    void update() override;
    AC_LOOP_BASE* clone() override;
    // Moves the window as placed this frame; the next update places it again
    // from the loaded placement.
    void transform(const D3DXMATRIX* m) override;
    int get_type() override { return TYPE_SCROLLTEXT; }
    // A paused scroll text is neither moved nor drawn.
    void set_paused(BOOL paused) override { paused_ = paused; }
    BOOL is_paused() override { return paused_; }

    // Set-up without a descriptor: a unit window showing the whole texture, a
    // cell width of 0.1 and a window 1 high, scrolling 0.1 a second, lines 0.1
    // apart, fades of 0.1, transparent states for both.
    virtual void init(const char* texture, const char* font_name, const char* text_file, PATH_INTERFACE* paths);
    // Only a font already loaded is taken; otherwise the font stays.
    virtual void set_font(const char* font_name);
    // Keeps the name and reads the lines again (a file that does not open keeps the old ones).
    virtual void set_text_file(const char* file_name, PATH_INTERFACE* paths);
    // On: both render-state blocks lose their Z test (drawn over everything).
    virtual void set_move_with_camera(BOOL on);

    // For scroll texts built in code, after init: the text's place in the
    // window, its cell width, the window's height, the speed, the line distance
    // and the fade bands (kept at least MIN_FADE), as an entry gives them.
    struct LAYOUT {
        float text_x = 0.0f, text_y = 0.0f;
        float char_width = 0.1f;
        float window_height = 1.0f;
        float velocity = 0.1f;
        float line_distance = 0.1f;
        float fade_in = 0.1f, fade_out = 0.1f;
    };
    void set_layout(const LAYOUT& layout);
    // The window's centre and half-edges, which become the loaded placement.
    void set_window(const D3DXVECTOR3& offset, const D3DXVECTOR3& x_edge, const D3DXVECTOR3& y_edge);
    void set_text_colour(BYTE red, BYTE green, BYTE blue);

    // From the render job, inside the scene: the window, then the lines that
    // reach into it.
    void render();

    // The alpha at a line's top and bottom edge (0..255) for a line whose top
    // lies y_top and whose bottom y_bottom below the window's top edge, in a
    // window `height` high with the given fade bands (both above 0).
    static void fade_alphas(float y_top, float y_bottom, float height, float fade_in, float fade_out, int* top,
                            int* bottom);

    static constexpr float MIN_FADE = 0.001f;
    static constexpr float CAMERA_DEPTH = 0.001f;  // job depth with move-with-camera: in front of everything

    const char* get_text_file_name() const { return text_file_.c_str(); }
    const TEXT_HOLDER* get_lines() const { return &lines_; }
    FONT3D* get_font() const { return font_; }
    OTHER_FX::MINISPRITE::DESC* get_sprite() { return &sprite_; }
    const RENDERSTATES* get_sprite_states() const { return &sprite_states_; }
    const RENDERSTATES* get_text_states() const { return &text_states_; }
    BOOL is_move_with_camera() const { return move_with_camera_; }
    float get_scroll_position() const { return scroll_; }
    float get_window_height() const { return window_height_; }
    float get_line_distance() const { return line_distance_; }
    const RENDER_LIST::RENDER_JOB* get_render_job() const { return &job_; }

private:
    class MYRENDERJOB : public RENDER_LIST::RENDER_JOB {
    public:
        explicit MYRENDERJOB(AC_SCROLLTEXT* action) : action_(action) { transparent = TRUE; }
        void render() override { action_->render(); }

    private:
        AC_SCROLLTEXT* action_;
    };

    // Everything but the id, the lines and the running state.
    void copy_settings(AC_SCROLLTEXT* other) const;
    // The sprite as loaded; done before saving and by every update.
    void restore_placement();
    void keep_placement();
    // The keys after the sprite block; FALSE (logged) when the file fails one.
    // text_file_named tells whether the text file's name was read.
    BOOL read_keys(FILE_DESC* file, char* font_name, int font_name_size, BOOL* text_file_named);

    ID_STRING text_file_;
    OTHER_FX::MINISPRITE::DESC sprite_;
    D3DXVECTOR3 loaded_offset_{0, 0, 0};
    D3DXVECTOR3 loaded_x_edge_{1, 0, 0};
    D3DXVECTOR3 loaded_y_edge_{0, 1, 0};
    FONT3D* font_ = nullptr;  // FONT3D_MNGR's
    BOOL move_with_camera_ = FALSE;
    TEXT_HOLDER lines_;
    float text_offset_x_ = 0.0f;
    float text_offset_y_ = 0.0f;
    float char_width_ = 0.1f;
    float window_height_ = 1.0f;
    float velocity_ = 0.1f;
    float line_distance_ = 0.1f;
    float fade_in_ = 0.1f;
    float fade_out_ = 0.1f;
    float scroll_ = 0.0f;
    BYTE red_ = 255, green_ = 255, blue_ = 255;
    RENDERSTATES sprite_states_;
    RENDERSTATES text_states_;
    MYRENDERJOB job_{this};
    BOOL paused_ = FALSE;
};

}  // namespace ACTION
