#pragma once
// The font tests' world: a working folder with "Other" and "Tex" and a log of
// its own, paths rooted there, the renderer on the recording fake with the
// pooled buffer of the font's format, textures loaded as they are (no
// compression, no mip levels, as a Game.ini that asks for neither), and the
// vertices the last draws left in the pooled buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "effects/font3d.h"
#include "foundation/log_file.h"
#include "foundation/path_interface.h"
#include "graphics/d3d_renderer.h"
#include "graphics/resource_manager.h"
#include "platform/device_fake.h"
#include "platform/file_system.h"
#include "support/font_files.h"
#include "support/test_support.h"

namespace kt_test {

struct FONT_VERTEX {
    float x, y, z;
    DWORD color;
    float u, v;
};
static_assert(sizeof(FONT_VERTEX) == 24);

// The data folder and the log, for tests with and without a device.
struct FONT_FOLDER {
    FONT_FOLDER() : dir(make_temp_folder("font")), cwd(std::make_unique<SCOPED_CWD>(dir))
    {
        platform::fs_make_folder("Other");
        platform::fs_make_folder("Tex");
        LOGFILE::redirect_for_tests((dir + "/LogFile.TxT").c_str());
        paths.set_roots("", "");
        paths.init_sub_folders();
    }
    // Writes the description "Other\<name>" and, unless texture_w is 0, its
    // texture of cells.
    void write(const char* name, const kt_font::FONT_FILE& font, int texture_w = 64, int texture_h = 64) const
    {
        ASSERT_TRUE(kt_font::write_font_file((std::string("Other\\") + name).c_str(), font));
        if (texture_w > 0) {
            ASSERT_TRUE(kt_font::write_cell_texture(("Tex\\" + font.texture).c_str(), texture_w, texture_h,
                                                    std::max(font.per_row, 1), std::max(font.rows, 1)));
        }
    }
    // The log's lines that name `part`.
    std::vector<std::string> log_lines_with(const char* part) const
    {
        std::vector<std::string> lines;
        std::istringstream in(read_file(dir + "/LogFile.TxT"));
        for (std::string line; std::getline(in, line);) {
            if (line.find(part) != std::string::npos) lines.push_back(line);
        }
        return lines;
    }

    std::string dir;
    std::unique_ptr<SCOPED_CWD> cwd;
    PATH_INTERFACE paths;
};

class FONT_TEST : public ::testing::Test {
protected:
    void SetUp() override
    {
        renderer->set_graphics_system(&graphics);
        renderer->create(nullptr, "NoSuchSettings.ini");
        ASSERT_NE(renderer->get_device(), nullptr);
        TEXTURELOAD_MANIPULATOR* settings = renderer->get_textureload_manipulator();
        settings->format_opaque = platform::FMT_X8R8G8B8;
        settings->format_alpha = platform::FMT_A8R8G8B8;
        settings->mipmaps = FALSE;
        pool = renderer->get_resource_manager()->create_vb_dyn(&VF_XYZ_DIFFUSE_TEX1, 65535);
        graphics.clear_calls();
    }
    void TearDown() override
    {
        FONT3D_MNGR::get_instance()->clear();
        renderer->destroy();
        renderer->set_graphics_system(nullptr);
    }

    FONT3D* load(const kt_font::FONT_FILE& font, int texture_w = 64, int texture_h = 64, const char* name = "Font1.fon")
    {
        folder.write(name, font, texture_w, texture_h);
        return FONT3D_MNGR::get_instance()->get_font(name, &folder.paths);
    }
    // The vertices of every draw since the calls were last cleared, read from the
    // pooled buffer (a later piece that restarted the buffer overwrote earlier ones).
    std::vector<FONT_VERTEX> drawn()
    {
        std::vector<FONT_VERTEX> out;
        BYTE* bits = nullptr;
        std::vector<platform::FAKE_CALL> draws = graphics.calls_of(platform::FAKE_OP::DRAW_PRIMITIVE);
        if (draws.empty() || pool->get_buffer()->lock(0, 0, &bits, 0) != S_OK) return out;
        const FONT_VERTEX* all = reinterpret_cast<const FONT_VERTEX*>(bits);
        for (const platform::FAKE_CALL& d : draws) {
            EXPECT_EQ(d.args[0], DWORD(platform::PT_TRIANGLELIST));
            out.insert(out.end(), all + d.args[1], all + d.args[1] + d.args[2] * 3);
        }
        pool->get_buffer()->unlock();
        return out;
    }
    size_t draw_count() const { return graphics.count_of(platform::FAKE_OP::DRAW_PRIMITIVE); }
    size_t lock_count() const { return graphics.count_of(platform::FAKE_OP::VB_LOCK); }

    FONT_FOLDER folder;
    platform::FAKE_GRAPHICS graphics;
    D3D_RENDERER* renderer = D3D_RENDERER::get_instance();
    VERTEXBUFFER_DYN* pool = nullptr;
};

}  // namespace kt_test
