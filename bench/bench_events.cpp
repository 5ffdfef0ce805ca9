// The event system and the level's passes:
//   - 5,000 events of one manager updated per frame, which must not allocate
//     (the timed loop's allocations are reported, and the run fails with any);
//   - 1,000 armed watching events a frame (a third each: the last enemy of a
//     kind among 200 enemies in play, score thresholds, a key), which must
//     not allocate either;
//   - a "Level.txt" of 2,000 sections read by the level (its events, then its
//     own sections), the level's clear-up untimed;
//   - both flat-shadow passes over 200 actors (100 low, 100 high) on OpenGL
//     (llvmpipe under Xvfb) at 1024x768, per frame with the clear and the
//     present (the run with 0 actors is the frame without shadows):
//   xvfb-run -s "-screen 0 1280x1024x24" build/bench/bench_events
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bench_text.h"
#include "../tests/world/recording_events.h"
#include "actors/bonus_manager.h"
#include "actors/enemy_manager.h"
#include "counting_new.h"
#include "draw_bench.h"
#include "foundation/file_desc.h"
#include "foundation/log_file.h"
#include "graphics/camera.h"
#include "graphics/d3d_renderer.h"
#include "graphics/flat_shadow.h"
#include "graphics/mesh_builder.h"
#include "graphics/mesh_manager.h"
#include "graphics/render_list.h"
#include "platform/d3dx_math.h"
#include "platform/test_window.h"
#include "world/actor.h"
#include "world/level.h"

