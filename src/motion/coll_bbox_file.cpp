// The descriptor block of a collision box:
//   Mitte= x y z / XAxis= x y z / YAxis= x y z / ZAxis= x y z / Extents= ex ey ez
// Readers skip the label words unchecked; only their order counts.
#include "foundation/file_desc.h"
#include "foundation/log_file.h"
#include "motion/geometry.h"

namespace COLL {

namespace {

const char* const BLOCK_LABELS[5] = {"Mitte=", "XAxis=", "YAxis=", "ZAxis=", "Extents="};

}  // namespace

void BBOX::write(FILE_DESC* f, BOOL world_frame) const
{
    const FRAME& frame = world_frame ? world : local;
    const D3DXVECTOR3 values[5] = {frame.centre, frame.axis[0], frame.axis[1], frame.axis[2],
                                   D3DXVECTOR3(extent[0], extent[1], extent[2])};
    for (int i = 0; i < 5; ++i) {
        f->write_string(BLOCK_LABELS[i], TRUE);
        f->write_vector(values[i]);
    }
}

BOOL BBOX::read(FILE_DESC* f)
{
    // What a cut-short block leaves unread stays as in the unit box at the origin.
    D3DXVECTOR3 values[5] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
    BOOL complete = TRUE;
    for (D3DXVECTOR3& v : values) {
        char label[FILE_DESC::NAME_LENGTH];
        if (!f->read_word(label)) {
            complete = FALSE;
            break;
        }
        f->read_vector(&v);
    }
    if (!complete) log_line("COLL::BBOX::read: the box block ends early; the rest is a unit box");
    set(&values[0], &values[1], &values[2], &values[3], values[4].x, values[4].y, values[4].z);
    return complete;
}

}  // namespace COLL
