/*
 * Moves the objects of an open menu and ties them to its closing. An attach looks the menu's
 * control up by its object, keeps the object's rest matrix and registers a notify; from then on
 * each update advances a flight or the button's spring. When the menu starts closing, the notify
 * starts the fly-out, and once it has closed the rest matrix is put back, so that the next opening
 * starts from the authored place. The paths must be loaded, then placed, before the attach starts
 * the fly-in. An object that cannot be bound stays unbound, and its updates do nothing.
 */
#include "shell/menu_posips.h"

#include <cmath>

#include "foundation/memory.h"

namespace {

// The last point of the path, or the origin when the spline has fewer than four points.
D3DXVECTOR3 end_point(POS_INTERPOLATOR::SPLINE_IP* path)
{
    D3DXVECTOR3 p(0, 0, 0);
    SPLINE* spline = path->get_spline();
    if (spline->get_point_count() >= 4) spline->get_point(&p, spline->get_end());
    return p;
}

// Read as written, then the fly-in is the fly-out reversed once placed.
void load_paths(POS_INTERPOLATOR::SPLINE_IP* fly_out, POS_INTERPOLATOR::SPLINE_IP* fly_in, FILE_DESC* file,
                PATH_INTERFACE* paths)
{
    // Until place_paths runs, the fly-in is a plain copy and still points outwards.
    fly_out->load(file, paths);
    fly_out->copy_to(fly_in);
}

// The order matters: the copy is taken after the placing, so both flights share one placed path,
// and only the copy is reversed. Placing again overwrites the reversed copy first, so it is not
// turned round twice.
void place_paths(POS_INTERPOLATOR::SPLINE_IP* fly_out, POS_INTERPOLATOR::SPLINE_IP* fly_in, const D3DXMATRIX* m)
{
    fly_out->place_at(m);
    fly_out->copy_to(fly_in);
    fly_in->reverse();
}

// One step of a flight on `m`; at the fly-in's end m is the rest matrix, at the
// fly-out's end its translation is the path's end point. The new state.
int fly(int state, D3DXMATRIX* m, POS_INTERPOLATOR::SPLINE_IP* fly_in, POS_INTERPOLATOR::SPLINE_IP* fly_out,
        const D3DXMATRIX& rest)
{
    using S = LEVEL::MBUTTON_EXPLODE_IP;
    if (state == S::FLYING_IN && fly_in->update(m)) {
        *m = rest;
        // Returning here keeps a flight that has just ended from reaching the fly-out test in the
        // same step.
        return S::AT_REST;
    }
    if (state == S::FLYING_OUT && fly_out->update(m)) {
        const D3DXVECTOR3 p = end_point(fly_out);
        // Only the translation is set; the rotation stays as the last step of the path left it.
        m->_41 = p.x;
        m->_42 = p.y;
        m->_43 = p.z;
        return S::DONE;
    }
    // A flight still under way keeps its state. AT_REST and DONE also come through here, with the
    // matrix untouched.
    return state;
}

}  // namespace

MENU_MNGR::MENU* MENU_POSIP_BINDING::as_menu(OBJ3D_BASE* actor)
{
    // The type number is what makes the cast below valid, so a class that is no menu must not
    // answer with 205.
    if (!actor || actor->get_type() != MENU_MNGR::MENU::TYPE) return nullptr;
    return static_cast<MENU_MNGR::MENU*>(actor);
}

BOOL MENU_MNGR::MENU::is_button_ready(BUTTON* button)
{
    OBJ_COLLECTION* object = button ? button->get_object() : nullptr;
    POS_INTERPOLATOR::POS_IP_BASE** slot = object ? object->get_posip() : nullptr;
    // A button without an object, without an interpolator or with one of another kind never flies,
    // so it counts as ready. An exploding one is ready at AT_REST alone: DONE also answers false,
    // until the next attach.
    if (!slot || !*slot || (*slot)->get_type() != LEVEL::MBUTTON_EXPLODE_IP::TYPE) return TRUE;
    return static_cast<LEVEL::MBUTTON_EXPLODE_IP*>(*slot)->get_state() == LEVEL::MBUTTON_EXPLODE_IP::AT_REST;
}

