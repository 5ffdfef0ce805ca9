// fuzz-seconds: 30
// Any bytes as a font description, and after a zero byte as the keys of a
// scroll-text entry and after another as its text file. The font reader must
// give a font that either has usable cells or draws nothing, and drawing every
// byte value with it, in one colour, with a gradient and facing the camera, must
// stay inside the pooled buffer and give finite vertices. The scroll text must
// keep its lines within 254 characters, draw a few frames (one of them paused)
// inside the pooled buffer with the clip planes off after each, and what it
// saves must load back to the same entry. Drawn on the recording fake (not
// recording).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "../tests/support/font_files.h"
#include "effects/font3d.h"
#include "effects/scroll_text.h"
#include "foundation/file_desc.h"
#include "foundation/log_file.h"
#include "foundation/path_interface.h"
#include "graphics/camera.h"
#include "graphics/d3d_renderer.h"
#include "graphics/render_list.h"
#include "graphics/texture_manager.h"
#include "platform/d3dx_math.h"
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
        entry_path = folder + "Other/Fuzz.dsc";
        text_path = folder + "Other/Fuzz.txt";
        saved_path = folder + "Other/Saved.dsc";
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
    std::string entry_path;
    std::string text_path;
    std::string saved_path;
};

// Written plainly: the safe writer's sync would cost more than the run.
bool write_part(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    return true;
}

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

// The entry of `path` saved again.
std::string saved_again(WORLD* world, const std::string& path)
{
    ACTION::AC_SCROLLTEXT text;
    {
        FILE_DESC in;
        if (!in.open_read(path.c_str())) return {};
        char word[FILE_DESC::NAME_LENGTH];
        for (int i = 0; i < 4; ++i) in.read_word(word);  // "Action=" keyword "ID=" id, the list's part
        text.load(&in, "fuzz", &world->paths);
    }
    {
        FILE_DESC out;
        if (!out.open_write(world->saved_path.c_str())) return {};
        text.save(&out, 0);
    }
    FILE* f = std::fopen(world->saved_path.c_str(), "rb");
    if (!f) return {};
    std::string bytes;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
    std::fclose(f);
    return bytes;
}

void fuzz_scroll_text(WORLD* world)
{
    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    D3DXMATRIX owner;
    D3DXMatrixRotationY(&owner, 0.3f);
    const D3DXVECTOR3 still(0, 0, 0);
    ACTION::FRAME frame{&owner, &still};
    {
        ACTION::AC_SCROLLTEXT text;
        FILE_DESC in;
        if (!in.open_read(world->entry_path.c_str())) return;
        text.load(&in, "fuzz", &world->paths);
        in.close();
        for (const auto* l = text.get_lines()->get_first(); l; l = l->next) {
            if (l->get_length() > ACTION::AC_SCROLLTEXT::TEXT_HOLDER::MAX_LINE) __builtin_trap();
        }
        text.set_frame(&frame);
        text.start();
        VERTEXBUFFER_DYN* pool = world->pool;
        for (int i = 0; i < 4; ++i) {
            text.set_paused(i == 2);
            if (!r->begin_scene()) break;
            text.update();
            RENDER_LIST::get_instance()->render();
            r->end_scene();
            DWORD clipping = 1;
            r->get_device()->get_render_state(platform::RS_CLIPPLANEENABLE, &clipping);
            if (clipping != 0 || pool->get_write_position() > pool->get_count()) __builtin_trap();
        }
        FILE_DESC out;
        if (!out.open_write(world->entry_path.c_str())) return;
        text.save(&out, 0);
    }
    // Once saved, an entry loads back as itself.
    const std::string once = saved_again(world, world->entry_path);
    if (once != saved_again(world, world->saved_path)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static WORLD world;
    static int runs = 0;
    if (++runs % 1000 == 0) LOGFILE::redirect_for_tests(world.log_path.c_str());  // keeps the log small
    // font description \0 scroll-text keys \0 text file
    const uint8_t* end = data + size;
    const uint8_t* entry = std::find(data, end, uint8_t(0));
    const uint8_t* text = entry < end ? std::find(entry + 1, end, uint8_t(0)) : end;
    if (!write_part(world.font_path, data, size_t(entry - data))) return 0;
    if (entry < end) {
        write_part(world.entry_path, entry + 1, size_t(text - entry - 1));
        write_part(world.text_path, text < end ? text + 1 : end, text < end ? size_t(end - text - 1) : 0);
    }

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
    if (entry < end) {
        fuzz_scroll_text(&world);
        FONT3D_MNGR::get_instance()->clear();  // every run reads its own font
    }
    // The font is gone. Inputs name textures of every name: the cache is
    // emptied now and then, not every time, so the fixture's texture stays loaded.
    if (r->get_texture_manager()->get_texture_count() > 32) r->get_texture_manager()->clear();
    return 0;
}
