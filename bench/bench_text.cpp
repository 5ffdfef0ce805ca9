// Text on screen: the font's own cost per 1,000 characters on the fake device
// (quads built and copied into the pooled buffer, the device's log off), and a
// menu screen of 40 lines of 3D text facing the camera at 1024x768 on the OpenGL
// device, each line its own transparent render job as the menus draw them.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../tests/support/font_files.h"
#include "effects/font3d.h"
#include "foundation/log_file.h"
#include "foundation/path_interface.h"
#include "graphics/camera.h"
#include "graphics/d3d_renderer.h"
#include "graphics/render_list.h"
#include "platform/device_fake.h"
#include "platform/test_window.h"
#include "draw_bench.h"

using namespace platform;

namespace {

constexpr const char* NO_SETTINGS = "bench_text_defaults.ini";
constexpr int MENU_LINES = 40;

// The font of the game's menus: 16 x 16 cells of 16 pixels, trims of a few pixels.
FONT3D* make_font(PATH_INTERFACE* paths)
{
    // Removed when the program ends.
    static const struct FOLDER {
        ~FOLDER()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
        std::string path = kt_font::make_font_folder("bench_text");
    } data;
    const std::string& folder = data.path;
    LOGFILE::redirect_for_tests((folder + "LogFile.TxT").c_str());
    kt_font::FONT_FILE f;
    for (int c = 33; c < 256; ++c) f.trims[size_t(c)] = c % 5;
    kt_font::write_font_file((folder + "Other/Menu.fon").c_str(), f);
    kt_font::write_cell_texture((folder + "Tex/Font.tga").c_str(), 256, 256, 16, 16);
    paths->set_roots(folder.c_str(), folder.c_str());
    paths->init_sub_folders();
    FONT3D_MNGR::get_instance()->clear();
    return FONT3D_MNGR::get_instance()->get_font("Menu.fon", paths);
}

std::string sample_text(size_t length)
{
    const std::string words = "Player 1 Score 0012345 Lives 3 Continue? Desert Rural Suburbs ";
    std::string text;
    while (text.size() < length) text += words;
    text.resize(length);
    return text;
}

void BM_font_fake_1000_chars(benchmark::State& state)
{
    FAKE_GRAPHICS sys;
    sys.set_recording(false);
    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    r->set_graphics_system(&sys);
    r->create(nullptr, NO_SETTINGS);
    r->get_resource_manager()->create_vb_dyn(&VF_XYZ_DIFFUSE_TEX1, 65535);
    PATH_INTERFACE paths;
    FONT3D* font = make_font(&paths);
    const std::string text = sample_text(1000);
    const D3DXVECTOR3 pos(-1, 1, 5), right(1, 0, 0), down(0, -1, 0);
    for (auto _ : state) {
        font->draw_text(text.c_str(), &pos, &right, &down, 0.05f, 0xFFFFFFFF, FALSE);
    }
    if (!font->has_cells()) state.SkipWithError("the font has no cells");
    FONT3D_MNGR::get_instance()->clear();
    r->destroy();
    r->set_graphics_system(nullptr);
}
BENCHMARK(BM_font_fake_1000_chars)->Unit(benchmark::kMicrosecond);

class LINE_JOB : public RENDER_LIST::RENDER_JOB {
public:
    void render() override { font->draw_text_screen(text.c_str(), &view_pos, 0.04f, 0xFFFFFFFF); }
    FONT3D* font = nullptr;
    std::string text;
    D3DXVECTOR3 view_pos{0, 0, 0};
};

// The argument is the number of lines; 0 measures the frame alone.
void BM_menu_text_gl(benchmark::State& state)
{
    if (!bench::have_display(state)) return;
    HWND window = bench::open_gl_renderer(state, 1024, 768, NO_SETTINGS);
    if (!window) return;
    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    r->get_resource_manager()->create_vb_dyn(&VF_XYZ_DIFFUSE_TEX1, 65535);
    PATH_INTERFACE paths;
    FONT3D* font = make_font(&paths);
    CAMERA camera;
    camera.init(nullptr, 0, 0, 0, 0.1f, 100.0f);
    camera.activate();
    const int count = static_cast<int>(state.range(0));
    std::vector<LINE_JOB> lines(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        lines[size_t(i)].font = font;
        lines[size_t(i)].text = sample_text(size_t(24 + i % 12));
        lines[size_t(i)].view_pos = D3DXVECTOR3(-1.3f, 0.95f - 0.048f * static_cast<float>(i), 2.5f);
        lines[size_t(i)].transparent = TRUE;
        lines[size_t(i)].layer = 3000;
    }
    bench::FRAME_METER meter;
    for (auto _ : state) {
        meter.begin();
        if (r->begin_scene()) {
            r->clear_target(0xFF000000);
            r->clear_zbuffer_stencil();
            for (LINE_JOB& line : lines) RENDER_LIST::get_instance()->add_job(&line);
            RENDER_LIST::get_instance()->render();
            r->end_scene();
        }
        r->present(0);
        meter.end();
    }
    meter.report(state);
    r->set_camera(nullptr);
    FONT3D_MNGR::get_instance()->clear();
    r->destroy();
    destroy_test_window(window);
}
BENCHMARK(BM_menu_text_gl)->Arg(0)->Arg(MENU_LINES)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);

}  // namespace

BENCHMARK_MAIN();
