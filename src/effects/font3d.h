#pragma once
// The bitmap fonts that write every text of the game (menus, cockpit figures,
// briefings, highscores, scroll texts) as textured quads in 3D space.
//
// A font is a texture holding a grid of equal character cells and a small
// description file in the "Other\" folder, named after the font ("Font1.fon").
// Every value of the file follows one label word, which is skipped unread:
//   TextureId=  name of the texture in the texture folder
//   CharCountXY=  cells per row, rows
//   AsciiTableStartIndex=  character code of the top-left cell
//   'Space'=  trim of the blank, then '!'= ... one trim each for codes 33 to 255
// A trim is how many texture pixels a character's advance is shorter than its
// cell (low 8 bits of the number); codes 0 to 31 have none.
//
// Characters are single bytes (Windows-1252, as the window layer types them).
// Drawing happens at once, inside a scene, into the pooled dynamic buffer of
// position + colour + one texture coordinate; nothing goes through the render
// list. The fonts belong to FONT3D_MNGR; their textures to the texture manager.
// Loading runs on one thread at a time (the main thread or the level loader);
// drawing on the main thread.
#include "foundation/list.h"
#include "foundation/names.h"
#include "graphics/render_states.h"
#include "platform/d3dx_types.h"

class FILE_DESC;
class PATH_INTERFACE;
class TEXTURE;
class VERTEXBUFFER_DYN;

class FONT3D {
public:
    static constexpr int TRIM_COUNT = 256;
    // The pooled buffer the font draws through holds at least this many vertices.
    static constexpr int MIN_VERTICES = 200;
    static constexpr int VERTICES_PER_CHAR = 6;

    // Loads at once. A font whose file is missing or unusable still exists and
    // draws nothing.
    FONT3D(const char* name, PATH_INTERFACE* paths);
    FONT3D(const FONT3D&) = delete;
    FONT3D& operator=(const FONT3D&) = delete;
    virtual ~FONT3D() = default;

    // The description from the "Other\" folder, its texture through the texture
    // manager. A missing file leaves the font without texture, buffer and cells;
    // a file that ends early keeps trim 0 for what it lacks. One log line for
    // each such font.
    void load(const char* name, PATH_INTERFACE* paths);
    // The cell measures from the texture's size. A grid without cells (counts
    // below 1, more cells than texture pixels, no or an empty texture) leaves the
    // font without cells, with one log line; false then.
    BOOL calc_cells(int per_row, int rows);

    // pos is the top-left corner of the first character in world space; right
    // runs along the line, down from the top of a character to its bottom; size is
    // the width of one cell in world units (the height keeps the cell's aspect).
    // unit_vectors false normalises both directions first. Quads always cover the
    // whole cell; the pen advances by the cell less the character's trim, so
    // neighbours overlap. No wrapping, no alignment. Inside a scene.
    void draw_text(const char* text, const D3DXVECTOR3* pos, const D3DXVECTOR3* right, const D3DXVECTOR3* down,
                   float size, D3DCOLOR color, BOOL unit_vectors);
    // One colour per quad corner: top-left, top-right, bottom-right, bottom-left.
    // states, when given, replace the font's own for this draw (a scroll text
    // fixed to the camera draws without Z test).
    void draw_text_gradient(const char* text, const D3DXVECTOR3* pos, const D3DXVECTOR3* right,
                            const D3DXVECTOR3* down, float size, const D3DCOLOR colors[4], BOOL unit_vectors,
                            const RENDERSTATES* states = nullptr);
    // Facing the active camera: view_pos is in the camera's own space; the line
    // runs along the camera's right axis, down along its negated up axis.
    // Nothing without an active camera.
    void draw_text_screen(const char* text, const D3DXVECTOR3* view_pos, float size, D3DCOLOR color);

    BOOL has_cells() const { return lookup_per_row_ > 0; }
    const ID_STRING& get_id() const { return name_; }
    TEXTURE* get_texture() const { return texture_; }
    VERTEXBUFFER_DYN* get_vertex_buffer() const { return vertex_buffer_; }
    int get_cells_per_row() const { return per_row_; }
    int get_rows() const { return rows_; }
    int get_first_code() const { return first_code_; }
    // In texture pixels; 0 without cells.
    float get_cell_width() const { return cell_width_; }
    float get_cell_height() const { return cell_height_; }
    // In texture coordinates.
    float get_cell_u() const { return cell_u_; }
    float get_cell_v() const { return cell_v_; }
    // The cells per texture row the glyph look-up uses.
    int get_lookup_per_row() const { return lookup_per_row_; }
    int get_trim(unsigned char c) const { return trims_[c]; }
    const RENDERSTATES* get_render_states() const { return &states_; }

    FONT3D* next = nullptr;  // the manager's list

private:
    // Why a grid has no cells, written into why; false when it has cells.
    BOOL refuse_grid(int per_row, int rows, char* why, int size) const;
    // Reads the trims of codes 32 to 255; how many were there before the file ended.
    int read_trims(FILE_DESC* file);
    void draw_quads(const char* text, const D3DXVECTOR3* pos, const D3DXVECTOR3* right, const D3DXVECTOR3* down,
                    float size, const D3DCOLOR colors[4], BOOL unit_vectors, const RENDERSTATES* states);

    ID_STRING name_;
    TEXTURE* texture_ = nullptr;                 // the texture manager's
    VERTEXBUFFER_DYN* vertex_buffer_ = nullptr;  // pooled, shared with every user of the format
    RENDERSTATES states_;
    unsigned char trims_[TRIM_COUNT] = {};
    int per_row_ = 0;
    int rows_ = 0;
    int first_code_ = 0;
    float cell_width_ = 0.0f;
    float cell_height_ = 0.0f;
    float cell_u_ = 0.0f;
    float cell_v_ = 0.0f;
    int lookup_per_row_ = 0;  // 0: the font has no cells and draws nothing
};

// The loaded fonts by name. The level clears it when it ends, so each level
// loads the fonts it uses again. One thread at a time.
class FONT3D_MNGR {
public:
    static FONT3D_MNGR* get_instance();

    FONT3D_MNGR();
    FONT3D_MNGR(const FONT3D_MNGR&) = delete;
    FONT3D_MNGR& operator=(const FONT3D_MNGR&) = delete;
    virtual ~FONT3D_MNGR();

    // The listed font of that name (ignoring case); else, with paths, a new font
    // loaded from its file and listed first, even when its file is missing (it
    // then draws nothing); null without paths, without a name and without memory.
    FONT3D* get_font(const char* font_name, PATH_INTERFACE* paths);
    // Deletes every font.
    void clear();
    int get_font_count() const { return fonts_.get_count(); }

private:
    LIST<FONT3D*> fonts_;  // owning, newest first
};
