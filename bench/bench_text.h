#pragma once
// The descriptor text the benchmarks write for their scenes: a file written
// whole (the benchmark ends when it cannot be), and a placement matrix.
#include <cstdio>
#include <cstdlib>
#include <string>

namespace bench_text {

inline void write(const std::string& path, const std::string& text)
{
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f || std::fputs(text.c_str(), f) < 0) std::exit(1);
    std::fclose(f);
}

// The four "Matrix=" lines of a translation to (x, y, z).
inline std::string matrix(float x, float y, float z)
{
    char m[160];
    std::snprintf(m, sizeof m, "Matrix= 1 0 0 0\nMatrix= 0 1 0 0\nMatrix= 0 0 1 0\nMatrix= %g %g %g 1\n", x, y, z);
    return m;
}

}  // namespace bench_text
