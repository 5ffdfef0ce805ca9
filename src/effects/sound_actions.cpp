/*
 * Plays sounds placed in 3D relative to the action's owner, in two ways. The looping action keeps
 * the channel it gets in start, moves it on each update and gives it up in stop or on destruction;
 * while started it is also entered in a shared list. The other action plays its sound once per
 * trigger and keeps no channel, so it can't move or stop it afterwards. Both use the same helpers
 * to read, write and transform their offset, direction and sound settings.
 */
#include "effects/sound_actions.h"

#include <cstdio>

#include "foundation/memory.h"
#include "graphics/lights.h"
#include "platform/d3dx_math.h"

namespace ACTION {

namespace {

// Offset, direction and the sound block. A broken offset or direction keeps the
// defaults and leaves the sound unread (silence), with one log line.
BOOL load_sound_entry(FILE_DESC* file, PATH_INTERFACE* paths, const char* keyword, const ID_STRING& id,
                      D3DXVECTOR3* offset, D3DXVECTOR3* direction, SOUND_MNGR::SND_3DSETTINGS* settings)
{
    LIGHTS::DESC_READER r(file, nullptr);
    float v[3];
    // The target is written only after a successful read, which is how the defaults survive a
    // broken entry.
    if (r.floats("Offset=", v, 3)) *offset = D3DXVECTOR3(v[0], v[1], v[2]);
    if (r.floats("Direction=", v, 3)) {
        const D3DXVECTOR3 d(v[0], v[1], v[2]);
        // Just the direction counts, not its length: (0,0,2) is stored, and later saved, as
        // (0,0,1).
        D3DXVec3Normalize(direction, &d);
    }
    // The settings read from the file themselves, so they must not start at a position where the
    // entry has already gone wrong.
    if (!r.ok()) {
        char who[160];
        std::snprintf(who, sizeof who, "ACTION::%s \"%s\"", keyword, id.c_str());
        r.report(who, "the action stays silent");
        return FALSE;
    }
    settings->load(file, paths);
    return TRUE;
}

// Writes in the order in which load_sound_entry reads.
void save_sound_entry(FILE_DESC* file, const D3DXVECTOR3& offset, const D3DXVECTOR3& direction,
                      SOUND_MNGR::SND_3DSETTINGS* settings)
{
    file->write_string("Offset=", TRUE);
    file->write_float(offset.x);
    file->write_float(offset.y);
    file->write_float(offset.z);
    file->write_string("Direction=", TRUE);
    file->write_float(direction.x);
    file->write_float(direction.y);
    file->write_float(direction.z);
    settings->save(file);
}

// Changes the stored values themselves, so repeated calls add up and a later save writes the
// result. The direction takes no translation and is not normalised again: a matrix that scales by
// 2 doubles its length.
void transform_placement(const D3DXMATRIX* m, D3DXVECTOR3* offset, D3DXVECTOR3* direction)
{
    if (!m) return;
    const D3DXVECTOR3 o = *offset, d = *direction;
    D3DXVec3TransformCoord(offset, &o, m);
    D3DXVec3TransformNormal(direction, &d, m);
}

}  // namespace

// ---------------------------------------------------------------------------
AC_LOOPSOUND::ACTIVE_LIST* AC_LOOPSOUND::get_active_list()
{
    // Set up once, on the first call. The list doesn't own its entries, so removing an action from
    // it must not delete the action.
    static ACTIVE_LIST* list = [] {
        static ACTIVE_LIST active;
        active.set_owner(FALSE);
        return &active;
    }();
    return list;
}

// The list holds plain pointers, so the action has to leave it before its memory goes.
AC_LOOPSOUND::~AC_LOOPSOUND()
{
    stop_channel();
    leave_active_list();
}

void AC_LOOPSOUND::stop_channel()
{
    if (channel_ == 0) return;
    if (SOUND_MNGR* manager = SOUND_MNGR::get_instance()) manager->stop_channel(channel_);
    // 0 stands for no channel. Clearing it makes a second stop harmless and keeps a later update
    // or pause from using the old number.
    channel_ = 0;
}

void AC_LOOPSOUND::leave_active_list()
{
    if (!in_active_) return;
    get_active_list()->remove(this, FALSE);
    in_active_ = FALSE;
}

BOOL AC_LOOPSOUND::load(FILE_DESC* file, const char* id, PATH_INTERFACE* paths)
{
    AC_LOOP_BASE::load(file, id, paths);
    return load_sound_entry(file, paths, "AC_LOOPSOUND", id_, &offset_, &direction_, &settings_);
}

void AC_LOOPSOUND::save(FILE_DESC* file, int flags)
{
    write_entry_head(file, "AC_LOOPSOUND");
    save_sound_entry(file, offset_, direction_, &settings_);
}

void AC_LOOPSOUND::start()
{
    // The flag keeps a second start from entering the action twice. If adding fails, the flag
    // stays off and the sound still plays.
    if (!in_active_ && get_active_list()->add_last(this)) in_active_ = TRUE;
    const D3DXVECTOR3 p = world_point(offset_), d = world_normal(direction_), v = owner_velocity();
    // A restart would otherwise lose the number of the channel still playing, and nothing could
    // stop it.
    stop_channel();
    // paused_ is passed on, so a loop paused before its start begins paused.
    if (SOUND_MNGR::get_instance()) channel_ = settings_.play(&p, &d, &v, TRUE, paused_);
}

void AC_LOOPSOUND::update()
{
    SOUND_MNGR* manager = SOUND_MNGR::get_instance();
    if (!manager) return;
    const D3DXVECTOR3 p = world_point(offset_), d = world_normal(direction_), v = owner_velocity();
    manager->set_channel_3d_position(channel_, &p, &d, &v);
}

void AC_LOOPSOUND::stop()
{
    leave_active_list();
    stop_channel();
}

AC_LOOP_BASE* AC_LOOPSOUND::clone()
{
    AC_LOOPSOUND* copy = NEW AC_LOOPSOUND;
    if (!copy) return nullptr;
    copy->id_.set(&id_);
    // The channel and the list entry are not copied: two actions holding one channel would stop
    // and move each other's sound. The copy needs its own start.
    copy->settings_ = settings_;  // the sound belongs to the cache
    copy->offset_ = offset_;
    copy->direction_ = direction_;
    return copy;
}

void AC_LOOPSOUND::transform(const D3DXMATRIX* m) { transform_placement(m, &offset_, &direction_); }

void AC_LOOPSOUND::set_paused(BOOL paused)
{
    // BOOL is an int, so a caller may pass 2 for true; without this step it would count as a
    // change from TRUE.
    paused = paused ? TRUE : FALSE;
    if (paused == paused_) return;
    // Stored even with no channel, since start reads it later.
    paused_ = paused;
    if (channel_ == 0) return;
    if (SOUND_MNGR* manager = SOUND_MNGR::get_instance()) manager->pause_channel(channel_, paused);
}

void AC_LOOPSOUND::set_sound(const char* name, PATH_INTERFACE* paths)
{
    // The old sound ends here and the new one is not started; that takes another call of start.
    stop_channel();
    if (SOUND_MNGR::get_instance()) settings_.set_sound(name, paths);
}

// ---------------------------------------------------------------------------
BOOL AC_PLAYSOUND::load(FILE_DESC* file, const char* id, PATH_INTERFACE* paths)
{
    AC_LOOP_BASE::load(file, id, paths);
    return load_sound_entry(file, paths, "AC_PLAYSOUND", id_, &offset_, &direction_, &settings_);
}

void AC_PLAYSOUND::save(FILE_DESC* file, int flags)
{
    write_entry_head(file, "AC_PLAYSOUND");
    save_sound_entry(file, offset_, direction_, &settings_);
}

// The sound gets a velocity of zero whatever the owner does. The result is TRUE even without a
// sound manager, when nothing is played.
BOOL AC_PLAYSOUND::trigger()
{
    const D3DXVECTOR3 p = world_point(offset_), d = world_normal(direction_), still(0.0f, 0.0f, 0.0f);
    if (SOUND_MNGR::get_instance()) settings_.play(&p, &d, &still, FALSE, FALSE);
    return TRUE;
}

AC_LOOP_BASE* AC_PLAYSOUND::clone()
{
    AC_PLAYSOUND* copy = NEW AC_PLAYSOUND;
    if (!copy) return nullptr;
    copy->id_.set(&id_);
    copy->settings_ = settings_;  // the sound belongs to the cache
    copy->offset_ = offset_;
    copy->direction_ = direction_;
    return copy;
}

void AC_PLAYSOUND::transform(const D3DXMATRIX* m) { transform_placement(m, &offset_, &direction_); }

void AC_PLAYSOUND::set_paused(BOOL paused)
{
    // No state is kept, so each call with FALSE plays the sound again, not just a change from
    // paused to running.
    if (!paused) trigger();
}

void AC_PLAYSOUND::set_sound(const char* name, PATH_INTERFACE* paths)
{
    if (SOUND_MNGR::get_instance()) settings_.set_sound(name, paths);
}

}  // namespace ACTION
