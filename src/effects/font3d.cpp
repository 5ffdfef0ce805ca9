/*
 * Turns bytes of text into textured quads, taking each glyph from a grid of equal cells in one
 * texture. Loading clears the font, reads texture, grid, first code and trims in file order, and
 * lets calc_cells derive the cell measures; the look-up count stays 0 until a grid is accepted,
 * and drawing depends on it. The public draw calls end in draw_quads, which fills the shared
 * vertex buffer piece by piece while a pen moves along the line. The manager at the end creates a
 * font on first request and hands out the same pointer until it is cleared.
 */
#include "effects/font3d.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/file_desc.h"
#include "foundation/log_file.h"
#include "foundation/memory.h"
#include "foundation/path_interface.h"
#include "graphics/camera.h"
#include "graphics/d3d_renderer.h"
#include "graphics/texture.h"
#include "graphics/texture_manager.h"
#include "graphics/vertex_buffer.h"
#include "platform/d3dx_math.h"

namespace {

// The layout of the pooled buffer's format 0x142.
struct FONT_VERTEX {
    D3DXVECTOR3 pos;
    D3DCOLOR color;
    float u, v;
};
// draw_quads writes through a pointer cast to this type, so padding or an added field would shift
// every later vertex: 12 bytes of position + 4 of colour + 8 of texture coordinates = 24.
static_assert(sizeof(FONT_VERTEX) == 24, "the font format is 24 bytes a vertex");

constexpr int FIRST_TRIMMED_CODE = 32;  // the blank; codes below it have no trim
constexpr int TRIMS_IN_FILE = FONT3D::TRIM_COUNT - FIRST_TRIMMED_CODE;

}  // namespace

// ---- FONT3D --------------------------------------------------------------------

FONT3D::FONT3D(const char* name, PATH_INTERFACE* paths)
{
    // Set here and not in load, so loading again leaves the states alone.
    states_.set_transparent();
    load(name, paths);
}

void FONT3D::load(const char* name, PATH_INTERFACE* paths)
{
    name_.copy(name ? name : "");
    // Everything from an earlier load goes before the first early return, so a second load that
    // fails cannot draw with the old texture or cells.
    texture_ = nullptr;
    vertex_buffer_ = nullptr;
    std::memset(trims_, 0, sizeof trims_);
    per_row_ = rows_ = first_code_ = 0;
    cell_width_ = cell_height_ = cell_u_ = cell_v_ = 0.0f;
    lookup_per_row_ = 0;
    if (!name || !paths) {
        log_printf("FONT3D: %s has no folders to be loaded from; the font draws nothing", name_.c_str());
        return;
    }
    const char* path = paths->get_path(PATH_INTERFACE::OTHER, name);
    FILE_DESC file;
    if (!file.open_read(path)) {
        log_printf("FONT3D: the font file %s is missing; the font draws nothing", path);
        return;
    }
    char label[FILE_DESC::NAME_LENGTH];
    char texture_name[FILE_DESC::NAME_LENGTH] = "";
    // If either word is missing, texture_ stays null and refuse_grid turns the grid down later.
    if (file.read_word(label, sizeof label) && file.read_word(texture_name, sizeof texture_name)) {
        TEXTURE_MANAGER* textures = D3D_RENDERER::get_instance()->get_texture_manager();
        texture_ = textures ? textures->get_texture(texture_name, paths) : nullptr;
    }
    int per_row = 0, rows = 0;
    file.read_word(label, sizeof label);
    file.read_int(&per_row);
    file.read_int(&rows);
    file.read_word(label, sizeof label);
    file.read_int(&first_code_);
    // Has to come after the texture look-up, because the cells are measured against the texture's
    // size.
    if (!calc_cells(per_row, rows)) {
        return;  // logged; trims would change nothing
    }
    const int trims = read_trims(&file);
    if (trims < TRIMS_IN_FILE) {
        log_printf("FONT3D: the font file %s ends after %d of its %d trims; the others stay 0", path, trims,
                   TRIMS_IN_FILE);
    }
}

// Position alone decides which code a trim belongs to: the first pair is code 32, the next 33, up
// to 255. The label text is not compared, so the pairs must be complete and in order. If the file
// ends where the label of code 40 should be, the result is 40 - 32 = 8.
int FONT3D::read_trims(FILE_DESC* file)
{
    char label[FILE_DESC::NAME_LENGTH];
    for (int code = FIRST_TRIMMED_CODE; code < TRIM_COUNT; ++code) {
        if (!file->read_word(label, sizeof label)) {
            return code - FIRST_TRIMMED_CODE;
        }
        BYTE trim = 0;
        file->read_byte(&trim);
        trims_[code] = trim;
    }
    return TRIMS_IN_FILE;
}

