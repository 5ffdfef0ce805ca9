/*
 * Checks binary file reading and writing, the splitting of paths into folder and name, and the
 * registry reader. Files are made in temporary folders and compared byte by byte, or read back
 * through the same class. Failing calls are expected to return false and leave the caller's
 * variables as they were.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/file_bin.h"
#include "foundation/log_file.h"
#include "support/test_support.h"

namespace {
// Writes the bytes to a new Data.bin and returns its path; the tag names the temporary folder.
std::string bin_fixture(const char* tag, const std::string& bytes)
{
    std::string path = kt_test::make_temp_folder(tag) + "/Data.bin";
    kt_test::write_file(path, bytes);
    return path;
}
}  // namespace

TEST(FileBin, WritesLittleEndianWordsFloatsAndTerminatedStrings)
{
    std::string dir = kt_test::make_temp_folder("bin_write");
    // The path uses a backslash on purpose: FILE_BIN has to accept it, while the check below reads
    // the same file with a forward slash.
    std::string path = dir + "\\HELI.MSH";
    {
        FILE_BIN f;
        ASSERT_TRUE(f.open_write(path.c_str()));
        f.write_dword(0x04030201);
        f.write_float(1.0f);
        f.write_string("abc");
        f.write("\xFF", 1);
        EXPECT_TRUE(f.close());
        // The first close released the file, so a second one has nothing to close.
        EXPECT_FALSE(f.close());
    }
    // Four bytes each for the word, the float 0x3F800000 and "abc" with its zero, then 0xFF: 13 in
    // all. The length is given because the data holds zeros, and the literal is split so that
    // "abc" is not read as more hex digits of \x3F.
    EXPECT_EQ(kt_test::read_file(dir + "/HELI.MSH"), std::string("\x01\x02\x03\x04\x00\x00\x80\x3F" "abc\0\xFF", 13));
    FILE_BIN f;
    ASSERT_TRUE(f.open_read((dir + "\\heli.msh").c_str()));  // any letter case finds the file
    DWORD word = 0;
    float value = 0;
    char text[16];
    unsigned char tail = 0;
    EXPECT_TRUE(f.read_dword(&word));
    // read_dword fills any four-byte variable with the raw bytes, so it serves for floats too.
    EXPECT_TRUE(f.read_dword(&value));
    EXPECT_TRUE(f.read_string(text, 0));
    EXPECT_TRUE(f.read(&tail, 1));
    EXPECT_EQ(word, 0x04030201u);
    EXPECT_EQ(value, 1.0f);
    EXPECT_STREQ(text, "abc");
    EXPECT_EQ(tail, 0xFF);
    word = 77;
    EXPECT_FALSE(f.read_dword(&word));  // past the end: reported, value kept
    EXPECT_EQ(word, 77u);
}

TEST(FileBin, LongStringsAreCutAndTheirRestDropped)
{
    // max_len counts the terminator, so 4 keeps three characters. For "abcdef" the rest up to and
    // including the zero is still consumed, and the next byte read is 1. A max_len of 0 sets no
    // limit, so the buffer must be large enough.
    struct CASE {
        std::string bytes;
        int max_len;
        const char* text;
        int next;  // the byte read after the string, -1 at the end
    } cases[] = {
        {std::string("abcdef\0\x01", 8), 4, "abc", 1},
        {std::string("abc\0\x01", 5), 4, "abc", 1},
        {std::string("abcdef", 6), 4, "abc", -1},
        {std::string("ab", 2), 0, "ab", -1},
        {std::string(), 0, "", -1},
    };
    for (const CASE& c : cases) {
        FILE_BIN f;
        ASSERT_TRUE(f.open_read(bin_fixture("bin_str", c.bytes).c_str()));
        char text[16];
        // Filled with '#' so that a missing terminator would show in the comparison.
        std::memset(text, '#', sizeof text);
        // Reaching the end of the file counts as the end of the string, so even an empty file
        // gives TRUE and "".
        EXPECT_TRUE(f.read_string(text, c.max_len));
        EXPECT_STREQ(text, c.text);
        unsigned char next = 0;
        EXPECT_EQ(f.read(&next, 1) ? next : -1, c.next) << c.text;
    }
}

TEST(FileBin, WithoutAFileEverythingAnswersFalse)
{
    FILE_BIN f;
    EXPECT_FALSE(f.open_read((kt_test::make_temp_folder("bin_missing") + "\\None.bin").c_str()));
    char text[4] = "ab";
    DWORD word = 5;
    // The failed open leaves no file behind, and each call has to notice that by itself.
    EXPECT_FALSE(f.read(text, 2));
    EXPECT_FALSE(f.read_dword(&word));
    EXPECT_FALSE(f.read_string(text, 4));
    EXPECT_FALSE(f.write_dword(1));
    EXPECT_FALSE(f.write_string("x"));
    EXPECT_STREQ(text, "ab");
    EXPECT_EQ(word, 5u);
}

TEST(FileName, SplitsFolderAndNameAndChangesExtensions)
{
    // The folder keeps its closing backslash. Only a dot in the name starts an extension; without
    // one the new extension is appended, so an empty name becomes ".x".
    struct CASE {
        const char* path;
        const char* ext;
        const char* folder;
        const char* name;
        const char* full;
    } cases[] = {
        {"Data\\Tex\\Sky.bmp", "DXT1", "Data\\Tex\\", "Sky.DXT1", "Data\\Tex\\Sky.DXT1"},
        {"Sky.bmp", "DXT5", "", "Sky.DXT5", "Sky.DXT5"},
        {"Data\\Meshes\\Heli", "Shw", "Data\\Meshes\\", "Heli.Shw", "Data\\Meshes\\Heli.Shw"},
        {"Data.v2\\Rock", "DXT1", "Data.v2\\", "Rock.DXT1", "Data.v2\\Rock.DXT1"},  // a dotted folder stays
        {"Data\\", "x", "Data\\", ".x", "Data\\.x"},
    };
    for (const CASE& c : cases) {
        FILENAME f(c.path);
        EXPECT_STREQ(f.get_folder(), c.folder) << c.path;
        f.set_extension(c.ext);
        EXPECT_STREQ(f.get_name(), c.name) << c.path;
        EXPECT_STREQ(f.get_full_path(), c.full) << c.path;
        EXPECT_STREQ(f.get_folder(), c.folder) << c.path;
    }
    FILENAME empty(nullptr);
    EXPECT_STREQ(empty.get_full_path(), "");
    EXPECT_STREQ(empty.get_name(), "");
    std::string longer(400, 'n');
    FILENAME cut(longer.c_str());
    cut.set_extension("DXT1");
    // The 400 characters are cut to 255 on construction, which leaves no room for ".DXT1", so the
    // name stays as it was.
    EXPECT_EQ(std::strlen(cut.get_name()), 255u);
}

TEST(FileName, AnExtensionThatWouldPushThePathPast255CharactersIsRefusedNotCut)
{
    const std::string log = kt_test::make_temp_folder("filename_long") + "/LogFile.TxT";
    LOGFILE::redirect_for_tests(log.c_str());
    const std::string folder = std::string(246, 'f') + "\\";  // 247 characters
    const struct {
        const char* name;
        const char* ext;
        bool made;
    } cases[] = {
        {"Roc.bmp", "DXT1", true},    // 255 characters
        {"Rock.bmp", "DXT1", false},  // 256
        {"Rock.bmp", "Shw", true},    // the same length
        {"Rock", "DXT1", false},      // the dot and the extension appended
    };
    for (const auto& c : cases) {
        // The log is emptied each round so that it can be compared whole with this case's one
        // message or with nothing.
        kt_test::write_file(log, "");
        FILENAME f((folder + c.name).c_str());
        EXPECT_EQ(f.set_extension(c.ext) != FALSE, c.made) << c.name << " " << c.ext;
        // "Rock" has no dot: find gives npos and substr then keeps the entire name.
        const std::string name = std::string(c.name).substr(0, std::string(c.name).find('.')) + "." + c.ext;
        // A refusal empties the full path but keeps the old name.
        EXPECT_EQ(f.get_full_path(), c.made ? folder + name : std::string()) << c.name;
        EXPECT_EQ(f.get_name(), c.made ? name : std::string(c.name)) << c.name;
        EXPECT_EQ(kt_test::read_file(log), c.made ? std::string()
                                                  : "FILENAME: " + folder.substr(0, 60) + "... with the extension ." +
                                                        c.ext + " is longer than 255 characters; that name is not made\n")
            << c.name;
    }
}

TEST(RegistryInfo, ThereIsNoRegistryToRead)
{
    REGISTRY_INFO registry("SOFTWARE\\Korvantide");
    // The first byte is 7 so that a write by the failing read would be noticed.
    BYTE value[512] = {7};
    EXPECT_FALSE(registry.read_value("DataRoot", value));
    EXPECT_EQ(value[0], 7);
    EXPECT_STREQ(registry.get_key(), "SOFTWARE\\Korvantide");
}
