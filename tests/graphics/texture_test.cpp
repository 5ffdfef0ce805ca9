// Texture loading, the compressed cache beside the image, the fall-back image and
// render targets, on the recording fake device.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "foundation/file_desc.h"
#include "graphics/resource_manager.h"
#include "texture_fixture.h"

using namespace platform;
using namespace kt_test;

namespace {

// Adds the 256 x 128 image most cache tests share and the exact size of its cache. The sum counts
// 4 x 4 blocks of 8 bytes after a 16-byte header: 64 * 32 for the top level, halving down to three
// levels that still take one whole block although they are smaller than it. That makes 2733
// blocks, so 21864 bytes of levels and 21880 in the file.
class TEXTURE_TEST : public TEXTURE_FIXTURE {
protected:
    // Level sizes of the cache file of a 256 x 128 DXT1 texture with 9 levels.
    static constexpr size_t ROCK_CACHE_BYTES =
        16 + 8 * (64 * 32 + 32 * 16 + 16 * 8 + 8 * 4 + 4 * 2 + 2 * 1 + 1 + 1 + 1);

    void write_rock() { write_bmp("Tex\\rock.bmp", quadrant_image(256, 128)); }
    // Writes `bytes` to `file` and loads the DXT1 texture at `path` into t, with
    // an empty log.
    void load_with(TEXTURE* t, const char* file, const std::string& bytes, const char* path)
    {
        // Restarting the log before the load lets a test that loops over cases expect exactly one
        // line per case, not a growing total.
        LOGFILE::redirect_for_tests((folder + "/test.log").c_str());
        write_file(file, bytes);
        t->load(path, 0, 0, FMT_DXT1, TRUE);
    }
};

TEST_F(TEXTURE_TEST, a_dxt1_name_loads_its_bmp_and_writes_the_cache_it_was_named_by)
{
    write_rock();
    TEXTURE t;
    // The request names the cache file, which does not exist yet. The loader has to map the
    // extension back to the image, .DXT1 to .bmp, and the texture keeps the image's name without
    // its folder.
    t.load("Tex\\rock.DXT1", 0, 0, FMT_DXT1, TRUE);
    EXPECT_STREQ(t.get_name(), "rock.bmp");
    ASSERT_NE(t.get_texture(), nullptr);
    EXPECT_EQ(t.get_width(), 256);
    EXPECT_EQ(t.get_height(), 128);
    EXPECT_EQ(t.get_format(), FMT_DXT1);
    EXPECT_EQ(t.get_level_count(), 9);
    EXPECT_EQ(texel(&t, 0, 10, 10), RED);
    EXPECT_EQ(texel(&t, 0, 250, 120), WHITE);

    // The header holds the size in blocks, not texels: 256 / 4 = 64 and 128 / 4 = 32, then 8 bytes
    // a block and 9 levels (256 down to 1).
    EXPECT_EQ(header_of("Tex/rock.DXT1"), (std::vector<uint32_t>{64, 32, 8, 9}));
    const std::string cache = read_file("Tex/rock.DXT1");
    ASSERT_EQ(cache.size(), ROCK_CACHE_BYTES);
    // The levels follow the header one after the other, rows without padding.
    EXPECT_EQ(cache.substr(16, 64 * 32 * 8), level_bytes(&t, 0));
    // Levels 6, 7 and 8 (4 x 2, 2 x 1 and 1 x 1) take one 8-byte block each, so level 6 starts 24
    // bytes before the end and level 8 starts 8 bytes before it.
    EXPECT_EQ(cache.substr(ROCK_CACHE_BYTES - 24, 8), level_bytes(&t, 6));
    EXPECT_EQ(cache.substr(ROCK_CACHE_BYTES - 8, 8), level_bytes(&t, 8));
    EXPECT_EQ(t.get_size_in_bytes(), int(ROCK_CACHE_BYTES - 16));
}

TEST_F(TEXTURE_TEST, the_second_load_reads_the_cache_without_the_image)
{
    write_rock();
    TEXTURE first;
    first.load("Tex\\rock.bmp", 0, 0, FMT_DXT1, TRUE);
    // With the image gone, the pixels of the second load can come from nowhere but the cache that
    // the first load wrote.
    ASSERT_TRUE(fs_remove("Tex\\rock.bmp"));

    TEXTURE second;
    second.load("Tex\\rock.bmp", 0, 0, FMT_DXT1, TRUE);
    ASSERT_NE(second.get_texture(), nullptr);
    EXPECT_EQ(second.get_format(), FMT_DXT1);
    EXPECT_EQ(second.get_level_count(), 9);
    for (int level = 0; level < 9; ++level) {
        EXPECT_EQ(level_bytes(&second, level), level_bytes(&first, level)) << level;
    }
    // A missing image is no fault as long as its cache is good, so nothing is logged.
    EXPECT_TRUE(log_lines().empty());
}

TEST_F(TEXTURE_TEST, a_cache_wins_over_a_changed_image_of_the_same_size)
{
    write_rock();
    TEXTURE first;
    first.load("Tex\\rock.bmp", 0, 0, FMT_DXT1, TRUE);
    // Repainted but not re-cached: the old cache is what loads, so the image is
    // never decoded.
    write_bmp("Tex\\rock.bmp", quadrant_image(256, 128, BLUE, BLUE, BLUE, BLUE));
    TEXTURE second;
    second.load("Tex\\rock.bmp", 0, 0, FMT_DXT1, TRUE);
    // Red is the colour of the first painting; blue here would mean that the image had been
    // decoded. The size check does not help a changed image, because both paintings are 256 x 128.
    EXPECT_EQ(texel(&second, 0, 10, 10), RED);
}

TEST_F(TEXTURE_TEST, an_image_whose_cache_name_would_not_fit_loads_without_a_cache_under_a_cut_name)
{
    // "Tex\<120>\<121>\rock.bmp" has 255 characters; "rock.DXT1" would make 256.
    const std::string inner = "Tex/" + std::string(120, 'a') + "/" + std::string(121, 'b');
    ASSERT_TRUE(fs_make_folder(inner.c_str()));
    std::string path = inner + "/rock.bmp";
    for (char& c : path) c = c == '/' ? '\\' : c;
    // The folder part takes 4 + 120 + 1 + 121 = 246 characters and "\rock.bmp" another 9. The test
    // stands on this exact limit, so it checks the sum before using the path.
    ASSERT_EQ(path.size(), 255u);
    write_bmp(path.c_str(), quadrant_image(256, 128));
    TEXTURE t;
    t.load(path.c_str(), 0, 0, FMT_DXT1, TRUE);
    ASSERT_NE(t.get_texture(), nullptr);
    EXPECT_EQ(t.get_width(), 256);
    // The folder must hold the image alone: neither a cache under a shortened name nor a temporary
    // file may be left behind.
    EXPECT_EQ(folder_entries(folder + "/" + inner), std::set<std::string>{"rock.bmp"});
    const std::vector<std::string> lines = log_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("with the extension .DXT1 is longer than 255 characters"), std::string::npos) << lines[0];
}

