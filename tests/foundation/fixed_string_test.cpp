/*
 * Checks a string with a fixed buffer whose editing calls also work through a base class that does
 * not carry the size in its type. Texts that do not fit are cut, and the source of a call may lie
 * in the string's own buffer.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/fixed_string.h"

TEST(FixedString, StartsEmptyAndAppends)
{
    STRING<40> s;
    EXPECT_EQ(s.get_length(), 0);
    EXPECT_STREQ(s.c_str(), "");
    s.set("Data\\");
    s.append("Meshes\\");
    EXPECT_STREQ(s.c_str(), "Data\\Meshes\\");
    EXPECT_EQ(s.get_capacity(), 40);
    EXPECT_TRUE(s.equals("DATA\\meshes\\"));
    EXPECT_FALSE(s.equals("Data"));
}

// cut_at replaces everything from the found character on with the tail, taking the last occurrence
// for FALSE and the first for TRUE. If the character is missing, the tail is not added either.
// get_from does the same from the start of a found text.
TEST(FixedString, CutAtAndGetFromThroughTheBase)
{
    struct CASE {
        const char* text;
        char c;
        const char* tail;
        BOOL from_start;
        BOOL result;
        const char* after;
    } cases[] = {
        {"a\\b\\c", '\\', "", FALSE, TRUE, "a\\b"},
        {"a\\b\\c", '\\', "", TRUE, TRUE, "a"},
        {"level.dat", '.', ".txt", FALSE, TRUE, "level.txt"},
        {"level", '.', ".txt", FALSE, FALSE, "level"},
    };
    for (const CASE& c : cases) {
        STRING<256> s;
        STRING_BASE* base = &s;
        base->set(c.text);
        EXPECT_EQ(base->cut_at(c.c, c.tail, c.from_start), c.result) << c.text;
        EXPECT_STREQ(base->c_str(), c.after) << c.text;
    }
    STRING<256> path;
    path.set("C:\\Data\\Old\\x");
    EXPECT_TRUE(path.get_from("Old", "New"));
    EXPECT_STREQ(path.c_str(), "C:\\Data\\New");
    EXPECT_FALSE(path.get_from("Gone", "x"));
    EXPECT_STREQ(path.c_str(), "C:\\Data\\New");
}

// The size includes the terminator, so STRING<8> holds 7 characters.
TEST(FixedString, TextsThatDoNotFitAreCut)
{
    struct GUARDED {
        STRING<8> s;
        char guard[8] = "#######";
    } g;
    g.s.set("0123456789");
    EXPECT_STREQ(g.s.c_str(), "0123456");
    g.s.set("0123");
    g.s.append("456789");
    EXPECT_STREQ(g.s.c_str(), "0123456");
    // The '6' stands at index 6, which leaves room for one character of the tail, so only "a" is
    // taken.
    g.s.cut_at('6', "abcdef", FALSE);
    EXPECT_STREQ(g.s.c_str(), "012345a");
    g.s.get_from("0", "very long replacement");
    EXPECT_STREQ(g.s.c_str(), "very lo");
    g.s.append(g.s.c_str());  // appending itself to itself stays in bounds
    EXPECT_STREQ(g.s.c_str(), "very lo");
    EXPECT_STREQ(g.guard, "#######");
}

// Source and target overlap here, so clearing the buffer before copying would lose the text. A
// null pointer gives an empty string.
TEST(FixedString, SettingAStringFromItselfKeepsTheText)
{
    STRING<16> s("Data\\Meshes");
    STRING_BASE* base = &s;
    const STRING<16>& same = s;
    s = same;
    EXPECT_STREQ(s.c_str(), "Data\\Meshes");
    base->set(base->c_str());
    EXPECT_STREQ(s.c_str(), "Data\\Meshes");
    s.set(s.c_str() + 5);  // its own tail
    EXPECT_STREQ(s.c_str(), "Meshes");
    s.set(nullptr);
    EXPECT_STREQ(s.c_str(), "");
}

