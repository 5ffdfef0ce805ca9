#pragma once
// What an adapter offers: its identifier and display modes, the best listed
// mode for a wanted one, and the depth-stencil format that falls back along a
// fixed list until the adapter accepts one.
#include "foundation/buffers.h"
#include "platform/device.h"

// One display mode; refresh rate in Hz, 0 = the default.
struct VIDEOMODE {
    UINT width;
    UINT height;
    UINT refresh_rate;
    platform::FORMAT format;
};

class ADAPTERINFO {
public:
    // The depth formats tried after a wanted one fails, best first.
    static constexpr platform::FORMAT DEPTH_FALLBACK[] = {platform::FMT_D24S8, platform::FMT_D15S1,
                                                          platform::FMT_D32, platform::FMT_D16};

    ADAPTERINFO() = default;
    virtual ~ADAPTERINFO() = default;
    ADAPTERINFO(const ADAPTERINFO&) = delete;
    ADAPTERINFO& operator=(const ADAPTERINFO&) = delete;

    // Reads the identifier and the modes of `adapter` of the system (which
    // must outlive this object). Failures are shown in a box and the work goes on.
    void init(platform::GRAPHICS_SYSTEM* system, int adapter);
    void enum_modes();
    // Among the listed modes of the wanted size and format the one with the
    // highest refresh rate (the last of equals); null when none is listed.
    VIDEOMODE* find_mode(const VIDEOMODE* wanted);
    BOOL check_depth_format(platform::FORMAT adapter_format, platform::FORMAT depth);
    // The wanted format when the adapter takes it, else the next of the fall-back
    // list that it takes; D16 at the end, tested or not.
    platform::FORMAT choose_depth_format(platform::FORMAT adapter_format, platform::FORMAT wanted);

    int get_adapter() const { return m_adapter; }
    int get_mode_count() const { return m_modes.get_count(); }
    const VIDEOMODE* get_mode(int i) const { return m_modes.get_data() + i; }
    const platform::ADAPTER_IDENTIFIER* get_identifier() const { return &m_identifier; }
    platform::GRAPHICS_SYSTEM* get_system() const { return m_system; }

private:
    platform::GRAPHICS_SYSTEM* m_system = nullptr;
    MEMBUFFER<VIDEOMODE> m_modes;
    int m_adapter = 0;
    platform::ADAPTER_IDENTIFIER m_identifier{};
};
