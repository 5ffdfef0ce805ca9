/*
 * Runs coloured lights that follow an action's owner. Each update takes the current colour and
 * range from the colour steps, turns the stored offset into a world position and hands both to
 * shine, which sets up the light and inserts it into the level grid. Because the grid forgets its
 * chains every frame, an action that skips its update gives no light in that frame. The offsets
 * and the spotlight's direction are kept apart from the light, whose own values become world
 * values.
 */
#include "effects/light_actions.h"

#include <cfloat>

#include "effects/level_lights.h"
#include "foundation/log_file.h"
#include "foundation/memory.h"
#include "platform/d3dx_math.h"

namespace ACTION {

namespace {

// The frame's colour and range into the light at p, applied once, and the light
// into the grid. A range the device refuses leaves the light as it was and out
// of the grid; FALSE then.
BOOL shine(LIGHTS::POINT* light, D3DCOLOR colour, float range, const D3DXVECTOR3& p, const char* keyword,
           const ID_STRING& id, BOOL* logged)
{
    // Written as a negated range test so that NaN is refused along with zero, negative and
    // infinite ranges.
    if (!(range > 0.0f && range <= FLT_MAX)) {
        if (!*logged) {
            log_printf("ACTION::%s \"%s\": its colour steps give the range %g; the light stays dark while they do",
                       keyword, id.c_str(), static_cast<double>(range));
            *logged = TRUE;
        }
        return FALSE;
    }
    // Each colour byte is scaled to 0..1 and the top byte is ignored: 0xFFFF8000 gives red 1,
    // green 0.502 and blue 0.
    const float r = static_cast<float>((colour >> 16) & 0xFF) / 255.0f;
    const float g = static_cast<float>((colour >> 8) & 0xFF) / 255.0f;
    const float b = static_cast<float>(colour & 0xFF) / 255.0f;
    light->set_diffuse(r, g, b, FALSE);
    light->set_specular(r, g, b, FALSE);
    light->set_range(range, FALSE);
    // Stays last, because its TRUE applies the values that were set with FALSE before it.
    light->set_position(&p, TRUE);
    LEVELLIGHTS::get_instance()->insert_light(light, &p);
    return TRUE;
}

}  // namespace

// ---------------------------------------------------------------------------
BOOL AC_ANIMATED_SPOTLIGHT::load(FILE_DESC* file, const char* id, PATH_INTERFACE* paths)
{
    AC_LOOP_BASE::load(file, id, paths);
    // A broken light block leaves the rest unread: white steps of range 10 then.
    const BOOL light_ok = light_.load(file, nullptr);
    // Kept aside because update overwrites the light's own values. Copied before the failure
    // check, so a broken block still leaves both members matching the light.
    offset_ = *light_.get_position();
    direction_ = *light_.get_direction();
    if (!light_ok) return FALSE;
    LIGHTS::DESC_READER r(file, nullptr);
    r.flag("KeepDirection=", &keep_direction_);
    if (!r.ok()) {
        r.report("ACTION::AC_ANIMATED_SPOTLIGHT", "the light turns with its owner and has no colour steps");
        return FALSE;
    }
    return colors_.load(file);
}

void AC_ANIMATED_SPOTLIGHT::save(FILE_DESC* file, int flags)
{
    write_entry_head(file, "AC_ANIMATED_SPOTLIGHT");
    // The light holds world values once it has run.
    const D3DXVECTOR3 world_position = *light_.get_position(), world_direction = *light_.get_direction();
    // The stored values go in just for the write and the world values come back after it; FALSE
    // keeps the swap from being applied. The order of the parts written must match load.
    light_.set_position(&offset_, FALSE);
    light_.set_direction(&direction_.x, FALSE);
    light_.save(file);
    light_.set_position(&world_position, FALSE);
    light_.set_direction(&world_direction.x, FALSE);
    file->write_string("KeepDirection=", TRUE);
    file->write_bool(keep_direction_);
    colors_.save(file);
}

void AC_ANIMATED_SPOTLIGHT::start() { colors_.reset(); }

void AC_ANIMATED_SPOTLIGHT::update()
{
    if (paused_) return;
    const D3DXVECTOR3 p = world_point(offset_);
    // A kept direction still follows a re-pivot of the owner (transform).
    const D3DXVECTOR3 d = keep_direction_ ? direction_ : world_normal(direction_);
    // Not applied yet; the set_position in shine does that together with colour and range.
    light_.set_direction(&d.x, FALSE);
    D3DCOLOR colour;
    float range;
    colors_.get(&colour, &range);
    shine(&light_, colour, range, p, "AC_ANIMATED_SPOTLIGHT", id_, &bad_range_logged_);
}

AC_LOOP_BASE* AC_ANIMATED_SPOTLIGHT::clone()
{
    AC_ANIMATED_SPOTLIGHT* copy = NEW AC_ANIMATED_SPOTLIGHT;
    if (copy) copy_to(copy);
    return copy;
}

// The flag for the logged range is not copied, so a copy with bad steps writes its own log line.
void AC_ANIMATED_SPOTLIGHT::copy_to(AC_ANIMATED_SPOTLIGHT* dst)
{
    if (!dst || dst == this) return;
    dst->id_.set(&id_);
    light_.copy_to(&dst->light_);
    // The game's creaters raise the priority of their lights; a copy keeps it.
    dst->light_.set_priority(light_.get_priority());
    dst->offset_ = offset_;
    dst->direction_ = direction_;
    dst->keep_direction_ = keep_direction_;
    colors_.copy_to(&dst->colors_);
}

// Changes the stored values for good, so repeated calls add up and save writes the result. The
// offset is moved as a point and the direction only turned or scaled: a shift by (0, 5, 0) takes
// the offset (0, 1, 0) to (0, 6, 0) and leaves the direction alone.
void AC_ANIMATED_SPOTLIGHT::transform(const D3DXMATRIX* m)
{
    if (!m) return;
    const D3DXVECTOR3 o = offset_, d = direction_;
    D3DXVec3TransformCoord(&offset_, &o, m);
    D3DXVec3TransformNormal(&direction_, &d, m);
}

// ---------------------------------------------------------------------------
BOOL AC_ANIMATED_POINTLIGHT::load(FILE_DESC* file, const char* id, PATH_INTERFACE* paths)
{
    AC_LOOP_BASE::load(file, id, paths);
    LIGHTS::DESC_READER r(file, nullptr);
    float v[3];
    // Assigned only after all three numbers were read, so a broken line leaves the offset as it
    // was.
    if (r.floats("Deltapos=", v, 3)) offset_ = D3DXVECTOR3(v[0], v[1], v[2]);
    if (!r.ok()) {
        r.report("ACTION::AC_ANIMATED_POINTLIGHT", "the light sits at its owner with no colour steps");
        return FALSE;
    }
    return colors_.load(file);
}

void AC_ANIMATED_POINTLIGHT::save(FILE_DESC* file, int flags)
{
    write_entry_head(file, "AC_ANIMATED_POINTLIGHT");
    file->write_string("Deltapos=", TRUE);
    file->write_float(offset_.x);
    file->write_float(offset_.y);
    file->write_float(offset_.z);
    colors_.save(file);
}

void AC_ANIMATED_POINTLIGHT::start() { colors_.reset(); }

void AC_ANIMATED_POINTLIGHT::update()
{
    // A triggered run goes on even while the action is paused; unpaused, the steps run without a
    // trigger.
    if (!paused_ || triggered_) update_light(&colors_);
}

// Rewinds the steps first, so a trigger during a run starts it over.
BOOL AC_ANIMATED_POINTLIGHT::trigger()
{
    start();
    triggered_ = TRUE;
    return TRUE;
}

void AC_ANIMATED_POINTLIGHT::update_light(COLOR_INTERPOLATOR* colors)
{
    D3DCOLOR colour;
    float range;
    // FALSE from the last step on: a triggered run ends there.
    if (!colors->get(&colour, &range) && triggered_) triggered_ = FALSE;
    shine(&light_, colour, range, world_point(offset_), "AC_ANIMATED_POINTLIGHT", id_, &bad_range_logged_);
}

AC_LOOP_BASE* AC_ANIMATED_POINTLIGHT::clone()
{
    AC_ANIMATED_POINTLIGHT* copy = NEW AC_ANIMATED_POINTLIGHT;
    if (copy) copy_to(copy);
    return copy;
}

// A triggered run is not handed over: the copy gets the steps but not the flag.
void AC_ANIMATED_POINTLIGHT::copy_to(AC_ANIMATED_POINTLIGHT* dst)
{
    if (!dst || dst == this) return;
    dst->id_.set(&id_);
    light_.copy_to(&dst->light_);
    dst->light_.set_priority(light_.get_priority());
    dst->offset_ = offset_;
    colors_.copy_to(&dst->colors_);
}

void AC_ANIMATED_POINTLIGHT::transform(const D3DXMATRIX* m)
{
    if (!m) return;
    const D3DXVECTOR3 o = offset_;
    D3DXVec3TransformCoord(&offset_, &o, m);
}

}  // namespace ACTION
