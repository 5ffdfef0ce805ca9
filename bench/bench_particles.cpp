// Particles under load: 5,000 live particles of one sorted, fading, textured
// description (quads about 8 pixels across) stepped, sorted and drawn every
// frame at 1024x768 on the OpenGL device, an emitter topping the cloud up as
// particles die; the same inside a level's whole frame, with the background's
// sky box drawn in its own pass and an opaque box in front of the fountain's
// foot; and the engine's own processor time of stepping, sorting and writing the
// 5,000 on the fake device with its log switched off.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string>

#include "effects/particle_emitter.h"
#include "effects/particles.h"
#include "foundation/path_interface.h"
#include "graphics/bgobj_manager.h"
#include "graphics/camera.h"
#include "graphics/mesh_builder.h"
#include "graphics/mesh_file.h"
#include "graphics/mesh_manager.h"
#include "graphics/d3d_renderer.h"
#include "graphics/render_list.h"
#include "platform/d3dx_math.h"
#include "platform/device_fake.h"
#include "platform/file_system.h"
#include "platform/image_codec.h"
#include "platform/system_clock.h"
#include "platform/test_window.h"

using namespace platform;

namespace {

constexpr int LIVE = 5000;
constexpr float DISTANCE = 30.0f;
// 8 pixels at 1024x768, 45 degrees of view, DISTANCE away.
constexpr float QUAD_SIZE = 8.0f * DISTANCE / 927.0f;
constexpr const char* NO_SETTINGS = "bench_particles_defaults.ini";

PATH_INTERFACE g_paths;

void write_mesh(const char* name, const char* texture, const MESH_BUILDER& shapes)
{
    MESH_FILE_HEAD head;
    head.set_texture(texture);
    MESH_FILE_DATA data;
    if (!shapes.to_mesh(&data, &head) || !data.save(name)) std::exit(1);
}

// A level file with a sky box (an inward cube of two colours around the camera)
// and an opaque box in front of the fountain's foot, and their meshes.
void write_level()
{
    fs_make_folder("Meshes");
    IMAGE sky;
    sky.resize(16, 16);
    for (int i = 0; i < 256; ++i) sky.pixels[static_cast<size_t>(i)] = i < 128 ? 0xFF183070u : 0xFF206018u;
    write_bmp_image("Tex\\sky.bmp", sky);
    IMAGE crate;
    crate.resize(8, 8, 0xFF806040u);
    write_bmp_image("Tex\\crate.bmp", crate);
    MESH_BUILDER cube;
    cube.add_inward_cube(400);
    write_mesh("Meshes\\Sky.MSH", "sky.bmp", cube);
    MESH_BUILDER box;
    box.add_box(8, 5, 2);
    write_mesh("Meshes\\Crate.MSH", "crate.bmp", box);
    const char* identity = "Matrix= 1 0 0 0\nMatrix= 0 1 0 0\nMatrix= 0 0 1 0\n";
    std::string level = "[*OBJECTS*]\n[OBJ_COLLECTION]\nId= Bg_sky\n";
    level += std::string(identity) + "Matrix= 0 0 0 1\nInterpolator= NO_IP\n";
    level += "[OBJ_SIMPLE]\nId= Bg_sky_cube\nMeshID= Sky.MSH\n" + std::string(identity) +
             "Matrix= 0 0 0 1\nShadow= 0\nRenderstates= 5 6 Yes No No No\nInterpolator= NO_IP\nRenderPri= 0 0\n"
             "EnvMap= NoEnvMap\n[END]\n";
    level += "[OBJ_SIMPLE]\nId= Bg_crate\nMeshID= Crate.MSH\n" + std::string(identity) +
             "Matrix= 0 -7 -3 1\nShadow= 0\nRenderstates= 5 6 Yes Yes No No\nInterpolator= NO_IP\nRenderPri= 0 0\n"
             "EnvMap= NoEnvMap\n";
    level += "[*END*]\n[*GLOBALS*]\n[SKYBOX]\nSkyBoxID= Bg_sky\n[*END*]\n";
    FILE* f = std::fopen("Level.DSC", "wb");
    if (!f) std::exit(1);
    std::fwrite(level.data(), 1, level.size(), f);
    std::fclose(f);
}

// A working folder with a soft round texture and the level of the sky box.
void set_up_folder()
{
    static bool done = false;
    if (done) return;
    done = true;
    const std::string dir = "/tmp/kt_bench_particles_" + std::to_string(::getpid());
    fs_make_folder(dir.c_str());
    if (::chdir(dir.c_str()) != 0) std::exit(1);
    fs_make_folder("Tex");
    IMAGE image;
    image.resize(16, 16);
    image.has_alpha = true;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const float dx = x - 7.5f, dy = y - 7.5f;
            const float a = std::max(0.0f, 1.0f - (dx * dx + dy * dy) / 64.0f);
            image.pixels[static_cast<size_t>(y * 16 + x)] = static_cast<uint32_t>(a * 255.0f) << 24 | 0xFFFFFF;
        }
    }
    write_tga_image("Tex\\puff.tga", image);
    g_paths.set_roots("", "");
    g_paths.init_sub_folders();
    write_level();
}

