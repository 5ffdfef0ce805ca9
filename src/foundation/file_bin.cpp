/*
 * Reads and writes raw bytes, little-endian words and zero-terminated strings through one stdio
 * handle, and cuts and edits paths held in fixed arrays. The word and float calls go through read
 * and write, which check the handle, while read_string takes characters from the handle directly.
 * FILENAME holds the full path, the folder and the name as separate copies: set fills all three,
 * and set_extension changes only the full path and the name.
 */
#include "foundation/file_bin.h"

#include <cstring>

#include "foundation/log_file.h"
#include "platform/file_system.h"

namespace {
// Words on disk are little-endian whatever the machine.
void to_little_endian(DWORD v, unsigned char out[4])
{
    out[0] = static_cast<unsigned char>(v);
    out[1] = static_cast<unsigned char>(v >> 8);
    out[2] = static_cast<unsigned char>(v >> 16);
    out[3] = static_cast<unsigned char>(v >> 24);
}

// Copies at most LENGTH - 1 characters of `src` (null as empty).
void copy_cut(char* dst, const char* src, int length)
{
    int n = 0;
    if (src) {
        while (n < length - 1 && src[n]) {
            dst[n] = src[n];
            ++n;
        }
    }
    dst[n] = 0;
}

// Replaces the text after the last '.' of `text` by `ext`, or appends '.' and `ext`.
void replace_extension(char* text, int length, const char* ext)
{
    char* dot = std::strrchr(text, '.');
    int keep = dot ? static_cast<int>(dot - text) : static_cast<int>(std::strlen(text));
    if (keep >= length - 1) {
        return;  // no room for even the dot
    }
    // With "a.txt" in 256 bytes, keep is 1: the dot is written at 1 and the new extension from 2,
    // with 254 bytes left for it and its terminator.
    text[keep] = '.';
    copy_cut(text + keep + 1, ext, length - keep - 1);
}
}  // namespace

FILE_BIN::~FILE_BIN()
{
    close();
}

BOOL FILE_BIN::open(const char* path, const char* mode)
{
    // Without this a reused object would leak its old handle. If the new open fails, the object is
    // left closed.
    close();
    file_ = platform::fs_open(path, mode);
    return file_ != nullptr;
}

BOOL FILE_BIN::close()
{
    if (!file_) {
        return FALSE;
    }
    std::fclose(file_);
    file_ = nullptr;
    return TRUE;
}

BOOL FILE_BIN::read(void* buf, int size)
{
    if (!file_ || !buf || size < 0) {
        return FALSE;
    }
    // A size of 0 counts as success on an open file.
    return std::fread(buf, 1, static_cast<size_t>(size), file_) == static_cast<size_t>(size);
}

BOOL FILE_BIN::read_dword(void* dst)
{
    unsigned char b[4];
    if (!dst || !read(b, 4)) {
        return FALSE;
    }
    // Bytes 78 56 34 12 give 0x12345678 on any machine.
    DWORD v = static_cast<DWORD>(b[0]) | static_cast<DWORD>(b[1]) << 8 | static_cast<DWORD>(b[2]) << 16 |
              static_cast<DWORD>(b[3]) << 24;
    std::memcpy(dst, &v, 4);
    return TRUE;
}

BOOL FILE_BIN::read_string(char* buf, int max_len)
{
    if (!file_ || !buf) {
        return FALSE;
    }
    long limit = max_len > 0 ? max_len : 9999999;
    long stored = 0;
    for (;;) {
        int c = std::getc(file_);
        if (c == EOF) {
            buf[stored] = 0;
            return TRUE;
        }
        // The character in c is already consumed. With max_len 4 and "abcdef", "abc" is kept, c is
        // 'd', and the loop eats up to the zero so that the next read starts at the next string.
        // If c is itself the zero, the loop does not run.
        if (stored == limit - 1) {
            // Full: terminate and drop the rest of this string.
            buf[stored] = 0;
            while (c != EOF && c != 0) {
                c = std::getc(file_);
            }
            return TRUE;
        }
        buf[stored++] = static_cast<char>(c);
        if (c == 0) {
            return TRUE;
        }
    }
}

BOOL FILE_BIN::write(const void* buf, int size)
{
    if (!file_ || !buf || size < 0) {
        return FALSE;
    }
    std::fwrite(buf, 1, static_cast<size_t>(size), file_);
    return TRUE;
}

BOOL FILE_BIN::write_dword(DWORD v)
{
    unsigned char b[4];
    to_little_endian(v, b);
    return write(b, 4);
}

BOOL FILE_BIN::write_float(float v)
{
    DWORD bits;
    std::memcpy(&bits, &v, 4);
    return write_dword(bits);
}

BOOL FILE_BIN::write_string(const char* s)
{
    if (!s) {
        s = "";
    }
    // The terminator is written too, as read_string needs it to find the end; a null string
    // becomes a single zero byte.
    return write(s, static_cast<int>(std::strlen(s)) + 1);
}

void FILENAME::set(const char* path)
{
    copy_cut(full_, path, LENGTH);
    const char* slash = std::strrchr(full_, '\\');
    if (!slash) {
        folder_[0] = 0;
        copy_cut(name_, full_, LENGTH);
        return;
    }
    // Counts the backslash. full_ holds at most 255 characters, so the folder and its terminator
    // fit.
    int folder_length = static_cast<int>(slash - full_) + 1;
    std::memcpy(folder_, full_, static_cast<size_t>(folder_length));
    folder_[folder_length] = 0;
    copy_cut(name_, slash + 1, LENGTH);
}

BOOL FILENAME::set_extension(const char* ext)
{
    // Only the name part of the full path: a dot in a folder name is no extension.
    char* slash = std::strrchr(full_, '\\');
    char* name_in_full = slash ? slash + 1 : full_;
    const char* dot = std::strrchr(name_in_full, '.');
    const size_t keep = dot ? static_cast<size_t>(dot - full_) : std::strlen(full_);
    // The dot and the extension must fit in 255 characters: a dot at 251 with "dat" makes exactly
    // 255 and passes, one at 252 does not. Checking first means replace_extension never cuts the
    // result.
    if (keep + 1 + std::strlen(ext ? ext : "") > static_cast<size_t>(LENGTH - 1)) {
        log_printf("FILENAME: %.60s... with the extension .%s is longer than %d characters; that name is not made",
                   full_, ext ? ext : "", LENGTH - 1);
        full_[0] = 0;
        return FALSE;
    }
    replace_extension(name_, LENGTH, ext);
    replace_extension(name_in_full, LENGTH - static_cast<int>(name_in_full - full_), ext);
    return TRUE;
}

BOOL REGISTRY_INFO::read_value(const char* value_name, BYTE* out)
{
    return FALSE;
}
