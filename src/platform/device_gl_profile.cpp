// The OpenGL device's draw profile (device_gl_profile.h).
#include "platform/device_gl_profile.h"

#include <cstdlib>
#include <ctime>

#include "platform/log_hook.h"

namespace platform {
namespace {

// Seconds and nanoseconds joined into milliseconds: 2 s and 500000000 ns give 2500.0.
double clock_ms(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1.0e6;
}

// In the order of DRAW_PASS, which indexes it; a new pass needs its name at the same place.
constexpr const char* PASS_NAMES[PASS_COUNT] = {"sky",        "opaque",      "transparent", "additive",
                                                "stencil shadows", "flat shadows", "reflections", "2D",
                                                "clears",     "present"};

}  // namespace

DRAW_PROFILE::DRAW_PROFILE()
{
    const char* v = std::getenv("KT_GL_PROFILE");
    // Unset, empty or starting with '0' means off; anything else switches it on.
    m_on = v && *v && *v != '0';
}

void DRAW_PROFILE::report()
{
    // Without a counted frame there is nothing to divide by.
    if (!m_on || !m_frames) return;
    const double f = static_cast<double>(m_frames);
    log_printf("draw profile over %llu frames, a frame: pass, draws, samples (1000s), CPU ms, wall ms",
               static_cast<unsigned long long>(m_frames));
    TOTAL all;
    for (int p = 0; p < PASS_COUNT; ++p) {
        const TOTAL& t = m_total[p];
        all.draws += t.draws;
        all.samples += t.samples;
        all.cpu_ms += t.cpu_ms;
        all.wall_ms += t.wall_ms;
        if (!t.draws) continue;
        log_printf("draw profile: %-16s %8.1f %10.1f %8.2f %8.2f", PASS_NAMES[p], t.draws / f, t.samples / f / 1000.0,
                   t.cpu_ms / f, t.wall_ms / f);
    }
    log_printf("draw profile: %-16s %8.1f %10.1f %8.2f %8.2f", "all", all.draws / f, all.samples / f / 1000.0,
               all.cpu_ms / f, all.wall_ms / f);
    log_printf("draw profile: uploads a frame %.2f, %.1f kB", m_uploads / f, m_upload_bytes / f / 1024.0);
    if (m_query) glDeleteQueries(1, &m_query);
    m_query = 0;
    // A second report then finds no frames and returns at once.
    m_frames = 0;
}

// Calls to begin and end must pair up without nesting: there is one pass, one pair of start times
// and one query.
void DRAW_PROFILE::begin(DRAW_PASS pass)
{
    if (!m_on) return;
    if (!m_query) glGenQueries(1, &m_query);
    m_pass = pass;
    // Earlier work must be done before the clocks are read, or this draw would be charged for it.
    glFinish();
    m_cpu0 = clock_ms(CLOCK_PROCESS_CPUTIME_ID);
    m_wall0 = clock_ms(CLOCK_MONOTONIC);
    if (pass != PASS_PRESENT) glBeginQuery(GL_SAMPLES_PASSED, m_query);
}

void DRAW_PROFILE::end()
{
    if (!m_on) return;
    if (m_pass != PASS_PRESENT) glEndQuery(GL_SAMPLES_PASSED);
    // Waits for the draw itself, so its rasterizing falls within the measured time.
    glFinish();
    TOTAL& t = m_total[m_pass];
    t.cpu_ms += clock_ms(CLOCK_PROCESS_CPUTIME_ID) - m_cpu0;
    t.wall_ms += clock_ms(CLOCK_MONOTONIC) - m_wall0;
    t.draws++;
    if (m_pass != PASS_PRESENT) {
        GLuint samples = 0;
        // Blocks until the count is ready, which is why the clocks are read before it.
        glGetQueryObjectuiv(m_query, GL_QUERY_RESULT, &samples);
        t.samples += samples;
    }
}

}  // namespace platform
