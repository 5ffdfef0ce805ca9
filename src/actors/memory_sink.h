#pragma once
// Little-endian 32-bit words, floats and zero-terminated strings gathered in
// memory, in the form FILE_BIN writes them: a save or the highscore table is
// built whole here and then written in one piece (platform::fs_write_whole_file).
#include <cstring>
#include <string>

#include "platform/win_types.h"

class MEMORY_SINK {
public:
    void write_dword(DWORD v)
    {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(v >> (8 * i)));
    }
    void write_float(float v)
    {
        DWORD bits;
        std::memcpy(&bits, &v, 4);
        write_dword(bits);
    }
    void write_string(const char* s)
    {
        bytes.append(s ? s : "");
        bytes.push_back(0);
    }

    std::string bytes;
};
