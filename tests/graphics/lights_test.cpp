// Materials and lights: index allocation, descriptor blocks (good and broken),
// the ambient colour, and what reaches the device.
#include "graphics/lights.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/log_file.h"
#include "graphics/renderer_fixture.h"
#include "support/test_support.h"

using namespace LIGHTS;
using platform::FAKE_OP;

namespace {

// A descriptor file with `text`, opened for reading; the log goes beside it.
class DESC_FIXTURE : public ::testing::Test {
protected:
    // Each call makes a new folder and sends the log there, so a test that loops over cases can
    // call it again to start with an empty log.
    void SetUp() override
    {
        dir_ = kt_test::make_temp_folder("lights");
        LOGFILE::redirect_for_tests((dir_ + "/log.txt").c_str());
    }
    // The fixture owns the one descriptor and every call reopens it, so a pointer from an earlier
    // call then reads the new text. The path stays in path_ because the tests pass it to load and
    // look for it in the log.
    FILE_DESC* open(const std::string& text)
    {
        path_ = dir_ + "/light.dsc";
        kt_test::write_file(path_, text);
        EXPECT_TRUE(desc_.open_read(path_.c_str()));
        return &desc_;
    }
    // The text of a light's block as written to disk. The file is closed before it is read back,
    // so that buffered output is not missed.
    std::string saved(const LIGHT_BASE& light)
    {
        FILE_DESC out;
        EXPECT_TRUE(out.open_write((dir_ + "/out.dsc").c_str()));
        light.save(&out);
        out.close();
        return kt_test::read_file(dir_ + "/out.dsc");
    }
    std::string log() { return kt_test::read_file(dir_ + "/log.txt"); }

