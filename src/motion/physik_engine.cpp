/*
 * Keeps gravity with its length and scales it by the frame time; a new gravity reaches the
 * per-frame value only at the next update.
 */
#include "motion/physik_engine.h"

#include "graphics/d3d_renderer.h"
#include "platform/d3dx_math.h"

PHYSIKENGINE* PHYSIKENGINE::get_instance()
{
    static PHYSIKENGINE instance;
    return &instance;
}

void PHYSIKENGINE::set_gravity(const D3DXVECTOR3* g)
{
    if (!g) return;
    gravity_ = *g;
    gravity_length_ = D3DXVec3Length(&gravity_);
}

void PHYSIKENGINE::update()
{
    gravity_per_frame_ = gravity_ * D3D_RENDERER::get_instance()->get_frametimer()->get_frame_time();
}
