#include "graphics/flat_shadow.h"

#include "graphics/d3d_renderer.h"

#include "platform/d3dx_math.h"

namespace {
// A parallel light is projected from this far beyond itself.
const float PARALLEL_DISTANCE = 1.0e7f;
}

BOOL FLAT_SHADOW_MANAGER::LIGHT_INFO::reaches(const D3DXVECTOR3* p) const
{
    const D3DXVECTOR3 d = *p - position;
    return d.x * d.x + d.y * d.y + d.z * d.z <= radius * radius;
}

D3DXMATRIX* FLAT_SHADOW_MANAGER::LIGHT_INFO::get_shadow_matrix(D3DXMATRIX* out, const D3DXPLANE* plane,
                                                              const D3DXMATRIX* world) const
{
    D3DXVECTOR3 from = position;
    if (parallel) {
        const D3DXVECTOR3 object(world->_41, world->_42, world->_43);
        const D3DXVECTOR3 towards = position - object;
        D3DXVECTOR3 v;
        D3DXVec3Normalize(&v, &towards);
        from = position + v * PARALLEL_DISTANCE;
    }
    const D3DXVECTOR4 light(from.x, from.y, from.z, 1.0f);
    D3DXMATRIX shadow;
    D3DXMatrixShadow(&shadow, &light, plane);
    D3DXMATRIX placed = *world;
    return D3DXMatrixMultiply(out, &placed, &shadow);
}

FLAT_SHADOW_MANAGER* FLAT_SHADOW_MANAGER::get_instance()
{
    static FLAT_SHADOW_MANAGER instance;
    return &instance;
}

FLAT_SHADOW_MANAGER::FLAT_SHADOW_MANAGER()
{
    lights_.set_owner(FALSE);
    // The index buffer leaves the renderer's listeners in the destructor: the
    // renderer is built first, so that it outlives this manager.
    D3D_RENDERER::get_instance();
}

FLAT_SHADOW_MANAGER::~FLAT_SHADOW_MANAGER()
{
    indices_.release();
    clear_lights();
}

BOOL FLAT_SHADOW_MANAGER::has_light(const LIGHT_INFO* light) const
{
    for (LIGHT_INFO* l = lights_.get_first(); l; l = lights_.get_next(l)) {
        if (l == light) {
            return TRUE;
        }
    }
    return FALSE;
}

BOOL FLAT_SHADOW_MANAGER::add_light(LIGHT_INFO* light)
{
    if (!light || has_light(light)) {
        return FALSE;
    }
    return lights_.add(light);
}

BOOL FLAT_SHADOW_MANAGER::remove_light(LIGHT_INFO* light)
{
    if (!light || !has_light(light)) {
        return FALSE;
    }
    return lights_.remove(light, FALSE);
}

void FLAT_SHADOW_MANAGER::clear_lights()
{
    // Unlinked one by one, so a light can be added again later.
    while (LIGHT_INFO* l = lights_.get_first()) {
        lights_.remove(l, FALSE);
    }
}
