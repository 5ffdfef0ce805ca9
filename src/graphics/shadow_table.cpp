/*
 * Turns an indexed triangle list into one record per triangle, with a face normal and three shared
 * edge ids, and keeps the result in a binary cache. load_or_build steers the work: it tries read
 * on the cache file, and otherwise calls build and then write. Both read and build use
 * source_fault, face_normal and assign_edge_ids, so a cache is accepted only when its corners and
 * ids equal what a fresh build would give and its normals agree within a small tolerance. Both
 * start from an empty table and leave it empty when they refuse their input.
 */
#include "graphics/shadow_table.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "foundation/file_bin.h"
#include "foundation/log_file.h"
#include "graphics/mesh_file_reader.h"
#include "platform/d3dx_math.h"

namespace {

// The face normal of the triangle a, b, c, unit length (zero when degenerate):
// the second edge crossed with the first.
D3DXVECTOR3 face_normal(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c)
{
    const D3DXVECTOR3 e1 = b - a, e2 = c - b;
    D3DXVECTOR3 n;
    // The operands are in the reverse of the usual order, which turns the normal round. For
    // a=(0,0,0), b=(1,0,0), c=(1,1,0) the edges are e1=(1,0,0) and e2=(0,1,0), and the result is
    // (0,0,-1). The cached normals depend on this order.
    D3DXVec3Cross(&n, &e2, &e1);
    return *D3DXVec3Normalize(&n, &n);
}

// Positions match on exact equality, without a tolerance: corners that differ in the last bit stay
// separate and their edges are not joined.
struct POSITION_KEY {
    float x, y, z;
    bool operator==(const POSITION_KEY& o) const { return x == o.x && y == o.y && z == o.z; }
};
struct POSITION_HASH {
    // Hashes the raw bits of the floats. Since -0 and +0 compare equal but differ in their bits,
    // the caller must fold them into one before making a key, or equal keys could land in
    // different buckets.
    size_t operator()(const POSITION_KEY& k) const
    {
        unsigned bits[3];
        std::memcpy(bits, &k, sizeof bits);
        return (bits[0] * 73856093u) ^ (bits[1] * 19349663u) ^ (bits[2] * 83492791u);
    }
};

// For every vertex the first vertex at the same position.
void weld_positions(const SHADOW_SOURCE& src, MEMBUFFER<int>* welded)
{
    // emplace leaves an existing entry alone and returns it, so the map keeps the lowest index of
    // each position. If vertices 0 and 5 coincide, both get 0.
    std::unordered_map<POSITION_KEY, int, POSITION_HASH> first;
    first.reserve(static_cast<size_t>(src.vertex_count));
    for (int i = 0; i < src.vertex_count; ++i) {
        const D3DXVECTOR3& p = src.position(i);
        // + 0.0f makes -0 and +0 one position.
        POSITION_KEY key{p.x + 0.0f, p.y + 0.0f, p.z + 0.0f};
        *welded->at(i) = first.emplace(key, i).first->second;
    }
}

unsigned long long edge_key(int a, int b)
{
    // The smaller index goes into the low half whichever way the edge runs, so (2, 7) and (7, 2)
    // give the same key. Neighbouring triangles usually walk their common edge in opposite
    // directions.
    unsigned lo = static_cast<unsigned>(a < b ? a : b);
    unsigned hi = static_cast<unsigned>(a < b ? b : a);
    return (static_cast<unsigned long long>(hi) << 32) | lo;
}

// The fault of a source, or null.
const char* source_fault(const SHADOW_SOURCE& src, int* bad)
{
    // *bad is not written in this case, so build logs the index as the -1 it started with.
    if (src.index_count < 0 || src.index_count % 3 != 0) {
        return "index count is not a whole number of triangles";
    }
    for (int i = 0; i < src.index_count; ++i) {
        if (src.indices[i] >= src.vertex_count) {
            *bad = i;
            return "an index beyond the vertices";
        }
    }
    return nullptr;
}

// The edge ids of every triangle of src, three a triangle, in order of first
// appearance: an edge takes the id of the same edge (welded corners, either
// direction) in an earlier triangle. Returns the number of ids. The source is
// sound (source_fault is null).
DWORD assign_edge_ids(const SHADOW_SOURCE& src, DWORD* ids)
{
    const int count = src.index_count / 3;
    MEMBUFFER<int> welded;
    if (!welded.resize(src.vertex_count)) {
        return 0;
    }
    weld_positions(src, &welded);
    std::unordered_map<unsigned long long, DWORD> seen;
    // In a closed mesh each edge serves two triangles, which makes 1.5 edges a triangle; room for
    // two avoids most rehashing.
    seen.reserve(static_cast<size_t>(count) * 2);
    DWORD next_id = 0;
    // Triangles (0,1,2) and (2,1,3) with distinct positions show the numbering: the first takes
    // ids 0, 1 and 2, the second finds edge 2-1 as id 1 and takes 3 and 4 for the others, and 5 is
    // returned.
    for (int t = 0; t < count; ++t) {
        const WORD* corner = src.indices + 3 * t;
        unsigned long long keys[3];
        for (int e = 0; e < 3; ++e) {
            keys[e] = edge_key(*welded.at(corner[e]), *welded.at(corner[(e + 1) % 3]));
            auto found = seen.find(keys[e]);
            ids[3 * t + e] = found != seen.end() ? found->second : next_id++;
        }
        // The keys are entered after all three lookups, so the edges of one triangle never share
        // an id with each other. With welded corners 4, 4, 9 the edges 4-9 and 9-4 have equal keys
        // but get separate ids, and the map keeps the first of them.
        for (int e = 0; e < 3; ++e) {
            seen.emplace(keys[e], ids[3 * t + e]);
        }
    }
    return next_id;
}

BOOL near(float a, float b)
{
    // An absolute tolerance is enough because the components of a unit normal lie between -1 and
    // 1. A NaN fails the comparison, so a cached normal holding one is refused.
    return std::fabs(a - b) <= 1e-4f;
}

}  // namespace

