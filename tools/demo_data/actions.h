#pragma once
// The actions of the demo levels, made from the engine's own classes with their
// values set in code: they are written by their own save when the scene that
// holds them is written (scenes.h), and read back with it. Positions and
// directions are in the owner's space.
#include <vector>

#include "effects/action.h"
#include "motion/color_interpolator.h"
#include "platform/d3dx_types.h"

class PATH_INTERFACE;

namespace demo_actions {

// A looping 3D sound of the sounds folder, heard from min to max distance.
ACTION::AC_LOOP_BASE* loop_sound(const char* id, const char* sound, const D3DXVECTOR3& at, float min_distance,
                                 float max_distance, PATH_INTERFACE* paths);

// A sound of the sounds folder played once at `at` each time the action's
// group is resumed (a shot's start or explosion, an actor's death), heard
// from min to max distance.
ACTION::AC_LOOP_BASE* play_sound(const char* id, const char* sound, const D3DXVECTOR3& at, float min_distance,
                                 float max_distance, PATH_INTERFACE* paths);

// One colour step of an animated light: colour, range, seconds to the next step.
struct LIGHT_STEP {
    int r, g, b;
    float range;
    float seconds;
};
// A point light at `at` whose colour and range run through the steps and loop.
ACTION::AC_LOOP_BASE* point_light(const char* id, const D3DXVECTOR3& at, const std::vector<LIGHT_STEP>& steps);
// A spot light at `at` shining along `direction`, cones in degrees.
ACTION::AC_LOOP_BASE* spot_light(const char* id, const D3DXVECTOR3& at, const D3DXVECTOR3& direction, float inner,
                                 float outer, const std::vector<LIGHT_STEP>& steps);

// A plume of particles rising from `at`: `texture` quads of `size` that grow
// `grow` times over `seconds`, `rate` a second (breathing by a tenth), drifting
// up with `lift` and spread over a cone of `cone` degrees.
struct PLUME {
    const char* texture = "Smoke.tga";
    D3DXVECTOR3 at{0.0f, 0.0f, 0.0f};
    float size = 0.6f;
    float grow = 4.0f;
    float seconds = 4.0f;
    float rate = 12.0f;
    float speed = 1.6f;
    float lift = 0.8f;
    float cone = 24.0f;
    float spread = 0.3f;     // half-width of the start area
    int rgba[4] = {120, 118, 114, 150};
    bool additive = false;   // sparks and flames add their light
    D3DXVECTOR3 box_centre{0.0f, 4.0f, 0.0f};
    D3DXVECTOR3 box_extent{4.0f, 5.0f, 4.0f};
};
ACTION::AC_LOOP_BASE* particles(const char* id, const PLUME& plume, PATH_INTERFACE* paths);

// A lens flare towards the light at `at`, seen within `angle` degrees of the
// view: the glow at the light's end, halos and rings strung towards the camera.
ACTION::AC_LOOP_BASE* lens_flare(const char* id, const D3DXVECTOR3& at, float angle, PATH_INTERFACE* paths);

// The light of the level's flat shadows (the level makes its own caster of it).
ACTION::AC_LOOP_BASE* shadow_light(const char* id, const D3DXVECTOR3& at, float radius);

}  // namespace demo_actions
