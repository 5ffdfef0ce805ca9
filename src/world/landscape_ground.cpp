/*
 * Answers where a ray meets a ground mesh without testing every triangle. The constructors take
 * borrowed vertex and index arrays and call build, which picks a cell size and files each usable
 * triangle under the cell of its centroid. A query turns one point of the ray into four
 * neighbouring cells and walks their buckets until a triangle is hit. Building and querying must
 * share the same cell size and key formula, or triangles are looked for in the wrong buckets.
 */
#include "world/landscape_ground.h"

#include <cmath>
#include <limits>
#include <vector>

#include "foundation/log_file.h"
#include "graphics/mesh.h"
#include "motion/geometry.h"
#include "motion/math_helpers.h"

namespace {

// Moves v outward by 0.001 plus a hundred-thousandth of its size: 200 becomes about 200.003 or
// 199.997. The relative part still counts at large coordinates, where float rounding would swallow
// 0.001.
float grown(float v, float sign) { return v + sign * (1e-3f + std::fabs(v) * 1e-5f); }

}  // namespace

LANDSCAPE::GROUND::XZ_BOUNDS LANDSCAPE::GROUND::grown_bounds(const D3DXVECTOR3& a, const D3DXVECTOR3& b,
                                                             const D3DXVECTOR3& c)
{
    // NaN corners give NaN bounds, which reject nothing: such a triangle always
    // gets the full test.
    const float min_x = std::fmin(std::fmin(a.x, b.x), c.x), max_x = std::fmax(std::fmax(a.x, b.x), c.x);
    const float min_z = std::fmin(std::fmin(a.z, b.z), c.z), max_z = std::fmax(std::fmax(a.z, b.z), c.z);
    // The sum is tested because fmin and fmax pass over a NaN and would return bounds that look
    // valid. Huge corners whose sum overflows merely lose the quick rejection.
    const bool finite = std::isfinite(a.x + b.x + c.x + a.z + b.z + c.z);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    if (!finite) return {nan, nan, nan, nan};
    return {grown(min_x, -1.0f), grown(max_x, 1.0f), grown(min_z, -1.0f), grown(max_z, 1.0f)};
}

LANDSCAPE::GROUND::GROUND(MESH_BASE* mesh) : mesh_(mesh)
{
    if (!mesh) return;
    extent_ = 2.0f * mesh->get_bbox()->extent[2];
    if (mesh->get_type() == MESH_BASE::TYPE_MESH) {
        const MESH* m = static_cast<const MESH*>(mesh);
        vertices_ = m->get_vertices();
        vertex_count_ = vertices_ ? m->get_vertex_count() : 0;
        indices_ = m->get_indices();
        index_count_ = indices_ ? m->get_triangle_count() * 3 : 0;
    }
    build();
}

LANDSCAPE::GROUND::GROUND(const MESH_VERTEX* vertices, int vertex_count, const WORD* indices, int index_count,
                          float extent)
    : vertices_(vertices),
      vertex_count_(vertices ? vertex_count : 0),
      indices_(indices),
      index_count_(indices ? index_count : 0),
      extent_(extent)
{
    build();
}

char* LANDSCAPE::GROUND::get_id()
{
    static char none[] = "";
    return mesh_ ? mesh_->get_name() : none;
}

int LANDSCAPE::GROUND::make_key(int cx, int cz)
{
    // The sum is made unsigned because signed overflow is undefined. Cell (2, 3) gives 194 + 33 =
    // 227, cell (-1, 0) gives -97.
    return static_cast<int>(key_of(static_cast<uint32_t>(cx), static_cast<uint32_t>(cz)));
}

