/*
 * Checks that tween shapes turn into quantised keyframe levels and clip lists, come back unchanged
 * from a file, and are refused when the bytes are wrong. Meshes or shapes made in memory go
 * through build, which stores positions as 16-bit and normals as 8-bit numbers, and blend turns
 * them back into vertices. The BrokenTweenFile fixture saves one good file, works out where its
 * counts lie, and its tests cut or patch copies of those bytes. The last tests compare the memory
 * that load charges against its limit with the sizes of the arrays and with the heap itself.
 */
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "graphics/mesh_builder.h"
#include "graphics/tween_file.h"
#include "mesh_fixtures.h"

namespace {

using kt_test::MESH_TEST_FOLDER;

// A static mesh of `count` vertices at the given x positions, normals along y.
void line_mesh(MESH_FILE_DATA* mesh, std::vector<float> xs)
{
    mesh->vertices.resize(static_cast<int>(xs.size()));
    for (size_t i = 0; i < xs.size(); ++i) {
        *mesh->vertices.at(static_cast<int>(i)) = MESH_VERTEX{{xs[i], 0, 0}, {0, 1, 0}, 0.25f * i, 0.5f};
    }
    // The array must have its size first, as copy_from is given no count. The triangle names
    // vertices 0 to 2 whatever the number of positions, so a mesh with fewer than three must drop
    // its indices.
    mesh->indices.resize(3);
    WORD tri[] = {0, 1, 2};
    mesh->indices.copy_from(tri);
}

// The smallest shape that still has a middle keyframe and a second level; tests change single
// fields of it.
TWEEN_SHAPE small_flap()
{
    TWEEN_SHAPE shape;
    shape.kind = TWEEN_SHAPE::FLAP;
    shape.detail = 4;
    shape.keyframes = 3;
    shape.levels = 2;
    return shape;
}

}  // namespace

TEST(TweenFile, QuantisesPositionsByTheLargestCoordinateOfTheLevel)
{
    MESH_FILE_DATA a, b;
    line_mesh(&a, {10.0f, -0.0001f, 3.0f});
    line_mesh(&b, {1.0f, -5.0f, 0.0f});
    const MESH_FILE_DATA* frames[] = {&a, &b};
    TWEEN_FILE_DATA::LEVEL level;
    ASSERT_TRUE(level.build(frames, 2, 25.0f));
    // The largest coordinate of both frames is 10, and the scale is taken from the slightly larger
    // 10.1, so no quantised value reaches the end of the 16-bit range.
    EXPECT_FLOAT_EQ(level.scale, 32767.0f / 10.1f);
    EXPECT_EQ(level.vertex_count, 3);
    EXPECT_EQ(level.lod_distance, 25.0f);
    const short* p = level.get_positions(0);
    // 10 * 32767 / 10.1 = 32442.57, cut to 32442. Three shorts make a vertex, so p[3] is the x of
    // the second one: -0.0001 gives -0.32 and is cut to 0.
    EXPECT_EQ(p[0], 32442);
    EXPECT_EQ(p[3], 0);
    // Normals are scaled by 127, so a component of 1 becomes 127.
    EXPECT_EQ(level.get_normals(0)[1], 127);
    EXPECT_FLOAT_EQ(level.uvs.get_data()[2].x, 0.5f);

    // Weight 0 and 1 give the stored keyframes; weights beyond 0..1 and keys
    // beyond the keyframes are clamped.
    MESH_VERTEX out[3];
    // x0 is the expected x of the first vertex. It is 10 in one frame and 1 in the other, stored
    // as 32442 and 3244, and dividing by the scale gives it back slightly low. Weight 0.5 gives
    // the mean of the two stored numbers.
    struct CASE {
        int from, to;
        float weight;
        float x0;
    } cases[] = {{0, 1, 0.0f, 32442 / level.scale}, {0, 1, 1.0f, 3244 / level.scale}, {0, 1, 1.5f, 3244 / level.scale},
                 {0, 1, -2.0f, 32442 / level.scale}, {-3, 9, 0.0f, 32442 / level.scale},
                 {0, 1, 0.5f, (32442 + 3244) * 0.5f / level.scale}};
    for (const CASE& c : cases) {
        ASSERT_TRUE(level.blend(c.from, c.to, c.weight, out));
        EXPECT_NEAR(out[0].position.x, c.x0, 1e-4f) << c.from << " " << c.to << " " << c.weight;
        EXPECT_NEAR(out[0].normal.y, 1.0f, 1e-6f);
        EXPECT_FLOAT_EQ(out[1].u, 0.25f);
    }
}

