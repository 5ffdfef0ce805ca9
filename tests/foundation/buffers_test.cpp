/*
 * Drives the buffer, grid and hash-table templates through resize, create, add and free, and
 * judges them by the pointers, counts and byte sizes they report. Failed sizes are checked twice
 * over: the call returns false and the object is left empty. Element lifetime is followed with a
 * type that counts its live objects in a static shared by two tests, so each of those tests has to
 * bring it back to 0.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "foundation/buffers.h"
#include "foundation/log_file.h"
#include "support/test_support.h"

namespace {

// A cell type that counts how many of it exist.
struct BUILT {
    // BUILT must not be copied here: the implicit copy constructor would add nothing, while the
    // destructor of the copy would still subtract one.
    static int alive;
    int value = 7;
    BUILT() { ++alive; }
    ~BUILT() { --alive; }
};
int BUILT::alive = 0;

TEST(MemBuffer, TheSameCountKeepsTheBlockAnotherReplacesIt)
{
    MEMBUFFER<int> buffer;
    EXPECT_TRUE(buffer.resize(5));
    for (int i = 0; i < 5; ++i) {
        *buffer.at(i) = i * 10;
    }
    // The address is kept to show that resize(5) on five elements leaves block and contents alone:
    // place 4 still holds 4 * 10 = 40.
    int* block = buffer.get_data();
    EXPECT_TRUE(buffer.resize(5));
    EXPECT_EQ(buffer.get_data(), block);
    EXPECT_EQ(*buffer.at(4), 40);

    EXPECT_TRUE(buffer.resize(6));
    EXPECT_EQ(buffer.get_count(), 6);
    EXPECT_EQ(buffer.get_byte_size(), 24);

    // A count of 0 succeeds and gives up the block; a negative count ends in the same empty state
    // but returns false.
    EXPECT_TRUE(buffer.resize(0));
    EXPECT_EQ(buffer.get_data(), nullptr);
    EXPECT_EQ(buffer.get_count(), 0);
    EXPECT_EQ(buffer.get_byte_size(), 0);
}

TEST(MemBuffer, ImpossibleCountsLeaveItEmptyWithALogLine)
{
    std::string log = kt_test::make_temp_folder("membuffer") + "/LogFile.TxT";
    LOGFILE::redirect_for_tests(log.c_str());
    // -1 fails as negative; INT_MAX fails because 2147483647 * 4 = 8589934588 bytes does not fit
    // 32 bits.
    for (int n : {-1, INT_MAX}) {
        MEMBUFFER<int> buffer;
        // Three elements first, so a refused resize has an existing block to drop.
        buffer.resize(3);
        EXPECT_FALSE(buffer.resize(n)) << n;
        EXPECT_EQ(buffer.get_data(), nullptr) << n;
        EXPECT_EQ(buffer.get_count(), 0) << n;
        EXPECT_EQ(buffer.get_byte_size(), 0) << n;
    }
    std::string text = kt_test::read_file(log);
    EXPECT_NE(text.find("MEMBUFFER: size -1 below 0"), std::string::npos) << text;
    EXPECT_NE(text.find("MEMBUFFER: 2147483647 elements of 4 bytes are too many"), std::string::npos) << text;
}

TEST(MemBuffer, AssignCopiesCountAndValues)
{
    MEMBUFFER<float> source;
    source.resize(3);
    float values[] = {1.5f, -2.0f, 3.25f};
    // copy_from gets no length, so the count set by resize has to match the array.
    source.copy_from(values);
    MEMBUFFER<float> copy;
    copy.assign(&source);
    EXPECT_EQ(copy.get_count(), 3);
    EXPECT_EQ(copy.get_byte_size(), 12);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(*copy.at(i), values[i]);
    }
    // Assigning a buffer to itself must not release the block before reading it.
    copy.assign(&copy);
    EXPECT_EQ(*copy.at(2), 3.25f);
}

TEST(MemBuffer, ElementsWithConstructorsLiveAsLongAsTheBlock)
{
    {
        MEMBUFFER<BUILT> buffer;
        buffer.resize(4);
        EXPECT_EQ(BUILT::alive, 4);
        EXPECT_EQ(buffer.at(3)->value, 7);
        buffer.resize(2);
        EXPECT_EQ(BUILT::alive, 2);
        buffer.free();
        EXPECT_EQ(BUILT::alive, 0);
        // One element is left in place so that the destructor has something to destroy.
        buffer.resize(1);
    }
    EXPECT_EQ(BUILT::alive, 0);
}

TEST(MemBuffer, AssignOfClassElementsCopiesEachOne)
{
    MEMBUFFER<std::string> source;
    source.resize(2);
    *source.at(0) = "Meshes\\";
    *source.at(1) = std::string(100, 'x');  // on the heap: a byte copy would share it
    MEMBUFFER<std::string> copy;
    copy.assign(&source);
    source.free();
    EXPECT_EQ(*copy.at(0), "Meshes\\");
    EXPECT_EQ(copy.at(1)->size(), 100u);
}

TEST(Array2d, AccessOutsideTheGridAnswersNull)
{
    ARRAY2D<unsigned char> grid;
    EXPECT_EQ(grid.get(0, 0), nullptr);
    ASSERT_TRUE(grid.create(5, 3));
    EXPECT_EQ(grid.get_size(), 15);
    // Rows follow each other, so a cell is y * 5 + x: (4, 2) gives 14 and (2, 1) gives 7. (5, 0)
    // would give 5, a real cell of the next row, so x and y must each be checked by themselves.
    struct CASE {
        int x, y;
        int cell;  // -1: outside
    } cases[] = {{5, 0, -1}, {0, 3, -1}, {-1, 0, -1}, {0, -1, -1}, {4, 2, 14}, {0, 0, 0}, {2, 1, 7}};
    for (const CASE& c : cases) {
        unsigned char* cell = grid.get(c.x, c.y);
        if (c.cell < 0) {
            EXPECT_EQ(cell, nullptr) << c.x << "," << c.y;
        } else {
            EXPECT_EQ(cell, grid.get_linear(c.cell)) << c.x << "," << c.y;
            EXPECT_EQ(cell, grid.get_unchecked(c.x, c.y));
        }
    }
}

TEST(Array2d, CreateReplacesTheGridAndRefusesNegativeSizes)
{
    ARRAY2D<unsigned char> grid;
    ASSERT_TRUE(grid.create(2, 2));
    ASSERT_TRUE(grid.create(1, 4));
    EXPECT_NE(grid.get(0, 3), nullptr);
    EXPECT_EQ(grid.get(1, 0), nullptr);
    // The product of -2 and -3 is a harmless-looking 6, so the sign has to be tested per side.
    EXPECT_FALSE(grid.create(-2, -3));
    EXPECT_EQ(grid.get_size(), 0);
    EXPECT_EQ(grid.get(0, 0), nullptr);
    EXPECT_TRUE(grid.create(0, 5));
    EXPECT_EQ(grid.get(0, 0), nullptr);
    EXPECT_FALSE(grid.create(INT_MAX, INT_MAX));
    grid.free();
    EXPECT_EQ(grid.get_size(), 0);
}

TEST(Array3d, CellsLieSliceAfterSlice)
{
    ARRAY3D<int> grid;
    ASSERT_TRUE(grid.create(4, 3, 2));
    EXPECT_EQ(grid.get_total(), 24);
    // The offset is x + 4 * (y + 3 * z): 1 + 4 * (2 + 3) = 21, and (3, 2, 1) gives 23, the last of
    // 24.
    EXPECT_EQ(grid.get(1, 2, 1) - grid.get(0, 0, 0), 21);
    EXPECT_EQ(grid.get(3, 2, 1) - grid.get(0, 0, 0), 23);
    const int outside[][3] = {{4, 0, 0}, {0, 3, 0}, {0, 0, 2}, {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
    for (const auto& o : outside) {
        EXPECT_EQ(grid.get(o[0], o[1], o[2]), nullptr) << o[0] << "," << o[1] << "," << o[2];
    }
    // Refused although the total would be 0, because x * y alone is 10000000000.
    EXPECT_FALSE(grid.create(100000, 100000, 0));
    EXPECT_EQ(grid.get_total(), 0);
    EXPECT_FALSE(grid.create(2000000000, 2000000000, 2000000000));  // x * y * z passes 64 bits
    EXPECT_EQ(grid.get_total(), 0);
}

TEST(Array3d, CellsAreBuiltAndDestroyedWithTheGrid)
{
    {
        ARRAY3D<BUILT> grid;
        grid.create(2, 2, 2);
        EXPECT_EQ(BUILT::alive, 8);
        EXPECT_EQ(grid.get(1, 1, 1)->value, 7);
        grid.create(1, 1, 3);
        EXPECT_EQ(BUILT::alive, 3);
    }
    EXPECT_EQ(BUILT::alive, 0);
}

struct TRI {
    unsigned key;
    TRI* next;
};

TEST(HashTable, KeysOfOneBucketChainNewestFirst)
{
    // 1054 is 1049 + 5, so a and b share bucket 5, while c lands in bucket 6.
    TRI a{5, nullptr}, b{1054, nullptr}, c{6, nullptr};
    HASHTABLE<TRI*, 1049> table;
    EXPECT_EQ(table.get_bucket(5), nullptr);
    table.add(&a, a.key);
    table.add(&b, b.key);
    table.add(&c, c.key);
    EXPECT_EQ(table.get_count(), 3);
    // A bucket lookup returns the head of the chain, whatever its key: asking for 5 gives b with
    // key 1054, so callers must walk next and compare keys.
    EXPECT_EQ(table.get_bucket(5), &b);
    EXPECT_EQ(table.get_bucket(1054), &b);
    EXPECT_EQ(b.next, &a);
    EXPECT_EQ(a.next, nullptr);
    EXPECT_EQ(table.get_bucket(6), &c);
    // The key has to stay unsigned: the remainder is 439, where a signed -1 would give a negative
    // bucket.
    EXPECT_EQ(table.hash(0xFFFFFFFFu), 0xFFFFFFFFu % 1049u);

    table.clear();
    EXPECT_EQ(table.get_count(), 0);
    EXPECT_EQ(table.get_bucket(5), nullptr);
    EXPECT_EQ(b.next, &a);  // the elements are not touched
}

}  // namespace
