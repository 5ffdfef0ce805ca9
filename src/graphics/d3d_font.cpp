/*
 * Wraps one debug font; m_created is set only by a successful create, so draw and release leave an
 * empty font alone.
 */
#include "graphics/d3d_font.h"

#include "graphics/d3d_renderer.h"

D3D_FONT::~D3D_FONT() { release(); }

HRESULT D3D_FONT::create(int height)
{
    release();
    platform::DEVICE* device = D3D_RENDERER::get_instance()->get_device();
    if (!device) {
        return platform::ERR_INVALIDCALL;
    }
    HRESULT hr = m_font.create(device, "Arial", height);
    m_created = SUCCEEDED(hr);
    return hr;
}

int D3D_FONT::draw(int x, int y, const char* text)
{
    // Done before the early return, so stage 0 is cleared even without a font.
    D3D_RENDERER::clear_texture(0);
    if (!m_created || !text) {
        return 0;
    }
    return m_font.draw(x, y, text, color);
}

void D3D_FONT::release()
{
    if (m_created) {
        m_font.release();
        m_created = false;
    }
}
