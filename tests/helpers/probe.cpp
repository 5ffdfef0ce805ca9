// A small program the process tests start:
//   kt_probe lock <name> <out>     takes the instance lock, writes "taken" or "busy"
//   kt_probe args <out> <args...>  writes the working directory and each argument on a line
//   kt_probe sleep <ms>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/system_process.h"

int main(int argc, char** argv)
{
    if (argc >= 4 && std::strcmp(argv[1], "lock") == 0) {
        bool taken = platform::create_instance_mutex(argv[2]);
        FILE* f = std::fopen(argv[3], "w");
        if (!f) return 2;
        std::fputs(taken ? "taken" : "busy", f);
        std::fclose(f);
        return 0;
    }
    if (argc >= 3 && std::strcmp(argv[1], "args") == 0) {
        FILE* f = std::fopen(argv[2], "w");
        if (!f) return 2;
        char cwd[4096];
        std::fprintf(f, "%s\n", getcwd(cwd, sizeof cwd) ? cwd : "?");
        for (int i = 3; i < argc; ++i) std::fprintf(f, "%s\n", argv[i]);
        std::fclose(f);
        return 0;
    }
    if (argc >= 3 && std::strcmp(argv[1], "sleep") == 0) {
        usleep(static_cast<useconds_t>(std::atoi(argv[2])) * 1000);
        return 0;
    }
    return 1;
}
