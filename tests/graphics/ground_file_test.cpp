// The ground file record: what it writes reads back, and every damaged file is
// refused as a whole with one log line before anything is allocated or kept.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "ground_fixture.h"
#include "mesh_draw_fixture.h"
#include "platform/file_system.h"

using namespace kt_test;

namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();

// One damaged image: its label for failure messages, the raw bytes, and the text that shows it was
// refused for the expected reason.
struct REFUSED {
    const char* what;
    std::string bytes;
    const char* logged;  // a part of the log line
};

// Starts an image with a sound texture name, so that the fault a case adds lies in the header or
// the cells behind it.
GROUND_BYTES named() { return GROUND_BYTES().name("atlas.bmp"); }

}  // namespace

TEST(GROUND_FILE, ATiledGroundReadsBackAsWritten)
{
    MESH_DATA_FOLDER folder("groundfile");
    GROUND_FILE_DATA written;
    // Eight quads in blocks of 2 x 2 give 4 / 2 = 2 blocks across and 2 / 2 = 1 along. The tiles
    // run backwards so that a cell read into the wrong place cannot match by chance.
    make_ground(&written, "atlas.bmp", 4, 2, 2, 10.0f, {7, 6, 5, 4, 3, 2, 1, 0}, 4, 2);
    ASSERT_TRUE(written.save("Meshes\\Level.GND"));

    GROUND_FILE_DATA back;
    ASSERT_TRUE(back.load("Meshes\\Level.GND"));
    EXPECT_TRUE(back.equals(&written));
    EXPECT_STREQ(back.texture, "atlas.bmp");
    EXPECT_EQ(back.blocks_across, 2);
    EXPECT_EQ(back.blocks_along, 1);
    // Cell (1, 0) shows tile 6: column 2, row 1 of the 4 x 2 atlas.
    const GROUND_QUAD& q = *back.cell(1, 0);
    // The corners run round the tile from its upper left: u from 2/4 to 3/4, v from 1/2 to 1.
    const float want[8] = {0.5f, 0.5f, 0.75f, 0.5f, 0.75f, 1.0f, 0.5f, 1.0f};
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(q.uv[i], want[i]) << i;
    EXPECT_EQ(folder.log_lines(), 0);
}

TEST(GROUND_FILE, TheLargestBlockAndTheLongestNameStillLoad)
{
    MESH_DATA_FOLDER folder("groundlimits");
    // One character less than the buffer leaves room for the terminating zero.
    const std::string name(GROUND_FILE_DATA::TEXTURE_NAME_LENGTH - 1, 'n');
    write_file("Meshes/Big.GND", GROUND_BYTES().name(name).head(127, 1, 1, 127, 127, 1.0f).cells(127 * 127).bytes);
    GROUND_FILE_DATA g;
    ASSERT_TRUE(g.load("Meshes\\Big.GND")) << folder.log_text();
    EXPECT_EQ(g.block_size, 127);
    EXPECT_EQ(std::string(g.texture), name);
}

// Zero blocks fit any grid, so the 4 x 2 cells are still read and kept. Code that walks the blocks
// must cope with none while cells exist.
TEST(GROUND_FILE, AGroundWithoutBlocksLoadsAndHoldsItsCells)
{
    MESH_DATA_FOLDER folder("groundempty");
    write_file("Meshes/None.GND", named().head(2, 0, 0, 4, 2, 10.0f).cells(8).bytes);
    GROUND_FILE_DATA g;
    ASSERT_TRUE(g.load("Meshes\\None.GND"));
    EXPECT_EQ(g.cells.get_size(), 8);
    EXPECT_EQ(g.blocks_across, 0);
}

