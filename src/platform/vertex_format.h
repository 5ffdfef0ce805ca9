#pragma once
// Vertex-format flags. The bit values are the ones the game's stored meshes and
// vertex declarations carry, so they must not change.
#include "platform/win_types.h"

namespace platform {

constexpr DWORD FVF_POSITION_MASK = 0x00E;
constexpr DWORD FVF_XYZ = 0x002;
constexpr DWORD FVF_XYZRHW = 0x004;
constexpr DWORD FVF_XYZB1 = 0x006;
constexpr DWORD FVF_XYZB2 = 0x008;
constexpr DWORD FVF_XYZB3 = 0x00A;
constexpr DWORD FVF_XYZB4 = 0x00C;
constexpr DWORD FVF_XYZB5 = 0x00E;
constexpr DWORD FVF_NORMAL = 0x010;
constexpr DWORD FVF_PSIZE = 0x020;
constexpr DWORD FVF_DIFFUSE = 0x040;
constexpr DWORD FVF_SPECULAR = 0x080;

constexpr DWORD FVF_TEXCOUNT_MASK = 0xF00;
constexpr DWORD FVF_TEXCOUNT_SHIFT = 8;
constexpr DWORD FVF_TEX0 = 0x000;
constexpr DWORD FVF_TEX1 = 0x100;
constexpr DWORD FVF_TEX2 = 0x200;
constexpr DWORD FVF_TEX3 = 0x300;
constexpr DWORD FVF_TEX4 = 0x400;
constexpr DWORD FVF_TEX5 = 0x500;
constexpr DWORD FVF_TEX6 = 0x600;
constexpr DWORD FVF_TEX7 = 0x700;
constexpr DWORD FVF_TEX8 = 0x800;

// Two bits per coordinate set from bit 16 give its float count; 0 means two floats.
constexpr DWORD FVF_TEXTUREFORMAT1 = 3;
constexpr DWORD FVF_TEXTUREFORMAT2 = 0;
constexpr DWORD FVF_TEXTUREFORMAT3 = 1;
constexpr DWORD FVF_TEXTUREFORMAT4 = 2;
constexpr DWORD FVF_TEXCOORDSIZE1(int set) { return FVF_TEXTUREFORMAT1 << (set * 2 + 16); }
constexpr DWORD FVF_TEXCOORDSIZE2(int set) { return FVF_TEXTUREFORMAT2 << (set * 2 + 16); }
constexpr DWORD FVF_TEXCOORDSIZE3(int set) { return FVF_TEXTUREFORMAT3 << (set * 2 + 16); }
constexpr DWORD FVF_TEXCOORDSIZE4(int set) { return FVF_TEXTUREFORMAT4 << (set * 2 + 16); }

// Number of texture coordinate sets in a format (0..8; larger counts are clamped to 8).
constexpr int fvf_texture_count(DWORD fvf)
{
    const int count = static_cast<int>((fvf & FVF_TEXCOUNT_MASK) >> FVF_TEXCOUNT_SHIFT);
    return count > 8 ? 8 : count;
}

// Bytes of coordinate set `set` (4, 8, 12 or 16).
constexpr int fvf_texcoord_size(DWORD fvf, int set)
{
    switch ((fvf >> (set * 2 + 16)) & 3) {
    case FVF_TEXTUREFORMAT1: return 4;
    case FVF_TEXTUREFORMAT3: return 12;
    case FVF_TEXTUREFORMAT4: return 16;
    default: return 8;
    }
}

// Bytes of the position part: 12 for xyz, 16 for xyzrhw, 12 plus 4 per blend weight.
constexpr int fvf_position_size(DWORD fvf)
{
    switch (fvf & FVF_POSITION_MASK) {
    case 0: return 0;
    case FVF_XYZRHW: return 16;
    case FVF_XYZ: return 12;
    default: return 12 + 4 * static_cast<int>(((fvf & FVF_POSITION_MASK) - FVF_XYZRHW) / 2);
    }
}

// Bytes of one vertex of the format, in the order position, normal, point size,
// diffuse, specular, texture sets.
constexpr int fvf_vertex_size(DWORD fvf)
{
    int size = fvf_position_size(fvf);
    if (fvf & FVF_NORMAL) size += 12;
    if (fvf & FVF_PSIZE) size += 4;
    if (fvf & FVF_DIFFUSE) size += 4;
    if (fvf & FVF_SPECULAR) size += 4;
    for (int set = 0; set < fvf_texture_count(fvf); ++set) size += fvf_texcoord_size(fvf, set);
    return size;
}

static_assert(fvf_vertex_size(FVF_XYZ) == 12);
static_assert(fvf_vertex_size(FVF_XYZB1) == 16 && fvf_vertex_size(FVF_XYZB5) == 32);
static_assert(fvf_vertex_size(FVF_XYZ | FVF_DIFFUSE | FVF_TEX1) == 24);
static_assert(fvf_vertex_size(FVF_XYZ | FVF_NORMAL | FVF_TEX1) == 32);
static_assert(fvf_vertex_size(FVF_XYZRHW | FVF_DIFFUSE) == 20);

}  // namespace platform
