// Meshes through the cache on the recording fake device (its log switched off):
// the first load of a 20,000-vertex ".MSH" and of a 5,000-vertex, 30-keyframe
// ".TWM" (file, check, buffers), the cached load that every later object makes,
// and the processor time of one tweened mesh frame (clip step, blend into the
// pooled buffer, draw call).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "graphics/d3d_renderer.h"
#include "graphics/mesh_builder.h"
#include "graphics/mesh_manager.h"
#include "graphics/tween_mesh.h"
#include "platform/device_fake.h"
#include "platform/file_system.h"

namespace {

// Times mesh requests that miss the cache, requests that hit it, and the drawing of an animated
// mesh. All benchmarks depend on set_up, which changes the working directory, starts the renderer
// on the fake device and writes the two mesh files they load by name. They share one MESH_MANAGER,
// so each clears it on leaving and the next starts with an empty cache. main deletes the files and
// shuts the renderer down.
platform::FAKE_GRAPHICS g_graphics;
PATH_INTERFACE g_paths;

// The data folder in a temporary working directory, the renderer and its pool.
void set_up()
{
    // The library may call a benchmark function several times while choosing its iteration count,
    // so repeated calls must do nothing.
    static bool done = false;
    if (done) return;
    done = true;
    std::string dir = "/tmp/kt_bench_meshes_" + std::to_string(::getpid());
    platform::fs_make_folder(dir.c_str());
    // From here on relative paths, including the empty roots given to g_paths, lead into this
    // folder.
    if (::chdir(dir.c_str()) != 0) std::exit(1);
    platform::fs_make_folder("Meshes");
    g_paths.set_roots("", "");
    g_paths.init_sub_folders();
    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    // Set before create, so that the renderer starts on the fake device; no window is passed.
    r->set_graphics_system(&g_graphics);
    r->create(nullptr, "NoSuchSettings.ini");
    g_graphics.set_recording(false);
    r->get_resource_manager()->create_vb_dyn(&VF_XYZ_NORMAL_TEX1, 65535);
    r->get_resource_manager()->create_vb_dyn(&VF_XYZ_DIFFUSE, 65535);

    MESH_BUILDER grid;
    grid.add_grid(100, 50, 199, 99);  // 20,000 vertices
    MESH_FILE_DATA mesh;
    if (!grid.to_mesh(&mesh) || mesh.get_vertex_count() != 20000 || !mesh.save("Meshes\\GRID.MSH")) std::exit(1);

    // Full size from the start, because pointers keeps addresses of its elements.
    std::vector<MESH_FILE_DATA> frames(30);
    std::vector<const MESH_FILE_DATA*> pointers;
    for (int j = 0; j < 30; ++j) {
        MESH_BUILDER b;
        b.add_grid(10, 5, 99, 49);  // 5,000 vertices
        MESH_FILE_DATA* f = &frames[static_cast<size_t>(j)];
        b.to_mesh(f);
        for (int i = 0; i < f->get_vertex_count(); ++i) f->vertices.at(i)->position.y = 0.01f * j * i / 5000.0f;
        pointers.push_back(f);
    }
    TWEEN_FILE_DATA tween;
    if (!tween.levels.resize(1) || !tween.clip_lists.resize(1) ||
        !tween.levels.at(0)->build(pointers.data(), 30, 50.0f)) std::exit(1);
    MEMBUFFER<MESHES::MESH_ANIMATION::ONE_ANIM>* clips = tween.clip_lists.at(0)->get_clips();
    // 30 keyframes have 29 gaps, one clip for each: clip 0 goes from key 0 to 1, clip 28 from 28
    // to 29. No clip leads from the last keyframe back to the first.
    clips->resize(29);
    for (int i = 0; i < 29; ++i) {
        *clips->at(i) = MESHES::MESH_ANIMATION::ONE_ANIM();
        clips->at(i)->key_from = static_cast<DWORD>(i);
        clips->at(i)->key_to = static_cast<DWORD>(i + 1);
    }
    if (!tween.save("Meshes\\WING.TWM")) std::exit(1);
}

void first_load(benchmark::State& state, const char* name)
{
    set_up();
    for (auto _ : state) {
        // Without this, only the first pass would read the file. Dropping the mesh of the previous
        // pass is therefore timed too.
        MESH_MANAGER::get_instance()->clear();
        benchmark::DoNotOptimize(MESH_MANAGER::get_instance()->get_mesh(name, &g_paths));
    }
    MESH_MANAGER::get_instance()->clear();
}

void cached_load(benchmark::State& state, const char* name)
{
    set_up();
    // An untimed load fills the cache, so the loop measures lookups alone.
    MESH_MANAGER::get_instance()->get_mesh(name, &g_paths);
    for (auto _ : state) {
        benchmark::DoNotOptimize(MESH_MANAGER::get_instance()->get_mesh(name, &g_paths));
    }
    MESH_MANAGER::get_instance()->clear();
}

// The file was saved as GRID.MSH, so finding it relies on a lookup that ignores case.
void BM_FirstLoadMsh20000Vertices(benchmark::State& state) { first_load(state, "grid.msh"); }
void BM_CachedLoadMsh20000Vertices(benchmark::State& state) { cached_load(state, "grid.msh"); }
void BM_FirstLoadTwm5000Vertices30Keyframes(benchmark::State& state) { first_load(state, "wing.twm"); }
void BM_CachedLoadTwm5000Vertices30Keyframes(benchmark::State& state) { cached_load(state, "wing.twm"); }
BENCHMARK(BM_FirstLoadMsh20000Vertices)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CachedLoadMsh20000Vertices)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_FirstLoadTwm5000Vertices30Keyframes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CachedLoadTwm5000Vertices30Keyframes)->Unit(benchmark::kNanosecond);

void BM_TweenedMeshFrame5000Vertices(benchmark::State& state)
{
    set_up();
    MESH_BASE* mesh = MESH_MANAGER::get_instance()->get_mesh("wing.twm", &g_paths);
    MESHES::MESH_ANIMATION anim;
    // The animation state is filled once here and then carried from pass to pass.
    if (!mesh || !mesh->get_animation(&anim, 0)) std::exit(1);
    RESOURCE_MANAGER* resources = D3D_RENDERER::get_instance()->get_resource_manager();
    for (auto _ : state) {
        // Starts a new frame for the pooled buffers before the mesh draws from them.
        resources->begin_frame();
        // A fixed step instead of the timer, so the animation advances equally however fast the
        // passes run. The step must come before apply_animation, and that before render, or the
        // draw would show the previous pose.
        anim.update_by(0.016f);
        mesh->apply_animation(&anim);
        mesh->render(nullptr);
    }
    // The mesh pointer came from the cache and must not be used after this.
    MESH_MANAGER::get_instance()->clear();
}
BENCHMARK(BM_TweenedMeshFrame5000Vertices)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Does nothing if a benchmark ran; if a filter skipped them all, it gives the clean-up below a
    // renderer and the right working directory.
    set_up();
    platform::fs_remove("Meshes\\GRID.MSH");
    platform::fs_remove("Meshes\\WING.TWM");
    D3D_RENDERER::get_instance()->destroy();
    // Detached only after destroy, which may still need the fake device.
    D3D_RENDERER::get_instance()->set_graphics_system(nullptr);
    return 0;
}
