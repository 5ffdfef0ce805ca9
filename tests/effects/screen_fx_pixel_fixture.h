#pragma once
// The screen-effect pixel tests' world: the renderer on the OpenGL device in a
// 64 x 64 test window under Xvfb with the start-up pool of dynamic buffers, a
// working folder with a "Tex" folder and its own log, a camera at (0, 0, -10)
// looking along +z, and frames drawn over a clear background from the render
// list, read back at known pixels.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "foundation/file_desc.h"
#include "foundation/log_file.h"
#include "foundation/path_interface.h"
#include "graphics/camera.h"
#include "graphics/render_list.h"
#include "graphics/renderer_fixture.h"
#include "graphics/texture_manager.h"
#include "platform/d3dx_math.h"
#include "platform/file_system.h"
#include "platform/image_codec.h"
#include "platform/test_window.h"
#include "support/pixel_check.h"
#include "support/test_support.h"

namespace kt_test {

inline void expect_near(const RGB& got, const RGB& want, int tolerance, const std::string& where)
{
    EXPECT_NEAR(got.r, want.r, tolerance) << where;
    EXPECT_NEAR(got.g, want.g, tolerance) << where;
    EXPECT_NEAR(got.b, want.b, tolerance) << where;
}

// A render job that runs what the test gives it, as an effect's owner would.
struct JOB : RENDER_LIST::RENDER_JOB {
    std::function<void()> draw;
    explicit JOB(std::function<void()> d, BOOL transparent_ = TRUE) : draw(std::move(d)) { transparent = transparent_; }
    void render() override { draw(); }
};

class SCREEN_FX_PIXELS : public ::testing::Test {
protected:
    static constexpr int SIZE = 64;

    void SetUp() override
    {
        ASSERT_TRUE(ensure_display());
        dir = make_temp_folder("screenfx_pixels");
        cwd = std::make_unique<SCOPED_CWD>(dir);
        platform::fs_make_folder("Tex");
        LOGFILE::redirect_for_tests((dir + "/log.txt").c_str());
        paths.set_roots("", "");
        paths.init_sub_folders();
        window = platform::create_test_window(SIZE, SIZE);
        ASSERT_NE(window, nullptr);
        r->create(window, "NoSuchSettings.ini");
        ASSERT_NE(r->get_device(), nullptr);
        make_startup_pool();
        look_from(D3DXVECTOR3(0, 0, -10), 0.0f);
    }
    void TearDown() override
    {
        RENDER_LIST::get_instance()->clear();
        r->set_camera(nullptr);
        r->destroy();
        if (window) platform::destroy_test_window(window);
        cwd.reset();
    }
    // The camera at eye, turned by yaw about y (0: looking along +z).
    void look_from(const D3DXVECTOR3& eye, float yaw)
    {
        D3DXMATRIX m;
        D3DXMatrixRotationY(&m, yaw);
        m._41 = eye.x, m._42 = eye.y, m._43 = eye.z;
        camera.init(nullptr, 0, 0, 0, 1, 100);
        camera.set_matrix(&m);
        camera.activate();
    }
    TEXTURE* texture(const char* name, const platform::IMAGE& image)
    {
        EXPECT_TRUE(platform::write_bmp_image((std::string("Tex\\") + name).c_str(), image));
        return r->get_texture_manager()->get_texture(name, &paths);
    }
    static platform::IMAGE solid(uint32_t argb)
    {
        platform::IMAGE image;
        image.resize(16, 16, argb);
        return image;
    }
    // One frame over a clear background with the jobs on the render list.
    void draw_frame(std::initializer_list<JOB*> jobs, D3DCOLOR background = 0xFF000000)
    {
        r->set_default_states();
        r->clear_target(background);
        r->clear_zbuffer();
        ASSERT_TRUE(r->begin_scene());
        for (JOB* j : jobs) RENDER_LIST::get_instance()->add_job(j);
        RENDER_LIST::get_instance()->render();
        r->end_scene();
    }
    RGB pixel(int x, int y) { return read_pixel(r->get_device(), x, y); }
    // Where a world point lands on the screen.
    void project(const D3DXVECTOR3& p, int* x, int* y)
    {
        D3DXMATRIX vp;
        D3DXMatrixMultiply(&vp, camera.get_view(), camera.get_projection());
        D3DXVECTOR3 ndc;
        D3DXVec3TransformCoord(&ndc, &p, &vp);
        *x = static_cast<int>((ndc.x + 1.0f) * 0.5f * SIZE);
        *y = static_cast<int>((1.0f - ndc.y) * 0.5f * SIZE);
    }
    template <class T>
    void load(T* effect, const std::string& block)
    {
        write_file(dir + "/block.dsc", block);
        FILE_DESC f;
        ASSERT_TRUE(f.open_read("block.dsc"));
        effect->load(&f, &paths);
    }

    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    std::string dir;
    std::unique_ptr<SCOPED_CWD> cwd;
    PATH_INTERFACE paths;
    HWND window = nullptr;
    CAMERA camera;
};

}  // namespace kt_test