// ---- Pressing button ------------------------------------------------------------

void LEVEL::MBUTTON_SIMPLE_IP::load(FILE_DESC* file, PATH_INTERFACE*) { spring_.load(file); }

void LEVEL::MBUTTON_SIMPLE_IP::attach(D3DXMATRIX* start, OBJ3D_BASE* actor, OBJ3D_BASE* object)
{
    menu_ = nullptr;
    button_ = nullptr;
    if (start) start_ = *start;
    MENU_MNGR::MENU* menu = MENU_POSIP_BINDING::as_menu(actor);
    if (!menu) return;
    menu_ = menu;
    auto* collection = dynamic_cast<OBJ_COLLECTION*>(object);
    button_ = collection ? menu->get_button(collection) : nullptr;
    if (!button_ || !button_->get_object()) {
        // A button without an object is dropped, so that the other methods need to test button_
        // alone before they use its object.
        button_ = nullptr;
        return;
    }
    spring_.init(button_);
    // The menu empties its notifies at each start, so this registration serves one opening and
    // every opening needs a new attach.
    menu->add_notify(&notify_);
}

BOOL LEVEL::MBUTTON_SIMPLE_IP::update(D3DXMATRIX*)
{
    // The matrix passed in is not used: the spring was given the button and works through it.
    if (button_) spring_.update();
    return FALSE;
}

void LEVEL::MBUTTON_SIMPLE_IP::reset_position()
{
    if (button_) *button_->get_object()->get_local_matrix() = start_;
}

// ---- Exploding button -----------------------------------------------------------

LEVEL::MBUTTON_EXPLODE_IP::MBUTTON_EXPLODE_IP() : notify_(this)
{
    fly_in_.set_real_time(TRUE);
    fly_out_.set_real_time(TRUE);
}

void LEVEL::MBUTTON_EXPLODE_IP::load(FILE_DESC* file, PATH_INTERFACE* paths)
{
    spring_.load(file);
    load_paths(&fly_out_, &fly_in_, file, paths);
}

void LEVEL::MBUTTON_EXPLODE_IP::place_at(const D3DXMATRIX* m) { place_paths(&fly_out_, &fly_in_, m); }

void LEVEL::MBUTTON_EXPLODE_IP::attach(D3DXMATRIX* start, OBJ3D_BASE* actor, OBJ3D_BASE* object)
{
    paused_ = FALSE;
    menu_ = nullptr;
    button_ = nullptr;
    if (start) start_ = *start;
    MENU_MNGR::MENU* menu = MENU_POSIP_BINDING::as_menu(actor);
    if (!menu) return;
    auto* collection = dynamic_cast<OBJ_COLLECTION*>(object);
    MENU_MNGR::BUTTON* button = collection ? menu->get_button(collection) : nullptr;
    if (!button || !button->get_object()) return;
    menu_ = menu;
    button_ = button;
    menu->add_notify(&notify_);
    // No press is taken during the flight; update enables the button again on arrival.
    button_->set_enabled(FALSE);
    state_ = FLYING_IN;
    fly_in_.reset(button_->get_object()->get_local_matrix());
}

BOOL LEVEL::MBUTTON_EXPLODE_IP::update(D3DXMATRIX* m)
{
    if (paused_ || !button_ || !m || state_ == DONE) return FALSE;
    if (state_ == AT_REST) {
        spring_.update();
        return FALSE;
    }
    state_ = fly(state_, m, &fly_in_, &fly_out_, start_);
    // True only in the step in which the fly-in ends, as an earlier rest has returned above. The
    // spring is set up now, after the rest matrix was written, and not at the attach as the simple
    // button does.
    if (state_ == AT_REST) {
        button_->set_enabled(TRUE);
        spring_.init(button_);
    }
    return FALSE;
}

void LEVEL::MBUTTON_EXPLODE_IP::explode()
{
    if (!button_) return;
    // The close can come in any state, also in the middle of the fly-in, which is then abandoned.
    state_ = FLYING_OUT;
    button_->set_enabled(FALSE);
    fly_out_.reset(button_->get_object()->get_local_matrix());
}

