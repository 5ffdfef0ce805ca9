// The geometry that needs the engine: rays and spheres against a box mesh made
// by the mesh builder, boxes against the active camera, and the debug drawing
// of rays and boxes on the recording fake device.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/camera.h"
#include "graphics/mesh.h"
#include "graphics/mesh_draw_fixture.h"
#include "graphics/renderer_fixture.h"
#include "motion/geometry.h"
#include "platform/message_box.h"
#include "platform/system_process.h"
#include "support/maths_expect.h"

namespace {

// The vectors come by value, so callers can pass braced lists and set still gets addresses to read
// from.
RAY ray(D3DXVECTOR3 from, D3DXVECTOR3 dir)
{
    RAY r;
    r.set(&from, &dir);
    return r;
}

// Builds a box along the coordinate axes with all extents 1. Local and world vectors part only
// when a test calls transform.
COLL::BBOX unit_box(D3DXVECTOR3 centre)
{
    COLL::BBOX b;
    const D3DXVECTOR3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    b.set(&centre, &x, &y, &z, 1, 1, 1);
    return b;
}

// A 2 x 2 x 2 box mesh round the origin, loaded from its file like any game mesh.
class MESH_HITS : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The texture and the mesh file must exist before the manager is asked for the mesh,
        // because get_mesh loads it from this folder.
        folder.write_texture("crate.bmp", 0xFF808080);
        folder.write_box("crate.MSH", "crate.bmp");
        mesh = static_cast<MESH*>(MESH_MANAGER::get_instance()->get_mesh("crate.MSH", &folder.paths));
        ASSERT_NE(mesh, nullptr);
        // Backs up the static_cast above, which checks nothing itself. The 12 triangles are two
        // for each of the six faces.
        ASSERT_EQ(mesh->get_type(), MESH_BASE::TYPE_MESH);
        ASSERT_EQ(mesh->get_triangle_count(), 12);
    }

    kt_test::FAKE_RENDERER renderer;
    kt_test::MESH_DATA_FOLDER folder{"mesh_hits"};
    // Borrowed from MESH_MANAGER; the fixture doesn't delete it.
    MESH* mesh = nullptr;
};

}  // namespace

TEST_F(MESH_HITS, RaysFindTheNearestFaceWithinTheirReach)
{
    // Expected results for both ray functions. hit and t belong to intersect_ray_object, which
    // respects max_t; front_hit and front_t belong to intersect_ray_object_front, which has no
    // reach. From z = -5 the face at z = -1 is 4 away, so a reach of 3.5 misses while the front
    // test still answers 4. Distances are true lengths even for a direction that isn't a unit
    // vector: the slanted ray covers 4 along both x and z, which is 4 * 1.414214 = 5.656854.
    struct CASE {
        const char* label;
        RAY ray;
        float max_t;
        BOOL hit, front_hit;
        float t, front_t;
    } cases[] = {
        {"from in front", ray({0, 0, -5}, {0, 0, 1}), 100, TRUE, TRUE, 4, 4},
        {"just within reach", ray({0, 0, -5}, {0, 0, 1}), 4.5f, TRUE, TRUE, 4, 4},
        {"short of the box", ray({0, 0, -5}, {0, 0, 1}), 3.5f, FALSE, TRUE, 0, 4},
        {"slanted", ray({-5, 0.5f, -5}, {1, 0, 1}), 100, TRUE, TRUE, 5.656854f, 5.656854f},
        {"beside the box", ray({5, 0, -5}, {0, 0, 1}), 100, FALSE, FALSE, 0, 0},
        {"pointing away", ray({0, 0, 5}, {0, 0, 1}), 100, FALSE, FALSE, 0, 0},
        // From inside the box the face behind the origin is the nearest.
        {"from inside", ray({0, 0, 0.5f}, {0, 0, 1}), 100, TRUE, TRUE, -1.5f, 0.5f},
    };
    for (const CASE& c : cases) {
        // A value no case expects, so an untouched output can be told from a written one. From
        // inside, at z = 0.5, the faces lie at -1.5 and 0.5: the first function answers with the
        // lower, negative distance, the front one only with what lies ahead.
        float t = -99, front_t = -99;
        EXPECT_EQ(intersect_ray_object(&c.ray, mesh, c.max_t, &t), c.hit) << c.label;
        EXPECT_EQ(intersect_ray_object_front(&c.ray, mesh, &front_t), c.front_hit) << c.label;
        if (c.hit) {
            EXPECT_NEAR(t, c.t, 1e-4f) << c.label;
        }
        if (c.front_hit) {
            EXPECT_NEAR(front_t, c.front_t, 1e-4f) << c.label;
        } else {
            EXPECT_EQ(front_t, -99) << c.label;  // written only on a hit
        }
    }
    const RAY r = ray({0, 0, -5}, {0, 0, 1});
    // The distance is optional in both functions.
    EXPECT_TRUE(intersect_ray_object(&r, mesh, 100, nullptr));
    EXPECT_TRUE(intersect_ray_object_front(&r, mesh, nullptr));
}

