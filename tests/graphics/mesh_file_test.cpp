/*
 * Builds meshes in memory from simple shapes, checks their geometry, and takes them through saving
 * and loading as MSH files. One table of shapes feeds both the geometry test and the round trip,
 * so a new entry is checked by both. The tests of broken files start from the bytes of one good
 * box, cut or patch a copy at fixed offsets, and expect the load to fail with an empty record and
 * one log line that names the fault. A test that reads the log sets up its folder before the first
 * call that may write a line, because that is what redirects the log.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "graphics/mesh_builder.h"
#include "graphics/mesh_file.h"
#include "mesh_fixtures.h"

namespace {

using kt_test::MESH_TEST_FOLDER;

D3DXVECTOR3 sub(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
// Taken over the edges from the first corner, this points to the side from which the triangle is
// seen clockwise. For the quad corners (-1, 0.5), (1, 0.5), (1, -0.5) the edges are (2, 0, 0) and
// (2, -1, 0), and the result is (0, 0, -2), towards a viewer looking along +z.
D3DXVECTOR3 cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// One shape to build and the sign its faces are judged by: 1 when they show outward, -1 when they
// show inward.
struct SHAPE_CASE {
    const char* name;
    std::function<void(MESH_BUILDER*)> add;
    // Where the faces should point at a vertex p: from the centre outward (or inward).
    float facing;
};

const SHAPE_CASE SHAPES[] = {
    {"box", [](MESH_BUILDER* b) { b->add_box(1, 2, 3); }, 1},
    {"cylinder", [](MESH_BUILDER* b) { b->add_cylinder(0.5f, 2, 12, 3); }, 1},
    {"cone", [](MESH_BUILDER* b) { b->add_cone(1, 2, 10); }, 1},
    {"sphere", [](MESH_BUILDER* b) { b->add_sphere(1.5f, 12, 8); }, 1},
    {"prism", [](MESH_BUILDER* b) { b->add_prism(1, 2, 5); }, 1},
    {"inward cube", [](MESH_BUILDER* b) { b->add_inward_cube(10); }, -1},
    {"mirrored rotated box",
     [](MESH_BUILDER* b) {
         // A negative scale on one axis mirrors the box, which reverses the winding of its
         // triangles. The case passes only if the builder turns the winding back and keeps the
         // normals in step.
         SHAPE_TRANSFORM t;
         t.scale = D3DXVECTOR3(-1, 2, 1);
         t.rotation = D3DXVECTOR3(30, 45, 10);
         b->add_box(1, 1, 1, &t);
     },
     1},
};

}  // namespace

// Every closed shape: unit normals, triangles wound clockwise seen from the
// side the shape shows (their front normal agrees with the vertex normals and
// points away from the centre, or towards it for the inward cube), texture
// coordinates inside 0..1.
TEST(MeshBuilder, ShapesFollowTheEngineConventions)
{
    for (const SHAPE_CASE& shape : SHAPES) {
        MESH_BUILDER b;
        shape.add(&b);
        MESH_FILE_DATA mesh;
        ASSERT_TRUE(b.to_mesh(&mesh)) << shape.name;
        ASSERT_GT(mesh.get_triangle_count(), 0) << shape.name;
        for (int i = 0; i < mesh.get_vertex_count(); ++i) {
            const MESH_VERTEX& v = mesh.vertices.get_data()[i];
            // The dot product of a normal with itself is its squared length, so no root is needed
            // to compare with 1.
            EXPECT_NEAR(dot(v.normal, v.normal), 1.0f, 1e-4f) << shape.name << " vertex " << i;
            EXPECT_TRUE(v.u >= 0 && v.u <= 1 && v.v >= 0 && v.v <= 1) << shape.name << " vertex " << i;
        }
        for (int t = 0; t < mesh.get_triangle_count(); ++t) {
            // Each triangle is three consecutive indices, so triangle t starts at 3 * t.
            const WORD* c = mesh.indices.get_data() + 3 * t;
            const MESH_VERTEX* v = mesh.vertices.get_data();
            // Left unnormalised because only the sign of the products below counts. A triangle
            // without area gives a zero vector and fails both checks, as they ask for more than
            // zero.
            D3DXVECTOR3 front = cross(sub(v[c[1]].position, v[c[0]].position), sub(v[c[2]].position, v[c[0]].position));
            // The centroid serves as the direction away from the centre. That holds only for
            // convex shapes built around the origin; a shape added off centre to the table could
            // fail here with correct winding.
            D3DXVECTOR3 centroid{(v[c[0]].position.x + v[c[1]].position.x + v[c[2]].position.x) / 3,
                                 (v[c[0]].position.y + v[c[1]].position.y + v[c[2]].position.y) / 3,
                                 (v[c[0]].position.z + v[c[1]].position.z + v[c[2]].position.z) / 3};
            EXPECT_GT(dot(front, v[c[0]].normal), 0.0f) << shape.name << " triangle " << t;
            // For the inward cube the product is negative, and a facing of -1 makes it positive.
            EXPECT_GT(dot(front, centroid) * shape.facing, 0.0f) << shape.name << " triangle " << t;
        }
    }
}

// Seen by a viewer looking forward (+z), a quad's first triangle runs top left,
// top right, bottom right, and the top left corner has texture origin (0, 0).
TEST(MeshBuilder, QuadFacesAViewerLookingForwardWithTheTextureOriginTopLeft)
{
    MESH_BUILDER b;
    b.add_quad(2, 1);
    MESH_FILE_DATA mesh;
    ASSERT_TRUE(b.to_mesh(&mesh));
    ASSERT_EQ(mesh.get_triangle_count(), 2);
    const MESH_VERTEX* v = mesh.vertices.get_data();
    const WORD* c = mesh.indices.get_data();
    // A quad of width 2 and height 1 reaches 1 to each side and 0.5 up and down, which gives the
    // corners expected here.
    EXPECT_FLOAT_EQ(v[c[0]].position.x, -1);
    EXPECT_FLOAT_EQ(v[c[0]].position.y, 0.5f);
    EXPECT_FLOAT_EQ(v[c[0]].u, 0);
    EXPECT_FLOAT_EQ(v[c[0]].v, 0);
    EXPECT_FLOAT_EQ(v[c[1]].position.x, 1);
    EXPECT_FLOAT_EQ(v[c[1]].position.y, 0.5f);
    EXPECT_FLOAT_EQ(v[c[2]].position.x, 1);
    EXPECT_FLOAT_EQ(v[c[2]].position.y, -0.5f);
    // The viewer looks along +z, so a normal facing back at him is -z.
    EXPECT_FLOAT_EQ(v[0].normal.z, -1);
}

TEST(MeshBuilder, ShapesComposeWithTheirOwnTransforms)
{
    MESH_BUILDER b;
    // Two by two cells have 3 * 3 = 9 vertices and 2 * 4 = 8 triangles. The box adds 4 vertices
    // and 2 triangles for each of its 6 faces, 24 and 12.
    b.add_grid(4, 4, 2, 2);
    SHAPE_TRANSFORM lift;
    lift.translation = D3DXVECTOR3(0, 3, 0);
    // The scale must apply before the translation. The other way round the top would be 4 * (0.5 +
    // 3) = 14 and not 5.
    lift.scale = D3DXVECTOR3(1, 4, 1);
    b.add_box(1, 1, 1, &lift);
    MESH_FILE_DATA mesh;
    ASSERT_TRUE(b.to_mesh(&mesh));
    EXPECT_EQ(mesh.get_vertex_count(), 9 + 24);
    EXPECT_EQ(mesh.get_triangle_count(), 8 + 12);
    // Starts far below any vertex, so the first one replaces it.
    float top = -1e9f;
    for (int i = 0; i < mesh.get_vertex_count(); ++i) {
        top = std::fmax(top, mesh.vertices.get_data()[i].position.y);
    }
    EXPECT_FLOAT_EQ(top, 5.0f);  // 3 + 4 * 0.5
    // The grid was added first, so its vertices are the first nine; the transform of the box must
    // not have touched them.
    for (int i = 0; i < 9; ++i) {
        EXPECT_FLOAT_EQ(mesh.vertices.get_data()[i].normal.y, 1.0f);
    }
}

TEST(MeshBuilder, RefusesMoreVerticesThanSixteenBitIndicesReach)
{
    // Made before the builder runs, so that the refusal is logged to this test's own file.
    MESH_TEST_FOLDER folder("mesh_builder_big");
    MESH_BUILDER b;
    // 66049 vertices are more than the 65536 that a 16-bit index can tell apart.
    b.add_grid(1, 1, 256, 256);  // 257 * 257 vertices
    MESH_FILE_DATA mesh;
    EXPECT_FALSE(b.to_mesh(&mesh));
    EXPECT_EQ(mesh.get_vertex_count(), 0);
    EXPECT_NE(folder.log_text().find("66049 vertices"), std::string::npos) << folder.log_text();
}

TEST(MeshFile, EveryBuiltShapeLoadsBackAsWrittenAndSavesToTheSameBytes)
{
    MESH_TEST_FOLDER folder("mesh_round_trip");
    for (const SHAPE_CASE& shape : SHAPES) {
        MESH_BUILDER b;
        shape.add(&b);
        MESH_FILE_DATA mesh;
        ASSERT_TRUE(b.to_mesh(&mesh));
        mesh.head.set_texture("Rock.bmp");
        mesh.head.material.diffuse = {0.2f, 0.4f, 0.6f, 0.5f};
        mesh.head.material.power = 12.5f;
        // Every shape is written to the same file, so the first bytes are read before the second
        // save replaces them.
        std::string path = folder.path("Shape.MSH");
        ASSERT_TRUE(mesh.save(path.c_str())) << shape.name;
        std::string first = kt_test::read_file(path);
        MESH_FILE_DATA back;
        ASSERT_TRUE(back.load(path.c_str())) << shape.name;
        EXPECT_TRUE(back.equals(&mesh)) << shape.name;
        EXPECT_TRUE(back.head.equals(&mesh.head));
        ASSERT_TRUE(back.save(path.c_str()));
        EXPECT_EQ(kt_test::read_file(path), first) << shape.name;
    }
    // Checked once after the loop: no shape may have logged anything on the way.
    EXPECT_EQ(folder.log_text(), "");
}

TEST(MeshFile, AMeshWithoutTextureStoresNoTexture)
{
    MESH_TEST_FOLDER folder("mesh_no_texture");
    MESH_FILE_DATA mesh;
    mesh.head.set_texture("");
    ASSERT_TRUE(mesh.save(folder.path("Empty.MSH").c_str()));
    std::string bytes = kt_test::read_file(folder.path("Empty.MSH"));
    // Ten bytes for the nine letters of "NoTexture" and their end, 68 of material, then a vertex
    // count and an index count of 4 bytes each, both zero.
    ASSERT_EQ(bytes.size(), 10u + 68 + 4 + 4);
    // The length is given because the ten bytes include the zero at the end, which a plain C
    // string would drop.
    EXPECT_EQ(bytes.substr(0, 10), std::string("NoTexture\0", 10));
    MESH_FILE_DATA back;
    ASSERT_TRUE(back.load(folder.path("Empty.MSH").c_str()));
    // The placeholder name must read back as no texture, not as a file of that name. A mesh
    // without vertices is a valid record.
    EXPECT_FALSE(back.head.has_texture());
    EXPECT_EQ(back.get_vertex_count(), 0);
}

// A box of 24 vertices and 36 indices under the name "Box.bmp": 8 + 68 bytes,
// the vertex count at 76, vertices from 80, the index count at 848, indices from 852.
class BrokenMeshFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        MESH_BUILDER b;
        b.add_box(1, 1, 1);
        MESH_FILE_DATA mesh;
        ASSERT_TRUE(b.to_mesh(&mesh));
        mesh.head.set_texture("Box.bmp");
        ASSERT_TRUE(mesh.save(folder.path("Box.MSH").c_str()));
        good = kt_test::read_file(folder.path("Box.MSH"));
        // 24 vertices of 32 bytes reach from 80 to 848, and 36 indices of 2 bytes from 852 to 924.
        // The tests patch at these fixed offsets, so a change of the layout stops here, before any
        // test body runs, and not with puzzling faults later.
        ASSERT_EQ(good.size(), 852u + 72);
        ASSERT_EQ(kt_test::get_u32(good, 76), 24u);
        ASSERT_EQ(kt_test::get_u32(good, 848), 36u);
    }

    // Loads the bytes; the load must fail, leave the record empty and log one
    // line naming the file and `fault`.
    void expect_refused(const std::string& bytes, const char* fault, const char* label)
    {
        std::string path = folder.path("Broken.MSH");
        kt_test::write_file(path, bytes);
        // Cleared right before the load, since exactly one line is expected afterwards.
        folder.clear_log();
        MESH_FILE_DATA mesh;
        // The record starts with five vertices, so the zero counts below show that a failed load
        // also drops what was there before.
        mesh.vertices.resize(5);
        EXPECT_FALSE(mesh.load(path.c_str())) << label;
        EXPECT_EQ(mesh.get_vertex_count(), 0) << label;
        EXPECT_EQ(mesh.get_index_count(), 0) << label;
        kt_test::expect_one_log_line(folder, "MSH " + path, fault, label);
    }

    // As a member it exists before SetUp runs, so the log is already redirected when the good box
    // is saved.
    MESH_TEST_FOLDER folder{"mesh_broken"};
    std::string good;
};

TEST_F(BrokenMeshFile, EveryTruncationIsRefused)
{
    // The lengths fall inside each part of the file and on the borders between them: 8 ends the
    // name, 60 lies in the material, 78 splits the vertex count, 80 has the count but no vertex,
    // 407 splits vertex 10, and 923 lacks the last byte.
    struct CUT {
        size_t keep;
        const char* fault;
    } cuts[] = {
        {0, "no end of string"},    {5, "no end of string"},  {8, "material"},
        {60, "material"},           {78, "vertex count"},     {80, "vertex count 24 needs 768 bytes"},
        {80 + 32 * 10 + 7, "vertex count 24 needs"}, {850, "index count"}, {852, "index count 36 needs 72 bytes"},
        {852 + 71, "index count 36 needs"},
    };
    for (const CUT& cut : cuts) {
        expect_refused(good.substr(0, cut.keep), cut.fault, std::to_string(cut.keep).c_str());
    }
    // The table checks the wording at chosen lengths; this goes through all 924 shorter lengths
    // and checks only that the load fails.
    kt_test::expect_every_cut_refused<MESH_FILE_DATA>(folder, good, "Cut.MSH");
}

TEST_F(BrokenMeshFile, BadCountsIndicesAndNumbersAreRefused)
{
    // Each patch breaks one rule. 0xFFFFFFFF would be -1 as a signed number and 0x7FFFFFFF indices
    // need more bytes than a signed 32-bit number holds, so careless arithmetic would let them
    // pass. Index 7 is set to 24, the first value past the vertices 0 to 23.
    struct PATCH {
        const char* label;
        std::function<void(std::string*)> apply;
        const char* fault;
    } patches[] = {
        {"vertex count beyond the file", [](std::string* b) { kt_test::put_u32(b, 76, 1000); }, "vertex count 1000 needs"},
        {"more than 65535 vertices", [](std::string* b) { kt_test::put_u32(b, 76, 70000); },
         "vertex count 70000 is more than 65535"},
        {"huge vertex count", [](std::string* b) { kt_test::put_u32(b, 76, 0xFFFFFFFF); }, "is more than 65535"},
        {"index count beyond the file", [](std::string* b) { kt_test::put_u32(b, 848, 0x7FFFFFFF); },
         "index count 2147483647"},
        {"index out of range",
         [](std::string* b) {
             (*b)[852 + 2 * 7] = 24;
             (*b)[852 + 2 * 7 + 1] = 0;
         },
         "index 7 is 24, beyond the 24 vertices"},
        {"index count not whole triangles",
         [](std::string* b) {
             // The last index is cut off together with the lowered count, so the size still agrees
             // and only the rule of whole triangles can refuse the file.
             kt_test::put_u32(b, 848, 35);
             b->resize(b->size() - 2);
         },
         "index count 35 is not a whole number of triangles"},
        {"not a number in a vertex",
         [](std::string* b) {
             float nan = std::numeric_limits<float>::quiet_NaN();
             // Offset 180 is the second float of vertex 3, its y position. memcpy writes the bits
             // without needing an aligned address.
             std::memcpy(&(*b)[80 + 32 * 3 + 4], &nan, 4);
         },
         "vertex 3 holds a number that is not finite"},
    };
    for (const PATCH& patch : patches) {
        // Each patch works on a fresh copy, so the faults do not add up.
        std::string bytes = good;
        patch.apply(&bytes);
        expect_refused(bytes, patch.fault, patch.label);
    }
    expect_refused("", "no end of string", "empty file");
    std::string missing = folder.path("Missing.MSH");
    MESH_FILE_DATA mesh;
    EXPECT_FALSE(mesh.load(missing.c_str()));
    EXPECT_NE(folder.log_text().find("MSH " + missing + ": cannot be opened"), std::string::npos);
}

TEST(MeshFile, SaveRefusesWhatLoadWouldRefuse)
{
    MESH_TEST_FOLDER folder("mesh_save_refused");
    MESH_FILE_DATA mesh;
    mesh.vertices.resize(3);
    // Zeroes make every number finite, which leaves the index as the only fault.
    std::memset(mesh.vertices.get_data(), 0, mesh.vertices.get_byte_size());
    mesh.indices.resize(3);
    // Three vertices allow the indices 0 to 2, so 3 is the first one out of range.
    WORD indices[] = {0, 1, 3};
    mesh.indices.copy_from(indices);
    std::string path = folder.path("Bad.MSH");
    EXPECT_FALSE(mesh.save(path.c_str()));
    // The refusal must come before anything is written: no bytes may be left under that name.
    EXPECT_FALSE(kt_test::read_file(path).size() > 0);
    EXPECT_NE(folder.log_text().find("not written: an index beyond the vertices"), std::string::npos);
}
