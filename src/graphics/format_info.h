#pragma once
// Stateless answers about surface formats and flexible vertex formats that the
// texture, buffer and mesh code share. The renderer keeps one instance; every
// operation is static, so callers may just as well use the class name.
#include "platform/d3dx_types.h"
#include "platform/device_types.h"

class FORMAT_INFO {
public:
    virtual ~FORMAT_INFO() = default;

    // The enumerator name ("D3DFMT_DXT1"), "Unknown Format" for other values.
    static const char* get_format_name(platform::FORMAT f);
    // 0 for the block and YUV formats, vertex data and unknown values.
    static int get_bytes_per_pixel(platform::FORMAT f);
    // DXT1's one-bit alpha does not count.
    static BOOL has_alpha(platform::FORMAT f);
    // The name ends in ".tga" or ".DXT5" (any case): its texture wants alpha.
    static BOOL is_alpha_file(const char* name);

    static int get_vertex_size(DWORD fvf);
    // Byte offset of one element (a flag, or FVF_TEX1..FVF_TEX4 for the first to
    // fourth coordinate set) in a vertex of format fvf; -1 when absent.
    static int get_element_offset(DWORD fvf, DWORD element);
    // Null pointers are skipped.
    static void split_color(D3DCOLOR c, BYTE* r, BYTE* g, BYTE* b, BYTE* a);
    // Positions by m; with normals, the normals by the inverse transpose of m.
    static void transform_vertices(const D3DXMATRIX* m, void* vertices, int count, DWORD fvf, BOOL normals);
    // Normals by n, renormalised; nothing for a format without normals.
    static void transform_normals(const D3DXMATRIX* n, void* vertices, int count, DWORD fvf);
};
