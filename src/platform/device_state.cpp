/*
 * Keeps the drawing state of a device as plain values in memory: render and stage states,
 * transforms, material, lights and clip planes. set_defaults puts the tables into their starting
 * state, and the setters and getters then check the index and copy one value, without judging
 * whether the value makes sense. Lights live in a map by index and come into being on demand, with
 * a counter that records the order of enabling. The free functions work out vertex counts, stencil
 * bits and light attenuation from their arguments alone.
 */
#include "platform/device_state.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace platform {

UINT format_stencil_bits(FORMAT f)
{
    switch (f) {
    case FMT_D24S8:
    case FMT_D15S1:
        return 8;
    case FMT_D24X4S4:
        return 4;
    default:
        return 0;
    }
}


// Strips and fans share vertices between neighbours: 10 triangles take 30 vertices as a list but
// 12 as a strip. A count of 0 gives 0 there, not the 1 or 2 extra vertices. A type outside the
// enumeration also gives 0.
UINT primitive_vertex_count(PRIMITIVE_TYPE type, UINT count)
{
    switch (type) {
    case PT_POINTLIST: return count;
    case PT_LINELIST: return count * 2;
    case PT_LINESTRIP: return count ? count + 1 : 0;
    case PT_TRIANGLELIST: return count * 3;
    case PT_TRIANGLESTRIP:
    case PT_TRIANGLEFAN: return count ? count + 2 : 0;
    }
    return 0;
}

