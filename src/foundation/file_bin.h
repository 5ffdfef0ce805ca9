#pragma once
// Binary files of raw blocks, little-endian 32-bit words, floats and
// zero-terminated strings; file names split into folder and name; and the
// registry read of the data-folder resolver, which this system does not have.
#include <cstdio>

#include "foundation/fixed_string.h"
#include "platform/win_types.h"

class FILE_BIN {
public:
    FILE_BIN() = default;
    FILE_BIN(const FILE_BIN&) = delete;
    FILE_BIN& operator=(const FILE_BIN&) = delete;
    virtual ~FILE_BIN();

    // Closes a file still open, then opens the game path `path`.
    BOOL open(const char* path, const char* mode);
    BOOL open_read(const char* path) { return open(path, "rb"); }
    BOOL open_write(const char* path) { return open(path, "wb"); }  // empties an existing file
    BOOL close();  // false when none was open

    // The reads answer false when no file is open or the bytes are not all there;
    // what was not read stays as it was in the caller's buffer.
    BOOL read(void* buf, int size);
    BOOL read_dword(void* dst);
    // A zero-terminated string; at most max_len - 1 characters are stored and the
    // rest of a longer string is read and dropped. max_len 0 means no limit: pass
    // the buffer's size. At the end of the file the string ends where the data did.
    BOOL read_string(char* buf, int max_len);

    // Write errors are not reported: false only when no file is open.
    BOOL write(const void* buf, int size);
    BOOL write_dword(DWORD v);
    BOOL write_float(float v);
    BOOL write_string(const char* s);

    BOOL is_open() const { return file_ != nullptr; }
    FILE* get_file() const { return file_; }

private:
    FILE* file_ = nullptr;
};

// A path cut into its folder (up to and including the last backslash) and its name.
class FILENAME {
public:
    static constexpr int LENGTH = 256;

    explicit FILENAME(const char* path) { set(path); }

    void set(const char* path);
    // Replaces the text after the last '.' of the name and, separately, of the
    // full path by `ext` (given without the dot); appends '.' and `ext` when there
    // is no dot. A full path that would no longer fit is not cut: false, one log
    // line naming its start, the full path empty and the name as it was.
    BOOL set_extension(const char* ext);

    const char* get_full_path() const { return full_; }
    const char* get_folder() const { return folder_; }
    const char* get_name() const { return name_; }

private:
    char full_[LENGTH];
    char folder_[LENGTH];
    char name_[LENGTH];
};

// Values below a key of the machine-wide registry. This system keeps no
// registry: every read answers false and the caller keeps its own value.
class REGISTRY_INFO {
public:
    explicit REGISTRY_INFO(const char* key) { key_.set(key); }
    virtual ~REGISTRY_INFO() = default;

    // `out` holds 512 bytes when a value is read.
    BOOL read_value(const char* value_name, BYTE* out);

    const char* get_key() const { return key_.c_str(); }

private:
    STRING<512> key_;
};