TEST(TweenFile, ALevelNeedsKeyframesOfAtLeastTheFirstOnesVertices)
{
    MESH_TEST_FOLDER folder("tween_build_refused");
    MESH_FILE_DATA a, b;
    line_mesh(&a, {1, 2, 3});
    line_mesh(&b, {1, 2});
    // The helper's triangle refers to vertex 2, which this two-vertex mesh lacks. Without its
    // indices, the missing vertex is the one thing to refuse.
    b.indices.free();
    const MESH_FILE_DATA* frames[] = {&a, &b};
    TWEEN_FILE_DATA::LEVEL level;
    EXPECT_FALSE(level.build(frames, 2, 1.0f));
    EXPECT_FALSE(level.build(frames, 0, 1.0f));
    // A refused build leaves the level empty. blend then returns false, so a single vertex is
    // enough room for the call below.
    EXPECT_EQ(level.vertex_count, 0);
    MESH_VERTEX untouched{};
    EXPECT_FALSE(level.blend(0, 0, 0.5f, &untouched));
    EXPECT_NE(folder.log_text().find("keyframe 1 has fewer vertices than keyframe 0 (3)"), std::string::npos);
}

TEST(TweenFile, BuiltShapesLoadBackWithTheirLevelsKeyframesAndClips)
{
    MESH_TEST_FOLDER folder("tween_round_trip");
    for (TWEEN_SHAPE::KIND kind : {TWEEN_SHAPE::FLAP, TWEEN_SHAPE::BEND}) {
        TWEEN_SHAPE shape = small_flap();
        shape.kind = kind;
        shape.detail = 8;
        shape.levels = 3;
        MESH_FILE_HEAD head;
        head.set_texture("Wing.tga");
        TWEEN_FILE_DATA tween;
        ASSERT_TRUE(build_tween_shape(shape, &head, &tween));
        ASSERT_EQ(tween.levels.get_count(), 3);
        // Later levels are for greater distances and have fewer vertices.
        EXPECT_GT(tween.levels.get_data()[0].vertex_count, tween.levels.get_data()[2].vertex_count);
        EXPECT_EQ(tween.levels.get_data()[2].lod_distance, 90.0f);
        std::string path = folder.path("Wing.TWM");
        ASSERT_TRUE(tween.save(path.c_str()));
        std::string first = kt_test::read_file(path);
        TWEEN_FILE_DATA back;
        ASSERT_TRUE(back.load(path.c_str()));
        EXPECT_TRUE(back.equals(&tween));
        // Changing one clip by itself must make the comparison fail; otherwise the success before
        // it would prove little.
        back.clip_lists.get_data()[0].get_clips()->at(1)->duration += 1.0f;
        EXPECT_FALSE(back.equals(&tween));
        // The change is taken back before saving. A duration of 0.25 comes through adding and
        // subtracting 1 exactly in float, so the second file can match the first byte for byte.
        back.clip_lists.get_data()[0].get_clips()->at(1)->duration -= 1.0f;
        ASSERT_TRUE(back.save(path.c_str()));
        EXPECT_EQ(kt_test::read_file(path), first);
    }
    EXPECT_EQ(folder.log_text(), "");
}