// The game's pooled buffers and particle layer and a camera DISTANCE in front of
// the origin, for the life of one benchmark; the particles go with it.
struct PARTICLE_SCENE {
    explicit PARTICLE_SCENE(D3D_RENDERER* r) : renderer(r)
    {
        r->get_resource_manager()->create_frame_pool();
        PS2::PMANAGER::get_instance()->set_render_layer(1010);
        camera.init(nullptr, 0, 0, -DISTANCE, 0.5f, 500);
        camera.activate();
    }
    ~PARTICLE_SCENE()
    {
        PS2::PMANAGER::get_instance()->clear();
        PS2::PMANAGER::get_instance()->release_index_buffer();
        renderer->set_camera(nullptr);
    }
    D3D_RENDERER* renderer;
    CAMERA camera;
};

// A wide fountain in front of the camera, sorted and fading.
void make_fountain(PS2::PEMITTER_CONE_LOOP* e, float lifetime)
{
    e->init_default("puff.tga", FALSE, &g_paths);
    PS2::PDESC_BASE* d = e->get_desc();
    d->set_xy_length(QUAD_SIZE, QUAD_SIZE);
    d->set_lifetime(lifetime);
    d->set_start_rgba(255, 230, 200, 160);
    d->set_alpha_fade(TRUE);
    d->set_sorted(TRUE);
    const D3DXVECTOR3 gravity(0, -1.0f, 0);
    d->set_gravity(&gravity);
    PS2::EMITTER_DESC* cone = e->get_emitter_desc();
    cone->origin = D3DXVECTOR3(0, -9, 0);
    cone->set_angle(70);
    cone->extent1 = 12;
    cone->extent2 = 4;
    e->set_speed(2, 7);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    e->set_matrix(&identity);
}

// New particles for the ones that died, so `live` stay alive.
void top_up(PS2::PEMITTER_CONE_LOOP* e, int live = LIVE)
{
    // One burst emits at most PEMITTER_CONE_LOOP::MAX_PER_CALL.
    for (int burst = 0; burst < 4; ++burst) {
        const int missing = live - e->get_desc()->get_particles()->get_count();
        if (missing <= 0) {
            return;
        }
        e->set_rate(static_cast<float>(missing));
        e->emit_burst();
    }
}

double seconds(clockid_t clock)
{
    timespec t;
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The argument is the number of live particles: 0 gives the frame without them.
void BM_particles_gl_frame(benchmark::State& state)
{
    const int live = static_cast<int>(state.range(0));
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    set_up_folder();
    HWND window = create_test_window(1024, 768);
    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    r->set_graphics_system(nullptr);
    r->create(window, NO_SETTINGS);
    if (!window || !r->get_device()) {
        state.SkipWithError("no device");
        return;
    }
    {
        PARTICLE_SCENE scene(r);
        PS2::PEMITTER_CONE_LOOP fountain;
        make_fountain(&fountain, 2.5f);
        top_up(&fountain, live);
        double thread_cpu = 0, process_cpu = 0;
        int frames = 0;
        for (auto _ : state) {
            const double t0 = seconds(CLOCK_THREAD_CPUTIME_ID), p0 = seconds(CLOCK_PROCESS_CPUTIME_ID);
            r->clear_target(0xFF000000);
            r->clear_zbuffer_stencil();
            if (r->begin_scene()) {
                PS2::PMANAGER::get_instance()->update();
                top_up(&fountain, live);
                RENDER_LIST::get_instance()->render();
                r->end_scene();
            }
            r->present(0);
            thread_cpu += seconds(CLOCK_THREAD_CPUTIME_ID) - t0;
            process_cpu += seconds(CLOCK_PROCESS_CPUTIME_ID) - p0;
            ++frames;
        }
        state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
        state.counters["main_thread_cpu_ms"] = frames ? 1000.0 * thread_cpu / frames : 0.0;
        state.counters["process_cpu_ms"] = frames ? 1000.0 * process_cpu / frames : 0.0;
        state.counters["live"] = fountain.get_desc()->get_particles()->get_count();
    }
    r->destroy();
    destroy_test_window(window);
}
BENCHMARK(BM_particles_gl_frame)->Arg(LIVE)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);

