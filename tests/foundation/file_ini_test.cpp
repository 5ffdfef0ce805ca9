/*
 * Checks a settings store that looks up keys by section in an INI file and writes single values
 * back into it. A test makes a small file, opens it by path and asks for values with a default.
 * After writes it compares the complete file, since comments, spacing and line endings that were
 * not addressed have to survive. The typed getters do not agree on what an empty value means, and
 * the tests pin down each case.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "foundation/file_ini.h"
#include "foundation/log_file.h"
#include "platform/file_system.h"
#include "support/test_support.h"

namespace {

// An INI file with the given bytes; the path uses the game's backslash.
struct INI_FIXTURE {
    // Empty bytes create no file at all, so a test can start from a missing one. FILE_INI gets the
    // path with a backslash, while the helpers reach the same file with a forward slash.
    INI_FIXTURE(const char* tag, const std::string& bytes)
    {
        folder = kt_test::make_temp_folder(tag);
        path = folder + "\\Game.ini";
        if (!bytes.empty()) {
            kt_test::write_file(folder + "/Game.ini", bytes);
        }
    }
    std::string bytes() const { return kt_test::read_file(folder + "/Game.ini"); }
    std::string folder;
    std::string path;
};

}  // namespace

// A bare name is joined to the working directory with a backslash, and a name that already has a
// folder stays as given. In the root directory no second separator is added. The working directory
// is changed for the test, so the guard objects must outlive the checks made under it.
TEST(FileIni, ANameWithoutFolderLiesInTheWorkingDirectory)
{
    std::string dir = kt_test::make_temp_folder("ini_cwd");
    kt_test::SCOPED_CWD cwd(dir);
    EXPECT_EQ(std::string(FILE_INI("Game.ini").get_path()), dir + "\\Game.ini");
    EXPECT_STREQ(FILE_INI("Data\\Levels\\LevelLoader.txt").get_path(), "Data\\Levels\\LevelLoader.txt");
    kt_test::SCOPED_CWD root("/");
    EXPECT_STREQ(FILE_INI("Game.ini").get_path(), "/Game.ini");
}

// The path may have 255 characters: a folder of 246 plus 9 just fits, 247 plus 9 is 256 and does
// not. An overlong path must switch the settings off completely, because a shortened one would
// name a different file.
TEST(FileIni, APathTooLongForItsBufferIsNeitherReadNorWrittenNorCut)
{
    const std::string log = kt_test::make_temp_folder("ini_long_log") + "/LogFile.TxT";
    LOGFILE::redirect_for_tests(log.c_str());
    // "<folder>\Game.ini" has the folder's length plus 9 characters.
    const struct {
        size_t folder_length;
        bool fits;
    } cases[] = {{200, true}, {246, true}, {247, false}, {248, false}, {300, false}};
    for (const auto& c : cases) {
        const std::string dir = kt_test::make_temp_folder_of_length("ini_long", c.folder_length);
        ASSERT_EQ(dir.size(), c.folder_length);
        const std::string parent = dir.substr(0, dir.rfind('/'));
        kt_test::write_file(dir + "/Game.ini", "[Grafics]\nXRes=640\n");
        // The entries of the parent folder are noted before any access, so a file created there
        // under a shortened path would show up in the later comparison.
        const std::set<std::string> beside = kt_test::folder_entries(parent);
        // The log is emptied for each case before the FILE_INI exists, so the text compared below
        // belongs to this case alone.
        kt_test::write_file(log, "");
        kt_test::SCOPED_CWD cwd(dir);
        FILE_INI ini("Game.ini");
        EXPECT_EQ(ini.has_path(), c.fits) << c.folder_length;
        EXPECT_EQ(ini.get_int("Grafics", "XRes", 800), c.fits ? 640 : 800) << c.folder_length;
        EXPECT_EQ(ini.get_bool("Grafics", "Shadows", TRUE), TRUE) << c.folder_length;
        ini.write_int("Grafics", "YRes", 480);
        EXPECT_EQ(kt_test::read_file(dir + "/Game.ini"),
                  c.fits ? "[Grafics]\nXRes=640\nYRes=480\n" : "[Grafics]\nXRes=640\n")
            << c.folder_length;
        EXPECT_EQ(kt_test::folder_entries(dir), std::set<std::string>{"Game.ini"}) << c.folder_length;
        EXPECT_EQ(kt_test::folder_entries(parent), beside) << c.folder_length;
        const std::string text = kt_test::read_file(log);
        if (c.fits) {
            EXPECT_EQ(text, "") << c.folder_length;
        } else {
            // The whole log is compared, so the message may appear only once although two reads
            // and a write were tried. It quotes the first 60 characters of the folder.
            EXPECT_EQ(text, "FILE_INI: the path " + dir.substr(0, 60) + "... of Game.ini is longer than 255 "
                            "characters; its settings are neither read nor written\n")
                << c.folder_length;
        }
    }
}

// Names match without regard to case, and white space around sections, keys and values is dropped.
// One matching pair of quotes is removed, but the blanks inside it stay; a lone opening quote is
// kept as text. A key with nothing after the equals sign is present and empty, while a line
// without one does not count as a key.
TEST(FileIni, ReadsSectionsAndKeysIgnoringCaseWithTrimmedUnquotedValues)
{
    INI_FIXTURE f("ini_read",
                  "; settings\r\n[StartUp]\r\nFirstStart=No\r\n\r\n[ grafics ]\r\n  XRES  =  1024  \r\n"
                  "Name=\"  quoted  \"\r\nSingle='x'\r\nHalf=\"open\r\nEmpty=\r\nBlank=   \r\nNoEquals\r\n"
                  "[Grafics]\r\nXRes=640\r\n");
    FILE_INI ini(f.path.c_str());
    struct CASE {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"startup", "firststart", "No"},
        {"GRAFICS", "xres", "1024"},          // the first section of a name counts
        {"Grafics", "Name", "  quoted  "},
        {"Grafics", "Single", "x"},
        {"Grafics", "Half", "\"open"},
        {"Grafics", "Empty", ""},
        {"Grafics", "Blank", ""},
        {"Grafics", "NoEquals", "def"},
        {"Grafics", "FirstStart", "def"},     // keys belong to their section
        {"Missing", "XRes", "def"},
    };
    for (const CASE& c : cases) {
        EXPECT_STREQ(ini.get_string(c.section, c.key, "def"), c.expected) << c.section << "/" << c.key;
    }
    EXPECT_EQ(ini.get_int("Grafics", "XRes", 7), 1024);
    // For get_int an empty value gives the default, whereas text that is no number gives 0.
    // get_float treats the empty value differently and returns 0 for it.
    EXPECT_EQ(ini.get_int("Grafics", "Empty", 7), 7);
    EXPECT_EQ(ini.get_int("Grafics", "Single", 7), 0);
    EXPECT_EQ(ini.get_int("Grafics", "Missing", 7), 7);
}

// Only yes counts as true, so 1 and true read as FALSE even with a default of TRUE. The default is
// used when the key is missing or its value is "NF" in either case of letters. Floats take the
// leading number, so "3.25abc" gives 3.25, and text without one, including inf, gives 0.
TEST(FileIni, BooleansAndFloatsUseTheMissingMarker)
{
    INI_FIXTURE f("ini_bool", "[S]\nyes=yes\none=1\ntrue=true\nempty=\nnf=nf\npi=3.25abc\nword=abc\nexp=-1e2\n"
                              "inf=inf\n");
    FILE_INI ini(f.path.c_str());
    EXPECT_TRUE(ini.get_bool("S", "yes", FALSE));
    EXPECT_FALSE(ini.get_bool("S", "one", TRUE));
    EXPECT_FALSE(ini.get_bool("S", "true", TRUE));
    EXPECT_FALSE(ini.get_bool("S", "empty", TRUE));  // present but empty is not missing
    EXPECT_TRUE(ini.get_bool("S", "missing", TRUE));
    EXPECT_TRUE(ini.get_bool("S", "nf", TRUE));      // "NF" reads as missing
    EXPECT_FLOAT_EQ(ini.get_float("S", "pi", 9), 3.25f);
    EXPECT_FLOAT_EQ(ini.get_float("S", "word", 9), 0.0f);
    EXPECT_FLOAT_EQ(ini.get_float("S", "exp", 9), -100.0f);
    EXPECT_FLOAT_EQ(ini.get_float("S", "inf", 9), 0.0f);
    EXPECT_FLOAT_EQ(ini.get_float("S", "missing", 9), 9.0f);
    EXPECT_FLOAT_EQ(ini.get_float("S", "empty", 9), 0.0f);
}

// get_string returns a pointer to a buffer that the next call fills again. The first result must
// therefore be used or copied before the second call; afterwards both pointers show "ab". A
// default passes through the same trimming as a stored value.
TEST(FileIni, LongValuesAreCutTo99AndResultsAreReused)
{
    INI_FIXTURE f("ini_long", "[S]\nlong=" + std::string(300, 'v') + "\nshort=ab\n");
    FILE_INI ini(f.path.c_str());
    const char* first = ini.get_string("S", "long", "");
    EXPECT_EQ(std::string(first), std::string(99, 'v'));
    const char* second = ini.get_string("S", "short", "");
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first, "ab");
    EXPECT_STREQ(ini.get_string("S", "missing", "trail   "), "trail");
}

// Sections are appended in the order of the first writes, and later reads through the same object
// see them. The folder check at the end shows that no helper file is left beside the settings.
TEST(FileIni, AMissingFileGivesDefaultsAndTheFirstWriteMakesIt)
{
    INI_FIXTURE f("ini_new", "");
    FILE_INI ini(f.path.c_str());
    EXPECT_EQ(ini.get_int("StartUp", "FirstStart", 3), 3);
    EXPECT_TRUE(ini.get_bool("StartUp", "FirstStart", TRUE));
    ini.write_bool("StartUp", "FirstStart", FALSE);
    ini.write_float("Settings", "MusicVolume", 100.0f);
    ini.write_int("Grafics", "XRes", -640);
    EXPECT_EQ(f.bytes(), "[StartUp]\nFirstStart=No\n[Settings]\nMusicVolume=100.000000\n[Grafics]\nXRes=-640\n");
    EXPECT_FALSE(ini.get_bool("startup", "FIRSTSTART", TRUE));
    EXPECT_EQ(ini.get_int("Grafics", "XRes", 0), -640);
    EXPECT_EQ(kt_test::folder_entries(f.folder), std::set<std::string>{"Game.ini"});
}

TEST(FileIni, WritesChangeOnlyTheirValueAndKeepEveryOtherByte)
{
    const std::string before =
        "; keep me\r\n[StartUp]\r\nFirstStart = Yes\r\n\r\n[Settings]\r\nLoadInThread=No\r\nExpectFiles=12\r\n\r\n"
        "[Other]\r\nx=1";
    INI_FIXTURE f("ini_keep", before);
    FILE_INI ini(f.path.c_str());
    // The key is found despite its different case, and the file keeps its own spelling. The
    // leading blanks are written as given and are ignored when the number is read back.
    ini.write_string("settings", "expectfiles", "   5");
    // Everything behind the equals sign is replaced, including the blank there, while the blank
    // before it stays: "FirstStart = Yes" becomes "FirstStart =No".
    ini.write_bool("StartUp", "FirstStart", FALSE);
    EXPECT_EQ(f.bytes(),
              "; keep me\r\n[StartUp]\r\nFirstStart =No\r\n\r\n[Settings]\r\nLoadInThread=No\r\nExpectFiles=   5\r\n\r\n"
              "[Other]\r\nx=1");
    EXPECT_EQ(ini.get_int("Settings", "ExpectFiles", 0), 5);

    ini.write_string("StartUp", "NewKey", "v");  // after the section's last key, before its blank line
    ini.write_string("Other", "y", "2");         // the last line had no line ending
    ini.write_string("Sound", "On", "Yes");      // a new section at the end, in the file's line endings
    EXPECT_EQ(f.bytes(),
              "; keep me\r\n[StartUp]\r\nFirstStart =No\r\nNewKey=v\r\n\r\n[Settings]\r\nLoadInThread=No\r\n"
              "ExpectFiles=   5\r\n\r\n[Other]\r\nx=1\r\ny=2\r\n[Sound]\r\nOn=Yes\r\n");
}

TEST(FileIni, BrokenLinesAndUnsafeNamesNeverBreakTheFile)
{
    // The length of 37 keeps the NUL bytes of the junk line, where a plain C string would end.
    const std::string before = std::string("[A\nk1=1\n=nameless\n[]\n\0junk\0\n[B]\nk2=2\n", 37);
    INI_FIXTURE f("ini_broken", before);
    FILE_INI ini(f.path.c_str());
    EXPECT_STREQ(ini.get_string("A", "k1", "d"), "1");  // a header without ']' names the rest of its line
    EXPECT_STREQ(ini.get_string("B", "k2", "d"), "2");
    // A line break or '=' in a key, or a ']' in a section, would change the structure of the file
    // once written. Such writes are dropped and the bytes stay identical.
    ini.write_string("B", "bad\nkey", "x");
    ini.write_string("B", "bad=key", "x");
    ini.write_string("B]", "k", "x");
    EXPECT_EQ(f.bytes(), before);
    ini.write_string("B", "k2", "two\nlines");  // a value ends at its first line break
    EXPECT_STREQ(ini.get_string("B", "k2", "d"), "two");
    // The first 35 bytes reach up to and including "k2=", so only the old value and its line end
    // are replaced.
    EXPECT_EQ(f.bytes(), before.substr(0, 35) + "two\n");
}

// The last line ends in CR without LF. The write completes it to CR LF before adding the key;
// otherwise the new key would not start a line of its own and could not be found again. "Other]ts"
// does not open with a bracket, so it leaves the Settings section in force.
TEST(FileIni, AKeyAddedAfterALastLineEndingInALoneCarriageReturnStandsOnItsOwnLine)
{
    INI_FIXTURE f("ini_lone_cr", "[Settings]\r\nOther]ts\r");
    FILE_INI ini(f.path.c_str());
    ini.write_string("Settings", "ExpectFiles", "   17");
    EXPECT_EQ(ini.get_int("Settings", "ExpectFiles", 0), 17);
    EXPECT_EQ(f.bytes(), "[Settings]\r\nOther]ts\r\nExpectFiles=   17\r\n");
}
