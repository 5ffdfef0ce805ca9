/*
 * Checks a reader and writer of descriptor text made of bracketed sections, starred block headers,
 * labels, words, quoted strings and numbers. The reading tests put literal bytes into a temporary
 * file, open it and read step by step. Those reads move one shared file position, so a read that
 * stops in the wrong place also spoils the checks after it, and the order of calls matters. The
 * writing tests let the descriptor go out of scope first, then compare the file's exact bytes or
 * read the values back. Outputs often start with a marker value, because several readers return
 * TRUE without storing anything.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>

#include "foundation/file_desc.h"
#include "platform/file_system.h"
#include "support/test_support.h"

namespace {

// A descriptor file with the given bytes, in a fresh folder.
std::string fixture(const char* tag, const std::string& bytes)
{
    std::string path = kt_test::make_temp_folder(tag) + "/Test.txt";
    kt_test::write_file(path, bytes);
    return path;
}

// Holds a descriptor already opened on the given bytes. The check in the constructor is an EXPECT
// because gtest's ASSERT macros return from the function, which a constructor does not allow; a
// failed open is therefore recorded and the test runs on.
struct OPENED {
    explicit OPENED(const std::string& bytes, const char* tag = "desc")
    {
        EXPECT_TRUE(desc.open_read(fixture(tag, bytes).c_str()));
    }
    FILE_DESC desc;
};

// Returns the next word as a std::string so that it can be compared directly. A failed read_word
// leaves its buffer alone, so the end of the file shows up as "(none)". The copy stops at the
// first NUL in the buffer.
std::string next_word(FILE_DESC& d)
{
    char w[FILE_DESC::NAME_LENGTH] = "(none)";
    d.read_word(w);
    return w;
}

// Reads one number of a table case and the word after it.
template <typename T, typename CASE>
void expect_number_then_word(const CASE& c, T kept, BOOL (FILE_DESC::*read)(T*))
{
    OPENED f(c.bytes);
    // The marker goes in first, so a case whose number cannot be read must come back with the
    // marker unchanged. The reader still returns TRUE then, so its result alone does not tell that
    // a number was found.
    T v = kept;
    EXPECT_TRUE((f.desc.*read)(&v)) << c.bytes;
    EXPECT_EQ(v, c.value) << c.bytes;
    // The following word shows exactly where the number ended: "12abc" must give 12 and leave
    // "abc".
    EXPECT_EQ(next_word(f.desc), c.rest) << c.bytes;
}

}  // namespace

TEST(FileDesc, ReadsAnObjectInTheWritersOrder)
{
    // The text before the block header and the // line before the section are there to be skipped:
    // find_objects_block runs on to [*OBJECTS*], and read_section runs on to the next bracket.
    OPENED f("// free text before the header\n[*OBJECTS*]\n\n//Start of OBJ_COLLECTION:  Heli\n"
             "[OBJ_COLLECTION]\n\tID=\tHeli\n\tMesh=\t\"Heli Body.MSH\"\n\tScale=\t1.5\n\tCount=\t-3\n"
             "\tShadow=\tyes\n\tPos=\t1.0 -2.5 3e2\n\tColor=\t10 20 30 40\n\tList=\tA B end\n[*END*]\n");
    FILE_DESC& d = f.desc;
    ASSERT_TRUE(d.find_objects_block());
    char section[FILE_DESC::NAME_LENGTH];
    ASSERT_TRUE(d.read_section(section));
    EXPECT_STREQ(section, "OBJ_COLLECTION");
    EXPECT_EQ(next_word(d), "ID=");
    EXPECT_EQ(next_word(d), "Heli");
    char text[FILE_DESC::NAME_LENGTH];
    // No next_word is needed before this call, because read_string passes over the Mesh= label
    // while it looks for the opening quote. The number, bool and color reads below do need their
    // label taken off first.
    ASSERT_TRUE(d.read_string(text));
    EXPECT_STREQ(text, "Heli Body.MSH");
    float scale = 0;
    next_word(d);
    ASSERT_TRUE(d.read_float(&scale));
    EXPECT_FLOAT_EQ(scale, 1.5f);
    int count = 0;
    next_word(d);
    d.read_int(&count);
    EXPECT_EQ(count, -3);
    BOOL shadow = FALSE;
    next_word(d);
    d.read_bool(&shadow);
    EXPECT_TRUE(shadow);
    D3DXVECTOR3 pos{};
    next_word(d);
    d.read_vector(&pos);
    EXPECT_FLOAT_EQ(pos.x, 1.0f);
    EXPECT_FLOAT_EQ(pos.y, -2.5f);
    EXPECT_FLOAT_EQ(pos.z, 300.0f);
    D3DCOLOR color = 0;
    next_word(d);
    d.read_color(&color);
    // The file lists red, green, blue and alpha, while the packed value has alpha on top: 10 20 30
    // 40 becomes 0A, 14, 1E with 28 in front, giving 0x280A141E.
    EXPECT_EQ(color, 0x280A141Eu);
    next_word(d);
    EXPECT_EQ(next_word(d), "A");
    EXPECT_EQ(next_word(d), "B");
    // The list has no stored length. Its reader goes word by word until is_end accepts one, here
    // the word "end".
    EXPECT_TRUE(FILE_DESC::is_end(next_word(d).c_str()));
    EXPECT_FALSE(d.read_section(section));  // [*END*] ends the loop
    EXPECT_STREQ(section, "*END*");
    EXPECT_FALSE(d.read_section(section));  // then the end of the file
}

// The result tells a loop whether to go on, and the name is filled in even when the result is
// FALSE. Only *END*, in either case of letters, stops the loop among the closed headers; another
// starred name such as *OBJECTS* still counts as a section. A header cut off by the end of the
// file gives its name but reports FALSE.
TEST(FileDesc, SectionNamesLeaveOutWhiteSpaceAndEndsStopLoops)
{
    struct CASE {
        const char* bytes;
        const char* name;
        BOOL result;
    } cases[] = {
        {"[ OBJ _COLLECTION ]", "OBJ_COLLECTION", TRUE},
        {"junk\r\n[\tLIGHT\r\n]", "LIGHT", TRUE},
        {"[*end*]", "*end*", FALSE},
        {"[*END*]", "*END*", FALSE},
        {"[*OBJECTS*]", "*OBJECTS*", TRUE},
        {"[UNCLOSED", "UNCLOSED", FALSE},
        {"no header at all", "", FALSE},
    };
    for (const CASE& c : cases) {
        OPENED f(c.bytes);
        char name[FILE_DESC::NAME_LENGTH] = "";
        EXPECT_EQ(f.desc.read_section(name), c.result) << c.bytes;
        EXPECT_STREQ(name, c.name) << c.bytes;
    }
}

// With TRUE the search starts again from the beginning of the file, which is why ACTIONS is found
// after OBJECTS although it stands before it. With FALSE it goes on from the current position.
// After a hit the position is just behind the header, so the next section read is the one that
// follows the block.
TEST(FileDesc, FindsBlocksIgnoringCaseFromAnywhere)
{
    OPENED f("[A]\n1 2\n[[*LIGHTS*]\n[B]\n[* Actions *]\n[C]\n[*OBJECTS*]\n[D]\n");
    FILE_DESC& d = f.desc;
    char section[FILE_DESC::NAME_LENGTH];
    ASSERT_TRUE(d.find_block("objects", TRUE));
    ASSERT_TRUE(d.read_section(section));
    EXPECT_STREQ(section, "D");
    ASSERT_TRUE(d.find_block("ACTIONS", TRUE));  // white space in the header is left out
    ASSERT_TRUE(d.read_section(section));
    EXPECT_STREQ(section, "C");
    ASSERT_TRUE(d.find_block("lights", TRUE));  // "[[*" still holds a header
    EXPECT_FALSE(d.find_block("lights", FALSE));  // no second one after it
    EXPECT_FALSE(d.find_block("MISSING", TRUE));
    char block[FILE_DESC::BLOCK_NAME_LENGTH];
    // read_next_block has no restart flag, so the position is set by hand. [A] has no stars and is
    // passed over, which makes LIGHTS the first block.
    d.seek(0);
    ASSERT_TRUE(d.read_next_block(block));
    EXPECT_STREQ(block, "LIGHTS");
}

TEST(FileDesc, BooleansAreTrueOnlyForYes)
{
    OPENED f("yes YES Yes 1 True No Yess");
    BOOL expected[] = {TRUE, TRUE, TRUE, FALSE, FALSE, FALSE, FALSE};
    for (BOOL e : expected) {
        // Starting from the opposite value makes a read that stores nothing fail the comparison.
        BOOL v = !e;
        EXPECT_TRUE(f.desc.read_bool(&v));
        EXPECT_EQ(v, e);
    }
    // Unlike read_int and read_float, which keep the caller's value at the end of the file,
    // read_bool overwrites it with FALSE. A default put in beforehand does not survive.
    BOOL v = TRUE;
    EXPECT_TRUE(f.desc.read_bool(&v));  // end of the file reads false
    EXPECT_FALSE(v);
}

// The reader takes as many characters as still form a decimal number and leaves the rest. In "1e
// x" the exponent has no digits, so the value is 1 and "e" is the next word; "0x1p3" gives 0 and
// leaves "x1p3", as hexadecimal is not read. Text without a leading number, including inf and nan,
// stays unread. Values too large for a float are held at plus or minus FLT_MAX, and too small ones
// become 0.
TEST(FileDesc, NumbersTakeTheLongestDecimalPrefix)
{
    struct CASE {
        const char* bytes;
        float value;      // 99 when the value is kept
        const char* rest; // the word read next
    } cases[] = {
        {"1.5 x", 1.5f, "x"},
        {"-2e3 x", -2000.0f, "x"},
        {"+.5 x", 0.5f, "x"},
        {"5. x", 5.0f, "x"},
        {"7E+2x", 700.0f, "x"},
        {"1e x", 1.0f, "e"},
        {"0x1p3", 0.0f, "x1p3"},
        {"inf", 99.0f, "inf"},
        {"nan", 99.0f, "nan"},
        {"-infinity", 99.0f, "-infinity"},
        {"- 4", 99.0f, "-"},
        {".", 99.0f, "."},
        {"Matrix= 5", 99.0f, "Matrix="},
        {"1e400 x", FLT_MAX, "x"},
        {"-1e400 x", -FLT_MAX, "x"},
        {"1e-400 x", 0.0f, "x"},
        {"0.0000000000000000000000000000000000000000000000000001e-300 x", 0.0f, "x"},
    };
    for (const CASE& c : cases) {
        expect_number_then_word(c, 99.0f, &FILE_DESC::read_float);
    }
}

// An integer ends at the first character that is not a digit, so "1.5" gives 1 and leaves ".5" to
// be read next. Values out of range are held at the nearest int limit. The lower limit is written
// as a subtraction because 2147483648 by itself does not fit an int.
TEST(FileDesc, IntegersStopAtTheFirstNonDigit)
{
    struct CASE {
        const char* bytes;
        int value;  // 77 when the value is kept
        const char* rest;
    } cases[] = {
        {"12abc", 12, "abc"},
        {"-40 x", -40, "x"},
        {"+8 x", 8, "x"},
        {"1.5", 1, ".5"},
        {"abc", 77, "abc"},
        {"-", 77, "-"},
        {"99999999999 x", 2147483647, "x"},
        {"-99999999999 x", -2147483647 - 1, "x"},
    };
    for (const CASE& c : cases) {
        expect_number_then_word(c, 77, &FILE_DESC::read_int);
    }
}

// A number read never steps over a word. Each of the two failed reads stays in front of its word
// until next_word removes it, and only then do 4 and 5 reach a and b. Code that ignores this keeps
// failing on the same word, and its later fields get the wrong values.
TEST(FileDesc, AWordWhereANumberStandsIsLeftUnreadAndShiftsTheValues)
{
    OPENED f("Scale= oops 4 5");
    int a = -1, b = -1;
    float x = -1;
    f.desc.read_int(&a);          // meets the label
    EXPECT_EQ(a, -1);
    EXPECT_EQ(next_word(f.desc), "Scale=");
    f.desc.read_float(&x);        // meets "oops"
    EXPECT_EQ(x, -1);
    EXPECT_EQ(next_word(f.desc), "oops");
    f.desc.read_int(&a);
    f.desc.read_int(&b);
    EXPECT_EQ(a, 4);
    EXPECT_EQ(b, 5);
}

// At the end of the file the readers differ: read_float, read_word and read_line return FALSE,
// while read_int, read_byte, read_color and read_matrix return TRUE. All of them called here leave
// the checked outputs as they were, so a caller of the second group can notice the end only by a
// marker value or at_end.
TEST(FileDesc, EndOfFileResults)
{
    OPENED f("  \r\n\t ");
    FILE_DESC& d = f.desc;
    int i = 5;
    float x = 6;
    char word[8] = "keep";
    char line[16] = "keep";
    BYTE byte = 9;
    D3DCOLOR color = 0x11223344;
    D3DXMATRIX m{};
    m.m[3][3] = 42;
    EXPECT_TRUE(d.read_int(&i));
    EXPECT_FALSE(d.read_float(&x));
    EXPECT_FALSE(d.read_word(word, sizeof word));
    EXPECT_TRUE(d.read_byte(&byte));
    EXPECT_TRUE(d.read_color(&color));
    EXPECT_TRUE(d.read_matrix(&m));
    EXPECT_EQ(i, 5);
    EXPECT_EQ(x, 6);
    EXPECT_STREQ(word, "keep");
    EXPECT_EQ(byte, 9);
    EXPECT_EQ(color, 0x11223344u);
    EXPECT_EQ(m.m[3][3], 42);
    EXPECT_FALSE(d.read_line(line, sizeof line));
}

// Each row brings its own Matrix= label, which read_matrix consumes itself. The input stops after
// two cells of the second row, so cells [0][0] to [1][1] are set, the later ones keep their -1,
// and the result is still TRUE.
TEST(FileDesc, ATruncatedMatrixKeepsTheCellsItCouldNotRead)
{
    OPENED f("Matrix= 1 2 3 4\nMatrix= 5 6");
    D3DXMATRIX m;
    for (auto& row : m.m) {
        for (float& cell : row) {
            cell = -1;
        }
    }
    EXPECT_TRUE(f.desc.read_matrix(&m));
    EXPECT_EQ(m.m[0][3], 4);
    EXPECT_EQ(m.m[1][1], 6);
    EXPECT_EQ(m.m[1][2], -1);
    EXPECT_EQ(m.m[3][3], -1);
}

// read_string skips everything up to an opening quote, such as Name= and the word "skipped", then
// copies up to the closing quote. A line break inside the quotes is kept, with CR LF arriving as a
// single LF.
TEST(FileDesc, StringsKeepBlanksAndLineBreaksAndReportTheEnd)
{
    const std::string bytes = "Name= \"two words\" skipped \"\" \"line\r\nbreak\" \"open end";
    OPENED f(bytes);
    FILE_DESC& d = f.desc;
    char s[64];
    ASSERT_TRUE(d.read_string(s, sizeof s));
    EXPECT_STREQ(s, "two words");
    ASSERT_TRUE(d.read_string(s, sizeof s));
    EXPECT_STREQ(s, "");
    ASSERT_TRUE(d.read_string(s, sizeof s));
    EXPECT_STREQ(s, "line\nbreak");
    const long size = static_cast<long>(bytes.size());
    // Without a closing quote the text read so far is still delivered, but the result is FALSE and
    // the position goes back by one character.
    EXPECT_FALSE(d.read_string(s, sizeof s));
    EXPECT_STREQ(s, "open end");
    EXPECT_EQ(d.tell(), size - 1);  // one back from the end
    // The search now starts at the final "d" and meets no quote, so the buffer receives the marker
    // text "NF". The position again ends one back, which is why next_word below still finds "d".
    EXPECT_FALSE(d.read_string(s, sizeof s));
    EXPECT_STREQ(s, "NF");
    EXPECT_EQ(next_word(d), "d");  // the step back makes the last character readable again
}

// A line is returned with its LF and without the CR before it. A line longer than the buffer comes
// in pieces, and only the last piece carries the LF, so callers can tell a cut line by its missing
// LF. The last line of a file may lack one too.
TEST(FileDesc, LinesCarryTheirLineFeedAndContinuePastTheBuffer)
{
    std::string longer(1500, 'x');
    OPENED f("first line\r\nsecond\n" + longer + "\nlast");
    FILE_DESC& d = f.desc;
    char line[FILE_DESC::LINE_LENGTH];
    ASSERT_TRUE(d.read_line(line));
    EXPECT_STREQ(line, "first line\n");
    ASSERT_TRUE(d.read_line(line));
    EXPECT_STREQ(line, "second\n");
    ASSERT_TRUE(d.read_line(line));
    // The buffer takes 1023 characters and the terminator. Of the 1500 x, 477 remain for the next
    // call, followed by the LF.
    EXPECT_EQ(std::strlen(line), 1023u);
    ASSERT_TRUE(d.read_line(line));
    EXPECT_EQ(std::string(line), std::string(477, 'x') + "\n");
    ASSERT_TRUE(d.read_line(line));
    EXPECT_STREQ(line, "last");
    EXPECT_FALSE(d.read_line(line));
}

// A buffer of 8 receives 7 characters and the terminator, yet the whole token of 5000 is consumed.
// If the rest were left behind, the next read would start in the middle of it.
TEST(FileDesc, OverlongTokensAreCutToTheBufferAndConsumedWhole)
{
    std::string huge(5000, 'w');
    OPENED f(huge + " [" + huge + "] \"" + huge + "\" " + std::string(3000, '7') + " next");
    FILE_DESC& d = f.desc;
    struct GUARDED {
        char text[8];
        char guard[8];
    } g;
    // Both arrays are filled with '#', and guard lies directly behind text, so a write past the 8
    // bytes of text would change guard.
    std::memset(&g, '#', sizeof g);
    ASSERT_TRUE(d.read_word(g.text, sizeof g.text));
    EXPECT_STREQ(g.text, "wwwwwww");
    ASSERT_TRUE(d.read_section(g.text, sizeof g.text));
    EXPECT_STREQ(g.text, "wwwwwww");
    ASSERT_TRUE(d.read_string(g.text, sizeof g.text));
    EXPECT_STREQ(g.text, "wwwwwww");
    EXPECT_EQ(std::string(g.guard, sizeof g.guard), std::string(8, '#'));
    int n = -1;
    // The digits are not consumed by the failed number read, so read_word gets the complete token
    // afterwards and moves past it to "next".
    d.read_int(&n);  // thousands of digits are no number of this format
    EXPECT_EQ(n, -1);
    ASSERT_TRUE(d.read_word(g.text, sizeof g.text));
    EXPECT_STREQ(g.text, "7777777");
    EXPECT_EQ(next_word(d), "next");
}

TEST(FileDesc, NulBytesAndCarriageReturnsDoNotBreakReading)
{
    // The explicit length is needed because a plain C string would end at the first NUL. The text
    // has 21 bytes, so 22 also takes in the literal's own terminator and the file ends with a NUL
    // behind the 7.
    std::string bytes("ID=\r\n5\r\n[A\0B]\r\nw\0rd 7", 22);
    OPENED f(bytes);
    FILE_DESC& d = f.desc;
    int v = 0;
    EXPECT_EQ(next_word(d), "ID=");
    d.read_int(&v);
    EXPECT_EQ(v, 5);
    char name[16];
    ASSERT_TRUE(d.read_section(name, sizeof name));
    // The compare is over three bytes, because a C string compare would stop after "A" and not see
    // that the NUL and the B were kept.
    EXPECT_EQ(std::string(name, 3), std::string("A\0B", 3));
    // The bytes behind the NUL are consumed with the word as well; otherwise the read_int below
    // would meet "rd" and leave v at 5.
    EXPECT_EQ(next_word(d), "w");  // the NUL ends the C text of the word
    d.read_int(&v);
    EXPECT_EQ(v, 7);
}

// The 40000 numbers make a file of 348890 bytes. The values are compared exactly, which works
// because a quarter added to a number below 40000 has an exact float form.
TEST(FileDesc, SeekAndTellWorkAcrossTheReadBuffer)
{
    std::string bytes;
    for (int i = 0; i < 40000; ++i) {
        bytes += std::to_string(i) + ".25 ";
    }
    OPENED f(bytes);
    FILE_DESC& d = f.desc;
    double sum = 0;
    long pos_of_30000 = 0;
    for (int i = 0; i < 40000; ++i) {
        if (i == 30000) {
            // After a read the position is right behind the number, here on the blank after
            // 29999.25, so one more byte leads to the first digit of 30000.25.
            pos_of_30000 = d.tell() + 1;  // after the blank
        }
        float v = -1;
        ASSERT_TRUE(d.read_float(&v));
        ASSERT_EQ(v, i + 0.25f) << i;
        sum += v;
    }
    float v = 0;
    EXPECT_FALSE(d.read_float(&v));
    // The read before this one failed at the end of the file. Seeking back must make the
    // descriptor readable again.
    d.seek(pos_of_30000);
    d.read_float(&v);
    EXPECT_EQ(v, 30000.25f);
    d.seek(0);
    d.read_float(&v);
    EXPECT_EQ(v, 0.25f);
}

// The file has 8 bytes plus 20000 times 4, so 80008. Reading "Count=" takes 6 of them and leaves
// 80002. The count follows the logical position, not what has been loaded into the buffer, and it
// is 0 for a closed or writing descriptor.
TEST(FileDesc, BytesLeftCountFromTheReadPositionToTheEndOfTheFile)
{
    std::string bytes = "Count= 3";
    for (int i = 0; i < 20000; ++i) bytes += " 1.5";  // past the read buffer
    OPENED f(bytes);
    FILE_DESC& d = f.desc;
    EXPECT_EQ(d.bytes_left(), long(bytes.size()));
    EXPECT_EQ(next_word(d), "Count=");
    EXPECT_EQ(d.bytes_left(), long(bytes.size()) - 6);
    d.seek(long(bytes.size()) - 4);
    EXPECT_EQ(d.bytes_left(), 4);
    float v = 0;
    d.read_float(&v);
    EXPECT_EQ(d.bytes_left(), 0);
    d.close();
    EXPECT_EQ(d.bytes_left(), 0) << "closed";
    const std::string out = kt_test::make_temp_folder("desc_left") + "/Out.txt";
    ASSERT_TRUE(d.open_write(out.c_str()));
    d.write_int(5);
    EXPECT_EQ(d.bytes_left(), 0) << "writing";
}

// Trailing white space counts as the end, so a loop guarded by at_end does not start a read that
// can find nothing. A closed descriptor also reports the end, which stops such a loop.
TEST(FileDesc, AtEndOnlyWhenNothingButWhiteSpaceIsLeft)
{
    OPENED f("Key= word \t\r\n  \n");
    FILE_DESC& d = f.desc;
    EXPECT_FALSE(d.at_end());
    EXPECT_EQ(next_word(d), "Key=");
    EXPECT_FALSE(d.at_end());
    EXPECT_EQ(next_word(d), "word") << "asking reads nothing";
    EXPECT_TRUE(d.at_end());
    d.close();
    EXPECT_TRUE(d.at_end()) << "closed";
}

// Calls on a descriptor that is not open keep their usual failure results: read_word and the
// searches return FALSE, read_int returns TRUE and keeps its value, and tell gives 0. write_int
// returns TRUE too, so its result does not prove that anything was written.
TEST(FileDesc, MissingFileAndClosedFileGiveFailureResults)
{
    std::string dir = kt_test::make_temp_folder("desc_missing");
    FILE_DESC d;
    EXPECT_FALSE(d.open_read((dir + "\\Missing.txt").c_str()));
    char w[16] = "keep";
    int i = 3;
    EXPECT_FALSE(d.read_word(w, sizeof w));
    EXPECT_FALSE(d.read_section(w, sizeof w));
    EXPECT_FALSE(d.find_objects_block());
    EXPECT_TRUE(d.read_int(&i));
    EXPECT_EQ(i, 3);
    EXPECT_EQ(d.tell(), 0);
    EXPECT_TRUE(d.write_int(5));  // nothing happens
    EXPECT_FALSE(d.open_write((dir + "\\NoFolder\\Out.txt").c_str()));
    EXPECT_FALSE(d.open_read(dir.c_str()));  // a folder where the file should be
    EXPECT_FALSE(d.read_word(w, sizeof w));
}

TEST(FileDesc, WritersPutDownExactlyTheirText)
{
    std::string path = kt_test::make_temp_folder("desc_write") + "\\Out.DSC";
    {
        FILE_DESC d;
        ASSERT_TRUE(d.open_write(path.c_str()));
        d.write_section("OBJ_SIMPLE");
        d.write_string("ID=", TRUE);
        d.write_string("Rock", FALSE);
        d.write_float(0.12345f);
        d.write_float_long(-2.5f);
        d.write_int(-7);
        d.write_bool(TRUE);
        d.write_bool(FALSE);
        d.write_byte(200);
        d.write_color(0x80FF1002);
        d.write_raw(" \"quoted\"\n");
    }
    // The plain float is rounded to four decimals, so 0.12345 becomes 0.1235, and the long form
    // has six. The color 0x80FF1002 comes out in file order as 255 16 2 128, and write_raw adds no
    // tab or line end of its own.
    EXPECT_EQ(kt_test::read_file(platform::native_path(path.c_str())),
              "\n\n\n[OBJ_SIMPLE]\n\tID=\tRock\t0.1235\t-2.500000\t-7\tYes\tNo\t200\t255\t16\t2\t128 \"quoted\"\n");
}

TEST(FileDesc, TheIdentityMatrixWritesFourLabelledRows)
{
    std::string path = kt_test::make_temp_folder("desc_matrix") + "/M.txt";
    D3DXMATRIX identity{};
    for (int i = 0; i < 4; ++i) {
        identity.m[i][i] = 1.0f;
    }
    {
        FILE_DESC d;
        ASSERT_TRUE(d.open_write(path.c_str()));
        d.write_matrix(identity);
    }
    const std::string one = "\t1.000000 ", zero = "\t0.000000 ";
    std::string expected;
    for (int r = 0; r < 4; ++r) {
        expected += "\n\tMatrix=\t\t";
        for (int c = 0; c < 4; ++c) {
            expected += r == c ? one : zero;
        }
    }
    EXPECT_EQ(kt_test::read_file(path), expected);
    FILE_DESC d;
    ASSERT_TRUE(d.open_read(path.c_str()));
    D3DXMATRIX back{};
    d.read_matrix(&back);
    // Comparing the raw bytes is possible because 0 and 1 survive six decimals exactly; it would
    // also catch a zero that came back negative.
    EXPECT_EQ(std::memcmp(&back, &identity, sizeof back), 0);
}

TEST(FileDesc, EveryWritersOutputReadsBackToTheSameValues)
{
    std::string path = kt_test::make_temp_folder("desc_round") + "/Round.txt";
    // FLT_MAX in both signs checks that the longest decimal texts are still accepted as numbers,
    // and 1e-5 that a value may vanish in the four-decimal form.
    const float floats[] = {0.0f, -0.5f, 123.456f, -98765.4321f, 1e-5f, 3.0e7f, FLT_MAX, -FLT_MAX};
    const int ints[] = {0, -1, 42, 2147483647, -2147483647 - 1};
    D3DXMATRIX m;
    for (int i = 0; i < 16; ++i) {
        // The cells run from -2.625 to 3 in steps of 0.375. They need at most three decimals, so
        // the text holds them exactly and the memcmp below may demand identical bytes.
        m.m[i / 4][i % 4] = (i - 7) * 0.375f;
    }
    const D3DXVECTOR3 v{-1.25f, 1000.5f, 0.125f};
    const D3DCOLOR colors[] = {0x00000000, 0xFFFFFFFF, 0x80402010};
    const char* names[] = {"Heli", "A_very-long.Name=", "x"};
    {
        FILE_DESC d;
        ASSERT_TRUE(d.open_write(path.c_str()));
        d.write_raw("// written by the round-trip test\n");
        for (const char* name : names) {
            d.write_section(name);
            d.write_string("ID=", TRUE);
            d.write_string(name, FALSE);
            d.write_string("Text=", TRUE);
            // The quotes are written by hand because write_string puts its text down without them,
            // and a text with blanks can be read back whole only between quotes.
            d.write_raw("\t\"");
            d.write_raw("with blanks\tand tabs");
            d.write_raw("\"");
            d.write_string("Floats=", TRUE);
            for (float f : floats) {
                d.write_float(f);
                d.write_float_long(f);
            }
            d.write_string("Ints=", TRUE);
            for (int i : ints) {
                d.write_int(i);
            }
            d.write_string("Flags=", TRUE);
            d.write_bool(TRUE);
            d.write_bool(FALSE);
            d.write_byte(0);
            d.write_byte(255);
            d.write_string("Pos=", TRUE);
            d.write_vector(v);
            d.write_string("Colors=", TRUE);
            for (D3DCOLOR c : colors) {
                d.write_color(c);
            }
            d.write_matrix(m);
        }
        d.write_section("*END*");
    }
    FILE_DESC d;
    ASSERT_TRUE(d.open_read(path.c_str()));
    char section[FILE_DESC::NAME_LENGTH];
    for (const char* name : names) {
        ASSERT_TRUE(d.read_section(section));
        EXPECT_STREQ(section, name);
        EXPECT_EQ(next_word(d), "ID=");
        EXPECT_EQ(next_word(d), name);
        char text[FILE_DESC::NAME_LENGTH];
        ASSERT_TRUE(d.read_string(text));
        EXPECT_STREQ(text, "with blanks\tand tabs");
        EXPECT_EQ(next_word(d), "Floats=");
        for (float f : floats) {
            float four = 0, six = 0;
            ASSERT_TRUE(d.read_float(&four));
            ASSERT_TRUE(d.read_float(&six));
            // The fixed part of the tolerance is half of the last written decimal, 5e-5 for four
            // places and 5e-7 for six. The relative part covers the float's own rounding, which
            // dominates for large values.
            EXPECT_NEAR(four, f, std::fabs(f) * 1e-6 + 5e-5) << f;
            EXPECT_NEAR(six, f, std::fabs(f) * 1e-6 + 5e-7) << f;
        }
        EXPECT_EQ(next_word(d), "Ints=");
        for (int i : ints) {
            int back = 0;
            d.read_int(&back);
            EXPECT_EQ(back, i);
        }
        // Each variable starts with a value other than the expected one, so a reader that stores
        // nothing is noticed.
        BOOL yes = FALSE, no = TRUE;
        BYTE low = 1, high = 0;
        next_word(d);
        d.read_bool(&yes);
        d.read_bool(&no);
        d.read_byte(&low);
        d.read_byte(&high);
        EXPECT_TRUE(yes);
        EXPECT_FALSE(no);
        EXPECT_EQ(low, 0);
        EXPECT_EQ(high, 255);
        D3DXVECTOR3 pos{};
        next_word(d);
        d.read_vector(&pos);
        EXPECT_EQ(pos.x, v.x);
        EXPECT_EQ(pos.y, v.y);
        EXPECT_EQ(pos.z, v.z);
        next_word(d);
        for (D3DCOLOR c : colors) {
            D3DCOLOR back = 0x12345678;
            d.read_color(&back);
            EXPECT_EQ(back, c);
        }
        D3DXMATRIX back{};
        d.read_matrix(&back);
        EXPECT_EQ(std::memcmp(&back, &m, sizeof m), 0);
    }
    EXPECT_FALSE(d.read_section(section));
    EXPECT_STREQ(section, "*END*");
}
