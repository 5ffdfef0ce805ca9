// fuzz-seconds: 60
// Any bytes as a descriptor file: every read operation in turn until the file
// ends, checking that reads stay inside their buffers and always terminate.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz_input_file.h"
#include "foundation/file_desc.h"

namespace {
// A small buffer with guard bytes after it, so a write past its end shows.
struct GUARDED {
    char text[9];
    char guard[7];
    void arm()
    {
        std::memset(text, 0, sizeof text);
        std::memset(guard, 0x5A, sizeof guard);
    }
    void check() const
    {
        for (char g : guard) {
            if (g != 0x5A) {
                __builtin_trap();
            }
        }
        if (!std::memchr(text, 0, sizeof text)) {
            __builtin_trap();
        }
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* path = write_fuzz_input("fuzz_desc", data, size);
    if (!path) {
        return 0;
    }

    FILE_DESC desc;
    if (!desc.open_read(path)) {
        return 0;
    }
    GUARDED g;
    char line[FILE_DESC::LINE_LENGTH];
    int op = 0;
    long furthest = -1;
    int stuck = 0;
    // Reading moves forward apart from the step back after an unfinished string:
    // stop once the position has not passed its furthest point for a while.
    for (int round = 0; round < 200000 && stuck < 64; ++round) {
        g.arm();
        int i = 0;
        float x = 0;
        BOOL b = FALSE;
        BYTE byte = 0;
        D3DXVECTOR3 v{};
        D3DCOLOR c = 0;
        D3DXMATRIX m{};
        switch (op++ % 12) {
        case 0: desc.read_section(g.text, sizeof g.text); break;
        case 1: desc.read_word(g.text, sizeof g.text); break;
        case 2: desc.read_int(&i); break;
        case 3: desc.read_float(&x); break;
        case 4: desc.read_string(g.text, sizeof g.text); break;
        case 5: desc.read_bool(&b); break;
        case 6: desc.read_vector(&v); break;
        case 7: desc.read_color(&c); break;
        case 8: desc.read_matrix(&m); break;
        case 9: desc.read_byte(&byte); break;
        case 10: desc.read_line(line, sizeof line); break;
        case 11: desc.read_next_block(g.text, sizeof g.text); break;
        }
        g.check();
        if (x != x || x - x != 0) {
            __builtin_trap();  // numbers are always finite
        }
        long pos = desc.tell();
        stuck = pos > furthest ? 0 : stuck + 1;
        furthest = pos > furthest ? pos : furthest;
    }
    desc.find_block("OBJECTS", TRUE);
    desc.find_block("x", FALSE);
    desc.close();
    std::remove(path);
    return 0;
}