TEST_F(MESH_HITS, ASphereTakesTheFirstVertexInsideInBufferOrder)
{
    const MESH_VERTEX* v = mesh->get_vertices();
    const D3DXVECTOR3 first = v[0].position;
    // A box mesh may repeat a corner for several faces, so this looks for the first vertex that
    // really lies elsewhere. The assertion after the loop guards the access to v[later].
    int later = 1;
    while (later < mesh->get_vertex_count() && v[later].position == first) ++later;
    ASSERT_LT(later, mesh->get_vertex_count());
    const D3DXVECTOR3 second = v[later].position;
    const D3DXVECTOR3 gap = second - first;
    const float length = D3DXVec3Length(&gap);
    // Nearer to the later vertex, but the first one is inside too.
    BOUNDING_SPHERE s;
    // The centre is 0.7 of the gap from the first vertex and 0.3 from the second. With a radius of
    // 0.71 both are inside, so an answer of 0.7 shows that the search stops at the first match
    // instead of taking the nearest.
    s.world_centre = s.local_centre = first + gap * 0.7f;
    s.radius = 0.71f * length;
    // The fields are filled by hand here, so the squared radius has to be kept in step with the
    // radius.
    s.radius_sq = s.radius * s.radius;
    float dist = 0;
    EXPECT_TRUE(intersect_sphere_object(&s, mesh, &dist));
    EXPECT_NEAR(dist, 0.7f * length, 1e-4f);
    EXPECT_TRUE(intersect_sphere_object(&s, mesh, nullptr));

    // Inside the box but round no vertex, and far outside it.
    for (D3DXVECTOR3 centre : {D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(10, 0, 0)}) {
        // The corners are about 1.73 from the origin, out of reach of a radius of 0.5. Being
        // inside the box is no hit, since only vertices are tested.
        s.world_centre = centre;
        s.radius = 0.5f;
        s.radius_sq = 0.25f;
        EXPECT_FALSE(intersect_sphere_object(&s, mesh, &dist));
    }
}

TEST_F(MESH_HITS, AMeshWithoutGeometryIsNeverHit)
{
    // The second ray starts at the origin, so the empty mesh is tried both from a distance and
    // from its own centre.
    MESH empty;
    const RAY r = ray({0, 0, -5}, {0, 0, 1}), inside = ray({0, 0, 0}, {0, 0, 1});
    float t = 0;
    EXPECT_FALSE(intersect_ray_object(&r, &empty, 100, &t));
    EXPECT_FALSE(intersect_ray_object(&inside, &empty, 100, &t));
    EXPECT_FALSE(intersect_ray_object_front(&inside, &empty, &t));
    BOUNDING_SPHERE s;
    s.world_centre = D3DXVECTOR3(0, 0, 0);
    s.radius = 5;
    s.radius_sq = 25;
    EXPECT_FALSE(intersect_sphere_object(&s, &empty, nullptr));
}

TEST(ActiveCamera, BoxesFollowWhicheverCameraIsActive)
{
    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    // The active camera is state of the shared renderer, so the test starts by clearing whatever
    // was set before.
    r->set_camera(nullptr);
    const COLL::BBOX ahead = unit_box({0, 0, 20}), behind = unit_box({0, 0, -20});
    // No camera: everything is visible and no box holds the eye.
    EXPECT_TRUE(ahead.is_visible());
    EXPECT_TRUE(behind.is_visible());
    EXPECT_FALSE(COLL::BBOX::contains_camera(&ahead));

    CAMERA near_origin, far_back;
    // The two eyes stand at the origin and at z = -20. Seen from the origin the box at z = 20 is
    // in view and the one at z = -20 is not; the second eye sits exactly in the centre of the
    // latter.
    near_origin.init(nullptr, 0, 0, 0, 0.1f, 100);
    far_back.init(nullptr, 0, 0, -20, 0.1f, 100);
    near_origin.activate();
    EXPECT_TRUE(ahead.is_visible());
    EXPECT_FALSE(behind.is_visible());
    EXPECT_FALSE(COLL::BBOX::contains_camera(&behind));
    far_back.activate();
    EXPECT_TRUE(behind.is_visible());  // the eye is inside it
    EXPECT_TRUE(COLL::BBOX::contains_camera(&behind));
    EXPECT_FALSE(COLL::BBOX::contains_camera(&ahead));
    // Both cameras are locals, so the renderer must let go of them before they are destroyed at
    // the end of the test.
    r->set_camera(nullptr);
}

