#pragma once
// The level's flat-shadow light: an action of the level's own scene (only its
// frontline collections can make it, as "AC_SHADOW_CASTER") that places a
// light of the flat-shadow manager relative to its owner. Landscape objects
// and actors in its sphere cast their flat shadows from it.
//
// Entry after "Action=" and "ID=":  Data= x y z  radius  Yes|No
// The position is in the owner's space; Yes makes the light parallel (the
// shadow keeps the object's size). It is registered from start to stop, is
// never copied with its owner, and saves nothing. Main thread, except load.
#include "effects/action.h"
#include "foundation/list2d.h"
#include "graphics/flat_shadow.h"
#include "world/level.h"

class LEVEL::AC_FLAT_SHADOW_CASTER : public ACTION::AC_LOOP_BASE {
public:
    AC_FLAT_SHADOW_CASTER() = default;
    // Leaves the level's caster list and the shadow manager's lights.
    ~AC_FLAT_SHADOW_CASTER() override;

    BOOL load(FILE_DESC* file, const char* id, PATH_INTERFACE* paths) override;
    void save(FILE_DESC* file, int flags) override {}
    void start() override;
    // The light to the owner's place of the local position.
    void update() override;
    void stop() override;
    AC_LOOP_BASE* clone() override { return nullptr; }
    void transform(const D3DXMATRIX* m) override;
    int get_type() override { return ACTION::TYPE_SHADOW_CASTER; }
    LIST2D_LINK<AC_FLAT_SHADOW_CASTER*>* get_link(int) { return &link; }

    // Puts it at the end of list (the level's casters), which it leaves when
    // deleted.
    void enter(LIST2D<AC_FLAT_SHADOW_CASTER*>* list);
    FLAT_SHADOW_MANAGER::LIGHT_INFO* get_light() { return &light_; }
    const D3DXVECTOR3& get_local_pos() const { return local_pos_; }

    LIST2D_LINK<AC_FLAT_SHADOW_CASTER*> link;

private:
    D3DXVECTOR3 local_pos_{0.0f, 0.0f, 0.0f};
    FLAT_SHADOW_MANAGER::LIGHT_INFO light_;
    LIST2D<AC_FLAT_SHADOW_CASTER*>* list_ = nullptr;
};

// a + (b - a) t.
D3DXVECTOR3* vec3_lerp(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b, float t);