// The result points into the mesh's own buffers, so the mesh must outlive it and must not be
// resized while it is in use.
SHADOW_SOURCE make_shadow_source(const MESH_FILE_DATA& mesh)
{
    SHADOW_SOURCE src;
    src.vertices = mesh.vertices.get_data();
    src.stride = sizeof(MESH_VERTEX);
    src.vertex_count = mesh.get_vertex_count();
    src.indices = mesh.indices.get_data();
    src.index_count = mesh.get_index_count();
    return src;
}

void SHADOW_TABLE::clear()
{
    triangles.free();
    edge_count = 0;
}

BOOL SHADOW_TABLE::build(const SHADOW_SOURCE& src)
{
    // Emptying the table first means that a refused source cannot leave the previous mesh's
    // triangles behind.
    clear();
    int bad = -1;
    const char* fault = source_fault(src, &bad);
    if (fault) {
        log_printf("Shw: shadow table not built: %s (index %d)", fault, bad);
        return FALSE;
    }
    int count = src.index_count / 3;
    MEMBUFFER<DWORD> ids;
    if (!triangles.resize(count) || !ids.resize(3 * count)) {
        clear();
        return FALSE;
    }
    edge_count = static_cast<int>(assign_edge_ids(src, ids.get_data()));
    for (int t = 0; t < count; ++t) {
        const WORD* corner = src.indices + 3 * t;
        TRIANGLE& tri = *triangles.at(t);
        for (int e = 0; e < 3; ++e) {
            // The corners stored are the original index-buffer values, while the id comes from the
            // welded ones. Two edges with the same id may therefore name different vertices along
            // a seam.
            tri.edges[e] = EDGE{*ids.at(3 * t + e), corner[e], corner[(e + 1) % 3]};
        }
        tri.normal = face_normal(src.position(corner[0]), src.position(corner[1]), src.position(corner[2]));
    }
    return TRUE;
}

