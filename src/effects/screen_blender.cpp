/*
 * Runs a small state machine that turns a fade into one alpha value and paints it as a
 * white-tinted textured quad. The texture, rectangle and rates are set once by init, directly or
 * through load, and start must then be called, since until that moment render answers 0 and draws
 * nothing. Each render call first advances the state and then draws with the alpha just computed,
 * so calling step separately in the same frame would advance a timed fade twice.
 */
#include "effects/screen_blender.h"

#include "effects/other_fx.h"
#include "foundation/file_desc.h"
#include "graphics/camera.h"
#include "graphics/d3d_renderer.h"
#include "graphics/texture.h"
#include "platform/d3dx_math.h"

namespace OTHER_FX {

namespace {

constexpr float FULL_ALPHA = 255.0f;

// White with the alpha's integer part on top; a value outside 0..255 (only a
// file's start alpha can give one) is drawn at the nearer bound.
D3DCOLOR white_with_alpha(float alpha)
{
    // Written as a negated test so that a NaN also becomes 0 before the cast to an integer.
    if (!(alpha > 0.0f)) alpha = 0.0f;
    if (alpha > FULL_ALPHA) alpha = FULL_ALPHA;
    return (static_cast<DWORD>(alpha) << 24) | 0x00FFFFFFu;
}

}  // namespace

void SCREEN_BLENDER::init(TEXTURE* texture, int start_alpha, float speed_percent, float u_left, float v_top,
                          float u_right, float v_bottom, float hold)
{
    texture_ = texture;
    start_alpha_ = static_cast<float>(start_alpha);
    // Percent becomes alpha units per second: 50 gives 127.5, so a fade from 0 reaches 255 after
    // two seconds.
    speed_ = speed_percent * FULL_ALPHA / 100.0f;
    u_left_ = u_left;
    v_top_ = v_top;
    u_right_ = u_right;
    v_bottom_ = v_bottom;
    hold_ = hold;
    vb_ = D3D_RENDERER::get_instance()->get_resource_manager()->get_vb_dyn(VF_XYZ_DIFFUSE_TEX1.fvf, 6);
}

void SCREEN_BLENDER::load(FILE_DESC* f, PATH_INTERFACE* paths)
{
    skip_label(f);
    TEXTURE* texture = read_texture(f, paths, "SCREEN_BLENDER");
    int start_alpha = 0;
    float speed = 0.0f, rect[4] = {0.0f, 0.0f, 1.0f, 1.0f}, hold = 0.0f;
    f->read_int(&start_alpha);
    f->read_float(&speed);
    for (float& value : rect) f->read_float(&value);
    f->read_float(&hold);
    init(texture, start_alpha, speed, rect[0], rect[1], rect[2], rect[3],
         hold);
}

void SCREEN_BLENDER::start()
{
    alpha_ = start_alpha_;
    state_ = FADING;
}

void SCREEN_BLENDER::step(float fade_time)
{
    FRAMETIMER* timer = D3D_RENDERER::get_instance()->get_frametimer();
    if (state_ == FADING) {
        if (fade_time < 0.0f) {
            alpha_ += speed_ * timer->get_real_frame_time();
        } else {
            // Only the sign of the speed matters here, as it picks the end. From start alpha 55
            // with a positive speed, a fade_time of 50 gives 55 + 0.5 * 200 = 155.
            const float end = speed_ > 0.0f ? FULL_ALPHA : 0.0f;
            alpha_ = start_alpha_ + fade_time / 100.0f * (end - start_alpha_);
        }
        // Exactly 255 or 0 keeps fading: the fade ends on the step that passes the bound.
        if (alpha_ > FULL_ALPHA || alpha_ < 0.0f) {
            alpha_ = alpha_ > FULL_ALPHA ? FULL_ALPHA : 0.0f;
            state_ = HOLDING;
            // The hold counts from the step that passed the bound, and that step's render still
            // draws the clamped alpha.
            hold_end_ = timer->get_real_time() + hold_;
        }
    } else if (state_ == HOLDING) {
        if (timer->check_interval_real(&hold_end_, 0.0f)) {
            state_ = IDLE;
        }
    }
}

BOOL SCREEN_BLENDER::render(float fade_time)
{
    step(fade_time);
    if (state_ == IDLE) {
        return FALSE;
    }
    if (vb_ && can_draw(texture_) && D3D_RENDERER::get_instance()->get_camera()) {
        draw_quad();
    }
    return TRUE;
}

void SCREEN_BLENDER::draw_quad()
{
    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    r->set_render_state(platform::RS_STENCILENABLE, FALSE);
    DWORD fog = FALSE;
    r->get_render_state(platform::RS_FOGENABLE, &fog);
    // Fog is switched back on below only if it was on here, so a caller drawing without fog keeps
    // it off.
    if (fog) {
        r->set_render_state(platform::RS_FOGENABLE, FALSE);
    }
    const D3DCOLOR color = white_with_alpha(alpha_);
    r->set_world_identity();
    texture_->set_to_stage(0);

    D3DXVECTOR3 tl(0, 0, 0), tr(0, 0, 0), br(0, 0, 0), bl(0, 0, 0);
    CAMERA::get_screen_corners(&tl, &tr, &br, &bl);
    void* bits = nullptr;
    vb_->lock(6, &bits);
    if (bits) {
        VERTEX_DIFFUSE_TEX1* v = static_cast<VERTEX_DIFFUSE_TEX1*>(bits);
        // Two triangles without indices, sharing the diagonal from top right to bottom left; both
        // run in the same winding direction, so culling treats them alike.
        v[0] = make_vertex(tl, color, u_left_, v_top_);
        v[1] = make_vertex(tr, color, u_right_, v_top_);
        v[2] = make_vertex(bl, color, u_left_, v_bottom_);
        v[3] = make_vertex(tr, color, u_right_, v_top_);
        v[4] = make_vertex(br, color, u_right_, v_bottom_);
        v[5] = make_vertex(bl, color, u_left_, v_bottom_);
    }
    vb_->draw_list();

    if (fog) {
        r->set_render_state(platform::RS_FOGENABLE, TRUE);
    }
    r->set_render_state(platform::RS_STENCILENABLE, TRUE);
}

void SCREEN_BLENDER::get_rect(float* u_left, float* v_top, float* u_right, float* v_bottom) const
{
    *u_left = u_left_;
    *v_top = v_top_;
    *u_right = u_right_;
    *v_bottom = v_bottom_;
}

}  // namespace OTHER_FX
