// The game's frame with a menu open over the paused level: twelve exploding
// buttons (flying in for their first second, then at rest), two knobs and a
// selector, the menu lights and the pointer, the cursor ray tested against
// every control each frame, as GAME::run drives it in the test mode. The
// argument 0 runs the same level without the menu. On the recording fake
// device (recording off) the time is the game's own CPU time per frame (aim:
// the menu under 300 us); on OpenGL (llvmpipe under Xvfb) at 1024x768 it is
// frames per second (aim 60).
//   xvfb-run -s "-screen 0 1280x1024x24" build/bench/bench_menus
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "../tests/support/control_menu.h"
#include "draw_bench.h"
#include "graphics/mesh_builder.h"
#include "graphics/mesh_file.h"
#include "platform/device_fake.h"
#include "platform/image_codec.h"
#include "shell/menu_manager.h"
#include "world/level.h"

namespace {

namespace menu_text = kt_test::control_menu_text;

constexpr int BUTTONS = 12;
constexpr int KNOBS = 2;

void write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

bool write_box(const std::string& path, float x, float y, float z)
{
    MESH_BUILDER builder;
    builder.add_box(x, y, z);
    MESH_FILE_HEAD head;
    head.set_texture("white.bmp");
    MESH_FILE_DATA mesh;
    return builder.to_mesh(&mesh, &head) && mesh.save(path.c_str());
}

// A fresh working folder with a "Game.ini" past the first start (1024x768),
// the menu files and the start level "MainMenu" that pools the menu's
// interpolators.
std::string make_game_folder()
{
    const std::string folder = std::filesystem::temp_directory_path() / ("kt_bench_menus_" + std::to_string(getpid()));
    const std::string data = folder + "/Data";
    for (const char* dir : {"/Meshes", "/Tex", "/Menus", "/Levels/MainMenu"}) std::filesystem::create_directories(data + dir);
    write(folder + "/Game.ini", "[StartUp]\nFirstStart=No\n[Grafics]\nWindowed=Yes\nXres=1024\nYres=768\n");
    platform::IMAGE image;
    image.resize(8, 8, 0xFFFFFFFF);
    platform::write_bmp_image((data + "/Tex/white.bmp").c_str(), image);
    write_box(data + "/Meshes/Button.MSH", 1.5f, 1.0f, 0.2f);
    write_box(data + "/Meshes/Small.MSH", 0.1f, 0.1f, 0.1f);
    write(data + "/Menus/PauseMenu.dsc", menu_text::scene("PauseMenu", BUTTONS, KNOBS, "Button.MSH", "Small.MSH"));
    write(data + "/Menus/PauseMenu.Menu", menu_text::settings(BUTTONS, KNOBS));
    write(data + "/Menus/Mouse.dsc", menu_text::pointer("Small.MSH"));
    write(data + "/Menus/MenuLights.dsc", menu_text::lights());
    write(data + "/Levels/MainMenu/PreCreate.txt", menu_text::precreate(BUTTONS, KNOBS));
    write(data + "/Levels/MainMenu/MenuIps.txt", menu_text::interpolators());
    return folder;
}

// Runs frames until the benchmark has its measure; the menu opens on the
// first frame, every frame after it is timed.
void run_frames(benchmark::State& state, platform::FAKE_GRAPHICS* fake, bool with_menu)
{
    if (!bench::have_display(state)) return;
    const std::string folder = make_game_folder();
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    D3D_RENDERER::get_instance()->set_graphics_system(fake);
    kt_test::CONTROL_MENUS_SCOPE control_menus;
    int buttons = 0;
    bench::time_game_frames(state, [&] {
        if (!with_menu) return;
        LEVEL::get_instance()->set_pause(TRUE);
        MENU_MNGR::get_instance()->set_menu("PauseMenu");
        auto* menu = static_cast<kt_test::CONTROL_MENU*>(MENU_MNGR::get_instance()->get_current_menu());
        buttons = menu ? static_cast<int>(menu->buttons.size()) : 0;
    });
    D3D_RENDERER::get_instance()->set_graphics_system(nullptr);
    state.counters["buttons"] = buttons;
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
}

// The argument: 1 with the menu open, 0 without.
void BM_menu_frame_fake_device(benchmark::State& state)
{
    platform::FAKE_GRAPHICS fake;
    fake.set_recording(false);
    run_frames(state, &fake, state.range(0) != 0);
}
BENCHMARK(BM_menu_frame_fake_device)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_menu_frame_opengl_1024x768(benchmark::State& state) { run_frames(state, nullptr, state.range(0) != 0); }
BENCHMARK(BM_menu_frame_opengl_1024x768)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