TEST_F(TEXTURE_TEST, a_tga_is_cached_as_dxt5_and_read_back_as_dxt5)
{
    IMAGE image = quadrant_image(64, 64);
    image.has_alpha = true;
    // One half-transparent red texel (alpha 0x80) among the others gives the image alpha that has
    // to be kept.
    image.pixels[0] = 0x80FF0000;
    ASSERT_TRUE(write_tga_image("Tex\\smoke.tga", image));
    TEXTURE first;
    // load_default is given no format. The alpha of the image makes it choose DXT5, where an
    // opaque image gets DXT1 from the default settings.
    first.load_default("Tex\\smoke.tga");
    EXPECT_TRUE(first.has_alpha());
    EXPECT_EQ(first.get_format(), FMT_DXT5);
    // 64 / 4 = 16 blocks a side, 16 bytes for a DXT5 block instead of 8, and 7 levels from 64 down
    // to 1.
    EXPECT_EQ(header_of("Tex/smoke.DXT5"), (std::vector<uint32_t>{16, 16, 16, 7}));
    ASSERT_TRUE(fs_remove("Tex\\smoke.tga"));

    TEXTURE second;
    // The extension .DXT5 maps back to .tga as .DXT1 does to .bmp. The image was removed, so this
    // load depends on the cache.
    second.load("Tex\\smoke.DXT5", 0, 0, FMT_DXT5, TRUE);
    EXPECT_STREQ(second.get_name(), "smoke.tga");
    EXPECT_EQ(second.get_format(), FMT_DXT5);
    EXPECT_EQ(level_bytes(&second, 0), level_bytes(&first, 0));
}

