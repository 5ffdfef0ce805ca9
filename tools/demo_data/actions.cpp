/*
 * Builds effect actions with their values set in code: each public function allocates one action
 * with new, copies the id into it, fills in its values and returns it as the shared base
 * AC_LOOP_BASE. No pointer is kept here, so the action is the caller's from then on. The position
 * goes in last as a translation through transform(), except for the particle plume, whose emitter
 * and box take their coordinates directly. The two sound functions share one template, and the two
 * animated lights share the conversion of their colour steps.
 */
#include "actions.h"

#include "effects/effect_actions.h"
#include "effects/lens_flare.h"
#include "effects/light_actions.h"
#include "effects/particle_action.h"
#include "effects/sound_actions.h"
#include "foundation/container.h"
#include "platform/d3dx_math.h"

namespace demo_actions {

namespace {

D3DXMATRIX moved_to(const D3DXVECTOR3& at)
{
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, at.x, at.y, at.z);
    return m;
}

// Colours are narrowed from int to BYTE, so components have to lie in 0..255: 300 would wrap to
// 44. An empty list is passed on with a count of 0.
void set_steps(COLOR_INTERPOLATOR* colors, const std::vector<LIGHT_STEP>& steps)
{
    std::vector<COLOR_INTERPOLATOR::STEP> list;
    for (const LIGHT_STEP& s : steps) {
        COLOR_INTERPOLATOR::STEP step;
        step.red = BYTE(s.r);
        step.green = BYTE(s.g);
        step.blue = BYTE(s.b);
        step.value = s.range;
        step.duration = s.seconds;
        list.push_back(step);
    }
    colors->set_steps(list.data(), int(list.size()));
}

// A sound action of either kind (looping or played once) at `at`.
template <class SOUND>
ACTION::AC_LOOP_BASE* sound_action(const char* id, const char* sound, const D3DXVECTOR3& at, float min_distance,
                                   float max_distance, PATH_INTERFACE* paths)
{
    // SOUND has to derive from AC_LOOP_BASE for the return to convert, and needs the same
    // set_sound() and get_settings() members as the two classes used below.
    auto* a = new SOUND;
    a->get_id()->copy(id);
    a->set_sound(sound, paths);
    a->get_settings()->min_distance = min_distance;
    a->get_settings()->max_distance = max_distance;
    const D3DXMATRIX m = moved_to(at);
    a->transform(&m);
    return a;
}

}  // namespace

ACTION::AC_LOOP_BASE* loop_sound(const char* id, const char* sound, const D3DXVECTOR3& at, float min_distance,
                                 float max_distance, PATH_INTERFACE* paths)
{
    return sound_action<ACTION::AC_LOOPSOUND>(id, sound, at, min_distance, max_distance, paths);
}

ACTION::AC_LOOP_BASE* play_sound(const char* id, const char* sound, const D3DXVECTOR3& at, float min_distance,
                                 float max_distance, PATH_INTERFACE* paths)
{
    return sound_action<ACTION::AC_PLAYSOUND>(id, sound, at, min_distance, max_distance, paths);
}

ACTION::AC_LOOP_BASE* point_light(const char* id, const D3DXVECTOR3& at, const std::vector<LIGHT_STEP>& steps)
{
    auto* a = new ACTION::AC_ANIMATED_POINTLIGHT;
    a->get_id()->copy(id);
    set_steps(a->get_colors(), steps);
    const D3DXMATRIX m = moved_to(at);
    a->transform(&m);
    return a;
}

ACTION::AC_LOOP_BASE* spot_light(const char* id, const D3DXVECTOR3& at, const D3DXVECTOR3& direction, float inner,
                                 float outer, const std::vector<LIGHT_STEP>& steps)
{
    auto* a = new ACTION::AC_ANIMATED_SPOTLIGHT;
    a->get_id()->copy(id);
    set_steps(a->get_colors(), steps);
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f}, black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    D3DXVECTOR3 d;
    D3DXVec3Normalize(&d, &direction);
    const D3DXVECTOR3 origin(0.0f, 0.0f, 0.0f);
    // The light is set up at the origin because the matrix below carries the position. Without
    // steps the range is 10, which also avoids reading steps[0] of an empty list.
    a->get_light()->setup(white, black, black, &origin, 0.0f, 0.0f, steps.empty() ? 10.0f : steps[0].range, inner,
                          outer, &d.x);
    // The action keeps its own direction (along +z until moved): turn +z onto d.
    D3DXMATRIX turn, m;
    // Both formulas need the unit vector d. Direction (1, 0, 0) gives yaw 90 degrees and pitch 0,
    // turning +z onto +x; straight down (0, -1, 0) gives yaw 0 and pitch +90, turning +z onto -y.
    const float yaw = std::atan2(d.x, d.z), pitch = -std::asin(d.y);
    D3DXMatrixRotationYawPitchRoll(&turn, yaw, pitch, 0.0f);
    const D3DXMATRIX move = moved_to(at);
    // Turn first, then move: D3DX applies the left matrix first. Swapped, the rotation would also
    // swing the position around the origin.
    D3DXMatrixMultiply(&m, &turn, &move);
    a->transform(&m);
    return a;
}

