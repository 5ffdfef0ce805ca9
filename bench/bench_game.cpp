// The game's frame: the message pump, the level's update and render and the
// present, as GAME::run drives it in the test mode. On the recording fake
// device (recording off) the time is the game's own CPU time per frame; on
// OpenGL (llvmpipe under Xvfb) at 1024x768 it is frames per second.
//   xvfb-run -s "-screen 0 1280x1024x24" build/bench/bench_game
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "draw_bench.h"
#include "graphics/mesh.h"
#include "graphics/mesh_builder.h"
#include "graphics/obj_collection.h"
#include "graphics/obj_simple.h"
#include "platform/d3dx_math.h"
#include "platform/device_fake.h"
#include "platform/image_codec.h"
#include "shell/game.h"
#include "shell/game_test_mode.h"
#include "world/level.h"

namespace {

constexpr int FRONTLINE_COLLECTIONS = 20;
constexpr int OBJECTS_PER_COLLECTION = 100;

// A fresh working folder with a "Game.ini" past the first start and a box mesh.
std::string make_game_folder()
{
    const std::string folder = std::filesystem::temp_directory_path() / ("kt_bench_game_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder + "/Data/Meshes");
    std::filesystem::create_directories(folder + "/Data/Tex");
    std::ofstream(folder + "/Game.ini") << "[StartUp]\nFirstStart=No\n[Grafics]\nWindowed=Yes\n";
    platform::IMAGE image;
    image.resize(8, 8, 0xFFC08040);
    platform::write_bmp_image((folder + "/Data/Tex/crate.bmp").c_str(), image);
    MESH_BUILDER builder;
    builder.add_box(1, 1, 1);
    MESH_FILE_HEAD head;
    head.set_texture("crate.bmp");
    MESH_FILE_DATA mesh;
    if (builder.to_mesh(&mesh, &head)) mesh.save((folder + "/Data/Meshes/Crate.MSH").c_str());
    return folder;
}

// Rows of boxes ahead of the level camera, in collections of a hundred, as a
// level's frontline holds them.
void add_frontline(int objects)
{
    LEVEL* level = LEVEL::get_instance();
    for (int c = 0; c < objects / OBJECTS_PER_COLLECTION; ++c) {
        OBJ_COLLECTION* row = new OBJ_COLLECTION;
        D3DXMatrixTranslation(row->get_local_matrix(), 0, 0, 50.0f + 2.0f * static_cast<float>(c));
        for (int i = 0; i < OBJECTS_PER_COLLECTION; ++i) {
            OBJ_SIMPLE* box = new OBJ_SIMPLE;
            const std::string id = "Crate" + std::to_string(c * OBJECTS_PER_COLLECTION + i);
            box->setup(id.c_str(), "Crate.MSH", level->get_path_interface());
            D3DXMatrixTranslation(box->get_local_matrix(), 1.2f * static_cast<float>(i - OBJECTS_PER_COLLECTION / 2), 0.5f, 0);
            row->get_children()->push_front(box);
        }
        row->calc_bbox();
        row->reset();
        level->get_frontline()->add(row);
    }
}

// Runs frames until the benchmark has its measure; every frame after the first
// is timed (the first follows the level's load and start).
void run_frames(benchmark::State& state, platform::FAKE_GRAPHICS* fake, int objects)
{
    if (!bench::have_display(state)) return;
    const std::string folder = make_game_folder();
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    D3D_RENDERER::get_instance()->set_graphics_system(fake);
    bench::time_game_frames(state, [objects] { add_frontline(objects); });
    D3D_RENDERER::get_instance()->set_graphics_system(nullptr);
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
}

// The argument: the number of frontline objects.
void BM_game_frame_fake_device(benchmark::State& state)
{
    platform::FAKE_GRAPHICS fake;
    fake.set_recording(false);
    run_frames(state, &fake, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_game_frame_fake_device)->Arg(0)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_game_frame_opengl_1024x768(benchmark::State& state)
{
    run_frames(state, nullptr, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_game_frame_opengl_1024x768)->Arg(0)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