TEST_F(TEXTURE_TEST, a_broken_cache_is_rebuilt_from_the_image_with_one_log_line)
{
    const IMAGE image = quadrant_image(256, 128);
    TEXTURE reference;
    write_bmp("Tex\\rock.bmp", image);
    reference.load("Tex\\rock.bmp", 0, 0, FMT_DXT1, TRUE);
    const std::string good = read_file("Tex/rock.DXT1");
    ASSERT_EQ(good.size(), ROCK_CACHE_BYTES);

    // Returns the good cache with its 16-byte header replaced and its levels untouched, so a case
    // built with it is wrong in the header fields it changes and in nothing else.
    auto with_header = [&](uint32_t bx, uint32_t by, uint32_t block, uint32_t levels) {
        std::string bytes = good;
        const uint32_t h[4] = {bx, by, block, levels};
        std::memcpy(bytes.data(), h, sizeof h);
        return bytes;
    };
    // A whole, consistent cache of a 128 x 128 texture: right in itself, wrong
    // for this image.
    std::string other_size = with_header(32, 32, 8, 1);
    // A single level of 32 x 32 blocks takes 8192 bytes. Cutting the file to 16 + 8192 makes
    // header and length agree, so just the comparison with the 256 x 128 image can refuse it.
    other_size.resize(16 + 32 * 32 * 8);
    // One way to break the cache; reason is a piece of the text that the log line must contain, so
    // a file refused for a different reason fails the test.
    struct CASE {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    // The cases follow the fields of the header as well as the length. 48 blocks would mean 192
    // texels, no power of two; 1 << 30 blocks would mean 2^32 texels, which wraps to 0 in 32 bits,
    // so the range has to be checked before multiplying. Ten levels is one more than 256 x 128 can
    // have.
    const CASE cases[] = {
        {"empty", "", "header"},
        {"header cut", good.substr(0, 10), "header"},
        {"last level cut", good.substr(0, good.size() - 1), "truncated"},
        {"levels cut", good.substr(0, 16 + 64 * 32 * 8), "truncated"},
        {"trailing bytes", good + "xx", "longer"},
        {"dxt5 blocks in a dxt1 cache", with_header(64, 32, 16, 9), "block size"},
        {"no blocks", with_header(0, 32, 8, 9), "size"},
        {"width not a power of two", with_header(48, 32, 8, 9), "size"},
        {"side beyond any texture", with_header(1u << 30, 32, 8, 9), "size"},
        {"no levels", with_header(64, 32, 8, 0), "level count"},
        {"more levels than the size has", with_header(64, 32, 8, 10), "level count"},
        {"a huge level count", with_header(64, 32, 8, 0xFFFFFFFF), "level count"},
        {"size of another image", other_size, "differs from the image"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        TEXTURE t;
        load_with(&t, "Tex/rock.DXT1", c.bytes, "Tex\\rock.bmp");
        ASSERT_NE(t.get_texture(), nullptr);
        EXPECT_EQ(t.get_width(), 256);
        // Comparing with the texture made from the image shows that no texel of the broken cache
        // got through.
        EXPECT_EQ(level_bytes(&t, 0), level_bytes(&reference, 0));
        const std::vector<std::string> lines = log_lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("rock.DXT1"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(c.reason), std::string::npos) << lines[0];
        // The load also repairs the file: it is written again byte for byte, and the folder
        // listing below shows that no temporary file stays.
        EXPECT_EQ(read_file("Tex/rock.DXT1"), good);
        EXPECT_EQ(kt_test::folder_entries("Tex"), (std::set<std::string>{"rock.DXT1", "rock.bmp"}));
    }
}

TEST_F(TEXTURE_TEST, a_cache_writer_keeps_out_of_the_temporary_file_of_another_writer)
{
    // What another game process writing the same cache has so far, under the
    // name a writer used to take for every cache.
    write_bmp("Tex\\rock.bmp", quadrant_image(256, 128));
    kt_test::write_file("Tex/rock.DXT1.tmp", "half a cache of another writer");
    TEXTURE t;
    t.load("Tex\\rock.bmp", 0, 0, FMT_DXT1, TRUE);
    ASSERT_NE(t.get_texture(), nullptr);
    EXPECT_EQ(read_file("Tex/rock.DXT1").size(), ROCK_CACHE_BYTES);
    // The foreign file is neither overwritten nor removed, so a writer must use a temporary name
    // of its own for the same cache.
    EXPECT_EQ(read_file("Tex/rock.DXT1.tmp"), "half a cache of another writer");
    EXPECT_EQ(kt_test::folder_entries("Tex"), (std::set<std::string>{"rock.DXT1", "rock.DXT1.tmp", "rock.bmp"}));
}

TEST_F(TEXTURE_TEST, a_broken_cache_without_its_image_falls_back_to_default_bmp)
{
    write_bmp("Tex\\Default.bmp", quadrant_image(8, 8, GREEN, GREEN, GREEN, GREEN));
    // Twenty zero bytes are enough for a whole header, so the cache is refused for its contents
    // (no blocks) and not for its length. The image it could be rebuilt from does not exist, which
    // leaves Default.bmp.
    write_file("Tex/rock.DXT1", std::string(20, '\0'));
    TEXTURE t;
    t.load("Tex\\rock.bmp", 0, 0, FMT_DXT1, TRUE);
    EXPECT_STREQ(t.get_name(), "Default.bmp");
    EXPECT_EQ(texel(&t, 0, 1, 1), GREEN);
    // The refused cache and the missing image together give one line, not one each.
    EXPECT_EQ(log_lines().size(), 1u);
}

TEST_F(TEXTURE_TEST, a_cache_with_fewer_levels_fills_the_rest_by_box_filtering)
{
    // One level of a 16 x 16 texture: the left half red, the right half blue.
    TEXTURE source;
    source.create(16, 16, FMT_A8R8G8B8, FALSE);
    IMAGE image = quadrant_image(16, 16, RED, BLUE, RED, BLUE);
    std::vector<uint8_t> dxt;
    ASSERT_TRUE(encode_level(image, FMT_DXT1, &dxt));
    std::string cache(16, '\0');
    // The header announces 4 x 4 blocks of 8 bytes and a single level; the 128 bytes of that level
    // are appended behind it.
    const uint32_t h[4] = {4, 4, 8, 1};
    std::memcpy(cache.data(), h, sizeof h);
    cache.append(reinterpret_cast<const char*>(dxt.data()), dxt.size());
    write_file("Tex/half.DXT1", cache);

    TEXTURE t;
    // There is no half.bmp, so the texture comes from the cache. It still gets the full chain of
    // 16, 8, 4, 2 and 1, with the four lower levels computed from the stored one.
    t.load("Tex\\half.bmp", 0, 0, FMT_DXT1, TRUE);
    ASSERT_EQ(t.get_level_count(), 5);
    // Level 1 is 8 x 8. Its outer columns average texels of one colour, so they stay pure.
    EXPECT_EQ(texel(&t, 1, 0, 0), RED);
    EXPECT_EQ(texel(&t, 1, 7, 7), BLUE);
    // At 1 x 1 the two halves meet (DXT1 rounds the mean to 5-6-5).
    const uint32_t mean = texel(&t, 4, 0, 0);
    // The mean of 255 and 0 is 127.5. Five bits a channel leave steps of about 8, hence the
    // tolerance.
    EXPECT_NEAR(int((mean >> 16) & 0xFF), 128, 8);
    EXPECT_NEAR(int(mean & 0xFF), 128, 8);
    EXPECT_TRUE(log_lines().empty());
}

TEST_F(TEXTURE_TEST, a_missing_image_loads_default_bmp_of_its_folder)
{
    write_bmp("Tex\\Default.bmp", quadrant_image(8, 8, GREEN, GREEN, GREEN, GREEN));
    TEXTURE t;
    t.load("Tex\\gone.bmp", 0, 0, FMT_DXT1, TRUE);
    ASSERT_NE(t.get_texture(), nullptr);
    EXPECT_STREQ(t.get_name(), "Default.bmp");
    EXPECT_EQ(texel(&t, 0, 4, 4), GREEN);
    EXPECT_TRUE(fs_exists("Tex\\Default.DXT1"));
    EXPECT_FALSE(fs_exists("Tex\\gone.DXT1"));
}

TEST_F(TEXTURE_TEST, with_default_bmp_missing_too_the_texture_stays_empty_after_one_log_line)
{
    TEXTURE t;
    t.load("Tex\\gone.bmp", 0, 0, FMT_DXT1, TRUE);
    EXPECT_EQ(t.get_texture(), nullptr);
    EXPECT_EQ(t.get_width(), 0);
    const std::vector<std::string> lines = log_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Default.bmp"), std::string::npos) << lines[0];
    // The failure is found before the device is asked for anything.
    EXPECT_EQ(system.count_of(FAKE_OP::CREATE_TEXTURE), 0u);
    t.set_to_stage(0);  // draws untextured
    // An empty texture can still be set: the stage receives null, which also unbinds what was
    // drawn with before.
    EXPECT_EQ(system.calls_of(FAKE_OP::SET_TEXTURE).back().args[1], 0u);
}

TEST_F(TEXTURE_TEST, a_missing_image_in_a_folder_too_long_for_its_stand_in_stays_empty)
{
    // "Tex\\" and a folder of `long_name` characters and "\\": Default.bmp of it
    // takes 255 characters, the longest path a texture may have, or one more.
    write_bmp("Tex\\Default.bmp", quadrant_image(8, 8, GREEN, GREEN, GREEN, GREEN));
    // The folder takes 4 + 239 + 1 = 244 characters, and Default.bmp adds 11 to reach 255; with
    // 240 it is 256. The request itself, ending in gone.bmp, fits in both cases.
    for (const size_t long_name : {239u, 240u}) {
        SCOPED_TRACE(long_name);
        const std::string folder_name = "Tex\\" + std::string(long_name, 'f') + "\\";
        ASSERT_TRUE(fs_make_folder(folder_name.c_str()));
        write_bmp((folder_name + "Default.bmp").c_str(), quadrant_image(8, 8, BLUE, BLUE, BLUE, BLUE));
        LOGFILE::redirect_for_tests((folder + "/test.log").c_str());
        TEXTURE t;
        t.load((folder_name + "gone.bmp").c_str(), 0, 0, FMT_DXT1, TRUE);
        if (folder_name.size() + std::strlen("Default.bmp") <= 255) {
            ASSERT_NE(t.get_texture(), nullptr);
            EXPECT_EQ(texel(&t, 0, 4, 4), BLUE);
        } else {
            EXPECT_EQ(t.get_texture(), nullptr);
            const std::vector<std::string> lines = log_lines();
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find("gone.bmp"), std::string::npos) << lines[0];
            EXPECT_NE(lines[0].find("too long"), std::string::npos) << lines[0];
        }
    }
}

TEST_F(TEXTURE_TEST, a_corrupt_image_leaves_the_texture_empty_and_writes_no_cache)
{
    struct CASE {
        const char* what;
        std::string bytes;
    };
    std::string cut;
    {
        write_bmp("Tex\\whole.bmp", quadrant_image(64, 64));
        cut = read_file("Tex/whole.bmp");
        // The front half of a real bitmap still announces 64 x 64 texels but lacks part of their
        // data.
        cut.resize(cut.size() / 2);
    }
    const CASE cases[] = {{"not an image", "this is no bitmap"}, {"pixels cut", cut}, {"empty", ""}};
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        TEXTURE t;
        load_with(&t, "Tex/bad.bmp", c.bytes, "Tex\\bad.bmp");
        EXPECT_EQ(t.get_texture(), nullptr);
        EXPECT_FALSE(fs_exists("Tex\\bad.DXT1"));
        const std::vector<std::string> lines = log_lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("bad.bmp"), std::string::npos) << lines[0];
    }
}

