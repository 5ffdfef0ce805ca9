/*
 * Checks how a COLL::BBOX goes to text and back through FILE_DESC. Some tests compare written
 * files as raw text, others feed text to read_box_from, which puts it in a temporary file and
 * returns the parsed box along with the result of read. A box holds a local and a world set of
 * vectors: write picks one of them by its flag, while a read is expected to fill both.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/file_desc.h"
#include "foundation/log_file.h"
#include "motion/geometry.h"
#include "support/maths_expect.h"
#include "support/test_support.h"

using kt_test::vec3_near;

namespace {

COLL::BBOX read_box_from(const std::string& text, BOOL* complete)
{
    const std::string dir = kt_test::make_temp_folder("bbox");
    kt_test::write_file(dir + "/box.dsc", text);
    FILE_DESC f;
    EXPECT_TRUE(f.open_read((dir + "/box.dsc").c_str()));
    COLL::BBOX b;
    *complete = b.read(&f);
    return b;
}

}  // namespace

TEST(CollBboxFile, WritesOneLabelledLinePerVector)
{
    COLL::BBOX b;
    const D3DXVECTOR3 c(1, 2, 3), x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    b.set(&c, &x, &y, &z, 0.5f, 1, 2);
    D3DXMATRIX move;
    D3DXMatrixTranslation(&move, 10, 0, 0);
    b.transform(&move);
    const std::string dir = kt_test::make_temp_folder("bbox");
    {
        // The inner block ends the life of f before either file is read back for the comparison.
        FILE_DESC f;
        ASSERT_TRUE(f.open_write((dir + "/local.dsc").c_str()));
        b.write(&f, FALSE);
        ASSERT_TRUE(f.open_write((dir + "/world.dsc").c_str()));
        b.write(&f, TRUE);
    }
    EXPECT_EQ(kt_test::read_file(dir + "/local.dsc"),
              "\n\tMitte=\t1.000000\t2.000000\t3.000000"
              "\n\tXAxis=\t1.000000\t0.000000\t0.000000"
              "\n\tYAxis=\t0.000000\t1.000000\t0.000000"
              "\n\tZAxis=\t0.000000\t0.000000\t1.000000"
              "\n\tExtents=\t0.500000\t1.000000\t2.000000");
    // The move by 10 turns the centre's x from 1 into 11. The 37 characters span the whole centre
    // line and the newline that opens the next one.
    EXPECT_EQ(kt_test::read_file(dir + "/world.dsc").substr(0, 37), "\n\tMitte=\t11.000000\t2.000000\t3.000000\n");
}

TEST(CollBboxFile, ATurnedBoxReadsBackAsWritten)
{
    D3DXMATRIX turn;
    D3DXMatrixRotationYawPitchRoll(&turn, 0.4f, 0.3f, -0.2f);
    // The rows of a rotation matrix are perpendicular unit vectors, so the normalising done on
    // reading changes them only by rounding.
    const D3DXVECTOR3 c(-4, 5.25f, 100), x(turn._11, turn._12, turn._13), y(turn._21, turn._22, turn._23),
        z(turn._31, turn._32, turn._33);
    COLL::BBOX b;
    b.set(&c, &x, &y, &z, 1.5f, 2.25f, 0.125f);
    const std::string dir = kt_test::make_temp_folder("bbox");
    {
        FILE_DESC f;
        ASSERT_TRUE(f.open_write((dir + "/box.dsc").c_str()));
        b.write(&f, FALSE);
    }
    BOOL complete = FALSE;
    const COLL::BBOX back = read_box_from(kt_test::read_file(dir + "/box.dsc"), &complete);
    EXPECT_TRUE(complete);
    EXPECT_TRUE(vec3_near(back.local.centre, c, 1e-5f));
    EXPECT_TRUE(vec3_near(back.world.centre, c, 1e-5f));
    // The text has six decimals, so each component may be off by about 5e-7. The extent 2.25
    // survives that exactly and is compared with ==.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(vec3_near(back.local.axis[i], b.local.axis[i], 2e-6f)) << i;
    EXPECT_EQ(back.extent[1], 2.25f);
}

TEST(CollBboxFile, LabelsAreSkippedUncheckedAndAxesNormalised)
{
    BOOL complete = FALSE;
    // Only the order of the lines counts. The axis 0 0 4 comes back as 0 0 1, and 0 -2 0 as 0 -1
    // 0.
    const COLL::BBOX b = read_box_from("Centre= 1 2 3\nA= 0 0 4\nB= 0 -2 0\nC= 3 0 0\nSize= 1 2 3\n", &complete);
    EXPECT_TRUE(complete);
    EXPECT_EQ(b.local.centre, D3DXVECTOR3(1, 2, 3));
    EXPECT_EQ(b.local.axis[0], D3DXVECTOR3(0, 0, 1));
    EXPECT_EQ(b.world.axis[1], D3DXVECTOR3(0, -1, 0));
    EXPECT_EQ(b.extent[2], 3.0f);
}

TEST(CollBboxFile, ABlockCutShortIsLoggedAndFilledFromTheUnitBox)
{
    const std::string dir = kt_test::make_temp_folder("bbox");
    LOGFILE::redirect_for_tests((dir + "/log.txt").c_str());
    // Starts as TRUE so that the FALSE below can only come from read.
    BOOL complete = TRUE;
    const COLL::BBOX b = read_box_from("Mitte= 1 2 3\nXAxis= 0 1 0\n", &complete);
    EXPECT_FALSE(complete);
    EXPECT_EQ(b.local.centre, D3DXVECTOR3(1, 2, 3));
    EXPECT_EQ(b.local.axis[0], D3DXVECTOR3(0, 1, 0));
    EXPECT_EQ(b.local.axis[2], D3DXVECTOR3(0, 0, 1));
    EXPECT_EQ(b.extent[0], 1.0f);
    EXPECT_NE(kt_test::read_file(dir + "/log.txt").find("COLL::BBOX::read"), std::string::npos);
}
