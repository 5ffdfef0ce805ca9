// fuzz-seconds: 30
// Any bytes as a font description: the reader must give a font that either has
// usable cells or draws nothing, and drawing every byte value with it, in one
// colour, with a gradient and facing the camera, must stay inside the pooled
// buffer and give finite vertices. Drawn on the recording fake (not recording).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "../tests/support/font_files.h"
#include "effects/font3d.h"
#include "foundation/log_file.h"
#include "foundation/path_interface.h"
#include "graphics/camera.h"
#include "graphics/d3d_renderer.h"
#include "graphics/texture_manager.h"
#include "platform/device_fake.h"

namespace {

struct WORLD {
    WORLD()
    {
        // Not the working directory: libFuzzer reads its corpus by relative paths.
        folder = kt_font::make_font_folder("fuzz_fonts");
        if (folder.empty()) std::abort();
        log_path = folder + "LogFile.TxT";
        font_path = folder + "Other/Fuzz.fon";
        LOGFILE::redirect_for_tests(log_path.c_str());
        // The texture the seeds name, and one of another size.
        kt_font::write_cell_texture((folder + "Tex/Font.tga").c_str(), 256, 256, 16, 16);
        kt_font::write_cell_texture((folder + "Tex/Small.bmp").c_str(), 64, 32, 4, 4);
        paths.set_roots(folder.c_str(), folder.c_str());
        paths.init_sub_folders();
        graphics.set_recording(false);
        D3D_RENDERER* r = D3D_RENDERER::get_instance();
        r->set_graphics_system(&graphics);
        r->create(nullptr, "NoSuchSettings.ini");
        TEXTURELOAD_MANIPULATOR* settings = r->get_textureload_manipulator();
        settings->format_opaque = platform::FMT_X8R8G8B8;
        settings->format_alpha = platform::FMT_A8R8G8B8;
        settings->mipmaps = FALSE;
        pool = r->get_resource_manager()->create_vb_dyn(&VF_XYZ_DIFFUSE_TEX1, 65535);
        camera.init(nullptr, 0, 0, 0, 0.1f, 100.0f);
        camera.activate();
    }
    ~WORLD()
    {
        D3D_RENDERER* r = D3D_RENDERER::get_instance();
        r->set_camera(nullptr);
        r->destroy();
        r->set_graphics_system(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    platform::FAKE_GRAPHICS graphics;
    PATH_INTERFACE paths;
    VERTEXBUFFER_DYN* pool = nullptr;
    CAMERA camera;
    std::string folder;
    std::string log_path;
    std::string font_path;
};

// The vertices the last draw left behind it must be finite.
void check_last_draw(VERTEXBUFFER_DYN* pool, int vertices)
{
    const int end = pool->get_write_position();
    if (end > pool->get_count() || vertices > end) __builtin_trap();
    BYTE* bits = nullptr;
    if (pool->get_buffer()->lock(0, 0, &bits, 0) != S_OK) return;
    const float* f = reinterpret_cast<const float*>(bits);
    for (int i = end - vertices; i < end; ++i) {
        for (int k : {0, 1, 2, 4, 5}) {  // position and texture coordinates around the colour
            if (!std::isfinite(f[i * 6 + k])) __builtin_trap();
        }
    }
    pool->get_buffer()->unlock();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static WORLD world;
    static int runs = 0;
    if (++runs % 1000 == 0) LOGFILE::redirect_for_tests(world.log_path.c_str());  // keeps the log small
    // Written plainly: the safe writer's sync would cost more than the run.
    FILE* file = std::fopen(world.font_path.c_str(), "wb");
    if (!file) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    r->begin_scene();
    {
        FONT3D font("Fuzz.fon", &world.paths);
        if (font.has_cells()) {
            if (font.get_lookup_per_row() != font.get_cells_per_row() ||
                !(font.get_cell_width() >= 1.0f) || !(font.get_cell_height() >= 1.0f)) {
                __builtin_trap();
            }
        }
        char every_byte[256];
        for (int i = 0; i < 255; ++i) every_byte[i] = static_cast<char>(i + 1);
        every_byte[255] = 0;
        const D3DXVECTOR3 pos(-1, 1, 5), right(1, 0, 0), down(0, -1, 0);
        const D3DCOLOR colours[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000, 0xFF000000};
        const int drawn = font.has_cells() ? 255 * FONT3D::VERTICES_PER_CHAR : 0;
        font.draw_text(every_byte, &pos, &right, &down, 0.1f, 0xFFFFFFFF, FALSE);
        if (drawn) check_last_draw(world.pool, drawn);
        font.draw_text_gradient(every_byte + 100, &pos, &right, &down, 0.1f, colours, TRUE);
        font.draw_text_screen(every_byte + 200, &pos, 0.1f, 0xFF00FF00);
        if (drawn) check_last_draw(world.pool, 55 * FONT3D::VERTICES_PER_CHAR);
    }
    r->end_scene();
    // The font is gone. Inputs name textures of every name: the cache is
    // emptied now and then, not every time, so the fixture's texture stays loaded.
    if (r->get_texture_manager()->get_texture_count() > 32) r->get_texture_manager()->clear();
    return 0;
}
