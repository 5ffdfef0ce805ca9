/*
 * Reads fields from one file while keeping count of the bytes left in it. The typed reads all go
 * through read_block, the one place that takes bytes from the file and lowers remaining_, so open
 * must come before them. Failures end in fail, which logs and answers FALSE. The memory budget
 * used by charge is separate: reads do not touch it and open does not refill it.
 */
#include "graphics/mesh_file_reader.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "foundation/log_file.h"
#include "platform/file_system.h"

BOOL MESH_FILE_READER::open(const char* path)
{
    std::snprintf(path_, sizeof path_, "%s", path ? path : "");
    // Stays zero when the open fails, so a later read of even one byte is refused.
    remaining_ = 0;
    if (!path || !file_.open_read(path)) {
        return fail("cannot be opened");
    }
    remaining_ = platform::fs_size(path);
    return TRUE;
}

BOOL MESH_FILE_READER::exists(const char* path)
{
    return path && platform::fs_exists(path);
}

BOOL MESH_FILE_READER::read_block(void* dst, long long bytes, const char* what)
{
    if (bytes < 0 || bytes > remaining_) {
        return fail("%s: %lld bytes needed, %lld left (file truncated)", what, bytes, remaining_);
    }
    if (bytes == 0) {
        return TRUE;
    }
    if (!file_.read(dst, static_cast<int>(bytes))) {
        // The file position is unknown after a failed read; with nothing left, later fields are
        // not read from the wrong place.
        remaining_ = 0;
        return fail("%s: read error", what);
    }
    remaining_ -= bytes;
    return TRUE;
}

BOOL MESH_FILE_READER::read_dword(DWORD* v, const char* what)
{
    return read_block(v, 4, what);
}

BOOL MESH_FILE_READER::read_float(float* v, const char* what)
{
    return read_block(v, 4, what);
}

// Characters beyond the buffer are read and dropped, so the next field starts in the right place:
// with length 4, "HELLO" stores "HEL" and still takes 6 bytes.
BOOL MESH_FILE_READER::read_string(char* buf, int length, const char* what)
{
    int stored = 0;
    for (;;) {
        char c = 0;
        if (remaining_ <= 0) {
            buf[stored] = 0;
            return fail("%s: no end of string before the end of the file", what);
        }
        if (!read_block(&c, 1, what)) {
            buf[stored] = 0;
            return FALSE;
        }
        if (c == 0) {
            buf[stored] = 0;
            return TRUE;
        }
        if (stored < length - 1) {
            buf[stored++] = c;
        }
    }
}

BOOL MESH_FILE_READER::read_count(DWORD* n, long long unit_bytes, long long max_count, const char* what)
{
    DWORD v = 0;
    if (!read_dword(&v, what)) {
        return FALSE;
    }
    if (static_cast<long long>(v) > max_count) {
        return fail("%s %lu is more than %lld", what, static_cast<unsigned long>(v), max_count);
    }
    // The count's own 4 bytes are already off remaining_. With 100 bytes left and units of 32, a
    // count of 3 needs 96 and passes, while 4 needs 128 and fails. The product is formed in 64
    // bits so that a large count cannot wrap.
    if (static_cast<long long>(v) * unit_bytes > remaining_) {
        return fail("%s %lu needs %lld bytes, %lld left (file truncated)", what, static_cast<unsigned long>(v),
                    static_cast<long long>(v) * unit_bytes, remaining_);
    }
    *n = v;
    return TRUE;
}

BOOL MESH_FILE_READER::charge(long long count, long long unit_bytes, const char* what)
{
    // Both factors are below 2^32 where readers call it, so the product fits.
    const long long bytes = count * unit_bytes;
    if (count < 0 || unit_bytes < 0 || bytes > memory_left_) {
        return fail("%s: %lld would take %lld bytes, more than the %lld bytes one file may make", what, count,
                    bytes, memory_limit_);
    }
    // Reached only by a charge that fits; a refused one leaves the budget as it was.
    memory_left_ -= bytes;
    return TRUE;
}

BOOL MESH_FILE_READER::fail(const char* fmt, ...)
{
    char fault[256];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(fault, sizeof fault, fmt, args);
    va_end(args);
    log_printf("%s %s: %s", kind_, path_, fault);
    return FALSE;
}
