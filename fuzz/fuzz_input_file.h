#pragma once
// The readers under test take files, so each fuzz input is written to one file
// per process first: memory-backed when the machine has it, since the settings
// writes sync the file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

// The process's own scratch folder for a target's data tree, memory-backed
// when the machine has it: "<tmp>/kt_fuzz_<tag>_<pid>", no slash at its end.
inline std::string fuzz_scratch_folder(const char* tag)
{
    return std::string(::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/kt_fuzz_" + tag + "_" +
           std::to_string(::getpid());
}

inline const char* write_fuzz_input(const char* tag, const uint8_t* data, size_t size)
{
    static std::string path;
    path = std::string(::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/kt_" + tag + "_" +
           std::to_string(::getpid());
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        return nullptr;
    }
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    return path.c_str();
}