TEST_F(TEXTURE_TEST, names_kept_uncompressed_load_as_plain_colour_and_never_touch_a_cache)
{
    write_file("Game.cfg", "[!COMPRESSED_TEX]\nfont.bmp glow.tga\nEND\n");
    FILE_DESC cfg;
    ASSERT_TRUE(cfg.open_read("Game.cfg"));
    char section[FILE_DESC::NAME_LENGTH];
    // read_section consumes the section heading and leaves the file at the first name, where
    // load_uncompressed_list starts and reads up to END.
    ASSERT_TRUE(cfg.read_section(section));
    ASSERT_STREQ(section, "!COMPRESSED_TEX");
    manager->load_uncompressed_list(&cfg);

    write_bmp("Tex\\font.bmp", quadrant_image(32, 32));
    // This text is no valid cache. Reading it would leave a log line, and writing a cache would
    // replace it, so an unchanged file and an empty log prove that neither happened.
    write_file("Tex/font.DXT1", "a cache that must not be read");
    IMAGE glow = quadrant_image(32, 32);
    glow.has_alpha = true;
    // The list says glow.tga; the upper-case file shows that names are matched without regard to
    // case on this path too.
    ASSERT_TRUE(write_tga_image("Tex\\GLOW.TGA", glow));

    TEXTURE font, glow_texture;
    font.load("Tex\\font.bmp", 0, 0, FMT_DXT1, TRUE);
    glow_texture.load("Tex\\GLOW.TGA", 0, 0, FMT_DXT5, TRUE);
    // The caller asked for DXT1, but the list wins. The opaque image becomes 24-bit colour, the
    // one with alpha 32-bit.
    EXPECT_EQ(font.get_format(), FMT_R8G8B8);
    EXPECT_EQ(texel(&font, 0, 1, 1), RED);
    EXPECT_EQ(read_file("Tex/font.DXT1"), "a cache that must not be read");
    EXPECT_EQ(glow_texture.get_format(), FMT_A8R8G8B8);
    EXPECT_FALSE(fs_exists("Tex\\GLOW.DXT5"));
    EXPECT_TRUE(log_lines().empty());
}

