#pragma once
// The renderer's debug text: "Arial" of a given pixel height through the
// device's debug font. Main thread, between begin and end of a scene.
#include "platform/debug_font.h"

class D3D_FONT {
public:
    D3D_FONT() = default;
    virtual ~D3D_FONT();
    D3D_FONT(const D3D_FONT&) = delete;
    D3D_FONT& operator=(const D3D_FONT&) = delete;

    // On the renderer's device; E_FAIL when no font file is installed.
    HRESULT create(int height);
    // Takes the texture off stage 0, then draws the text with its top-left
    // corner at (x, y) back-buffer pixels. The height drawn; 0 without a font.
    int draw(int x, int y, const char* text);
    void release();

    D3DCOLOR color = 0xFFFFFF00;  // opaque yellow

private:
    platform::DEBUG_FONT m_font;
    bool m_created = false;
};
