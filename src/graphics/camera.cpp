/*
 * Keeps one placement matrix as the source and derives the view matrix, the axes and the world
 * frustum from it. Placing the camera writes the matrix and view first; update_axes then brings
 * axes and frustum in line, and a mover is synchronised last. Each frame update lets the mover
 * write a new placement, measures the velocity from the two positions and hands the view to the
 * device. Projection changes reach the device at once only for the active camera. screen_to_world
 * works from the derived axes and frustum, so it needs update_axes to have run after a change,
 * while get_pick_ray reads the matrices directly.
 */
#include "graphics/camera.h"

#include "graphics/camera_mover.h"
#include "graphics/d3d_renderer.h"
#include "motion/math_helpers.h"

namespace {

// Below this frame time the velocity is zero rather than a division by almost nothing.
constexpr float MIN_VELOCITY_FRAME_TIME = 0.001f;

void back_buffer_size(int* width, int* height)
{
    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    *width = static_cast<int>(r->get_width());
    *height = static_cast<int>(r->get_height());
}

}  // namespace

CAMERA::CAMERA()
{
    D3DXMatrixIdentity(&view_);
    D3DXMatrixIdentity(&matrix_);
    // Usable before init: the default planes, not yet on the device.
    D3DXMatrixPerspectiveFovLH(&projection_, deg_to_rad(fov_), aspect_, near_, far_);
    frustum_.set_projection(far_, fov_, aspect_);
    positions_.set_owner(TRUE);
}

CAMERA::~CAMERA() { positions_.clear(); }

// The order matters: the mover is stored first so that set_position can already synchronise it,
// and the planes come before the position because update_axes then places a frustum of the new
// shape in the world.
void CAMERA::init(CAMERA_MOVE* mover, float x, float y, float z, float near_plane, float far_plane)
{
    mover_ = mover;
    set_projection(near_plane, far_plane);
    set_position(x, y, z);
}

void CAMERA::set_projection(float near_plane, float far_plane)
{
    fov_ = FOV_DEGREES;
    aspect_ = ASPECT;
    far_ = far_plane;
    far_squared_ = far_plane * far_plane;
    near_ = near_plane;
    D3DXMatrixPerspectiveFovLH(&projection_, deg_to_rad(fov_), aspect_, near_, far_);
    frustum_.set_projection(far_, fov_, aspect_);
    if (is_active()) {
        D3D_RENDERER::get_instance()->set_projection(&projection_);
    }
}

void CAMERA::set_clip(float near_plane, float far_plane)
{
    set_projection(near_plane > 0.0f ? near_plane : near_, far_plane > 0.0f ? far_plane : far_);
    // set_projection changes the frustum's shape but does not place it in the world, so this
    // follows. For example, set_clip(0, 500) keeps the near plane and moves the far one to 500.
    frustum_.update(&matrix_);
}

void CAMERA::activate()
{
    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    r->set_camera(this);
    r->set_view(&view_);
    r->set_projection(&projection_);
}

BOOL CAMERA::is_active() const { return D3D_RENDERER::get_instance()->get_camera() == this; }

// Replaces the translation row and keeps the rotation. The device gets the new view at the next
// update or activate, not here.
void CAMERA::set_position(float x, float y, float z)
{
    matrix_._41 = x;
    matrix_._42 = y;
    matrix_._43 = z;
    invert_rigid(&view_, &matrix_);
    update_axes();
    previous_position_ = get_position();
    // After update_axes, since a mover may read its angles from the look axis, as CAMERA_MOVE_WALK
    // does.
    if (mover_) {
        mover_->sync(this);
    }
}

void CAMERA::set_matrix(const D3DXMATRIX* m)
{
    set_placement(m);
    update_axes();
    if (mover_) {
        mover_->sync(this);
    }
}

// The matrix must be rotation and translation without scale, because the view is made as a rigid
// inverse.
void CAMERA::set_placement(const D3DXMATRIX* m)
{
    matrix_ = *m;
    invert_rigid(&view_, &matrix_);
}

void CAMERA::update_axes()
{
    frustum_.update(&matrix_);
    right_ = D3DXVECTOR3(matrix_._11, matrix_._12, matrix_._13);
    up_ = D3DXVECTOR3(matrix_._21, matrix_._22, matrix_._23);
    look_ = D3DXVECTOR3(matrix_._31, matrix_._32, matrix_._33);
}

void CAMERA::update()
{
    update_mover();
    // Sent without a mover too, so a view changed by hand still reaches the device; the axes and
    // frustum do not follow in that case, as update_mover returns early.
    D3D_RENDERER::get_instance()->set_view(&view_);
}

