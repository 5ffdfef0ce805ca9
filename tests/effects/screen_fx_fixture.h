#pragma once
// The screen-effect tests' world: the renderer on the recording fake device with
// the start-up pool of dynamic buffers, a camera at (0, 0, -10) looking along +z,
// a clock the test moves (frames of 0.02 s so far), and a working folder with a "Tex" folder, paths rooted
// there and a log of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/file_desc.h"
#include "foundation/log_file.h"
#include "foundation/path_interface.h"
#include "graphics/camera.h"
#include "graphics/renderer_fixture.h"
#include "graphics/render_list.h"
#include "graphics/texture_manager.h"
#include "platform/file_system.h"
#include "platform/image_codec.h"
#include "support/fake_clock.h"
#include "support/test_support.h"

namespace kt_test {

class SCREEN_FX_TEST : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = make_temp_folder("screenfx");
        cwd = std::make_unique<SCOPED_CWD>(dir);
        platform::fs_make_folder("Tex");
        LOGFILE::redirect_for_tests((dir + "/log.txt").c_str());
        paths.set_roots("", "");
        paths.init_sub_folders();
        clock = std::make_unique<FAKE_CLOCK>(r->get_frametimer());
        r->set_graphics_system(&graphics);
        r->create(nullptr, "NoSuchSettings.ini");
        ASSERT_TRUE(D3D_RENDERER::device_exists());
        make_startup_pool();
        camera.init(nullptr, 0, 0, -10, 1, 100);
        camera.activate();
        // The frame timer outlives the tests: every test starts with the same
        // frame time (0.02 s), whatever ran before.
        clock->settle(0.02);
        graphics.clear_calls();
    }
    void TearDown() override
    {
        RENDER_LIST::get_instance()->clear();
        r->set_camera(nullptr);
        r->destroy();
        r->set_graphics_system(nullptr);
        clock.reset();
        cwd.reset();
    }

    // An image of one colour, or of the given pixels, in the texture folder.
    static void write_texture(const char* name, uint32_t argb, int size = 8)
    {
        platform::IMAGE image;
        image.resize(size, size, argb);
        ASSERT_TRUE(platform::write_bmp_image((std::string("Tex\\") + name).c_str(), image));
    }
    // Opens `text` as a descriptor file and hands it to `read`.
    void read_text(const std::string& text, const std::function<void(FILE_DESC*)>& read)
    {
        write_file(dir + "/block.dsc", text);
        FILE_DESC f;
        ASSERT_TRUE(f.open_read("block.dsc"));
        read(&f);
    }
    // What `write` puts into a descriptor file.
    std::string written(const std::function<void(FILE_DESC*)>& write)
    {
        {
            FILE_DESC f;
            EXPECT_TRUE(f.open_write("saved.dsc"));
            write(&f);
        }
        return read_file(dir + "/saved.dsc");
    }
    std::string log_text() const { return read_file(dir + "/log.txt"); }
    int log_lines() const
    {
        const std::string log = log_text();
        return static_cast<int>(std::count(log.begin(), log.end(), '\n'));
    }
    size_t draws() const { return graphics.count_of(platform::FAKE_OP::DRAW_PRIMITIVE); }

    // The last `count` vertices written into the pooled buffer of that format.
    template <class VERTEX>
    std::vector<VERTEX> last_vertices(const VFORMAT& format, int count)
    {
        VERTEXBUFFER_DYN* vb = r->get_resource_manager()->get_vb_dyn(format.fvf, 1);
        std::vector<VERTEX> out(static_cast<size_t>(count));
        const int first = vb->get_write_position() - count;
        BYTE* bits = nullptr;
        if (first < 0 || vb->get_buffer()->lock(0, 0, &bits, 0) != S_OK) {
            ADD_FAILURE() << "no " << count << " vertices drawn";
            return out;
        }
        std::memcpy(out.data(), bits + first * static_cast<int>(format.stride), out.size() * sizeof(VERTEX));
        vb->get_buffer()->unlock();
        return out;
    }
    // One frame of the game's loop: the scene with whatever `queue` puts on the
    // render list, then the present that advances the frame timer by `seconds`.
    void frame(double seconds, const std::function<void()>& queue = {})
    {
        if (r->begin_scene()) {
            if (queue) queue();
            RENDER_LIST::get_instance()->render();
            r->end_scene();
        }
        // The clock's frame advances the frame timer; present finds no more time passed.
        clock->frame(seconds);
        r->present(0);
    }
    FRAMETIMER* timer() { return r->get_frametimer(); }

    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    std::string dir;
    std::unique_ptr<SCOPED_CWD> cwd;
    PATH_INTERFACE paths;
    std::unique_ptr<FAKE_CLOCK> clock;
    platform::FAKE_GRAPHICS graphics;
    CAMERA camera;
};

}  // namespace kt_test
