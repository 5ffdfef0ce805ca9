#include "graphics/format_info.h"

#include <cstring>

#include "foundation/names.h"
#include "platform/d3dx_math.h"

using namespace platform;

namespace {

struct FORMAT_ROW {
    DWORD format;
    const char* name;
    int bytes_per_pixel;
    BOOL alpha;
};

constexpr DWORD fourcc(const char (&s)[5])
{
    return DWORD(BYTE(s[0])) | DWORD(BYTE(s[1])) << 8 | DWORD(BYTE(s[2])) << 16 | DWORD(BYTE(s[3])) << 24;
}

// Some of these (the bump and YUV formats) no texture of ours is made in, but
// settings files and log lines may still name them.
const FORMAT_ROW FORMATS[] = {
    {0, "D3DFMT_UNKNOWN", 0, FALSE},
    {20, "D3DFMT_R8G8B8", 3, FALSE},
    {21, "D3DFMT_A8R8G8B8", 4, TRUE},
    {22, "D3DFMT_X8R8G8B8", 4, FALSE},
    {23, "D3DFMT_R5G6B5", 2, FALSE},
    {24, "D3DFMT_X1R5G5B5", 2, FALSE},
    {25, "D3DFMT_A1R5G5B5", 2, TRUE},
    {26, "D3DFMT_A4R4G4B4", 2, TRUE},
    {27, "D3DFMT_R3G3B2", 1, FALSE},
    {28, "D3DFMT_A8", 1, TRUE},
    {29, "D3DFMT_A8R3G3B2", 2, TRUE},
    {30, "D3DFMT_X4R4G4B4", 2, FALSE},
    {40, "D3DFMT_A8P8", 2, TRUE},
    {41, "D3DFMT_P8", 1, FALSE},
    {50, "D3DFMT_L8", 1, FALSE},
    {51, "D3DFMT_A8L8", 2, TRUE},
    {52, "D3DFMT_A4L4", 1, TRUE},
    {60, "D3DFMT_V8U8", 2, FALSE},
    {61, "D3DFMT_L6V5U5", 2, FALSE},
    {62, "D3DFMT_X8L8V8U8", 4, FALSE},
    {63, "D3DFMT_Q8W8V8U8", 4, FALSE},
    {64, "D3DFMT_V16U16", 4, FALSE},
    {65, "D3DFMT_W11V11U10", 4, FALSE},
    {70, "D3DFMT_D16_LOCKABLE", 2, FALSE},
    {71, "D3DFMT_D32", 4, FALSE},
    {73, "D3DFMT_D15S1", 2, FALSE},
    {75, "D3DFMT_D24S8", 4, FALSE},
    {77, "D3DFMT_D24X8", 4, FALSE},
    {79, "D3DFMT_D24X4S4", 4, FALSE},
    {80, "D3DFMT_D16", 2, FALSE},
    {100, "D3DFMT_VERTEXDATA", 0, FALSE},
    {101, "D3DFMT_INDEX16", 2, FALSE},
    {102, "D3DFMT_INDEX32", 4, FALSE},
    {fourcc("DXT1"), "D3DFMT_DXT1", 0, FALSE},
    {fourcc("DXT2"), "D3DFMT_DXT2", 0, TRUE},
    {fourcc("DXT3"), "D3DFMT_DXT3", 0, TRUE},
    {fourcc("DXT4"), "D3DFMT_DXT4", 0, TRUE},
    {fourcc("DXT5"), "D3DFMT_DXT5", 0, TRUE},
    {fourcc("YUY2"), "D3DFMT_YUY2", 0, FALSE},
    {fourcc("UYVY"), "D3DFMT_UYVY", 0, FALSE},
};

const FORMAT_ROW* find_format(FORMAT f)
{
    for (const FORMAT_ROW& row : FORMATS) {
        if (row.format == DWORD(f)) {
            return &row;
        }
    }
    return nullptr;
}

int texcoord_count(DWORD fvf)
{
    DWORD n = (fvf & FVF_TEXCOUNT_MASK) >> FVF_TEXCOUNT_SHIFT;
    return n >= 1 && n <= 4 ? int(n) : 0;
}

}  // namespace

