/*
 * Runs four effects that are fixed to a point or box in their owner's space. Each update computes
 * the world placement afresh from the stored local one, so no error builds up from frame to frame.
 * The texture quad, box and flare then queue a render job that calls back into the action's draw,
 * while the shadow caster registers its light with the stencil shadow manager. Without a world
 * matrix nothing is queued or registered.
 */
#include "effects/effect_actions.h"

#include "foundation/log_file.h"
#include "foundation/memory.h"

namespace ACTION {

namespace {

const D3DXMATRIX* world_of(const FRAME* frame) { return frame ? frame->world : nullptr; }

// p in the owner's space, placed by the owner's matrix (as it stands without one).
D3DXVECTOR3 placed(const D3DXVECTOR3& p, const FRAME* frame)
{
    D3DXVECTOR3 out = p;
    if (const D3DXMATRIX* world = world_of(frame)) D3DXVec3TransformCoord(&out, &p, world);
    return out;
}

// D3DX allows the output and input to be the same vector, so both helpers work in place.
void transform_point(D3DXVECTOR3* p, const D3DXMATRIX* m) { D3DXVec3TransformCoord(p, p, m); }
void transform_direction(D3DXVECTOR3* d, const D3DXMATRIX* m) { D3DXVec3TransformNormal(d, d, m); }

}  // namespace

// ---- AC_TEXTURE_ANIM --------------------------------------------------------

AC_TEXTURE_ANIM::~AC_TEXTURE_ANIM() { delete trigger_; }

BOOL AC_TEXTURE_ANIM::load(FILE_DESC* file, const char* id, PATH_INTERFACE* paths)
{
    AC_LOOP_BASE::load(file, id, paths);
    // Loading may happen more than once on the same action, so the trigger it owns is released
    // before the pointer is replaced.
    delete trigger_;
    // An unknown kind gives none (load_trigger logs it): the sheet then stays put.
    trigger_ = TRIGGER::load_trigger(file);
    // A file that ended with the trigger has nothing more to say (or log).
    if (trigger_ || !file->at_end()) anim_.load(file, paths);
    // FALSE reports the missing trigger only; the sheet may have been read all the same.
    return trigger_ ? TRUE : FALSE;
}

void AC_TEXTURE_ANIM::save(FILE_DESC* file, int flags)
{
    write_entry_head(file, "AC_TEXTURE_ANIM");
    if (trigger_) {
        trigger_->save(file);
    } else {
        // An empty interval list never fires: the file reloads as it behaves.
        const TRIGGER::TRIG_TIMEDEXT never;
        never.save(file);
    }
    anim_.save(file);
}

void AC_TEXTURE_ANIM::start()
{
    if (!trigger_) return;
    trigger_->start();
    anim_.reset_frame();
}

void AC_TEXTURE_ANIM::update()
{
    if (!active_) return;
    // A triggered run goes on even while paused, and the trigger is asked only when a step is
    // allowed. With a four-frame sheet the firings give frames 1, 2, 3 and then 0, which ends a
    // triggered run; otherwise the sheet keeps looping.
    if ((!paused_ || triggered_) && trigger_ && trigger_->check(nullptr)) {
        // A triggered run ends on the frame the sheet wraps, which still shows frame 0.
        if (anim_.next_frame() == 0 && triggered_) {
            triggered_ = FALSE;
            active_ = FALSE;
        }
    }
    // This test comes after the step, so the sheet keeps its timing even while the owner has no
    // matrix to draw it with.
    if (!world_of(frame_)) return;
    const D3DXVECTOR3 p = placed(*anim_.get_offset(), frame_);
    job_.calc_depth(&p);
    RENDER_LIST::get_instance()->add_job(&job_);
}

void AC_TEXTURE_ANIM::draw()
{
    // The job is drawn after update has returned, so the matrix is fetched again instead of being
    // remembered.
    if (const D3DXMATRIX* world = world_of(frame_)) anim_.render(world);
}

BOOL AC_TEXTURE_ANIM::trigger()
{
    triggered_ = TRUE;
    start();
    return TRUE;
}

AC_LOOP_BASE* AC_TEXTURE_ANIM::clone()
{
    AC_TEXTURE_ANIM* copy = NEW AC_TEXTURE_ANIM;
    if (!copy) return nullptr;
    copy->id_.set(&id_);
    // Each action deletes its trigger in its destructor, so the copy needs one of its own; a
    // shared pointer would be deleted twice.
    copy->trigger_ = trigger_ ? trigger_->clone() : nullptr;
    anim_.copy_to(&copy->anim_);
    return copy;
}

void AC_TEXTURE_ANIM::transform(const D3DXMATRIX* m)
{
    if (!m) return;
    transform_point(anim_.get_offset(), m);
    // The edges are directions and ignore translation: a move by (5, 0, 0) shifts the offset but
    // leaves the quad's size and facing as they were.
    transform_direction(anim_.get_x_edge(), m);
    transform_direction(anim_.get_y_edge(), m);
}

void AC_TEXTURE_ANIM::scale(float s) { *anim_.get_offset() *= s; }

// ---- AC_BBOX ----------------------------------------------------------------

AC_BBOX::AC_BBOX() : job_(this, 0.0f, 0)
{
    const D3DXVECTOR3 centre(0, 0, 0), x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    box_.set(&centre, &x, &y, &z, 1.0f, 1.0f, 1.0f);
}

BOOL AC_BBOX::load(FILE_DESC* file, const char* id, PATH_INTERFACE* paths)
{
    AC_LOOP_BASE::load(file, id, paths);
    const BOOL complete = box_.read(file);
    char label[FILE_DESC::NAME_LENGTH];
    BOOL shown = FALSE;
    // The label and flag are read only to move the file past them, so that the next entry of the
    // list starts at its own first word.
    file->read_word(label);
    file->read_bool(&shown);
    // Boxes in files are kept for their values; drawing one is for code that makes it.
    show_ = FALSE;
    return complete;
}

void AC_BBOX::save(FILE_DESC* file, int flags)
{
    write_entry_head(file, "AC_BBOX");
    box_.write(file, FALSE);
    file->write_string("ShowBB=", TRUE);
    file->write_bool(show_);
}

void AC_BBOX::update()
{
    const D3DXMATRIX* world = world_of(frame_);
    if (!world) return;
    // The box is placed before the shown test, so code that reads it through get_box finds current
    // world values even for a hidden one.
    box_.transform(world);
    if (!show_) return;
    job_.calc_depth(&box_.world.centre);
    RENDER_LIST::get_instance()->add_job(&job_);
}

void AC_BBOX::render_box() { box_.render(nullptr, LINE_COLOUR, FACE_COLOUR, TRUE); }

AC_LOOP_BASE* AC_BBOX::clone()
{
    AC_BBOX* copy = NEW AC_BBOX;
    if (!copy) return nullptr;
    copy->id_.set(&id_);
    box_.copy_to(&copy->box_);
    return copy;
}

void AC_BBOX::transform(const D3DXMATRIX* m)
{
    if (!m) return;
    transform_point(&box_.local.centre, m);
    // Only the local box changes here; its world values follow at the next update.
    for (D3DXVECTOR3& axis : box_.local.axis) transform_direction(&axis, m);
}

// ---- AC_LENSFLARE -----------------------------------------------------------

BOOL AC_LENSFLARE::load(FILE_DESC* file, const char* id, PATH_INTERFACE* paths)
{
    AC_LOOP_BASE::load(file, id, paths);
    if (file->at_end()) {
        log_printf("AC_LENSFLARE \"%s\": the file ends before its lens-flare block; the flare has no elements",
                   id_.c_str());
        return FALSE;
    }
    flare_.load(file, paths);
    // update overwrites the flare's own position with the world one, so the local point is kept
    // separately from here on.
    offset_ = *flare_.get_light_position();
    return TRUE;
}

void AC_LENSFLARE::save(FILE_DESC* file, int flags)
{
    write_entry_head(file, "AC_LENSFLARE");
    // The flare may hold a world position by now. With the offset at (0, 1, 0) and the owner moved
    // to (100, 0, 0) it holds (100, 1, 0), and saving that would shift the flare on the next load.
    flare_.set_light_position(&offset_);
    flare_.save(file);
}

void AC_LENSFLARE::update()
{
    // A paused flare is not queued and so disappears, whereas a paused texture animation stays
    // visible on its frame.
    if (paused_ || !world_of(frame_)) return;
    const D3DXVECTOR3 p = placed(offset_, frame_);
    // The position has to be set before the visibility test, which would otherwise judge the flare
    // where it was in the last update.
    flare_.set_light_position(&p);
    if (is_flare_visible()) RENDER_LIST::get_instance()->add_job(&job_);
}

AC_LOOP_BASE* AC_LENSFLARE::clone()
{
    AC_LENSFLARE* copy = NEW AC_LENSFLARE;
    if (!copy) return nullptr;
    copy->id_.set(&id_);
    copy->offset_ = offset_;
    flare_.copy_to(&copy->flare_);
    return copy;
}

void AC_LENSFLARE::transform(const D3DXMATRIX* m)
{
    if (m) transform_point(&offset_, m);
}

// ---- AC_SHADOW_CASTER -------------------------------------------------------

AC_SHADOW_CASTER::~AC_SHADOW_CASTER() { STENCIL_SHADOW_MANAGER::get_instance()->unregister_light(&light_); }

BOOL AC_SHADOW_CASTER::load(FILE_DESC* file, const char* id, PATH_INTERFACE* paths)
{
    AC_LOOP_BASE::load(file, id, paths);
    const BOOL whole = light_.load(file);
    if (!whole) {
        log_printf("AC_SHADOW_CASTER \"%s\": the file ends inside its \"Data=\" line; the light keeps range %.4f "
                   "at (%g, %g, %g)",
                   id_.c_str(), light_.range, light_.position.x, light_.position.y, light_.position.z);
    }
    // The offset is taken even after a short read, so the action stands at the position named in
    // the log line.
    offset_ = light_.position;
    return whole;
}

void AC_SHADOW_CASTER::save(FILE_DESC* file, int flags)
{
    write_entry_head(file, "AC_SHADOW_CASTER");
    // As with the lens flare, the light may hold its world position, and the file needs the local
    // one.
    light_.position = offset_;
    light_.save(file);
}

void AC_SHADOW_CASTER::update()
{
    if (paused_ || !world_of(frame_)) return;
    light_.position = placed(offset_, frame_);
    // A paused caster skips this call too, so its light is not registered again until it resumes.
    STENCIL_SHADOW_MANAGER::get_instance()->register_light(&light_);
}

AC_LOOP_BASE* AC_SHADOW_CASTER::clone()
{
    AC_SHADOW_CASTER* copy = NEW AC_SHADOW_CASTER;
    if (!copy) return nullptr;
    copy->id_.set(&id_);
    // The pause state is carried over here, while the texture animation and lens flare copies
    // start unpaused.
    copy->paused_ = paused_;
    copy->offset_ = offset_;
    // Only these three values are taken from the light; the copy's own update registers it with
    // the manager.
    copy->light_.position = light_.position;
    copy->light_.range = light_.range;
    copy->light_.flag = light_.flag;
    return copy;
}

void AC_SHADOW_CASTER::transform(const D3DXMATRIX* m)
{
    // The light itself is not moved here; the next unpaused update places it from the new offset.
    if (m) transform_point(&offset_, m);
}

}  // namespace ACTION
