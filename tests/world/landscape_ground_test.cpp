// The ground's height hash: which bucket a triangle goes to, the cell size, the
// four buckets a query tests and the first triangle found there; far and
// broken rays miss without undefined arithmetic.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "graphics/mesh.h"
#include "graphics/mesh_file.h"
#include "graphics/mesh_manager.h"
#include "motion/geometry.h"
#include "world/actor_fixture.h"
#include "world/landscape_ground.h"

namespace {

// Triangles given by their corners, kept alive for the ground built on them.
struct TRIANGLES {
    std::vector<MESH_VERTEX> vertices;
    std::vector<WORD> indices;

    void add(D3DXVECTOR3 a, D3DXVECTOR3 b, D3DXVECTOR3 c)
    {
        for (const D3DXVECTOR3& p : {a, b, c}) {
            MESH_VERTEX v{};
            v.position = p;
            indices.push_back(static_cast<WORD>(vertices.size()));
            vertices.push_back(v);
        }
    }
    // A flat triangle at height y whose centroid is (x, y, z).
    void add_around(float x, float y, float z, float r = 0.3f)
    {
        add(D3DXVECTOR3(x - r, y, z - r), D3DXVECTOR3(x + r, y, z - r), D3DXVECTOR3(x, y, z + 2 * r));
    }
    LANDSCAPE::GROUND make(float extent = 1.0f) const
    {
        return LANDSCAPE::GROUND(vertices.data(), static_cast<int>(vertices.size()), indices.data(),
                                 static_cast<int>(indices.size()), extent);
    }
};

int chain_length(const LANDSCAPE::GROUND& g, unsigned bucket)
{
    int n = 0;
    for (const LANDSCAPE::GROUND::TRI* r = g.get_bucket(bucket); r; r = r->next) ++n;
    return n;
}

RAY down_from(float x, float y, float z)
{
    RAY r;
    const D3DXVECTOR3 o(x, y, z), d(0.0f, -1.0f, 0.0f);
    r.set(&o, &d);
    return r;
}

TEST(LANDSCAPE_GROUND, keys_wrap_into_unsigned_buckets)
{
    struct CASE {
        int cx, cz, key;
        unsigned bucket;
    };
    const CASE cases[] = {
        {2, 0, 194, 194},
        {6, -53, -1, 439},
        {0, 0, 0, 0},
        // Far cells wrap as two's complement values do.
        {std::numeric_limits<int>::max(), 0, static_cast<int>(0x7FFFFFFFu * 97u), (0x7FFFFFFFu * 97u) % 1049u},
        {std::numeric_limits<int>::min(), std::numeric_limits<int>::min(), 0, 0},
    };
    for (const CASE& c : cases) {
        EXPECT_EQ(LANDSCAPE::GROUND::make_key(c.cx, c.cz), c.key) << c.cx << " " << c.cz;
        EXPECT_EQ(LANDSCAPE::GROUND::bucket_of(c.key), c.bucket) << c.cx << " " << c.cz;
    }
}

TEST(LANDSCAPE_GROUND, the_cell_is_the_depth_over_the_root_of_twice_the_triangles_and_at_least_one)
{
    struct CASE {
        int triangles;
        float extent, cell;
    };
    const CASE cases[] = {{8, 8.0f, 2.0f},
                          {200, 10.0f, 1.0f},  // 0.5 raised
                          {2, 200.0f, 100.0f},
                          {1, std::numeric_limits<float>::quiet_NaN(), 1.0f},
                          {0, 50.0f, 1.0f}};
    for (const CASE& c : cases) {
        TRIANGLES t;
        for (int i = 0; i < c.triangles; ++i) t.add_around(static_cast<float>(i), 0.0f, 0.0f);
        EXPECT_FLOAT_EQ(t.make(c.extent).get_cell(), c.cell) << c.triangles << " triangles";
    }
}

TEST(LANDSCAPE_GROUND, a_triangle_goes_to_the_bucket_of_its_centroid_cell_truncated_toward_zero)
{
    TRIANGLES t;
    t.add_around(2.5f, 0.0f, -0.5f);  // cell (2, 0)
    t.add_around(-0.9f, 0.0f, 0.3f);  // x -0.9 and 0.9 share column 0: cell (0, 0)
    t.add_around(0.9f, 0.0f, 0.3f);
    // A centroid in cell (6, -53), whose key is -1.
    t.add_around(6.5f, 0.0f, -53.5f);
    const LANDSCAPE::GROUND g = t.make();
    ASSERT_EQ(g.get_cell(), 1.0f);
    EXPECT_EQ(chain_length(g, 194), 1);
    EXPECT_EQ(chain_length(g, 0), 2);
    ASSERT_EQ(chain_length(g, 439), 1);
    EXPECT_EQ(g.get_bucket(439)->index, 3);
    // The newest record heads the chain.
    EXPECT_EQ(g.get_bucket(0)->index, 2);
}

TEST(LANDSCAPE_GROUND, queries_test_the_block_of_four_cells_around_the_point_of_the_ray)
{
    TRIANGLES t;
    t.add_around(2.5f, 1.0f, -0.5f);
    LANDSCAPE::GROUND g = t.make();
    struct CASE {
        float x, z;
        bool hit;
    };
    // A vertical ray at (2.5, -0.5) tests cells (2, 0), (3, 0), (3, -1), (2, -1).
    const CASE cases[] = {{2.5f, -0.5f, true}, {2.6f, -0.4f, true}, {2.5f, -0.7f, true}, {2.8f, 0.1f, false}};
    for (const CASE& c : cases) {
        RAY r = down_from(c.x, 50.0f, c.z);
        float t_hit = -1.0f;
        EXPECT_EQ(bool(g.intersect(&r, 1e20f, &t_hit)), c.hit) << c.x << " " << c.z;
        if (c.hit) {
            EXPECT_NEAR(t_hit, 49.0f, 1e-3f);
        }
    }
    // A vertical ray finds the cell below its origin whatever its max_dist.
    RAY r = down_from(2.5f, 50.0f, -0.5f);
    EXPECT_TRUE(g.intersect(&r, 0.0f, nullptr));
}

TEST(LANDSCAPE_GROUND, the_first_triangle_found_counts_not_the_nearest)
{
    // An overhang: the later, higher triangle heads the chain and is found first,
    // also by a ray from between the two.
    TRIANGLES t;
    t.add_around(0.5f, 0.0f, 0.5f);
    t.add_around(0.5f, 5.0f, 0.5f);
    LANDSCAPE::GROUND g = t.make();
    float d = 0.0f;
    RAY from_top = down_from(0.5f, 10.0f, 0.5f);
    ASSERT_TRUE(g.intersect(&from_top, 1e20f, &d));
    EXPECT_NEAR(d, 5.0f, 1e-3f);
    RAY between = down_from(0.5f, 2.0f, 0.5f);
    ASSERT_TRUE(g.intersect(&between, 1e20f, &d));
    EXPECT_NEAR(d, -3.0f, 1e-3f);  // above the origin: a negative distance
}

TEST(LANDSCAPE_GROUND, a_ray_from_below_the_surface_finds_it_at_a_negative_distance)
{
    TRIANGLES t;
    t.add_around(0.5f, 0.0f, 0.5f);
    LANDSCAPE::GROUND g = t.make();
    RAY r = down_from(0.5f, -4.0f, 0.5f);
    float d = 0.0f;
    ASSERT_TRUE(g.intersect(&r, 1e20f, &d));
    EXPECT_NEAR(d, -4.0f, 1e-3f);
}

TEST(LANDSCAPE_GROUND, a_triangle_whose_centroid_lies_outside_the_tested_block_is_missed)
{
    TRIANGLES t;
    // 40 units wide; its centroid lies near (0, 0, 13), the ray at x 0, z -15 crosses it.
    t.add(D3DXVECTOR3(-20.0f, 0.0f, -20.0f), D3DXVECTOR3(20.0f, 0.0f, -20.0f), D3DXVECTOR3(0.0f, 0.0f, 80.0f));
    LANDSCAPE::GROUND g = t.make();
    RAY r = down_from(0.0f, 10.0f, -15.0f);
    EXPECT_FALSE(g.intersect(&r, 1e20f, nullptr));
    RAY near_centroid = down_from(0.0f, 10.0f, 13.0f);
    EXPECT_TRUE(g.intersect(&near_centroid, 1e20f, nullptr));
}

TEST(LANDSCAPE_GROUND, far_huge_and_broken_rays_and_broken_meshes_miss)
{
    TRIANGLES t;
    t.add_around(0.5f, 0.0f, 0.5f);
    LANDSCAPE::GROUND g = t.make();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct CASE {
        D3DXVECTOR3 origin, direction;
        float max_dist;
    };
    const CASE cases[] = {
        // Slanted with max_dist 1e20: its half-way point lies in a cell far away.
        {{0.5f, 10.0f, 0.5f}, {0.0f, -1.0f, 1.0f}, 1e20f},
        {{0.5f, 10.0f, 0.5f}, {0.0f, -1.0f, -1.0f}, 1e20f},
        {{0.5f, 10.0f, 0.5f}, {-1.0f, -1.0f, -1.0f}, 1e30f},
        {{inf, 10.0f, -inf}, {0.0f, -1.0f, 0.0f}, 1e20f},
        {{-3e38f, 10.0f, 3e38f}, {0.0f, -1.0f, 0.0f}, 1e20f},
    };
    for (const CASE& c : cases) {
        RAY r;
        r.origin = c.origin;
        D3DXVec3Normalize(&r.direction, &c.direction);
        EXPECT_FALSE(g.intersect(&r, c.max_dist, nullptr)) << c.origin.x << " " << c.max_dist;
    }
    // A NaN takes cell 0, as any coordinate below one cell does: what the
    // triangle test then says is its own affair, but the query must not trap.
    RAY broken = down_from(nan, 10.0f, 0.5f);
    float d = 0.0f;
    g.intersect(&broken, 1e20f, &d);
    RAY nan_dist = down_from(0.5f, 10.0f, 0.5f);
    EXPECT_TRUE(g.intersect(&nan_dist, nan, &d));
    // Fewer than three indices, and indices past the vertices, hash nothing.
    TRIANGLES two;
    two.add_around(0.5f, 0.0f, 0.5f);
    two.indices.pop_back();
    RAY down = down_from(0.5f, 10.0f, 0.5f);
    EXPECT_FALSE(two.make().intersect(&down, 1e20f, nullptr));
    TRIANGLES bad = t;
    bad.indices[1] = 900;
    EXPECT_FALSE(bad.make().intersect(&down, 1e20f, nullptr));
    LANDSCAPE::GROUND none(nullptr);
    EXPECT_FALSE(none.intersect(&down, 1e20f, nullptr));
    EXPECT_STREQ(none.get_id(), "");
}

class LANDSCAPE_GROUND_MESH : public kt_test::ACTOR_TEST {};

TEST_F(LANDSCAPE_GROUND_MESH, heights_on_a_ground_sloping_one_in_ten_along_z)
{
    // tan(5.710593 degrees) = 0.1: the grid rises by 0.1 per unit of z.
    ASSERT_TRUE(tool("grid Meshes/Slope.MSH --size 40 40 --cells 20 20 --rotate -5.710593 0 0 --texture white.bmp"));
    MESH_BASE* mesh = MESH_MANAGER::get_instance()->get_mesh("Slope.MSH", &folder.paths);
    ASSERT_TRUE(mesh && mesh->get_type() == MESH_BASE::TYPE_MESH);
    LANDSCAPE::GROUND g(mesh);
    EXPECT_STREQ(g.get_id(), mesh->get_name());
    EXPECT_EQ(g.get_triangle_count(), 800);
    // The depth along z is 40 cos(angle) = 39.801; over sqrt(1600) it is below 1.
    EXPECT_NEAR(g.get_extent(), 39.801f, 1e-3f);
    EXPECT_EQ(g.get_cell(), 1.0f);
    struct CASE {
        float x, z, y;
    };
    const CASE cases[] = {{0.0f, 0.0f, 0.0f}, {3.3f, 10.0f, 1.0f}, {-7.1f, -15.0f, -1.5f}, {12.0f, 18.5f, 1.85f}};
    for (const CASE& c : cases) {
        RAY r = down_from(c.x, 100.0f, c.z);
        float d = 0.0f;
        ASSERT_TRUE(g.intersect(&r, 1e20f, &d)) << c.x << " " << c.z;
        EXPECT_NEAR(100.0f - d, c.y, 2e-3f) << c.x << " " << c.z;
    }
}

}  // namespace
