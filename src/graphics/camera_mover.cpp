/*
 * Turns held keys and cursor movement into a camera placement once per frame. move first lets
 * mouse_look change the pitch and yaw by the cursor's offset from the window centre, then walk
 * builds the new matrix from those angles and the keys. In the other direction, sync takes the
 * angles from a camera placed from outside, so the next step continues from there. Angles are kept
 * in degrees and converted where the rotation is built.
 */
#include "graphics/camera_mover.h"

#include "foundation/system_helpers.h"
#include "graphics/camera.h"
#include "graphics/d3d_renderer.h"
#include "motion/math_helpers.h"

namespace {

constexpr float SHIFT_FACTOR = 10.0f;

// The render window and the centre of its back buffer; null window when there is none.
struct WINDOW_CENTRE {
    HWND window;
    int x, y;
};

// Reading and setting the cursor share this rounding, so a cursor left alone gives an offset of
// exactly zero.
WINDOW_CENTRE window_centre()
{
    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    return {r->get_hwnd(), static_cast<int>(r->get_width() * 0.5f), static_cast<int>(r->get_height() * 0.5f)};
}

void centre_cursor()
{
    const WINDOW_CENTRE c = window_centre();
    if (c.window) {
        set_cursor_pos(c.window, c.x, c.y);
    }
}

// A vector pointing straight up or down has no horizontal part and comes out as zero, giving no
// movement.
D3DXVECTOR3 horizontal(const D3DXVECTOR3& v)
{
    const D3DXVECTOR3 flat(v.x, 0.0f, v.z);
    D3DXVECTOR3 out;
    return *D3DXVec3Normalize(&out, &flat);
}

// Opposite keys held together cancel out.
float key_axis(const BYTE* keys, int plus, int minus, float step)
{
    return (keys[plus] ? step : 0.0f) - (keys[minus] ? step : 0.0f);
}

}  // namespace

CAMERA_MOVE_WALK::~CAMERA_MOVE_WALK() { show_cursor(); }

void CAMERA_MOVE_WALK::set_mouse_speed(float pitch_speed, float yaw_speed)
{
    pitch_speed_ = pitch_speed;
    yaw_speed_ = yaw_speed;
}

void CAMERA_MOVE_WALK::key_up(int key)
{
    if (key >= 0 && key < 256) {
        keys_[key] = 0;
    }
}

void CAMERA_MOVE_WALK::key_down(int key)
{
    if (key >= 0 && key < 256) {
        keys_[key] = 1;
    }
}

void CAMERA_MOVE_WALK::set_angles(float pitch, float yaw)
{
    pitch_ = pitch;
    yaw_ = yaw;
}

void CAMERA_MOVE_WALK::set_pitch_limits(float pitch_min, float pitch_max)
{
    pitch_min_ = pitch_min;
    pitch_max_ = pitch_max;
}

// At the default speed, 30 pixels over 0.02 seconds turn by 6 degrees. Yaw is not wrapped, since
// the rotation repeats every 360 degrees.
void CAMERA_MOVE_WALK::turn(int dx, int dy, float frame_time)
{
    pitch_ += pitch_speed_ * static_cast<float>(dy) * frame_time;
    yaw_ += yaw_speed_ * static_cast<float>(dx) * frame_time;
    if (pitch_ > pitch_max_) {
        pitch_ = pitch_max_;
    } else if (pitch_ < pitch_min_) {
        pitch_ = pitch_min_;
    }
}

void CAMERA_MOVE_WALK::mouse_look()
{
    const WINDOW_CENTRE c = window_centre();
    if (!c.window) {
        return;
    }
    int x, y;
    get_cursor_pos(c.window, &x, &y);
    turn(x - c.x, y - c.y, D3D_RENDERER::get_instance()->get_frametimer()->get_frame_time());
    // Recentred after each reading, so the next offset holds only new movement.
    set_cursor_pos(c.window, c.x, c.y);
}

void CAMERA_MOVE_WALK::move(CAMERA* cam)
{
    const float frame_time = D3D_RENDERER::get_instance()->get_frametimer()->get_frame_time();
    mouse_look();
    walk(cam, frame_time);
}

void CAMERA_MOVE_WALK::walk(CAMERA* cam, float frame_time)
{
    const float s = speed_ * (keys_[KEY_SHIFT] ? SHIFT_FACTOR : 1.0f) * frame_time;
    const float forward = key_axis(keys_, KEY_UP, KEY_DOWN, s);
    const float sideways = key_axis(keys_, KEY_RIGHT, KEY_LEFT, s);
    const float vertical = key_axis(keys_, KEY_PAGE_UP, KEY_PAGE_DOWN, s);
    // Normalising leaves just the sign of the up axis's y: Page Up moves along world +y, or along
    // -y when the camera is upside down.
    const D3DXVECTOR3 up_axis(0.0f, cam->get_up()->y, 0.0f);
    D3DXVECTOR3 vertical_axis;
    D3DXVec3Normalize(&vertical_axis, &up_axis);
    const D3DXVECTOR3 displacement =
        forward * horizontal(*cam->get_look()) + sideways * horizontal(*cam->get_right()) + vertical * vertical_axis;
    const D3DXVECTOR3 position = cam->get_position() + displacement;

    D3DXMATRIX rotation, translation;
    D3DXMatrixRotationYawPitchRoll(&rotation, deg_to_rad(yaw_), deg_to_rad(pitch_), 0.0f);
    D3DXMatrixTranslation(&translation, position.x, position.y, position.z);
    // Rotation comes first with row vectors, so the camera turns about its own position. Roll is
    // zero, so a roll set from outside is lost here.
    const D3DXMATRIX placement = rotation * translation;
    // set_matrix would call sync and retake the angles just used; CAMERA::update_mover refreshes
    // the axes afterwards.
    cam->set_placement(&placement);
}

// The arc cosine gives 0 to 180 degrees without a side, so the signs come from the look axis:
// looking along -x gives yaw -90, looking 30 degrees upwards gives pitch -30. The pitch limits are
// not applied here but at the next turn.
void CAMERA_MOVE_WALK::take_angles(const CAMERA* cam)
{
    const D3DXVECTOR3* look = cam->get_look();
    const D3DXVECTOR3 h = horizontal(*look);
    D3DXVECTOR3 unit_look;
    D3DXVec3Normalize(&unit_look, look);
    yaw_ = rad_to_deg(acos_clamped(h.z));
    if (look->x < 0.0f) {
        yaw_ = -yaw_;
    }
    pitch_ = rad_to_deg(acos_clamped(D3DXVec3Dot(&h, &unit_look)));
    if (look->y > 0.0f) {
        pitch_ = -pitch_;
    }
}

void CAMERA_MOVE_WALK::sync(CAMERA* cam)
{
    take_angles(cam);
    // Cursor movement from before the placement would otherwise turn the camera on the next frame.
    centre_cursor();
}
