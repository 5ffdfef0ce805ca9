// The cockpit of one frame on the fake device: three display parts in play,
// each with six upgrade icons (the four counted weapons and two others), its
// score, bar, five life stamps and the waiting texts, updated and drawn (aim:
// under 150 us of CPU a frame).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "../tests/support/cockpit_files.h"
#include "actors/player.h"
#include "effects/font3d.h"
#include "foundation/log_file.h"
#include "graphics/camera.h"
#include "graphics/d3d_renderer.h"
#include "graphics/mesh_manager.h"
#include "graphics/render_list.h"
#include "platform/device_fake.h"
#include "platform/system_clock.h"
#include "shell/cockpit.h"
#include "world/level.h"

namespace {

platform::FAKE_GRAPHICS g_graphics;

void write(const std::string& path, const std::string& text)
{
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f || std::fputs(text.c_str(), f) < 0) std::exit(1);
    std::fclose(f);
}

std::string matrix(float x, float y, float z)
{
    char m[160];
    std::snprintf(m, sizeof m, "Matrix= 1 0 0 0\nMatrix= 0 1 0 0\nMatrix= 0 0 1 0\nMatrix= %g %g %g 1\n", x, y, z);
    return m;
}
std::string simple(const std::string& id, const std::string& mesh, float x, float y)
{
    return "[OBJ_SIMPLE]\nId= " + id + "\nMeshID= " + mesh + "\n" + matrix(x, y, 10) +
           "Shadow= 0\nRenderstates= 5 6 Yes Yes No No\nInterpolator= NO_IP\nRenderPri= 0 0\nEnvMap= NoEnvMap\n";
}
std::string marker(const std::string& id, float x, float y) { return "[MARKER]\nId= " + id + "\n" + matrix(x, y, 10); }
std::string group(const std::string& id, const std::string& body)
{
    return "[OBJ_COLLECTION]\nId= " + id + "\n" + matrix(0, 0, 0) + "Interpolator= NO_IP\n" + body + "[END]\n";
}
std::string part(const std::string& n, float x)
{
    return group(n, marker("MARK_Score", x, 3) + marker("MARK_Life", x, 2) + simple(n + "_HP", n + "HP.MSH", x, 1) +
                        simple(n + "_Life", "Box.MSH", x, 2) + group("Flash", simple("Flare", "Box.MSH", x, 0)) +
                        group("Upgrades", marker("MARK_First", x, -1)));
}
std::string waiting(const std::string& n) { return group(n, marker("MARK_Text", 0, 0) + simple("Steer_0", "Box.MSH", 0, 0)); }

void set_up(const std::string& dir)
{
    if (!kt_cockpit_files::write_data_tree(dir, "Bench", 0.4f)) std::exit(1);
    // Each bar its own mesh: the bar's texture is set on it.
    for (const char* m : {"HeliHP.MSH", "JeepHP.MSH", "BoatHP.MSH"}) {
        std::filesystem::copy_file(dir + "Meshes/Box.MSH", dir + "Meshes/" + m);
    }
    write(dir + "Cockpit/Cockpit.dsc", "[*OBJECTS*]\n" + group("Scene", part("Heli", -4) + part("Jeep", 0) + part("Boat", 4) +
                                                                             waiting("Continue_Heli") + waiting("Continue_JB")));
    for (const char* w : {"Dumbfire", "Sidewinder", "Bomb", "Mortar", "Laser", "Shield"}) {
        write(dir + "Cockpit/" + w + ".dsc", "[*OBJECTS*]\n" + group("Icon", simple("Face", "Box.MSH", 0, 0)));
        write(dir + "Cockpit/" + w + ".upg", "[SETTINGS]\nOnStart= END\nOnDie= END\nCloseDelay= 0.5\n");
    }
}

void BM_CockpitFrame(benchmark::State& state)
{
    LOGFILE::redirect_for_tests("/dev/null");
    platform::use_manual_clock_for_tests();
    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    r->set_graphics_system(&g_graphics);
    r->create(nullptr, "NoSuchSettings.ini");
    r->get_resource_manager()->create_frame_pool();
    g_graphics.set_recording(false);
    CAMERA camera;
    camera.init(nullptr, 0, 0, -10, 1, 100);
    camera.activate();
    const std::string dir = "/tmp/kt_bench_cockpit_" + std::to_string(::getpid()) + "/";
    set_up(dir);

    PLAYER* player = PLAYER::get_instance();
    player->create_vehicles();
    for (PLAYER::SCORE* s : {player->get_score1(), player->get_score2()}) {
        s->set_status(PLAYER::SCORE::PLAYING);
        s->add_score(123456);
    }
    LEVEL::get_instance()->water_enabled = FALSE;
    COCKPIT* cockpit = COCKPIT::get_instance();
    cockpit->create();
    cockpit->reset();
    // The boat's part shows too: it is player 2's on water, here always on.
    COCKPIT::PLAYER_CP* boat = cockpit->get_cp()->get_boat_hud();
    for (ACTOR* v : {player->get_heli(), player->get_jeep(), player->get_boat()}) {
        for (const char* w : {"Dumbfire", "Sidewinder", "Bomb", "Mortar", "Laser", "Shield"}) {
            ID_STRING id(w);
            cockpit->add_upgrade(v, &id);
        }
    }
    RENDER_LIST* list = RENDER_LIST::get_instance();
    FRAMETIMER* timer = r->get_frametimer();
    for (auto _ : state) {
        platform::advance_manual_clock(1.0 / 60.0);
        timer->update();
        list->clear();
        cockpit->update();
        boat->set_flags(TRUE);
        boat->update(cockpit->get_cp()->get_world_matrix());
        if (r->begin_scene()) {
            list->render_sorted();
            r->end_scene();
        }
        list->clear();
    }
    state.counters["icons"] = double(cockpit->get_cp()->get_heli_hud()->get_upgradebox()->get_icons()->get_count() * 3);
    cockpit->destroy();
    player->release();
    // As the game's end does: the fonts and the meshes (which point at their
    // textures) go before the textures; the next run of this function reads
    // every file anew.
    FONT3D_MNGR::get_instance()->clear();
    MESH_MANAGER::get_instance()->clear();
    r->destroy();
    r->set_graphics_system(nullptr);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_CockpitFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