namespace {

class DEBUG_DRAWING : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The debug drawing takes its vertices from a pooled dynamic buffer, which has to be
        // created before the first render. The calls made up to here are then cleared, so that
        // tests see only their own.
        D3D_RENDERER::get_instance()->get_resource_manager()->create_vb_dyn(&VF_XYZ_DIFFUSE, 65535);
        renderer.graphics.clear_calls();
    }
    std::vector<platform::FAKE_CALL> draws() const
    {
        return renderer.graphics.calls_of(platform::FAKE_OP::DRAW_PRIMITIVE);
    }
    // The vertices a draw sent, read back from the pooled buffer.
    std::vector<COLL::LINE_VERTEX> vertices_of(const platform::FAKE_CALL& draw, int count) const
    {
        VERTEXBUFFER_DYN* vb = D3D_RENDERER::get_instance()->get_resource_manager()->get_vb_dyn(0x42, 2);
        BYTE* bits = nullptr;
        vb->get_buffer()->lock(0, 0, &bits, 0);
        // args[1] is the start vertex of the draw. It is added as an offset because a draw need
        // not begin at the start of the pooled buffer.
        const COLL::LINE_VERTEX* v = reinterpret_cast<const COLL::LINE_VERTEX*>(bits) + draw.args[1];
        // The vertices are copied out while the buffer is locked, as the pointer must not be used
        // after unlock.
        std::vector<COLL::LINE_VERTEX> out(v, v + count);
        vb->get_buffer()->unlock();
        return out;
    }
    DWORD state(platform::RENDER_STATE s) const
    {
        // Asks the renderer for the state it holds, while the recorded calls show what reached the
        // device.
        DWORD v = 0;
        D3D_RENDERER::get_instance()->get_render_state(s, &v);
        return v;
    }

    kt_test::FAKE_RENDERER renderer;
};

}  // namespace

TEST_F(DEBUG_DRAWING, ARayIsOneLineDrawnWithoutAlphaOrDepthTest)
{
    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    // Both states are switched on and the world is moved away from identity, so that turning them
    // off, restoring them and resetting the matrix can each be noticed. clear_calls then drops
    // these calls from the record.
    r->set_render_state(platform::RS_ALPHATESTENABLE, 1);
    r->set_render_state(platform::RS_ZENABLE, 2);
    D3DXMATRIX moved;
    D3DXMatrixTranslation(&moved, 5, 5, 5);
    r->set_world(&moved);
    renderer.graphics.clear_calls();

    const RAY line = ray({1, 2, 3}, {0, 1, 0});
    const D3DXVECTOR3 to(1, 12, 3);
    line.render(&to, 0xFF00FF00);

    const auto d = draws();
    ASSERT_EQ(d.size(), 1u);
    // For a draw call args[0] is the primitive type and args[2] the number of primitives, so one
    // line means two vertices.
    EXPECT_EQ(d[0].args[0], static_cast<DWORD>(platform::PT_LINELIST));
    EXPECT_EQ(d[0].args[2], 1u);
    const auto v = vertices_of(d[0], 2);
    EXPECT_TRUE(kt_test::vec3_near(D3DXVECTOR3(v[0].x, v[0].y, v[0].z), D3DXVECTOR3(1, 2, 3)));
    EXPECT_TRUE(kt_test::vec3_near(D3DXVECTOR3(v[1].x, v[1].y, v[1].z), to));
    EXPECT_EQ(v[0].colour, 0xFF00FF00u);
    EXPECT_EQ(v[1].colour, 0xFF00FF00u);

    // Both states off for the draw, as they were afterwards; world identity, no texture.
    std::vector<std::pair<DWORD, DWORD>> before_draw;
    // Stops at the draw, so the calls that restore the states afterwards stay out of the list. The
    // comparison also fixes the order of the two calls and rules out any other state change before
    // the draw.
    for (const platform::FAKE_CALL& c : renderer.graphics.calls()) {
        if (c.op == platform::FAKE_OP::DRAW_PRIMITIVE) break;
        if (c.op == platform::FAKE_OP::SET_RENDER_STATE) before_draw.emplace_back(c.args[0], c.args[1]);
    }
    EXPECT_EQ(before_draw, (std::vector<std::pair<DWORD, DWORD>>{{platform::RS_ALPHATESTENABLE, 0},
                                                                  {platform::RS_ZENABLE, 0}}));
    EXPECT_EQ(state(platform::RS_ALPHATESTENABLE), 1u);
    EXPECT_EQ(state(platform::RS_ZENABLE), 2u);
    D3DXMATRIX world;
    renderer.device()->get_transform(platform::TS_WORLD, &world);
    EXPECT_TRUE(D3DXMatrixIsIdentity(&world));
    const auto textures = renderer.graphics.calls_of(platform::FAKE_OP::SET_TEXTURE);
    ASSERT_FALSE(textures.empty());
    // The first texture call has to clear stage 0, as the line is coloured by its vertices alone.
    EXPECT_EQ(textures[0].args[0], 0u);
    EXPECT_EQ(textures[0].args[1], 0u);
}

