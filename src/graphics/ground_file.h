#pragma once
// The ground file of OBJ_GROUND as the CPU sees it: the texture name, the block
// layout, the quad size and one texture-coordinate record per quad of the grid.
// The ground object takes its layout from this record; the mesh tool and the
// tests write it.
//
// File layout (little-endian, no padding, no header): texture name with its zero
// byte; u32 block size N (quads per block side); u32 blocks across (x); u32
// blocks along (z); u32 width and u32 height of the quad grid; f32 quad size;
// then width x height records of 8 floats, row after row (uA vA uB vB uC vC uD
// vD: the corners A at the quad's -x/+z corner, B at +x/+z, C at +x/-z, D at
// -x/-z).
#include "foundation/buffers.h"
#include "platform/win_types.h"

// The texture coordinates of one quad's corners A, B, C, D.
struct GROUND_QUAD {
    float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};  // the whole texture, u along +x, v along -z

    // Tile (column, row) of an atlas of columns x rows equal tiles, row 0 at v 0.
    static GROUND_QUAD tile(int column, int row, int columns, int rows);
};
static_assert(sizeof(GROUND_QUAD) == 32);

class GROUND_FILE_DATA {
public:
    // N x N x 4 vertices of one block go into one lock of the pooled buffer
    // (65535 vertices) and are addressed by 16-bit indices.
    static constexpr int MAX_BLOCK_SIZE = 127;
    // The texture name with its zero byte; the most load_ground copies out.
    static constexpr int TEXTURE_NAME_LENGTH = 260;

    GROUND_FILE_DATA() = default;
    GROUND_FILE_DATA(const GROUND_FILE_DATA&) = delete;
    GROUND_FILE_DATA& operator=(const GROUND_FILE_DATA&) = delete;
    virtual ~GROUND_FILE_DATA() = default;

    // Replaces the record by the file, checked as a whole before anything is
    // kept: FALSE with one log line naming the file and the fault (missing,
    // truncated, a texture name without its end within 260 bytes, N outside
    // 1..127, blocks beyond the grid, a quad size that is not a finite number
    // above 0), and the record is then left empty.
    BOOL load(const char* path);
    // FALSE, with the log line, when the record holds what load would refuse
    // or the file cannot be opened; nothing is written then.
    BOOL save(const char* path) const;

    void clear();
    // An empty grid of width x height whole-texture quads.
    BOOL resize(int grid_width, int grid_height);
    // The fault load would report for this record, or null when it is sound.
    const char* find_fault() const;
    // Same texture name, layout, quad size (bits) and cell records.
    BOOL equals(const GROUND_FILE_DATA* other) const;

    void set_texture(const char* name);
    GROUND_QUAD* cell(int column, int row) { return cells.get(column, row); }

    char texture[TEXTURE_NAME_LENGTH] = {};
    int block_size = 0;
    int blocks_across = 0;
    int blocks_along = 0;
    float quad_size = 0;
    ARRAY2D<GROUND_QUAD> cells;  // width x height, row-major
};
