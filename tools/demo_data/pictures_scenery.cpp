// Terrain, water, sky and the skins of the vehicles, buildings and scenery.
#include <cmath>

#include "demo_random.h"
#include "meshes.h"
#include "pictures.h"
#include "platform/d3dx_math.h"

using demo_random::fractal_noise;
using demo_random::value_noise;

namespace demo_pictures {

const D3DXVECTOR3 SUN_DIRECTION(-0.3896f, 0.5500f, 0.7387f);

namespace {

const float TWO_PI = 6.2831853f;

// Thin dark lines every `step` pixels across and down, with rivets along them.
void panel_lines(CANVAS* c, int step_x, int step_y, const COLOR& line)
{
    // Rivets start a quarter step down and repeat every half step, which puts two between
    // neighbouring horizontal lines: with step_y 32 they sit at 8, 24, 40 and so on. step_y must
    // be at least 2, or the inner loop would not advance.
    for (int x = 0; x < c->width(); x += step_x) {
        c->line(x + 0.5f, 0, x + 0.5f, float(c->height()), 1.0f, line);
        for (int y = step_y / 4; y < c->height(); y += step_y / 2) c->disc(x + 4.0f, float(y), 1.2f, line, 0.8f);
    }
    for (int y = 0; y < c->height(); y += step_y) c->line(0, y + 0.5f, float(c->width()), y + 0.5f, 1.0f, line);
}

// Three-tone camouflage from noise: dark and light blobs on the base colour.
CANVAS camouflage(const COLOR& dark, const COLOR& base, const COLOR& light, uint32_t seed)
{
    // Picks one of three flat tones by noise, without blending: 0.40 gives dark, 0.50 base, 0.60
    // light. The grain takes another seed, so it does not follow the blobs, and varies the
    // brightness by 8 percent either way.
    CANVAS c(256, 256, false);
    c.fill([&](float u, float v) {
        const float n = fractal_noise(u * 3, v * 3, 3, 4, seed);
        const float grain = value_noise(u * 128, v * 128, 128, seed + 7);
        COLOR col = n < 0.42f ? dark : (n > 0.58f ? light : base);
        return scaled(col, 0.92f + 0.16f * grain);
    });
    return c;
}

// Expects a unit vector. The layers build on each other: the gradient from ground to zenith, then
// clouds over it, then the sun's glow added last, so it shines through the clouds.
COLOR sky_color(const D3DXVECTOR3& d)
{
    const COLOR zenith = rgb(38, 86, 172), horizon = rgb(178, 206, 234), haze = rgb(168, 176, 180),
                ground = rgb(124, 118, 104);
    // The clamp to 0 is needed because a negative base with a fractional exponent gives NaN. The
    // exponent 0.55 brings the blue in quickly: at d.y = 0.1 the mix is already 0.28.
    const COLOR above = mix(horizon, zenith, std::pow(std::fmax(d.y, 0.0f), 0.55f));
    const COLOR below = mix(haze, ground, smoothstep(0.0f, 0.35f, -d.y));
    COLOR c = mix(below, above, smoothstep(-0.03f, 0.015f, d.y));  // a soft horizon, no hard line
    // Keeps the division by d.y away from zero. The cloud cover below also starts at 0.02, so
    // clouds fade in from nothing and the cut-off does not show as a line.
    if (d.y > 0.02f) {
        // Clouds on a plane above the viewer, thinning towards the horizon.
        const float px = d.x / d.y * 0.8f + 40.0f, pz = d.z / d.y * 0.8f + 40.0f;
        // As d.y is above 0.02 and d.x and d.z lie within -1 to 1, the quotients times 0.8 stay
        // between -40 and 40. The added 40 keeps the noise coordinates between 0 and 80.
        const float n = fractal_noise(px, pz, 4096, 5, 31);
        const float cover = smoothstep(0.50f, 0.72f, n) * smoothstep(0.02f, 0.30f, d.y);
        const COLOR cloud = mix(rgb(190, 196, 208), rgb(250, 250, 252), smoothstep(0.5f, 0.8f, n));
        c = mix(c, cloud, cover * 0.9f);
    }
    // Both exponents below are even, so without the clamp a second sun would appear opposite the
    // first.
    const float s = std::fmax(D3DXVec3Dot(&d, &SUN_DIRECTION), 0.0f);
    // The first term is the sun's disc, the second its wide halo. Ten degrees off the sun the disc
    // has dropped to about 0.003, while the halo still adds 0.18.
    const float glow = std::pow(s, 400.0f) * 1.2f + std::pow(s, 12.0f) * 0.22f;
    return COLOR{c.r + glow, c.g + glow * 0.95f, c.b + glow * 0.8f, 1.0f};
}

// The sky seen through one face: every pixel takes the colour of the direction
// from the centre of the box to the point of the face it is drawn on.
CANVAS sky_face(int face)
{
    // Size and frame come from the mesh code, so the picture follows the geometry it is shown on.
    // If the face has no frame, the canvas is returned unpainted.
    CANVAS c(demo_meshes::SKY_PICTURE_SIZE, demo_meshes::SKY_PICTURE_SIZE, false);
    demo_meshes::SKY_FRAME frame;
    if (!demo_meshes::get_sky_frame(face, &frame)) return c;
    c.fill([&](float u, float v) {
        // The point on the face is not of unit length, which sky_color needs. As the colour
        // depends on direction alone, two faces agree wherever their points lie in the same
        // direction.
        D3DXVECTOR3 p = frame.point(u, v), d;
        return sky_color(*D3DXVec3Normalize(&d, &p));
    });
    return c;
}

CANVAS house_wall()
{
    CANVAS c(256, 256, false);
    c.fill([](float u, float v) {
        const float n = fractal_noise(u * 8, v * 8, 8, 4, 91);
        COLOR plaster = mix(rgb(206, 194, 166), rgb(232, 224, 200), n);
        // A brick plinth along the foot of the wall.
        if (v > 0.86f) {
            // Bricks are 8 pixels high and 16 wide. row * 8 moves the upright joints by half a
            // brick in odd rows: row 28 has them at x = 0, 16, 32 and row 29 at 8, 24, 40.
            const int row = int(v * 256) / 8;
            const bool mortar = int(v * 256) % 8 == 0 || (int(u * 256) + row * 8) % 16 == 0;
            return mortar ? rgb(150, 140, 126) : scaled(rgb(140, 64, 44), 0.85f + 0.3f * n);
        }
        return plaster;
    });
    const COLOR frame = rgb(240, 240, 236), glass = rgb(52, 74, 96);
    // Each rectangle covers part of the one before, so the order matters: frame, glass 4 pixels
    // inside it, the middle bar, then a half-clear reflection. The windows span x 36 to 100 and
    // 156 to 220, which leaves room for the door between them.
    for (float x : {40.0f, 160.0f}) {
        c.rect(x - 4, 36, x + 60, 112, frame);
        c.rect(x, 40, x + 56, 108, glass);
        c.rect(x + 26, 40, x + 30, 108, frame);
        c.rect(x + 4, 44, x + 20, 60, rgb(120, 150, 180, 0.5f));
    }
    c.rect(104, 150, 152, 222, rgb(96, 58, 34));
    c.disc(144, 188, 2.5f, rgb(210, 190, 90), 1.0f);
    return c;
}

CANVAS roof()
{
    CANVAS c(256, 256, false);
    c.fill([](float u, float v) {
        const int px = int(u * 256), py = int(v * 256);
        const int row = py / 16, in_row = py % 16;
        // Tiles are 24 pixels wide, and odd rows are shifted by half a tile: the joints fall at x
        // = 0 and 24 in row 0, at 12 and 36 in row 1.
        const int in_tile = (px + (row % 2) * 12) % 24;
        const float shade = 0.65f + 0.35f * (in_row / 15.0f);  // each tile darker at its upper edge
        const float n = value_noise(u * 32, v * 32, 32, 101);
        if (in_row == 0 || in_tile == 0) return rgb(70, 30, 20);
        return scaled(rgb(172, 70, 44), shade * (0.85f + 0.3f * n));
    });
    return c;
}

CANVAS bark()
{
    CANVAS c(128, 128, false);
    c.fill([](float u, float v) {
        // The noise runs eight times faster across than along, which draws it out into upright
        // streaks.
        const float n = fractal_noise(u * 16, v * 2, 16, 4, 121);
        return scaled(mix(rgb(62, 40, 24), rgb(118, 84, 52), n), 0.8f + 0.4f * value_noise(u * 64, v * 64, 64, 122));
    });
    return c;
}

CANVAS leaves()
{
    CANVAS c(128, 128, false);
    // A dark ground first, so the gaps between the leaf discs look like shade.
    c.fill([](float u, float v) { return mix(rgb(24, 52, 20), rgb(40, 76, 30), fractal_noise(u * 4, v * 4, 4, 3, 131)); });
    demo_random::SEQUENCE random(132);
    for (int i = 0; i < 260; i++) {
        // Three separate declarations fix the order of the random draws. Written as arguments of
        // one call, their order would be up to the compiler, and the picture could differ between
        // builds.
        const float x = random.range(0, 128), y = random.range(0, 128), r = random.range(2.5f, 6.0f);
        c.disc_tiled(x, y, r, mix(rgb(44, 96, 34), rgb(110, 160, 60), random.unit()), 1.5f);
    }
    return c;
}

}  // namespace

CANVAS paint_sand()
{
    CANVAS c(256, 256, false);
    c.fill([](float u, float v) {
        const float base = fractal_noise(u * 4, v * 4, 4, 5, 11);
        // The whole numbers 6 and 2 let the wave close at the picture's edges. The noise then
        // bends the ripples by up to 3 radians, about half a wave.
        const float phase = TWO_PI * (u * 6 + v * 2) + 3.0f * fractal_noise(u * 8, v * 8, 8, 3, 12);
        const float ripple = 0.5f + 0.5f * std::sin(phase);
        const float grain = value_noise(u * 256, v * 256, 256, 13);
        return mix(rgb(186, 156, 106), rgb(236, 212, 164), 0.25f + 0.45f * base + 0.18f * ripple + 0.14f * grain);
    });
    return c;
}

CANVAS paint_grass()
{
    CANVAS c(256, 256, false);
    c.fill([](float u, float v) {
        const float base = fractal_noise(u * 4, v * 4, 4, 5, 21);
        const float blades = value_noise(u * 128, v * 128, 128, 22);
        const float patches = smoothstep(0.30f, 0.45f, fractal_noise(u * 2, v * 2, 2, 3, 23));
        COLOR col = mix(rgb(46, 84, 28), rgb(104, 146, 54), base);
        // Blades and patches multiply, so the brightness runs from 0.8 * 0.8 = 0.64 in a bare spot
        // to 1.15 at the brightest.
        return scaled(col, (0.80f + 0.35f * blades) * (0.8f + 0.2f * patches));
    });
    return c;
}

CANVAS paint_rock()
{
    CANVAS c(256, 256, false);
    c.fill([](float u, float v) {
        const float base = fractal_noise(u * 4, v * 4, 4, 6, 41);
        // Folds the noise so that it peaks at 1 where the noise is 0.5. Cracks therefore follow
        // the thin contour around that value: 0.5 gives a full crack, while 0.4 gives a ridge of
        // 0.8 and none.
        const float ridge = 1.0f - std::fabs(2.0f * fractal_noise(u * 3, v * 3, 3, 4, 42) - 1.0f);
        const float crack = smoothstep(0.90f, 0.97f, ridge);
        const float speck = value_noise(u * 200, v * 200, 200, 43);
        COLOR col = mix(rgb(92, 86, 78), rgb(166, 158, 146), base);
        return scaled(col, (1.0f - 0.45f * crack) * (0.9f + 0.2f * speck));
    });
    return c;
}

CANVAS paint_water()
{
    CANVAS c(256, 256, true);
    c.fill([](float u, float v) {
        const float n = fractal_noise(u * 4, v * 4, 4, 4, 51);
        // The weights add up to a range of 0 to 1, and the whole-number factors, -2 included, make
        // both waves meet themselves at the edges. The noise bends each by a different amount, so
        // the crossing looks less regular.
        const float waves = 0.5f + 0.25f * std::sin(TWO_PI * (u * 5 + v * 3) + 4 * n) +
                            0.25f * std::sin(TWO_PI * (u * -2 + v * 7) + 3 * n);
        const float crest = smoothstep(0.78f, 0.95f, waves);
        COLOR col = mix(mix(rgb(18, 64, 104), rgb(40, 118, 150), waves), rgb(210, 235, 245), crest * 0.7f);
        // Set after the mixes, so that alpha depends on the crests alone: 0.62 in the troughs, up
        // to 0.87 on the foam.
        col.a = 0.62f + 0.25f * crest;
        return col;
    });
    return c;
}

CANVAS paint_river()
{
    // Water that flows along v: long soft streaks, a few glints, see-through.
    CANVAS c(256, 256, true);
    c.fill([](float u, float v) {
        const float flow = fractal_noise(u * 6, v * 2, 6, 4, 56);
        const float ripple = 0.5f + 0.5f * std::sin(TWO_PI * (v * 4 + u * 1) + 5 * fractal_noise(u * 3, v * 3, 3, 3, 57));
        // A glint needs both parts high: even at the top of a ripple, the flow must exceed about
        // 0.67 before the sum passes 0.80.
        const float glint = smoothstep(0.80f, 0.95f, flow * 0.6f + ripple * 0.4f);
        COLOR col = mix(rgb(30, 78, 96), rgb(52, 118, 128), flow);
        col = mix(col, rgb(196, 224, 226), glint * 0.5f);
        col.a = 0.68f + 0.2f * glint;
        return col;
    });
    return c;
}

// The numbers are the face indices that get_sky_frame takes. Each must match the side in the
// function's name, or that picture would show another part of the sky.
CANVAS paint_sky_front() { return sky_face(0); }
CANVAS paint_sky_right() { return sky_face(1); }
CANVAS paint_sky_back() { return sky_face(2); }
CANVAS paint_sky_left() { return sky_face(3); }
CANVAS paint_sky_top() { return sky_face(4); }
CANVAS paint_sky_bottom() { return sky_face(5); }

CANVAS paint_heli_skin()
{
    CANVAS c = camouflage(rgb(52, 60, 36), rgb(84, 96, 56), rgb(122, 120, 80), 61);
    // The lines go on before the canopy, whose disc then covers them; drawn later, they would run
    // across the glass.
    panel_lines(&c, 64, 32, rgb(30, 34, 22, 0.7f));
    // The canopy sits on the front of the body (the builder's spheres put +z at u = 0.25).
    c.disc(64, 92, 30, rgb(40, 56, 70), 2.0f);
    // A reflection set 8 pixels up and left of the canopy's centre; with radius 10 it stays well
    // inside the canopy's 30.
    c.disc(56, 84, 10, rgb(150, 180, 200, 0.6f), 6.0f);
    return c;
}

CANVAS paint_jeep_skin()
{
    CANVAS c = camouflage(rgb(132, 112, 74), rgb(176, 156, 108), rgb(204, 190, 146), 71);
    // The larger steps give two columns of four panels, coarser than the helicopter's four by
    // eight.
    panel_lines(&c, 128, 64, rgb(70, 58, 36, 0.6f));
    return c;
}

CANVAS paint_boat_skin()
{
    CANVAS c(256, 256, false);
    c.fill([](float u, float v) {
        // The noise is far finer across than down, so it forms streaks running down the hull.
        const float streak = value_noise(u * 64, v * 6, 64, 81);
        // Colours by height on the picture: light hull down to about row 140, a blue stripe some
        // 18 pixels high, then red to the bottom.
        COLOR col = v < 0.55f ? rgb(206, 210, 214) : (v < 0.62f ? rgb(30, 52, 112) : rgb(150, 42, 36));
        return scaled(col, 0.9f + 0.12f * streak);
    });
    return c;
}

CANVAS paint_tyre()
{
    CANVAS c(128, 128, false);
    c.fill([](float u, float v) {
        // Tread blocks on the rolling face, staggered between the two halves.
        const int block = (int(u * 32) + (v > 0.5f ? 1 : 0)) % 2;
        return block ? rgb(40, 40, 42) : rgb(26, 26, 28);
    });
    // The hub in the middle, where the caps take their centre.
    c.disc(64, 64, 30, rgb(20, 20, 22), 1.5f);
    // Smaller than the dark disc before it, so a ring 6 pixels wide stays visible between hub and
    // tread.
    c.disc(64, 64, 24, rgb(128, 128, 122), 1.5f);
    // Five bolts 72 degrees apart on a circle of radius 12, the first at (76, 64).
    for (int k = 0; k < 5; k++) c.disc(64 + 12 * std::cos(TWO_PI * k / 5), 64 + 12 * std::sin(TWO_PI * k / 5), 2.5f,
                                       rgb(60, 60, 58), 1.0f);
    return c;
}

CANVAS paint_rotor()
{
    CANVAS c(128, 128, true);
    c.fill([](float u, float v) {
        const float x = u - 0.5f, y = v - 0.5f, r = std::hypot(x, y) * 2.0f;
        const float a = std::atan2(y, x);
        // Two blurred blades over a faint disc.
        const float blades = std::pow(std::fabs(std::cos(a)), 24.0f);
        // One colour everywhere, clear parts included, so filtering at the rim does not pull in
        // another colour; the shape lies in alpha alone.
        COLOR col = rgb(34, 36, 32);
        // Alpha is 0.16 between the blades and 0.66 along them. cos(a) without its sign peaks at
        // both ends of one diameter, hence two blades. The fade from 0.9 to 1.0 ends the disc
        // inside the square, and the last term makes the hub solid.
        col.a = (0.16f + 0.5f * blades) * (1.0f - smoothstep(0.9f, 1.0f, r)) + (r < 0.12f ? 1.0f : 0.0f);
        return col;
    });
    return c;
}

CANVAS paint_bunker()
{
    CANVAS c(256, 256, false);
    c.fill([](float u, float v) {
        const float n = fractal_noise(u * 6, v * 6, 6, 5, 111);
        // The factor v makes the stains grow from nothing at the top to full strength at the foot.
        const float stain = smoothstep(0.55f, 0.8f, fractal_noise(u * 2, v * 5, 2, 3, 112)) * v;
        COLOR col = scaled(mix(rgb(118, 118, 108), rgb(158, 156, 144), n), 1.0f - 0.3f * stain);
        if (int(v * 256) % 32 == 0) col = scaled(col, 0.8f);  // the lines of the formwork
        return col;
    });
    // The dark slit is painted last, so neither stains nor formwork lines cross it.
    c.rect(48, 92, 208, 108, rgb(18, 18, 16));
    return c;
}

CANVAS paint_metal()
{
    CANVAS c(128, 128, false);
    c.fill([](float u, float v) {
        // Diamond plate: raised bars crossing in two directions.
        const float a = std::fabs(std::sin(TWO_PI * (u * 8 + v * 8))), b = std::fabs(std::sin(TWO_PI * (u * 8 - v * 8)));
        const float bar = smoothstep(0.85f, 0.97f, std::fmax(a, b) * 0.5f + 0.5f * std::fmin(a, b));
        return mix(rgb(112, 116, 120), rgb(176, 180, 186), bar);
    });
    // Hazard stripes along the two ends.
    c.rect(0, 0, 128, 16, rgb(30, 30, 30));
    c.rect(0, 112, 128, 128, rgb(30, 30, 30));
    // Starts left of the picture because the stripes lean 16 pixels to the right: the one for k =
    // -1 runs from (-16, 0) to (0, 16) and fills the corner that k = 0 leaves black.
    for (int k = -2; k < 16; k++) {
        c.line(k * 16.0f, 0, k * 16.0f + 16, 16, 6, rgb(232, 190, 30));
        c.line(k * 16.0f, 112, k * 16.0f + 16, 128, 6, rgb(232, 190, 30));
    }
    return c;
}

CANVAS paint_bird()
{
    CANVAS c(128, 64, false);
    c.fill([](float u, float v) {
        // Feathers run from the body (u = 0.5) out to the tips.
        const float feather = 0.5f + 0.5f * std::sin(TWO_PI * std::fabs(u - 0.5f) * 18);
        const float tip = smoothstep(0.40f, 0.48f, std::fabs(u - 0.5f));
        COLOR col = mix(rgb(92, 64, 40), rgb(140, 104, 70), feather * (1.0f - v * 0.5f));
        return mix(col, rgb(230, 226, 214), tip);
    });
    return c;
}

CANVAS paint_house()
{
    // The wall takes v from 0 to 0.5 and the roof 0.5 to 1, so texture coordinates must keep to
    // their half. Two 256-pixel squares stacked also keep both sides powers of two, as
    // write_picture demands.
    CANVAS c(256, 512, false);
    c.paste(house_wall(), 0, 0);
    c.paste(roof(), 0, 256);
    return c;
}

CANVAS paint_tree()
{
    // Bark lies at u below 0.5, leaves above it; a mesh that maps across the middle would mix the
    // two.
    CANVAS c(256, 128, false);
    c.paste(bark(), 0, 0);
    c.paste(leaves(), 128, 0);
    return c;
}

// The enemies' dark red and gunmetal camouflage.
CANVAS paint_enemy_skin()
{
    // Both outer tones are reds; the gunmetal is the base, so it takes the middle band of the
    // noise, 0.42 to 0.58.
    CANVAS c = camouflage(rgb(96, 36, 30), rgb(70, 72, 76), rgb(128, 58, 44), 91);
    panel_lines(&c, 128, 64, rgb(24, 20, 20, 0.6f));
    return c;
}

}  // namespace demo_pictures
