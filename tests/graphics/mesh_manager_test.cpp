// Meshes through the cache on the recording fake device: one mesh per name in
// any case, the kinds by name, the CPU copies, the failures that leave an empty
// mesh behind (logged once), saving, the environment-map stage, the levels of
// detail and blends of tweened meshes, and their shadow tables.
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/test_info.h"
#include "graphics/camera.h"
#include "graphics/mesh.h"
#include "graphics/texture.h"
#include "graphics/texture_manager.h"
#include "graphics/tween_mesh.h"
#include "mesh_draw_fixture.h"
#include "renderer_fixture.h"

using namespace platform;
using namespace kt_test;

namespace {

// Runs the mesh cache on the fake device with a textured box already on disk. The cache is a
// singleton, so each test relies on the folder's destructor to empty it for the next.
class MESH_CACHE_TEST : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Tweened meshes and flat shadows draw through these pooled buffers, so they must exist
        // before anything is rendered.
        make_mesh_pool();
        MESH_DATA_FOLDER::write_texture("crate.bmp", 0xFF808080);
        MESH_DATA_FOLDER::write_box("Crate.msh", "crate.bmp", &box);
        // Drops the calls made while setting up, such as those for the pool, so that the tests
        // count only their own.
        renderer.graphics.clear_calls();
    }
    // A test may have activated a camera on its own stack; the renderer outlives it and must not
    // keep it.
    void TearDown() override { D3D_RENDERER::get_instance()->set_camera(nullptr); }

    // Stands before `folder` on purpose. Members are destroyed in reverse order, so the folder
    // empties the mesh cache while the renderer still exists.
    FAKE_RENDERER renderer;
    MESH_DATA_FOLDER folder{"meshcache"};
    MESH_MANAGER* cache = MESH_MANAGER::get_instance();
    // The record as it was written to Crate.msh, kept to compare with the loaded mesh.
    MESH_FILE_DATA box;
};

// The small shape behind Wing.TWM: three keyframes and two levels, enough for a blend and for a
// choice of level.
TWEEN_SHAPE flap()
{
    TWEEN_SHAPE shape;
    shape.detail = 4;
    shape.keyframes = 3;
    shape.levels = 2;
    shape.lod_distance = 10.0f;  // levels up to 10 and 20
    return shape;
}

}  // namespace

TEST_F(MESH_CACHE_TEST, OneNameInAnyCaseIsOneMeshLoadedOnce)
{
    MESH_BASE* a = cache->get_mesh("crate.msh", &folder.paths);
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->get_name(), "CRATE.MSH");
    EXPECT_EQ(cache->get_mesh("CRATE.MSH", nullptr), a);  // cached: no paths needed
    EXPECT_EQ(cache->get_mesh("Crate.Msh", &folder.paths), a);
    EXPECT_EQ(cache->find("crate.MSH"), a);
    EXPECT_EQ(cache->get_meshes()->get_count(), 1);
    // Three requests in different case have made one vertex buffer, so the file was loaded only
    // once.
    EXPECT_EQ(renderer.graphics.count_of(FAKE_OP::CREATE_VERTEX_BUFFER), 1u);

    EXPECT_EQ(cache->get_mesh("other.msh", nullptr), nullptr);  // never loads without paths
    // A name of neither mesh kind gives null and, as the count below shows, leaves no entry in the
    // cache.
    EXPECT_EQ(cache->get_mesh("tree.bmp", &folder.paths), nullptr);
    EXPECT_EQ(cache->get_meshes()->get_count(), 1);
    // The name holds both endings and .msh wins over the last one. There is no such file, yet a
    // mesh of that kind comes back.
    MESH_BASE* odd = cache->get_mesh("a.msh.twm", &folder.paths);
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(odd->get_type(), MESH_BASE::TYPE_MESH);
    MESH_DATA_FOLDER::write_tween("Wing.TWM", flap());
    EXPECT_EQ(cache->get_mesh("wing.twm", &folder.paths)->get_type(), MESH_BASE::TYPE_TWEEN);
}

