/*
 * Reads, checks, compares and writes the ground record. load gathers the name, counts and quad
 * size in locals, has layout_fault check them, compares the grid with the bytes left in the file,
 * and only then allocates the cells and fills the members. save puts the record through the same
 * layout_fault, by way of find_fault, before it opens the file. Counts and cells travel as raw
 * memory, so the member order and sizes of their structs are part of the file format.
 */
#include "graphics/ground_file.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/file_bin.h"
#include "foundation/log_file.h"
#include "graphics/mesh_file_reader.h"

// Corners go out in the order A, B, C, D. Tile (1, 0) of a 4 x 2 atlas spans u 0.25 to 0.5 and v 0
// to 0.5. columns and rows must not be 0.
GROUND_QUAD GROUND_QUAD::tile(int column, int row, int columns, int rows)
{
    const float u0 = static_cast<float>(column) / static_cast<float>(columns);
    const float u1 = static_cast<float>(column + 1) / static_cast<float>(columns);
    const float v0 = static_cast<float>(row) / static_cast<float>(rows);
    const float v1 = static_cast<float>(row + 1) / static_cast<float>(rows);
    return GROUND_QUAD{{u0, v0, u1, v0, u1, v1, u0, v1}};
}

namespace {

// The five counts after the texture name, as stored.
struct GROUND_COUNTS {
    // Read and written as one block, so these members must stay in file order.
    DWORD block_size, blocks_across, blocks_along, width, height;
};

// Why counts and size cannot make a ground, or null. `fault` holds the text.
const char* layout_fault(const GROUND_COUNTS& c, float quad_size, char* fault, int size)
{
    // The counts are unsigned: a stored -1 appears here as a huge number and fails the upper
    // bound.
    if (c.block_size < 1 || c.block_size > GROUND_FILE_DATA::MAX_BLOCK_SIZE) {
        std::snprintf(fault, size, "block size %lu is outside 1..%d", static_cast<unsigned long>(c.block_size),
                      GROUND_FILE_DATA::MAX_BLOCK_SIZE);
        return fault;
    }
    // The array takes its sides as int, and load relies on this limit when it multiplies them.
    if (c.width > INT_MAX || c.height > INT_MAX) {
        std::snprintf(fault, size, "a grid of %lu by %lu quads is too large", static_cast<unsigned long>(c.width),
                      static_cast<unsigned long>(c.height));
        return fault;
    }
    // Multiplied in 64 bits because 268435456 blocks of 16 quads would wrap to 0 in 32 bits and
    // seem to fit. The blocks need not cover the grid: 3 blocks of 16 use 48 quads of a width of
    // 50.
    const unsigned long long across = static_cast<unsigned long long>(c.blocks_across) * c.block_size;
    const unsigned long long along = static_cast<unsigned long long>(c.blocks_along) * c.block_size;
    if (across > c.width || along > c.height) {
        std::snprintf(fault, size, "%lu by %lu blocks of %lu quads do not fit the grid of %lu by %lu quads",
                      static_cast<unsigned long>(c.blocks_across), static_cast<unsigned long>(c.blocks_along),
                      static_cast<unsigned long>(c.block_size), static_cast<unsigned long>(c.width),
                      static_cast<unsigned long>(c.height));
        return fault;
    }
    if (!std::isfinite(quad_size) || !(quad_size > 0.0f)) {
        std::snprintf(fault, size, "quad size %g is not a number above 0", static_cast<double>(quad_size));
        return fault;
    }
    return nullptr;
}

// The texture name; its zero byte must come within the first 260 bytes.
BOOL read_texture_name(MESH_FILE_READER* reader, char* out)
{
    // Read byte by byte because the file stores no length; the reader must stop right behind the
    // zero byte, where the counts begin.
    for (int i = 0; i < GROUND_FILE_DATA::TEXTURE_NAME_LENGTH; ++i) {
        if (!reader->read_block(&out[i], 1, "texture name")) {
            return FALSE;
        }
        if (out[i] == 0) {
            return TRUE;
        }
    }
    out[GROUND_FILE_DATA::TEXTURE_NAME_LENGTH - 1] = 0;
    return reader->fail("texture name: no end within %d bytes", GROUND_FILE_DATA::TEXTURE_NAME_LENGTH);
}

}  // namespace

// A cleared record has block size 0, which find_fault refuses, so it cannot be saved before a
// layout is set.
void GROUND_FILE_DATA::clear()
{
    texture[0] = 0;
    block_size = 0;
    blocks_across = 0;
    blocks_along = 0;
    quad_size = 0;
    cells.free();
}

// Sets up the cells only. The block counts, block size and quad size stay as they are and must fit
// the new grid before save accepts the record.
BOOL GROUND_FILE_DATA::resize(int grid_width, int grid_height)
{
    if (!cells.create(grid_width, grid_height)) {
        return FALSE;
    }
    for (int i = 0; i < cells.get_size(); ++i) {
        *cells.get_linear(i) = GROUND_QUAD();
    }
    return TRUE;
}

void GROUND_FILE_DATA::set_texture(const char* name)
{
    // Null becomes the empty name; a longer name is cut to 259 characters and its zero byte.
    std::snprintf(texture, sizeof texture, "%s", name ? name : "");
}

