#pragma once
// The bitmap fonts of the demo data, drawn with the generator's pixel font: the
// texture of each in the texture folder and its description ("Font1.fon") in
// the "Other" folder, for the character codes 32 to 255. Each description is
// read back through the engine's font loader (over the headless graphics
// device, so the texture is really loaded) and compared: texture, grid, first
// code and the trim of every character.
//   "Font1.fon": the texts (menus, briefings, results), 32-pixel cells.
//   "Font2.fon": the small figures of the cockpit, 16-pixel cells.
#include "demo_tree.h"

namespace demo_fonts {

void write_fonts(DEMO_TREE* tree);

// How wide a text is in "Font1.fon", in cell widths (as the 3D font advances:
// each character its cell less its trim), for laying out lines.
float text_cells(const char* text);

}  // namespace demo_fonts