TEST_F(MESH_CACHE_TEST, ALoadedMeshKeepsItsGeometryMaterialAndTexture)
{
    // The cast relies on .msh names giving a MESH; the cache itself hands out the base class.
    MESH* mesh = static_cast<MESH*>(cache->get_mesh("crate.msh", &folder.paths));
    // The counts are asserted first because the comparisons below read as many bytes as the record
    // holds.
    ASSERT_EQ(mesh->get_vertex_count(), box.get_vertex_count());
    ASSERT_EQ(mesh->get_triangle_count(), box.get_triangle_count());
    EXPECT_EQ(std::memcmp(mesh->get_vertices(), box.vertices.get_data(), box.vertices.get_byte_size()), 0);
    EXPECT_EQ(std::memcmp(mesh->get_indices(), box.indices.get_data(), box.indices.get_byte_size()), 0);
    ASSERT_NE(mesh->get_texture(), nullptr);
    EXPECT_STREQ(mesh->get_texture()->get_name(), "crate.bmp");
    EXPECT_FALSE(mesh->has_alpha());
    // Taking the texture away is refused, and the old one stays in place.
    EXPECT_FALSE(mesh->set_texture(nullptr));
    EXPECT_NE(mesh->get_texture(), nullptr);

    MESH_INFO info;
    mesh->get_info(&info);
    EXPECT_STREQ(info.name, "CRATE.MSH");
    EXPECT_EQ(info.triangle_count, 12);
    // The box has an edge of 2, so its corners lie at (1, 1, 1) from the centre, sqrt(1 + 1 + 1)
    // away, and its half extent is 1.
    EXPECT_NEAR(info.sphere.radius, std::sqrt(3.0f), 1e-4f);
    EXPECT_NEAR(mesh->get_bbox()->extent[0], 1.0f, 1e-5f);

    // A tga with alpha makes an alpha mesh.
    MESH_DATA_FOLDER::write_texture("glass.tga", 0x80FFFFFF);
    // write_texture marks images ending in .tga as having alpha, so this mesh is an alpha mesh and
    // the one with the bmp is not.
    MESH_DATA_FOLDER::write_box("Glass.MSH", "glass.tga");
    EXPECT_TRUE(cache->get_mesh("glass.msh", &folder.paths)->has_alpha());
}

TEST_F(MESH_CACHE_TEST, AMissingOrBrokenFileIsLoggedOnceAndLeavesAnEmptyMeshThatDrawsNothing)
{
    std::string good = read_file(folder.dir + "/Meshes/Crate.msh");
    std::string bad_index = good;
    // Indices are 16 bits with the low byte first. The second byte from the end is the low byte of
    // the last one, which becomes 127 where the box has 24 vertices.
    bad_index[bad_index.size() - 2] = 0x7F;  // the last index far beyond the vertices
    MESH_DATA_FOLDER::write_tween("Wing.TWM", flap());
    std::string tween = read_file(folder.dir + "/Meshes/Wing.TWM");
    struct CASE {
        const char* name;
        std::string bytes;  // none: no file
        bool write;
    } cases[] = {
        {"gone.msh", "", false},
        {"cut.msh", good.substr(0, good.size() - 7), true},
        {"badindex.msh", bad_index, true},
        {"gone.twm", "", false},
        {"cut.twm", tween.substr(0, tween.size() / 2), true},
    };
    for (const CASE& c : cases) {
        if (c.write) {
            write_file(folder.dir + "/Meshes/" + c.name, c.bytes);
        }
        // The log grows from case to case, so each case is measured against the count before it.
        const int before = folder.log_lines();
        // A failed load still gives a mesh, not null. It stays in the cache, which is why the
        // second request neither reads the file nor logs again.
        MESH_BASE* mesh = cache->get_mesh(c.name, &folder.paths);
        ASSERT_NE(mesh, nullptr) << c.name;
        EXPECT_EQ(folder.log_lines(), before + 1) << c.name << "\n" << folder.log_text();
        EXPECT_EQ(cache->get_mesh(c.name, &folder.paths), mesh) << c.name;  // found again, not logged again
        EXPECT_EQ(folder.log_lines(), before + 1) << c.name;
        // Clears what loading may have sent, so that the count below belongs to the two draws
        // alone.
        renderer.graphics.clear_calls();
        D3DXMATRIX world;
        D3DXMatrixIdentity(&world);
        mesh->render(nullptr);
        mesh->render_plain(&world, 0x80000000);
        EXPECT_EQ(renderer.graphics.count_of(FAKE_OP::DRAW_INDEXED_PRIMITIVE), 0u) << c.name;
        // Without vertices the box cannot be computed; it keeps a half extent of 1.
        EXPECT_NEAR(mesh->get_bbox()->extent[0], 1.0f, 1e-6f) << c.name;  // the unit box
    }
    // The log names the meshes in capitals, as the cache does, although they were asked for in
    // small letters.
    std::string log = folder.log_text();
    EXPECT_NE(log.find("CUT.MSH"), std::string::npos) << log;
    EXPECT_NE(log.find("GONE.TWM"), std::string::npos) << log;
}