D3DXMATRIX DEVICE_STATE::identity()
{
    D3DXMATRIX m;
    std::memset(&m, 0, sizeof m);
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

// The light that light_enable stores for an index nobody has set: white, shining along +z, with
// its other fields zero.
DEVICE_LIGHT DEVICE_STATE::default_light()
{
    DEVICE_LIGHT l;
    std::memset(&l, 0, sizeof l);
    l.type = LIGHT_DIRECTIONAL;
    l.diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
    l.direction = {0.0f, 0.0f, 1.0f};
    return l;
}

DEVICE_MATERIAL DEVICE_STATE::default_material()
{
    DEVICE_MATERIAL m;
    std::memset(&m, 0, sizeof m);
    m.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    return m;
}

void DEVICE_STATE::set_defaults(bool has_depth)
{
    // Zero is the default of the states not named below, so a state with another default needs its
    // own line here.
    std::memset(render, 0, sizeof render);
    render[RS_ZENABLE] = has_depth ? ZB_TRUE : ZB_FALSE;
    render[RS_FILLMODE] = FILL_SOLID;
    render[RS_SHADEMODE] = SHADE_GOURAUD;
    render[RS_ZWRITEENABLE] = TRUE;
    render[RS_LASTPIXEL] = TRUE;
    render[RS_SRCBLEND] = BLEND_ONE;
    render[RS_DESTBLEND] = BLEND_ZERO;
    render[RS_CULLMODE] = CULL_CCW;
    render[RS_ZFUNC] = CMP_LESSEQUAL;
    render[RS_ALPHAFUNC] = CMP_ALWAYS;
    // The table holds DWORDs, so float values go through float_state; a plain 1.0f would be
    // converted to the integer 1.
    render[RS_FOGEND] = float_state(1.0f);
    render[RS_FOGDENSITY] = float_state(1.0f);
    render[RS_STENCILFAIL] = STENCILOP_KEEP;
    render[RS_STENCILZFAIL] = STENCILOP_KEEP;
    render[RS_STENCILPASS] = STENCILOP_KEEP;
    render[RS_STENCILFUNC] = CMP_ALWAYS;
    render[RS_STENCILMASK] = 0xFFFFFFFFu;
    render[RS_STENCILWRITEMASK] = 0xFFFFFFFFu;
    render[RS_TEXTUREFACTOR] = 0xFFFFFFFFu;
    render[RS_CLIPPING] = TRUE;
    render[RS_LIGHTING] = TRUE;
    render[RS_COLORVERTEX] = TRUE;
    render[RS_LOCALVIEWER] = TRUE;
    render[RS_DIFFUSEMATERIALSOURCE] = MCS_COLOR1;
    render[RS_SPECULARMATERIALSOURCE] = MCS_COLOR2;
    render[RS_POINTSIZE] = float_state(1.0f);
    render[RS_POINTSIZE_MIN] = float_state(0.0f);
    render[RS_POINTSIZE_MAX] = float_state(64.0f);
    render[RS_POINTSCALE_A] = float_state(1.0f);
    render[RS_PATCHSEGMENTS] = float_state(1.0f);
    render[RS_MULTISAMPLEANTIALIAS] = TRUE;
    render[RS_MULTISAMPLEMASK] = 0xFFFFFFFFu;
    render[RS_COLORWRITEENABLE] = COLORWRITE_RED | COLORWRITE_GREEN | COLORWRITE_BLUE | COLORWRITE_ALPHA;
    render[RS_BLENDOP] = BLENDOP_ADD;

    std::memset(stage, 0, sizeof stage);
    for (DWORD s = 0; s < MAX_TEXTURE_STAGES; ++s) {
        DWORD* t = stage[s];
        // Stage 0 multiplies the texture with the current colour and takes alpha from the texture;
        // the later stages start disabled. Each stage reads the texture coordinate set of its own
        // number.
        t[TSS_COLOROP] = s == 0 ? TOP_MODULATE : TOP_DISABLE;
        t[TSS_COLORARG1] = TA_TEXTURE;
        t[TSS_COLORARG2] = TA_CURRENT;
        t[TSS_ALPHAOP] = s == 0 ? TOP_SELECTARG1 : TOP_DISABLE;
        t[TSS_ALPHAARG1] = TA_TEXTURE;
        t[TSS_ALPHAARG2] = TA_CURRENT;
        t[TSS_TEXCOORDINDEX] = s;
        t[TSS_ADDRESSU] = TADDRESS_WRAP;
        t[TSS_ADDRESSV] = TADDRESS_WRAP;
        t[TSS_ADDRESSW] = TADDRESS_WRAP;
        t[TSS_MAGFILTER] = TEXF_POINT;
        t[TSS_MINFILTER] = TEXF_POINT;
        t[TSS_MIPFILTER] = TEXF_NONE;
        t[TSS_MAXANISOTROPY] = 1;
        t[TSS_TEXTURETRANSFORMFLAGS] = TTFF_DISABLE;
        t[TSS_COLORARG0] = TA_CURRENT;
        t[TSS_ALPHAARG0] = TA_CURRENT;
        t[TSS_RESULTARG] = TA_CURRENT;
    }

    view = projection = identity();
    for (auto& m : texture) m = identity();
    for (auto& m : world) m = identity();
    material = default_material();
    lights.clear();
    // Can restart at 0 because the map was just emptied, so no slot holds an older order number.
    enable_counter = 0;
    std::memset(clip_planes, 0, sizeof clip_planes);
}

HRESULT DEVICE_STATE::set_render_state(DWORD state, DWORD value)
{
    if (state >= RENDER_STATE_COUNT) return ERR_INVALIDCALL;
    render[state] = value;
    return S_OK;
}

HRESULT DEVICE_STATE::get_render_state(DWORD state, DWORD* out) const
{
    if (state >= RENDER_STATE_COUNT || !out) return ERR_INVALIDCALL;
    *out = render[state];
    return S_OK;
}

HRESULT DEVICE_STATE::set_stage_state(DWORD s, DWORD state, DWORD value)
{
    if (s >= MAX_TEXTURE_STAGES || state >= TEXTURE_STAGE_STATE_COUNT) return ERR_INVALIDCALL;
    stage[s][state] = value;
    return S_OK;
}

HRESULT DEVICE_STATE::get_stage_state(DWORD s, DWORD state, DWORD* out) const
{
    if (s >= MAX_TEXTURE_STAGES || state >= TEXTURE_STAGE_STATE_COUNT || !out) return ERR_INVALIDCALL;
    *out = stage[s][state];
    return S_OK;
}

D3DXMATRIX* DEVICE_STATE::transform_slot(DWORD type)
{
    // The cast to const picks the overload below; without it this method would call itself
    // endlessly. Casting const away again is allowed because this object isn't const.
    return const_cast<D3DXMATRIX*>(static_cast<const DEVICE_STATE*>(this)->transform_slot(type));
}

// Maps a transform number to its matrix: TS_WORLD + 3 gives world[3]. Numbers outside the four
// ranges give null, which the caller must check for.
const D3DXMATRIX* DEVICE_STATE::transform_slot(DWORD type) const
{
    if (type == TS_VIEW) return &view;
    if (type == TS_PROJECTION) return &projection;
    if (type >= TS_TEXTURE0 && type < TS_TEXTURE0 + MAX_TEXTURE_STAGES) return &texture[type - TS_TEXTURE0];
    if (type >= TS_WORLD && type < TS_WORLD + MAX_WORLD_MATRICES) return &world[type - TS_WORLD];
    return nullptr;
}

HRESULT DEVICE_STATE::get_light(DWORD index, DEVICE_LIGHT* out) const
{
    auto it = lights.find(index);
    if (it == lights.end() || !out) return ERR_INVALIDCALL;
    *out = it->second.light;
    return S_OK;
}

int DEVICE_STATE::active_light_count() const
{
    int n = 0;
    for (const auto& [index, slot] : lights) n += slot.enabled ? 1 : 0;
    return n;
}

// Switches a light on or off, creating it if needed, even when the call is to switch it off. A
// light refused for the limit stays in the map, disabled, so get_light then finds it.
HRESULT DEVICE_STATE::light_enable(DWORD index, BOOL on)
{
    auto it = lights.find(index);
    if (it == lights.end()) {
        it = lights.emplace(index, LIGHT_SLOT{default_light(), FALSE, 0}).first;
    }
    LIGHT_SLOT& slot = it->second;
    // Just a change from off to on is counted against the limit and numbered. Enabling light 5,
    // then light 2, gives them orders 1 and 2; enabling 5 again changes nothing, but off and on
    // again gives it 3.
    if (on && !slot.enabled) {
        if (active_light_count() >= static_cast<int>(MAX_ACTIVE_LIGHTS)) return ERR_INVALIDCALL;
        slot.order = ++enable_counter;
    }
    // Other nonzero values become TRUE, so get_light_enable returns TRUE or FALSE.
    slot.enabled = on ? TRUE : FALSE;
    return S_OK;
}

HRESULT DEVICE_STATE::get_light_enable(DWORD index, BOOL* out) const
{
    auto it = lights.find(index);
    if (it == lights.end() || !out) return ERR_INVALIDCALL;
    *out = it->second.enabled;
    return S_OK;
}

// Raises the quadratic factor so that at the light's range the brightness, 1 / (c + l * r + q * r
// * r), is at most RANGE_EDGE_FRACTION of its value at distance 0. It never lowers a factor, so a
// light that already fades fast enough keeps its own.
ATTENUATION attenuation_within_range(const DEVICE_LIGHT& light)
{
    // With three zeros the divisor would be 0 at every distance; a constant of 1 gives a light
    // that doesn't fade.
    const bool none = light.attenuation0 == 0.0f && light.attenuation1 == 0.0f && light.attenuation2 == 0.0f;
    ATTENUATION a{none ? 1.0f : light.attenuation0, light.attenuation1, light.attenuation2};
    const double range = light.range;
    // Written as negated comparisons so that NaN fails them too. An infinite range is also left
    // alone, as it has no edge to fade at.
    if (!(a.constant > 0.0f) || !(range > 0.0 && range <= FLT_MAX) || !std::isfinite(a.linear) ||
        !std::isfinite(a.quadratic)) {
        return a;
    }
    const double c = a.constant;
    // Solves c + l * r + q * r * r = c / RANGE_EDGE_FRACTION for q. Were the fraction 0.01, c = 1,
    // l = 0 and r = 10 would need (100 - 1) / 100 = 0.99. Doubles are used because the square of a
    // large range overflows a float.
    const double needed = (c / RANGE_EDGE_FRACTION - c - a.linear * range) / (range * range);
    // A tiny range can need more than a float holds, so the value is capped before the conversion.
    if (needed > a.quadratic) a.quadratic = static_cast<float>(std::min(needed, static_cast<double>(FLT_MAX)));
    return a;
}

}  // namespace platform
