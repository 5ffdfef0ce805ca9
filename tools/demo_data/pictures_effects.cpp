// The fallback picture, particle blobs, the explosion sheet and the lens flares.
// See-through pictures keep their colour where they are clear, so filtering at
// their edges blends towards the right colour instead of black.
#include <cmath>

#include "demo_random.h"
#include "pictures.h"

using demo_random::fractal_noise;

namespace demo_pictures {

namespace {

// Distance from the picture's centre, 1 at the middle of an edge.
float radius_at(float u, float v) { return std::hypot(u - 0.5f, v - 0.5f) * 2.0f; }

// A colour that fades out with `alpha`.
COLOR faded(COLOR c, float alpha)
{
    c.a = clamp01(alpha);
    return c;
}

// One frame of the fireball, t from 0 (flash) to 1 (the last of the smoke).
COLOR explosion_at(float x, float y, float t)
{
    const float r = std::hypot(x, y);
    const float turbulence = fractal_noise(x * 4 + 20 + t * 3, y * 4 + 20 - t * 2, 1024, 4, 141);
    const float size = 0.5f + 0.42f * std::sqrt(t);
    const float edge = r + (turbulence - 0.5f) * 0.5f;
    const float body = 1.0f - smoothstep(size * 0.7f, size, edge);
    const float heat = clamp01((1.15f - t * 1.25f) * (1.3f - edge / size) + (turbulence - 0.5f) * 0.6f);
    COLOR col = mix(rgb(58, 52, 48), rgb(222, 78, 22), smoothstep(0.05f, 0.3f, heat));
    col = mix(col, rgb(255, 196, 64), smoothstep(0.3f, 0.6f, heat));
    col = mix(col, rgb(255, 252, 226), smoothstep(0.6f, 0.9f, heat));
    return faded(col, body * (1.0f - smoothstep(0.7f, 1.0f, t)) * (0.8f + 0.2f * turbulence));
}

}  // namespace

CANVAS paint_default()
{
    // A checker nobody takes for real data: a missing picture shows at once.
    CANVAS c(64, 64, false);
    c.fill([](float u, float v) { return (int(u * 8) + int(v * 8)) % 2 ? rgb(230, 0, 200) : rgb(40, 40, 40); });
    return c;
}

CANVAS paint_smoke()
{
    CANVAS c(64, 64, true);
    c.fill([](float u, float v) {
        const float r = radius_at(u, v);
        const float n = fractal_noise(u * 4, v * 4, 4, 4, 151);
        return faded(mix(rgb(150, 150, 150), rgb(230, 230, 230), n), std::pow(clamp01(1.0f - r), 1.2f) * (0.6f + 0.6f * n));
    });
    return c;
}

CANVAS paint_spark()
{
    CANVAS c(32, 32, true);
    c.fill([](float u, float v) {
        const float x = std::fabs(u - 0.5f) * 2, y = std::fabs(v - 0.5f) * 2, r = std::hypot(x, y);
        const float core = std::exp(-(r / 0.25f) * (r / 0.25f));
        const float rays = (std::exp(-y * 14) + std::exp(-x * 14)) * clamp01(1.0f - r);
        return faded(mix(rgb(255, 190, 80), rgb(255, 255, 240), core), core + 0.7f * rays);
    });
    return c;
}

CANVAS paint_explosion()
{
    const int frame = 64;
    CANVAS c(frame * EXPLOSION_FRAMES_ACROSS, frame * EXPLOSION_FRAMES_DOWN, true);
    const int count = EXPLOSION_FRAMES_ACROSS * EXPLOSION_FRAMES_DOWN;
    for (int y = 0; y < c.height(); y++) {
        for (int x = 0; x < c.width(); x++) {
            const int k = (y / frame) * EXPLOSION_FRAMES_ACROSS + x / frame;
            const float fx = ((x % frame) + 0.5f) / frame * 2 - 1, fy = ((y % frame) + 0.5f) / frame * 2 - 1;
            c.at(x, y) = explosion_at(fx, fy, float(k) / float(count - 1));
        }
    }
    return c;
}

CANVAS paint_flare_ring()
{
    CANVAS c(128, 128, true);
    c.fill([](float u, float v) {
        const float d = (radius_at(u, v) - 0.8f) / 0.08f;
        return faded(rgb(196, 220, 255), 0.55f * std::exp(-d * d));
    });
    return c;
}

CANVAS paint_flare_glow()
{
    CANVAS c(128, 128, true);
    c.fill([](float u, float v) {
        const float r = radius_at(u, v);
        return faded(mix(rgb(255, 214, 150), rgb(255, 255, 245), std::exp(-r * 6)), std::exp(-r * r * 5) * clamp01(1 - r));
    });
    return c;
}

CANVAS paint_flare_halo()
{
    CANVAS c(128, 128, true);
    c.fill([](float u, float v) {
        // A hexagon of the camera's aperture, brightest at its rim.
        const float x = u - 0.5f, y = v - 0.5f, a = std::atan2(y, x);
        const float sector = std::fmod(a + 6.2831853f, 6.2831853f / 6) - 6.2831853f / 12;
        const float edge = std::hypot(x, y) * std::cos(sector) * 2.0f / 0.866f;
        const float inside = 1.0f - smoothstep(0.86f, 0.9f, edge);
        return faded(rgb(170, 255, 200), inside * (0.12f + 0.2f * smoothstep(0.5f, 0.88f, edge)));
    });
    return c;
}

}  // namespace demo_pictures

