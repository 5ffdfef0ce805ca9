// The ground atlases of the three areas: each holds every way two terrains can
// meet in one quad of a ground file, for two pairs of terrains (the area's base
// with a second and with a third one). A tile's corners each show one of its
// pair's terrains; inside, a noisy edge runs between them. Every terrain tiles
// without a seam and the edge between two corners depends only on those two
// corners, so any two tiles whose shared corners agree meet without a seam.
#include <cmath>

#include "demo_random.h"
#include "pictures.h"

using demo_random::fractal_noise;
using demo_random::value_noise;

namespace demo_pictures {

namespace {

const float TWO_PI = 6.2831853f;

using LAYER = COLOR (*)(float u, float v);

// How much of the second terrain shows at (u, v) of a tile whose corners carry
// it where their bit is set: bilinear between the corners, with a noisy edge
// that is the same for every tile along a shared edge.
float second_cover(int corners, float u, float v, uint32_t seed)
{
    const float tl = (corners & GROUND_TL) ? 1.0f : 0.0f, tr = (corners & GROUND_TR) ? 1.0f : 0.0f;
    const float br = (corners & GROUND_BR) ? 1.0f : 0.0f, bl = (corners & GROUND_BL) ? 1.0f : 0.0f;
    const float cu = clamp01(u), cv = clamp01(v);
    const float top = tl + (tr - tl) * cu, bottom = bl + (br - bl) * cu;
    const float bilinear = top + (bottom - top) * cv;
    const float edge = fractal_noise(u * 3, v * 3, 3, 3, seed) - 0.5f;
    return smoothstep(0.44f, 0.56f, bilinear + edge * 0.75f);
}

// A tile's picture runs on into its margin (the terrains repeat over a tile),
// so the smaller copies of the atlas that filtering takes from afar do not
// mix a tile with its neighbour in the atlas.
float wrapped(float t) { return t - std::floor(t); }

CANVAS terrain_atlas(LAYER base, LAYER second, LAYER third, uint32_t seed)
{
    const int tile = GROUND_TILE_PIXELS, margin = GROUND_TILE_MARGIN, inside = tile - 2 * margin;
    CANVAS c(tile * GROUND_ATLAS_COLUMNS, tile * GROUND_ATLAS_ROWS, false);
    for (int pair = 0; pair < 2; pair++) {
        const LAYER other = pair == 0 ? second : third;
        for (int corners = 0; corners < 16; corners++) {
            const int index = ground_atlas_tile(pair, corners);
            const int x0 = (index % GROUND_ATLAS_COLUMNS) * tile, y0 = (index / GROUND_ATLAS_COLUMNS) * tile;
            for (int y = 0; y < tile; y++) {
                for (int x = 0; x < tile; x++) {
                    const float u = (x - margin + 0.5f) / inside, v = (y - margin + 0.5f) / inside;
                    const float wu = wrapped(u), wv = wrapped(v);
                    c.at(x0 + x, y0 + y) = mix(base(wu, wv), other(wu, wv), second_cover(corners, u, v, seed + pair));
                }
            }
        }
    }
    return c;
}

// ---- the terrains, each tiling over one tile -------------------------------------

COLOR desert_sand(float u, float v)
{
    const float base = fractal_noise(u * 2, v * 2, 2, 5, 211);
    const float phase = TWO_PI * (u * 3 + v * 1) + 3.0f * fractal_noise(u * 4, v * 4, 4, 3, 212);
    const float ripple = 0.5f + 0.5f * std::sin(phase);
    const float grain = value_noise(u * 128, v * 128, 128, 213);
    return mix(rgb(192, 160, 110), rgb(234, 208, 160), 0.3f + 0.45f * base + 0.08f * ripple + 0.12f * grain);
}

COLOR desert_gravel(float u, float v)
{
    const float base = fractal_noise(u * 4, v * 4, 4, 5, 221);
    const float pebble = smoothstep(0.62f, 0.70f, fractal_noise(u * 16, v * 16, 16, 2, 222));
    const float grain = value_noise(u * 128, v * 128, 128, 223);
    COLOR col = mix(rgb(156, 130, 96), rgb(192, 166, 126), base);
    col = mix(col, rgb(118, 106, 94), pebble * 0.7f);
    return scaled(col, 0.88f + 0.2f * grain);
}

COLOR desert_mud(float u, float v)
{
    const float base = fractal_noise(u * 3, v * 3, 3, 5, 231);
    const float ridge = 1.0f - std::fabs(2.0f * fractal_noise(u * 4, v * 4, 4, 3, 232) - 1.0f);
    const float crack = smoothstep(0.88f, 0.97f, ridge);
    COLOR col = mix(rgb(88, 70, 50), rgb(124, 100, 70), base);
    return scaled(col, 1.0f - 0.35f * crack);
}

COLOR rural_grass(float u, float v)
{
    const float base = fractal_noise(u * 2, v * 2, 2, 5, 241);
    const float blades = value_noise(u * 96, v * 96, 96, 242);
    const float flowers = smoothstep(0.86f, 0.9f, value_noise(u * 40, v * 40, 40, 243));
    COLOR col = scaled(mix(rgb(58, 98, 34), rgb(108, 148, 56), base), 0.82f + 0.3f * blades);
    return mix(col, rgb(226, 220, 120), flowers * 0.6f);
}

COLOR rural_field(float u, float v)
{
    // Furrows along v.
    const float furrow = 0.5f + 0.5f * std::sin(TWO_PI * u * 10 + 1.5f * fractal_noise(u * 2, v * 2, 2, 2, 251));
    const float base = fractal_noise(u * 4, v * 4, 4, 4, 252);
    return scaled(mix(rgb(104, 76, 48), rgb(146, 112, 72), base), 0.75f + 0.35f * furrow);
}

COLOR rural_mud(float u, float v)
{
    const float base = fractal_noise(u * 3, v * 3, 3, 5, 261);
    return mix(rgb(70, 58, 40), rgb(100, 86, 58), base);
}

COLOR suburb_lawn(float u, float v)
{
    const float base = fractal_noise(u * 2, v * 2, 2, 4, 271);
    const float blades = value_noise(u * 128, v * 128, 128, 272);
    return scaled(mix(rgb(70, 116, 44), rgb(98, 142, 58), base), 0.85f + 0.25f * blades);
}

COLOR suburb_asphalt(float u, float v)
{
    const float base = fractal_noise(u * 4, v * 4, 4, 4, 281);
    const float grit = value_noise(u * 128, v * 128, 128, 282);
    return scaled(mix(rgb(58, 58, 60), rgb(84, 84, 86), base), 0.85f + 0.3f * grit);
}

COLOR suburb_paving(float u, float v)
{
    const int px = int(u * 128), py = int(v * 128);
    const bool joint = px % 32 == 0 || py % 32 == 0;
    const float n = value_noise(u * 4, v * 4, 4, 291);
    return joint ? rgb(110, 104, 96) : scaled(mix(rgb(170, 160, 146), rgb(196, 188, 172), n), 1.0f);
}

}  // namespace

int ground_atlas_tile(int pair, int corners) { return pair * 16 + (corners & 15); }

CANVAS paint_desert_atlas() { return terrain_atlas(desert_sand, desert_gravel, desert_mud, 301); }
CANVAS paint_rural_atlas() { return terrain_atlas(rural_grass, rural_field, rural_mud, 311); }
CANVAS paint_suburbs_atlas() { return terrain_atlas(suburb_lawn, suburb_asphalt, suburb_paving, 321); }

}  // namespace demo_pictures
