// The object family under a level's load of scenery on the fake device (so the
// figure is the objects' own cost): 5,000 simple objects in 50 collections of
// 100 under one top collection, a third of them turning by their rotation
// interpolators, updated and queued on the render list every frame, all of
// them in the camera's view.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "foundation/path_interface.h"
#include "graphics/camera.h"
#include "graphics/d3d_renderer.h"
#include "graphics/mesh_builder.h"
#include "graphics/mesh_manager.h"
#include "graphics/obj_collection.h"
#include "graphics/obj_simple.h"
#include "graphics/render_list.h"
#include "graphics/resource_manager.h"
#include "motion/pos_interpolator.h"
#include "platform/d3dx_math.h"
#include "platform/device_fake.h"
#include "platform/file_system.h"

namespace {

constexpr int COLLECTIONS = 50;
constexpr int PER_COLLECTION = 100;

platform::FAKE_GRAPHICS g_graphics;
PATH_INTERFACE g_paths;
std::string g_dir;

// The data folder in a temporary working directory with one box mesh, the
// renderer and its pool.
void set_up()
{
    static bool done = false;
    if (done) return;
    done = true;
    g_dir = "/tmp/kt_bench_objects_" + std::to_string(::getpid());
    platform::fs_make_folder(g_dir.c_str());
    if (::chdir(g_dir.c_str()) != 0) std::exit(1);
    platform::fs_make_folder("Meshes");
    g_paths.set_roots("", "");
    g_paths.init_sub_folders();
    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    r->set_graphics_system(&g_graphics);
    r->create(nullptr, "NoSuchSettings.ini");
    g_graphics.set_recording(false);
    MESH_BUILDER box;
    box.add_box(1, 1, 1);
    MESH_FILE_DATA mesh;
    if (!box.to_mesh(&mesh) || !mesh.save("Meshes\\BOX.MSH")) std::exit(1);
}

// 50 collections on a 10 x 5 grid, each with 100 boxes on a 10 x 10 grid.
OBJ_COLLECTION* build_scene()
{
    OBJ_COLLECTION* top = new OBJ_COLLECTION;
    for (int c = 0; c < COLLECTIONS; ++c) {
        OBJ_COLLECTION* group = new OBJ_COLLECTION;
        D3DXMatrixTranslation(group->get_local_matrix(), (c % 10 - 4.5f) * 12.0f, (c / 10 - 2.0f) * 12.0f, 0.0f);
        for (int i = 0; i < PER_COLLECTION; ++i) {
            OBJ_SIMPLE* s = new OBJ_SIMPLE;
            s->setup(nullptr, "Box.MSH", &g_paths);
            D3DXMatrixTranslation(s->get_local_matrix(), (i % 10 - 4.5f), (i / 10 - 4.5f), 0.0f);
            if (i % 3 == 0) {
                POS_INTERPOLATOR::ROTATION_IP* turn = new POS_INTERPOLATOR::ROTATION_IP;
                turn->set_speeds(10.0f, 45.0f, 0.0f);
                *s->get_posip() = turn;
            }
            group->get_children()->push_front(s);
        }
        top->get_children()->push_front(group);
    }
    top->calc_bbox();
    return top;
}

void BM_UpdateAndQueue5000ObjectsIn50Collections(benchmark::State& state)
{
    set_up();
    CAMERA camera;
    camera.init(nullptr, 0, 0, -150, 0.5f, 500.0f);
    camera.activate();
    camera.update_axes();
    std::unique_ptr<OBJ_COLLECTION> scene(build_scene());
    RENDER_LIST* list = RENDER_LIST::get_instance();
    FRAMETIMER* timer = D3D_RENDERER::get_instance()->get_frametimer();
    int queued = 0;
    for (auto _ : state) {
        timer->update();
        scene->update(nullptr);
        queued = list->get_opaque_count() + list->get_transparent_count();
        list->clear();
    }
    if (queued != COLLECTIONS * PER_COLLECTION) state.SkipWithError("not every object was in view");
    state.counters["queued"] = queued;
    scene.reset();
    D3D_RENDERER::get_instance()->set_camera(nullptr);
}
BENCHMARK(BM_UpdateAndQueue5000ObjectsIn50Collections)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    set_up();
    MESH_MANAGER::get_instance()->clear();
    D3D_RENDERER::get_instance()->destroy();
    D3D_RENDERER::get_instance()->set_graphics_system(nullptr);
    std::error_code ignored;
    if (::chdir("/") == 0) std::filesystem::remove_all(g_dir, ignored);
    return 0;
}
