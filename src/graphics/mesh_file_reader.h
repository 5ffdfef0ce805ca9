#pragma once
// The checked reading shared by the mesh-family files (".MSH", ".TWM", ".Shw").
// These files carry no header or checksum, so every count is weighed against the
// bytes really left in the file before anything is allocated or read: a damaged
// file costs one log line, never a read past a buffer or a huge allocation.
// Fields are little-endian; blocks of floats and 16-bit values are read raw,
// which needs a little-endian machine.
#include <bit>

#include "foundation/file_bin.h"
#include "platform/win_types.h"

static_assert(std::endian::native == std::endian::little, "mesh files are read as raw little-endian blocks");

class MESH_FILE_READER {
public:
    // What the objects made from one file may take in memory, counted by the
    // readers through charge(): a count backed by few bytes of the file (a
    // keyframe or level record) can still make a large object, so the total is
    // bounded as well as each count.
    static constexpr long long MAX_MEMORY = 256LL << 20;

    // `kind` starts the log line ("MSH", "TWM", "Shw").
    explicit MESH_FILE_READER(const char* kind, long long memory_limit = MAX_MEMORY)
        : kind_(kind), memory_limit_(memory_limit), memory_left_(memory_limit)
    {
    }

    // False, with the log line, when the file cannot be opened.
    BOOL open(const char* path);
    // False (no log line) when the file is not there at all; callers that treat
    // a missing file as normal (the caches) ask first.
    static BOOL exists(const char* path);

    // Each read fails (FALSE, log line naming the file and `what`) when the bytes
    // are not all there; the destination is then left as it was.
    BOOL read_block(void* dst, long long bytes, const char* what);
    BOOL read_dword(DWORD* v, const char* what);
    BOOL read_float(float* v, const char* what);
    // A zero-terminated string cut to length - 1 characters.
    BOOL read_string(char* buf, int length, const char* what);
    // A count whose `unit_bytes` each must still be in the file and which is at
    // most `max_count`.
    BOOL read_count(DWORD* n, long long unit_bytes, long long max_count, const char* what);
    // Counts `count` objects of `unit_bytes` each against the memory limit of
    // the file; FALSE, with the log line, once the file would pass it.
    BOOL charge(long long count, long long unit_bytes, const char* what);

    long long get_remaining() const { return remaining_; }
    const char* get_path() const { return path_; }

    // Logs "<kind> <path>: <fault>" and answers FALSE, so a reader can
    // `return reader.fail(...)`.
    BOOL fail(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

private:
    FILE_BIN file_;
    const char* kind_;
    char path_[256] = {};
    long long remaining_ = 0;
    long long memory_limit_;
    long long memory_left_;
};
