// The checks of what the OpenGL device hands its driver (device_gl_checks.h).
#include "platform/device_gl_checks.h"

#include <cstring>

namespace platform {

// Looks for the names anywhere in the string and case-sensitively, so surrounding text does not
// matter.
bool is_software_rasterizer(const char* renderer)
{
    // Null must return here, as strstr needs a valid string; it counts as not software.
    if (!renderer) return false;
    for (const char* name : {"llvmpipe", "softpipe", "swrast"}) {
        if (std::strstr(renderer, name)) return true;
    }
    return false;
}

std::string sampling_hazard(const GL_SAMPLING& s, bool software_rasterizer)
{
    // Tested first, so a state with both hazards reports only this one.
    if (software_rasterizer && s.anisotropy > 1.0f) {
        return "anisotropic filtering (" + std::to_string(static_cast<int>(s.anisotropy)) +
               "x) on a software rasterizer, whose cost a pixel has no bound";
    }
    // Levels count from 0: with 4 levels, 0..3 passes and 0..4 is reported.
    if (s.mipmapped && (s.base_level > s.max_level || s.base_level >= s.levels || s.max_level >= s.levels)) {
        return "a mipmapped filter on levels " + std::to_string(s.base_level) + ".." + std::to_string(s.max_level) +
               " of a texture of " + std::to_string(s.levels) + " (incomplete)";
    }
    return {};
}

}  // namespace platform