// A level's whole frame: the background's sky pass (its own depth clear and
// scene) and update, the fountain topped up, then the main pass with its own
// depth clear drawing the box and the particles. No colour clear: the sky
// covers the screen. The argument is the number of live particles.
void BM_particles_gl_level_frame(benchmark::State& state)
{
    const int live = static_cast<int>(state.range(0));
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    set_up_folder();
    HWND window = create_test_window(1024, 768);
    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    r->set_graphics_system(nullptr);
    r->create(window, NO_SETTINGS);
    if (!window || !r->get_device()) {
        state.SkipWithError("no device");
        return;
    }
    {
        PARTICLE_SCENE scene(r);
        BGOBJ_MANAGER background;
        background.load("Level.DSC", &g_paths, "Bg_");
        background.reset();
        if (!background.get_skybox()->get_collection() || background.get_objects()->get_count() != 1) {
            state.SkipWithError("the level file did not load");
            return;
        }
        PS2::PEMITTER_CONE_LOOP fountain;
        make_fountain(&fountain, 2.5f);
        top_up(&fountain, live);
        double thread_cpu = 0, process_cpu = 0;
        int frames = 0;
        for (auto _ : state) {
            const double t0 = seconds(CLOCK_THREAD_CPUTIME_ID), p0 = seconds(CLOCK_PROCESS_CPUTIME_ID);
            background.render();
            background.update();
            top_up(&fountain, live);
            r->clear_zbuffer_stencil();
            if (r->begin_scene()) {
                RENDER_LIST::get_instance()->render();
                r->end_scene();
            }
            RENDER_LIST::get_instance()->clear();
            r->present(0);
            thread_cpu += seconds(CLOCK_THREAD_CPUTIME_ID) - t0;
            process_cpu += seconds(CLOCK_PROCESS_CPUTIME_ID) - p0;
            ++frames;
        }
        state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
        state.counters["main_thread_cpu_ms"] = frames ? 1000.0 * thread_cpu / frames : 0.0;
        state.counters["process_cpu_ms"] = frames ? 1000.0 * process_cpu / frames : 0.0;
        state.counters["live"] = fountain.get_desc()->get_particles()->get_count();
        background.clear();
    }
    MESH_MANAGER::get_instance()->clear();
    r->destroy();
    destroy_test_window(window);
}
BENCHMARK(BM_particles_gl_level_frame)->Arg(LIVE)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);

// Stepping, sorting and writing only: the particles outlive the run, the frame
// time is a steady 1/60 s, and the fake device does nothing with the vertices.
void BM_particles_fake_step_sort_write_5000(benchmark::State& state)
{
    set_up_folder();
    FAKE_GRAPHICS sys;
    sys.set_recording(false);
    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    r->set_graphics_system(&sys);
    r->create(nullptr, NO_SETTINGS);
    use_manual_clock_for_tests();
    r->get_frametimer()->reset();
    for (int i = 0; i < 10; ++i) {
        advance_manual_clock(1.0 / 60);
        r->get_frametimer()->update();
    }
    {
        PARTICLE_SCENE scene(r);
        PS2::PEMITTER_CONE_LOOP fountain;
        make_fountain(&fountain, 1e6f);
        top_up(&fountain);
        for (auto _ : state) {
            r->get_resource_manager()->begin_frame();
            PS2::PMANAGER::get_instance()->update();
            RENDER_LIST::get_instance()->render();
        }
        state.counters["us_per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * 1e-6,
                                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        state.counters["live"] = fountain.get_desc()->get_particles()->get_count();
    }
    set_clock_source_for_tests(nullptr);
    r->destroy();
    r->set_graphics_system(nullptr);
}
BENCHMARK(BM_particles_fake_step_sort_write_5000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