void LANDSCAPE::GROUND::build()
{
    const unsigned n = index_count_ > 0 ? static_cast<unsigned>(index_count_) / 3u : 0u;
    // Without triangles nothing is hashed and the cell stays 1.0.
    if (n == 0) return;
    // An extent of 200 with 200 triangles gives 200 / sqrt(400) = 10. The negated test below also
    // turns a NaN into 1.0.
    cell_ = extent_ / static_cast<float>(std::sqrt(2.0 * n));
    if (!(cell_ > 1.0f)) cell_ = 1.0f;
    if (!triangles_.resize(static_cast<int>(n))) return;

    // Each bucket's chain lies in consecutive records, newest first, so that a
    // query walks memory in order; record i of the chain still names its triangle.
    std::vector<int> bucket_of_tri(n, -1);
    // Counts are kept one place up, so the running sum leaves each bucket's end in next_slot[b +
    // 1]. With two triangles in bucket 0 and three in bucket 1 the ends are 2 and 5, and bucket 1
    // fills records 4, 3, 2.
    std::vector<int> next_slot(BUCKETS + 1, 0);
    int skipped = 0;
    for (unsigned i = 0; i < n; ++i) {
        const WORD* tri = indices_ + 3 * i;
        if (tri[0] >= vertex_count_ || tri[1] >= vertex_count_ || tri[2] >= vertex_count_) {
            ++skipped;
            continue;
        }
        const D3DXVECTOR3 sum = vertices_[tri[0]].position + vertices_[tri[1]].position + vertices_[tri[2]].position;
        const D3DXVECTOR3 centroid = sum * (1.0f / 3.0f);
        const float fx = centroid.x / cell_;
        const float fz = centroid.z / cell_;
        const uint32_t key = key_of(static_cast<uint32_t>(float_to_int(&fx)), static_cast<uint32_t>(float_to_int(&fz)));
        bucket_of_tri[i] = static_cast<int>(hash_.hash(key));
        ++next_slot[bucket_of_tri[i] + 1];
    }
    // next_slot[b]: one past the last record of bucket b's run, filled from its end.
    for (int b = 1; b <= BUCKETS; ++b) next_slot[b] += next_slot[b - 1];
    TRI* records = triangles_.get_data();
    for (unsigned i = 0; i < n; ++i) {
        const int b = bucket_of_tri[i];
        if (b < 0) continue;
        TRI* r = &records[--next_slot[b + 1]];
        const WORD* tri = indices_ + 3 * i;
        r->index = static_cast<int32_t>(i);
        r->bounds = grown_bounds(vertices_[tri[0]].position, vertices_[tri[1]].position, vertices_[tri[2]].position);
        hash_.add(r, static_cast<uint32_t>(b));
    }
    if (skipped) log_printf("LANDSCAPE::GROUND %s: %d triangles name missing vertices and are left out", get_id(), skipped);
}

BOOL LANDSCAPE::GROUND::intersect_bucket(const RAY* ray, float* out_t, uint32_t key)
{
    // Only a ray with constant x and z can be rejected by the bounds; a slanted one gets the full
    // test.
    const bool vertical = ray->direction.x == 0.0f && ray->direction.z == 0.0f;
    const float x = ray->origin.x, z = ray->origin.z;
    for (TRI* r = hash_.get_bucket(key); r; r = r->next) {
        if (vertical) {
            const XZ_BOUNDS& b = r->bounds;
            if (x < b.min_x || x > b.max_x || z < b.min_z || z > b.max_z) continue;
        }
        const WORD* tri = indices_ + 3 * r->index;
        if (intersect_ray_triangle(ray, &vertices_[tri[0]].position, &vertices_[tri[1]].position,
                                   &vertices_[tri[2]].position, out_t)) {
            return TRUE;
        }
    }
    return FALSE;
}

BOOL LANDSCAPE::GROUND::intersect_cell(const RAY* ray, float* out_t, int cx, int cz)
{
    return intersect_bucket(ray, out_t, static_cast<uint32_t>(make_key(cx, cz)));
}

BOOL LANDSCAPE::GROUND::intersect(const RAY* local_ray, float max_dist, float* out_t)
{
    if (hash_.get_count() == 0) return FALSE;
    D3DXVECTOR3 p;
    // The cells are chosen around the point at half of max_dist. A vertical ray has the same x and
    // z everywhere, so there max_dist doesn't affect the choice.
    local_ray->get_point(&p, max_dist * 0.5f);
    // The added half, with the lower neighbours below, sets the block around the point: x 7 with
    // cell size 2 gives 4, so columns 3 and 4 are searched.
    const float fx = p.x / cell_ + 0.5f;
    const float fz = p.z / cell_ + 0.5f;
    // Cells far out (a slanted ray with a huge max_dist) saturate; the
    // neighbours and keys wrap as unsigned values, the same buckets as the
    // signed arithmetic they stand for.
    const uint32_t cx = static_cast<uint32_t>(float_to_int(&fx));
    const uint32_t cz = static_cast<uint32_t>(float_to_int(&fz));

    RAY test;
    // Relies on a normalised direction, since RAY_BACK is taken off t again as a length: a surface
    // 3 units behind the origin is met at 97 and reported as -3.
    test.origin = local_ray->origin - RAY_BACK * local_ray->direction;
    D3DXVec3Normalize(&test.direction, &local_ray->direction);
    const uint32_t keys[4] = {key_of(cx - 1u, cz), key_of(cx, cz), key_of(cx, cz - 1u), key_of(cx - 1u, cz - 1u)};
    float t = 0.0f;
    // Distant cells can share a bucket, as (11, 0) and (0, 97) both have key 1067; that only adds
    // triangles to test. The order of the keys decides which hit is returned.
    for (uint32_t key : keys) {
        if (intersect_bucket(&test, &t, key)) {
            if (out_t) *out_t = t - RAY_BACK;
            return TRUE;
        }
    }
    return FALSE;
}
