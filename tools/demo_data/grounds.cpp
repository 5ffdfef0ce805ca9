/*
 * Turns terrains painted on the corners of a grid into a textured quad grid, saves it as a ground
 * file and reads it back. A plan starts as all base, is painted from world positions and goes by
 * value to write_ground. There the terrains are separated first, because the choice of an atlas
 * tile relies on a quad showing base and at most one other terrain. A fault in the grid is
 * reported to the tree and ends the write before the file is added.
 */
#include "grounds.h"

#include <memory>

#include "graphics/ground_file.h"
#include "pictures.h"

namespace demo_grounds {

GROUND_PLAN::GROUND_PLAN(int columns, int rows, float quad_size)
    : columns_(columns), rows_(rows), size_(quad_size), corners_(size_t(columns + 1) * size_t(rows + 1), BASE)
{
}

void GROUND_PLAN::paint(const std::function<TERRAIN(float x, float z)>& terrain_at)
{
    // Both loops include the upper bound, since a grid of n quads has n + 1 corners along that
    // side.
    for (int r = 0; r <= rows_; r++) {
        for (int c = 0; c <= columns_; c++) set(c, r, terrain_at(corner_x(c), corner_z(r)));
    }
}

void GROUND_PLAN::separate_terrains()
{
    // A corner belongs to as many as four quads, and one of them with a third-terrain corner is
    // enough to mark it. Third-terrain corners are never changed, so the order of the quads does
    // not affect the result.
    std::vector<uint8_t> near_third(corners_.size(), 0);
    for (int r = 0; r < rows_; r++) {
        for (int c = 0; c < columns_; c++) {
            const bool third = get(c, r) == THIRD || get(c + 1, r) == THIRD || get(c + 1, r + 1) == THIRD ||
                               get(c, r + 1) == THIRD;
            if (!third) continue;
            // k / 2 steps the row and k % 2 the column: k = 2 marks corner (c, r + 1).
            for (int k = 0; k < 4; k++) near_third[size_t(r + k / 2) * size_t(columns_ + 1) + size_t(c + k % 2)] = 1;
        }
    }
    for (size_t i = 0; i < corners_.size(); i++) {
        if (near_third[i] && corners_[i] == SECOND) corners_[i] = BASE;
    }
}

namespace {

// The texture coordinates of atlas tile `index`: its inner part, inside the
// margin that keeps filtering from reaching the neighbouring tile.
GROUND_QUAD tile_quad(int index)
{
    const float width = float(demo_pictures::GROUND_TILE_PIXELS * demo_pictures::GROUND_ATLAS_COLUMNS);
    const float height = float(demo_pictures::GROUND_TILE_PIXELS * demo_pictures::GROUND_ATLAS_ROWS);
    // Tiles are numbered row by row, so index GROUND_ATLAS_COLUMNS is the first tile of the second
    // row.
    const int column = index % demo_pictures::GROUND_ATLAS_COLUMNS, row = index / demo_pictures::GROUND_ATLAS_COLUMNS;
    const float margin = float(demo_pictures::GROUND_TILE_MARGIN);
    const float u0 = (column * demo_pictures::GROUND_TILE_PIXELS + margin) / width;
    const float u1 = ((column + 1) * demo_pictures::GROUND_TILE_PIXELS - margin) / width;
    const float v0 = (row * demo_pictures::GROUND_TILE_PIXELS + margin) / height;
    const float v1 = ((row + 1) * demo_pictures::GROUND_TILE_PIXELS - margin) / height;
    GROUND_QUAD q;
    const float uv[8] = {u0, v0, u1, v0, u1, v1, u0, v1};  // A, B, C, D
    for (int k = 0; k < 8; k++) q.uv[k] = uv[k];
    return q;
}

}  // namespace

void write_ground(DEMO_TREE* tree, const char* name, const char* atlas, GROUND_PLAN plan, int block_size)
{
    const std::string rel = tree->data_path(PATH_INTERFACE::MESHES, name);
    // The plan is a copy, so the caller's corners keep their painted terrains.
    plan.separate_terrains();
    auto ground = std::make_shared<GROUND_FILE_DATA>();
    if (!ground->resize(plan.get_columns(), plan.get_rows())) {
        tree->fail(rel, "no memory for its cells");
        return;
    }
    ground->set_texture(atlas);
    ground->block_size = block_size;
    ground->blocks_across = plan.get_columns() / block_size;
    ground->blocks_along = plan.get_rows() / block_size;
    ground->quad_size = plan.get_quad_size();
    for (int r = 0; r < plan.get_rows(); r++) {
        for (int c = 0; c < plan.get_columns(); c++) {
            const TERRAIN corner[4] = {plan.get(c, r), plan.get(c + 1, r), plan.get(c + 1, r + 1), plan.get(c, r + 1)};
            const int bits[4] = {demo_pictures::GROUND_TL, demo_pictures::GROUND_TR, demo_pictures::GROUND_BR,
                                 demo_pictures::GROUND_BL};
            // A third-terrain corner selects pair 1, otherwise pair 0 stands; the mask gathers the
            // corners that are not base. With only the top right corner THIRD, pair is 1 and mask
            // is GROUND_TR.
            int pair = 0, mask = 0;
            for (int k = 0; k < 4; k++) {
                if (corner[k] == THIRD) pair = 1;
                if (corner[k] != BASE) mask |= bits[k];
            }
            *ground->cell(c, r) = tile_quad(demo_pictures::ground_atlas_tile(pair, mask));
        }
    }
    // The block counts above are rounded down: 10 columns in blocks of 4 give 2 blocks, which
    // reach only 8 columns.
    if (plan.get_columns() % block_size || plan.get_rows() % block_size) {
        tree->fail(rel, "its grid is not a whole number of blocks, so its edge quads would not be drawn");
        return;
    }
    if (const char* fault = ground->find_fault()) {
        tree->fail(rel, fault);
        return;
    }
    // The shared pointer is captured by copy, so the grid outlives this function for as long as a
    // callback holds it.
    auto check = [ground](const char* path, std::string* why) {
        GROUND_FILE_DATA back;
        if (!back.load(path)) {
            *why = "the ground-file reader refuses it (the log tells why)";
            return false;
        }
        if (!back.equals(ground.get())) {
            *why = "what the reader gets differs from what was written";
            return false;
        }
        return true;
    };
    if (tree->add_file(rel, [ground](const char* path) { return ground->save(path) != FALSE; }, check)) {
        tree->expect_file(rel, tree->data_path(PATH_INTERFACE::TEXTURES, atlas));
    }
}

}  // namespace demo_grounds
