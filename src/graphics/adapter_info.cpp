/*
 * Reads one adapter's identifier and display modes from the graphics system and answers questions
 * about them. init must run first: it stores the system pointer that the depth checks use and
 * fills the mode list that find_mode searches. Depth answers are not kept; each check asks the
 * system again.
 */
#include "graphics/adapter_info.h"

#include <cstring>

#include "graphics/d3d_error_info.h"

using namespace platform;

void ADAPTERINFO::init(GRAPHICS_SYSTEM* system, int adapter)
{
    m_system = system;
    m_adapter = adapter;
    std::memset(&m_identifier, 0, sizeof m_identifier);
    // Flag 2: without the driver's certification level, which the game never shows.
    HRESULT hr = system->get_adapter_identifier(static_cast<UINT>(adapter), 2, &m_identifier);
    if (FAILED(hr)) {
        D3D_ERRORINFO::get_instance()->show(hr, "GetAdapterIdentifier()");
    }
    enum_modes();
}

void ADAPTERINFO::enum_modes()
{
    const UINT adapter = static_cast<UINT>(m_adapter);
    const int count = static_cast<int>(m_system->get_adapter_mode_count(adapter));
    if (!m_modes.resize(count)) {
        return;
    }
    DISPLAY_MODE last{};
    for (int i = 0; i < count; ++i) {
        DISPLAY_MODE mode{};
        HRESULT hr = m_system->enum_adapter_modes(adapter, static_cast<UINT>(i), &mode);
        if (FAILED(hr)) {
            D3D_ERRORINFO::get_instance()->show(hr, "EnumAdapterModes()");
            // A failed entry repeats the one before it, so index i still matches the adapter's
            // mode number; a failure at index 0 gives a zeroed mode.
            mode = last;
        }
        last = mode;
        *m_modes.at(i) = {mode.width, mode.height, mode.refresh_rate, mode.format};
    }
}

VIDEOMODE* ADAPTERINFO::find_mode(const VIDEOMODE* wanted)
{
    VIDEOMODE* best = nullptr;
    for (int i = 0; i < m_modes.get_count(); ++i) {
        VIDEOMODE* m = m_modes.at(i);
        const bool same = m == wanted || (m->width == wanted->width && m->height == wanted->height &&
                                          m->format == wanted->format);
        // With >= the later of equals wins: rates 60, 75, 75 give the third entry.
        if (same && (!best || m->refresh_rate >= best->refresh_rate)) {
            best = m;
        }
    }
    return best;
}

BOOL ADAPTERINFO::check_depth_format(FORMAT adapter_format, FORMAT depth)
{
    return SUCCEEDED(m_system->check_device_format(static_cast<UINT>(m_adapter), DEVTYPE_HAL, adapter_format,
                                                   USAGE_DEPTHSTENCIL, RTYPE_SURFACE, depth));
}

FORMAT ADAPTERINFO::choose_depth_format(FORMAT adapter_format, FORMAT wanted)
{
    constexpr int last = static_cast<int>(sizeof DEPTH_FALLBACK / sizeof DEPTH_FALLBACK[0]) - 1;
    FORMAT f = wanted;
    for (;;) {
        if (check_depth_format(adapter_format, f)) {
            return f;
        }
        int i = 0;
        while (i <= last && DEPTH_FALLBACK[i] != f) {
            ++i;
        }
        // i is the place of f in the list, or 4 when it is not there. From the last place, 3, on
        // there is nothing further to try. A refused D32 at place 2 moves on to D16.
        if (i >= last) {
            return FMT_D16;
        }
        f = DEPTH_FALLBACK[i + 1];
    }
}