BOOL GROUND_FILE_DATA::load(const char* path)
{
    // Emptied first, so each failure return below leaves an empty record rather than the previous
    // ground.
    clear();
    MESH_FILE_READER reader("Ground file");
    char name[TEXTURE_NAME_LENGTH];
    GROUND_COUNTS c{};
    float size = 0;
    // The reads follow the file's order and stop at the first one that fails.
    if (!reader.open(path) || !read_texture_name(&reader, name) ||
        !reader.read_block(&c, sizeof c, "block and grid counts") || !reader.read_float(&size, "quad size")) {
        return FALSE;
    }
    char fault[200];
    if (layout_fault(c, size, fault, sizeof fault)) {
        return reader.fail("%s; nothing loaded", fault);
    }
    // Both sides are below 2^31 here, so the product fits.
    const long long count = static_cast<long long>(c.width) * c.height;
    // Dividing the bytes left avoids an overflowing product, and doing it before create keeps a
    // false size from asking for huge memory. A 100 x 100 grid needs 320000 bytes; with 319999
    // left the quotient is 9999, below 10000, and the file is refused.
    if (count > reader.get_remaining() / static_cast<long long>(sizeof(GROUND_QUAD))) {
        // In floating point: the byte count of a hostile size does not fit 64 bits.
        return reader.fail("%lu by %lu cells need %.0f bytes, %lld left (file truncated)",
                           static_cast<unsigned long>(c.width), static_cast<unsigned long>(c.height),
                           static_cast<double>(count) * static_cast<double>(sizeof(GROUND_QUAD)),
                           reader.get_remaining());
    }
    if (!cells.create(static_cast<int>(c.width), static_cast<int>(c.height))) {
        return reader.fail("no memory for %lld cells", count);
    }
    // Only the cells have been touched since clear(), so freeing them is enough to leave the
    // record empty again.
    if (!reader.read_block(cells.get_linear(0), count * static_cast<long long>(sizeof(GROUND_QUAD)), "cells")) {
        cells.free();
        return FALSE;
    }
    std::memcpy(texture, name, sizeof texture);
    block_size = static_cast<int>(c.block_size);
    blocks_across = static_cast<int>(c.blocks_across);
    blocks_along = static_cast<int>(c.blocks_along);
    quad_size = size;
    return TRUE;
}

const char* GROUND_FILE_DATA::find_fault() const
{
    // The layout text lives in this static buffer and is overwritten by the next layout fault
    // found, so use or copy it before calling again.
    static char fault[200];
    if (std::memchr(texture, 0, sizeof texture) == nullptr) {
        return "the texture name has no end";
    }
    // Tested before the casts to DWORD, which would turn -1 into 4294967295 and put that number
    // into the message.
    if (block_size < 0 || blocks_across < 0 || blocks_along < 0) {
        return "a count below 0";
    }
    const GROUND_COUNTS c{static_cast<DWORD>(block_size), static_cast<DWORD>(blocks_across),
                          static_cast<DWORD>(blocks_along), static_cast<DWORD>(cells.get_width()),
                          static_cast<DWORD>(cells.get_height())};
    return layout_fault(c, quad_size, fault, sizeof fault);
}

BOOL GROUND_FILE_DATA::save(const char* path) const
{
    // Checked before the file is opened, so a refused record leaves a file already at path
    // untouched.
    const char* fault = find_fault();
    if (fault) {
        log_printf("Ground file %s: not written: %s", path, fault);
        return FALSE;
    }
    FILE_BIN file;
    if (!file.open_write(path)) {
        log_printf("Ground file %s: cannot be written", path);
        return FALSE;
    }
    // The order of the writes is the order in which load reads.
    file.write_string(texture);
    const GROUND_COUNTS c{static_cast<DWORD>(block_size), static_cast<DWORD>(blocks_across),
                          static_cast<DWORD>(blocks_along), static_cast<DWORD>(cells.get_width()),
                          static_cast<DWORD>(cells.get_height())};
    file.write(&c, sizeof c);
    file.write_float(quad_size);
    file.write(cells.get_linear(0), static_cast<int>(sizeof(GROUND_QUAD)) * cells.get_size());
    return TRUE;
}

BOOL GROUND_FILE_DATA::equals(const GROUND_FILE_DATA* other) const
{
    const ARRAY2D<GROUND_QUAD>& a = cells;
    const ARRAY2D<GROUND_QUAD>& b = other->cells;
    // The widths and heights are compared before the cells, so memcmp runs over two arrays of the
    // same length, and it is skipped for an empty grid. Comparing quad_size by its bits makes 0.0
    // and -0.0 differ and a NaN equal to the same NaN.
    return std::strcmp(texture, other->texture) == 0 && block_size == other->block_size &&
           blocks_across == other->blocks_across && blocks_along == other->blocks_along &&
           std::memcmp(&quad_size, &other->quad_size, sizeof quad_size) == 0 && a.get_width() == b.get_width() &&
           a.get_height() == b.get_height() &&
           (a.get_size() == 0 || std::memcmp(a.get_linear(0), b.get_linear(0), sizeof(GROUND_QUAD) * a.get_size()) == 0);
}
