#pragma once
// The ground files of the demo data (OBJ_GROUND's quad grids, in the meshes
// folder): each level lays out which terrain of its area every corner of the
// grid shows, and the quads take the atlas tile that joins their corners'
// terrains (pictures.h: the ground atlases). Each file is read back through the
// engine's ground-file reader and compared field by field, and the tree expects
// its atlas.
#include <cstdint>
#include <functional>
#include <vector>

#include "demo_tree.h"
#include "platform/d3dx_types.h"

namespace demo_grounds {

// The terrains of an area: its base and the two that meet the base.
enum TERRAIN : uint8_t { BASE = 0, SECOND = 1, THIRD = 2 };

// The terrain of every corner of a grid of columns x rows quads of quad_size,
// centred on the world origin as the ground object lies: corner (c, r) at
// x = (c - columns / 2) x size, z = (rows / 2 - r) x size (row 0 at +z).
class GROUND_PLAN {
public:
    GROUND_PLAN(int columns, int rows, float quad_size);

    float corner_x(int c) const { return (float(c) - float(columns_) * 0.5f) * size_; }
    float corner_z(int r) const { return (float(rows_) * 0.5f - float(r)) * size_; }
    TERRAIN get(int c, int r) const { return TERRAIN(corners_[size_t(r) * size_t(columns_ + 1) + size_t(c)]); }
    void set(int c, int r, TERRAIN t) { corners_[size_t(r) * size_t(columns_ + 1) + size_t(c)] = t; }
    // Every corner from its world position.
    void paint(const std::function<TERRAIN(float x, float z)>& terrain_at);
    // No quad may show three terrains: a second-terrain corner that shares a
    // quad with a third-terrain corner becomes base.
    void separate_terrains();

    int get_columns() const { return columns_; }
    int get_rows() const { return rows_; }
    float get_quad_size() const { return size_; }

private:
    int columns_, rows_;
    float size_;
    std::vector<uint8_t> corners_;
};

// Writes the ground file `name` of the meshes folder over the atlas `atlas`
// (a texture of the tree) in blocks of block_size x block_size quads.
void write_ground(DEMO_TREE* tree, const char* name, const char* atlas, GROUND_PLAN plan, int block_size);

}  // namespace demo_grounds
