// Stand-ins of the level's files, passes and camera, until their own files
// replace them: the frontline collections, "Level.txt" and "PreCreate.txt" load
// nothing (a test may hand the frontline container collections it loaded
// itself), the shadow and water passes draw nothing, and the camera is put at
// the default place of a level camera and left there. Each notes its call
// (foundation/stand_in_calls.h).
#include "foundation/names.h"
#include "foundation/stand_in_calls.h"
#include "graphics/camera.h"
#include "graphics/d3d_renderer.h"
#include "motion/math_helpers.h"
#include "platform/d3dx_math.h"
#include "world/level.h"

void LEVEL::load_frontline() { STAND_IN::record("LEVEL::load_frontline"); }
void LEVEL::load_level_settings() { STAND_IN::record("LEVEL::load_level_settings"); }
void LEVEL::load_precreate() { STAND_IN::record("LEVEL::load_precreate"); }
void LEVEL::stop_player_recording() { STAND_IN::record("LEVEL::stop_player_recording"); }

// The default camera: above and behind the scroll position, pitched down; in
// the credits it looks back along the scroll.
void LEVEL::apply_camera_settings()
{
    STAND_IN::record("LEVEL::apply_camera_settings");
    CAMERA* camera = D3D_RENDERER::get_instance()->get_camera();
    if (!camera) return;
    const float pitch = deg_to_rad(cam_settings_.pitch);
    D3DXMATRIX m;
    if (str_equal(level_name_.c_str(), "Credits")) {
        D3DXMatrixRotationYawPitchRoll(&m, deg_to_rad(180.0f), pitch, 0.0f);
    } else {
        D3DXMatrixRotationX(&m, pitch);
    }
    m._41 = scroll_pos_.x + cam_settings_.offset.x;
    m._42 = scroll_pos_.y + cam_settings_.offset.y;
    m._43 = scroll_pos_.z + cam_settings_.offset.z;
    camera->set_matrix(&m);
    camera->activate();
}

void LEVEL::move_camera(CAMERA*) {}

LEVEL::RJOB_LOWSHADOWS::RJOB_LOWSHADOWS()
{
    depth = 1.0e9f;
    transparent = TRUE;
}

LEVEL::RJOB_HIGHSHADOWS::RJOB_HIGHSHADOWS()
{
    depth = 0.001f;
    transparent = TRUE;
    layer = 1000;
}

LEVEL::RJOB_WATER::RJOB_WATER()
{
    depth = 1.0e9f;
    transparent = TRUE;
}

void LEVEL::RJOB_LOWSHADOWS::render() { STAND_IN::record("LEVEL::RJOB_LOWSHADOWS::render"); }
void LEVEL::RJOB_HIGHSHADOWS::render() { STAND_IN::record("LEVEL::RJOB_HIGHSHADOWS::render"); }
void LEVEL::RJOB_WATER::render() { STAND_IN::record("LEVEL::RJOB_WATER::render"); }
