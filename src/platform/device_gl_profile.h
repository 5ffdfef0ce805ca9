#pragma once
// The OpenGL device's draw profile, switched on with KT_GL_PROFILE=1 (for
// measuring only: it makes every draw wait for the driver). Each draw is timed
// alone between two glFinish calls, in the process's CPU time (all rasterizer
// threads) and in wall time, and its samples are counted with an occlusion
// query; the draws are grouped by the pass their states tell. The table goes
// to the log when the device goes.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>

namespace platform {

enum DRAW_PASS {
    PASS_SKY,           // the frame's first scene, when it has more than one
    PASS_OPAQUE,
    PASS_TRANSPARENT,   // alpha blended
    PASS_ADDITIVE,      // blended onto the target with factor one (particles, flares)
    PASS_STENCIL_SHADOWS,  // stencil counting (shadow volumes)
    PASS_FLAT_SHADOWS,  // stencil inverting (projected shadows)
    PASS_REFLECTIONS,   // culling flipped by a mirror
    PASS_SCREEN_2D,     // pre-transformed vertices
    PASS_CLEAR,
    PASS_PRESENT,       // resolve, blit to the window and swap
    PASS_COUNT
};

class DRAW_PROFILE {
public:
    DRAW_PROFILE();
    // Logs the table and drops the query; with the context still current.
    void report();
    bool on() const { return m_on; }
    void begin(DRAW_PASS pass);
    void end();
    void end_frame() { ++m_frames; }
    // A texture level or buffer handed to GL again.
    void note_upload(uint64_t bytes)
    {
        m_uploads++;
        m_upload_bytes += bytes;
    }

private:
    struct TOTAL {
        uint64_t draws = 0;
        uint64_t samples = 0;
        double cpu_ms = 0;
        double wall_ms = 0;
    };
    bool m_on = false;
    GLuint m_query = 0;
    DRAW_PASS m_pass = PASS_OPAQUE;
    double m_cpu0 = 0, m_wall0 = 0;
    uint64_t m_frames = 0;
    uint64_t m_uploads = 0, m_upload_bytes = 0;
    TOTAL m_total[PASS_COUNT];
};

}  // namespace platform
