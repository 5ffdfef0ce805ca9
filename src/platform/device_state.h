#pragma once
// The state table every device keeps: render states, texture stage states,
// transforms, material, lights and clip planes, set to the classic defaults at
// creation and by every reset. Reading a state answers from here, never from the
// graphics library. Owned by one device; used on the device's thread only.
#include <map>

#include "platform/device.h"

namespace platform {

constexpr DWORD MAX_CLIP_PLANES = 6;
constexpr DWORD MAX_ACTIVE_LIGHTS = 8;
constexpr DWORD MAX_WORLD_MATRICES = 256;

struct DEVICE_STATE {
    struct LIGHT_SLOT {
        DEVICE_LIGHT light;
        BOOL enabled = FALSE;
        int order = 0;  // when it was enabled: the earliest enabled lights keep the hardware slots
    };

    DWORD render[RENDER_STATE_COUNT];
    DWORD stage[MAX_TEXTURE_STAGES][TEXTURE_STAGE_STATE_COUNT];
    D3DXMATRIX view;
    D3DXMATRIX projection;
    D3DXMATRIX texture[MAX_TEXTURE_STAGES];
    D3DXMATRIX world[MAX_WORLD_MATRICES];
    DEVICE_MATERIAL material;
    std::map<DWORD, LIGHT_SLOT> lights;
    int enable_counter = 0;
    float clip_planes[MAX_CLIP_PLANES][4];

    // Defaults; `has_depth` decides RS_ZENABLE as the classic device did (on
    // exactly when an automatic depth buffer was asked for).
    void set_defaults(bool has_depth);

    // Validating setters and getters shared by the devices: ERR_INVALIDCALL for
    // a state number, stage or index out of range.
    HRESULT set_render_state(DWORD state, DWORD value);
    HRESULT get_render_state(DWORD state, DWORD* out) const;
    HRESULT set_stage_state(DWORD stage, DWORD state, DWORD value);
    HRESULT get_stage_state(DWORD stage, DWORD state, DWORD* out) const;
    // Null when `type` names no transform slot.
    D3DXMATRIX* transform_slot(DWORD type);
    const D3DXMATRIX* transform_slot(DWORD type) const;
    HRESULT get_light(DWORD index, DEVICE_LIGHT* out) const;
    // A light enabled without being set first gets the default white light
    // shining along +z. More than MAX_ACTIVE_LIGHTS at once is refused.
    HRESULT light_enable(DWORD index, BOOL on);
    HRESULT get_light_enable(DWORD index, BOOL* out) const;
    int active_light_count() const;

    static D3DXMATRIX identity();
    static DEVICE_LIGHT default_light();
    static DEVICE_MATERIAL default_material();
};

// The classic device lights nothing beyond a light's range; OpenGL has no range.
// A device without one fits the range into the attenuation: the light's own
// terms, with the quadratic one raised just enough that at its range the light
// is down to RANGE_EDGE_FRACTION of its strength at the light:
//   quadratic := max(own quadratic, (constant / fraction - constant - linear * range) / range^2)
// Terms that fall faster already keep theirs. All-zero terms count as the
// constant 1; a light without a positive constant or a positive finite range
// keeps its terms.
constexpr float RANGE_EDGE_FRACTION = 1.0f / 8.0f;
struct ATTENUATION {
    float constant, linear, quadratic;
};
ATTENUATION attenuation_within_range(const DEVICE_LIGHT& light);

// Primitives to vertices: how many vertices `count` primitives of `type` take.
UINT primitive_vertex_count(PRIMITIVE_TYPE type, UINT count);

}  // namespace platform