TEST_F(TEXTURE_TEST, with_compressed_textures_off_no_cache_is_read_or_written)
{
    write_rock();
    // The switch turns off the cache, not the format: the texture is still DXT1. The single level
    // comes from the FALSE passed to load.
    UseCompressedTextures = FALSE;
    TEXTURE t;
    t.load("Tex\\rock.bmp", 0, 0, FMT_DXT1, FALSE);
    EXPECT_EQ(t.get_format(), FMT_DXT1);
    EXPECT_EQ(t.get_level_count(), 1);
    EXPECT_FALSE(fs_exists("Tex\\rock.DXT1"));
}

TEST_F(TEXTURE_TEST, images_are_rounded_up_to_powers_of_two_and_tiny_ones_are_not_cached)
{
    write_bmp("Tex\\odd.bmp", quadrant_image(100, 30));
    write_bmp("Tex\\tiny.bmp", quadrant_image(2, 8));
    TEXTURE odd, tiny;
    odd.load("Tex\\odd.bmp", 0, 0, FMT_X8R8G8B8, TRUE);
    // 100 rises to 128 and 30 to 32, the next powers of two.
    EXPECT_EQ(odd.get_width(), 128);
    EXPECT_EQ(odd.get_height(), 32);
    EXPECT_FALSE(fs_exists("Tex\\odd.DXT1"));  // only DXT textures are cached
    tiny.load("Tex\\tiny.bmp", 0, 0, FMT_DXT1, TRUE);
    ASSERT_NE(tiny.get_texture(), nullptr);
    EXPECT_EQ(tiny.get_width(), 2);
    // Its width would be 0 blocks in the header: such a cache could not be read back.
    EXPECT_FALSE(fs_exists("Tex\\tiny.DXT1"));
}

