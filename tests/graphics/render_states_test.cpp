/*
 * Checks the presets of RENDERSTATES and the text record it writes and reads: a label, two blend
 * numbers, then Yes or No for Z test, Z write, blending and lighting, in that order. Expected
 * texts are spelled out tab by tab, so a changed separator or word order fails here. Reading goes
 * into a record that already holds the opaque preset, which is why short input leaves preset
 * values behind.
 */
#include "graphics/render_states.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/file_desc.h"
#include "support/test_support.h"

namespace {

using RS = RENDERSTATES;

struct RENDER_STATES_FILE : ::testing::Test {
    std::string path = kt_test::make_temp_folder("render_states") + "/Object.dsc";

    // Hands back the record even when read fails, so that a test can look at what a partial read
    // left; ok, if given, receives the result.
    RS read_text(const std::string& text, BOOL* ok = nullptr)
    {
        kt_test::write_file(path, text);
        FILE_DESC f;
        EXPECT_TRUE(f.open_read(path.c_str()));
        RS rs;
        const BOOL result = rs.read(&f);
        if (ok) *ok = result;
        return rs;
    }
};

}  // namespace

TEST(RenderStates, OpaqueAndTransparentPresets)
{
    RS rs;
    EXPECT_EQ(rs.flags, RS::Z_TEST | RS::Z_WRITE | RS::LIGHTING);
    EXPECT_EQ(rs.src_blend, platform::BLEND_SRCALPHA);
    EXPECT_EQ(rs.dest_blend, platform::BLEND_INVSRCALPHA);
    rs.set_transparent();
    EXPECT_EQ(rs.flags, RS::Z_TEST | RS::BLEND);
    rs.set_opaque();
    EXPECT_EQ(rs.flags, RS::Z_TEST | RS::Z_WRITE | RS::LIGHTING);
}

TEST_F(RENDER_STATES_FILE, TheDefaultRecordIsWrittenAsOneLine)
{
    {
        // The inner scope ends the writer's life before the file is read back.
        FILE_DESC f;
        ASSERT_TRUE(f.open_write(path.c_str()));
        RS().write(&f);
    }
    EXPECT_EQ(kt_test::read_file(path), "\n\tRenderstates=\t5\t6\tYes\tYes\tNo\tYes");
}

TEST_F(RENDER_STATES_FILE, WrittenRecordsReadBack)
{
    RS out;
    out.src_blend = platform::BLEND_ONE;
    out.dest_blend = platform::BLEND_ONE;
    // Changes the flags but must leave the blend factors set above, or the 2s expected below would
    // not come back.
    out.set_transparent();
    {
        FILE_DESC f;
        ASSERT_TRUE(f.open_write(path.c_str()));
        out.write(&f);
    }
    FILE_DESC f;
    ASSERT_TRUE(f.open_read(path.c_str()));
    RS in;
    EXPECT_TRUE(in.read(&f));
    EXPECT_EQ(in.flags, out.flags);
    EXPECT_EQ(in.src_blend, 2);
    EXPECT_EQ(in.dest_blend, 2);
}

TEST_F(RENDER_STATES_FILE, OnlyTheWordYesInAnyCaseSetsAFlag)
{
    struct CASE {
        const char* words;
        DWORD want;
    };
    // The words fill bits from the lowest up: four times Yes gives 0xF, and "Yess" in first place
    // leaves Z test off.
    const CASE cases[] = {
        {"Yes yes YES yEs", 0xF},
        {"No no No No", 0},
        {"True 1 On Y", 0},
        {"Yess yes No Yes", RS::Z_WRITE | RS::LIGHTING},
    };
    for (const CASE& c : cases) {
        BOOL ok = FALSE;
        // The label is deliberately not "Renderstates=": read steps over it without comparing it.
        const RS rs = read_text(std::string("Whatever= 9 3 ") + c.words + "\n", &ok);
        EXPECT_TRUE(ok) << c.words;
        EXPECT_EQ(rs.flags, c.want) << c.words;
        EXPECT_EQ(rs.src_blend, 9);
        EXPECT_EQ(rs.dest_blend, 3);
    }
}

TEST_F(RENDER_STATES_FILE, ARecordCutShortKeepsWhatWasNotRead)
{
    BOOL ok = TRUE;
    RS rs = read_text("Renderstates=\t1\t2\tNo", &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(rs.src_blend, 1);
    EXPECT_EQ(rs.dest_blend, 2);
    // Z test read as off; Z write and lighting keep the opaque preset's values.
    EXPECT_EQ(rs.flags, RS::Z_WRITE | RS::LIGHTING);

    rs = read_text("Renderstates=", &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(rs.flags, RS().flags);
    EXPECT_EQ(rs.src_blend, 5);
}

TEST_F(RENDER_STATES_FILE, FlagListsStopAtThirtyTwo)
{
    RS rs;
    rs.flags = 0xFFFFFFFFu;
    {
        FILE_DESC f;
        ASSERT_TRUE(f.open_write(path.c_str()));
        // The count is cut to the 32 bits of flags, so 32 words are written, without a label.
        rs.write_flags(&f, 40);
    }
    std::string want;
    for (int i = 0; i < 32; ++i) want += "\tYes";
    EXPECT_EQ(kt_test::read_file(path), want);
    FILE_DESC f;
    ASSERT_TRUE(f.open_read(path.c_str()));
    RS in;
    in.flags = 0;
    // Succeeds although the file holds 32 words, not 40, so the limit must apply before reading.
    EXPECT_TRUE(in.read_flags(&f, 40));
    EXPECT_EQ(in.flags, 0xFFFFFFFFu);
}
