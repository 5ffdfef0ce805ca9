#pragma once
// The stencil shadow manager: builds the shadow tables of meshes that cast
// stencil shadows (through their ".Shw" caches) and keeps the registry of
// shadow lights and shadow casters. The game switches it off at start-up, so in
// play the registrations are refused and the shadows shown are the flat ones;
// the tables and their caches are still made when shadow-casting objects load.
//
// A shadow light in a descriptor is one "Data=" line: the position, the range
// with four decimals and the flag as "Yes" or "No".
// Lists never own their elements. Tables are built on whichever thread loads.
#include "foundation/file_desc.h"
#include "foundation/list.h"
#include "foundation/path_interface.h"
#include "graphics/shadow_table.h"

class STENCIL_SHADOW_MANAGER {
public:
    struct REG_LIGHT {
        // The "Data=" line. FALSE when the file ends before its range (what is
        // missing keeps its value); the caller logs it.
        BOOL load(FILE_DESC* f);
        void save(FILE_DESC* f) const;

        D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
        float range = 20.0f;
        REG_LIGHT* next = nullptr;
        BOOL flag = FALSE;
    };

    // Embedded in the objects that cast stencil shadows.
    struct REG_OCCLUDER {
        virtual ~REG_OCCLUDER() = default;
        virtual void render_volume(const REG_LIGHT* light) = 0;

        REG_OCCLUDER* next = nullptr;
        void* owner = nullptr;
    };

    static STENCIL_SHADOW_MANAGER* get_instance();

    STENCIL_SHADOW_MANAGER();
    STENCIL_SHADOW_MANAGER(const STENCIL_SHADOW_MANAGER&) = delete;
    STENCIL_SHADOW_MANAGER& operator=(const STENCIL_SHADOW_MANAGER&) = delete;
    virtual ~STENCIL_SHADOW_MANAGER();

    void set_enabled(BOOL on) { enabled_ = on ? TRUE : FALSE; }
    BOOL is_enabled() const { return enabled_; }
    // While enabled, at the head of its list; one already there is not added
    // again. Null is refused.
    void register_light(REG_LIGHT* light);
    void register_occluder(REG_OCCLUDER* occluder);
    // Takes the light out of the list (nothing when it is not there), whether the
    // manager is on or off: whoever owns a registered light calls this before
    // the light goes, since nothing else empties the list.
    void unregister_light(REG_LIGHT* light);

    // The table of mesh `name` (cache in the data root, rebuilt when it does not
    // match), owned by the caller; *edge_count gets its edge count. Null (and
    // 0 edges) for a mesh without triangles or with broken indices (logged).
    // 32-byte mesh vertices, position first.
    SHADOW_TABLE* build_edges_32(const char* name, PATH_INTERFACE* paths, const void* vertices, int vertex_count,
                                 const WORD* indices, int index_count, int* edge_count);
    // The same for bare 12-byte positions (tweened levels).
    SHADOW_TABLE* build_edges_12(const char* name, PATH_INTERFACE* paths, const void* positions, int vertex_count,
                                 const WORD* indices, int index_count, int* edge_count);

    LIST<REG_LIGHT*>* get_lights() { return &lights_; }
    LIST<REG_OCCLUDER*>* get_occluders() { return &occluders_; }

private:
    SHADOW_TABLE* build_edges(const char* name, PATH_INTERFACE* paths, const SHADOW_SOURCE& src, int* edge_count);

    BOOL enabled_ = TRUE;
    BOOL occluders_accepted_ = TRUE;
    LIST<REG_LIGHT*> lights_;
    LIST<REG_OCCLUDER*> occluders_;
};
