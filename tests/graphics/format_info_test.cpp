// Format answers the texture, buffer and mesh code rely on.
#include <gtest/gtest.h>

#include <cstring>

#include "graphics/format_info.h"
#include "platform/d3dx_math.h"

using namespace platform;

namespace {

// An offset is the sum of the parts stored before the element, and -1 means the format lacks it.
// 0x112 is position, normal and one texture set, so the set starts at 12 + 12 = 24. In 0x144 the
// position has four floats, which moves the diffuse colour from 12 to 16. FVF_TEX2 asks for the
// second set: in 0x202 it follows 12 bytes of position and 8 of the first set.
TEST(FORMAT_INFO, element_offsets_follow_the_vertex_layout)
{
    struct CASE {
        DWORD fvf, element;
        int offset;
    };
    const CASE cases[] = {
        {0x112, FVF_TEX1, 24},   {0x142, FVF_DIFFUSE, 12}, {0x142, FVF_TEX1, 16}, {0x42, FVF_TEX1, -1},
        {0x112, FVF_NORMAL, 12}, {0x112, FVF_XYZ, 0},      {0x102, FVF_NORMAL, -1}, {0x1C2, FVF_SPECULAR, 16},
        {0x202, FVF_TEX2, 20},   {0x102, FVF_TEX2, -1},    {0x502, FVF_TEX1, -1},  // five sets: none counts
        {0x144, FVF_DIFFUSE, 16}, {0x152, FVF_TEX1, 28},
    };
    for (const CASE& c : cases) {
        EXPECT_EQ(FORMAT_INFO::get_element_offset(c.fvf, c.element), c.offset)
            << std::hex << c.fvf << " " << c.element;
    }
}

// Position takes 12 bytes (16 with its fourth float), a normal 12, each colour 4 and each texture
// set 8. So 0x152 is 12 + 12 + 4 + 8 = 36, and 0x402 with four sets is 12 + 32 = 44. Five sets in
// 0x502 add nothing, which leaves 12.
TEST(FORMAT_INFO, vertex_sizes_add_up_the_flags)
{
    const std::pair<DWORD, int> cases[] = {{0x112, 32}, {0x102, 20}, {0x42, 16}, {0x152, 36}, {0x142, 24},
                                           {0x52, 28},  {0x1C4, 32}, {0x502, 12}, {0x402, 44}};
    for (auto [fvf, size] : cases) {
        EXPECT_EQ(FORMAT_INFO::get_vertex_size(fvf), size) << std::hex << fvf;
    }
}

TEST(FORMAT_INFO, formats_have_their_names_sizes_and_alpha)
{
    struct CASE {
        DWORD format;
        const char* name;
        int bytes;
        BOOL alpha;
    };
    // Zero bytes stands for formats without a whole size per pixel, such as the block-compressed
    // ones, as well as for unknown values, so callers must not divide by it unchecked.
    const CASE cases[] = {
        {FMT_UNKNOWN, "D3DFMT_UNKNOWN", 0, FALSE},   {FMT_R8G8B8, "D3DFMT_R8G8B8", 3, FALSE},
        {FMT_A8R8G8B8, "D3DFMT_A8R8G8B8", 4, TRUE},  {FMT_R5G6B5, "D3DFMT_R5G6B5", 2, FALSE},
        {FMT_A4R4G4B4, "D3DFMT_A4R4G4B4", 2, TRUE},  {FMT_A4L4, "D3DFMT_A4L4", 1, TRUE},
        {63, "D3DFMT_Q8W8V8U8", 4, FALSE},          {FMT_D15S1, "D3DFMT_D15S1", 2, FALSE},
        {FMT_INDEX32, "D3DFMT_INDEX32", 4, FALSE},   {FMT_VERTEXDATA, "D3DFMT_VERTEXDATA", 0, FALSE},
        {FMT_DXT1, "D3DFMT_DXT1", 0, FALSE},         {FMT_DXT5, "D3DFMT_DXT5", 0, TRUE},
        {0x32595559, "D3DFMT_YUY2", 0, FALSE},      {72, "Unknown Format", 0, FALSE},
    };
    for (const CASE& c : cases) {
        const FORMAT f = static_cast<FORMAT>(c.format);
        EXPECT_STREQ(FORMAT_INFO::get_format_name(f), c.name);
        EXPECT_EQ(FORMAT_INFO::get_bytes_per_pixel(f), c.bytes) << c.name;
        EXPECT_EQ(FORMAT_INFO::has_alpha(f), c.alpha) << c.name;
    }
}

// The ending is compared without regard to case and needs its dot. What counts is the end of the
// name, so a .tga in the middle does not match.
TEST(FORMAT_INFO, only_tga_and_dxt5_names_are_alpha_files)
{
    EXPECT_TRUE(FORMAT_INFO::is_alpha_file("Tex\\sky.TGA"));
    EXPECT_TRUE(FORMAT_INFO::is_alpha_file("smoke.dxt5"));
    EXPECT_FALSE(FORMAT_INFO::is_alpha_file("rock.bmp"));
    EXPECT_FALSE(FORMAT_INFO::is_alpha_file("rock.DXT1"));
    EXPECT_FALSE(FORMAT_INFO::is_alpha_file("tga"));
    EXPECT_FALSE(FORMAT_INFO::is_alpha_file("sky.tga.bak"));
}

TEST(FORMAT_INFO, a_colour_splits_into_its_channels_skipping_null_outputs)
{
    BYTE r = 0, g = 0, b = 0, a = 0;
    FORMAT_INFO::split_color(0x80112233, &r, &g, &b, &a);
    EXPECT_EQ(a, 0x80);
    EXPECT_EQ(r, 0x11);
    EXPECT_EQ(g, 0x22);
    EXPECT_EQ(b, 0x33);
    // Green still holds 0x22 from the first call, so 0xFF shows that it was written although its
    // neighbours were null.
    FORMAT_INFO::split_color(0xFFFFFFFF, nullptr, &g, nullptr, nullptr);
    EXPECT_EQ(g, 0xFF);
}

TEST(FORMAT_INFO, transforming_moves_positions_and_turns_normals_by_the_inverse_transpose)
{
    struct VERTEX {
        float x, y, z, nx, ny, nz, u, v;
    };
    VERTEX v[2] = {{1, 0, 0, 1, 0, 0, 0.25f, 0.5f}, {0, 1, 0, 0, 1, 0, 1, 1}};
    D3DXMATRIX scale, move, m;
    D3DXMatrixScaling(&scale, 2, 1, 1);
    D3DXMatrixTranslation(&move, 0, 0, 5);
    // Scale first, then move: (1, 0, 0) becomes (2, 0, 5). The inverse transpose shrinks the x
    // normal to 0.5 before it is brought back to length 1.
    D3DXMatrixMultiply(&m, &scale, &move);
    FORMAT_INFO::transform_vertices(&m, v, 2, 0x112, TRUE);
    EXPECT_FLOAT_EQ(v[0].x, 2);
    EXPECT_FLOAT_EQ(v[0].z, 5);
    EXPECT_FLOAT_EQ(v[1].y, 1);
    EXPECT_FLOAT_EQ(v[0].nx, 1);  // renormalised after the inverse scale
    EXPECT_FLOAT_EQ(v[1].ny, 1);
    EXPECT_FLOAT_EQ(v[0].u, 0.25f);  // texture coordinates untouched
    EXPECT_FLOAT_EQ(v[0].v, 0.5f);

    // A format without normals leaves the bytes after the position alone.
    float plain[5] = {1, 2, 3, 7, 8};
    FORMAT_INFO::transform_vertices(&move, plain, 1, 0x102, TRUE);
    EXPECT_FLOAT_EQ(plain[2], 8);
    EXPECT_FLOAT_EQ(plain[3], 7);
}

}  // namespace
