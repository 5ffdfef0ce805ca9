#pragma once
// The pictures of the demo data, painted from noise and shapes: the fallback
// "Default.bmp", terrain, water, the six sky faces, the skins of the vehicles,
// buildings and scenery, particle blobs, an explosion sprite sheet and the
// lens-flare rings. Opaque pictures are ".bmp", see-through ones ".tga". All
// land in the texture folder and read back through the image layer pixel for
// pixel.
#include <string>
#include <vector>

#include "demo_canvas.h"
#include "demo_tree.h"
#include "platform/d3dx_types.h"

namespace demo_pictures {

// Where the sun of the sky pictures stands (a unit vector from the viewer);
// lens flares and lights that go with the sky take it.
extern const D3DXVECTOR3 SUN_DIRECTION;

// The ground atlases: GROUND_ATLAS_COLUMNS x GROUND_ATLAS_ROWS tiles of
// GROUND_TILE_PIXELS, for the quads of a ground file. Pair 0 is the area's base
// terrain with its second, pair 1 the base with its third: a tile shows the
// other terrain of its pair at the corners whose bit is set (TL at the quad's
// -x/+z corner, TR +x/+z, BR +x/-z, BL -x/-z).
// The quad shows the inner part of its tile; the margin of
// GROUND_TILE_MARGIN pixels round it continues the picture.
constexpr int GROUND_TILE_PIXELS = 64;
constexpr int GROUND_TILE_MARGIN = 4;
constexpr int GROUND_ATLAS_COLUMNS = 8;
constexpr int GROUND_ATLAS_ROWS = 4;
enum GROUND_CORNER { GROUND_TL = 1, GROUND_TR = 2, GROUND_BR = 4, GROUND_BL = 8 };
int ground_atlas_tile(int pair, int corners);

// The explosion sheet: FRAMES_ACROSS x FRAMES_DOWN frames, row by row.
constexpr int EXPLOSION_FRAMES_ACROSS = 4;
constexpr int EXPLOSION_FRAMES_DOWN = 4;

struct PICTURE {
    const char* name;  // file name in the texture folder
    CANVAS (*paint)();
};
const std::vector<PICTURE>& get_pictures();

// Writes every picture into the tree.
void write_pictures(DEMO_TREE* tree);
// Writes one picture into the texture folder: a see-through one as ".tga", an
// opaque one as ".bmp", sides powers of two; read back pixel for pixel. Other
// modules' pictures (the font textures) go through it too.
void write_picture(DEMO_TREE* tree, const char* name, const CANVAS& picture);
// Writes every picture as a PNG into `folder` (a folder of this machine), for
// looking at them; false when one cannot be written.
bool write_previews(const char* folder);

// The painters, by subject.
CANVAS paint_default();
CANVAS paint_sand();
CANVAS paint_grass();
CANVAS paint_rock();
CANVAS paint_water();
// Flowing water for rivers and ponds: streaks along v.
CANVAS paint_river();
CANVAS paint_sky_front();
CANVAS paint_sky_back();
CANVAS paint_sky_left();
CANVAS paint_sky_right();
CANVAS paint_sky_top();
CANVAS paint_sky_bottom();
CANVAS paint_heli_skin();
CANVAS paint_jeep_skin();
CANVAS paint_boat_skin();
CANVAS paint_tyre();
CANVAS paint_rotor();
// The house's walls over its roof, and the tree's bark beside its leaves: one
// picture each, so a house and a tree are one mesh.
CANVAS paint_house();
CANVAS paint_bunker();
CANVAS paint_tree();
CANVAS paint_metal();
CANVAS paint_bird();
CANVAS paint_enemy_skin();
// The players' shots glow yellow, the enemies' red.
CANVAS paint_shot_glow();
CANVAS paint_enemy_glow();
CANVAS paint_loader_back();
CANVAS paint_smoke();
CANVAS paint_spark();
CANVAS paint_explosion();
CANVAS paint_flare_ring();
CANVAS paint_flare_glow();
CANVAS paint_flare_halo();
// The lens flare's sheet: glow, halo, ring and spot, a quarter each.
CANVAS paint_lens_flare();
CANVAS paint_helipad();
// The see-through panel behind the credits.
CANVAS paint_credits_panel();
// Base, second and third terrain: sand, gravel and dried mud; grass, a
// ploughed field and mud; lawn, asphalt and paving.
CANVAS paint_desert_atlas();
CANVAS paint_rural_atlas();
CANVAS paint_suburbs_atlas();

}  // namespace demo_pictures