namespace demo_pictures {

CANVAS paint_lens_flare()
{
    // Glow, halo, ring and a small hot spot side by side: the flare's sheet.
    CANVAS c(512, 128, true);
    c.paste(paint_flare_glow(), 0, 0);
    c.paste(paint_flare_halo(), 128, 0);
    c.paste(paint_flare_ring(), 256, 0);
    CANVAS spot(128, 128, true);
    spot.fill([](float u, float v) {
        const float r = radius_at(u, v);
        return faded(rgb(255, 236, 200), std::exp(-r * r * 12) * 0.9f);
    });
    c.paste(spot, 384, 0);
    return c;
}

CANVAS paint_helipad()
{
    // Concrete with a yellow ring and a white H, seen from above (u along x, v along -z).
    CANVAS c(256, 256, false);
    c.fill([](float u, float v) {
        const float n = fractal_noise(u * 8, v * 8, 8, 4, 161);
        const float r = radius_at(u, v);
        COLOR col = scaled(mix(rgb(120, 120, 116), rgb(150, 148, 142), n), 1.0f);
        if (r > 0.80f && r < 0.88f) col = rgb(224, 184, 40);
        if (r > 0.96f) col = rgb(70, 70, 68);
        return col;
    });
    const COLOR white = rgb(236, 236, 230);
    c.rect(80, 64, 100, 192, white);
    c.rect(156, 64, 176, 192, white);
    c.rect(100, 118, 156, 138, white);
    return c;
}

}  // namespace demo_pictures

namespace demo_pictures {

CANVAS paint_credits_panel()
{
    // Smoked glass with soft edges, under the scrolling names.
    CANVAS c(128, 128, true);
    c.fill([](float u, float v) {
        const float dx = std::fmax(std::fabs(u - 0.5f) * 2 - 0.8f, 0.0f) / 0.2f;
        const float dy = std::fmax(std::fabs(v - 0.5f) * 2 - 0.8f, 0.0f) / 0.2f;
        const float edge = clamp01(std::hypot(dx, dy));
        return faded(rgb(14, 18, 26), 0.62f * (1.0f - smoothstep(0.4f, 1.0f, edge)));
    });
    return c;
}

// The glow of a shot: a white-hot core fading out to its colour at the rim.
CANVAS glow(const COLOR& rim)
{
    CANVAS c(32, 32, false);
    c.fill([rim](float u, float v) {
        const float r = std::hypot(u - 0.5f, v - 0.5f) * 2.0f;
        return mix(rgb(255, 255, 236), rim, smoothstep(0.1f, 0.9f, r));
    });
    return c;
}

CANVAS paint_shot_glow() { return glow(rgb(255, 200, 60)); }
CANVAS paint_enemy_glow() { return glow(rgb(255, 60, 40)); }

// Behind the loading screen: night blue deepening to the edges, a thin frame
// round the briefing and a track for the progress bar.
CANVAS paint_loader_back()
{
    // Square, shown 4:3: a row of the picture is 3/4 of a column's height.
    CANVAS c(256, 256, false);
    c.fill([](float u, float v) {
        const float r = std::hypot(u - 0.5f, (v - 0.5f) * 0.75f) * 2.0f;
        return mix(rgb(28, 40, 64), rgb(6, 8, 16), smoothstep(0.1f, 1.1f, r));
    });
    const COLOR frame = rgb(120, 150, 190);
    c.line(40, 59, 216, 59, 1.5f, frame);
    c.line(40, 59, 40, 139, 1.5f, frame);
    c.line(216, 59, 216, 139, 1.5f, frame);
    c.line(40, 139, 216, 139, 1.5f, frame);
    c.rect(52, 177, 204, 188, rgb(14, 20, 34));
    return c;
}

}  // namespace demo_pictures
