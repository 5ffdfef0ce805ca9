// The launcher's banner and icon, drawn in code: a dusk sky over the sea with a
// helicopter against the setting sun, and the game's name in block letters.
#include <cmath>
#include <cstdint>

#include "launcher/launcher_resources.h"

namespace {

using platform::IMAGE;

uint32_t rgb(int r, int g, int b) { return 0xFF000000u | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b); }

uint32_t mix(uint32_t a, uint32_t b, float t)
{
    auto channel = [&](int shift) {
        float x = float((a >> shift) & 255) * (1.0f - t) + float((b >> shift) & 255) * t;
        return uint32_t(x + 0.5f) << shift;
    };
    return 0xFF000000u | channel(16) | channel(8) | channel(0);
}

void put(IMAGE* img, int x, int y, uint32_t c)
{
    if (x >= 0 && y >= 0 && x < img->width && y < img->height) {
        img->pixels[size_t(y) * size_t(img->width) + size_t(x)] = c;
    }
}

void fill_rect(IMAGE* img, float x0, float y0, float x1, float y1, uint32_t c)
{
    for (int y = int(std::floor(y0)); y < int(std::ceil(y1)); ++y) {
        for (int x = int(std::floor(x0)); x < int(std::ceil(x1)); ++x) {
            put(img, x, y, c);
        }
    }
}

void fill_ellipse(IMAGE* img, float cx, float cy, float rx, float ry, uint32_t c)
{
    for (int y = int(cy - ry); y <= int(cy + ry) + 1; ++y) {
        for (int x = int(cx - rx); x <= int(cx + rx) + 1; ++x) {
            float dx = (float(x) + 0.5f - cx) / rx, dy = (float(y) + 0.5f - cy) / ry;
            if (dx * dx + dy * dy <= 1.0f) {
                put(img, x, y, c);
            }
        }
    }
}

// Sky from the top to the horizon, sea below it with rows of wave glints, and
// the sun sitting on the horizon with its track on the water.
void draw_sky_and_sea(IMAGE* img, float horizon, float sun_x, float sun_r)
{
    const uint32_t night = rgb(12, 26, 62), dusk = rgb(238, 132, 62);
    const uint32_t sea_near = rgb(5, 40, 52), sea_far = rgb(18, 78, 92), glint = rgb(120, 170, 176);
    const uint32_t sun = rgb(255, 214, 110);
    for (int y = 0; y < img->height; ++y) {
        for (int x = 0; x < img->width; ++x) {
            uint32_t c;
            if (float(y) < horizon) {
                float t = float(y) / horizon;
                c = mix(night, dusk, t * t);
            } else {
                float t = (float(y) - horizon) / (float(img->height) - horizon);
                c = mix(sea_far, sea_near, t);
                float wave = std::sin(float(x) * 0.09f + float(y) * 1.3f) * std::sin(float(x) * 0.021f - float(y));
                float track = std::fabs(float(x) - sun_x) < sun_r * (1.0f - 0.5f * t) ? 0.55f : 0.93f;
                if (wave > track) {
                    c = std::fabs(float(x) - sun_x) < sun_r ? mix(sun, glint, t) : glint;
                }
            }
            put(img, x, y, c);
        }
    }
    for (int y = int(horizon - sun_r); y < int(horizon); ++y) {
        for (int x = int(sun_x - sun_r); x <= int(sun_x + sun_r); ++x) {
            float dx = float(x) - sun_x, dy = float(y) - horizon;
            if (dx * dx + dy * dy <= sun_r * sun_r) {
                put(img, x, y, mix(sun, dusk, -dy / sun_r * 0.35f));
            }
        }
    }
}

// A coast of low hills on the left of the horizon.
void draw_coast(IMAGE* img, float horizon, float width)
{
    const uint32_t land = rgb(28, 34, 40);
    for (int x = 0; x < int(width); ++x) {
        float fx = float(x);
        float h = 18.0f + 9.0f * std::sin(fx * 0.035f) + 5.0f * std::sin(fx * 0.11f + 1.0f);
        h *= 1.0f - fx / width;
        fill_rect(img, fx, horizon - h, fx + 1.0f, horizon + 1.0f, land);
    }
}