const char* FORMAT_INFO::get_format_name(FORMAT f)
{
    const FORMAT_ROW* row = find_format(f);
    return row ? row->name : "Unknown Format";
}

int FORMAT_INFO::get_bytes_per_pixel(FORMAT f)
{
    const FORMAT_ROW* row = find_format(f);
    return row ? row->bytes_per_pixel : 0;
}

BOOL FORMAT_INFO::has_alpha(FORMAT f)
{
    const FORMAT_ROW* row = find_format(f);
    return row ? row->alpha : FALSE;
}

BOOL FORMAT_INFO::is_alpha_file(const char* name)
{
    const char* dot = name ? std::strrchr(name, '.') : nullptr;
    return dot && (str_equal(dot, ".TGA") || str_equal(dot, ".DXT5"));
}

int FORMAT_INFO::get_vertex_size(DWORD fvf)
{
    int size = 0;
    if (fvf & FVF_XYZ) size += 12;
    if (fvf & FVF_NORMAL) size += 12;
    if (fvf & FVF_XYZRHW) size += 16;
    size += 8 * texcoord_count(fvf);
    if (fvf & FVF_DIFFUSE) size += 4;
    if (fvf & FVF_SPECULAR) size += 4;
    return size;
}

int FORMAT_INFO::get_element_offset(DWORD fvf, DWORD element)
{
    static const struct {
        DWORD flag;
        int size;
    } LAYOUT[] = {{FVF_XYZ, 12}, {FVF_NORMAL, 12}, {FVF_XYZRHW, 16}, {FVF_DIFFUSE, 4}, {FVF_SPECULAR, 4}};
    int offset = 0;
    for (const auto& e : LAYOUT) {
        if (fvf & e.flag) {
            if (element == e.flag) {
                return offset;
            }
            offset += e.size;
        }
    }
    if (element >= FVF_TEX1 && element <= FVF_TEX4 && (element & ~FVF_TEXCOUNT_MASK) == 0) {
        int set = int(element >> FVF_TEXCOUNT_SHIFT) - 1;
        if (set < texcoord_count(fvf)) {
            return offset + 8 * set;
        }
    }
    return -1;
}

void FORMAT_INFO::split_color(D3DCOLOR c, BYTE* r, BYTE* g, BYTE* b, BYTE* a)
{
    if (a) *a = BYTE(c >> 24);
    if (r) *r = BYTE(c >> 16);
    if (g) *g = BYTE(c >> 8);
    if (b) *b = BYTE(c);
}

void FORMAT_INFO::transform_vertices(const D3DXMATRIX* m, void* vertices, int count, DWORD fvf, BOOL normals)
{
    const int size = get_vertex_size(fvf);
    BYTE* v = static_cast<BYTE*>(vertices);
    for (int i = 0; i < count; ++i, v += size) {
        D3DXVECTOR3 p;
        std::memcpy(&p, v, sizeof p);
        D3DXVec3TransformCoord(&p, &p, m);
        std::memcpy(v, &p, sizeof p);
    }
    if (normals) {
        D3DXMATRIX inverse, n;
        D3DXMatrixInverse(&inverse, nullptr, m);
        D3DXMatrixTranspose(&n, &inverse);
        transform_normals(&n, vertices, count, fvf);
    }
}

void FORMAT_INFO::transform_normals(const D3DXMATRIX* n, void* vertices, int count, DWORD fvf)
{
    if (!(fvf & FVF_NORMAL)) {
        return;
    }
    const int size = get_vertex_size(fvf);
    BYTE* v = static_cast<BYTE*>(vertices) + get_element_offset(fvf, FVF_NORMAL);
    for (int i = 0; i < count; ++i, v += size) {
        D3DXVECTOR3 normal;
        std::memcpy(&normal, v, sizeof normal);
        D3DXVec3TransformNormal(&normal, &normal, n);
        D3DXVec3Normalize(&normal, &normal);
        std::memcpy(v, &normal, sizeof normal);
    }
}
