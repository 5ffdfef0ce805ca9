/*
 * Answers questions about pixel formats and flexible vertex formats. Format names come from a
 * table here, while pixel sizes and alpha come from the platform's functions. A vertex is handled
 * as raw bytes: position, normal, transformed position, diffuse, specular, then coordinate sets of
 * two floats. get_vertex_size and get_element_offset hold the same element sizes and have to
 * change together, because the two transform functions step through a vertex array with their
 * results.
 */
#include "graphics/format_info.h"

#include <cstring>

#include "foundation/names.h"
#include "platform/d3dx_math.h"

using namespace platform;

namespace {

struct FORMAT_ROW {
    FORMAT format;
    const char* name;
};

// Some of these (the bump and YUV formats) no texture of ours is made in, but
// settings files and log lines may still name them. Their sizes and alpha are
// the platform's (platform/pixel_format.h), shared with the device.
const FORMAT_ROW FORMATS[] = {
    {FMT_UNKNOWN, "D3DFMT_UNKNOWN"},
    {FMT_R8G8B8, "D3DFMT_R8G8B8"},
    {FMT_A8R8G8B8, "D3DFMT_A8R8G8B8"},
    {FMT_X8R8G8B8, "D3DFMT_X8R8G8B8"},
    {FMT_R5G6B5, "D3DFMT_R5G6B5"},
    {FMT_X1R5G5B5, "D3DFMT_X1R5G5B5"},
    {FMT_A1R5G5B5, "D3DFMT_A1R5G5B5"},
    {FMT_A4R4G4B4, "D3DFMT_A4R4G4B4"},
    {FMT_R3G3B2, "D3DFMT_R3G3B2"},
    {FMT_A8, "D3DFMT_A8"},
    {FMT_A8R3G3B2, "D3DFMT_A8R3G3B2"},
    {FMT_X4R4G4B4, "D3DFMT_X4R4G4B4"},
    {FMT_A8P8, "D3DFMT_A8P8"},
    {FMT_P8, "D3DFMT_P8"},
    {FMT_L8, "D3DFMT_L8"},
    {FMT_A8L8, "D3DFMT_A8L8"},
    {FMT_A4L4, "D3DFMT_A4L4"},
    {FMT_V8U8, "D3DFMT_V8U8"},
    {FMT_L6V5U5, "D3DFMT_L6V5U5"},
    {FMT_X8L8V8U8, "D3DFMT_X8L8V8U8"},
    {FMT_Q8W8V8U8, "D3DFMT_Q8W8V8U8"},
    {FMT_V16U16, "D3DFMT_V16U16"},
    {FMT_W11V11U10, "D3DFMT_W11V11U10"},
    {FMT_D16_LOCKABLE, "D3DFMT_D16_LOCKABLE"},
    {FMT_D32, "D3DFMT_D32"},
    {FMT_D15S1, "D3DFMT_D15S1"},
    {FMT_D24S8, "D3DFMT_D24S8"},
    {FMT_D24X8, "D3DFMT_D24X8"},
    {FMT_D24X4S4, "D3DFMT_D24X4S4"},
    {FMT_D16, "D3DFMT_D16"},
    {FMT_VERTEXDATA, "D3DFMT_VERTEXDATA"},
    {FMT_INDEX16, "D3DFMT_INDEX16"},
    {FMT_INDEX32, "D3DFMT_INDEX32"},
    {FMT_DXT1, "D3DFMT_DXT1"},
    {FMT_DXT2, "D3DFMT_DXT2"},
    {FMT_DXT3, "D3DFMT_DXT3"},
    {FMT_DXT4, "D3DFMT_DXT4"},
    {FMT_DXT5, "D3DFMT_DXT5"},
    {FMT_YUY2, "D3DFMT_YUY2"},
    {FMT_UYVY, "D3DFMT_UYVY"},
};

// Linear search; a value without a row gives null, which get_format_name turns into its fallback
// text. FMT_UNKNOWN has a row of its own, so it is found.
const FORMAT_ROW* find_format(FORMAT f)
{
    for (const FORMAT_ROW& row : FORMATS) {
        if (row.format == f) {
            return &row;
        }
    }
    return nullptr;
}

// The number of coordinate sets is a small number in a bit field of the FVF, not one flag per set.
// A count above 4 is answered with 0, so the size and offset functions then see no coordinates.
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

int FORMAT_INFO::get_bytes_per_pixel(FORMAT f) { return int(format_pixel_bytes(f)); }

BOOL FORMAT_INFO::has_alpha(FORMAT f) { return format_has_alpha(f) ? TRUE : FALSE; }

BOOL FORMAT_INFO::is_alpha_file(const char* name)
{
    // Only the text from the last dot on counts: "wall.old.tga" is judged by ".tga". A null name
    // or one without a dot gives FALSE.
    const char* dot = name ? std::strrchr(name, '.') : nullptr;
    return dot && (str_equal(dot, ".TGA") || str_equal(dot, ".DXT5"));
}

// Sums the sizes of the elements present: FVF_XYZ, FVF_NORMAL and one coordinate set give 12 + 12
// + 8 = 32 bytes.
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
    // Adds up the present elements that lie before the wanted one; the table's order is therefore
    // the order in memory.
    for (const auto& e : LAYOUT) {
        if (fvf & e.flag) {
            if (element == e.flag) {
                return offset;
            }
            offset += e.size;
        }
    }
    // By now offset is the start of the coordinate sets. With position, normal, diffuse and two
    // sets it is 12 + 12 + 4 = 28, so FVF_TEX2 (set 1) gives 28 + 8 = 36.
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
    // The cast to BYTE drops the higher channels: 0x80FF4020 gives a 128, r 255, g 64, b 32.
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
    // The inverse transpose keeps normals perpendicular to their surface under uneven scaling,
    // where m itself would tilt them. m must be invertible for this.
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
