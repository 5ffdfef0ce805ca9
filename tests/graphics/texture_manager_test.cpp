// Textures shared by name, and the list of names kept uncompressed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/file_desc.h"
#include "texture_fixture.h"

using namespace platform;
using namespace kt_test;

namespace {

// Adds to the shared fixture a PATH_INTERFACE with empty roots, so that a bare name given to the
// manager resolves to the Tex folder where the tests put their images.
class TEXTURE_MANAGER_TEST : public TEXTURE_FIXTURE {
protected:
    void SetUp() override
    {
        TEXTURE_FIXTURE::SetUp();
        paths.set_roots("", "");
        paths.init_sub_folders();
    }
    // The list goes through a real file because load_uncompressed_list reads from an open
    // FILE_DESC. ASSERT_TRUE needs a void function and on failure leaves just this helper, so the
    // calling test would run on with the previous list.
    void read_list(const char* text)
    {
        write_file("list.cfg", text);
        FILE_DESC file;
        ASSERT_TRUE(file.open_read("list.cfg"));
        manager->load_uncompressed_list(&file);
    }
    PATH_INTERFACE paths;
};

TEST_F(TEXTURE_MANAGER_TEST, one_name_in_any_case_is_one_texture_from_the_texture_folder)
{
    write_bmp("Tex\\Rock.bmp", quadrant_image(16, 16));
    TEXTURE* a = manager->get_texture("Rock.bmp", &paths);
    TEXTURE* b = manager->get_texture("ROCK.BMP", nullptr);  // cached: no paths needed
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(manager->get_texture_count(), 1);
    EXPECT_NE(a->get_texture(), nullptr);
    EXPECT_EQ(a->get_format(), FMT_DXT1);  // the default load settings
}

TEST_F(TEXTURE_MANAGER_TEST, noenvmap_and_uncached_names_without_paths_give_null)
{
    EXPECT_EQ(manager->get_texture("noenvmap", &paths), nullptr);
    // A name that is not cached has to be located through the paths; without them the manager
    // returns null and adds no entry.
    EXPECT_EQ(manager->get_texture("rock.bmp", nullptr), nullptr);
    EXPECT_EQ(manager->get_texture_count(), 0);
}

TEST_F(TEXTURE_MANAGER_TEST, a_texture_that_failed_to_load_is_cached_and_returned_empty)
{
    // Neither gone.bmp nor Default.bmp exists here, so the load fails, yet the manager hands out a
    // TEXTURE without a device texture. Callers must check get_texture() as well as the pointer.
    TEXTURE* t = manager->get_texture("gone.bmp", &paths);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->get_texture(), nullptr);
    EXPECT_EQ(manager->get_texture_count(), 1);
    // It kept the name of the fall-back it tried, so it is found by that name.
    EXPECT_EQ(manager->get_texture("Default.bmp", nullptr), t);
}

TEST_F(TEXTURE_MANAGER_TEST, a_request_by_the_cache_name_loads_a_second_texture)
{
    write_bmp("Tex\\rock.bmp", quadrant_image(16, 16));
    TEXTURE* image = manager->get_texture("rock.bmp", &paths);
    // The first entry is stored as rock.bmp, so the lookup for rock.DXT1 misses and loads again.
    // That load takes the name rock.bmp too, which leaves two entries under one name.
    TEXTURE* cache = manager->get_texture("rock.DXT1", &paths);
    EXPECT_NE(image, cache);
    EXPECT_STREQ(cache->get_name(), "rock.bmp");
    EXPECT_EQ(manager->get_texture_count(), 2);
}

TEST_F(TEXTURE_MANAGER_TEST, the_uncompressed_list_holds_the_words_up_to_end_and_is_replaced_whole)
{
    read_list("sky.tga water.bmp\nEND\nlava.bmp\n");
    EXPECT_EQ(manager->get_uncompressed_count(), 2);
    EXPECT_FALSE(manager->is_compressible("SKY.TGA"));
    EXPECT_FALSE(manager->is_compressible("water.bmp"));
    EXPECT_TRUE(manager->is_compressible("lava.bmp"));
    // The whole name has to match: sky is not the listed sky.tga.
    EXPECT_TRUE(manager->is_compressible("sky"));

    read_list("lava.bmp end");
    EXPECT_EQ(manager->get_uncompressed_count(), 1);
    EXPECT_TRUE(manager->is_compressible("sky.tga"));
    EXPECT_FALSE(manager->is_compressible("lava.bmp"));

    read_list("rock.bmp");  // a list cut short ends at the end of the file
    EXPECT_EQ(manager->get_uncompressed_count(), 1);
    EXPECT_FALSE(manager->is_compressible("rock.bmp"));
}

TEST_F(TEXTURE_MANAGER_TEST, listed_textures_come_from_the_manager_uncompressed)
{
    read_list("font.bmp END");
    write_bmp("Tex\\font.bmp", quadrant_image(16, 16));
    write_bmp("Tex\\rock.bmp", quadrant_image(16, 16));
    // Both requests use the same default settings, so the difference in format comes from the list
    // alone.
    EXPECT_EQ(manager->get_texture("font.bmp", &paths)->get_format(), FMT_R8G8B8);
    EXPECT_EQ(manager->get_texture("rock.bmp", &paths)->get_format(), FMT_DXT1);
    EXPECT_FALSE(fs_exists("Tex\\font.DXT1"));
    EXPECT_TRUE(fs_exists("Tex\\rock.DXT1"));
}

TEST_F(TEXTURE_MANAGER_TEST, clear_deletes_every_texture)
{
    manager->get_texture("a.bmp", &paths);
    manager->get_texture("b.bmp", &paths);
    write_bmp("Tex\\c.bmp", quadrant_image(16, 16));
    manager->get_texture("c.bmp", &paths);
    EXPECT_EQ(system.live_resources(false), 1);
    std::vector<std::string> names;
    // The two failed loads stay in the list as Default.bmp and hold no device resource, which is
    // why three entries make one live resource.
    manager->get_textures()->for_each([&names](TEXTURE* t) { names.emplace_back(t->get_name()); });
    EXPECT_EQ(names, (std::vector<std::string>{"c.bmp", "Default.bmp", "Default.bmp"}));  // newest first
    manager->clear();
    EXPECT_EQ(manager->get_texture_count(), 0);
    EXPECT_EQ(system.live_resources(false), 0);
}

}  // namespace
