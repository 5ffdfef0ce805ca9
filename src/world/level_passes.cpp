// The level's drawing passes and its camera.
//
// Stencil use of a frame: the main pass clears the stencil to 0 and every drawn
// part writes its reference (1 for actors near the ground, 2 for high ones).
// The low-shadow pass (first of the transparent jobs of layer 0) draws only
// where the value is 0 and inverts it there, so overlapping shadows darken a
// pixel once and never fall on an actor. The high-shadow pass (the last job of
// all) draws where 1 >= the value: on the ground and on low actors, not on high
// ones nor where a shadow lies already.
//
// The camera keeps its offset from the scroll position, follows the players'
// centre sideways within the lateral limit, and after each move sets how far
// up and down the ground plane y = 0 the view reaches. Main thread only.
#include "world/landscape.h"
#include "world/level_passes.h"

#include <algorithm>
#include <cmath>

#include "actors/bonus_manager.h"
#include "actors/enemy_manager.h"
#include "foundation/file_desc.h"
#include "foundation/log_file.h"
#include "foundation/names.h"
#include "graphics/camera.h"
#include "graphics/d3d_renderer.h"
#include "motion/math_helpers.h"
#include "platform/d3dx_math.h"
#include "platform/device_types.h"
#include "shell/game.h"
#include "world/actor.h"

namespace {

constexpr float FOLLOW_RATE = 30.0f;      // smoothing 1 at 60 frames a second: t = 0.5
constexpr float PARALLEL_LIMIT = 0.0002f;  // |normal . direction| of a ray along the plane

BOOL is_credits(const char* level_name) { return str_equal(level_name, "Credits"); }

// The share of the way to the target one frame moves the camera: past 1 the
// step overshoots, past 2 it drives the camera away, so a slow frame or any
// smoothing a file gives (negative, huge, infinite, not a number) stays within
// 0 .. 1; a frame of no game time (the pause) moves nothing.
float follow_share(float smoothing, float frame_time)
{
    if (!(frame_time > 0.0f)) return 0.0f;
    const float t = smoothing * FOLLOW_RATE * frame_time;
    if (!(t > 0.0f)) return 0.0f;
    return t < 1.0f ? t : 1.0f;
}

// The z where the ray from apex through corner meets the plane y = 0; the
// corner's own z when the ray runs along the plane or meets it behind the eye
// (a flat pitch), so the view edge never lies behind the camera.
float ground_z(const D3DXVECTOR3& apex, const D3DXVECTOR3& corner)
{
    const D3DXVECTOR3 d = corner - apex;
    D3DXVECTOR3 unit;
    D3DXVec3Normalize(&unit, &d);
    if (std::fabs(unit.y) < PARALLEL_LIMIT) return corner.z;
    const float t = -apex.y / d.y;
    if (t <= 0.0f) return corner.z;
    return apex.z + d.z * t;
}

void begin_shadow_pass(DWORD stencil_func, DWORD stencil_ref)
{
    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    D3D_RENDERER::clear_texture(0);
    r->set_render_state(platform::RS_SRCBLEND, platform::BLEND_SRCALPHA);
    r->set_render_state(platform::RS_DESTBLEND, platform::BLEND_INVSRCALPHA);
    r->enable_lighting(FALSE);
    r->set_render_state(platform::RS_ZENABLE, FALSE);
    r->set_render_state(platform::RS_ZWRITEENABLE, FALSE);
    r->set_render_state(platform::RS_STENCILFUNC, stencil_func);
    r->set_stencil_ref(stencil_ref);
    r->set_render_state(platform::RS_STENCILPASS, platform::STENCILOP_INVERT);
}

// The other states stay as the pass set them.
void end_shadow_pass()
{
    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    r->set_render_state(platform::RS_STENCILFUNC, platform::CMP_ALWAYS);
    r->set_render_state(platform::RS_STENCILPASS, platform::STENCILOP_REPLACE);
}

}  // namespace

D3DXVECTOR3* vec3_lerp(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b, float t)
{
    *out = *a + (*b - *a) * t;
    return out;
}

// ---- The flat-shadow caster ---------------------------------------------------------

LEVEL::AC_FLAT_SHADOW_CASTER::~AC_FLAT_SHADOW_CASTER()
{
    FLAT_SHADOW_MANAGER::get_instance()->remove_light(&light_);
    if (list_) list_->remove(this, FALSE);
}