    std::string dir_;
    std::string path_;
    FILE_DESC desc_;
};

int count_lines(const std::string& text)
{
    int n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

}  // namespace

// A light holds its index from construction to destruction. Releasing the first frees 0 while 1 is
// still held, so the next light gets 0 and not 2. The numbers are shared by all lights of the
// process, so one that outlived an earlier test would shift them.
TEST(LightIndex, LowestFreeIndexIsTakenAndFreedIndicesComeBack)
{
    auto a = std::make_unique<LIGHTS::POINT>();
    auto b = std::make_unique<SPOT>();
    EXPECT_EQ(a->get_index(), 0u);
    EXPECT_EQ(b->get_index(), 1u);
    a.reset();
    LIGHTS::POINT c;
    EXPECT_EQ(c.get_index(), 0u);
}

// With all 1024 indices taken, a further light gets 1023 too instead of failing, so an index is
// not unique beyond that point. Once index 5 is freed, new lights get one of their own again.
TEST(LightIndex, BeyondAllIndicesTheLastOneIsShared)
{
    std::vector<std::unique_ptr<LIGHTS::POINT>> all;
    for (DWORD i = 0; i < LIGHT_BASE::INDEX_COUNT; ++i) all.push_back(std::make_unique<LIGHTS::POINT>());
    EXPECT_EQ(all.back()->get_index(), 1023u);
    {
        LIGHTS::POINT extra;
        EXPECT_EQ(extra.get_index(), 1023u);
    }
    all[5].reset();
    LIGHTS::POINT again;
    EXPECT_EQ(again.get_index(), 5u);
}

// The ambient values given here are dropped: set copies the diffuse colour over them and forces
// both alphas to 1, so the 0.5 is lost as well. The power passes through unchanged.
TEST(Material, FromAFileTheAmbientColourIsTheOpaqueDiffuseColour)
{
    platform::DEVICE_MATERIAL m{};
    m.diffuse = {0.2f, 0.4f, 0.6f, 0.5f};
    m.ambient = {0.9f, 0.9f, 0.9f, 0.9f};
    m.power = 7.0f;
    MATERIAL material;
    material.set(&m);
    const platform::DEVICE_MATERIAL* got = material.get();
    EXPECT_FLOAT_EQ(got->diffuse.a, 1.0f);
    EXPECT_FLOAT_EQ(got->ambient.r, 0.2f);
    EXPECT_FLOAT_EQ(got->ambient.g, 0.4f);
    EXPECT_FLOAT_EQ(got->ambient.b, 0.6f);
    EXPECT_FLOAT_EQ(got->ambient.a, 1.0f);
    EXPECT_FLOAT_EQ(got->power, 7.0f);
}

TEST(Material, BlockRoundTripsAndATruncatedBlockChangesNothing)
{
    const std::string dir = kt_test::make_temp_folder("material");
    const std::string path = dir + "/m.bin";
    MATERIAL written;
    written.set_diffuse(0.25f, 0.5f, 0.75f);
    written.set_power(12.0f);
    {
        FILE_BIN f;
        ASSERT_TRUE(f.open_write(path.c_str()));
        EXPECT_TRUE(written.write(&f));
    }
    MATERIAL read;
    {
        FILE_BIN f;
        ASSERT_TRUE(f.open_read(path.c_str()));
        EXPECT_TRUE(read.read(&f));
    }
    EXPECT_FLOAT_EQ(read.get()->diffuse.b, 0.75f);
    EXPECT_FLOAT_EQ(read.get()->ambient.g, 0.5f);
    EXPECT_FLOAT_EQ(read.get()->power, 12.0f);

    // Forty bytes are too few for a block. The object must keep its defaults, diffuse 1 and power
    // 0, rather than take the part that could be read.
    kt_test::write_file(path, kt_test::read_file(path).substr(0, 40));
    MATERIAL untouched;
    FILE_BIN f;
    ASSERT_TRUE(f.open_read(path.c_str()));
    EXPECT_FALSE(untouched.read(&f));
    EXPECT_FLOAT_EQ(untouched.get()->diffuse.b, 1.0f);
    EXPECT_FLOAT_EQ(untouched.get()->power, 0.0f);
}

TEST(Ambient, ChannelsBecomeTruncatedBytesThatWrapAboveOne)
{
    AMBIENT a;
    a.set(1.0f, 0.5f, 0.0f);
    EXPECT_EQ(a.get_color(), 0xFFFF7F00u);
    a.set(1.5f, -1e30f, 0.0f);  // 382 wraps to 126; absurd values give 0
    EXPECT_EQ(a.get_color(), 0xFF7E0000u);
}

// The arguments are pointers to array elements that are themselves light pointers, as a qsort
// callback gets them. A result of 1 moves the first one behind, so the lower priority goes last.
TEST(LightPriority, SortingPutsTheHigherPriorityFirst)
{
    LIGHTS::POINT low, high;
    low.set_priority(1);
    high.set_priority(5);
    LIGHT_BASE* a = &low;
    LIGHT_BASE* b = &high;
    EXPECT_EQ(LIGHT_BASE::compare_priority(&a, &b), 1);
    EXPECT_EQ(LIGHT_BASE::compare_priority(&b, &a), -1);
    EXPECT_EQ(LIGHT_BASE::compare_priority(&a, &a), 0);
}

// The near box spans the range of 10 with x from 8 to 12, so overlapping is enough and it need not
// lie inside. The far box begins at 11, and must give the same answer in both box types.
TEST(PointLight, ReachesBoxesWithinItsRange)
{
    LIGHTS::POINT light;
    const D3DXVECTOR3 at(0, 0, 0);
    light.set_position(&at, FALSE);
    light.set_range(10.0f, FALSE);
    AABB near_box, far_box;
    near_box.min = D3DXVECTOR3(8, -1, -1);
    near_box.max = D3DXVECTOR3(12, 1, 1);
    far_box.min = D3DXVECTOR3(11, -1, -1);
    far_box.max = D3DXVECTOR3(12, 1, 1);
    EXPECT_TRUE(light.touches_aabb(&near_box));
    EXPECT_FALSE(light.touches_aabb(&far_box));
    COLL::BBOX box;
    far_box.get_bbox(&box);
    EXPECT_FALSE(light.touches_bbox(&box));
}

TEST_F(DESC_FIXTURE, SpotLightWritesItsBlockAndReadsItBack)
{
    SPOT spot;
    EXPECT_NE(saved(spot).find("Angle_InnerCone=\t20.0000\t30.0000"), std::string::npos);

    const float diffuse[3] = {0.5f, 0.25f, 1.0f};
    const float direction[3] = {0.0f, -1.0f, 0.0f};
    const D3DXVECTOR3 at(1, 2, 3);
    // The null colours fall back: specular takes the diffuse values. The angles go in as degrees,
    // and the outer 45 must come back as about 0.785 radians.
    spot.setup(diffuse, nullptr, nullptr, &at, 0.5f, 0.125f, 40.0f, 10.0f, 45.0f, direction);
    const std::string text = saved(spot);
    SPOT back;
    FILE_DESC* f = open(text);
    EXPECT_TRUE(back.load(f, path_.c_str()));
    const platform::DEVICE_LIGHT* l = back.get_d3dlight();
    EXPECT_FLOAT_EQ(l->diffuse.g, 0.25f);
    EXPECT_FLOAT_EQ(l->specular.b, 1.0f);  // specular follows diffuse
    EXPECT_FLOAT_EQ(l->position.z, 3.0f);
    EXPECT_FLOAT_EQ(l->attenuation2, 0.125f);
    EXPECT_FLOAT_EQ(l->range, 40.0f);
    EXPECT_NEAR(l->phi, 45.0f * 3.1415927f / 180.0f, 1e-5f);
    EXPECT_FLOAT_EQ(l->direction.y, -1.0f);
    // The bounding sphere is not taken as it was: loading has to rebuild it from the range and the
    // position, or tests against boxes would use stale bounds.
    EXPECT_FLOAT_EQ(back.get_sphere()->radius, 40.0f);
    EXPECT_FLOAT_EQ(back.get_sphere()->world_centre.y, 2.0f);
    EXPECT_EQ(log(), "");
}

// Items are read in a fixed order and loading stops at the first fault. Items before it keep their
// new values, and the faulty one and those after it keep their defaults. In the second case x = 4
// is readable but "five" is not, so the whole position stays at its default of 1e20, and the sound
// range of 7 is never reached.
TEST_F(DESC_FIXTURE, BrokenPointBlockLogsOnceAndKeepsDefaultsFromTheFault)
{
    struct CASE {
        const char* text;
        const char* item;
        float position_x, range;
    };
    const CASE cases[] = {
        {"LightDiffuse_RGB= 1 1 1\nPositionXYZ= 4 5 6\nAtt_LQ= 0 0\n", "Range=", 4.0f, 1000.0f},
        {"LightDiffuse_RGB= 1 1 1\nPositionXYZ= 4 five 6\nAtt_LQ= 0 0\nRange= 7\n", "PositionXYZ=", 1e20f, 1000.0f},
        {"LightDiffuse_RGB= 1 1\n", "LightDiffuse_RGB=", 1e20f, 1000.0f},
        {"", "LightDiffuse_RGB=", 1e20f, 1000.0f},
    };
    for (const CASE& c : cases) {
        // Renews the folder and the log for each case; otherwise the lines of earlier cases would
        // add to the count.
        SetUp();
        LIGHTS::POINT light;
        FILE_DESC* f = open(c.text);
        EXPECT_FALSE(light.load(f, path_.c_str())) << c.text;
        const std::string line = log();
        EXPECT_EQ(count_lines(line), 1) << line;
        EXPECT_NE(line.find(path_), std::string::npos) << line;
        EXPECT_NE(line.find(c.item), std::string::npos) << line;
        EXPECT_FLOAT_EQ(light.get_position()->x, c.position_x) << c.text;
        EXPECT_FLOAT_EQ(light.get_d3dlight()->range, c.range) << c.text;
    }
}

// The first 0.5 is readable, yet red stays 1: the three channels are taken together or not at all.
// The failed load does not stop the same object from loading a good line afterwards.
TEST_F(DESC_FIXTURE, BrokenAmbientKeepsTheOldColour)
{
    AMBIENT a;
    FILE_DESC* f = open("Ambient= 0.5 dark 0.5");
    EXPECT_FALSE(a.load(f, path_.c_str()));
    EXPECT_FLOAT_EQ(a.r, 1.0f);
    EXPECT_NE(log().find(path_), std::string::npos);
    f = open("Ambient= 0.5 0.25 0");
    EXPECT_TRUE(a.load(f, path_.c_str()));
    EXPECT_FLOAT_EQ(a.g, 0.25f);
}

// A request made without a device is not remembered as on, so the light has to be enabled again
// once a device exists.
TEST(LightDevice, WithoutADeviceNothingIsSwitched)
{
    LIGHTS::POINT light;
    light.enable(TRUE);
    EXPECT_FALSE(light.is_enabled());
    light.apply();  // no device to call: nothing happens
}

TEST(LightDevice, EnablingTwiceCallsTheDeviceOnce)
{
    // Declared before the light, so that the light is destroyed first, while the device it
    // switches itself off on still exists.
    kt_test::FAKE_RENDERER r;
    LIGHTS::POINT light;
    light.enable(TRUE);
    light.enable(TRUE);
    EXPECT_EQ(r.graphics.count_of(FAKE_OP::LIGHT_ENABLE), 1u);
    EXPECT_TRUE(light.is_enabled());
    EXPECT_TRUE(r.light_on(light.get_index()));
    light.toggle();
    EXPECT_FALSE(r.light_on(light.get_index()));
}

// The device takes eight lights at a time. is_enabled reports what the device accepted, not what
// was asked for. A refused light does not move up when a place is freed; it has to be enabled
// again, as the ninth is here.
TEST(LightDevice, ANinthLightRefusedByTheDeviceStaysOff)
{
    kt_test::FAKE_RENDERER r;
    std::vector<std::unique_ptr<LIGHTS::POINT>> lights;
    for (int i = 0; i < 9; ++i) {
        lights.push_back(std::make_unique<LIGHTS::POINT>());
        lights.back()->enable(TRUE);
    }
    EXPECT_TRUE(lights[7]->is_enabled());
    EXPECT_FALSE(lights[8]->is_enabled());
    lights[0]->enable(FALSE);
    lights[8]->enable(TRUE);
    EXPECT_TRUE(lights[8]->is_enabled());
}

TEST(LightDevice, RestoreSetsTheLightAgainAfterAReset)
{
    kt_test::FAKE_RENDERER r;
    LIGHTS::POINT light;
    const D3DXVECTOR3 at(3, 4, 5);
    light.set_position(&at, TRUE);
    light.enable(TRUE);
    // The reset wipes the device's lights, but the light object keeps its values and its on state.
    // restore sends both, so it must be called for lights that were on.
    r.lose_and_reset();
    EXPECT_FALSE(r.light_on(light.get_index()));
    light.restore();
    EXPECT_TRUE(r.light_on(light.get_index()));
    platform::DEVICE_LIGHT got{};
    ASSERT_EQ(r.device()->get_light(light.get_index(), &got), S_OK);
    EXPECT_FLOAT_EQ(got.position.y, 4.0f);
    EXPECT_EQ(got.type, platform::LIGHT_POINT);
}

TEST(LightDevice, DestroyedLightIsSwitchedOff)
{
    kt_test::FAKE_RENDERER r;
    DWORD index;
    {
        SPOT light;
        // The index is copied out because the light is gone when the device is asked about it.
        index = light.get_index();
        light.enable(TRUE);
    }
    EXPECT_FALSE(r.light_on(index));
}

TEST(LightDevice, CloneHasItsOwnIndexAndTheSameLight)
{
    kt_test::FAKE_RENDERER r;
    SPOT spot;
    const float dir[3] = {1, 0, 0};
    spot.set_direction(dir, FALSE);
    spot.set_priority(9);
    // The caller owns the clone. It carries the light's values and is set on the device under its
    // own index without a call to apply, but the priority of 9 is not copied and starts at 0.
    std::unique_ptr<LIGHT_BASE> copy(spot.clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->get_index(), spot.get_index());
    EXPECT_EQ(copy->get_type(), platform::LIGHT_SPOT);
    EXPECT_FLOAT_EQ(copy->get_direction()->x, 1.0f);
    EXPECT_EQ(copy->get_priority(), 0);
    platform::DEVICE_LIGHT got{};
    EXPECT_EQ(r.device()->get_light(copy->get_index(), &got), S_OK);
    EXPECT_FLOAT_EQ(got.direction.x, 1.0f);
}