ACTION::AC_LOOP_BASE* particles(const char* id, const PLUME& p, PATH_INTERFACE* paths)
{
    auto* a = new ACTION::AC_LOOPPARTICLES;
    a->get_id()->copy(id);
    a->init_default(p.texture, FALSE, paths);
    PS2::PEMITTER_CONE_LOOP* emitter = a->get_cone_emitter();
    PS2::EMITTER_DESC* e = emitter->get_emitter_desc();
    e->origin = e->world_origin = p.at;
    const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    e->set_direction(&up);
    e->set_angle(p.cone);
    e->extent1 = e->extent2 = p.spread;
    // Speeds spread 30 percent to either side: the default 1.6 gives 1.12 to 2.08.
    emitter->set_speed(p.speed * 0.7f, p.speed * 1.3f);
    emitter->set_rate(p.rate);
    PS2::PDESC_BASE* d = emitter->get_desc();
    if (d) {
        d->set_xy_length(p.size, p.size);
        d->set_growfactor(p.grow);
        d->set_lifetime(p.seconds);
        d->set_start_rgba(BYTE(p.rgba[0]), BYTE(p.rgba[1]), BYTE(p.rgba[2]), BYTE(p.rgba[3]));
        d->set_damp(35.0f);
        const D3DXVECTOR3 lift(0.0f, p.lift, 0.0f);
        d->set_gravity(&lift);
        d->set_alpha_fade(TRUE);
        d->set_sorted(TRUE);
        // Only additive plumes change the destination blend; with ONE the background stays at full
        // strength and the particles add to it.
        if (p.additive) d->get_renderstates()->dest_blend = platform::BLEND_ONE;
    }
    COLL::BBOX* box = a->get_box();
    const D3DXVECTOR3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    // The box is not shifted by p.at, so a plume that starts elsewhere needs a box_centre to
    // match. Its axes are those of the owner's space.
    box->set(&p.box_centre, &x, &y, &z, p.box_extent.x, p.box_extent.y, p.box_extent.z);
    FLEX_TIME_IP<1>* steps = a->get_rate_steps();
    // Two steps make the rate swing around p.rate: at 12 a second it is 10.8 for 1.3 seconds, then
    // 13.2 for 1.7. If the steps can't be made, the values are left alone.
    if (steps->set_step_count(2)) {
        steps->get_step(0)->duration = 1.3f;
        steps->get_step(0)->value[0] = p.rate * 0.9f;
        steps->get_step(1)->duration = 1.7f;
        steps->get_step(1)->value[0] = p.rate * 1.1f;
    }
    return a;
}

ACTION::AC_LOOP_BASE* lens_flare(const char* id, const D3DXVECTOR3& at, float angle, PATH_INTERFACE* paths)
{
    auto* a = new ACTION::AC_LENSFLARE;
    a->get_id()->copy(id);
    OTHER_FX::LENSFLARE* flare = a->get_flare();
    flare->init_default("LensFlare.tga", paths);
    // Glow, halo, ring and spot side by side on one sheet.
    struct ELEMENT {
        float distance, size;
        int sub;
    };
    const ELEMENT elements[] = {{0.0f, 0.1f, 3}, {0.8f, 0.16f, 2}, {0.6f, 0.08f, 3}, {1.0f, 0.22f, 1},
                                {1.5f, 0.12f, 2}, {2.2f, 0.6f, 0}};
    CONTAINER<OTHER_FX::LENSFLARE::LENSINFO*, 8, 8> list;
    // The infos are made with new and not deleted here; the list is marked as their owner before
    // the first is added.
    list.set_owner(TRUE);
    for (const ELEMENT& el : elements) {
        auto* info = new OTHER_FX::LENSFLARE::LENSINFO;
        info->distance = el.distance;
        info->size = el.size;
        info->sub_texture = el.sub;
        list.add(info);
    }
    flare->set_max_angle(angle);
    flare->set_flares(&list);
    // Four cells, each a quarter of the width and the full height, fill the sheet (4 * 0.25 = 1),
    // so the sub values in the table have to stay within 0..3.
    flare->set_sheet(0.0f, 0.0f, 0.25f, 1.0f, 4);
    flare->set_light_position(&at);
    const D3DXMATRIX m = moved_to(at);
    a->transform(&m);
    return a;
}

ACTION::AC_LOOP_BASE* shadow_light(const char* id, const D3DXVECTOR3& at, float radius)
{
    auto* a = new ACTION::AC_SHADOW_CASTER;
    a->get_id()->copy(id);
    a->get_light()->range = radius;
    const D3DXMATRIX m = moved_to(at);
    a->transform(&m);
    return a;
}

}  // namespace demo_actions
