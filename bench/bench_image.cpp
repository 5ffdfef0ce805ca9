// What the compressed texture cache saves: a 1024 x 1024 image decoded, filtered
// into its mip chain and DXT1-compressed, against filling the same levels from
// bytes already compressed (what reading a cache file does after the disk).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include <unistd.h>

#include "platform/file_system.h"
#include "platform/image_codec.h"

#include "terrain_image.h"

namespace {

// Times the way from a BMP in memory to DXT1 levels, the same way without the compression, a plain
// copy of finished levels, and the decoding of one level back to pixels. The inputs are prepared
// before each timed loop, while the outputs are created inside it, so their allocation counts in
// the results.
constexpr int kSide = 1024;


// The image as a 24-bit BMP file in memory.
const std::string& bmp_file()
{
    // The initialiser runs once, on the first call. The image takes a detour through a temporary
    // file because the writer is given a path; mkstemp fills in the X's, so path must be a
    // writable array.
    static const std::string file = [] {
        char path[] = "/tmp/bench_imageXXXXXX";
        int fd = mkstemp(path);
        close(fd);
        platform::write_bmp_image(path, terrain_like(kSide));
        std::string bytes;
        platform::fs_read_whole_file(path, &bytes);
        platform::fs_remove(path);
        return bytes;
    }();
    return file;
}

void BM_DecodeMipsCompressDxt1(benchmark::State& state)
{
    const std::string& file = bmp_file();
    for (auto _ : state) {
        platform::IMAGE image;
        platform::decode_image_memory(file.data(), file.size(), "bench.bmp", &image);
        platform::TEXTURE_IMAGE texture;
        platform::make_texture_image(image, 0, 0, platform::FMT_DXT1, 0, "bench.bmp", &texture);
        benchmark::DoNotOptimize(texture.levels.data());
    }
}
BENCHMARK(BM_DecodeMipsCompressDxt1)->Unit(benchmark::kMillisecond);

// The gap between this and BM_DecodeMipsCompressDxt1 is roughly the cost of the compression.
void BM_DecodeAndMipsOnly(benchmark::State& state)
{
    const std::string& file = bmp_file();
    for (auto _ : state) {
        platform::IMAGE image;
        platform::decode_image_memory(file.data(), file.size(), "bench.bmp", &image);
        std::vector<platform::IMAGE> chain = platform::build_mip_chain(image, 0);
        benchmark::DoNotOptimize(chain.data());
    }
}
BENCHMARK(BM_DecodeAndMipsOnly)->Unit(benchmark::kMillisecond);

void BM_FillLevelsFromCompressedBytes(benchmark::State& state)
{
    platform::TEXTURE_IMAGE source;
    platform::make_texture_image(terrain_like(kSide), 0, 0, platform::FMT_DXT1, 0, "bench", &source);
    std::string cache;
    // The levels lie end to end without headers; source.levels keeps the sizes needed to split
    // them again. Level 0 takes 256 x 256 blocks of 8 bytes, so level 1 starts at 524,288.
    for (const auto& level : source.levels) {
        cache.append(reinterpret_cast<const char*>(level.data()), level.size());
    }
    for (auto _ : state) {
        std::vector<std::vector<uint8_t>> levels(source.levels.size());
        size_t at = 0;
        for (size_t i = 0; i < levels.size(); ++i) {
            // resize zeroes the bytes before the copy overwrites them, and that is timed too.
            levels[i].resize(source.levels[i].size());
            std::memcpy(levels[i].data(), cache.data() + at, levels[i].size());
            at += levels[i].size();
        }
        benchmark::DoNotOptimize(levels.data());
    }
}
BENCHMARK(BM_FillLevelsFromCompressedBytes)->Unit(benchmark::kMillisecond);

void BM_DecodeDxt1LevelToPixels(benchmark::State& state)
{
    platform::TEXTURE_IMAGE source;
    platform::make_texture_image(terrain_like(kSide), 0, 0, platform::FMT_DXT1, 1, "bench", &source);
    for (auto _ : state) {
        platform::IMAGE out;
        // The dimensions are passed in separately and must match the level: kSide fits level 0
        // only.
        platform::decode_level(source.levels[0].data(), source.levels[0].size(), kSide, kSide,
                               platform::FMT_DXT1, &out);
        benchmark::DoNotOptimize(out.pixels.data());
    }
}
BENCHMARK(BM_DecodeDxt1LevelToPixels)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
