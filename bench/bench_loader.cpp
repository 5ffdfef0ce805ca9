// Loading a generated level behind the loading screen: 2,000 objects in
// frontline collections, 200 meshes and 100 textures, on the main thread and
// threaded, the first load of the process and the same level again with its
// meshes and textures cached (ms of wall time from the end of the lead-in to
// the level's first frame), and the loading screen's frames per second while
// the worker loads (on OpenGL: llvmpipe under Xvfb).
//   xvfb-run -s "-screen 0 1280x1024x24" build/bench/bench_loader
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "draw_bench.h"
#include "graphics/d3d_renderer.h"
#include "graphics/mesh.h"
#include "graphics/mesh_builder.h"
#include "platform/device_fake.h"
#include "platform/image_codec.h"
#include "shell/game.h"
#include "shell/game_test_mode.h"
#include "world/level.h"
#include "world/level_loader.h"

namespace {

// Writes a throwaway game folder, then runs the whole game in it once per benchmark iteration and
// measures from inside, through the test mode's frame callback. The callback watches
// LEVEL_LOADER::current: while it is set a load is under way, and the first frame without it ends
// the measure. It then sends the game into the same level again, and after that load it quits. The
// benchmark's own time also covers start, lead-in and shutdown, so load_ms is the figure for the
// load.
constexpr int OBJECTS = 2000;
constexpr int MESHES = 200;
constexpr int TEXTURES = 100;
constexpr int PER_COLLECTION = 100;

std::string matrix(float x, float z)
{
    return "Matrix= 1 0 0 0\nMatrix= 0 1 0 0\nMatrix= 0 0 1 0\nMatrix= " + std::to_string(x) + " 0 " +
           std::to_string(z) + " 1\n";
}

// The process id in the name keeps two running processes apart. Each output stream is a temporary
// that closes at the end of its statement, so the files are complete when the function returns.
std::string make_game_folder(bool threaded)
{
    const std::string folder = std::filesystem::temp_directory_path() / ("kt_bench_loader_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder + "/Data/Meshes");
    std::filesystem::create_directories(folder + "/Data/Tex");
    std::filesystem::create_directories(folder + "/Data/Levels/Bench");
    std::ofstream(folder + "/Game.ini") << "[StartUp]\nFirstStart=No\n[Grafics]\nWindowed=Yes\n[Settings]\nStartLevel=Bench\n";
    for (int t = 0; t < TEXTURES; ++t) {
        platform::IMAGE image;
        // The largest product, 99 * 2477 = 245,223, stays below the top byte, so the alpha remains
        // FF and each texture gets its own colour.
        image.resize(16, 16, 0xFF000000u | static_cast<unsigned>(t * 2477));
        platform::write_bmp_image((folder + "/Data/Tex/t" + std::to_string(t) + ".bmp").c_str(), image);
    }
    for (int m = 0; m < MESHES; ++m) {
        MESH_BUILDER builder;
        builder.add_box(1.0f + 0.01f * static_cast<float>(m), 1, 1);
        MESH_FILE_HEAD head;
        // Two meshes share a texture: m5 and m105 both name t5.bmp.
        head.set_texture(("t" + std::to_string(m % TEXTURES) + ".bmp").c_str());
        MESH_FILE_DATA mesh;
        if (builder.to_mesh(&mesh, &head)) mesh.save((folder + "/Data/Meshes/m" + std::to_string(m) + ".MSH").c_str());
    }
    std::string scene = "[*OBJECTS*]\n";
    for (int c = 0; c < OBJECTS / PER_COLLECTION; ++c) {
        scene += "[OBJ_COLLECTION]\nId= LvL_" + std::to_string(c) + "\n" + matrix(0, 50.0f + 2.0f * c) +
                 "Interpolator= NO_IP\n";
        // One short of PER_COLLECTION, as the collection itself counts as an object: 20 x (1 + 99)
        // = 2,000. For c = 3 and i = 5, n is 305, the mesh is m105.MSH and x is 1.2 * (5 - 50) =
        // -54.
        for (int i = 0; i < PER_COLLECTION - 1; ++i) {
            const int n = c * PER_COLLECTION + i;
            scene += "[OBJ_SIMPLE]\nId= O" + std::to_string(n) + "\nMeshID= m" + std::to_string(n % MESHES) +
                     ".MSH\n" + matrix(1.2f * (i - PER_COLLECTION / 2), 0) +
                     "Shadow= 0\nRenderstates= 5 6 Yes Yes No No\nInterpolator= NO_IP\nRenderPri= 0 0\nEnvMap= NoEnvMap\n";
        }
        scene += "[END]\n";
    }
    scene += "[*END*]\n";
    std::ofstream(folder + "/Data/Levels/Bench/Level.DSC") << scene;
    std::ofstream(folder + "/Data/Levels/Bench/LevelLoader.Dsc")
        << "[*OBJECTS*]\n[OBJ_COLLECTION]\nId= Loading\n" << matrix(0, 5) << "Interpolator= NO_IP\n[END]\n[*END*]\n";
    std::ofstream(folder + "/Data/Levels/Bench/LevelLoader.txt")
        << "[Settings]\nStart= END\nExpectFiles=   0\nMinTime= 0\nThreaded= " << (threaded ? "Yes" : "No")
        << "\nExport= none\nRedraw= 50\n";
    return folder;
}

// Two loads of the level per game run: the first with empty caches, the
// second (the level run again) with its meshes and textures cached.
void run_loads(benchmark::State& state, platform::FAKE_GRAPHICS* fake, bool threaded, bool cached)
{
    // Leaves before the folder is made or the renderer is touched, so there is nothing to undo.
    if (!bench::have_display(state)) return;
    const std::string folder = make_game_folder(threaded);
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    D3D_RENDERER::get_instance()->set_graphics_system(fake);
    FRAMETIMER* timer = D3D_RENDERER::get_instance()->get_frametimer();
    using CLOCK = std::chrono::steady_clock;
    double total_ms = 0.0, loading_seconds = 0.0;
    long loads = 0, loading_frames = 0;
    for (auto _ : state) {
        GAME* game = GAME::get_instance();
        // These belong to one game run, while the totals above add up over all iterations.
        CLOCK::time_point load_start{};
        bool timing = false;
        int level_runs = 0;
        TEST_MODE::SETTINGS settings;
        settings.threaded_loading = threaded;
        settings.on_frame = [&](int) {
            // The threaded load starts the clock on its first loading frame, and only the frames
            // after that one count as loading_frames.
            if (LEVEL_LOADER::current) {
                // The main-thread load starts after its 3 s lead-in.
                if (!timing && (threaded || timer->get_time(FALSE) >= LEVEL_LOADER::LEAD_IN_SECONDS)) {
                    timing = true;
                    load_start = CLOCK::now();
                } else if (timing && threaded) {
                    ++loading_frames;
                }
                return;
            }
            if (timing) {
                const double ms = std::chrono::duration<double, std::milli>(CLOCK::now() - load_start).count();
                // level_runs still holds the number of loads finished before this one, so 1 means
                // the second load.
                if (!cached || level_runs == 1) {
                    total_ms += ms;
                    ++loads;
                    if (threaded) loading_seconds += ms / 1000.0;
                }
                timing = false;
                // The first load asks for the level again and returns at once, because falling
                // through would replace LEAVE with QUIT. Clearing timing lets the next load start
                // its own clock.
                if (++level_runs == 1) {
                    game->set_level("Bench");
                    LEVEL::get_instance()->set_state(LEVEL::LEAVE);
                    return;
                }
            }
            // Reached after the second load, and also on a level frame for which no clock was
            // running.
            LEVEL::get_instance()->set_state(LEVEL::QUIT);
        };
        // The settings must be in place before init. The callback holds references to this
        // iteration's locals, so the game is shut down and the test mode left before they go out
        // of scope.
        TEST_MODE::enter(settings);
        game->init();
        game->run();
        game->shutdown();
        TEST_MODE::leave();
    }
    // The fake device lives on the caller's stack, so the renderer has to let go of it before this
    // function returns.
    D3D_RENDERER::get_instance()->set_graphics_system(nullptr);
    if (loads) state.counters["load_ms"] = total_ms / static_cast<double>(loads);
    if (threaded && loading_seconds > 0.0) state.counters["screen_fps"] = static_cast<double>(loading_frames) / loading_seconds;
    // Steps out of the folder before deleting it.
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
}

// Arguments: threaded (0/1), cached (0/1).
void BM_level_load_fake_device(benchmark::State& state)
{
    platform::FAKE_GRAPHICS fake;
    fake.set_recording(false);
    run_loads(state, &fake, state.range(0) != 0, state.range(1) != 0);
}
// One iteration is a full game run with two loads, so the count is fixed instead of left to the
// library. ArgsProduct gives the four pairs of threaded and cached.
BENCHMARK(BM_level_load_fake_device)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_level_load_opengl(benchmark::State& state)
{
    run_loads(state, nullptr, state.range(0) != 0, state.range(1) != 0);
}
BENCHMARK(BM_level_load_opengl)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
