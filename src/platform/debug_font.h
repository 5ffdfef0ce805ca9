#pragma once
// Screen text for debug read-outs, drawn through the device like any geometry:
// the printable ASCII glyphs of an installed TrueType face baked into one alpha
// texture, drawn as screen-space quads. The game asks for "Arial"; Liberation
// Sans, which has Arial's metrics, stands in. Main thread, between begin and end
// of a scene.
#include <string>

#include "platform/device.h"

namespace platform {

class DEBUG_FONT {
public:
    DEBUG_FONT();
    ~DEBUG_FONT();
    DEBUG_FONT(const DEBUG_FONT&) = delete;
    DEBUG_FONT& operator=(const DEBUG_FONT&) = delete;

    // `height` is the cell height in pixels. E_FAIL (one log line) when no font
    // file is found; the font then draws nothing.
    HRESULT create(DEVICE* device, const char* face, int height);
    // Draws `text` with its top-left corner at (x, y) back-buffer pixels; '\n'
    // starts a new line. Returns the height of the text drawn, 0 without a font.
    // The device's states are as before afterwards, except that stage 0 has no texture.
    int draw(int x, int y, const char* text, D3DCOLOR color);
    void release();
    bool is_ready() const { return m_texture != nullptr; }

    // The font file for a face name: fontconfig's match, else a list of the usual
    // places of Liberation Sans. Empty when none is there.
    static std::string find_font_file(const char* face);

private:
    struct GLYPHS;
    DEVICE* m_device = nullptr;
    TEXTURE_2D* m_texture = nullptr;
    GLYPHS* m_glyphs = nullptr;
    int m_height = 0;
    float m_ascent = 0.0f;
};

}  // namespace platform
