#pragma once
// The ray test against one ground mesh. The mesh's triangles are sorted once
// into 1049 buckets by the square x-z cell of their centroid; a query tests
// only the four buckets of the two-by-two block of cells around one point of
// the ray and answers the first triangle it finds there (not the nearest one).
// Everything is in the mesh's own space: the tile takes the ray there first.
//
// The landscape builds one per ground mesh name and level and shares it
// between the tiles that use the mesh; the mesh cache owns the mesh, which must
// stay loaded while the ground exists (the ground reads its CPU copies).
// One thread at a time.
#include <cstdint>

#include "foundation/buffers.h"
#include "world/landscape.h"

class MESH_BASE;
struct MESH_VERTEX;

class LANDSCAPE::GROUND {
public:
    static constexpr int BUCKETS = 1049;
    // The test ray starts this far back along the ray, so that a ray whose
    // origin lies under the surface still meets it.
    static constexpr float RAY_BACK = 100.0f;

    // A triangle's extent across x and z, a little grown: a vertical ray
    // outside it cannot cross the triangle, so the bucket walk skips the
    // full test (same answers, far fewer tests).
    struct XZ_BOUNDS {
        float min_x, max_x, min_z, max_z;
    };
    struct TRI {
        int32_t index = 0;  // triangle i: indices 3i, 3i+1, 3i+2
        TRI* next = nullptr;
        XZ_BOUNDS bounds{};  // beside the link: the walk reads both
    };

    // A static mesh's kept vertices and indices; anything else (null, a
    // tweened mesh, fewer than three indices) gives a ground every query misses.
    explicit GROUND(MESH_BASE* mesh);
    // The same over plain arrays the caller keeps alive (tools and tests).
    GROUND(const MESH_VERTEX* vertices, int vertex_count, const WORD* indices, int index_count, float extent);
    virtual ~GROUND() = default;
    GROUND(const GROUND&) = delete;
    GROUND& operator=(const GROUND&) = delete;

    // The mesh's name, by which the landscape shares the ground ("" without one).
    char* get_id();
    // The ray in mesh space, its direction normalised; out_t may be negative
    // (a ray starting under the ground) and is not checked against max_dist.
    BOOL intersect(const RAY* local_ray, float max_dist, float* out_t);
    // cx * 97 + cz * 11 in 32-bit arithmetic that wraps.
    static int make_key(int cx, int cz);
    // The first triangle of the bucket of cell (cx, cz) the ray crosses.
    BOOL intersect_cell(const RAY* ray, float* out_t, int cx, int cz);

    float get_cell() const { return cell_; }
    float get_extent() const { return extent_; }
    int get_triangle_count() const { return triangles_.get_count(); }
    // The bucket of a key (the key as an unsigned value, modulo 1049) and its
    // newest record: for tests of the sorting.
    static unsigned bucket_of(int key) { return static_cast<uint32_t>(key) % BUCKETS; }
    const TRI* get_bucket(unsigned bucket) const { return hash_.get_bucket(bucket); }

    GROUND* next = nullptr;  // the landscape's ground list

private:
    static uint32_t key_of(uint32_t cx, uint32_t cz) { return cx * 97u + cz * 11u; }
    static XZ_BOUNDS grown_bounds(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c);
    void build();
    BOOL intersect_bucket(const RAY* ray, float* out_t, uint32_t key);

    MEMBUFFER<TRI> triangles_;
    HASHTABLE<TRI*, BUCKETS> hash_;
    MESH_BASE* mesh_ = nullptr;
    const MESH_VERTEX* vertices_ = nullptr;
    int vertex_count_ = 0;
    const WORD* indices_ = nullptr;
    int index_count_ = 0;
    float cell_ = 1.0f;
    float extent_ = 0.0f;
};
