/*
 * Draws two bitmap fonts with one routine: the sheet's picture is written first, then the
 * description, since the commit's check loads both through FONT3D. The trims made with each sheet
 * go into the description and are compared on the way back. text_cells measures text with the same
 * trims, so line layout agrees with the written font.
 */
#include "fonts.h"

#include <memory>

#include "desc_writer.h"
#include "effects/font3d.h"
#include "graphics/texture.h"
#include "headless_renderer.h"
#include "pictures.h"
#include "pixel_font.h"

namespace demo_fonts {

namespace {

constexpr int FIRST_CODE = 32;
constexpr int CELLS = 16;  // across and down

struct STYLE {
    const char* name;
    const char* texture;
    int cell;   // pixels
    int scale;  // pixels of the cell per pixel of the font
    COLOR ink, outline;
};

// The label of a trim; labels are read and dropped, so the quote and the codes
// beyond ASCII get names that keep the file plain ASCII.
std::string trim_label(int code)
{
    // Code 65 gives "'A'=", code 200 gives "'#200'=".
    if (code == ' ') return "'Space'=";
    if (code == '"') return "'Quote'=";
    if (code < 127) return std::string("'") + char(code) + "'=";
    return "'#" + std::to_string(code) + "'=";
}

bool reads_as_meant(DEMO_TREE* tree, const char* staged, const STYLE& style, const unsigned char* trims,
                    std::string* why)
{
    HEADLESS_RENDERER renderer;
    PATH_INTERFACE paths;
    paths.set_roots(tree->full_path("Data").c_str(), nullptr);
    // The staged description beside the font's place in the "Other" folder.
    const std::string name = std::string(staged).substr(std::string(staged).find_last_of("\\/") + 1);
    // The loader takes a name, not a path, so the folders are cut off; without a separator, npos +
    // 1 wraps to 0 and the name stays whole.
    FONT3D font(name.c_str(), &paths);
    const TEXTURE* texture = font.get_texture();
    // The texture is tested for null before its width is asked, which must be 512 for cells of 32
    // pixels.
    bool same = texture && texture->get_width() == style.cell * CELLS && font.get_cells_per_row() == CELLS &&
                font.get_rows() == CELLS && font.get_first_code() == FIRST_CODE &&
                font.get_cell_width() == float(style.cell) && font.has_cells();
    for (int c = FIRST_CODE; c < FONT3D::TRIM_COUNT && same; c++) {
        same = font.get_trim(static_cast<unsigned char>(c)) == trims[c];
    }
    if (!same) *why = "the font loader gets another texture, grid or trims";
    return same;
}

const STYLE TEXT_FONT{"Font1.fon", "Font1.tga", 32, 2, rgb(255, 255, 255), rgb(0, 0, 0, 0.85f)};
const STYLE FIGURES_FONT{"Font2.fon", "Font2.tga", 16, 1, rgb(255, 255, 255), rgb(0, 0, 0, 0.7f)};

void write_font(DEMO_TREE* tree, const STYLE& style)
{
    // Shared, so that the check below keeps the trims alive with its own copy of the pointer.
    auto sheet = std::make_shared<pixel_font::SHEET>(
        pixel_font::make_sheet(CELLS, CELLS, style.cell, FIRST_CODE, style.scale, style.ink, style.outline));
    demo_pictures::write_picture(tree, style.texture, sheet->canvas);

    DESC_WRITER d(tree, tree->data_path(PATH_INTERFACE::OTHER, style.name));
    d.label("TextureId=", 1);
    d.file(PATH_INTERFACE::TEXTURES, style.texture);
    d.label("CharCountXY=", 2);
    d.integer(CELLS);
    d.integer(CELLS);
    d.label("AsciiTableStartIndex=", 1);
    d.integer(FIRST_CODE);
    // Since the labels are dropped, a trim belongs to its code by position alone: leaving one out
    // would shift all that follow.
    for (int c = FIRST_CODE; c < FONT3D::TRIM_COUNT; c++) {
        d.label(trim_label(c).c_str(), 1);
        d.integer(sheet->trims[c]);
    }
    d.commit([tree, style, sheet](const char* path, std::string* why) {
        return reads_as_meant(tree, path, style, sheet->trims, why);
    });
}

}  // namespace

void write_fonts(DEMO_TREE* tree)
{
    write_font(tree, TEXT_FONT);
    write_font(tree, FIGURES_FONT);
}

float text_cells(const char* text)
{
    // Drawn once, on the first call, and kept for later ones.
    static const pixel_font::SHEET sheet = pixel_font::make_sheet(CELLS, CELLS, TEXT_FONT.cell, FIRST_CODE,
                                                                  TEXT_FONT.scale, TEXT_FONT.ink, TEXT_FONT.outline);
    float cells = 0.0f;
    // Read as unsigned, because a code above 127 could otherwise become a negative index.
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; c++) {
        // A trim of 8 pixels in a 32-pixel cell leaves 0.75 of a cell.
        cells += 1.0f - float(sheet.trims[*c]) / float(TEXT_FONT.cell);
    }
    return cells;
}

}  // namespace demo_fonts
