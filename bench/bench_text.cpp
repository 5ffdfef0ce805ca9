// Text on screen: the font's own cost per 1,000 characters on the fake device
// (quads built and copied into the pooled buffer, the device's log off), and a
// menu screen of 40 lines of 3D text facing the camera at 1024x768 on the OpenGL
// device, each line its own transparent render job as the menus draw them. The
// credits screen: a scroll text of 500 lines of 40 characters in a window that
// shows 25, on the fake device alone and with the 40 menu lines on OpenGL.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "../tests/support/font_files.h"
#include "effects/font3d.h"
#include "effects/scroll_text.h"
#include "foundation/file_bin.h"
#include "foundation/file_desc.h"
#include "foundation/log_file.h"
#include "foundation/path_interface.h"
#include "graphics/camera.h"
#include "graphics/d3d_renderer.h"
#include "graphics/render_list.h"
#include "platform/d3dx_math.h"
#include "platform/device_fake.h"
#include "platform/test_window.h"
#include "draw_bench.h"

using namespace platform;

namespace {

constexpr const char* NO_SETTINGS = "bench_text_defaults.ini";
constexpr int MENU_LINES = 40;
constexpr int CREDITS_LINES = 500;
constexpr int CREDITS_WIDTH = 40;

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

// The credits scroll text, in the font's folder: 500 lines of 40 characters
// 0.1 apart in a window 2.5 high (25 lines) and 4 wide at z 5, scrolling 0.5 a
// second, over a dark panel. Needs make_font first.
bool load_credits(ACTION::AC_SCROLLTEXT* text, PATH_INTERFACE* paths)
{
    std::string lines;
    for (int i = 0; i < CREDITS_LINES; ++i) lines += sample_text(CREDITS_WIDTH + i % 7).substr(size_t(i % 7)) + "\n";
    std::string entry =
        "\tOffset=\t0 0 5\n\tXYDir=\t2 0 0\t0 1.25 0\n\tTexture=\tPanel.bmp\n\tStartUV=\t0 0\n"
        "\tDeltaUV=\t1 1\n\t4ColorsRGBA=\t255 255 255 255\t255 255 255 255\t255 255 255 255\t255 255 255 255\n"
        "\tFontId=\tMenu.fon\n\tMoveWithCamera=\tNo\n\tTextFile=\n\tCredits.txt\n\tTextOffsetXY=\t0 0\n"
        "\tCharWidth=\t0.1\n\tMaxTextHeight=\t2.5\n\tScrollVelocity=\t0.5\n\tLineDistances=\t0.1\n"
        "\tFadeInOutDistance=\t0.3 0.3\n\tRenderstates=\t5 6 Yes No Yes No\n"
        "\tRenderstates=\t5 6 Yes No Yes No\n\tTextColorsRGB=\t255 230 160\n";
    for (const auto& [name, bytes] : {std::pair{"Credits.txt", &lines}, std::pair{"Credits.dsc", &entry}}) {
        FILE_BIN out;
        if (!out.open_write(paths->get_path(PATH_INTERFACE::OTHER, name))) return false;
        out.write(bytes->data(), static_cast<int>(bytes->size()));
    }
    kt_font::write_cell_texture(paths->get_path(PATH_INTERFACE::TEXTURES, "Panel.bmp"), 8, 8, 1, 1, 0xFF202040);
    FILE_DESC file;
    if (!file.open_read(paths->get_path(PATH_INTERFACE::OTHER, "Credits.dsc"))) return false;
    return text->load(&file, "credits", paths) && text->get_lines()->get_count() == CREDITS_LINES &&
           text->get_font() && text->get_font()->has_cells();
}

// The scroll text's own cost per frame: placing, scrolling and drawing the
// lines in view, the device's log off.
void BM_credits_fake(benchmark::State& state)
{
    FAKE_GRAPHICS sys;
    sys.set_recording(false);
    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    r->set_graphics_system(&sys);
    r->create(nullptr, NO_SETTINGS);
    r->get_resource_manager()->create_vb_dyn(&VF_XYZ_DIFFUSE_TEX1, 65535);
    PATH_INTERFACE paths;
    make_font(&paths);
    CAMERA camera;
    camera.init(nullptr, 0, 0, 0, 0.1f, 100.0f);
    camera.activate();
    {
        ACTION::AC_SCROLLTEXT credits;
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        const D3DXVECTOR3 still(0, 0, 0);
        ACTION::FRAME frame{&identity, &still};
        if (!load_credits(&credits, &paths)) state.SkipWithError("the credits did not load");
        credits.set_frame(&frame);
        credits.start();
        for (auto _ : state) {
            r->begin_scene();
            credits.update();
            RENDER_LIST::get_instance()->render();
            r->end_scene();
        }
    }
    r->set_camera(nullptr);
    FONT3D_MNGR::get_instance()->clear();
    r->destroy();
    r->set_graphics_system(nullptr);
}
BENCHMARK(BM_credits_fake)->Unit(benchmark::kMicrosecond);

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

// The credits screen at 1024x768: the scroll text and as many menu lines as
// the argument says (0: the scroll text alone).
void BM_credits_and_menu_gl(benchmark::State& state)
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
    {
        ACTION::AC_SCROLLTEXT credits;
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        const D3DXVECTOR3 still(0, 0, 0);
        ACTION::FRAME frame{&identity, &still};
        if (!load_credits(&credits, &paths)) state.SkipWithError("the credits did not load");
        credits.set_frame(&frame);
        credits.start();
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
                credits.update();
                for (LINE_JOB& line : lines) RENDER_LIST::get_instance()->add_job(&line);
                RENDER_LIST::get_instance()->render();
                r->end_scene();
            }
            r->present(0);
            meter.end();
        }
        meter.report(state);
    }
    r->set_camera(nullptr);
    FONT3D_MNGR::get_instance()->clear();
    r->destroy();
    destroy_test_window(window);
}
BENCHMARK(BM_credits_and_menu_gl)->Arg(0)->Arg(MENU_LINES)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);

}  // namespace

BENCHMARK_MAIN();
