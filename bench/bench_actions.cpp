// Actions under load: 200 object collections, each turning on its interpolator
// with an animated point light, a particle action keeping about 20 particles
// alive, a texture animation and a lens flare; 32 of them also with a loop
// sound on the loopback device; and a screen blender over everything. Per frame
// the level light grid is emptied, the particle manager queues its jobs, the
// collections update (and with them their actions), the render list draws, the
// blender draws and the sound is mixed for the frame.
//   BM_actions_gl_frame: at 1024x768 on the OpenGL device: frames per second and
//     the process's CPU milliseconds per frame.
//   BM_actions_fake_update: the collections' updates alone (every action's
//     update) on the fake device: CPU microseconds per frame; and the whole
//     frame on the fake device beside it.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "draw_bench.h"
#include "effects/action.h"
#include "effects/level_lights.h"
#include "effects/particles.h"
#include "effects/screen_blender.h"
#include "effects/sound_actions.h"
#include "effects/sound_library.h"
#include "effects/sound_manager.h"
#include "foundation/file_desc.h"
#include "foundation/log_file.h"
#include "foundation/path_interface.h"
#include "graphics/camera.h"
#include "graphics/d3d_renderer.h"
#include "graphics/obj_collection.h"
#include "graphics/render_list.h"
#include "graphics/render_states.h"
#include "graphics/texture_manager.h"
#include "platform/audio_device.h"
#include "platform/audio_write.h"
#include "platform/d3dx_math.h"
#include "platform/device_fake.h"
#include "platform/file_system.h"
#include "platform/image_codec.h"
#include "platform/system_clock.h"

using namespace platform;

namespace {

// Builds one heavy scene from files it writes itself, then times frames of it on two devices.
// set_up_folder writes the shared data once per process; ACTION_SCENE writes the scene text from
// collection_text, loads it back and starts everything, and its destructor takes the shared
// managers down again. Both benchmarks run 60 untimed frames first, so the timed loop sees a
// settled load. The renderer and the managers are singletons, so a scene has to be gone before the
// renderer is destroyed, and two scenes must not overlap.
constexpr int COLLECTIONS = 200;
constexpr int WITH_SOUND = 32;
// 200 collections in 20 columns make 10 rows. The row offset of 5 in collection_text is half of
// that, so a change here or to COLLECTIONS moves the grid off centre.
constexpr int COLUMNS = 20;
constexpr int RATE = 44100;
// The manual clock's step on the fake device, and on both devices the length of sound mixed per
// frame, whatever the real frame rate is.
constexpr double FRAME_SECONDS = 1.0 / 60;

// Stays empty until set_up_folder has run; main takes that as the sign that there is no folder to
// remove.
std::string g_dir;

// CPU time of the calling thread alone, so work done by other threads in the meantime is left out.
double thread_cpu_seconds()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}
PATH_INTERFACE g_paths;

// The data the collections name, in a working folder of the benchmark's own.
void set_up_folder()
{
    // The benchmark library may call a benchmark function several times while it looks for an
    // iteration count, and both benchmarks come here, so the files are written on the first call
    // only.
    static bool done = false;
    if (done) return;
    done = true;
    // The process id keeps two runs at the same time out of each other's files.
    g_dir = "/tmp/kt_bench_actions_" + std::to_string(::getpid());
    fs_make_folder(g_dir.c_str());
    if (::chdir(g_dir.c_str()) != 0) std::exit(1);
    // The log lies inside the folder and goes with it at the end of main.
    LOGFILE::redirect_for_tests((g_dir + "/log.txt").c_str());
    fs_make_folder("Tex");
    fs_make_folder("Sounds");
    IMAGE image;
    image.resize(64, 32, 0xFFFFFFFF);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) image.pixels[size_t(y) * 64 + size_t(x)] = 0xFF000000u | (x * 4) << 16 | (y * 8);
    write_bmp_image("Tex\\sheet.bmp", image);
    image.resize(16, 16, 0x80FFFFFF);
    image.has_alpha = true;
    write_tga_image("Tex\\puff.tga", image);
    write_tga_image("Tex\\flare.tga", image);
    // A second of a quiet 441 Hz tone, looped by the sounds.
    PCM_SAMPLE tone;
    tone.frequency = RATE;
    tone.channels = 1;
    for (int i = 0; i < RATE; ++i) {
        // 441 Hz at 44100 samples a second is 100 samples a period, so the file holds 441 whole
        // periods and its end meets its start without a jump when looped.
        tone.data.push_back(static_cast<int16_t>(3000.0 * std::sin(2.0 * 3.14159265 * 441.0 * i / RATE)));
    }
    write_wav_file("Sounds/tone.wav", tone);
    if (FILE* f = std::fopen("Game.ini", "w")) {
        std::fputs("[Settings]\nSoundQuality=High\nSoundMaxSamples=64\n", f);
        std::fclose(f);
    }
    g_paths.set_roots("", "");
    g_paths.init_sub_folders();
}