BOOL LEVEL::AC_FLAT_SHADOW_CASTER::load(FILE_DESC* file, const char* id, PATH_INTERFACE* paths)
{
    if (id) id_.copy(id);
    char label[FILE_DESC::NAME_LENGTH];
    file->read_word(label);
    file->read_vector(&local_pos_);
    light_.position = local_pos_;
    file->read_float(&light_.radius);
    file->read_bool(&light_.parallel);
    return TRUE;
}

void LEVEL::AC_FLAT_SHADOW_CASTER::start() { FLAT_SHADOW_MANAGER::get_instance()->add_light(&light_); }

void LEVEL::AC_FLAT_SHADOW_CASTER::update() { light_.position = world_point(local_pos_); }

void LEVEL::AC_FLAT_SHADOW_CASTER::stop() { FLAT_SHADOW_MANAGER::get_instance()->remove_light(&light_); }

void LEVEL::AC_FLAT_SHADOW_CASTER::transform(const D3DXMATRIX* m)
{
    D3DXVec3TransformCoord(&local_pos_, &local_pos_, m);
}

void LEVEL::AC_FLAT_SHADOW_CASTER::enter(LIST2D<AC_FLAT_SHADOW_CASTER*>* list)
{
    if (list_ || !list) return;
    list_ = list;
    list->add(this);
}

// ---- The camera -------------------------------------------------------------------

void LEVEL::CAM_SETTINGS::apply(CAMERA* camera)
{
    if (!camera) return;
    LEVEL* level = LEVEL::get_instance();
    D3DXVECTOR3 scroll;
    level->get_scroll_pos(&scroll);
    D3DXMATRIX m;
    if (is_credits(level->level_name_.c_str())) {
        D3DXMatrixRotationYawPitchRoll(&m, deg_to_rad(180.0f), deg_to_rad(pitch), 0.0f);
    } else {
        D3DXMatrixRotationX(&m, deg_to_rad(pitch));
    }
    m._41 = scroll.x + offset.x;
    m._42 = scroll.y + offset.y;
    m._43 = scroll.z + offset.z;
    camera->set_matrix(&m);
    camera->activate();
}

D3DXVECTOR3* LEVEL::CAM_SETTINGS::get_player_centre(D3DXVECTOR3* out, float* spread)
{
    PLAYER* player = PLAYER::get_instance();
    ACTOR* const vehicles[] = {
        player->is_boat_active() ? player->get_boat() : nullptr,
        player->is_jeep_active() ? player->get_jeep() : nullptr,
        player->is_heli_active() ? player->get_heli() : nullptr,
    };
    D3DXVECTOR3 sum(0.0f, 0.0f, 0.0f);
    float last_x = 0.0f;
    int count = 0;
    for (ACTOR* v : vehicles) {
        if (!v) continue;
        const D3DXMATRIX* w = v->get_world_matrix();
        sum += D3DXVECTOR3(w->_41, w->_42, w->_43);
        last_x = w->_41;
        ++count;
    }
    *out = sum / static_cast<float>(std::max(count, 1));
    if (spread) *spread = count ? std::fabs(last_x - out->x) : 0.0f;
    return out;
}

D3DXVECTOR3* LEVEL::CAM_SETTINGS::get_target(D3DXVECTOR3* out)
{
    D3DXVECTOR3 scroll;
    LEVEL::get_instance()->get_scroll_pos(&scroll);
    *out = scroll + offset;
    float spread = 0.0f;
    D3DXVECTOR3 centre;
    get_player_centre(&centre, &spread);
    out->x += centre.x;
    *out += spread_factor * spread;
    if (out->x > lateral_limit) out->x = lateral_limit;
    if (out->x < -lateral_limit) out->x = -lateral_limit;
    return out;
}

void LEVEL::CAM_SETTINGS::follow(CAMERA* camera)
{
    if (!camera) return;
    const D3DXVECTOR3 current = camera->get_position();
    D3DXVECTOR3 target;
    get_target(&target);
    const float t = follow_share(smoothing, D3D_RENDERER::get_instance()->get_frametimer()->get_frame_time());
    D3DXVECTOR3 p;
    vec3_lerp(&p, &current, &target, t);
    D3DXMATRIX m = *camera->get_matrix();
    m._41 = p.x;
    m._42 = p.y;
    m._43 = p.z;
    camera->set_placement(&m);
    // The view limits that follow read the frustum of the new place.
    camera->update_axes();
}