// A helicopter seen from the side, nose to the right; s is pixels per unit.
void draw_helicopter(IMAGE* img, float cx, float cy, float s, uint32_t c)
{
    fill_ellipse(img, cx, cy, 13.0f * s, 5.5f * s, c);                                   // cabin
    fill_rect(img, cx - 30.0f * s, cy - 2.5f * s, cx - 8.0f * s, cy + 0.5f * s, c);      // tail boom
    fill_rect(img, cx - 32.0f * s, cy - 7.0f * s, cx - 29.0f * s, cy + 1.0f * s, c);     // fin
    fill_ellipse(img, cx - 30.5f * s, cy - 3.0f * s, 1.2f * s, 5.0f * s, c);             // tail rotor
    fill_rect(img, cx - 1.0f * s, cy - 8.0f * s, cx + 1.0f * s, cy - 4.0f * s, c);       // mast
    fill_rect(img, cx - 24.0f * s, cy - 9.0f * s, cx + 24.0f * s, cy - 7.8f * s, c);     // main rotor
    fill_rect(img, cx - 10.0f * s, cy + 8.5f * s, cx + 12.0f * s, cy + 9.7f * s, c);     // skid
    fill_rect(img, cx - 6.0f * s, cy + 4.0f * s, cx - 4.8f * s, cy + 9.0f * s, c);      // struts
    fill_rect(img, cx + 5.0f * s, cy + 4.0f * s, cx + 6.2f * s, cy + 9.0f * s, c);
}

// Block letters, five by seven cells, one bit per cell from the left.
const uint8_t* glyph(char ch)
{
    static const uint8_t K[7] = {17, 18, 20, 24, 20, 18, 17}, O[7] = {14, 17, 17, 17, 17, 17, 14},
                         R[7] = {30, 17, 17, 30, 20, 18, 17}, V[7] = {17, 17, 17, 17, 17, 10, 4},
                         A[7] = {14, 17, 17, 31, 17, 17, 17}, N[7] = {17, 25, 21, 19, 17, 17, 17},
                         T[7] = {31, 4, 4, 4, 4, 4, 4}, I[7] = {14, 4, 4, 4, 4, 4, 14},
                         D[7] = {30, 17, 17, 17, 17, 17, 30}, E[7] = {31, 16, 16, 30, 16, 16, 31};
    switch (ch) {
    case 'K': return K;
    case 'O': return O;
    case 'R': return R;
    case 'V': return V;
    case 'A': return A;
    case 'N': return N;
    case 'T': return T;
    case 'I': return I;
    case 'D': return D;
    case 'E': return E;
    default: return nullptr;
    }
}

void draw_text(IMAGE* img, int x, int y, int cell, const char* text, uint32_t c)
{
    for (const char* p = text; *p; ++p, x += 6 * cell) {
        const uint8_t* rows = glyph(*p);
        for (int r = 0; rows && r < 7; ++r) {
            for (int col = 0; col < 5; ++col) {
                if (rows[r] & (16 >> col)) {
                    fill_rect(img, float(x + col * cell), float(y + r * cell), float(x + (col + 1) * cell),
                              float(y + (r + 1) * cell), c);
                }
            }
        }
    }
}

}  // namespace

void draw_banner_picture(IMAGE* out)
{
    out->resize(BANNER_WIDTH, BANNER_HEIGHT, rgb(0, 0, 0));
    out->has_alpha = false;
    const float horizon = 104.0f;
    draw_sky_and_sea(out, horizon, 468.0f, 34.0f);
    draw_coast(out, horizon, 230.0f);
    draw_helicopter(out, 452.0f, 52.0f, 1.6f, rgb(16, 18, 26));
    draw_text(out, 26, 26, 5, "KORVANTIDE", rgb(40, 20, 30));    // shadow
    draw_text(out, 23, 23, 5, "KORVANTIDE", rgb(250, 240, 218));
}

void draw_icon_picture(IMAGE* out)
{
    IMAGE scene;
    scene.resize(ICON_SIZE, ICON_SIZE, rgb(0, 0, 0));
    draw_sky_and_sea(&scene, 32.0f, 30.0f, 11.0f);
    draw_helicopter(&scene, 24.0f, 17.0f, 0.62f, rgb(16, 18, 26));
    // Rounded corners: transparent outside a radius of 8 pixels.
    out->resize(ICON_SIZE, ICON_SIZE, 0);
    out->has_alpha = true;
    const float r = 8.0f, last = float(ICON_SIZE) - 1.0f;
    for (int y = 0; y < ICON_SIZE; ++y) {
        for (int x = 0; x < ICON_SIZE; ++x) {
            float dx = std::fmax(std::fmax(r - float(x), float(x) - (last - r)), 0.0f);
            float dy = std::fmax(std::fmax(r - float(y), float(y) - (last - r)), 0.0f);
            if (dx * dx + dy * dy <= r * r) {
                put(out, x, y, scene.at(x, y));
            }
        }
    }
}
