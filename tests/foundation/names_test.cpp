/*
 * Checks the small helpers for names and allocation. A name object holds its text in a bounded
 * buffer, makes up a numbered name when none is given and compares without regard to case; the
 * free string functions follow the same case rule for whole strings, prefixes and a given number
 * of characters. The allocation tests show that NEW answers null when memory runs out, so callers
 * have to test the pointer and cannot rely on an exception.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/memory.h"
#include "foundation/names.h"

TEST(IdString, UnnamedObjectsCountUpFromTheCounter)
{
    // The counter is shared by the whole process, so it is set to a known start; the three objects
    // then take 0, 1 and 2 in the order they are declared.
    ID_STRING::reset_auto_counter_for_tests(0);
    ID_STRING a, b, c;
    EXPECT_STREQ(a, "AutoCreatedID0");
    EXPECT_STREQ(b, "AutoCreatedID1");
    EXPECT_STREQ(c, "AutoCreatedID2");
}

TEST(IdString, ComparesIgnoringCaseAndItsOwnBuffer)
{
    ID_STRING name("HeliRotor");
    EXPECT_TRUE(name == "helirotor");
    EXPECT_FALSE(name == "HeliRoto");
    EXPECT_TRUE(name == static_cast<const char*>(name));
    EXPECT_FALSE(name == nullptr);
}

TEST(IdString, LongTextIsCutTo79Characters)
{
    std::string longer(200, 'x');
    ID_STRING name(longer.c_str());
    // 79 characters and the terminator make 80 bytes. Copying from a null name further down keeps
    // the text already held, so the length stays 79.
    EXPECT_EQ(std::strlen(name), 79u);
    ID_STRING copy;
    copy.set(&name);
    EXPECT_EQ(std::strlen(copy), 79u);
    copy.set(static_cast<const ID_STRING*>(nullptr));
    EXPECT_EQ(std::strlen(copy), 79u);
}

TEST(StringCompare, Table)
{
    struct CASE {
        const char* a;
        const char* b;
        int n;
        BOOL equal_n;
    } cases[] = {
        {"Texture", "TEXTURE", 7, TRUE},
        {"Texture", "Texts", 4, TRUE},
        {"Texture", "Texts", 5, FALSE},
        {"abc", "xyz", 0, TRUE},
        {"abc", nullptr, 1, FALSE},
    };
    for (const CASE& c : cases) {
        EXPECT_EQ(str_equal_n(c.a, c.b, c.n), c.equal_n) << c.a << " / " << (c.b ? c.b : "null") << " " << c.n;
    }
    EXPECT_TRUE(str_equal("END", "end"));
    EXPECT_FALSE(str_equal("END", "ENDS"));
    EXPECT_TRUE(str_starts_with("OBJECTS_Block", "objects"));
    EXPECT_FALSE(str_starts_with("OB", "objects"));
    // The text ends before the prefix does, so a match of all its characters is not enough.
    EXPECT_FALSE(str_starts_with("xy", "xyz"));
}

TEST(Allocation, NewGivesABlockEvenForZeroBytes)
{
    char* p = NEW char[0];
    EXPECT_NE(p, nullptr);
    delete[] p;
    struct THING {
        int v = 7;
    };
    THING* t = NEW THING;
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->v, 7);
    delete t;
}

// AddressSanitizer's allocator reports a request it cannot serve instead of
// answering null (unless told otherwise), so this runs in the plain build only.
#if !defined(__SANITIZE_ADDRESS__)
namespace {
int g_constructed = 0;
struct CONSTRUCTED_THING {
    CONSTRUCTED_THING() { ++g_constructed; }
    char bytes[16];
};
}  // namespace

TEST(Allocation, ExhaustedMemoryGivesNullNotAnException)
{
    // 2 to the power of 62 bytes is more than an allocator can supply, and needs a 64-bit size_t.
    // Being volatile, the size is not known to the compiler, which has to make the request at run
    // time.
    volatile size_t huge = (static_cast<size_t>(1) << 62);
    char* block = nullptr;
    EXPECT_NO_THROW(block = NEW char[huge]);
    EXPECT_EQ(block, nullptr);
    CONSTRUCTED_THING* things = nullptr;
    // The objects have 16 bytes, so this asks for the same 2 to the power of 62 bytes. A
    // new-expression skips the constructors on null only if its allocation function is declared
    // not to throw.
    EXPECT_NO_THROW(things = NEW CONSTRUCTED_THING[huge / 16]);
    EXPECT_EQ(things, nullptr);
    EXPECT_EQ(g_constructed, 0) << "no constructor runs on a null block";
}
#endif
