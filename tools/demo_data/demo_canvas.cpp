/*
 * Paints into a grid of float colours and turns the result into 32-bit pixels at the end. The soft
 * shapes work out how much of each pixel they cover and leave the rest to blend(), which drops
 * pixels outside the picture and does the alpha arithmetic, so shapes may run over the edges.
 * fill() and paste() replace pixels instead of blending. Colours may exceed 1 while painting, as
 * they are clamped only on conversion; later shapes cover earlier ones, so call order matters.
 */
#include "demo_canvas.h"

#include <algorithm>
#include <cmath>

COLOR rgb(int r, int g, int b, float a) { return COLOR{r / 255.0f, g / 255.0f, b / 255.0f, a}; }

float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// The edges must differ, or this divides by zero. Swapped edges give a falling ramp: e0 = 1, e1 =
// 0, v = 0.25 gives t = 0.75 and about 0.84.
float smoothstep(float e0, float e1, float v)
{
    float t = clamp01((v - e0) / (e1 - e0));
    return t * t * (3.0f - 2.0f * t);
}

COLOR mix(const COLOR& x, const COLOR& y, float t)
{
    t = clamp01(t);
    return COLOR{x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

COLOR scaled(const COLOR& c, float f) { return COLOR{c.r * f, c.g * f, c.b * f, c.a}; }

// Pixels start as opaque black, even in a see-through picture, which therefore needs a fill() to
// become transparent. Sizes must not be negative, since they are cast to size_t.
CANVAS::CANVAS(int width, int height, bool alpha)
    : width_(width), height_(height), alpha_(alpha), pixels_(size_t(width) * size_t(height))
{
}

void CANVAS::fill(const std::function<COLOR(float u, float v)>& fn)
{
    for (int y = 0; y < height_; y++) {
        for (int x = 0; x < width_; x++) {
            at(x, y) = fn((x + 0.5f) / width_, (y + 0.5f) / height_);
        }
    }
}

void CANVAS::blend(int x, int y, const COLOR& c, float cover)
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return;
    }
    // "Over" with straight alpha: a see-through base keeps the colour painted on it.
    COLOR& p = at(x, y);
    const float t = clamp01(c.a * cover);
    const float a = t + p.a * (1.0f - t);
    // Nothing visible in either layer; going on would divide by zero.
    if (a <= 0.0f) {
        return;
    }
    // Base alpha 0.5 under an opaque colour at cover 0.5: t = 0.5, a = 0.75, keep = 0.25, so the
    // result is two thirds new colour and one third old. An opaque base stays opaque.
    const float keep = p.a * (1.0f - t);
    p = COLOR{(c.r * t + p.r * keep) / a, (c.g * t + p.g * keep) / a, (c.b * t + p.b * keep) / a, a};
}

void CANVAS::disc(float cx, float cy, float radius, const COLOR& c, float soft)
{
    const int x0 = int(std::floor(cx - radius - soft)), x1 = int(std::ceil(cx + radius + soft));
    const int y0 = int(std::floor(cy - radius - soft)), y1 = int(std::ceil(cy + radius + soft));
    for (int y = y0; y <= y1; y++) {
        for (int x = x0; x <= x1; x++) {
            const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
            // The fade is centred on the radius: with radius 10 and soft 2, cover is 1 at distance
            // 9, 0.5 at 10 and 0 at 11. The minimum keeps soft = 0 from dividing by zero.
            blend(x, y, c, clamp01((radius - d) / std::max(soft, 0.001f) + 0.5f));
        }
    }
}

// Draws nine copies, one picture size apart. At width 64, a disc at x = 2 with radius 5 also
// appears around x = 66 and so fills the right edge. A disc larger than the picture would overlap
// its own copies and blend more than once.
void CANVAS::disc_tiled(float cx, float cy, float radius, const COLOR& c, float soft)
{
    for (int dy = -1; dy <= 1; dy++) {
        for (int dx = -1; dx <= 1; dx++) {
            disc(cx + float(dx * width_), cy + float(dy * height_), radius, c, soft);
        }
    }
}

void CANVAS::rect(float x0, float y0, float x1, float y1, const COLOR& c)
{
    for (int y = int(std::floor(y0)); y < int(std::ceil(y1)); y++) {
        for (int x = int(std::floor(x0)); x < int(std::ceil(x1)); x++) {
            // Partly covered edge pixels blend by their covered share.
            const float cover_x = std::min(x + 1.0f, x1) - std::max(float(x), x0);
            const float cover_y = std::min(y + 1.0f, y1) - std::max(float(y), y0);
            // From x0 = 2.25 to x1 = 4.5, pixels 2, 3 and 4 get 0.75, 1 and 0.5. Each factor is
            // clamped before multiplying, as two negative ones would give a positive cover.
            blend(x, y, c, clamp01(cover_x) * clamp01(cover_y));
        }
    }
}

void CANVAS::line(float x0, float y0, float x1, float y1, float width, const COLOR& c)
{
    const float dx = x1 - x0, dy = y1 - y0;
    const float length2 = std::max(dx * dx + dy * dy, 1e-6f);
    const int bx0 = int(std::floor(std::min(x0, x1) - width)), bx1 = int(std::ceil(std::max(x0, x1) + width));
    const int by0 = int(std::floor(std::min(y0, y1) - width)), by1 = int(std::ceil(std::max(y0, y1) + width));
    for (int y = by0; y <= by1; y++) {
        for (int x = bx0; x <= bx1; x++) {
            const float px = x + 0.5f - x0, py = y + 0.5f - y0;
            // Nearest point on the segment, as a share of its length. Clamping it rounds the ends,
            // and the minimum on length2 turns a line of no length into a dot.
            const float t = clamp01((px * dx + py * dy) / length2);
            const float d = std::hypot(px - t * dx, py - t * dy);
            blend(x, y, c, clamp01(width * 0.5f - d + 0.5f));
        }
    }
}

void CANVAS::paste(const CANVAS& other, int x, int y)
{
    for (int j = 0; j < other.height(); j++) {
        for (int i = 0; i < other.width(); i++) {
            if (x + i >= 0 && y + j >= 0 && x + i < width_ && y + j < height_) {
                at(x + i, y + j) = other.at(i, j);
            }
        }
    }
}

platform::IMAGE CANVAS::to_image() const
{
    platform::IMAGE image;
    image.resize(width_, height_);
    image.has_alpha = alpha_;
    // Rounding brings whole components from rgb() back unchanged. The result is unsigned so that
    // shifting alpha by 24 can't reach a sign bit; opaque rgb(255, 128, 0) becomes 0xFFFF8000.
    auto byte = [](float v) { return uint32_t(std::lround(clamp01(v) * 255.0f)); };
    for (size_t i = 0; i < pixels_.size(); i++) {
        const COLOR& c = pixels_[i];
        image.pixels[i] = (alpha_ ? byte(c.a) : 255u) << 24 | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
    }
    return image;
}