// The blended keyframes are the shapes the builder made, within the 16-bit
// quantisation of positions and the 8-bit one of normals.
TEST(TweenFile, KeyframesDecodeToTheBuiltShapesWithinTheQuantisation)
{
    TWEEN_SHAPE shape = small_flap();
    TWEEN_FILE_DATA tween;
    ASSERT_TRUE(build_tween_shape(shape, nullptr, &tween));
    const TWEEN_FILE_DATA::LEVEL& level = tween.levels.get_data()[0];
    std::vector<MESH_VERTEX> out(static_cast<size_t>(level.vertex_count));
    for (int key = 0; key < shape.keyframes; ++key) {
        MESH_FILE_DATA expected;
        ASSERT_TRUE(build_tween_keyframe(shape, 0, key, &expected));
        ASSERT_EQ(expected.get_vertex_count(), level.vertex_count);
        // Equal keys with weight 0 decode a single stored keyframe, with no blending to hide an
        // error.
        ASSERT_TRUE(level.blend(key, key, 0.0f, out.data()));
        for (int i = 0; i < level.vertex_count; ++i) {
            const MESH_VERTEX& e = expected.vertices.get_data()[i];
            // One quantisation step is 1 / scale; the test allows two of them for a position and
            // one step of 1 / 127 for a normal.
            EXPECT_NEAR(out[i].position.x, e.position.x, 2.0f / level.scale);
            EXPECT_NEAR(out[i].position.y, e.position.y, 2.0f / level.scale);
            EXPECT_NEAR(out[i].position.z, e.position.z, 2.0f / level.scale);
            EXPECT_NEAR(out[i].normal.y, e.normal.y, 1.0f / 127);
        }
    }
    // The extremes of the flap really differ: tips down, then up.
    ASSERT_TRUE(level.blend(0, 0, 0.0f, out.data()));
    // The second blend overwrites the same buffer, so the value of the first pose is kept here.
    float low = out[0].position.y;
    ASSERT_TRUE(level.blend(2, 2, 0.0f, out.data()));
    EXPECT_LT(low, -0.3f);
    EXPECT_GT(out[0].position.y, 0.3f);
    // One clip list running there and back: 0-1, 1-2, 2-1, 1-0.
    const auto* clips = tween.clip_lists.get_data()[0].get_clips();
    // Three keyframes give two clips on the way there and two on the way back; at 0.25 each they
    // add up to 1.
    ASSERT_EQ(clips->get_count(), 4);
    int expected_keys[][2] = {{0, 1}, {1, 2}, {2, 1}, {1, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(clips->get_data()[i].key_from, static_cast<DWORD>(expected_keys[i][0]));
        EXPECT_EQ(clips->get_data()[i].key_to, static_cast<DWORD>(expected_keys[i][1]));
        EXPECT_FLOAT_EQ(clips->get_data()[i].duration, 0.25f);
    }
}

TEST(MeshAnimation, CopiesStartAtTimeZeroAndAnEmptyListLeavesTheKeysAlone)
{
    MESHES::MESH_ANIMATION source;
    source.get_clips()->resize(2);
    *source.get_clips()->at(1) = MESHES::MESH_ANIMATION::ONE_ANIM();
    MESHES::MESH_ANIMATION::ONE_ANIM* clip = source.get_clips()->at(0);
    *clip = MESHES::MESH_ANIMATION::ONE_ANIM();
    // A time and weight from the middle of a clip, which the copy must reset while it keeps the
    // keys and the ease mode.
    clip->time = 0.7f;
    clip->weight = 0.7f;
    clip->key_from = 2;
    clip->key_to = 3;
    clip->ease_mode = MESHES::MESH_ANIMATION::ONE_ANIM::EASE_OUT;
    MESHES::MESH_ANIMATION copy;
    copy.copy_from(&source);
    int from = -1, to = -1;
    float weight = -1;
    copy.get_keys(&from, &to, &weight);
    EXPECT_EQ(from, 2);
    EXPECT_EQ(to, 3);
    EXPECT_EQ(weight, 0.0f);
    EXPECT_EQ(copy.get_clips()->get_data()[0].time, 0.0f);

    copy.get_clips()->at(0)->start_at(0.5f);
    // The ease mode came along with the copy: at 0.5 EASE_OUT gives the sine of 45 degrees,
    // 0.7071.
    EXPECT_NEAR(copy.get_clips()->get_data()[0].weight, 0.70710677f, 1e-6f);

    MESHES::MESH_ANIMATION empty;
    // A value no clip supplied, so a write by get_keys on an empty list would show.
    from = 7;
    empty.get_keys(&from, &to, &weight);
    EXPECT_EQ(from, 7);
    empty.restart();
    EXPECT_EQ(empty.get_current(), 0);
}

// A flap of detail 3, one level of 2 keyframes, under "W.tga".
class BrokenTweenFile : public ::testing::Test {
protected:
    // Writes the good file and finds its counts by arithmetic. "W.tga" with its end byte takes 6
    // bytes and the material 68, which puts the level count at 74. After n come 8 bytes of texture
    // coordinates a vertex, then the indices at 2 bytes, then two keyframes at 9 bytes a vertex:
    // three shorts and three signed bytes. The assertions read the counts at the computed offsets,
    // so a change of the layout stops here and not in misplaced patches.
    void SetUp() override
    {
        TWEEN_SHAPE shape = small_flap();
        shape.detail = 3;
        shape.keyframes = 2;
        shape.levels = 1;
        MESH_FILE_HEAD head;
        head.set_texture("W.tga");
        TWEEN_FILE_DATA tween;
        ASSERT_TRUE(build_tween_shape(shape, &head, &tween));
        ASSERT_TRUE(tween.save(folder.path("W.TWM").c_str()));
        good = kt_test::read_file(folder.path("W.TWM"));
        n = tween.levels.get_data()[0].vertex_count;
        m = tween.levels.get_data()[0].indices.get_count();
        // Texture 6, material 68, L at 74, distance 78, scale 82, n at 86.
        ASSERT_EQ(kt_test::get_u32(good, 74), 1u);
        ASSERT_EQ(kt_test::get_u32(good, 86), static_cast<DWORD>(n));
        index_count_at = 90 + 8 * n;
        keyframe_count_at = index_count_at + 4 + 2 * m;
        ASSERT_EQ(kt_test::get_u32(good, keyframe_count_at), 2u);
        clip_lists_at = keyframe_count_at + 4 + 2 * 9 * n;
        ASSERT_EQ(kt_test::get_u32(good, clip_lists_at), 1u);
    }

    // Expects a failed load to leave no levels or clip lists behind and to log one line with the
    // file and the fault. The log is cleared just before the load, so lines of earlier cases do
    // not count.
    void expect_refused(const std::string& bytes, const char* fault, const std::string& label)
    {
        std::string path = folder.path("Broken.TWM");
        kt_test::write_file(path, bytes);
        folder.clear_log();
        TWEEN_FILE_DATA tween;
        EXPECT_FALSE(tween.load(path.c_str())) << label;
        EXPECT_EQ(tween.levels.get_count(), 0) << label;
        EXPECT_EQ(tween.clip_lists.get_count(), 0) << label;
        kt_test::expect_one_log_line(folder, "TWM " + path, fault, label);
    }

    MESH_TEST_FOLDER folder{"tween_broken"};
    std::string good;
    int n = 0;
    int m = 0;
    size_t index_count_at = 0;
    size_t keyframe_count_at = 0;
    size_t clip_lists_at = 0;
};

TEST_F(BrokenTweenFile, EveryTruncationIsRefused)
{
    // keep is the number of bytes left. Each cut ends inside a different part: 76 splits the level
    // count at 74, and 80 leaves 2 of the 20 bytes a level needs at least (distance, scale and
    // three counts). The keyframe cut keeps 15 of the 18 bytes per vertex, and the last one leaves
    // 6 bytes for two clips of 24.
    struct CUT {
        size_t keep;
        const char* fault;
    } cuts[] = {
        {3, "no end of string"},
        {76, "level count"},
        {80, "level count 1 needs 20 bytes"},
        {100, "level vertex count"},
        {keyframe_count_at + 4 + 9 * n + 6 * n, "keyframe count 2 needs"},
        {clip_lists_at + 4 + 10, "clip count 2 needs 48 bytes"},
    };
    for (const CUT& cut : cuts) {
        expect_refused(good.substr(0, cut.keep), cut.fault, std::to_string(cut.keep));
    }
    kt_test::expect_every_cut_refused<TWEEN_FILE_DATA>(folder, good, "Cut.TWM");
}

TEST_F(BrokenTweenFile, BadCountsIndicesAndScalesAreRefused)
{
    // One 32-bit field to overwrite in the good file. The sizes claimed must be checked without
    // wrapping: 0x40000000 clip lists at 4 bytes or more each come to 2^32, which is 0 in 32 bits.
    // m is a multiple of 3, so m - 1 leaves an incomplete triangle.
    struct PATCH {
        const char* label;
        size_t at;
        DWORD value;
        const char* fault;
    } patches[] = {
        {"level count beyond the file", 74, 100000, "level count 100000 needs"},
        {"zero scale", 82, 0, "level scale 0 is not a positive number"},
        {"more than 65535 vertices", 86, 65536, "level vertex count 65536 is more than 65535"},
        {"vertex count beyond the file", 86, 60000, "level vertex count 60000 needs"},
        {"index count not whole triangles", index_count_at, static_cast<DWORD>(m - 1), "is not a whole number"},
        {"keyframe count beyond the file", keyframe_count_at, 3, "keyframe count 3 needs"},
        {"clip-list count beyond the file", clip_lists_at, 0x40000000, "clip-list count"},
        {"clip count beyond the file", clip_lists_at + 4, 99, "clip count 99 needs"},
    };
    for (const PATCH& patch : patches) {
        std::string bytes = good;
        kt_test::put_u32(&bytes, patch.at, patch.value);
        expect_refused(bytes, patch.fault, patch.label);
    }
    std::string bytes = good;
    // Sets the first index, low byte first, to n, one past the last valid vertex n - 1. This works
    // because the small mesh has fewer than 256 vertices.
    bytes[index_count_at + 4] = static_cast<char>(n);
    bytes[index_count_at + 5] = 0;
    expect_refused(bytes, ("index 0 is " + std::to_string(n)).c_str(), "index out of range");
}

// A 4 KB file of 200 levels without vertices, each naming 65535 keyframes (the
// same bytes seed the mesh-reader fuzz target).
std::string empty_levels_file(DWORD levels, DWORD keyframes)
{
    std::string bytes = std::string("NoTexture") + '\0' + std::string(68, '\0');
    bytes.resize(bytes.size() + 4);
    kt_test::put_u32(&bytes, bytes.size() - 4, levels);
    for (DWORD i = 0; i < levels; ++i) {
        // The position is kept as an offset, because resize may move the bytes and a pointer taken
        // earlier would then be stale.
        const size_t at = bytes.size();
        bytes.resize(at + 20);
        const float distance = 10.0f, scale = 655.34f;
        std::memcpy(&bytes[at], &distance, 4);
        std::memcpy(&bytes[at + 4], &scale, 4);
        kt_test::put_u32(&bytes, at + 8, 0);   // vertices
        kt_test::put_u32(&bytes, at + 12, 0);  // indices
        kt_test::put_u32(&bytes, at + 16, keyframes);
    }
    bytes.resize(bytes.size() + 4);  // no clip lists
    return bytes;
}

TEST_F(BrokenTweenFile, LevelsWithoutVerticesMakeNoKeyframesWhateverTheCountSays)
{
    const std::string bytes = empty_levels_file(200, 65535);
    // 78 bytes of head, 4 for the level count, 200 * 20 for the levels and 4 for the clip lists:
    // 4086.
    ASSERT_LT(bytes.size(), 4100u);
    const std::string path = folder.path("Empty.TWM");
    kt_test::write_file(path, bytes);
    TWEEN_FILE_DATA tween;
    ASSERT_TRUE(tween.load(path.c_str()));
    ASSERT_EQ(tween.levels.get_count(), 200);
    // Keyframes of no vertices take no bytes, so the file size cannot refute the count of 65535.
    // The loader has to store none instead of making that many empty ones.
    for (int i = 0; i < 200; ++i) EXPECT_EQ(tween.levels.get_data()[i].get_keyframe_count(), 0) << i;
    EXPECT_FALSE(tween.find_fault());
}

TEST_F(BrokenTweenFile, AFileThatWouldMakeMoreThanTheMemoryLimitIsRefused)
{
    const std::string path = folder.path("W.TWM");
    const long long keyframes = 2 * 9 * n;
    // The charge is the level object, 8 bytes of texture coordinates a vertex, 2 bytes an index,
    // the keyframe values and one clip-list object.
    const long long needed = static_cast<long long>(sizeof(TWEEN_FILE_DATA::LEVEL)) + 8 * n + 2 * m + keyframes +
                             static_cast<long long>(sizeof(MESHES::MESH_ANIMATION));
    TWEEN_FILE_DATA tween;
    // The limit is inclusive: exactly the needed amount loads.
    EXPECT_TRUE(tween.load(path.c_str(), needed));
    folder.clear_log();
    // The clip lists are charged last, so they are what one missing byte refuses.
    EXPECT_FALSE(tween.load(path.c_str(), needed - 1));
    EXPECT_EQ(tween.levels.get_count(), 0);
    kt_test::expect_one_log_line(folder, "TWM " + path, "clip lists: 1 would take", "one byte short");
    folder.clear_log();
    // Taking away the keyframes' share makes the load stop earlier, at the keyframes, before it
    // gets to the clip lists.
    EXPECT_FALSE(tween.load(path.c_str(), needed - keyframes));
    kt_test::expect_one_log_line(folder, "TWM " + path, "keyframes: 2 would take", "no room for keyframes");
}

namespace {

// The bytes glibc's allocator holds in use, 0 when it is not the allocator
// that serves this program (as under the address sanitizer).
size_t heap_in_use()
{
    // uordblks counts the blocks in use inside the arenas and hblkhd those mapped on their own.
    // Large arrays may be served either way, so both are needed.
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

bool heap_is_counted()
{
    // Allocates 1 MiB and looks for it in the count. If another allocator serves the program, the
    // number does not rise and the result is false.
    const size_t before = heap_in_use();
    std::vector<char> probe(1 << 20, 1);
    return heap_in_use() >= before + probe.size();
}

}  // namespace

TEST(TweenFile, WhatALevelIsChargedIsTheMemoryItTakes)
{
    if (!heap_is_counted()) GTEST_SKIP() << "the allocator in use keeps no count of its blocks";
    // One level of one vertex, no indices and 20000 keyframes (180 KB of the
    // file), no clip lists.
    MESH_TEST_FOLDER folder("tween_charge");
    // A single vertex with 20000 keyframes makes any extra cost per keyframe stand out: even one
    // byte for each would exceed the tolerance of 512 many times over.
    const DWORD n = 1, k = 20000;
    std::string bytes = std::string("NoTexture") + '\0' + std::string(68, '\0');
    auto put = [&bytes](const void* v, size_t size) { bytes.append(static_cast<const char*>(v), size); };
    const float distance = 10.0f, scale = 655.34f;
    const DWORD levels = 1, no_indices = 0, no_clip_lists = 0;
    put(&levels, 4);
    put(&distance, 4);
    put(&scale, 4);
    put(&n, 4);
    bytes.append(8 * n, '\0');
    put(&no_indices, 4);
    put(&k, 4);
    // 9 bytes for each vertex and keyframe; the ULL suffix makes the product 64 bits wide.
    bytes.append(9ULL * n * k, '\1');
    put(&no_clip_lists, 4);
    const std::string path = folder.path("Many.TWM");
    kt_test::write_file(path, bytes);

    // The level, its texture coordinates and its keyframes' values.
    const long long charged = static_cast<long long>(sizeof(TWEEN_FILE_DATA::LEVEL)) + 8 * n + 9LL * n * k;
    TWEEN_FILE_DATA tween;
    // The refused load runs before the heap is measured, so nothing it did to the heap is counted
    // as part of the successful one.
    EXPECT_FALSE(tween.load(path.c_str(), charged - 1));
    const size_t before = heap_in_use();
    ASSERT_TRUE(tween.load(path.c_str(), charged));
    const long long taken = static_cast<long long>(heap_in_use()) - static_cast<long long>(before);
    ASSERT_EQ(tween.levels.get_data()[0].get_keyframe_count(), static_cast<int>(k));
    // Give or take the allocator's own bytes at each of the level's four
    // blocks (the level, coordinates, positions and normals); small blocks
    // it hands out again from its caches do not show in its count.
    EXPECT_NEAR(static_cast<double>(taken), static_cast<double>(charged), 512.0);
}