TEST_F(MESH_CACHE_TEST, AMeshWithVerticesButNoIndicesNeverDrawsPastItsVertices)
{
    // Files of one or two vertices and no indices, static and tweened; each is
    // drawn, as a flat shadow too, and every index sent names one of its vertices.
    for (const int n : {1, 2}) {
        // One or two vertices cannot form a proper triangle, which is the edge case here: index 2,
        // harmless in any larger mesh, would already be out of range.
        MESH_FILE_DATA flat;
        ASSERT_TRUE(flat.vertices.resize(n));
        for (int i = 0; i < n; ++i) *flat.vertices.at(i) = MESH_VERTEX{{float(i), 1, 0}, {0, 1, 0}, 0, 0};
        const std::string msh = "Lone" + std::to_string(n) + ".msh";
        ASSERT_TRUE(flat.save(("Meshes\\" + msh).c_str()));

        TWEEN_FILE_DATA tween;
        ASSERT_TRUE(tween.levels.resize(1));
        TWEEN_FILE_DATA::LEVEL* level = tween.levels.at(0);
        level->vertex_count = n;
        // make_keyframes is told only the number of keyframes, so the vertex count is set before
        // it.
        ASSERT_TRUE(level->uvs.resize(n) && level->make_keyframes(1));
        const std::string twm = "Lone" + std::to_string(n) + ".twm";
        ASSERT_TRUE(tween.save(("Meshes\\" + twm).c_str()));

        MESH* mesh = static_cast<MESH*>(cache->get_mesh(msh.c_str(), &folder.paths));
        MESH_TWEEN* tweened = static_cast<MESH_TWEEN*>(cache->get_mesh(twm.c_str(), &folder.paths));
        ASSERT_EQ(mesh->get_vertex_count(), n);
        ASSERT_EQ(tweened->get_levels()->get_count(), 1);
        const MESHES::MESH_TWEENLEVEL* drawn = tweened->get_levels()->at(0);
        struct DRAWN {
            const char* what;
            const WORD* indices;
            int triangles;
        } meshes[] = {{"static", mesh->get_indices(), mesh->get_triangle_count()},
                      {"tweened", drawn->get_indices(), drawn->get_triangle_count()}};
        for (const DRAWN& d : meshes) {
            // This also passes for a mesh without triangles; the count of draws below rules that
            // case out.
            for (int i = 0; i < 3 * d.triangles; ++i) EXPECT_LT(d.indices[i], n) << d.what << " " << n;
        }
        renderer.graphics.clear_calls();
        D3DXMATRIX world;
        D3DXMatrixIdentity(&world);
        // Both are cast to the base class because a braced list needs one element type.
        for (MESH_BASE* m : {static_cast<MESH_BASE*>(mesh), static_cast<MESH_BASE*>(tweened)}) {
            m->render(nullptr);
            m->render_plain(&world, 0x80000000);
        }
        const std::vector<FAKE_CALL> draws = renderer.graphics.calls_of(FAKE_OP::DRAW_INDEXED_PRIMITIVE);
        // Two meshes, each drawn once normally and once as a flat shadow. That the draws happen at
        // all shows that loading gave these meshes indices, as the files have none.
        EXPECT_EQ(draws.size(), 4u);
        // The third argument is the number of vertices the draw may touch; it must be the mesh's
        // own count and no more.
        for (const FAKE_CALL& c : draws) EXPECT_EQ(c.args[2], static_cast<DWORD>(n)) << c.text();
    }
}

