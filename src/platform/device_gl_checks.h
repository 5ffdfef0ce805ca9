#pragma once
// What the OpenGL device must not hand the driver it runs on, and a check of
// the textures bound for a draw against it.
//
// Mesa's software rasterizers (llvmpipe, softpipe) filter anisotropically by
// walking every texel under a pixel's footprint on the level they sample: on a
// texture without mip levels, seen at a slant or far away, that is thousands
// of texels a pixel, and a footprint that runs to infinity (a triangle reaching
// the horizon) never ends, so the frame freezes. The device therefore never
// turns anisotropic filtering on there; an anisotropic filter samples as linear.
#include <string>
#include <vector>

#include "platform/device.h"

namespace platform {

// Whether `renderer` (GL_RENDERER) is one of Mesa's software rasterizers.
bool is_software_rasterizer(const char* renderer);

// The GL sampling state of one bound texture, as the driver holds it.
struct GL_SAMPLING {
    float anisotropy = 1.0f;  // GL_TEXTURE_MAX_ANISOTROPY
    int levels = 1;           // levels the texture has
    int base_level = 0;       // GL_TEXTURE_BASE_LEVEL
    int max_level = 0;        // GL_TEXTURE_MAX_LEVEL
    bool mipmapped = false;   // the minification filter reads mip levels
};

// Why drawing with `s` would make the driver's work unbounded or undefined, or
// empty when it is sound.
std::string sampling_hazard(const GL_SAMPLING& s, bool software_rasterizer);

// The hazards of every texture `device` (an OpenGL device) has bound for its
// next draw, one line each ("unit N: ..."); nothing for other devices. Debug
// builds run this check before every draw and log each new hazard once.
std::vector<std::string> audit_bound_textures(DEVICE* device);

}  // namespace platform
