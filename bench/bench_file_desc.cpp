// Reading a large scene descriptor through FILE_DESC, beside a baseline that
// only splits the same file into words with fscanf("%s"). Both report MB/s.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "foundation/file_desc.h"

namespace {

// A lower bound: the size is tested before each object, so the file runs over by part of an object
// and the end section.
const long TARGET_BYTES = 12L * 1024 * 1024;

// A generated file of objects: section, name, quoted mesh name, numbers, a
// vector, a colour, a boolean and a matrix each.
const std::string& scene_path()
{
    // Filled on the first call and returned as it is afterwards, so both benchmarks read the same
    // file and its generation stays outside their timed loops.
    static std::string path;
    if (!path.empty()) {
        return path;
    }
    path = "/tmp/kt_bench_scene_" + std::to_string(::getpid()) + ".DSC";
    FILE_DESC out;
    if (!out.open_write(path.c_str())) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
    out.write_raw("[*OBJECTS*]");
    for (int i = 0; out.tell() < TARGET_BYTES; ++i) {
        std::string id = "Rock" + std::to_string(i);
        out.write_raw("\n\n//Start of OBJ_SIMPLE:  ");
        out.write_raw(id.c_str());
        out.write_section("OBJ_SIMPLE");
        out.write_string("ID=", TRUE);
        out.write_string(id.c_str(), FALSE);
        out.write_string("Mesh=", TRUE);
        out.write_raw("\t\"Meshes\\Big Rock.MSH\"");
        out.write_string("Scale=", TRUE);
        out.write_float(1.0f + i * 0.001f);
        out.write_string("Count=", TRUE);
        out.write_int(i);
        out.write_string("Pos=", TRUE);
        // The values vary with i, so the numbers differ in length and digits: object 2 gets (1,
        // -12.25, 1002).
        out.write_vector({i * 0.5f, -12.25f, 1000.0f + i});
        out.write_string("Color=", TRUE);
        out.write_color(0x80FF4020);
        out.write_string("Shadow=", TRUE);
        out.write_bool(i % 2);
        D3DXMATRIX m{};
        // Identity, with the object's number as the x translation in the last row.
        for (int r = 0; r < 4; ++r) {
            m.m[r][r] = 1.0f;
        }
        m.m[3][0] = static_cast<float>(i);
        out.write_matrix(m);
    }
    out.write_section("*END*");
    out.close();
    // The handler calls scene_path() again and gets the stored path. It is registered after the
    // static string was constructed, so it runs before that string is destroyed.
    std::atexit([] { std::remove(scene_path().c_str()); });
    return path;
}

// The file must exist, as the result of fopen is used unchecked; both callers pass a path from
// scene_path().
long file_size(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    std::fseek(f, 0, SEEK_END);
    long size = std::ftell(f);
    std::fclose(f);
    return size;
}

// The reads follow the order of the writes in scene_path() exactly. A field added, removed or
// moved there must be changed here too, or the following reads fall out of step.
void BM_FileDescReadScene(benchmark::State& state)
{
    const std::string& path = scene_path();
    long objects = 0;
    for (auto _ : state) {
        FILE_DESC d;
        d.open_read(path.c_str());
        d.find_objects_block();
        char section[FILE_DESC::NAME_LENGTH], word[FILE_DESC::NAME_LENGTH], text[FILE_DESC::NAME_LENGTH];
        while (d.read_section(section)) {
            float scale;
            int count;
            D3DXVECTOR3 pos;
            D3DCOLOR color;
            BOOL shadow;
            D3DXMATRIX m;
            d.read_word(word);
            d.read_word(word);
            // No word is read for the label "Mesh=" first, so this call covers both the label and
            // the quoted name. The name contains a blank, which a word read would split.
            d.read_string(text);
            d.read_word(word);
            d.read_float(&scale);
            d.read_word(word);
            d.read_int(&count);
            d.read_word(word);
            d.read_vector(&pos);
            d.read_word(word);
            d.read_color(&color);
            d.read_word(word);
            d.read_bool(&shadow);
            // Called without a label read, just as write_matrix is called without a label being
            // written.
            d.read_matrix(&m);
            benchmark::DoNotOptimize(m);
            ++objects;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * file_size(path));
    // Objects per pass over the file, which should equal the number written if the reads stayed in
    // step.
    state.counters["objects"] = static_cast<double>(objects) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FileDescReadScene)->Unit(benchmark::kMillisecond);

// Opens and closes the file inside the timed loop, as the other benchmark does, so the two rates
// compare like with like.
void BM_FscanfWordsBaseline(benchmark::State& state)
{
    const std::string& path = scene_path();
    for (auto _ : state) {
        FILE* f = std::fopen(path.c_str(), "r");
        char word[4096];
        long words = 0;
        // The width of 4095 leaves one byte of the buffer for the terminator. At the end of the
        // file fscanf returns EOF, which ends the loop.
        while (std::fscanf(f, "%4095s", word) == 1) {
            ++words;
        }
        std::fclose(f);
        benchmark::DoNotOptimize(words);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * file_size(path));
}
BENCHMARK(BM_FscanfWordsBaseline)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