TEST(GROUND_FILE, ADamagedFileIsRefusedWholeWithOneLogLine)
{
    const std::string long_name(GROUND_FILE_DATA::TEXTURE_NAME_LENGTH, 'x');
    // The cases follow the order of the file: name, five counts, quad size, cells. Most change one
    // thing in a sound 4 x 2 ground of 8 cells. Three blocks of 2 quads, for example, need 6
    // columns where the grid has 4. Sizes must be compared without wrapping: 65536 x 65536 cells
    // is 2^32, which is 0 in 32 bits and would pass as an empty grid. The side limit holds even
    // when the other side is 0 and no cell would be stored.
    const REFUSED cases[] = {
        {"an empty file", "", "texture name"},
        {"a name without its end", std::string(300, 'a'), "no end within 260"},
        {"a name of 260 characters", GROUND_BYTES().name(long_name).head(1, 1, 1, 1, 1, 1).cells(1).bytes,
         "no end within 260"},
        {"counts cut short", named().u32(2).u32(2).bytes, "counts"},
        {"no quad size", named().u32(2).u32(2).u32(1).u32(4).u32(2).bytes, "quad size"},
        {"block size 0", named().head(0, 0, 0, 4, 2, 10).cells(8).bytes, "block size 0 is outside 1..127"},
        {"block size 128", named().head(128, 1, 1, 128, 128, 1).cells(128 * 128).bytes, "block size 128"},
        {"block size 200", named().head(200, 0, 0, 4, 2, 10).cells(8).bytes, "block size 200"},
        {"blocks across beyond the grid", named().head(2, 3, 1, 4, 2, 10).cells(8).bytes, "do not fit"},
        {"blocks along beyond the grid", named().head(2, 2, 2, 4, 2, 10).cells(8).bytes, "do not fit"},
        // 2^31 blocks of 2 quads wrap to 0 in 32 bits.
        {"blocks whose count wraps", named().head(2, 0x80000000u, 1, 4, 2, 10).cells(8).bytes, "do not fit"},
        {"a cell short", named().head(2, 2, 1, 4, 2, 10).cells(7).bytes, "file truncated"},
        {"a grid far beyond the file", named().head(1, 1, 1, 65536, 65536, 10).cells(1).bytes, "file truncated"},
        // The largest sides the layout takes: their byte count does not fit 64 bits.
        {"a grid of the largest sides", named().head(1, 1, 1, 0x7FFFFFFFu, 0x7FFFFFFFu, 10).cells(1).bytes,
         "file truncated"},
        {"a grid wider than memory", named().head(1, 0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 10).bytes, "too large"},
        {"a side too large for an empty grid", named().head(1, 0, 0, 0x80000000u, 0, 10).bytes, "too large"},
        {"quad size NaN", named().head(2, 2, 1, 4, 2, NaN).cells(8).bytes, "quad size"},
        {"quad size infinite", named().head(2, 2, 1, 4, 2, INF).cells(8).bytes, "quad size"},
        {"quad size 0", named().head(2, 2, 1, 4, 2, 0.0f).cells(8).bytes, "quad size"},
        {"quad size below 0", named().head(2, 2, 1, 4, 2, -10.0f).cells(8).bytes, "quad size"},
    };
    for (const REFUSED& c : cases) {
        // A fresh folder for each case starts a new log, so the count of one line below belongs to
        // this file alone.
        MESH_DATA_FOLDER folder("groundbad");
        write_file("Meshes/Bad.GND", c.bytes);
        GROUND_FILE_DATA g;
        // The record is filled beforehand, so the zeros and the empty name after the load show
        // that a refusal clears old contents instead of leaving the previous ground.
        make_ground(&g, "old.bmp", 2, 2, 1, 1.0f);
        EXPECT_FALSE(g.load("Meshes\\Bad.GND")) << c.what;
        EXPECT_EQ(g.cells.get_size(), 0) << c.what;
        EXPECT_EQ(g.block_size, 0) << c.what;
        EXPECT_STREQ(g.texture, "") << c.what;
        const std::string log = folder.log_text();
        EXPECT_EQ(folder.log_lines(), 1) << c.what << ": " << log;
        EXPECT_NE(log.find("Bad.GND"), std::string::npos) << c.what << ": " << log;
        EXPECT_NE(log.find(c.logged), std::string::npos) << c.what << ": " << log;
    }
}

// A file that cannot be opened follows the same rule as a damaged one: load returns false and logs
// a single line.
TEST(GROUND_FILE, AMissingFileIsOneLogLine)
{
    MESH_DATA_FOLDER folder("groundmissing");
    GROUND_FILE_DATA g;
    EXPECT_FALSE(g.load("Meshes\\Nowhere.GND"));
    EXPECT_EQ(folder.log_lines(), 1);
}

TEST(GROUND_FILE, ARecordTheReaderWouldRefuseIsNotWritten)
{
    MESH_DATA_FOLDER folder("groundsave");
    GROUND_FILE_DATA g;
    make_ground(&g, "atlas.bmp", 4, 2, 2, 10.0f);
    // Three blocks of 2 quads need 6 columns, but the ground has 4. The writer has to apply the
    // reader's fit rule and leave no file behind.
    g.blocks_across = 3;
    EXPECT_FALSE(g.save("Meshes\\Level.GND"));
    EXPECT_FALSE(platform::fs_exists("Meshes\\Level.GND"));
    EXPECT_NE(folder.log_text().find("not written"), std::string::npos);
}