// Checks the texture pointer before its size and the size before the counts, since each test
// relies on the one before. Each TRUE has filled why, which calc_cells prints. A grid that passes
// has at least one cell and cells at least a pixel wide and high, so calc_cells never divides by
// zero.
BOOL FONT3D::refuse_grid(int per_row, int rows, char* why, int size) const
{
    if (!texture_) {
        std::snprintf(why, size_t(size), "it names no texture");
        return TRUE;
    }
    const int w = texture_->get_width(), h = texture_->get_height();
    if (w <= 0 || h <= 0) {
        std::snprintf(why, size_t(size), "its texture %s is empty", texture_->get_name());
        return TRUE;
    }
    if (per_row < 1 || rows < 1) {
        std::snprintf(why, size_t(size), "a grid of %d x %d cells has no cells", per_row, rows);
        return TRUE;
    }
    // A cell narrower than a pixel is no glyph, and such counts would overflow
    // the look-up's arithmetic.
    if (per_row > w || rows > h) {
        std::snprintf(why, size_t(size), "a grid of %d x %d cells is finer than its %d x %d texture", per_row, rows,
                      w, h);
        return TRUE;
    }
    return FALSE;
}

BOOL FONT3D::calc_cells(int per_row, int rows)
{
    // The requested counts are kept even when the grid is refused, so ask has_cells, not these,
    // whether the font can draw.
    per_row_ = per_row;
    rows_ = rows;
    cell_width_ = cell_height_ = cell_u_ = cell_v_ = 0.0f;
    lookup_per_row_ = 0;
    char why[200];
    if (refuse_grid(per_row, rows, why, sizeof why)) {
        log_printf("FONT3D: %s: %s; the font draws nothing", name_.c_str(), why);
        return FALSE;
    }
    vertex_buffer_ = D3D_RENDERER::get_instance()->get_resource_manager()->get_vb_dyn(VF_XYZ_DIFFUSE_TEX1.fvf,
                                                                                      MIN_VERTICES);
    const float w = static_cast<float>(texture_->get_width());
    const float h = static_cast<float>(texture_->get_height());
    // A 256 x 128 texture with 16 x 4 cells gives cells of 16 x 32 pixels, which are 0.0625 x 0.25
    // in texture coordinates.
    cell_width_ = w / static_cast<float>(per_row);
    cell_height_ = h / static_cast<float>(rows);
    cell_u_ = cell_width_ / w;
    cell_v_ = cell_height_ / h;
    // Rounded, not cut: 256 / (256 / 7) is 6.9999995 in floats, and a grid that
    // lost its last column would take every glyph after the first row from the
    // wrong cell.
    lookup_per_row_ = static_cast<int>(std::lround(w / cell_width_));
    return TRUE;
}

void FONT3D::draw_text(const char* text, const D3DXVECTOR3* pos, const D3DXVECTOR3* right, const D3DXVECTOR3* down,
                       float size, D3DCOLOR color, BOOL unit_vectors)
{
    const D3DCOLOR colors[4] = {color, color, color, color};
    draw_quads(text, pos, right, down, size, colors, unit_vectors, nullptr);
}

void FONT3D::draw_text_gradient(const char* text, const D3DXVECTOR3* pos, const D3DXVECTOR3* right,
                                const D3DXVECTOR3* down, float size, const D3DCOLOR colors[4], BOOL unit_vectors,
                                const RENDERSTATES* states)
{
    // draw_quads reads all four corners unchecked, so a null array has to stop here.
    if (colors) {
        draw_quads(text, pos, right, down, size, colors, unit_vectors, states);
    }
}

void FONT3D::draw_text_screen(const char* text, const D3DXVECTOR3* view_pos, float size, D3DCOLOR color)
{
    const CAMERA* camera = D3D_RENDERER::get_instance()->get_camera();
    if (!camera || !view_pos) {
        return;
    }
    D3DXVECTOR3 world;
    // draw_quads works in world space, so the point is moved there first; the camera's axes are
    // passed on without being normalised.
    D3DXVec3TransformCoord(&world, view_pos, camera->get_matrix());
    const D3DXVECTOR3 right = *camera->get_right();
    const D3DXVECTOR3 up = *camera->get_up();
    const D3DXVECTOR3 down(-up.x, -up.y, -up.z);
    draw_text(text, &world, &right, &down, size, color, TRUE);
}