TEST_F(TEXTURE_TEST, sizes_and_the_memory_estimate)
{
    TEXTURE dxt, plain, single;
    dxt.create(256, 256, FMT_DXT1, TRUE);
    plain.create(4, 2, FMT_A8R8G8B8, TRUE);
    single.create(8, 8, FMT_R5G6B5, FALSE);
    EXPECT_EQ(dxt.get_level_count(), 9);
    // 32768 * 1.33 in float, truncated; four thirds would be 43690.
    EXPECT_EQ(dxt.get_memory_estimate(), 43581);
    // The levels are 4 x 2, 2 x 1 and 1 x 1: 8 + 2 + 1 texels of 4 bytes, 44 in all.
    EXPECT_EQ(plain.get_size_in_bytes(), 4 * (8 + 2 + 1));
    // One level of 8 x 8 texels at 2 bytes is 128; without mipmaps the factor 1.33 is left out.
    EXPECT_EQ(single.get_memory_estimate(), 128);
    EXPECT_FALSE(plain.is_dxt());
    EXPECT_TRUE(plain.has_alpha());
    EXPECT_FALSE(single.has_alpha());
}

TEST_F(TEXTURE_TEST, log_info_writes_the_texture_block)
{
    TEXTURE t;
    t.create(8, 4, FMT_A8R8G8B8, FALSE);
    t.log_info();
    const std::vector<std::string> lines = log_lines();
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[1], "[Texture]");
    EXPECT_EQ(lines[2].substr(0, 16), "Id=AutoCreatedID");
    EXPECT_EQ(lines[3], "xres= 8");
    EXPECT_EQ(lines[5], "Format=D3DFMT_A8R8G8B8");
    // 8 * 4 texels of 4 bytes in a single level.
    EXPECT_EQ(lines[7], "SizeInBytes= 128");
}

