#pragma once
// Flat shadows: each shadow-casting object is drawn once more for every light
// that reaches it, squashed onto the level's ground plane and filled with one
// translucent colour (MESH_BASE::render_plain). The manager keeps the lights of
// these shadows, which the level's flat-shadow-caster actions register while
// they run and move with their owners, and the level's shadow colour.
// The list never owns its lights. Main thread only.
#include "foundation/list2d.h"
#include "graphics/index_buffer.h"
#include "platform/d3dx_types.h"

class FLAT_SHADOW_MANAGER {
public:
    // A shadow light: a world point with a radius of influence.
    struct LIGHT_INFO {
        // Inclusive: a point exactly `radius` away is reached.
        BOOL reaches(const D3DXVECTOR3* p) const;
        // The matrix that draws an object placed by `world` flattened onto
        // plane: world, then the projection from the light (for a parallel
        // light from a point far beyond it on the line from the object, so the
        // shadow keeps the object's size).
        D3DXMATRIX* get_shadow_matrix(D3DXMATRIX* out, const D3DXPLANE* plane, const D3DXMATRIX* world) const;
        LIST2D_LINK<LIGHT_INFO*>* get_link(int) { return &link; }

        LIST2D_LINK<LIGHT_INFO*> link;
        D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};  // world space
        float radius = 20.0f;
        BOOL parallel = TRUE;
    };

    static FLAT_SHADOW_MANAGER* get_instance();

    FLAT_SHADOW_MANAGER();
    FLAT_SHADOW_MANAGER(const FLAT_SHADOW_MANAGER&) = delete;
    FLAT_SHADOW_MANAGER& operator=(const FLAT_SHADOW_MANAGER&) = delete;
    virtual ~FLAT_SHADOW_MANAGER();

    // At the end of the list; FALSE for null or a light already in it.
    BOOL add_light(LIGHT_INFO* light);
    // Unlinks without deleting; FALSE for null or a light not in the list.
    BOOL remove_light(LIGHT_INFO* light);
    // When a level ends: the lights are forgotten, not deleted.
    void clear_lights();
    BOOL has_light(const LIGHT_INFO* light) const;

    void set_shadow_color(D3DCOLOR colour) { colour_ = colour; }
    D3DCOLOR get_shadow_color() const { return colour_; }
    const LIST2D<LIGHT_INFO*>* get_lights() const { return &lights_; }
    // At shutdown, before the device goes.
    void release_index_buffer() { indices_.release(); }

private:
    LIST2D<LIGHT_INFO*> lights_;  // in the order of registration
    INDEXBUFFER_STATIC indices_;
    D3DCOLOR colour_ = 0;
};