std::string collection_text(int i)
{
    // Centres the grid on the origin: collection 0 (column 0, row 0) lands at x = -9.5 * 3 =
    // -28.5, y = -4.5 * 2.4 = -10.8, and collection 199 (column 19, row 9) at 28.5, 10.8.
    const int column = i % COLUMNS, row = i / COLUMNS;
    const float x = (column - COLUMNS / 2 + 0.5f) * 3.0f, y = (row - 5 + 0.5f) * 2.4f;
    char head[512];
    // ActionCount has to match the number of Action blocks appended below: four for everyone and a
    // fifth, the loop sound, for the first 32. The rotation speeds run from 30 to 89, so
    // neighbours do not turn in step.
    std::snprintf(head, sizeof head,
                  "[OBJ_COLLECTION]\nId= Thing%d\nMatrix= 1 0 0 0\nMatrix= 0 1 0 0\nMatrix= 0 0 1 0\n"
                  "Matrix= %g %g 0 1\nInterpolator= ROTATION_IP\nRotVelocitysXYZ= 0 %d 0\n[ACTIONS]\nActionCount= %d\n",
                  i, x, y, 30 + i % 60, i < WITH_SOUND ? 5 : 4);
    std::string text = head;
    text += "Action= AC_ANIMATED_POINTLIGHT\nID= lamp\nDeltapos= 0 1 0\n"
            "StepCount= 2\nStep= 255 160 60 4 1\nStep= 60 80 255 8 1\n";
    // About 20 alive: 20 a second, living a second.
    text += "Action= AC_LOOPPARTICLES\nID= smoke\nEmitterDesc= 0 0.5 0 0 1 0 40 1 0 0 0 0 1 0.2 0.2\n"
            "MinMaxVelocity= 0.5 1\nParticlesPerSecond= 0\nOnWorld= Yes\n"
            "PDescType= PNORMAL\nXYLength= 0.2 0.2\nGrowfactor= 2\nStartEnergy= 10\nSubEnergie= 10\n"
            "StartRGBA= 255 255 255 128\nStartUV= 0 0\nDeltaUV= 1 1\nDamp%= 10\nGravity= 0 0.5 0\n"
            "TextureID= puff.tga\nFlags= No Yes\nRenderstates= 5 6 Yes No Yes No\n"
            "Mitte= 0 1 0\nXAxis= 1 0 0\nYAxis= 0 1 0\nZAxis= 0 0 1\nExtents= 1 2 1\n"
            "StepCount= 1\nStep= 1 20\nAddObjVel= No\nUseBB= Yes\n";
    // Steps of 0.25 by 0.5 divide the sheet into 4 columns and 2 rows, which gives the 8 sub
    // textures; on the 64 by 32 image each is 16 by 16 pixels.
    text += "Action= AC_TEXTURE_ANIM\nID= sign\nTrigger= TRIG_TIMED 0 0 0 0.1\nOffset= 0 -0.5 0\n"
            "XYDir= 0.5 0 0 0 0.5 0\nTexture= sheet.bmp\nSubTextureCount= 8\nStartUV= 0 0\nDeltaUV= 0.25 0.5\n"
            "Flags= Yes No\nRenderstates= 5 6 Yes No Yes No\n";
    text += "Action= AC_LENSFLARE\nID= glint\nRenderstates= 5 2 No No Yes No\nDeltaVector= 0 0 5\n"
            "Lightposition= 0 1 0\nMaxFlareAngle= 120\nTextureId= flare.tga\nStartUV= 0 0\nDeltaUV= 1 1\n"
            "SubTextureCount= 1\nFlareInfoCount= 3\nFlareInfo= 0 0.05 0\nFlareInfo= 1 0.03 0\nFlareInfo= 1 0.02 0\n";
    if (i < WITH_SOUND) {
        text += "Action= AC_LOOPSOUND\nID= hum\nOffset= 0 0 0\nDirection= 0 0 1\nSound= tone.wav\n"
                "MinMaxDistance= 2 100\nCone= 360 360 100\n";
    }
    return text + "[END]\n";
}