TEST_F(MESH_CACHE_TEST, SaveWritesTheFileBackByteForByte)
{
    MESH_DATA_FOLDER::write_tween("Wing.TWM", flap(), "crate.bmp");
    MESH_BUILDER bare;
    // Built without a head, so this file stores no texture name.
    bare.add_quad(1, 1);
    MESH_FILE_DATA plain;
    ASSERT_TRUE(bare.to_mesh(&plain));
    ASSERT_TRUE(plain.save("Meshes\\Bare.msh"));
    // The bare mesh must stay last: each round overwrites copy.bin, and the check after the loop
    // looks at what the last one left.
    for (const char* name : {"Crate.msh", "Wing.TWM", "Bare.msh"}) {
        MESH_BASE* mesh = cache->get_mesh(name, &folder.paths);
        const std::string copy = folder.dir + "/copy.bin";
        ASSERT_TRUE(mesh->save(copy.c_str())) << name;
        EXPECT_EQ(read_file(copy), read_file(folder.dir + "/Meshes/" + name)) << name;
    }
    // rfind with position 0 tests only the start of the text, so this asks whether the file begins
    // with the placeholder name.
    EXPECT_EQ(read_file(folder.dir + "/copy.bin").rfind("NoTexture", 0), 0u);
}

TEST_F(MESH_CACHE_TEST, AnEnvironmentMapIsTakenOffStageOneAfterTheDraw)
{
    MESH_BASE* mesh = cache->get_mesh("crate.msh", &folder.paths);
    MESH_DATA_FOLDER::write_texture("chrome.bmp", 0xFFFFFFFF);
    TEXTURE* env = D3D_RENDERER::get_instance()->get_texture_manager()->get_texture("chrome.bmp", &folder.paths);
    renderer.graphics.clear_calls();
    mesh->render(env);
    EXPECT_EQ(renderer.graphics.count_of(FAKE_OP::DRAW_INDEXED_PRIMITIVE), 1u);
    // 7 is neither of the expected values, so the checks cannot pass unless the device really
    // fills them in.
    DWORD index = 7, flags = 7;
    renderer.device()->get_texture_stage_state(1, TSS_TEXCOORDINDEX, &index);
    renderer.device()->get_texture_stage_state(1, TSS_TEXTURETRANSFORMFLAGS, &flags);
    EXPECT_EQ(index, 0u);
    EXPECT_EQ(flags, static_cast<DWORD>(TTFF_DISABLE));
    std::vector<FAKE_CALL> textures = renderer.graphics.calls_of(FAKE_OP::SET_TEXTURE);
    ASSERT_FALSE(textures.empty());
    // The last texture call of the draw has to empty stage 1. A texture left there would also show
    // on whatever is drawn next.
    EXPECT_EQ(textures.back().args[0], 1u);
    EXPECT_EQ(textures.back().args[1], 0u);  // no texture on stage 1
}

TEST_F(MESH_CACHE_TEST, TheLevelIsChosenByTheDistanceToTheCamera)
{
    MESH_DATA_FOLDER::write_tween("Wing.TWM", flap());
    MESH_TWEEN* mesh = static_cast<MESH_TWEEN*>(cache->get_mesh("wing.twm", &folder.paths));
    MESHES::LOD_INFO* lod = mesh->get_lod_info();
    ASSERT_EQ(lod->get_count(), 2);
    EXPECT_FLOAT_EQ(lod->get_distance(0), 10.0f);
    CAMERA camera;
    camera.init(nullptr, 0, 0, 0, 0.1f, 100.0f);
    // The level is chosen by the distance to the active camera, here at the origin, so z alone
    // sets the distance.
    camera.activate();
    struct CASE {
        float distance;
        int level;
    } cases[] = {{9.9f, 0}, {10.0f, 1}, {500.0f, 1}};
    for (const CASE& c : cases) {
        D3DXVECTOR3 at(0, 0, c.distance);
        mesh->set_lod_position(&at);
        EXPECT_EQ(lod->select(), c.level) << c.distance;
    }
    // With a single level the distance does not matter: 1000 is far past its limit of 1, and the
    // result is still 0.
    MESHES::LOD_INFO one;
    one.set_count(1);
    one.set_distance(0, 1.0f);
    one.position = D3DXVECTOR3(0, 0, 1000);
    EXPECT_EQ(one.select(), 0);
}

