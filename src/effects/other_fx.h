#pragma once
// What the small screen-effect classes (screen blender, texture animation, lens
// flares, mini sprites) share: the vertex records of the two pooled formats they
// draw through, and the reading and writing of their texture names.
//
// A texture is "missing" when the texture manager gives none or when it holds no
// image (its file and the stand-in image both absent): such an effect still
// loads, steps and saves, but draws nothing. Main thread only.
#include "graphics/vertex_buffer.h"
#include "platform/d3dx_types.h"

class FILE_DESC;
class PATH_INTERFACE;
class TEXTURE;

namespace OTHER_FX {

// VF_XYZ_TEX1 (0x102).
struct VERTEX_TEX1 {
    float x, y, z, u, v;
};
static_assert(sizeof(VERTEX_TEX1) == VF_XYZ_TEX1.stride);

// VF_XYZ_DIFFUSE_TEX1 (0x142).
struct VERTEX_DIFFUSE_TEX1 {
    float x, y, z;
    D3DCOLOR color;
    float u, v;
};
static_assert(sizeof(VERTEX_DIFFUSE_TEX1) == VF_XYZ_DIFFUSE_TEX1.stride);

inline VERTEX_TEX1 make_vertex(const D3DXVECTOR3& p, float u, float v) { return {p.x, p.y, p.z, u, v}; }
inline VERTEX_DIFFUSE_TEX1 make_vertex(const D3DXVECTOR3& p, D3DCOLOR c, float u, float v)
{
    return {p.x, p.y, p.z, c, u, v};
}

// The word saved for an effect without a texture; reading it gives none.
inline constexpr const char* NO_TEXTURE_NAME = "None";

// Reads one word and drops it: the key words of the effect blocks are not compared.
void skip_label(FILE_DESC* f);
// The texture of that name from the renderer's texture manager; "None" gives
// null quietly, any other name the manager cannot give logs one line naming
// `owner`.
TEXTURE* find_texture(const char* name, PATH_INTERFACE* paths, const char* owner);
// Reads the texture name (one word) and finds it; a file that ends before the
// name gives none, with one log line.
TEXTURE* read_texture(FILE_DESC* f, PATH_INTERFACE* paths, const char* owner);
// The texture's name, or "None" without one, after a tab.
void write_texture_name(FILE_DESC* f, const TEXTURE* texture);
// True when the texture can be drawn: it exists and holds an image.
bool can_draw(const TEXTURE* texture);

}  // namespace OTHER_FX
