// The stencil shadow manager: its registry of lights and casters, the "Data="
// line of a shadow light, and the tables it builds through the ".Shw" cache.
#include <gtest/gtest.h>

#include "foundation/file_desc.h"
#include "graphics/mesh_builder.h"
#include "graphics/shadow_registry.h"
#include "platform/d3dx_math.h"
#include "platform/file_system.h"
#include "support/test_support.h"

namespace {

// The registry tests only count registrations, so the volume drawing that the base calls for can
// stay empty.
struct OCCLUDER : STENCIL_SHADOW_MANAGER::REG_OCCLUDER {
    void render_volume(const STENCIL_SHADOW_MANAGER::REG_LIGHT*) override {}
};

}  // namespace

TEST(ShadowRegistry, RegistrationsAreRefusedWhileSwitchedOffAndNeverDoubled)
{
    STENCIL_SHADOW_MANAGER manager;
    STENCIL_SHADOW_MANAGER::REG_LIGHT light;
    OCCLUDER occluder;
    // Switched off, both calls must leave the lists empty. The same objects are registered again
    // below, so the switch alone makes the difference.
    manager.set_enabled(FALSE);
    manager.register_light(&light);
    manager.register_occluder(&occluder);
    EXPECT_EQ(manager.get_lights()->get_count(), 0);
    EXPECT_EQ(manager.get_occluders()->get_count(), 0);

    manager.set_enabled(TRUE);
    manager.register_light(&light);
    manager.register_light(&light);
    manager.register_occluder(&occluder);
    manager.register_occluder(&occluder);
    // A null light is ignored: the list keeps its one entry instead of growing to two.
    manager.register_light(nullptr);
    EXPECT_EQ(manager.get_lights()->get_count(), 1);
    EXPECT_EQ(manager.get_occluders()->get_count(), 1);
}

TEST(ShadowRegistry, AShadowLightLineReadsBackAsWritten)
{
    const std::string dir = kt_test::make_temp_folder("shadowlight");
    const std::string path = dir + "/light.txt";
    STENCIL_SHADOW_MANAGER::REG_LIGHT out;
    out.position = D3DXVECTOR3(1, 2, 3);
    out.range = 20.0f;
    out.flag = FALSE;
    {
        FILE_DESC f;
        ASSERT_TRUE(f.open_write(path.c_str()));
        out.save(&f);
        // Closed before the text is read back, so that the whole line has reached the disk.
        f.close();
    }
    EXPECT_NE(kt_test::read_file(path).find("\n\tData=\t1.000000\t2.000000\t3.000000\t20.0000\tNo"), std::string::npos)
        << kt_test::read_file(path);
    STENCIL_SHADOW_MANAGER::REG_LIGHT in;
    // Both fields start with values other than the saved ones, so a load that left them alone
    // would fail below. The position compares exactly because 1, 2 and 3 survive the decimal text
    // without rounding.
    in.range = 5.0f;
    in.flag = TRUE;
    FILE_DESC f;
    ASSERT_TRUE(f.open_read(path.c_str()));
    in.load(&f);
    EXPECT_TRUE(in.position == out.position);
    EXPECT_EQ(in.range, 20.0f);
    EXPECT_EQ(in.flag, FALSE);
}

TEST(ShadowRegistry, AClosedBoxGetsItsTableOnceAndReadsTheCacheTheSecondTime)
{
    const std::string dir = kt_test::make_temp_folder("shadowbox");
    kt_test::SCOPED_CWD cwd(dir);
    PATH_INTERFACE paths;
    // With empty roots the cache name stays relative, so it lands in the temporary working folder
    // set above.
    paths.set_roots("", "");
    paths.init_sub_folders();
    MESH_BUILDER builder;
    builder.add_box(2, 2, 2);
    MESH_FILE_DATA box;
    ASSERT_TRUE(builder.to_mesh(&box));
    STENCIL_SHADOW_MANAGER manager;
    // Starts at -1 to show that the call fills it in. Twelve triangles have 36 sides, and in a
    // closed box two triangles share each edge, which leaves 18.
    int edges = -1;
    SHADOW_TABLE* first = manager.build_edges_32("BOX.MSH", &paths, box.vertices.get_data(), box.get_vertex_count(),
                                                 box.indices.get_data(), box.get_index_count(), &edges);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->get_triangle_count(), 12);
    EXPECT_EQ(edges, 18);
    ASSERT_TRUE(platform::fs_exists("BOX.Shw"));
    const std::string cache = kt_test::read_file(dir + "/BOX.Shw");

    int again = -1;
    SHADOW_TABLE* second = manager.build_edges_32("BOX.MSH", &paths, box.vertices.get_data(), box.get_vertex_count(),
                                                  box.indices.get_data(), box.get_index_count(), &again);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(again, 18);
    EXPECT_EQ(kt_test::read_file(dir + "/BOX.Shw"), cache);
    // The caller owns the returned tables.
    delete first;
    delete second;

    // A mesh without triangles gives no table at all, yet the edge count is still set, to 0.
    int none = -1;
    EXPECT_EQ(manager.build_edges_32("EMPTY.MSH", &paths, nullptr, 0, nullptr, 0, &none), nullptr);
    EXPECT_EQ(none, 0);
}