TEST_F(MESH_CACHE_TEST, ATweenedMeshDrawsTheBlendOfItsAnimationAndShadowsWithTheCoarsestLevel)
{
    MESH_DATA_FOLDER::write_tween("Wing.TWM", flap());
    MESH_TWEEN* mesh = static_cast<MESH_TWEEN*>(cache->get_mesh("wing.twm", &folder.paths));
    ASSERT_EQ(mesh->get_keyframe_count(), 3);
    MESHES::MESH_ANIMATION anim;
    // The file has one animation, so index 1 is refused and 0 is the only valid one.
    EXPECT_FALSE(mesh->get_animation(&anim, 1));
    ASSERT_TRUE(mesh->get_animation(&anim, 0));
    // Half of the first clip's length blends keyframes 0 and 1 at a weight of 0.5.
    anim.update_by(0.5f * anim.get_clips()->at(0)->duration);
    mesh->apply_animation(&anim);
    int from = -1, to = -1;
    float weight = -1;
    mesh->get_blend(&from, &to, &weight);
    EXPECT_EQ(from, 0);
    EXPECT_EQ(to, 1);
    EXPECT_NEAR(weight, 0.5f, 1e-5f);

    renderer.graphics.clear_calls();
    D3DXMATRIX world;
    D3DXMatrixIdentity(&world);
    mesh->render_plain(&world, 0x80000000);
    // Levels run from near to far, so of the two the second is the coarsest. The flat shadow uses
    // it whatever the distance.
    const MESHES::MESH_TWEENLEVEL* coarse = mesh->get_levels()->at(1);
    std::vector<FAKE_CALL> draws = renderer.graphics.calls_of(FAKE_OP::DRAW_INDEXED_PRIMITIVE);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].args[2], static_cast<DWORD>(coarse->get_vertex_count()));
    std::vector<MESH_VERTEX> expected(static_cast<size_t>(coarse->get_vertex_count()));
    coarse->get_data()->blend(0, 1, 0.5f, expected.data());
    // The bytes can be compared exactly because the level's own blend, with the same keyframes and
    // weight, made the expected vertices.
    EXPECT_EQ(std::memcmp(coarse->get_blended(), expected.data(), expected.size() * sizeof(MESH_VERTEX)), 0);

    mesh->render(nullptr);  // no camera: the nearest level
    draws = renderer.graphics.calls_of(FAKE_OP::DRAW_INDEXED_PRIMITIVE);
    // The calls were not cleared after the shadow, so this draw is the second in the list.
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[1].args[2], static_cast<DWORD>(mesh->get_levels()->at(0)->get_vertex_count()));

    mesh->build_shadow_data(&folder.paths);
    // Only the coarsest level gets a shadow table, as it is the one that casts the shadow.
    EXPECT_NE(coarse->get_shadow_table(), nullptr);
    EXPECT_EQ(mesh->get_levels()->at(0)->get_shadow_table(), nullptr);
    // The table is also written to disk, under the mesh's name in capitals, in the working folder
    // of the test.
    EXPECT_TRUE(fs_exists("WING.Shw"));
}

