// Loading a 1024 x 1024 bitmap as a DXT1 texture with its full mip chain through
// TEXTURE::load on the fake device: the first load (decode, point rounding, box
// filtered levels, compression, cache written) against a load from the ".DXT1"
// cache file beside the image.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include <stdlib.h>
#include <unistd.h>

#include "graphics/d3d_renderer.h"
#include "graphics/texture.h"
#include "platform/device_fake.h"
#include "platform/file_system.h"
#include "platform/image_codec.h"

#include "terrain_image.h"

namespace {

constexpr int kSide = 1024;


// A renderer on the fake device and a folder with the bitmap, made once.
struct SCENE {
    SCENE()
    {
        char dir[] = "/tmp/bench_textureXXXXXX";
        folder = mkdtemp(dir);
        image = folder + "/field.bmp";
        cache = folder + "/field.DXT1";
        platform::write_bmp_image(image.c_str(), terrain_like(kSide));
        system.set_recording(false);
        D3D_RENDERER::get_instance()->set_graphics_system(&system);
        D3D_RENDERER::get_instance()->create(nullptr, "Game.ini");
    }
    ~SCENE()
    {
        D3D_RENDERER::get_instance()->destroy();
        platform::fs_remove(cache.c_str());
        platform::fs_remove(image.c_str());
        rmdir(folder.c_str());
    }
    platform::FAKE_GRAPHICS system;
    std::string folder, image, cache;
};

SCENE& scene()
{
    static SCENE s;
    return s;
}

void BM_texture_first_load(benchmark::State& state)
{
    SCENE& s = scene();
    for (auto _ : state) {
        state.PauseTiming();
        platform::fs_remove(s.cache.c_str());
        state.ResumeTiming();
        TEXTURE t;
        t.load(s.image.c_str(), 0, 0, platform::FMT_DXT1, TRUE);
        benchmark::DoNotOptimize(t.get_texture());
    }
}
BENCHMARK(BM_texture_first_load)->Unit(benchmark::kMillisecond);

void BM_texture_cached_load(benchmark::State& state)
{
    SCENE& s = scene();
    {
        TEXTURE warm;
        warm.load(s.image.c_str(), 0, 0, platform::FMT_DXT1, TRUE);
    }
    for (auto _ : state) {
        TEXTURE t;
        t.load(s.image.c_str(), 0, 0, platform::FMT_DXT1, TRUE);
        benchmark::DoNotOptimize(t.get_texture());
    }
}
BENCHMARK(BM_texture_cached_load)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
