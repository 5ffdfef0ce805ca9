#pragma once
// A stand-in of a tile's path object until the landscape gets its own files:
// never drawn and never moved; script events borrow its interpolator as a
// camera path. It leaves the landscape's spline list when it is deleted.
#include "graphics/obj_simple.h"
#include "world/world_stand_ins.h"

class LANDSCAPE::SPLINE_DUMMY : public OBJ_SIMPLE {
public:
    SPLINE_DUMMY() = default;
    ~SPLINE_DUMMY() override;
    void reset() override {}
    void update(const D3DXMATRIX* parent_world) override {}
    LIST2D_LINK<SPLINE_DUMMY*>* get_link(int) { return &link_; }

private:
    LIST2D_LINK<SPLINE_DUMMY*> link_;
};
