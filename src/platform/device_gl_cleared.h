#pragma once
// What the OpenGL device knows of its depth and stencil buffers between a
// clear and the draws after it, to spare the software rasterizer work that
// cannot change a pixel:
// - a depth or stencil test that every fragment passes without changing the
//   buffer (the buffer still holds one cleared value, the test compares
//   against it the same way for every fragment, and the operation writes
//   nothing or that same value) is left off in GL for the draw, so the driver
//   reads neither buffer;
// - a clear to the value a buffer already holds everywhere is left out.
// The picture is exactly what the tests would give.
#include <cstdint>

#include "platform/device_types.h"

namespace platform {

// The depth and stencil states of a draw as the device table holds them, with
// the tests already off where the back buffer lacks the buffer.
struct DEPTH_STENCIL_STATES {
    bool depth_test = false;
    bool depth_write = false;
    DWORD depth_func = CMP_LESSEQUAL;
    bool stencil_test = false;
    DWORD stencil_func = CMP_ALWAYS;
    DWORD stencil_ref = 0;
    DWORD stencil_mask = 0xFFFFFFFFu;
    DWORD stencil_write_mask = 0xFFFFFFFFu;
    DWORD stencil_fail = STENCILOP_KEEP;
    DWORD stencil_zfail = STENCILOP_KEEP;
    DWORD stencil_pass = STENCILOP_KEEP;
};

// Which tests GL runs for a draw.
struct TEST_SWITCHES {
    bool depth_test;
    bool stencil_test;
    bool operator==(const TEST_SWITCHES&) const = default;
};

class CLEARED_BUFFERS {
public:
    // The tests a draw with `s` needs in GL; notes what the draw may write.
    TEST_SWITCHES for_draw(const DEPTH_STENCIL_STATES& s);
    // Whether clearing depth to `z` (0..1) or stencil (8 bits) to `value`
    // would change the buffer; a whole clear notes the value afterwards.
    bool depth_differs(float z) const { return !m_depth_known || m_depth != z; }
    bool stencil_differs(uint8_t value) const { return !m_stencil_known || m_stencil != value; }
    void depth_cleared(float z)
    {
        m_depth_known = true;
        m_depth = z;
    }
    void stencil_cleared(uint8_t value)
    {
        m_stencil_known = true;
        m_stencil = value;
    }
    // The contents are unknown from here (a part cleared, a present, new buffers).
    void forget() { m_depth_known = m_stencil_known = false; }

private:
    bool m_depth_known = false;
    bool m_stencil_known = false;
    float m_depth = 1.0f;
    uint8_t m_stencil = 0;
};

}  // namespace platform