void CAMERA::update_mover()
{
    if (!mover_) {
        return;
    }
    // Taken right before the move, so a jump made by set_position between frames does not count as
    // speed. Moving 0.08 units in a 0.016 second frame gives 5 units per second.
    previous_position_ = get_position();
    mover_->move(this);
    const float frame_time = D3D_RENDERER::get_instance()->get_frametimer()->get_frame_time();
    const float k = frame_time > MIN_VELOCITY_FRAME_TIME ? 1.0f / frame_time : 0.0f;
    velocity_ = (get_position() - previous_position_) * k;
    update_axes();
}

// Scales the far plane's height down to distance d by similar triangles, then steps from the eye
// along right, up and look. With near 0.1, far 100 and 45 degrees, the far height is about 82.8, d
// is 1.1, h about 0.91 and wd about 1.21; pixel (0, 0) lands at -wd/2 and +h/2, the top left.
D3DXVECTOR3* CAMERA::screen_to_world(D3DXVECTOR3* out, float sx, float sy, int width, int height) const
{
    const D3DXVECTOR3* w = frustum_.world_points;
    const D3DXVECTOR3 position = get_position();
    const D3DXVECTOR3 far_edge = w[FRUSTUM::TOP_LEFT] - w[FRUSTUM::BOTTOM_LEFT];
    // The midpoint of two opposite corners is the centre of the far plane.
    const D3DXVECTOR3 far_centre = (w[FRUSTUM::TOP_LEFT] + w[FRUSTUM::BOTTOM_RIGHT]) * 0.5f - position;
    const float far_height = D3DXVec3Length(&far_edge);
    const float far_distance = D3DXVec3Length(&far_centre);
    const float d = near_ + 1.0f;
    const float h = far_distance > 0.0f ? far_height * d / far_distance : 0.0f;
    const float wd = aspect_ * h;
    // A target without width or height leaves the point on the look axis in that direction.
    const float x = width > 0 ? wd * sx / static_cast<float>(width) - wd / 2.0f : 0.0f;
    const float y = height > 0 ? h / 2.0f - h * sy / static_cast<float>(height) : 0.0f;
    *out = position + x * right_ + y * up_ + d * look_;
    return out;
}

D3DXVECTOR3* CAMERA::screen_to_world(D3DXVECTOR3* out, float sx, float sy) const
{
    int width, height;
    back_buffer_size(&width, &height);
    return screen_to_world(out, sx, sy, width, height);
}

void CAMERA::get_screen_corners(D3DXVECTOR3* top_left, D3DXVECTOR3* top_right, D3DXVECTOR3* bottom_right,
                                D3DXVECTOR3* bottom_left)
{
    const CAMERA* cam = D3D_RENDERER::get_instance()->get_camera();
    if (!cam) {
        return;
    }
    int width, height;
    back_buffer_size(&width, &height);
    const float right = static_cast<float>(width), bottom = static_cast<float>(height);
    cam->screen_to_world(top_left, -1.0f, -1.0f, width, height);
    cam->screen_to_world(top_right, right, -1.0f, width, height);
    cam->screen_to_world(bottom_right, right, bottom, width, height);
    cam->screen_to_world(bottom_left, -1.0f, bottom, width, height);
}

// Maps the pixel to -1..1 and divides by the projection's scale factors, which undoes the
// perspective at depth 1. At 4:3 and 45 degrees, the right edge at mid height gives about (0.55,
// 0, 1) in view space. The y term is negated because pixel rows count downwards.
RAY* CAMERA::get_pick_ray(RAY* out, int x, int y, int width, int height) const
{
    const float fx = width > 0 ? 2.0f * static_cast<float>(x) / static_cast<float>(width) - 1.0f : 0.0f;
    const float fy = height > 0 ? 2.0f * static_cast<float>(y) / static_cast<float>(height) - 1.0f : 0.0f;
    const D3DXVECTOR3 view_dir(fx / projection_._11, -(fy / projection_._22), 1.0f);
    D3DXVECTOR3 dir;
    // Transformed as a normal, so the camera's rotation applies and its position does not.
    D3DXVec3TransformNormal(&dir, &view_dir, &matrix_);
    const D3DXVECTOR3 position = get_position();
    out->set(&position, &dir);
    return out;
}

RAY* CAMERA::get_pick_ray(RAY* out, int x, int y) const
{
    int width, height;
    back_buffer_size(&width, &height);
    return get_pick_ray(out, x, y, width, height);
}

// The renderer's calls into its active camera.
void camera_update_for_renderer(CAMERA* camera) { camera->update(); }
void camera_activate_for_renderer(CAMERA* camera) { camera->activate(); }