namespace {

std::string make_folder(const char* tag)
{
    const std::string dir =
        std::filesystem::temp_directory_path() / ("kt_bench_" + std::string(tag) + "_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

using bench_text::write;

// The manager's update in the timed loop; its allocations are reported, and
// any fails the run.
void time_updates(benchmark::State& state, EVENT_MNGR* mngr)
{
    const long before = bench::g_allocations.load();
    for (auto _ : state) {
        mngr->update();
        benchmark::ClobberMemory();
    }
    const long allocations = bench::g_allocations.load() - before;
    state.counters["allocations"] = static_cast<double>(allocations);
    if (allocations) state.SkipWithError("the update allocated");
}

void BM_event_update_5000(benchmark::State& state)
{
    LOGFILE::redirect_for_tests("/dev/null");
    kt_test::register_recording_events();
    const std::string dir = make_folder("events");
    std::string text;
    for (int i = 0; i < 5000; ++i) text += "[REC] Name= e" + std::to_string(i) + "\n";
    write(dir + "/events.txt", text);
    EVENT_MNGR mngr;
    mngr.load_path((dir + "/events.txt").c_str(), nullptr);
    if (mngr.get_events()->get_count() != 5000) state.SkipWithError("the file did not load");
    time_updates(state, &mngr);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_event_update_5000)->Unit(benchmark::kMicrosecond);

void BM_watching_events_1000(benchmark::State& state)
{
    LOGFILE::redirect_for_tests("/dev/null");
    kt_test::register_recording_events();
    const std::string dir = make_folder("watches");
    std::string text = "[REC] Name= r\n";
    for (int i = 0; i < 1000; ++i) {
        const std::string n = std::to_string(i);
        switch (i % 3) {
        case 0: text += "[ON_NO_DYNE] Name= w" + n + " Events= r END Enemy= Tank" + std::to_string(i % 200) + "\n"; break;
        case 1: text += "[ON_REACH_SCORE] Name= w" + n + " Events= r END T1= 2000000000 T2= 0 T3= 2000000000\n"; break;
        default: text += "[ON_KEYUP] Name= w" + n + " Events= r END Key= Fire\n"; break;
        }
    }
    write(dir + "/watches.txt", text);
    // 200 enemies in play (without files: their defaults), one of each kind.
    ENEMY_MNGR* enemies = ENEMY_MNGR::get_instance();
    for (int i = 0; i < 200; ++i) enemies->activate(enemies->get_enemy(("Tank" + std::to_string(i)).c_str()), nullptr, nullptr);
    if (enemies->get_active()->get_count() != 200) state.SkipWithError("the enemies did not come");
    EVENT_MNGR mngr;
    mngr.load_path((dir + "/watches.txt").c_str(), nullptr);
    if (mngr.get_events()->get_count() != 1001) state.SkipWithError("the file did not load");
    {
        EVENT_MNGR::CURRENT_SCOPE scope(&mngr);
        LIST2D<EVENT_MNGR::EV_BASE*>* list = mngr.get_events();
        // The watches, not the event they would start.
        for (EVENT_MNGR::EV_BASE* e = list->get_next(list->get_first()); e; e = list->get_next(e)) e->start();
    }
    mngr.update();  // the players' manager comes into being in the game's start-up
    time_updates(state, &mngr);
    if (kt_test::find_recording<kt_test::EV_REC>(&mngr, "r")->starts) state.SkipWithError("a watch fired");
    enemies->clear();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_watching_events_1000)->Unit(benchmark::kMicrosecond);

// 2,000 sections as a level's file has them: events of the three built kinds
// and the recording one, start lists, input holders, the level's values and
// sections nobody reads.
std::string level_txt_of(int sections)
{
    std::string text;
    for (int i = 0; i < sections; ++i) {
        const std::string n = std::to_string(i);
        switch (i % 8) {
        case 0: text += "[REC] Name= r" + n + "\n"; break;
        case 1: text += "[START_EVENTS] Name= s" + n + " Events= r" + std::to_string(i - 1) + " END Delay= 2.5\n"; break;
        case 2: text += "[BOX] Name= b" + n + " Text= \"A message of the level\"\n"; break;
        case 3: text += "[EXIT] Name= x" + n + "\n"; break;
        case 4:
            text += "[INPUT_EVENTHOLDER] Input= F" + std::to_string(1 + i % 8) + "DOWN Delay= 0.5 Events= r" +
                    std::to_string(i - 4) + " b" + std::to_string(i - 2) + " END\n";
            break;
        case 5: text += "[SHADOWS] On= Yes Height= 0 Colour= 0 0 0 128\n[WATER] On= No Height= 0\n"; break;
        case 6: text += "[CAMERA] Offset= 0 60 10 Pitch= 45 Limit= 20 Spread= 0.5 0 0 Smoothing= 1\n"; break;
        default: text += "[DEFAULT_SOMETHING] Words= a b c d e f END\n"; break;
        }
    }
    return text + "[SETTINGS] Start= r0 s1 END\n";
}

void BM_load_level_txt_2000_sections(benchmark::State& state)
{
    LOGFILE::redirect_for_tests("/dev/null");
    kt_test::register_recording_events();
    const std::string dir = make_folder("level_txt");
    std::filesystem::create_directories(dir + "/Levels/Bench");
    write(dir + "/Levels/Bench/Level.txt", level_txt_of(2000));
    LEVEL* level = LEVEL::get_instance();
    level->get_path_interface()->set_roots((dir + "/").c_str(), (dir + "/").c_str());
    level->get_path_interface()->set_level("Bench");
    for (auto _ : state) {
        level->load_level_txt();
        state.PauseTiming();
        level->get_event_mngr()->clear();
        level->get_input_holders()->clear();
        level->get_start_holder()->clear();
        state.ResumeTiming();
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_load_level_txt_2000_sections)->Unit(benchmark::kMillisecond);

// A bonus without a settings file: the shadow passes draw the bonuses in play.
class BENCH_BONUS : public BONUS_MNGR::BONUS {
public:
    BOOL load_settings() override { return TRUE; }
};

void BM_shadow_passes_opengl_1024x768(benchmark::State& state)
{
    if (!bench::have_display(state)) return;
    LOGFILE::redirect_for_tests("/dev/null");
    const std::string dir = make_folder("shadows");
    std::filesystem::create_directories(dir + "/Meshes");
    write(dir + "/Game.ini", "[Grafics]\nWindowed=Yes\nZBufferFormat=75\n");
    HWND window = bench::open_gl_renderer(state, 1024, 768, (dir + "/Game.ini").c_str());
    if (!window) return;
    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    r->get_resource_manager()->create_vb_dyn(&VF_XYZ_NORMAL_TEX1, 65535);
    r->get_resource_manager()->create_vb_dyn(&VF_XYZ_DIFFUSE, 65535);
    {
        MESH_BUILDER builder;
        builder.add_box(3, 2, 3);
        MESH_FILE_HEAD head;
        MESH_FILE_DATA data;
        if (!builder.to_mesh(&data, &head) || !data.save((dir + "/Meshes/Box.MSH").c_str())) {
            state.SkipWithError("no mesh");
            return;
        }
    }
    PATH_INTERFACE paths;
    paths.set_roots((dir + "/").c_str(), (dir + "/").c_str());
    paths.init_sub_folders();
    for (int i = 0; i < state.range(0); ++i) {
        // A grid of 20 by 10 under the camera; every other actor flies high.
        const float x = -57.0f + (i % 20) * 6.0f, z = -27.0f + (i / 20) * 6.0f, y = i % 2 ? 20.0f : 5.0f;
        char text[600];
        std::snprintf(text, sizeof text,
                      "[OBJ_COLLECTION]\nId= A\nMatrix= 1 0 0 0\nMatrix= 0 1 0 0\nMatrix= 0 0 1 0\nMatrix= %g %g %g 1\n"
                      "Interpolator= NO_IP\n[OBJ_SIMPLE]\nId= Part\nMeshID= Box.MSH\nMatrix= 1 0 0 0\n"
                      "Matrix= 0 1 0 0\nMatrix= 0 0 1 0\nMatrix= 0 0 0 1\nShadow= 0\n"
                      "Renderstates= 5 6 Yes Yes No No\nInterpolator= NO_IP\nRenderPri= 0 0\nEnvMap= NoEnvMap\n[END]\n",
                      x, y, z);
        write(dir + "/actor.DSC", text);
        FILE_DESC f;
        char keyword[FILE_DESC::NAME_LENGTH], label[FILE_DESC::NAME_LENGTH], id[ID_STRING::LENGTH];
        f.open_read((dir + "/actor.DSC").c_str());
        f.read_section(keyword);
        f.read_word(label);
        f.read_word(id, sizeof id);
        auto* bonus = new BENCH_BONUS;
        bonus->load(&f, id, &paths);
        bonus->update_matrix(nullptr);
        // The manager owns it from here and deletes it at its clear.
        BONUS_MNGR::get_instance()->spawn(bonus, bonus->get_local_matrix());
    }
    FLAT_SHADOW_MANAGER::LIGHT_INFO sun;
    sun.position = D3DXVECTOR3(0, 200, 0);
    sun.radius = 1000.0f;
    FLAT_SHADOW_MANAGER* shadows = FLAT_SHADOW_MANAGER::get_instance();
    shadows->add_light(&sun);
    shadows->set_shadow_color(0x80000000);
    CAMERA camera;
    camera.init(nullptr, 0.0f, 120.0f, 0.0f, 0.1f, 400.0f);
    D3DXMATRIX down;
    D3DXMatrixRotationX(&down, 1.5707964f);
    down._42 = 120.0f;
    camera.set_matrix(&down);
    camera.activate();
    LEVEL* level = LEVEL::get_instance();
    level->shadows_enabled = TRUE;
    for (auto _ : state) {
        r->clear_target(0xFFFFFFFF);
        r->clear_zbuffer_stencil();
        r->set_render_state(platform::RS_STENCILENABLE, TRUE);
        r->set_render_state(platform::RS_ALPHABLENDENABLE, TRUE);
        if (r->begin_scene()) {
            level->render_low_shadows();
            level->render_high_shadows();
            r->end_scene();
        }
        r->present(0);
    }
    shadows->remove_light(&sun);
    BONUS_MNGR::get_instance()->clear();
    MESH_MANAGER::get_instance()->clear();
    r->destroy();
    platform::destroy_test_window(window);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_shadow_passes_opengl_1024x768)->ArgName("actors")->Arg(0)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
