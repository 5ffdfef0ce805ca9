/*
 * Runs the push buttons, the press-in spring, the rotary knob and the turning selector of the
 * menus, from a pick ray handed in by the caller. press() and release() react to the mouse button,
 * while update() has to run each frame to follow the pointer, end a click or carry a turn on.
 * Results show through the local matrix of the bound object, so binding comes first. The spring
 * only reads its button's state, and the selector owns two buttons whose clicks start its turns.
 */
#include "shell/menu_controls.h"

#include <cmath>

#include "foundation/log_file.h"
#include "graphics/camera.h"
#include "graphics/d3d_renderer.h"
#include "platform/d3dx_math.h"
#include "world/level.h"

namespace {

constexpr float PI = 3.1415927f;
constexpr float FAR_AWAY = 1e20f;

const FRAMETIMER* timer() { return D3D_RENDERER::get_instance()->get_frametimer(); }
PATH_INTERFACE* paths() { return LEVEL::get_instance()->get_path_interface(); }

D3DXVECTOR3 translation(const D3DXMATRIX* m) { return D3DXVECTOR3(m->_41, m->_42, m->_43); }

// A direction turned into view space, flattened onto the view plane.
D3DXVECTOR3 to_view_plane(const D3DXVECTOR3& d)
{
    D3DXVECTOR3 v = d;
    if (CAMERA* camera = D3D_RENDERER::get_instance()->get_camera()) D3DXVec3TransformNormal(&v, &d, camera->get_view());
    v.z = 0.0f;
    return v;
}

float finite_or(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

}  // namespace

// ---- Button ---------------------------------------------------------------------

MENU_MNGR::BUTTON::BUTTON()
{
    sounds_[SOUND_UP].set_sound("ClickUp.wav", paths());
    sounds_[SOUND_DOWN].set_sound("ClickDown.wav", paths());
    sounds_[SOUND_OVER].set_sound("MouseOverButton.wav", paths());
}

void MENU_MNGR::BUTTON::set_object(OBJ_COLLECTION* object)
{
    object_ = object;
    if (object_) object_->set_render_priority(LAYER, 0);
}

BOOL MENU_MNGR::BUTTON::is_hit(const RAY* ray)
{
    float dist = 0.0f;
    return object_ && ray && object_->intersect_ray(TRUE, ray, FAR_AWAY, &dist);
}

void MENU_MNGR::BUTTON::play(SOUND s)
{
    ++plays_[s];
    sounds_[s].play(FALSE);
}

// A click is reported when the delay after the release has run out, and the state goes back to
// IDLE with it, so the next frame cannot report it again. Released at real time 10.0, it comes
// with the first update after 10.2.
BOOL MENU_MNGR::BUTTON::update(const RAY* ray)
{
    if (state_ == DISABLED) return FALSE;
    if (state_ == CLICKED) {
        if (timer()->get_real_time() <= click_end_) return FALSE;
        click_end_ = 0.0f;
        state_ = IDLE;
        return TRUE;
    }
    // Leaving the object drops a press: PRESSED becomes IDLE, and HOVERED on return, so a release
    // after that makes no click. Hovered and pressed buttons keep their state, which stops the
    // over sound from starting anew each frame.
    if (!is_hit(ray)) {
        state_ = IDLE;
    } else if (state_ != HOVERED && state_ != PRESSED) {
        state_ = HOVERED;
        play(SOUND_OVER);
    }
    return FALSE;
}

void MENU_MNGR::BUTTON::press(const RAY* ray)
{
    if (state_ == DISABLED || state_ == CLICKED) return;
    if (is_hit(ray)) {
        state_ = PRESSED;
        play(SOUND_DOWN);
    } else {
        state_ = IDLE;
    }
}

void MENU_MNGR::BUTTON::release(const RAY* ray)
{
    if (state_ != PRESSED) return;
    if (is_hit(ray)) {
        play(SOUND_UP);
        state_ = CLICKED;
        click_end_ = timer()->get_real_time() + CLICK_DELAY;
    } else {
        state_ = IDLE;
    }
}

void MENU_MNGR::BUTTON::set_enabled(BOOL on)
{
    state_ = on ? IDLE : DISABLED;
    if (!object_) return;
    object_->set_flags(on ? TRUE : FALSE);
    // Set second, so that the "Disabled" part ends with the opposite of the flag given to the
    // object.
    object_->set_flags_of("Disabled", on ? FALSE : TRUE);
}

// ---- Press-in spring -----------------------------------------------------------

void MENU_MNGR::BUTTON_POS_IP::load(FILE_DESC* file)
{
    char label[FILE_DESC::NAME_LENGTH];
    float v[5] = {};
    file->read_word(label);
    file->read_float(&v[0]);
    file->read_float(&v[1]);
    file->read_word(label);
    file->read_float(&v[2]);
    file->read_float(&v[3]);
    file->read_word(label);
    file->read_float(&v[4]);
    set_values(v[0], v[1], v[2], v[3], v[4]);
}

void MENU_MNGR::BUTTON_POS_IP::set_values(float hover_speed, float press_speed, float min_offset, float max_offset,
                                          float decay)
{
    // A value that is no number would carry the button object to nowhere.
    hover_speed_ = finite_or(hover_speed, 0.0f);
    press_speed_ = finite_or(press_speed, 0.0f);
    min_offset_ = finite_or(min_offset, 0.0f);
    max_offset_ = finite_or(max_offset, 0.0f);
    decay_ = finite_or(decay, 0.0f);
}

// The rest position is taken from the matrix as it stands. Called while the object is pressed in,
// this would make the offset part of base_.
void MENU_MNGR::BUTTON_POS_IP::init(BUTTON* button)
{
    button_ = button;
    offset_ = 0.0f;
    if (button_ && button_->get_object()) base_ = translation(button_->get_object()->get_local_matrix());
}

void MENU_MNGR::BUTTON_POS_IP::update()
{
    if (!button_ || !button_->get_object()) return;
    const float dt = timer()->get_real_frame_time();
    switch (button_->get_state()) {
    case BUTTON::HOVERED: offset_ -= hover_speed_ * dt; break;
    case BUTTON::PRESSED: offset_ += press_speed_ * dt; break;
    // decay_ is the share of the offset left after one second, whatever the frame rate: with 0.01,
    // half a second leaves 0.1 of it, and so do two quarter seconds.
    default: offset_ *= std::pow(decay_, dt); break;
    }
    // The minimum is applied last, so it wins if the limits are crossed.
    offset_ = std::fmin(offset_, max_offset_);
    offset_ = std::fmax(offset_, min_offset_);
    D3DXMATRIX* m = button_->get_object()->get_local_matrix();
    m->_41 = base_.x;
    m->_42 = base_.y;
    m->_43 = base_.z + offset_;
}

// ---- Knob -----------------------------------------------------------------------

MENU_MNGR::ROTKNOB::ROTKNOB() { click_sound_.set_sound("RotKnob.wav", paths()); }

void MENU_MNGR::ROTKNOB::init(OBJ_COLLECTION* object)
{
    grabbed_ = FALSE;
    object_ = object;
    if (object_) pivot_ = translation(object_->get_local_matrix());
}

void MENU_MNGR::ROTKNOB::set_range(float min_angle, float max_angle, float click_step)
{
    min_angle_ = finite_or(min_angle, 0.0f);
    max_angle_ = finite_or(max_angle, 0.0f);
    click_step_ = finite_or(click_step, 0.0f);
    // The value stays and the angle follows: with value_ 0.75, a range of -135 to 135 gives 270 *
    // 0.75 - 135 = 67.5 degrees.
    angle_ = (max_angle_ - min_angle_) * value_ + min_angle_;
    apply_rotation();
}

void MENU_MNGR::ROTKNOB::set_value(float value)
{
    value_ = value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;  // no number gives 0
    angle_ = (max_angle_ - min_angle_) * value_ + min_angle_;
    apply_rotation();
}

void MENU_MNGR::ROTKNOB::press(const RAY* ray)
{
    if (!grabbed_) grabbed_ = grab(ray);
}

BOOL MENU_MNGR::ROTKNOB::grab(const RAY* ray)
{
    float dist = 0.0f;
    if (!object_ || !ray || !object_->intersect_ray(FALSE, ray, FAR_AWAY, &dist)) return FALSE;
    D3DXVECTOR3 hit;
    ray->get_point(&hit, dist);
    D3DXVECTOR3 d = to_view_plane(hit - translation(object_->get_world_matrix()));
    if (D3DXVec3LengthSq(&d) > 0.0f) D3DXVec3Normalize(&drag_dir_, &d);
    return TRUE;
}

BOOL MENU_MNGR::ROTKNOB::update(const RAY* ray)
{
    CAMERA* camera = D3D_RENDERER::get_instance()->get_camera();
    if (!object_ || !grabbed_ || !ray || !camera) return FALSE;
    const D3DXVECTOR3 centre = translation(object_->get_world_matrix());
    PLANE plane;
    // The drag is measured on a plane through the knob's centre that faces the camera, not on the
    // object, so it goes on when the pointer leaves the knob.
    plane.set_from_normal(&centre, camera->get_view_axis());
    float t = 0.0f;
    if (!RAY::intersect_plane(ray, &plane, &t)) return FALSE;
    D3DXVECTOR3 at;
    ray->get_point(&at, t);
    D3DXVECTOR3 v = to_view_plane(at - centre);
    // So near the centre a tiny move would swing the direction widely, so nothing is measured.
    if (D3DXVec3Length(&v) < 0.1f) return FALSE;
    D3DXVec3Normalize(&v, &v);
    // Rounding can push the product of two unit vectors just past 1, where acos() returns NaN.
    const float cosine = std::fmax(-1.0f, std::fmin(1.0f, D3DXVec3Dot(&v, &drag_dir_)));
    float a = std::acos(cosine) * 180.0f / PI;
    // Slow moves add up: the drag direction stays until a whole step is made.
    if (a < click_step_) return FALSE;
    if (click_step_ > 9.9f) {
        ++clicks_;
        click_sound_.play(FALSE);
    }
    D3DXVECTOR3 cross;
    D3DXVec3Cross(&cross, &v, &drag_dir_);
    // acos() gives no sign, the cross product does. From up (0,1) to right (1,0) its z is 1 and
    // the angle grows by 90 degrees; the way back gives -1 and takes them off.
    if (cross.z < 0.0f) a = -a;
    angle_ = std::fmin(angle_ + a, max_angle_);
    angle_ = std::fmax(angle_, min_angle_);
    // An empty range keeps its value (and its angle at the one end it has).
    const float range = max_angle_ - min_angle_;
    if (range != 0.0f) value_ = (angle_ - min_angle_) / range;
    apply_rotation();
    // Moved on even when an end angle stopped the knob, so turning back takes effect at once.
    drag_dir_ = v;
    return TRUE;
}

void MENU_MNGR::ROTKNOB::apply_rotation()
{
    if (!object_) return;
    D3DXMATRIX* m = object_->get_local_matrix();
    // The rotation overwrites the whole matrix, so the position saved by init() is put back after
    // it.
    D3DXMatrixRotationZ(m, -angle_ * PI / 180.0f);
    m->_41 = pivot_.x;
    m->_42 = pivot_.y;
    m->_43 = pivot_.z;
}

// ---- Selector -------------------------------------------------------------------

MENU_MNGR::ROTSELECTOR::ROTSELECTOR() { start_sound_.set_sound("StartRotate.wav", paths()); }

void MENU_MNGR::ROTSELECTOR::init(OBJ_COLLECTION* rotator, OBJ_COLLECTION* forward, OBJ_COLLECTION* back,
                                  int positions)
{
    rotator_ = rotator;
    forward_.set_object(forward);
    back_.set_object(back);
    if (positions < 1) {
        log_printf("MENU_MNGR::ROTSELECTOR::init: %d positions; the selector has one", positions);
        positions = 1;
    }
    positions_ = positions;
    // A large multiple of positions reads as index 0 and leaves room to count down, since % of a
    // negative number would give a negative index. With 4 positions it is 262140; one step back
    // gives 262139, and 262139 % 4 = 3.
    index_ = positions * 65535;
    step_ = 360.0f / static_cast<float>(positions);
    angle_ = target_ = 0.0f;
    apply_rotation();
    idle_ = TRUE;
}

BOOL MENU_MNGR::ROTSELECTOR::update(const RAY* ray)
{
    // Done before the buttons, so a turn that ends in this frame no longer blocks a click that
    // arrives in it.
    animate();
    if (forward_.update(ray)) {
        rotate(1, TRUE);
        return TRUE;
    }
    if (back_.update(ray)) {
        rotate(-1, TRUE);
        return TRUE;
    }
    return FALSE;
}

void MENU_MNGR::ROTSELECTOR::press(const RAY* ray)
{
    forward_.press(ray);
    back_.press(ray);
}

void MENU_MNGR::ROTSELECTOR::release(const RAY* ray)
{
    forward_.release(ray);
    back_.release(ray);
}

MENU_MNGR::BUTTON* MENU_MNGR::ROTSELECTOR::get_button(OBJ_COLLECTION* object)
{
    if (!object) return nullptr;
    if (forward_.get_object() == object) return &forward_;
    if (back_.get_object() == object) return &back_;
    return nullptr;
}

int MENU_MNGR::ROTSELECTOR::get_index() const { return positions_ > 0 ? index_ % positions_ : 0; }

void MENU_MNGR::ROTSELECTOR::set_index(int index, BOOL animate_it)
{
    const int now = get_index();
    if (index == now) return;
    // The turn covers the whole difference and does not take the short way round: from 0 to 3 of 4
    // positions it goes 270 degrees forward.
    rotate(index - now, FALSE);
    if (!animate_it) {
        // Starting on the target, a frame time above 0 overshoots it, so animate() puts the angle
        // back, sets idle_ and writes the matrix within this call.
        angle_ = target_;
        animate();
    }
}

void MENU_MNGR::ROTSELECTOR::rotate(int dir, BOOL with_sound)
{
    // A request during a turn is dropped, so a new target is counted only from an angle at rest.
    if (!idle_) return;
    idle_ = FALSE;
    if (with_sound) start_sound_.play(FALSE);
    speed_ = dir >= 1 ? std::fabs(speed_) : -std::fabs(speed_);
    target_ = angle_ + static_cast<float>(dir) * step_;
    index_ += dir;
}

void MENU_MNGR::ROTSELECTOR::animate()
{
    if (idle_) return;
    // At 500 degrees per second a quarter turn takes 0.18 s. The sign of speed_ tells which side
    // of target_ lies past it.
    angle_ += speed_ * timer()->get_frame_time();
    if ((speed_ >= 0.0f && angle_ > target_) || (speed_ < 0.0f && angle_ < target_)) {
        angle_ = target_;
        idle_ = TRUE;
    }
    apply_rotation();
}

void MENU_MNGR::ROTSELECTOR::apply_rotation()
{
    if (!rotator_) return;
    D3DXMATRIX* m = rotator_->get_local_matrix();
    const D3DXVECTOR3 keep = translation(m);
    D3DXMatrixRotationY(m, angle_ * PI / 180.0f);
    m->_41 = keep.x;
    m->_42 = keep.y;
    m->_43 = keep.z;
}
