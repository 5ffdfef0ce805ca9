#pragma once
// A picture being painted: float colours per pixel, a few shapes with soft
// edges, and the conversion to the engine's 32-bit image. Rows run top to
// bottom, so y = 0 is the top of a texture (its v = 0).
#include <functional>
#include <vector>

#include "platform/image_codec.h"

struct COLOR {
    float r = 0, g = 0, b = 0, a = 1;
};

COLOR rgb(int r, int g, int b, float a = 1.0f);  // 0..255 components
COLOR mix(const COLOR& x, const COLOR& y, float t);  // t outside 0..1 is clamped
COLOR scaled(const COLOR& c, float f);             // the colour (not alpha) times f
float clamp01(float v);
float smoothstep(float e0, float e1, float v);

class CANVAS {
public:
    // `alpha`: the picture is see-through (written as ".tga"); otherwise alpha
    // stays 1 and is not stored.
    CANVAS(int width, int height, bool alpha);

    int width() const { return width_; }
    int height() const { return height_; }
    bool has_alpha() const { return alpha_; }

    COLOR& at(int x, int y) { return pixels_[size_t(y) * size_t(width_) + size_t(x)]; }
    const COLOR& at(int x, int y) const { return pixels_[size_t(y) * size_t(width_) + size_t(x)]; }
    // Every pixel := fn(u, v) with u, v the pixel centre in 0..1.
    void fill(const std::function<COLOR(float u, float v)>& fn);
    // Paints `c` over the pixel by its alpha times `cover` (0..1).
    void blend(int x, int y, const COLOR& c, float cover = 1.0f);
    // Shapes in pixels; `soft` is the width of the edge over which they fade.
    void disc(float cx, float cy, float radius, const COLOR& c, float soft = 1.0f);
    void rect(float x0, float y0, float x1, float y1, const COLOR& c);
    void line(float x0, float y0, float x1, float y1, float width, const COLOR& c);
    // The same shapes wrapping around the edges, for pictures that tile.
    void disc_tiled(float cx, float cy, float radius, const COLOR& c, float soft = 1.0f);

    // Copies `other` with its top-left corner at (x, y); what falls outside is dropped.
    void paste(const CANVAS& other, int x, int y);

    // Rounded to 8 bits; alpha 255 unless the picture is see-through.
    platform::IMAGE to_image() const;

private:
    int width_, height_;
    bool alpha_;
    std::vector<COLOR> pixels_;
};
