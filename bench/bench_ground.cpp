// The ground of a level on the recording fake device (its log switched off): a
// 128 x 128-quad ground in 64 blocks of 16 x 16, all in the camera's view,
// queued and drawn every frame: per block the view test, the light selection,
// 1,024 vertices written into the pooled buffer and one indexed draw.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "foundation/path_interface.h"
#include "graphics/camera.h"
#include "graphics/d3d_renderer.h"
#include "graphics/ground_file.h"
#include "graphics/obj_ground.h"
#include "graphics/render_list.h"
#include "graphics/resource_manager.h"
#include "platform/d3dx_math.h"
#include "platform/device_fake.h"
#include "platform/file_system.h"

namespace {

constexpr int QUADS = 128;
constexpr int BLOCK = 16;

struct SCENE {
    platform::FAKE_GRAPHICS graphics;
    PATH_INTERFACE paths;
    CAMERA camera;
    OBJ_GROUND* ground = nullptr;
    std::string dir = "/tmp/kt_bench_ground_" + std::to_string(::getpid());

    SCENE()
    {
        platform::fs_make_folder((dir + "/Meshes").c_str());
        platform::fs_make_folder((dir + "/Tex").c_str());
        if (::chdir(dir.c_str()) != 0) std::exit(1);
        paths.set_roots("", "");
        paths.init_sub_folders();
        D3D_RENDERER* r = D3D_RENDERER::get_instance();
        r->set_graphics_system(&graphics);
        r->create(nullptr, "NoSuchSettings.ini");
        graphics.set_recording(false);
        r->get_resource_manager()->create_vb_dyn(&VF_XYZ_NORMAL_TEX1, 65535);

        GROUND_FILE_DATA data;
        if (!data.resize(QUADS, QUADS)) std::exit(1);
        data.set_texture("Ground.bmp");
        data.block_size = BLOCK;
        data.blocks_across = data.blocks_along = QUADS / BLOCK;
        data.quad_size = 1.0f;
        for (int i = 0; i < QUADS * QUADS; ++i) *data.cells.get_linear(i) = GROUND_QUAD::tile(i % 4, i / 4 % 4, 4, 4);
        if (!data.save("Meshes\\Ground.GND")) std::exit(1);
        ground = new OBJ_GROUND;
        if (!ground->load_ground("Ground.GND", &paths, nullptr)) std::exit(1);

        // 160 above the centre looking down: the whole ground in view.
        camera.init(nullptr, 0, 0, 0, 1.0f, 1000.0f);
        D3DXMATRIX m;
        D3DXMatrixIdentity(&m);
        m._22 = 0, m._23 = 1;
        m._32 = -1, m._33 = 0;
        m._42 = 160;
        camera.set_matrix(&m);
        camera.activate();
    }
    ~SCENE()
    {
        delete ground;
        D3D_RENDERER* r = D3D_RENDERER::get_instance();
        r->set_camera(nullptr);
        r->destroy();
        r->set_graphics_system(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

void BM_Ground128x128QuadsInBlocksOf16(benchmark::State& state)
{
    static SCENE scene;
    RESOURCE_MANAGER* resources = D3D_RENDERER::get_instance()->get_resource_manager();
    RENDER_LIST* list = RENDER_LIST::get_instance();
    for (auto _ : state) {
        resources->begin_frame();
        scene.ground->update(nullptr);
        list->render_sorted();
    }
    state.counters["quads"] = QUADS * QUADS;
}
BENCHMARK(BM_Ground128x128QuadsInBlocksOf16)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