// The collections, the blender and the sound for the life of one benchmark.
struct ACTION_SCENE {
    // Expects a created renderer and the working folder of set_up_folder, because the scene file,
    // the texture and the sound are all named by relative paths.
    explicit ACTION_SCENE(D3D_RENDERER* r) : renderer(r)
    {
        r->get_resource_manager()->create_frame_pool();
        PS2::PMANAGER::get_instance()->set_render_layer(1010);
        LEVELLIGHTS::get_instance()->init_grid(10, 10, 10, 10, 2, 10);
        camera.init(nullptr, 0, 0, -40, 0.5f, 500);
        camera.activate();
        // Chosen before the sound manager is initialised, so that its library comes up on the
        // loopback device, from which frame pulls the mix itself.
        BRIDGE_BASS::use_loopback(TRUE);
        SOUND_MNGR::get_instance()->init(RATE, nullptr, "Game.ini");
        SOUND_MNGR::get_instance()->start();
        {
            FILE_DESC f;
            if (f.open_write("Scene.DSC")) {
                for (int i = 0; i < COLLECTIONS; ++i) f.write_raw(collection_text(i).c_str());
            }
        }
        FILE_DESC f;
        if (f.open_read("Scene.DSC")) {
            char keyword[FILE_DESC::NAME_LENGTH];
            while (f.read_section(keyword)) {
                OBJ3D_BASE* obj = OBJ_COLLECTION::load_object(&f, keyword, &g_paths);
                // A section that yields no object is left out, so the "collections" counter shows
                // how many of the 200 really loaded.
                if (obj) collections.emplace_back(static_cast<OBJ_COLLECTION*>(obj));
            }
        }
        for (auto& c : collections) c->reset();
        blender.init(r->get_texture_manager()->get_texture("puff.tga", &g_paths), 40, 0, 0, 0, 1, 1, 1e6f);
        blender.start();
        blender_states.set_transparent();
    }
    // Collections are stopped and deleted while the managers they registered with still stand; the
    // managers are emptied after that. The renderer is used here too, so the benchmarks close the
    // scene's scope before they call destroy.
    ~ACTION_SCENE()
    {
        for (auto& c : collections) c->stop();
        collections.clear();
        PS2::PMANAGER::get_instance()->clear();
        PS2::PMANAGER::get_instance()->release_index_buffer();
        RENDER_LIST::get_instance()->clear();
        LEVELLIGHTS::get_instance()->disable_lights();
        SOUND_MNGR::get_instance()->release_all();
        SOUND_MNGR::get_instance()->shutdown();
        SOUND_MNGR::get_instance()->set_library(nullptr);
        BRIDGE_BASS::use_loopback(FALSE);
        // The camera is a member and dies right after this body, so the renderer must not keep it.
        renderer->set_camera(nullptr);
    }
    // Adds up the particles of every description the particle manager holds. With 20 for each of
    // 200 collections the sum would be 4000.
    int live_particles()
    {
        int n = 0;
        PS2::PMANAGER::get_instance()->get_descs()->for_each(
            [&](PS2::PDESC_BASE* d) { n += d->get_particles()->get_count(); });
        return n;
    }
    void update_collections()
    {
        for (auto& c : collections) c->update(nullptr);
    }
    // One frame of the game: lights, particles, collections, the pass, the
    // blender over it, the listener and a frame of mixed sound.
    void frame(bool timed_updates, double* update_seconds)
    {
        LEVELLIGHTS::get_instance()->next_frame();
        if (renderer->begin_scene()) {
            PS2::PMANAGER::get_instance()->update();
            const double t0 = bench::cpu_seconds();
            // Runs before the render list draws.
            update_collections();
            if (timed_updates) *update_seconds += bench::cpu_seconds() - t0;
            RENDER_LIST::get_instance()->render();
            blender_states.apply();
            blender.render(-1.0f);
            renderer->end_scene();
        }
        SOUND_MNGR::get_instance()->update_listener(100.0f);
        // 44100 / 60 is 735 sample frames, with two floats each: 1470 floats. The buffer lives in
        // the scene, so only the first frame has to grow it.
        mix.resize(static_cast<size_t>(RATE * FRAME_SECONDS) * 2);
        if (auto* bass = static_cast<SOUNDLIB_BASS*>(SOUND_MNGR::get_instance()->get_library())) {
            bass->get_bridge()->get_device()->render(mix.data(), static_cast<int>(mix.size() / 2));
        }
    }