void LEVEL::MBUTTON_EXPLODE_IP::reset_position()
{
    // Works from any state, so a close shorter than the fly-out still leaves the object at rest.
    // The state itself is not changed; the next attach sets it.
    if (!button_) return;
    *button_->get_object()->get_local_matrix() = start_;
    button_->set_enabled(TRUE);
}

// ---- Exploding object -----------------------------------------------------------

LEVEL::MEXPLODE_IP::MEXPLODE_IP() : notify_(this)
{
    fly_in_.set_real_time(TRUE);
    fly_out_.set_real_time(TRUE);
}

void LEVEL::MEXPLODE_IP::load(FILE_DESC* file, PATH_INTERFACE* paths) { load_paths(&fly_out_, &fly_in_, file, paths); }

void LEVEL::MEXPLODE_IP::place_at(const D3DXMATRIX* m) { place_paths(&fly_out_, &fly_in_, m); }

void LEVEL::MEXPLODE_IP::attach(D3DXMATRIX* start, OBJ3D_BASE* actor, OBJ3D_BASE* object)
{
    menu_ = nullptr;
    target_ = nullptr;
    if (start) start_ = *start;
    MENU_MNGR::MENU* menu = MENU_POSIP_BINDING::as_menu(actor);
    // An object without a local matrix has nothing to move and stays unbound, which spares the
    // later methods that test.
    if (!menu || !object || !object->get_local_matrix()) return;
    menu_ = menu;
    menu->add_notify(&notify_);
    target_ = object;
    state_ = LEVEL::MBUTTON_EXPLODE_IP::FLYING_IN;
    fly_in_.reset(target_->get_local_matrix());
}

BOOL LEVEL::MEXPLODE_IP::update(D3DXMATRIX* m)
{
    if (!target_ || !m) return FALSE;
    // No spring here: once the object is at rest or done, fly returns the state and leaves the
    // matrix alone.
    state_ = fly(state_, m, &fly_in_, &fly_out_, start_);
    return FALSE;
}

void LEVEL::MEXPLODE_IP::explode()
{
    if (!target_) return;
    state_ = LEVEL::MBUTTON_EXPLODE_IP::FLYING_OUT;
    fly_out_.reset(target_->get_local_matrix());
}

void LEVEL::MEXPLODE_IP::reset_position()
{
    if (target_) *target_->get_local_matrix() = start_;
}

// ---- Knob range -----------------------------------------------------------------

void LEVEL::MROTKNOB_IP::load(FILE_DESC* file, PATH_INTERFACE*)
{
    char label[FILE_DESC::NAME_LENGTH];
    // The two words are labels, read only to get past them; the numbers are taken by position.
    file->read_word(label);
    file->read_float(&min_angle_);
    file->read_float(&max_angle_);
    file->read_word(label);
    file->read_float(&click_step_);
}

void LEVEL::MROTKNOB_IP::attach(D3DXMATRIX*, OBJ3D_BASE* actor, OBJ3D_BASE* object)
{
    MENU_MNGR::MENU* menu = MENU_POSIP_BINDING::as_menu(actor);
    auto* collection = dynamic_cast<OBJ_COLLECTION*>(object);
    MENU_MNGR::ROTKNOB* knob = menu && collection ? menu->get_rotknob(collection) : nullptr;
    // The range is handed over once and the knob is not kept, so nothing is left to do in update
    // or at the menu's close.
    if (knob) knob->set_range(min_angle_, max_angle_, click_step_);
}

// The caller receives a new, unbound object that still has to be loaded and attached.
POS_INTERPOLATOR::POS_IP_BASE* create_menu_posip(const char* keyword)
{
    if (!keyword) return nullptr;
    if (str_equal(keyword, "MBUTTON_SIMPLE_IP")) return NEW LEVEL::MBUTTON_SIMPLE_IP;
    if (str_equal(keyword, "MBUTTON_EXPLODE_IP")) return NEW LEVEL::MBUTTON_EXPLODE_IP;
    if (str_equal(keyword, "MROTKNOB_IP")) return NEW LEVEL::MROTKNOB_IP;
    if (str_equal(keyword, "MEXPLODE_IP")) return NEW LEVEL::MEXPLODE_IP;
    return nullptr;
}
