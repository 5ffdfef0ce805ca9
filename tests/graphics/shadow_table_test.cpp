/*
 * Checks how triangles become a table of numbered edges, and how that table is kept in a cache
 * file and checked against the mesh when read back. Points and indices go in as a SHADOW_SOURCE;
 * build works from them alone, while load_or_build first tries the cache and, if it is absent or
 * does not fit, builds the table and writes the file anew. The cache tests therefore look at three
 * results together: the table, the bytes on disk and the log. Where a log line is expected, the
 * log is cleared after the bad cache is in place and before the load, so that only the load's own
 * line is counted.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "graphics/mesh_builder.h"
#include "graphics/shadow_table.h"
#include "mesh_fixtures.h"

namespace {

using kt_test::MESH_TEST_FOLDER;

// The mesh comes back through a pointer because ASSERT_TRUE needs a function that returns void.
void make_box(MESH_FILE_DATA* mesh)
{
    MESH_BUILDER b;
    b.add_box(2, 2, 2);
    ASSERT_TRUE(b.to_mesh(mesh));
}

void expect_same_table(const SHADOW_TABLE& a, const SHADOW_TABLE& b)
{
    // The counts must agree before the bytes are compared, since memcmp takes its length from the
    // first table and would otherwise run past a shorter second one.
    ASSERT_EQ(a.get_triangle_count(), b.get_triangle_count());
    EXPECT_EQ(a.get_edge_count(), b.get_edge_count());
    EXPECT_EQ(std::memcmp(a.triangles.get_data(), b.triangles.get_data(), a.triangles.get_byte_size()), 0);
}

}  // namespace

// The builder's box splits its corners per face (24 vertices); the table still
// joins the faces: 12 cube edges and 6 face diagonals, each in two triangles.
TEST(ShadowTable, AClosedBoxHasEighteenEdgesEachSharedByTwoTriangles)
{
    MESH_FILE_DATA box;
    make_box(&box);
    ASSERT_EQ(box.get_vertex_count(), 24);
    SHADOW_TABLE table;
    ASSERT_TRUE(table.build(make_shadow_source(box)));
    EXPECT_EQ(table.get_triangle_count(), 12);
    EXPECT_EQ(table.get_edge_count(), 18);
    // Counts how many triangle sides carry each edge id.
    std::map<DWORD, int> uses;
    for (int t = 0; t < 12; ++t) {
        const SHADOW_TABLE::TRIANGLE& tri = table.triangles.get_data()[t];
        const WORD* c = box.indices.get_data() + 3 * t;
        for (int e = 0; e < 3; ++e) {
            ++uses[tri.edges[e].id];
            // A shared edge has one id, but each triangle keeps its own corner indices in its own
            // winding order. The last side wraps round: for e = 2, (2 + 1) % 3 gives corner 0.
            EXPECT_EQ(tri.edges[e].a, c[e]);
            EXPECT_EQ(tri.edges[e].b, c[(e + 1) % 3]);
        }
        // The table's normal points to the back of a front face: into the box.
        const D3DXVECTOR3& outward = box.vertices.get_data()[c[0]].normal;
        EXPECT_FLOAT_EQ(tri.normal.x, -outward.x);
        EXPECT_FLOAT_EQ(tri.normal.y, -outward.y);
        EXPECT_FLOAT_EQ(tri.normal.z, -outward.z);
    }
    // Eighteen different ids, each below 18, mean that the numbering runs from 0 to 17 without
    // gaps.
    ASSERT_EQ(uses.size(), 18u);
    for (const auto& [id, count] : uses) {
        EXPECT_LT(id, 18u);
        EXPECT_EQ(count, 2) << "edge " << id;
    }
}

TEST(ShadowTable, TwoTrianglesSharingAnEdgeGetFiveEdges)
{
    D3DXVECTOR3 p[] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}};
    WORD indices[] = {0, 1, 2, 2, 1, 3};
    // The points lie 12 bytes apart, the size of one D3DXVECTOR3; then come 4 vertices and 6
    // indices. Ids are given in order of first appearance, so the second triangle's new sides (1,
    // 3) and (3, 2) become 3 and 4.
    SHADOW_SOURCE src{p, 12, 4, indices, 6};
    SHADOW_TABLE table;
    ASSERT_TRUE(table.build(src));
    EXPECT_EQ(table.get_edge_count(), 5);
    const SHADOW_TABLE::TRIANGLE* t = table.triangles.get_data();
    EXPECT_EQ(t[0].edges[0].id, 0u);
    EXPECT_EQ(t[0].edges[1].id, 1u);
    EXPECT_EQ(t[0].edges[2].id, 2u);
    EXPECT_EQ(t[1].edges[0].id, 1u);  // (2, 1) is the first triangle's (1, 2)
    EXPECT_EQ(t[1].edges[1].id, 3u);
    EXPECT_EQ(t[1].edges[2].id, 4u);
}

TEST(ShadowTable, RefusesIndicesBeyondTheVertices)
{
    MESH_TEST_FOLDER folder("shadow_bad_index");
    D3DXVECTOR3 p[] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
    // Three vertices allow the indices 0 to 2, so 3 is the first one out of range.
    WORD indices[] = {0, 1, 3};
    SHADOW_TABLE table;
    EXPECT_FALSE(table.build(SHADOW_SOURCE{p, 12, 3, indices, 3}));
    // The two indices left are both in range; the refusal comes from a count that makes no whole
    // triangle.
    EXPECT_FALSE(table.build(SHADOW_SOURCE{p, 12, 3, indices, 2}));
    EXPECT_EQ(table.get_triangle_count(), 0);
    EXPECT_NE(folder.log_text().find("an index beyond the vertices"), std::string::npos);
}

TEST(ShadowTable, CacheNamesReplaceTheExtensionByShw)
{
    char name[FILENAME::LENGTH];
    SHADOW_TABLE::make_cache_name("HELI.MSH", name);
    EXPECT_STREQ(name, "HELI.Shw");
    // Only the last extension is replaced, and a name without one gets it appended.
    SHADOW_TABLE::make_cache_name("A.MSH.TWM", name);
    EXPECT_STREQ(name, "A.MSH.Shw");
    SHADOW_TABLE::make_cache_name("TREE", name);
    EXPECT_STREQ(name, "TREE.Shw");
}

// The cache sits in the data root: written by the first build, read by the second.
TEST(ShadowTable, TheCacheIsWrittenOnceAndReadTheSecondTime)
{
    MESH_TEST_FOLDER folder("shadow_cache");
    PATH_INTERFACE paths;
    paths.set_roots((folder.dir + "\\").c_str(), nullptr);
    MESH_FILE_DATA box;
    make_box(&box);
    SHADOW_TABLE first;
    // Starts as TRUE so that the FALSE below must come from the call.
    BOOL cached = TRUE;
    ASSERT_TRUE(first.load_or_build("BOX.MSH", &paths, make_shadow_source(box), &cached));
    EXPECT_FALSE(cached);
    std::string bytes = kt_test::read_file(folder.path("BOX.Shw"));
    // Two 32-bit counts, triangles then edges, are followed by one 36-byte record per triangle:
    // three edges of 8 bytes (id and two 16-bit corners) and a normal of 12. That makes 8 + 432 =
    // 440 bytes.
    ASSERT_EQ(bytes.size(), 8u + 12 * 36);
    EXPECT_EQ(kt_test::get_u32(bytes, 0), 12u);
    EXPECT_EQ(kt_test::get_u32(bytes, 4), 18u);

    SHADOW_TABLE second;
    ASSERT_TRUE(second.load_or_build("BOX.MSH", &paths, make_shadow_source(box), &cached));
    EXPECT_TRUE(cached);
    expect_same_table(first, second);
    // Neither a first build without a cache nor a good read logs anything.
    EXPECT_EQ(folder.log_text(), "");
}

// A cache of another mesh, or a damaged one, is never trusted: the table is
// rebuilt and the cache rewritten, with one log line saying why.
TEST(ShadowTable, AMismatchingOrDamagedCacheIsRebuilt)
{
    MESH_TEST_FOLDER folder("shadow_cache_bad");
    PATH_INTERFACE paths;
    paths.set_roots((folder.dir + "\\").c_str(), nullptr);
    MESH_FILE_DATA box;
    make_box(&box);
    SHADOW_TABLE reference;
    ASSERT_TRUE(reference.build(make_shadow_source(box)));
    ASSERT_TRUE(reference.write(folder.path("BOX.Shw").c_str()));
    // The bytes each damaged cache must be replaced by, and the base from which most of the cases
    // are made.
    const std::string good = kt_test::read_file(folder.path("BOX.Shw"));

    MESH_FILE_DATA other;
    MESH_BUILDER b;
    b.add_prism(1, 1, 5);
    ASSERT_TRUE(b.to_mesh(&other));
    SHADOW_TABLE other_table;
    ASSERT_TRUE(other_table.build(make_shadow_source(other)));
    other_table.write(folder.path("OTHER.Shw").c_str());

    std::string moved_corner = good;
    // Offset 156 is past the counts, four records and the first edge's id, so one 32-bit write
    // replaces both corners of that edge.
    kt_test::put_u32(&moved_corner, 8 + 36 * 4 + 4, 0x00070006);  // corners of triangle 4
    std::string bad_edge = good;
    // Offset 80 is the id of the first edge in record 2. With 18 edges the highest valid id is 17.
    kt_test::put_u32(&bad_edge, 8 + 36 * 2, 18);  // edge id not below the edge count
    std::string flipped = good;
    float up = 1.0f;
    // The normal starts 24 bytes into a record, after the three edges. Setting x and y to 1 makes
    // it longer than a unit vector, so it cannot equal the normal of a box face.
    std::memcpy(&flipped[8 + 36 * 5 + 24], &up, 4);
    std::memcpy(&flipped[8 + 36 * 5 + 28], &up, 4);
    std::string huge_edges = good;
    // The second count is the number of edges; twelve triangles can have 36 at most.
    kt_test::put_u32(&huge_edges, 4, 0xFFFFFFFF);
    // The fault is a piece of the expected log line. Cut to 6 bytes, for instance, the file still
    // yields the count 12 from its first four, leaving 2 of the 432 bytes that the records need.
    struct CASE {
        const char* label;
        std::string bytes;
        const char* fault;
    } cases[] = {
        {"another mesh's cache", kt_test::read_file(folder.path("OTHER.Shw")), "the mesh has 12"},
        {"truncated in the records", good.substr(0, good.size() - 5), "triangle count 12 needs"},
        {"truncated in the counts", good.substr(0, 6), "triangle count 12 needs 432 bytes, 2 left"},
        {"empty", "", "triangle count"},
        {"bytes after the table", good + "x", "1 bytes after the table"},
        {"moved corners", moved_corner, "triangle 4 does not match"},
        {"edge id out of range", bad_edge, "triangle 2 does not match"},
        {"wrong normal", flipped, "triangle 5 does not match"},
        {"too many edges", huge_edges, "4294967295 edges for 12 triangles"},
    };
    for (const CASE& c : cases) {
        kt_test::write_file(folder.path("BOX.Shw"), c.bytes);
        folder.clear_log();
        SHADOW_TABLE table;
        BOOL cached = TRUE;
        ASSERT_TRUE(table.load_or_build("BOX.MSH", &paths, make_shadow_source(box), &cached)) << c.label;
        EXPECT_FALSE(cached) << c.label;
        expect_same_table(reference, table);
        // The rewritten file must equal the good one byte for byte, so nothing of the damaged
        // cache remains.
        EXPECT_EQ(kt_test::read_file(folder.path("BOX.Shw")), good) << c.label;
        kt_test::expect_one_log_line(folder, "BOX.Shw", c.fault, c.label);
    }
}

// Two triangles of one plane, each with vertices of its own: at first they join
// along one edge; then the second moves within the plane, keeping its corners
// and normal, and no longer touches the first (or the other way round). A cache
// of the old sharing is refused and rebuilt.
TEST(ShadowTable, ACacheOfAnotherEdgeSharingIsRebuilt)
{
    MESH_TEST_FOLDER folder("shadow_cache_sharing");
    PATH_INTERFACE paths;
    paths.set_roots((folder.dir + "\\").c_str(), nullptr);
    const D3DXVECTOR3 joined[] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    // The second triangle is shifted by 2 along x. Its indices, corner order and normal stay the
    // same, so only the edge ids can tell the two layouts apart.
    const D3DXVECTOR3 apart[] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {3, 0, 0}, {2, 1, 0}, {3, 1, 0}};
    // The triangles have no index in common, so an edge can be shared only by position. When
    // joined, side (3, 4) lies on side (1, 2) in reverse, which gives 5 edges instead of 6.
    const WORD indices[] = {0, 1, 2, 3, 4, 5};
    struct CASE {
        const char* label;
        const D3DXVECTOR3* cached;
        const D3DXVECTOR3* now;
        int edges_now;
        const char* fault;
    } cases[] = {
        {"moved apart", joined, apart, 6, "edge 0 of triangle 1 is not shared"},
        {"moved together", apart, joined, 5, "edge 0 of triangle 1 is not shared"},
    };
    for (const CASE& c : cases) {
        SHADOW_TABLE old_table;
        // Writes a cache that is valid in itself but belongs to the other layout, under the name
        // that the load below will look for.
        ASSERT_TRUE(old_table.build(SHADOW_SOURCE{c.cached, 12, 6, indices, 6}));
        ASSERT_TRUE(old_table.write(folder.path("QUAD.Shw").c_str()));
        folder.clear_log();
        const SHADOW_SOURCE now{c.now, 12, 6, indices, 6};
        SHADOW_TABLE table;
        BOOL cached = TRUE;
        ASSERT_TRUE(table.load_or_build("QUAD.MSH", &paths, now, &cached)) << c.label;
        EXPECT_FALSE(cached) << c.label;
        EXPECT_EQ(table.get_edge_count(), c.edges_now) << c.label;
        kt_test::expect_one_log_line(folder, "QUAD.Shw", c.fault, c.label);
        SHADOW_TABLE again;
        ASSERT_TRUE(again.load_or_build("QUAD.MSH", &paths, now, &cached)) << c.label;
        EXPECT_TRUE(cached) << c.label;  // the rewritten cache is the mesh's own
        expect_same_table(table, again);
    }
}
