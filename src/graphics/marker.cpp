/*
 * Holds a placement as two matrices: the local one, read from a descriptor or changed by
 * transform, and the world one derived from it. update and update_matrix both end in place, which
 * combines the local matrix with the parent's. load also sets the world matrix, so it is usable
 * before the first placement.
 */
#include "graphics/marker.h"

#include "foundation/file_desc.h"
#include "foundation/memory.h"
#include "graphics/lights.h"
#include "platform/d3dx_math.h"

MARKER::MARKER()
{
    D3DXMatrixIdentity(&world_);
    D3DXMatrixIdentity(&local_);
}

MARKER::~MARKER() = default;

void MARKER::load(FILE_DESC* file, const char* id, PATH_INTERFACE* paths)
{
    begin_load(id);
    static const char* const ROWS[4] = {"Matrix= row 1", "Matrix= row 2", "Matrix= row 3", "Matrix= row 4"};
    LIGHTS::DESC_READER reader(file, id_.c_str());
    for (int row = 0; row < 4 && reader.floats(ROWS[row], local_.m[row], 4); ++row) {
    }
    reader.report("MARKER", "the rows not read keep their values");
    world_ = local_;
}

void MARKER::save(FILE_DESC* file, int flags)
{
    save_header(file, "MARKER");
    file->write_matrix(local_);
}

void MARKER::place(const D3DXMATRIX* parent_world)
{
    if (parent_world) {
        D3DXMatrixMultiply(&world_, &local_, parent_world);
    } else {
        world_ = local_;
    }
}

void MARKER::update(const D3DXMATRIX* parent_world) { place(parent_world); }

void MARKER::update_matrix(const D3DXMATRIX* parent_world) { place(parent_world); }

OBJ3D_BASE* MARKER::clone()
{
    MARKER* copy = NEW MARKER;
    if (!copy) {
        return nullptr;
    }
    copy->id_.set(&id_);
    copy->world_ = world_;
    copy->local_ = local_;
    return copy;
}

// Multiplies m in after the local matrix; the world matrix stays as it was until the next
// placement.
void MARKER::transform(const D3DXMATRIX* m)
{
    D3DXMatrixMultiply(&local_, &local_, m);
}
