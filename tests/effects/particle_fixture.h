#pragma once
// The particle tests' world: the renderer on the recording fake with the four
// pooled buffers and particle layer 1010 the game makes at start-up, a clock the
// test moves by hand under the renderer's frame timer, an active camera at
// (0, 0, -10) looking along +z, a working folder with a "Tex" folder and its own
// log, and one frame of the game's order (begin, the manager's update, what the
// objects do, the render list, end).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "effects/particle_emitter.h"
#include "effects/particles.h"
#include "foundation/file_desc.h"
#include "foundation/log_file.h"
#include "foundation/path_interface.h"
#include "graphics/camera.h"
#include "graphics/render_list.h"
#include "graphics/renderer_fixture.h"
#include "motion/random.h"
#include "platform/file_system.h"
#include "support/fake_clock.h"
#include "support/test_support.h"

namespace kt_test {

class PARTICLE_TEST : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = make_temp_folder("particles");
        cwd = std::make_unique<SCOPED_CWD>(dir);
        LOGFILE::redirect_for_tests((dir + "/log.txt").c_str());
        platform::fs_make_folder("Tex");
        paths.set_roots("", "");
        paths.init_sub_folders();

        clock = std::make_unique<kt_test::FAKE_CLOCK>(timer());

        make_startup_pool();
        manager()->set_render_layer(1010);
        camera.init(nullptr, 0.0f, 0.0f, -10.0f, 0.1f, 1000.0f);
        camera.activate();
        MERSENNE_TWISTER::get_instance()->seed(1234);
        renderer.graphics.clear_calls();
    }
    void TearDown() override
    {
        manager()->clear();
        manager()->release_index_buffer();
        RENDER_LIST::get_instance()->clear();
        D3D_RENDERER::get_instance()->set_camera(nullptr);
        PS2::render_enabled = TRUE;
        clock.reset();
    }

    static FRAMETIMER* timer() { return D3D_RENDERER::get_instance()->get_frametimer(); }
    static PS2::PMANAGER* manager() { return PS2::PMANAGER::get_instance(); }

    // Frames of `seconds` until the frame timer's mean is exactly that, wherever
    // an earlier test left its ten-frame window.
    void set_frame_time(double seconds) { clock->settle(seconds); }

    // One frame of the game: the manager queues the jobs, then the objects
    // (`between`) emit, then the main pass draws and steps.
    void frame(const std::function<void()>& between = {})
    {
        D3D_RENDERER* r = D3D_RENDERER::get_instance();
        ASSERT_TRUE(r->begin_scene());
        manager()->update();
        if (between) between();
        RENDER_LIST::get_instance()->render();
        r->end_scene();
    }

    // A descriptor file in the working folder and a reader open on it.
    std::unique_ptr<FILE_DESC> open_text(const std::string& name, const std::string& text)
    {
        write_file(dir + "/" + name, text);
        auto f = std::make_unique<FILE_DESC>();
        EXPECT_TRUE(f->open_read(name.c_str()));
        return f;
    }
    PS2::PDESC_BASE* load_desc_text(const std::string& text, const char* name = "Desc.txt")
    {
        std::unique_ptr<FILE_DESC> f = open_text(name, text);
        return PS2::load_desc(f.get(), &paths, name);
    }
    std::string log_text() const { return read_file(dir + "/log.txt"); }
    int log_lines() const
    {
        const std::string log = log_text();
        return static_cast<int>(std::count(log.begin(), log.end(), '\n'));
    }

    // Draw calls of this frame's particles (indexed draws), their primitive counts.
    std::vector<DWORD> indexed_draws() const
    {
        std::vector<DWORD> counts;
        for (const platform::FAKE_CALL& c : renderer.graphics.calls_of(platform::FAKE_OP::DRAW_INDEXED_PRIMITIVE)) {
            counts.push_back(c.extra);
        }
        return counts;
    }

    FAKE_RENDERER renderer;
    std::string dir;
    std::unique_ptr<SCOPED_CWD> cwd;
    std::unique_ptr<kt_test::FAKE_CLOCK> clock;
    PATH_INTERFACE paths;
    CAMERA camera;
};

// A block with every item, the values given; the rest of a test's blocks are cut from it.
inline std::string desc_block(const char* kind = "PNORMAL", const char* energies = "2.5\t10",
                              const char* rgba = "255 255 255 255", const char* flags = "No\tNo")
{
    std::string s = std::string("PDescType=\t") + kind;
    s += "\n\tXYLength=\t1.0000\t1.0000\n\tGrowfactor=\t1.0000";
    const std::string e = energies;
    const size_t tab = e.find('\t');
    s += "\n\tStartEnergy=\t" + e.substr(0, tab) + "\n\tSubEnergie=\t" + e.substr(tab + 1);
    s += std::string("\n\tStartRGBA=\t") + rgba;
    s += "\n\tStartUV=\t0.0000\t0.0000\n\tDeltaUV=\t1.0000\t1.0000\n\tDamp%=\t0.0000";
    s += "\n\tGravity=\t0.000000\t0.000000\t0.000000\n\tTextureID=\tNoEnvMap";
    s += std::string("\n\tFlags=\t") + flags;
    s += "\n\tRenderstates=\t5\t6\tYes\tNo\tYes\tNo";
    if (std::string(kind) == "PROTATING" || std::string(kind) == "protating") {
        s += "\n\tMinMaxRotation=\t90.0000\t90.0000";
    }
    return s + "\n";
}

}  // namespace kt_test
