#include "platform/device_gl_cleared.h"

namespace platform {
namespace {

// Whether a fragment at any depth in 0..1 passes `func` against a buffer of `z`;
// false where the answer depends on the fragment.
bool every_depth_passes(DWORD func, float z)
{
    return func == CMP_ALWAYS || (func == CMP_LESSEQUAL && z >= 1.0f) || (func == CMP_GREATEREQUAL && z <= 0.0f);
}

bool stencil_compare(DWORD func, uint32_t ref, uint32_t value)
{
    switch (func) {
    case CMP_NEVER: return false;
    case CMP_LESS: return ref < value;
    case CMP_EQUAL: return ref == value;
    case CMP_LESSEQUAL: return ref <= value;
    case CMP_GREATER: return ref > value;
    case CMP_NOTEQUAL: return ref != value;
    case CMP_GREATEREQUAL: return ref >= value;
    default: return true;
    }
}

// The 8-bit stencil value `op` leaves where the buffer holds `value`.
uint8_t stencil_after(DWORD op, uint8_t value, const DEPTH_STENCIL_STATES& s)
{
    uint32_t result = value;
    switch (op) {
    case STENCILOP_ZERO: result = 0; break;
    case STENCILOP_REPLACE: result = s.stencil_ref & 0xFF; break;
    case STENCILOP_INCRSAT: result = value == 0xFF ? 0xFF : value + 1; break;
    case STENCILOP_DECRSAT: result = value == 0 ? 0 : value - 1; break;
    case STENCILOP_INVERT: result = ~value & 0xFFu; break;
    case STENCILOP_INCR: result = (value + 1) & 0xFFu; break;
    case STENCILOP_DECR: result = (value - 1) & 0xFFu; break;
    default: break;
    }
    const uint32_t write = s.stencil_write_mask & 0xFF;
    return static_cast<uint8_t>((value & ~write) | (result & write));
}

}  // namespace

TEST_SWITCHES CLEARED_BUFFERS::for_draw(const DEPTH_STENCIL_STATES& s)
{
    TEST_SWITCHES on{s.depth_test, s.stencil_test};
    // Every fragment passes the depth test: no depth-fail operation happens.
    const bool depth_passes = !s.depth_test || (m_depth_known && every_depth_passes(s.depth_func, m_depth));
    if (s.depth_test && s.depth_write) {
        m_depth_known = false;  // GL writes depth only with the test on, so it stays on
    } else if (s.depth_test && depth_passes) {
        on.depth_test = false;
    }
    if (s.stencil_test) {
        bool idle = false;
        if (m_stencil_known) {
            const uint32_t mask = s.stencil_mask & 0xFF;
            const bool passes = stencil_compare(s.stencil_func, s.stencil_ref & mask, m_stencil & mask);
            // A failing test discards the fragment: it stays on.
            idle = passes && stencil_after(s.stencil_pass, m_stencil, s) == m_stencil &&
                   (depth_passes || stencil_after(s.stencil_zfail, m_stencil, s) == m_stencil);
            if (!idle && (passes ? true : stencil_after(s.stencil_fail, m_stencil, s) != m_stencil)) {
                m_stencil_known = false;
            }
        }
        if (idle) on.stencil_test = false;
    }
    return on;
}

}  // namespace platform