void LEVEL::move_camera(CAMERA* camera)
{
    cam_settings_.follow(camera);
    update_view_limits();
}

void LEVEL::update_view_limits()
{
    const CAMERA* camera = D3D_RENDERER::get_instance()->get_camera();
    if (!camera) return;
    const D3DXVECTOR3* w = camera->get_frustum()->world_points;
    const D3DXVECTOR3 apex = w[FRUSTUM::APEX];
    const float top = ground_z(apex, w[FRUSTUM::TOP_LEFT]);
    float bottom = ground_z(apex, w[FRUSTUM::BOTTOM_LEFT]);
    if (!is_credits(level_name_.c_str())) bottom = std::min(bottom, camera->get_position().z);
    view_bottom_z_ = std::min(top, bottom);
    view_top_z_ = std::max(top, bottom);
}

void LEVEL::start_camera()
{
    cam_settings_.apply(D3D_RENDERER::get_instance()->get_camera());
    update_view_limits();
}

void LEVEL::check_stencil()
{
    const platform::PRESENT_PARAMETERS* p = D3D_RENDERER::get_instance()->get_present_parameters();
    if (p->enable_auto_depth_stencil && platform::format_stencil_bits(p->auto_depth_stencil_format) > 0) return;
    log_printf("LEVEL::start: the depth buffer has no stencil; overlapping flat shadows darken twice and fall on "
               "the actors too");
}

// ---- The passes -------------------------------------------------------------------

void LEVEL::render_low_shadows()
{
    if (!shadows_enabled) return;
    begin_shadow_pass(platform::CMP_EQUAL, 0);
    BONUS_MNGR::get_instance()->render_low_shadows(&shadow_plane_);
    ENEMY_MNGR::get_instance()->render_low_shadows(&shadow_plane_);
    PLAYER::get_instance()->render_low_shadows(&shadow_plane_);
    SHOT_MNGR::get_instance()->render_low_shadows(&shadow_plane_);
    LANDSCAPE::get_instance()->render_low_shadows(&shadow_plane_);
    end_shadow_pass();
}

void LEVEL::render_high_shadows()
{
    if (!shadows_enabled) return;
    begin_shadow_pass(platform::CMP_GREATEREQUAL, 1);
    BONUS_MNGR::get_instance()->render_high_shadows(&shadow_plane_);
    ENEMY_MNGR::get_instance()->render_high_shadows(&shadow_plane_);
    PLAYER::get_instance()->render_high_shadows(&shadow_plane_);
    SHOT_MNGR::get_instance()->render_high_shadows(&shadow_plane_);
    LANDSCAPE::get_instance()->render_high_shadows(&shadow_plane_);
    end_shadow_pass();
}

void LEVEL::render_water()
{
    if (!water_enabled) return;
    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    r->set_render_state(platform::RS_ALPHABLENDENABLE, FALSE);
    r->set_render_state(platform::RS_ALPHATESTENABLE, FALSE);
    render_reflections();
    r->set_render_state(platform::RS_ALPHABLENDENABLE, TRUE);
    r->set_render_state(platform::RS_ALPHATESTENABLE, TRUE);
    LANDSCAPE::get_instance()->render_water();
}

void LEVEL::render_reflections()
{
    if (!GAME::get_instance()->is_reflections_on()) return;
    D3DXPLANE plane;
    const D3DXVECTOR3 point(0.0f, water_height_, 0.0f);
    const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    D3DXPlaneFromPointNormal(&plane, &point, &up);
    D3DXMATRIX mirror;
    D3DXMatrixReflect(&mirror, &plane);
    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    // The mirror flips the winding.
    r->set_render_state(platform::RS_CULLMODE, platform::CULL_CW);
    BONUS_MNGR::get_instance()->render_mirrored(&mirror);
    ENEMY_MNGR::get_instance()->render_mirrored(&mirror);
    PLAYER::get_instance()->render_reflections(&mirror);
    r->set_render_state(platform::RS_CULLMODE, platform::CULL_CCW);
}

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

void LEVEL::RJOB_LOWSHADOWS::render() { LEVEL::get_instance()->render_low_shadows(); }
void LEVEL::RJOB_HIGHSHADOWS::render() { LEVEL::get_instance()->render_high_shadows(); }
void LEVEL::RJOB_WATER::render() { LEVEL::get_instance()->render_water(); }
