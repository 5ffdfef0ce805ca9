#pragma once
// The generator's own pixel font: a glyph of 5 x 11 pixels for every character
// the game's texts use (ASCII and the German letters, as Latin-1 codes) and for
// the briefing's block cursor at 0xF5, for drawing text into pictures and for
// the font textures of the 3D font.
// Rows 0-1 hold the dots over capitals, rows 2-8 the capitals (row 8 is the
// baseline), rows 9-10 the descenders; small letters stand in rows 4-8.
#include <string>

#include "demo_canvas.h"

namespace pixel_font {

constexpr int GLYPH_WIDTH = 5;
constexpr int GLYPH_HEIGHT = 11;

// Every character a text of the game may hold, as Latin-1 codes: the blank,
// printable ASCII, then Ä Ö Ü ä ö ü ß.
const std::string& text_characters();

bool has_glyph(unsigned char code);
// One pixel of the glyph; false outside it and for characters without one.
bool pixel(unsigned char code, int x, int y);
// The columns the glyph uses: first and last (-1 and -1 for the blank).
void used_columns(unsigned char code, int* first, int* last);
// Pixels from the start of this character to the start of the next: its used
// columns and one pixel of space (3 for the blank).
int advance(unsigned char code);

// Draws Latin-1 text with its top-left corner at (x, y), each font pixel
// `scale` x `scale` canvas pixels; characters without a glyph are skipped.
void draw_text(CANVAS* canvas, const char* text, int x, int y, int scale, const COLOR& ink);
// The width draw_text takes for the text.
int text_width(const char* text, int scale);

// A texture of `across` x `down` cells of `cell` pixels, the character codes
// from `first_code` on, row by row; each glyph drawn at `scale` with a dark
// outline, its used columns shifted to the cell's left edge. trims[c] is how
// many pixels the advance of character c falls short of the cell.
struct SHEET {
    CANVAS canvas{1, 1, true};
    unsigned char trims[256] = {};
};
SHEET make_sheet(int across, int down, int cell, int first_code, int scale, const COLOR& ink, const COLOR& outline);

}  // namespace pixel_font