BOOL SHADOW_TABLE::read(const char* path, const SHADOW_SOURCE& src)
{
    clear();
    int bad = -1;
    if (source_fault(src, &bad)) {
        return FALSE;
    }
    MESH_FILE_READER reader("Shw");
    DWORD t = 0;
    DWORD e = 0;
    const DWORD expected = static_cast<DWORD>(src.index_count / 3);
    if (!reader.open(path) || !reader.read_count(&t, sizeof(TRIANGLE), 0x3FFFFFFF / sizeof(TRIANGLE), "triangle count")) {
        return FALSE;
    }
    // The count is compared before memory is taken for the records, so a cache of another mesh is
    // turned away early.
    if (t != expected) {
        return reader.fail("%lu triangles, the mesh has %lu", static_cast<unsigned long>(t),
                           static_cast<unsigned long>(expected));
    }
    if (!reader.read_dword(&e, "edge count")) {
        return FALSE;
    }
    // Three ids a triangle is the most there can be, reached when nothing is shared. Two triangles
    // with one common edge have 5 of the possible 6.
    if (e > 3 * t) {
        return reader.fail("%lu edges for %lu triangles", static_cast<unsigned long>(e), static_cast<unsigned long>(t));
    }
    if (!triangles.resize(static_cast<int>(t)) ||
        !reader.read_block(triangles.get_data(), triangles.get_byte_size(), "triangles")) {
        clear();
        return FALSE;
    }
    if (reader.get_remaining() != 0) {
        clear();
        return reader.fail("%lld bytes after the table", reader.get_remaining());
    }
    for (int i = 0; i < get_triangle_count(); ++i) {
        const TRIANGLE& tri = triangles.get_data()[i];
        const WORD* corner = src.indices + 3 * i;
        BOOL same = TRUE;
        for (int k = 0; k < 3; ++k) {
            same = same && tri.edges[k].id < e && tri.edges[k].a == corner[k] && tri.edges[k].b == corner[(k + 1) % 3];
        }
        // The normals are computed again because the indices alone would not show that a vertex
        // has moved since the cache was written.
        D3DXVECTOR3 n = face_normal(src.position(corner[0]), src.position(corner[1]), src.position(corner[2]));
        if (!same || !near(n.x, tri.normal.x) || !near(n.y, tri.normal.y) || !near(n.z, tri.normal.z)) {
            clear();
            return reader.fail("triangle %d does not match the mesh", i);
        }
    }
    // The sharing must be the mesh's own as well: a triangle moved in its plane
    // keeps its corners and normal but may join other triangles now.
    MEMBUFFER<DWORD> ids;
    if (!ids.resize(3 * get_triangle_count())) {
        clear();
        return FALSE;
    }
    // Ids are handed out in order of first appearance, so the same mesh gives the same numbers
    // each time and the cached ids can be compared one by one.
    const DWORD shared = assign_edge_ids(src, ids.get_data());
    for (int i = 0; i < 3 * get_triangle_count(); ++i) {
        if (triangles.get_data()[i / 3].edges[i % 3].id != *ids.at(i)) {
            clear();
            return reader.fail("edge %d of triangle %d is not shared as the mesh shares it", i % 3, i / 3);
        }
    }
    // By now every id matches and is below e, so what can still differ is a header that claims too
    // many edges, such as 6 where the ids use 5.
    if (shared != e) {
        clear();
        return reader.fail("%lu edges, the mesh has %lu", static_cast<unsigned long>(e), static_cast<unsigned long>(shared));
    }
    // Set last: until here the count is the 0 left by clear, so no failed read reports edges.
    edge_count = static_cast<int>(e);
    return TRUE;
}

BOOL SHADOW_TABLE::write(const char* path) const
{
    FILE_BIN file;
    if (!file.open_write(path)) {
        log_printf("Shw %s: cannot be written", path);
        return FALSE;
    }
    // read expects this order: triangle count, edge count, then the records. The records go out as
    // they lie in memory, so changing TRIANGLE or EDGE changes the file format.
    file.write_dword(static_cast<DWORD>(get_triangle_count()));
    file.write_dword(static_cast<DWORD>(edge_count));
    file.write(triangles.get_data(), triangles.get_byte_size());
    return TRUE;
}

void SHADOW_TABLE::make_cache_name(const char* mesh_name, char* out)
{
    FILENAME name(mesh_name ? mesh_name : "");
    name.set_extension("Shw");
    std::snprintf(out, FILENAME::LENGTH, "%s", name.get_full_path());
}

BOOL SHADOW_TABLE::load_or_build(const char* mesh_name, PATH_INTERFACE* paths, const SHADOW_SOURCE& src,
                                 BOOL* read_from_cache)
{
    if (read_from_cache) {
        *read_from_cache = FALSE;
    }
    char name[FILENAME::LENGTH];
    make_cache_name(mesh_name, name);
    char path[PATH_INTERFACE::PATH_LENGTH];
    // Without a path interface the cache name itself serves as the path. An empty name skips the
    // lookup, arrives as an empty path and leads to a build without a cache.
    std::snprintf(path, sizeof path, "%s", name[0] && paths ? paths->get_path(-1, name) : name);
    if (!path[0]) {
        return build(src);  // the cache's path would not fit (logged where it was refused): no cache
    }
    // A missing cache is the normal first run: no log line for it.
    if (MESH_FILE_READER::exists(path) && read(path, src)) {
        if (read_from_cache) {
            *read_from_cache = TRUE;
        }
        return TRUE;
    }
    if (!build(src)) {
        return FALSE;
    }
    // The result is not needed: the table in memory is complete, and without a cache file the next
    // load simply builds it again.
    write(path);
    return TRUE;
}
