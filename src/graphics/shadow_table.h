#pragma once
// The shadow table of a mesh for stencil shadow volumes: every triangle with its
// face normal and, for each of its three edges, an id shared by every edge that
// joins the same two corners. Corners at the same position count as one, so the
// seams where a mesh splits its vertices for normals or texture coordinates
// still join their faces. Built once per mesh and kept in a ".Shw" cache file
// in the data root, so later runs read it; a cache that does not match its mesh
// is rebuilt, never trusted.
//
// Cache layout (little-endian): u32 triangle count T; u32 edge count E; T
// records of 36 bytes (three times u32 edge id, u16 first and u16 second
// corner; then the face normal, three floats).
#include "foundation/buffers.h"
#include "foundation/path_interface.h"
#include "graphics/mesh_file.h"
#include "platform/d3dx_types.h"
#include "platform/win_types.h"

// Where a table's geometry comes from: vertices with the position first,
// `stride` bytes apart (32 for static meshes, 12 for tweened levels), and a
// 16-bit triangle list.
struct SHADOW_SOURCE {
    const void* vertices = nullptr;
    int stride = 12;
    int vertex_count = 0;
    const WORD* indices = nullptr;
    int index_count = 0;

    const D3DXVECTOR3& position(int i) const
    {
        return *reinterpret_cast<const D3DXVECTOR3*>(static_cast<const BYTE*>(vertices) + i * stride);
    }
};

// The vertices and indices of a static mesh record.
SHADOW_SOURCE make_shadow_source(const MESH_FILE_DATA& mesh);

class SHADOW_TABLE {
public:
    struct EDGE {
        DWORD id;
        WORD a;  // first corner, in index-buffer order
        WORD b;
    };
    struct TRIANGLE {
        EDGE edges[3];  // (a, b), (b, c), (c, a)
        D3DXVECTOR3 normal;
    };

    SHADOW_TABLE() = default;
    SHADOW_TABLE(const SHADOW_TABLE&) = delete;
    SHADOW_TABLE& operator=(const SHADOW_TABLE&) = delete;
    virtual ~SHADOW_TABLE() = default;

    // Computes the table. FALSE (log line, table empty) for an index beyond the
    // vertices or a count that is not whole triangles; a mesh without triangles
    // gives an empty table and TRUE.
    BOOL build(const SHADOW_SOURCE& src);
    // The table of mesh `mesh_name`: from its cache file when that matches the
    // mesh, else built and the cache (re)written. `read_from_cache` tells which.
    BOOL load_or_build(const char* mesh_name, PATH_INTERFACE* paths, const SHADOW_SOURCE& src,
                       BOOL* read_from_cache = nullptr);

    // Reads a cache file; FALSE with one log line when it is missing, truncated
    // or does not match `src` (triangle count, corners, normals, and edge ids
    // that are not the ones build gives: each id must join the triangles that
    // share its two corners now).
    BOOL read(const char* path, const SHADOW_SOURCE& src);
    BOOL write(const char* path) const;
    void clear();

    // The cache's name for a mesh: everything after the last '.' becomes "Shw"
    // (".Shw" appended without a dot); empty when that would not fit. `out` holds
    // 256 characters.
    static void make_cache_name(const char* mesh_name, char* out);

    int get_triangle_count() const { return triangles.get_count(); }
    int get_edge_count() const { return edge_count; }

    MEMBUFFER<TRIANGLE> triangles;
    int edge_count = 0;
};
static_assert(sizeof(SHADOW_TABLE::TRIANGLE) == 36);