TEST_F(TEXTURE_TEST, a_copy_has_every_level_of_its_source)
{
    write_rock();
    TEXTURE rock, copy;
    rock.load("Tex\\rock.bmp", 0, 0, FMT_DXT1, TRUE);
    // The copy starts empty, so it has to take size, format and level count from the source before
    // the levels can be copied.
    copy.copy_from(&rock);
    ASSERT_EQ(copy.get_level_count(), 9);
    EXPECT_EQ(copy.get_format(), FMT_DXT1);
    for (int level = 0; level < 9; ++level) EXPECT_EQ(level_bytes(&copy, level), level_bytes(&rock, level));
}

TEST_F(TEXTURE_TEST, a_render_target_is_dropped_on_device_loss_and_made_again_after_the_reset)
{
    RESOURCE_MANAGER* resources = renderer->get_resource_manager();
    // Other objects may be listening already, so the test compares with this count instead of with
    // fixed numbers.
    const int listeners = resources->get_notify_count();
    TEXTURE managed;
    managed.create(8, 8, FMT_A8R8G8B8, FALSE);
    {
        TEXTURE target;
        target.create_as_rendertarget(128, 64, FMT_A8R8G8B8);
        // Creating again releases the first texture but must not register the target a second
        // time, or a reset would notify it twice.
        target.create_as_rendertarget(128, 64, FMT_A8R8G8B8);  // listed once
        ASSERT_NE(target.get_texture(), nullptr);
        // Direct3D requires resources of the default pool to be released before a device reset,
        // which is why the target listens and a managed texture need not.
        EXPECT_EQ(target.get_texture()->get_pool(), POOL_DEFAULT);
        EXPECT_EQ(resources->get_notify_count(), listeners + 1);

        // The renderer finds the device waiting for a reset and carries it out.
        device->inject_device_loss(ERR_DEVICENOTRESET);
        // The frame is given up even though the reset succeeds, so begin_scene returns false while
        // the target has already been made again.
        EXPECT_FALSE(renderer->begin_scene());
        ASSERT_NE(target.get_texture(), nullptr);
        EXPECT_EQ(target.get_width(), 128);
        EXPECT_EQ(target.get_height(), 64);
        EXPECT_EQ(target.get_format(), FMT_A8R8G8B8);
        const std::vector<FAKE_CALL> made = system.calls_of(FAKE_OP::CREATE_TEXTURE);
        ASSERT_EQ(made.size(), 4u);  // managed, target twice, target after the reset
        EXPECT_EQ(made.back().args[0], 128u);
        EXPECT_EQ(system.count_of(FAKE_OP::TEX_RELEASE), 2u);  // the first target, the lost one

        // A render target lost and deleted before any reset leaves no listener behind.
        target.on_device_lost();
        EXPECT_EQ(target.get_texture(), nullptr);
    }
    // Leaving the block destroyed the target in its lost state, and the destructor took it off the
    // list. A listener left there would point at a dead object in the next reset.
    EXPECT_EQ(resources->get_notify_count(), listeners);
    // A managed texture is untouched by the reset.
    EXPECT_NE(managed.get_texture(), nullptr);
}

TEST_F(TEXTURE_TEST, a_failing_device_leaves_the_texture_empty_with_a_log_line)
{
    write_rock();
    // The image is present and whole, so the empty texture can be put down to the refused
    // creation.
    system.fail(FAKE_OP::CREATE_TEXTURE, E_OUTOFMEMORY);
    TEXTURE t;
    t.load("Tex\\rock.bmp", 0, 0, FMT_DXT1, TRUE);
    EXPECT_EQ(t.get_texture(), nullptr);
    EXPECT_FALSE(fs_exists("Tex\\rock.DXT1"));
    EXPECT_EQ(log_lines().size(), 1u);
}

