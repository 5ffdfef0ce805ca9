#pragma once
// The descriptor block that the simple and the tweened object share (see
// obj_simple.h), read into and written from the object's own members.
#include "foundation/file_desc.h"
#include "graphics/render_list.h"
#include "graphics/render_states.h"

class MESH_BASE;
class PATH_INTERFACE;
class TEXTURE;
namespace POS_INTERPOLATOR {
class POS_IP_BASE;
}

namespace obj_leaf {

// Where the block's values go; every pointer is the object's.
struct FIELDS {
    char mesh_name[FILE_DESC::NAME_LENGTH] = "";  // filled by read
    char env_name[FILE_DESC::NAME_LENGTH] = "";   // filled by read; empty when not read
    D3DXMATRIX* local = nullptr;
    int* shadow_mode = nullptr;
    RENDERSTATES* states = nullptr;
    POS_INTERPOLATOR::POS_IP_BASE** posip = nullptr;
    RENDER_LIST::RENDER_JOB* job = nullptr;
};

// Reads the block after its header. A missing value ends the reading with one
// log line from who, naming id; the values not read keep theirs. The object's
// old interpolator is released when a new one is read; a kind that cannot be
// made leaves the shared NO_IP.
void read(FILE_DESC* file, const char* who, const char* id, PATH_INTERFACE* paths, FIELDS* out);

// The whole block, header included, in the order read takes it.
struct SAVED {
    const char* keyword;
    const char* id;
    const char* mesh_name;
    const D3DXMATRIX* local;
    int shadow_mode;
    const RENDERSTATES* states;
    POS_INTERPOLATOR::POS_IP_BASE* posip;
    const RENDER_LIST::RENDER_JOB* job;
    TEXTURE* env_map;
};
void write(FILE_DESC* file, int flags, const SAVED& block);

// The mesh of that name from the cache, or null (one log line from who naming
// the object) for a name the cache refuses.
MESH_BASE* find_mesh(const char* who, const char* id, const char* name, PATH_INTERFACE* paths);
// The environment map of a name read; null for "NoEnvMap" or nothing read.
TEXTURE* find_env_map(const char* name, PATH_INTERFACE* paths);
// The mesh's own stencil-shadow data, by the mesh's kind (not the object's).
void build_shadow_data(MESH_BASE* mesh, PATH_INTERFACE* paths);
// A copy of the interpolator; the shared NO_IP when it cannot be copied.
POS_INTERPOLATOR::POS_IP_BASE* clone_posip(POS_INTERPOLATOR::POS_IP_BASE* ip);
// The squared distance to the active camera and the job on the render list.
void queue(RENDER_LIST::RENDER_JOB* job, const D3DXMATRIX* world);
// world := local x parent, or local without a parent.
void place(D3DXMATRIX* world, const D3DXMATRIX* local, const D3DXMATRIX* parent);

}  // namespace obj_leaf