    // Not owned; the benchmark creates and destroys it around the scene.
    D3D_RENDERER* renderer;
    CAMERA camera;
    std::vector<std::unique_ptr<OBJ_COLLECTION>> collections;
    OTHER_FX::SCREEN_BLENDER blender;
    RENDERSTATES blender_states;
    std::vector<float> mix;
};

// Has to run while the scene is alive, since its destructor empties the lists counted here.
void report_scene(benchmark::State& state, ACTION_SCENE* scene)
{
    state.counters["collections"] = static_cast<double>(scene->collections.size());
    state.counters["live_particles"] = scene->live_particles();
    state.counters["loop_sounds"] = ACTION::AC_LOOPSOUND::get_active_list()->get_count();
}

void BM_actions_gl_frame(benchmark::State& state)
{
    // Without a display the benchmark ends before the folder is made.
    if (!bench::have_display(state)) return;
    set_up_folder();
    HWND window = bench::open_gl_renderer(state, 1024, 768, "bench_actions_defaults.ini");
    if (!window) return;
    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    {
        ACTION_SCENE scene(r);
        // A second of game time first, so that every collection has its particles.
        for (int i = 0; i < 60; ++i) {
            r->clear_target(0xFF102030);
            r->clear_zbuffer_stencil();
            scene.frame(false, nullptr);
            r->present(0);
        }
        bench::FRAME_METER meter;
        double main_thread = 0;
        for (auto _ : state) {
            meter.begin();
            const double t0 = thread_cpu_seconds();
            r->clear_target(0xFF102030);
            r->clear_zbuffer_stencil();
            scene.frame(false, nullptr);
            r->present(0);
            main_thread += thread_cpu_seconds() - t0;
            meter.end();
        }
        meter.report(state);
        state.counters["main_thread_cpu_ms"] = meter.frames ? 1000.0 * main_thread / meter.frames : 0.0;
        report_scene(state, &scene);
    }
    r->destroy();
    platform::destroy_test_window(window);
}
// With UseRealTime the wall clock, not CPU time, decides how many frames fill the five seconds.
BENCHMARK(BM_actions_gl_frame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);

void BM_actions_fake_update(benchmark::State& state)
{
    set_up_folder();
    FAKE_GRAPHICS sys;
    sys.set_recording(false);
    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    r->set_graphics_system(&sys);
    r->create(nullptr, "bench_actions_defaults.ini");
    // Game time now moves only by advance_manual_clock, so each frame is 1/60 s long however
    // slowly it is computed. The timer is reset after the switch so that its first step does not
    // span two clocks.
    use_manual_clock_for_tests();
    r->get_frametimer()->reset();
    {
        ACTION_SCENE scene(r);
        // 60 steps of 1/60 s make one second of game time, the lifetime of a smoke particle.
        for (int i = 0; i < 60; ++i) {
            advance_manual_clock(FRAME_SECONDS);
            r->get_frametimer()->update();
            scene.frame(false, nullptr);
        }
        double updates = 0, whole = 0;
        int frames = 0;
        for (auto _ : state) {
            advance_manual_clock(FRAME_SECONDS);
            r->get_frametimer()->update();
            const double t0 = bench::cpu_seconds();
            // The scene adds its update time to updates, while whole spans the entire frame, so
            // the first is a part of the second.
            scene.frame(true, &updates);
            whole += bench::cpu_seconds() - t0;
            ++frames;
        }
        state.counters["action_update_us_per_frame"] = frames ? 1e6 * updates / frames : 0.0;
        state.counters["fake_frame_us"] = frames ? 1e6 * whole / frames : 0.0;
        report_scene(state, &scene);
    }
    set_clock_source_for_tests(nullptr);
    r->destroy();
    // sys is a local, so the renderer singleton has to let go of it before this function returns,
    // and only after destroy has finished with it.
    r->set_graphics_system(nullptr);
}
BENCHMARK(BM_actions_fake_update)->Unit(benchmark::kMicrosecond)->MinTime(3.0);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!g_dir.empty()) {
        // With an error code remove_all reports a failure there instead of throwing, and a
        // leftover folder does not change the exit code.
        std::error_code ignored;
        std::filesystem::remove_all(g_dir, ignored);
    }
    return 0;
}