TEST_F(DEBUG_DRAWING, ABoxIsTwelveEdgesThenTwelveTrianglesPlacedByTheGivenMatrix)
{
    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    r->set_render_state(platform::RS_ZENABLE, 1);
    COLL::BBOX box = unit_box({0, 0, 0});
    D3DXMATRIX place;
    D3DXMatrixTranslation(&place, 10, 0, 0);
    // The box's world corners now carry the same shift of 10 that is passed to render. Drawing
    // local corners under that matrix applies it once; world corners under it would end up at 20.
    box.transform(&place);
    renderer.graphics.clear_calls();

    box.render(&place, 0xFFFF0000, 0x400000FF, FALSE);
    const auto d = draws();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].args[0], static_cast<DWORD>(platform::PT_LINELIST));
    EXPECT_EQ(d[0].args[2], 12u);
    EXPECT_EQ(d[1].args[0], static_cast<DWORD>(platform::PT_TRIANGLELIST));
    EXPECT_EQ(d[1].args[2], 12u);
    D3DXMATRIX world;
    renderer.device()->get_transform(platform::TS_WORLD, &world);
    EXPECT_TRUE(kt_test::matrix_near(world, place, 0));
    // Unlike the ray, a box is drawn with the render states as they are.
    EXPECT_EQ(renderer.graphics.count_of(platform::FAKE_OP::SET_RENDER_STATE), 0u);
    EXPECT_EQ(state(platform::RS_ZENABLE), 1u);

    // Local corners (the world flag is off): the first edge runs from corner 0 to 1.
    D3DXVECTOR3 corners[8];
    box.get_corners(corners, FALSE);
    // Twelve edges with two ends make 24 vertices, and twelve triangles with three corners make
    // the 36 read below.
    const auto lines = vertices_of(d[0], 24);
    EXPECT_TRUE(kt_test::vec3_near(D3DXVECTOR3(lines[0].x, lines[0].y, lines[0].z), corners[0]));
    EXPECT_TRUE(kt_test::vec3_near(D3DXVECTOR3(lines[1].x, lines[1].y, lines[1].z), corners[1]));
    for (const COLL::LINE_VERTEX& v : lines) EXPECT_EQ(v.colour, 0xFFFF0000u);
    for (const COLL::LINE_VERTEX& v : vertices_of(d[1], 36)) EXPECT_EQ(v.colour, 0x400000FFu);

    // Without a matrix the box is placed by the identity; the world flag takes the world corners.
    renderer.graphics.clear_calls();
    // World corners already include the shift of 10, so the identity puts them in the right place.
    box.render(nullptr, 0xFFFF0000, 0x400000FF, TRUE);
    renderer.device()->get_transform(platform::TS_WORLD, &world);
    EXPECT_TRUE(D3DXMatrixIsIdentity(&world));
    box.get_corners(corners, TRUE);
    const auto world_lines = vertices_of(draws()[0], 2);
    EXPECT_TRUE(kt_test::vec3_near(D3DXVECTOR3(world_lines[0].x, world_lines[0].y, world_lines[0].z), corners[0]));
}

TEST(DebugDrawingWithoutPool, AMissingBufferIsTheFatalEndOfTheProgram)
{
    // A bare renderer without the fixture above, so no buffer has been created in the pool.
    kt_test::FAKE_RENDERER renderer;
    std::vector<int> exits;
    // The hook is a lambda without captures, which can still reach a static local. The pointer is
    // set anew on each run to that run's vector.
    static std::vector<int>* seen = nullptr;
    seen = &exits;
    // The hook records the exit code and returns, so render carries on after asking for the exit.
    // It must then leave without drawing, which the count of 0 draws checks.
    platform::set_exit_hook_for_tests([](int code) { seen->push_back(code); });
    set_message_box_sink([](const char*, const char*) {});
    const RAY line = ray({0, 0, 0}, {1, 0, 0});
    const D3DXVECTOR3 to(1, 0, 0);
    line.render(&to, 0xFFFFFFFF);
    unit_box({0, 0, 0}).render(nullptr, 0xFFFFFFFF, 0xFFFFFFFF, FALSE);
    // Removed before exits goes out of scope, since the hook writes through a pointer to it.
    platform::set_exit_hook_for_tests(nullptr);
    set_message_box_sink({});
    // One exit request from the ray and one from the box.
    EXPECT_EQ(exits.size(), 2u);
    EXPECT_EQ(renderer.graphics.count_of(platform::FAKE_OP::DRAW_PRIMITIVE), 0u);
}
