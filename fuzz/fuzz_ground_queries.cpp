// fuzz-seconds: 60
// Any bytes as a ground mesh and rays against it: the first bytes give the
// depth, a vertex count and an index count, then come the vertex positions
// (any floats: NaN, infinities, huge values), the 16-bit indices (also past
// the vertices) and, with what is left, rays of any origin, direction and
// distance. Building the height hash and asking it must never read outside the
// arrays nor do undefined arithmetic (the sanitizers watch), whatever the cells.
#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/log_file.h"
#include "graphics/mesh_file.h"
#include "motion/geometry.h"
#include "world/landscape_ground.h"

namespace {

struct BYTES {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;

    template <class T>
    bool take(T* out)
    {
        if (size - pos < sizeof(T)) return false;
        std::memcpy(out, data + pos, sizeof(T));
        pos += sizeof(T);
        return true;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        LOGFILE::redirect_for_tests("/dev/null");
        return true;
    }();
    (void)quiet;
    BYTES in{data, size};
    float extent = 0.0f;
    uint8_t vertex_count = 0, triangle_count = 0;
    if (!in.take(&extent) || !in.take(&vertex_count) || !in.take(&triangle_count)) return 0;

    std::vector<MESH_VERTEX> vertices(vertex_count);
    for (MESH_VERTEX& v : vertices) {
        if (!in.take(&v.position)) break;
    }
    std::vector<WORD> indices(static_cast<size_t>(triangle_count) * 3 + (triangle_count % 3));
    for (WORD& i : indices) {
        if (!in.take(&i)) break;
    }
    LANDSCAPE::GROUND ground(vertices.data(), vertex_count, indices.data(), static_cast<int>(indices.size()), extent);

    RAY ray;
    float max_dist = 0.0f;
    for (int n = 0; n < 64 && in.take(&ray.origin) && in.take(&ray.direction) && in.take(&max_dist); ++n) {
        // Most rays normalised as the tiles hand them over, some left as they came.
        if (n % 4 != 3) D3DXVec3Normalize(&ray.direction, &ray.direction);
        float t = 0.0f;
        ground.intersect(&ray, max_dist, &t);
        int cell[2] = {0, 0};
        if (in.take(&cell)) ground.intersect_cell(&ray, &t, cell[0], cell[1]);
    }
    return 0;
}
