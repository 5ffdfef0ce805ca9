/*
 * Drives an embedded emitter from the owner's world matrix and a list of timed rates. In update
 * the emitter is placed, the rate is stepped and particles are emitted in the way the mode asks,
 * and then the box is moved and tested against the view. Pausing stops only the middle part, so
 * the emitter and the box keep following the owner. The description that emits and the one that is
 * hidden are the same object, held by the emitter.
 */
#include "effects/particle_action.h"

#include "foundation/memory.h"
#include "foundation/names.h"
#include "graphics/camera.h"
#include "graphics/d3d_renderer.h"

namespace ACTION {

namespace {

const D3DXVECTOR3 ZERO(0.0f, 0.0f, 0.0f);

void set_unit_box(COLL::BBOX* box)
{
    const D3DXVECTOR3 centre(0, 0, 0), x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    box->set(&centre, &x, &y, &z, 1.0f, 1.0f, 1.0f);
}

BOOL read_flag(FILE_DESC* file)
{
    char label[FILE_DESC::NAME_LENGTH];
    BOOL on = FALSE;
    file->read_word(label);
    file->read_bool(&on);
    return on;
}

}  // namespace

AC_LOOPPARTICLES::AC_LOOPPARTICLES() { set_unit_box(&box_); }

int AC_LOOPPARTICLES::mode_of(const char* id)
{
    // Only the beginning counts, so an id such as "ChainSmoke" is a chain too.
    if (str_starts_with(id, "Chain")) return MODE_CHAIN;
    if (str_starts_with(id, "Shot")) return MODE_SHOT;
    return MODE_TIMED;
}

BOOL AC_LOOPPARTICLES::load(FILE_DESC* file, const char* id, PATH_INTERFACE* paths)
{
    AC_LOOP_BASE::load(file, id, paths);
    // A broken emitter block leaves the emitter without description (logged);
    // the keys after it are read all the same, so the entry keeps its length.
    const BOOL emitter_ok = emitter_.load(file, paths, "AC_LOOPPARTICLES");
    // save writes no mode, because the id gives it again here.
    mode_ = mode_of(id_.c_str());
    // A file that ended in the emitter block has nothing more to say (or log).
    if (!emitter_ok && file->at_end()) return FALSE;
    box_.read(file);
    rate_steps_.load(file, "AC_LOOPPARTICLES");
    add_object_velocity_ = read_flag(file);
    use_box_ = read_flag(file);
    return emitter_ok;
}

void AC_LOOPPARTICLES::save(FILE_DESC* file, int flags)
{
    write_entry_head(file, "AC_LOOPPARTICLES");
    emitter_.save(file);
    box_.write(file, FALSE);
    rate_steps_.save(file);
    file->write_string("AddObjVel=", TRUE);
    file->write_bool(add_object_velocity_);
    file->write_string("UseBB=", TRUE);
    file->write_bool(use_box_);
}

void AC_LOOPPARTICLES::start()
{
    rate_steps_.reset();
    // Placed before reset_chain so that the chain starts at the owner's present position and not
    // at an earlier one.
    if (frame_) emitter_.set_matrix(frame_->world);
    emitter_.reset_chain();
}

void AC_LOOPPARTICLES::update()
{
    const D3DXMATRIX* world = frame_ ? frame_->world : nullptr;
    emitter_.set_matrix(world);
    if (!paused_ || triggered_) {
        // get answers FALSE when the steps have completed a pass. That ends a triggered run, but
        // this frame still emits at the rate just read.
        const BOOL done = !rate_steps_.get(&rate_);
        if (triggered_ && done) triggered_ = FALSE;
        emitter_.set_rate(rate_.value[0]);
        // A zero velocity is passed when there is none to add, so one set in an earlier frame does
        // not linger.
        const D3DXVECTOR3* v = add_object_velocity_ && frame_ && frame_->velocity ? frame_->velocity : &ZERO;
        emitter_.set_base_velocity(v);
        switch (mode_) {
            case MODE_CHAIN: emitter_.emit_chain(); break;
            case MODE_SHOT: emitter_.emit_shot(); break;
            default: emitter_.emit(); break;
        }
    }
    // Must precede the visibility test, which reads the box's world values.
    if (world) box_.transform(world);
    PS2::PDESC_BASE* desc = emitter_.get_desc();
    // An emitter whose block failed to load has no description to show or hide.
    if (!desc) return;
    const CAMERA* camera = D3D_RENDERER::get_instance()->get_camera();
    desc->set_visible(!use_box_ || !camera || FRUSTUM::is_bbox_visible(camera->get_frustum(), &box_));
}

BOOL AC_LOOPPARTICLES::trigger()
{
    triggered_ = TRUE;
    start();
    return TRUE;
}

// The copy gets settings only: it starts unpaused, without a triggered run and without the owner's
// frame.
AC_LOOP_BASE* AC_LOOPPARTICLES::clone()
{
    AC_LOOPPARTICLES* copy = NEW AC_LOOPPARTICLES;
    if (!copy) return nullptr;
    copy->id_.set(&id_);
    copy->mode_ = mode_;
    copy->add_object_velocity_ = add_object_velocity_;
    copy->use_box_ = use_box_;
    emitter_.copy_to(&copy->emitter_);
    box_.copy_to(&copy->box_);
    copy->rate_steps_.copy_from(&rate_steps_);
    return copy;
}

void AC_LOOPPARTICLES::transform(const D3DXMATRIX* m)
{
    if (!m) return;
    PS2::EMITTER_DESC* e = emitter_.get_emitter_desc();
    e->transform(m);
    // The local box is changed, so the owner's matrix still applies on top in update. The centre
    // goes through as a point and the axes as directions: a pure shift by (5, 0, 0) moves the
    // centre and leaves the axes as they were.
    COLL::BBOX::FRAME& local = box_.local;
    D3DXVec3TransformCoord(&local.centre, &local.centre, m);
    for (D3DXVECTOR3& axis : local.axis) D3DXVec3TransformNormal(&axis, &axis, m);
}

void AC_LOOPPARTICLES::init_default(const char* texture, BOOL rotating, PATH_INTERFACE* paths)
{
    emitter_.init_default(texture, rotating, paths);
    set_unit_box(&box_);
}

}  // namespace ACTION