TEST_F(MESH_CACHE_TEST, LevelsBuiltFromStaticKeyframeMeshesAreSortedByDistance)
{
    MESH_FILE_DATA frames[2];
    ASSERT_TRUE(build_tween_keyframe(flap(), 0, 0, &frames[0]));
    ASSERT_TRUE(build_tween_keyframe(flap(), 0, 2, &frames[1]));
    // Only the first keyframe mesh gets a texture and this colour, so the checks at the end show
    // that the tweened mesh takes both from there.
    frames[0].head.set_texture("crate.bmp");
    frames[0].head.material.diffuse = {0.5f, 0.25f, 1.0f, 1.0f};
    MESH keys[2];
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(keys[i].create(&frames[i], &folder.paths, PATH_INTERFACE::TEXTURES));
    }
    // The two levels differ in their number of keyframes, 2 near and 1 far. That shows after
    // sorting that the keyframes moved along with the distances.
    MESH_TWEEN::CREATE_LEVELINFO near_level, far_level;
    near_level.distance = 5.0f;
    near_level.keyframes.add(&keys[0]);
    near_level.keyframes.add(&keys[1]);
    far_level.distance = 50.0f;
    far_level.keyframes.add(&keys[0]);
    LIST<MESH_TWEEN::CREATE_LEVELINFO*> source;
    // The level infos live on the stack, so the list must not delete them.
    source.set_owner(FALSE);
    source.push_front(&near_level);
    source.push_front(&far_level);  // the list holds the far level first

    MESH_TWEEN tween;
    LIST<MESH_TWEEN::CREATE_LEVELINFO*> empty;
    // A list without levels is refused, and the same mesh can still be built afterwards.
    EXPECT_FALSE(tween.create_levels(&empty));
    ASSERT_TRUE(tween.create_levels(&source));
    ASSERT_EQ(tween.get_levels()->get_count(), 2);
    EXPECT_FLOAT_EQ(tween.get_lod_info()->get_distance(0), 5.0f);
    EXPECT_EQ(tween.get_levels()->at(0)->get_keyframe_count(), 2);
    EXPECT_EQ(tween.get_levels()->at(1)->get_keyframe_count(), 1);
    EXPECT_EQ(tween.get_texture(), keys[0].get_texture());
    EXPECT_FLOAT_EQ(tween.get_material()->get()->diffuse.g, 0.25f);
}

TEST_F(MESH_CACHE_TEST, MeshesCountTheTrianglesTheyLoadAndSendToTheCard)
{
    TESTINFO* info = TESTINFO::get_instance();
    // The counters belong to a singleton and carry over from earlier tests, so they start from
    // zero here.
    info->reset_counts();
    MESH* mesh = static_cast<MESH*>(cache->get_mesh("crate.msh", &folder.paths));
    EXPECT_EQ(info->get_count(TESTINFO::STATIC_TRIANGLES_LOADED), 12u);
    mesh->render(nullptr);
    mesh->render(nullptr);
    // Two draws of the 12 triangles of the box.
    EXPECT_EQ(info->get_count(TESTINFO::STATIC_TRIANGLES_DRAWN), 24u);
    D3DXMATRIX world;
    D3DXMatrixIdentity(&world);
    mesh->render_plain(&world, 0x80000000);
    // The flat shadow goes through the pooled dynamic buffers, so its 12 triangles count as
    // dynamic although the mesh is static.
    EXPECT_EQ(info->get_count(TESTINFO::DYNAMIC_TRIANGLES_DRAWN), 12u);

    MESH_DATA_FOLDER::write_tween("Wing.TWM", flap());
    MESH_TWEEN* wing = static_cast<MESH_TWEEN*>(cache->get_mesh("wing.twm", &folder.paths));
    int most = 0;
    for (int i = 0; i < wing->get_levels()->get_count(); ++i) {
        most += wing->get_levels()->at(i)->get_triangle_count();
    }
    // Loading a tweened mesh adds the triangles of all its levels to this count, not just those of
    // the finest one.
    EXPECT_EQ(info->get_count(TESTINFO::DYNAMIC_TRIANGLES_MAX), static_cast<DWORD>(most));
    wing->render(nullptr);  // no camera: the nearest level
    // The 12 of the box's shadow are still in the counter; the draw adds only the level it used.
    EXPECT_EQ(info->get_count(TESTINFO::DYNAMIC_TRIANGLES_DRAWN),
              12u + static_cast<DWORD>(wing->get_levels()->at(0)->get_triangle_count()));
    EXPECT_EQ(info->get_count(TESTINFO::STATIC_TRIANGLES_LOADED), 12u) << "a tweened mesh loads no static triangles";
}
