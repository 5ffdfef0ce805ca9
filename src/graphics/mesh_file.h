#pragma once
// The static mesh file ".MSH" as the CPU sees it: texture name, material,
// vertices and 16-bit triangle-list indices, exactly as stored. The drawing mesh
// builds its device buffers from this record and keeps it for the hit tests;
// the mesh tool and the tests write it.
//
// File layout (little-endian, no padding, no header): texture name with its zero
// byte ("NoTexture" for none); material, 17 floats; u32 vertex count n; n
// vertices of 32 bytes; u32 index count m; m u16 indices.
#include <cstring>

#include "foundation/buffers.h"
#include "graphics/mesh_file_reader.h"
#include "platform/d3dx_types.h"
#include "platform/win_types.h"

// The fixed-function material as stored: the 68 bytes of the file block.
struct MESH_MATERIAL {
    D3DCOLORVALUE diffuse;
    D3DCOLORVALUE ambient;
    D3DCOLORVALUE specular;
    D3DCOLORVALUE emissive;
    float power;
};
static_assert(sizeof(MESH_MATERIAL) == 68);

// Position, unit normal, texture coordinates (origin top left): 32 bytes.
struct MESH_VERTEX {
    D3DXVECTOR3 position;
    D3DXVECTOR3 normal;
    float u, v;
};
static_assert(sizeof(MESH_VERTEX) == 32);

// The texture name and material that both mesh files start with.
struct MESH_FILE_HEAD {
    static constexpr int NAME_LENGTH = 80;
    static constexpr const char* NO_TEXTURE = "NoTexture";

    MESH_FILE_HEAD();
    // Empty or null means no texture.
    void set_texture(const char* name);
    BOOL has_texture() const;
    BOOL equals(const MESH_FILE_HEAD* other) const;

    BOOL read(MESH_FILE_READER* reader);
    void write(FILE_BIN* file) const;

    char texture[NAME_LENGTH];
    // White diffuse and ambient, black specular with alpha 1, the rest zero.
    MESH_MATERIAL material;
};

class MESH_FILE_DATA {
public:
    // 16-bit indices address at most this many vertices.
    static constexpr int MAX_VERTICES = 65535;

    MESH_FILE_DATA() = default;
    MESH_FILE_DATA(const MESH_FILE_DATA&) = delete;
    MESH_FILE_DATA& operator=(const MESH_FILE_DATA&) = delete;
    virtual ~MESH_FILE_DATA() = default;

    // Replaces the record by the file; FALSE with one log line naming the file
    // and the fault (missing, truncated, counts or indices out of range, more
    // than 65535 vertices, non-finite numbers), and the record is left empty.
    BOOL load(const char* path);
    // FALSE, with the log line, when the file cannot be opened or the record
    // holds what load would refuse; nothing is written then.
    BOOL save(const char* path) const;

    void clear();
    void copy_from(const MESH_FILE_DATA* src);
    // The fault load would report for this data, or null when it is sound.
    const char* find_fault() const;
    // Same texture name, material bytes, vertices and indices.
    BOOL equals(const MESH_FILE_DATA* other) const;

    int get_vertex_count() const { return vertices.get_count(); }
    int get_index_count() const { return indices.get_count(); }
    int get_triangle_count() const { return indices.get_count() / 3; }

    MESH_FILE_HEAD head;
    MEMBUFFER<MESH_VERTEX> vertices;
    MEMBUFFER<WORD> indices;
};

namespace mesh_file {
// Reads m indices that must form whole triangles over n vertices.
BOOL read_indices(MESH_FILE_READER* reader, MEMBUFFER<WORD>* out, int vertex_count);
// The first index at or beyond vertex_count, or -1.
int find_bad_index(const WORD* indices, int count, int vertex_count);
BOOL is_finite(float v);
// Same count and bytes.
template <class T>
BOOL same_buffer(const MEMBUFFER<T>& a, const MEMBUFFER<T>& b)
{
    return a.get_count() == b.get_count() &&
           (a.get_byte_size() == 0 || std::memcmp(a.get_data(), b.get_data(), a.get_byte_size()) == 0);
}
}  // namespace mesh_file
