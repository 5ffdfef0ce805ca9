// fuzz-seconds: 60
// Any bytes as a settings file: reads of keys that may or may not be there, then
// writes, after which the written values must read back and every other key
// must read as before.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz_input_file.h"
#include "foundation/file_ini.h"
#include "platform/file_system.h"

namespace {
const char* const SECTIONS[] = {"StartUp", "Grafics", "Settings", "a", ""};
const char* const KEYS[] = {"FirstStart", "XRes", "ExpectFiles", "k", "="};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* path = write_fuzz_input("fuzz_ini", data, size);
    if (!path) {
        return 0;
    }

    FILE_INI ini(path);
    std::string before[5][5];
    for (int s = 0; s < 5; ++s) {
        for (int k = 0; k < 5; ++k) {
            before[s][k] = ini.get_string(SECTIONS[s], KEYS[k], "NF");
            ini.get_int(SECTIONS[s], KEYS[k], 1);
            ini.get_bool(SECTIONS[s], KEYS[k], TRUE);
            float x = ini.get_float(SECTIONS[s], KEYS[k], 2.0f);
            if (x != x || x - x != 0) {
                __builtin_trap();
            }
            if (std::strlen(ini.get_string(SECTIONS[s], KEYS[k], "")) > 99) {
                __builtin_trap();
            }
        }
    }
    ini.write_string("Settings", "ExpectFiles", "   17");
    ini.write_int("k", "k", 5);
    if (ini.get_int("Settings", "ExpectFiles", 0) != 17 || ini.get_int("k", "k", 0) != 5) {
        __builtin_trap();
    }
    for (int s = 0; s < 5; ++s) {
        for (int k = 0; k < 5; ++k) {
            bool written = (s == 2 && k == 2);
            if (!written && before[s][k] != ini.get_string(SECTIONS[s], KEYS[k], "NF")) {
                __builtin_trap();
            }
        }
    }
    platform::fs_remove(path);
    return 0;
}
