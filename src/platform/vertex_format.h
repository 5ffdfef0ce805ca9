#pragma once
// Vertex-format flags. The bit values are the ones the game's stored meshes and
// vertex declarations carry, so they must not change.
#include "platform/win_types.h"

constexpr DWORD D3DFVF_POSITION_MASK = 0x00E;
constexpr DWORD D3DFVF_XYZ = 0x002;
constexpr DWORD D3DFVF_XYZRHW = 0x004;
constexpr DWORD D3DFVF_XYZB1 = 0x006;
constexpr DWORD D3DFVF_XYZB2 = 0x008;
constexpr DWORD D3DFVF_XYZB3 = 0x00A;
constexpr DWORD D3DFVF_XYZB4 = 0x00C;
constexpr DWORD D3DFVF_XYZB5 = 0x00E;
constexpr DWORD D3DFVF_NORMAL = 0x010;
constexpr DWORD D3DFVF_PSIZE = 0x020;
constexpr DWORD D3DFVF_DIFFUSE = 0x040;
constexpr DWORD D3DFVF_SPECULAR = 0x080;

constexpr DWORD D3DFVF_TEXCOUNT_MASK = 0xF00;
constexpr DWORD D3DFVF_TEXCOUNT_SHIFT = 8;
constexpr DWORD D3DFVF_TEX0 = 0x000;
constexpr DWORD D3DFVF_TEX1 = 0x100;
constexpr DWORD D3DFVF_TEX2 = 0x200;
constexpr DWORD D3DFVF_TEX3 = 0x300;
constexpr DWORD D3DFVF_TEX4 = 0x400;
constexpr DWORD D3DFVF_TEX5 = 0x500;
constexpr DWORD D3DFVF_TEX6 = 0x600;
constexpr DWORD D3DFVF_TEX7 = 0x700;
constexpr DWORD D3DFVF_TEX8 = 0x800;

// Two bits per coordinate set from bit 16 give its float count; 0 means two floats.
constexpr DWORD D3DFVF_TEXTUREFORMAT1 = 3;
constexpr DWORD D3DFVF_TEXTUREFORMAT2 = 0;
constexpr DWORD D3DFVF_TEXTUREFORMAT3 = 1;
constexpr DWORD D3DFVF_TEXTUREFORMAT4 = 2;
constexpr DWORD D3DFVF_TEXCOORDSIZE1(int set) { return D3DFVF_TEXTUREFORMAT1 << (set * 2 + 16); }
constexpr DWORD D3DFVF_TEXCOORDSIZE2(int set) { return D3DFVF_TEXTUREFORMAT2 << (set * 2 + 16); }
constexpr DWORD D3DFVF_TEXCOORDSIZE3(int set) { return D3DFVF_TEXTUREFORMAT3 << (set * 2 + 16); }
constexpr DWORD D3DFVF_TEXCOORDSIZE4(int set) { return D3DFVF_TEXTUREFORMAT4 << (set * 2 + 16); }

// Number of texture coordinate sets in a format (0..8; larger counts are clamped to 8).
constexpr int fvf_texture_count(DWORD fvf)
{
    const int count = static_cast<int>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
    return count > 8 ? 8 : count;
}

// Bytes of coordinate set `set` (4, 8, 12 or 16).
constexpr int fvf_texcoord_size(DWORD fvf, int set)
{
    switch ((fvf >> (set * 2 + 16)) & 3) {
    case D3DFVF_TEXTUREFORMAT1: return 4;
    case D3DFVF_TEXTUREFORMAT3: return 12;
    case D3DFVF_TEXTUREFORMAT4: return 16;
    default: return 8;
    }
}

// Bytes of the position part: 12 for xyz, 16 for xyzrhw, 12 plus 4 per blend weight.
constexpr int fvf_position_size(DWORD fvf)
{
    switch (fvf & D3DFVF_POSITION_MASK) {
    case 0: return 0;
    case D3DFVF_XYZRHW: return 16;
    case D3DFVF_XYZ: return 12;
    default: return 12 + 4 * static_cast<int>(((fvf & D3DFVF_POSITION_MASK) - D3DFVF_XYZRHW) / 2);
    }
}

// Bytes of one vertex of the format, in the order position, normal, point size,
// diffuse, specular, texture sets.
constexpr int fvf_vertex_size(DWORD fvf)
{
    int size = fvf_position_size(fvf);
    if (fvf & D3DFVF_NORMAL) size += 12;
    if (fvf & D3DFVF_PSIZE) size += 4;
    if (fvf & D3DFVF_DIFFUSE) size += 4;
    if (fvf & D3DFVF_SPECULAR) size += 4;
    for (int set = 0; set < fvf_texture_count(fvf); ++set) size += fvf_texcoord_size(fvf, set);
    return size;
}

static_assert(fvf_vertex_size(D3DFVF_XYZ) == 12);
static_assert(fvf_vertex_size(D3DFVF_XYZB1) == 16 && fvf_vertex_size(D3DFVF_XYZB5) == 32);
static_assert(fvf_vertex_size(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1) == 24);
static_assert(fvf_vertex_size(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1) == 32);
static_assert(fvf_vertex_size(D3DFVF_XYZRHW | D3DFVF_DIFFUSE) == 20);