void FONT3D::draw_quads(const char* text, const D3DXVECTOR3* pos, const D3DXVECTOR3* right, const D3DXVECTOR3* down,
                        float size, const D3DCOLOR colors[4], BOOL unit_vectors, const RENDERSTATES* states)
{
    // has_cells also covers texture_, since calc_cells accepts no grid without one, and the
    // nonzero cell width and look-up count that are divisors below.
    if (!text || !*text || !pos || !right || !down || !has_cells() || !vertex_buffer_) {
        return;
    }
    D3D_RENDERER* renderer = D3D_RENDERER::get_instance();
    // The corners are computed in world space, so a leftover world matrix would move them a second
    // time.
    renderer->set_world_identity();
    (states ? states : &states_)->apply();
    texture_->set_to_stage(0);

    D3DXVECTOR3 r = *right, d = *down;
    if (!unit_vectors) {
        D3DXVec3Normalize(&r, right);
        D3DXVec3Normalize(&d, down);
    }
    r = r * size;
    // From here r and d are the edges of one cell. With cells of 16 x 32 pixels and size 2, r is 2
    // long and d is 2 * 32 / 16 = 4.
    d = d * (size * cell_height_ / cell_width_);
    const float per_pixel = 1.0f / cell_width_;
    const unsigned first = static_cast<unsigned>(first_code_);

    // The pooled buffer takes a whole number of characters at a time: a text
    // longer than that is drawn in pieces, the pen going on where it stopped.
    const size_t per_piece = static_cast<size_t>(vertex_buffer_->get_count() / VERTICES_PER_CHAR);
    // Unsigned, because codes from 128 up could be negative as plain char and would index trims_
    // out of range.
    const unsigned char* c = reinterpret_cast<const unsigned char*>(text);
    size_t left = std::strlen(text);
    D3DXVECTOR3 pen = *pos;
    while (left > 0) {
        const int n = static_cast<int>(left < per_piece ? left : per_piece);
        void* memory = nullptr;
        vertex_buffer_->lock(n * VERTICES_PER_CHAR, &memory);
        if (!memory) {
            // The buffer went with the device: nothing can be drawn this frame.
            vertex_buffer_->set_count(0);
            vertex_buffer_->draw_list();
            return;
        }
        FONT_VERTEX* v = static_cast<FONT_VERTEX*>(memory);
        for (int i = 0; i < n; ++i, ++c, v += VERTICES_PER_CHAR) {
            // With first code 32 and 16 cells a row, 'A' (65) gives 33, so column 1, row 2; code
            // 31 gives 255, so column 15, row 15.
            const unsigned index = (*c - first) & 0xFFu;  // a code below the first wraps far down the grid
            const unsigned column = index % static_cast<unsigned>(lookup_per_row_);
            const unsigned row = index / static_cast<unsigned>(lookup_per_row_);
            const float u0 = static_cast<float>(column) * cell_u_, u1 = u0 + cell_u_;
            const float v0 = static_cast<float>(row) * cell_v_, v1 = v0 + cell_v_;
            const D3DXVECTOR3 top_right = pen + r, bottom_left = pen + d, bottom_right = pen + r + d;
            // Two triangles: top-left, top-right, bottom-left, then top-right, bottom-right,
            // bottom-left. The colours run clockwise round the quad, so bottom-left takes index 3
            // and bottom-right index 2.
            v[0] = {pen, colors[0], u0, v0};
            v[1] = {top_right, colors[1], u1, v0};
            v[2] = {bottom_left, colors[3], u0, v1};
            v[3] = v[1];
            v[4] = {bottom_right, colors[2], u1, v1};
            v[5] = v[2];
            // Trims go by character code, not by grid index. A trim of 4 in a cell 16 pixels wide
            // moves the pen by 0.75 of r.
            pen = pen + r * (1.0f - static_cast<float>(trims_[*c]) * per_pixel);
        }
        vertex_buffer_->draw_list();
        left -= static_cast<size_t>(n);
    }
}

// ---- FONT3D_MNGR ---------------------------------------------------------------

FONT3D_MNGR* FONT3D_MNGR::get_instance()
{
    // Built on the first call and destroyed at program exit, where the destructor clears the list.
    static FONT3D_MNGR instance;
    return &instance;
}

// The list owns its fonts, so pointers handed out by get_font are dead after clear().
FONT3D_MNGR::FONT3D_MNGR() { fonts_.set_owner(TRUE); }

FONT3D_MNGR::~FONT3D_MNGR() { clear(); }

FONT3D* FONT3D_MNGR::get_font(const char* font_name, PATH_INTERFACE* paths)
{
    if (!font_name) {
        return nullptr;
    }
    // Looked up as the font keeps it, so a name longer than a font name is
    // found again instead of loaded anew.
    const ID_STRING key(font_name);
    if (FONT3D* listed = fonts_.find(key)) {
        return listed;
    }
    // Without paths the call is a pure look-up of fonts already listed.
    if (!paths) {
        return nullptr;
    }
    FONT3D* font = NEW FONT3D(font_name, paths);
    if (!font) {
        log_printf("FONT3D_MNGR: no memory for the font %s", key.c_str());
        return nullptr;
    }
    // A font that failed to load is listed too, so later requests find it and neither open the
    // file nor log again until clear().
    fonts_.push_front(font);
    return font;
}

void FONT3D_MNGR::clear() { fonts_.clear(); }
