#pragma once
// A named placement without geometry: spawn points, event points and enemy
// start points of the level files. The game reads a marker's world matrix
// (found by id in its collection) to place things there; the landscape derives
// its own markers from this class and overrides update.
//
// Descriptor block after the header: the local matrix as four rows, each the
// label "Matrix=" and four numbers. A row that is missing or holds a word
// where a number stands ends the reading with one log line naming the marker,
// the row and the byte position; the rows not read keep their values.
#include "graphics/obj3d_base.h"

class MARKER : public OBJ3D_BASE {
public:
    MARKER();
    // Derived markers' destructors end with this one.
    ~MARKER() override;

    void load(FILE_DESC* file, const char* id, PATH_INTERFACE* paths) override;
    void save(FILE_DESC* file, int flags) override;
    void reset() override {}
    void render() override {}
    // world := local x parent, or local without a parent.
    void update(const D3DXMATRIX* parent_world) override;
    // The same placement as update, never a derived marker's own update.
    void update_matrix(const D3DXMATRIX* parent_world) override;
    void stop() override {}
    D3DXMATRIX* get_world_matrix() override { return &world_; }
    D3DXMATRIX* get_local_matrix() override { return &local_; }
    // A new marker with the id and both matrices; flags as constructed.
    OBJ3D_BASE* clone() override;
    void transform(const D3DXMATRIX* m) override;
    int get_type() override { return TYPE_MARKER; }

protected:
    void place(const D3DXMATRIX* parent_world);

    D3DXMATRIX world_;
    D3DXMATRIX local_;
};