// Lines of the log that contain `text`.
size_t lines_with(const std::vector<std::string>& lines, const char* text)
{
    size_t n = 0;
    for (const std::string& line : lines) n += line.find(text) != std::string::npos;
    return n;
}

TEST_F(TEXTURE_TEST, a_format_the_device_lacks_loads_in_the_nearest_one_it_has_and_is_told_once)
{
    write_rock();
    write_bmp("Tex\\sand.bmp", quadrant_image(8, 8, BLUE, BLUE, BLUE, BLUE));
    renderer->get_textureload_manipulator()->format_opaque = FMT_A8R3G3B2;  // "TextureNonAlphaFormat=29"
    TEXTURE rock, sand;
    rock.load_default("Tex\\rock.bmp");
    sand.load_default("Tex\\sand.bmp");
    // The device is first asked for the wanted format (args[3]). The texture it makes has another
    // one, and the loader must take the format from that result.
    EXPECT_EQ(system.calls_of(FAKE_OP::CREATE_TEXTURE).at(0).args[3], DWORD(FMT_A8R3G3B2));

    ASSERT_NE(rock.get_texture(), nullptr);
    EXPECT_EQ(rock.get_format(), FMT_A8R8G8B8);
    EXPECT_EQ(rock.get_level_count(), 9);
    // A8R8G8B8 has an alpha channel, but the image was opaque, so the texture still counts as
    // having no alpha.
    EXPECT_FALSE(rock.has_alpha());
    // Every level holds four bytes a texel: B, G, R, A.
    EXPECT_EQ(level_bytes(&rock, 0).substr(0, 4), std::string("\x00\x00\xFF\xFF", 4));
    EXPECT_EQ(level_bytes(&rock, 8), std::string("\x80\x80\x80\xFF", 4)) << "the mean of the four quadrants";
    // The texels of the nine levels add up to 43691, so the size is 174764 bytes.
    EXPECT_EQ(rock.get_size_in_bytes(), 4 * (256 * 128 + 128 * 64 + 64 * 32 + 32 * 16 + 16 * 8 + 8 * 4 + 4 * 2 + 2 + 1));
    EXPECT_EQ(texel(&sand, 0, 3, 3), BLUE);
    EXPECT_FALSE(fs_exists("Tex\\rock.DXT1"));
    EXPECT_FALSE(fs_exists("Tex\\sand.DXT1"));

    rock.log_info();
    const std::vector<std::string> lines = log_lines();
    EXPECT_EQ(lines_with(lines, "no texture format 29"), 1u) << "one line for the format, not one per texture";
    EXPECT_EQ(lines_with(lines, "Format=D3DFMT_A8R8G8B8"), 1u);
}

TEST_F(TEXTURE_TEST, on_a_device_without_dxt_blocks_a_dxt_load_is_plain_colour_and_leaves_the_cache_alone)
{
    write_rock();
    TEXTURE compressed;
    compressed.load("Tex\\rock.bmp", 0, 0, FMT_DXT1, TRUE);
    const std::string cache = read_file("Tex/rock.DXT1");
    ASSERT_EQ(cache.size(), ROCK_CACHE_BYTES);

    // From here on the fake device answers a request for DXT1 with an A8R8G8B8 texture, while a
    // valid DXT1 cache from the first load lies beside the image.
    system.config.texture_formats_made[FMT_DXT1] = FMT_A8R8G8B8;
    TEXTURE plain;
    plain.load("Tex\\rock.bmp", 0, 0, FMT_DXT1, TRUE);
    EXPECT_EQ(plain.get_format(), FMT_A8R8G8B8);
    EXPECT_EQ(texel(&plain, 0, 10, 10), RED);
    EXPECT_EQ(texel(&plain, 0, 250, 120), WHITE);
    EXPECT_EQ(read_file("Tex/rock.DXT1"), cache) << "neither read into the plain texture nor written over";
    EXPECT_EQ(lines_with(log_lines(), "rock.DXT1 is not used"), 1u);

    // Without a cache, none is made from plain colour.
    ASSERT_TRUE(fs_remove("Tex\\rock.DXT1"));
    TEXTURE again;
    again.load("Tex\\rock.bmp", 0, 0, FMT_DXT1, TRUE);
    EXPECT_EQ(again.get_format(), FMT_A8R8G8B8);
    EXPECT_FALSE(fs_exists("Tex\\rock.DXT1"));
}

}  // namespace
