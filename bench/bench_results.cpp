// The results menu of one frame on the fake device: sixteen rows (eight for
// each player) with their spinning enemy pictures, fifteen counted and the
// last one counting, both totals, updated and drawn (aim: under 300 us of CPU
// a frame).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "../tests/support/cockpit_files.h"
#include "actors/player.h"
#include "../fuzz/fuzz_fake_renderer.h"
#include "effects/font3d.h"
#include "graphics/mesh_manager.h"
#include "graphics/render_list.h"
#include "platform/system_clock.h"
#include "shell/menu_manager.h"
#include "shell/results_menu.h"
#include "world/level.h"

namespace {

// Times one frame of the results menu with both players' scores filled, on a scene and pictures
// written to a temporary folder. The benchmark counts kills for each player, opens the menu
// through the menu manager and runs untimed frames at a hurried rate to bring the count to the
// last row; the timed frames then run at a slow one. The names Kind0 to Kind7 tie the kills to the
// picture files, so both loops must use the same numbering. Afterwards the menus, fonts, meshes
// and renderer are released in that order and the old working folder is restored.
platform::FAKE_GRAPHICS g_graphics;
// Sets the result groups per player, the picture files and the kinds killed; two players make 2 *
// 8 = 16 rows.
constexpr int KINDS = 8;

void write(const std::string& path, const std::string& text)
{
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f || std::fputs(text.c_str(), f) < 0) std::exit(1);
    std::fclose(f);
}

std::string matrix(float x, float y, float z)
{
    // The three fixed lines take 48 characters and %g at most about a dozen for each number, so
    // the text fits well within 160.
    char m[160];
    std::snprintf(m, sizeof m, "Matrix= 1 0 0 0\nMatrix= 0 1 0 0\nMatrix= 0 0 1 0\nMatrix= %g %g %g 1\n", x, y, z);
    return m;
}
std::string simple(const std::string& id, float x, float y)
{
    return "[OBJ_SIMPLE]\nId= " + id + "\nMeshID= Box.MSH\n" + matrix(x, y, 0) +
           "Shadow= 0\nRenderstates= 5 6 Yes Yes No No\nInterpolator= NO_IP\nRenderPri= 0 0\nEnvMap= NoEnvMap\n";
}
std::string marker(const std::string& id, float x, float y) { return "[MARKER]\nId= " + id + "\n" + matrix(x, y, 0); }
std::string group(const std::string& id, const std::string& body, float x = 0, float y = 0)
{
    return "[OBJ_COLLECTION]\nId= " + id + "\n" + matrix(x, y, 10) + "Interpolator= NO_IP\n" + body + "[END]\n";
}

// The folder name must end in a slash, because the sub-folders and file names are appended to it
// directly.
void set_up(const std::string& dir)
{
    if (!kt_cockpit_files::write_data_tree(dir, "Bench", 0.4f)) std::exit(1);
    for (const char* sub : {"Menus", "DynE"}) std::filesystem::create_directories(dir + sub);
    std::string body = group("Continue", simple("Face", -3, -4)) + group("MainMenu", simple("Face", 3, -4)) +
                       marker("MARK_HELISCORE", -4, 4) + marker("MARK_JBSCORE", 4, 4);
    for (int i = 0; i < KINDS; ++i) {
        // Both players' rows share these three markers; only the group around them moves. Row 2,
        // for instance, stands at y = 3 - 2 = 1, at x = -4 for HeliResult2 and x = 4 for
        // JBResult2.
        const std::string row = marker("MARK_Count", -1, 0) + marker("MARK_Score", 1, 0) + marker("MARK_Enemy", 0, 0);
        body += group("HeliResult" + std::to_string(i), row, -4, 3.0f - i);
        body += group("JBResult" + std::to_string(i), row, 4, 3.0f - i);
        // Each picture a small tree, as enemies are.
        write(dir + "DynE/Kind" + std::to_string(i) + ".dsc",
              "[*OBJECTS*]\n" + group("Enemy", simple("Body", 0, 0) + group("Turret", simple("Gun", 0, 1)) +
                                                   group("Weapons", simple("Barrel", 0, 2))));
    }
    write(dir + "Menus/ResultsMenu.dsc", "[*OBJECTS*]\n" + group("Scene", body));
    write(dir + "Menus/ResultsMenu.Menu", "[SETTINGS]\nOnStart= END\nOnDie= END\nStartDelay= 0\nCloseTime= 0\n");
}

void BM_ResultsFrame(benchmark::State& state)
{
    // Redirected before anything else runs, so log lines cost no disk writes.
    LOGFILE::redirect_for_tests("/dev/null");
    platform::use_manual_clock_for_tests();
    CAMERA camera;
    fuzz_start_fake_renderer(&g_graphics, &camera);
    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    const std::string dir = "/tmp/kt_bench_results_" + std::to_string(::getpid()) + "/";
    set_up(dir);
    // The menu's stop saves both records into "Data\" of the working folder.
    char here[4096];
    if (!::getcwd(here, sizeof here) || ::chdir(dir.c_str()) != 0) std::exit(3);

    PLAYER* player = PLAYER::get_instance();
    for (PLAYER::SCORE* s : {player->get_score1(), player->get_score2()}) {
        s->set_status(PLAYER::SCORE::PLAYING);
        // Kind i gets 100 + i kills: 100 for Kind0 up to 107 for Kind7, 828 for each player.
        for (int i = 0; i < KINDS; ++i) {
            ID_STRING kind(("Kind" + std::to_string(i)).c_str());
            // The last row counts for longer than any run.
            for (int k = 0; k < 100 + i; ++k) s->count_kill(&kind, 1);
        }
    }
    MENU_MNGR* menus = MENU_MNGR::get_instance();
    menus->init();
    // The cast is unchecked, so the name must belong to the results menu. A null result stays null
    // through it and ends the program below.
    auto* results = static_cast<MENU_MNGR::RESULTSMENU*>(menus->find_menu("ResultsMenu"));
    if (!results) std::exit(2);
    menus->set_menu("ResultsMenu");
    RENDER_LIST* list = RENDER_LIST::get_instance();
    FRAMETIMER* timer = r->get_frametimer();
    // One frame in the order it needs: clock, timer, an empty list, the menu's update, then
    // drawing. The last clear also runs when begin_scene fails, so no job is left pointing into
    // the menu after the frame.
    auto frame = [&] {
        platform::advance_manual_clock(1.0 / 60.0);
        timer->update();
        list->clear();
        menus->update();
        if (r->begin_scene()) {
            list->render_sorted();
            r->end_scene();
        }
        list->clear();
    };
    // Fifteen rows counted at once, then the last one at the normal rate.
    MENU_MNGR::RESULTSMENU::kill_rate = MENU_MNGR::RESULTSMENU::score_rate = MENU_MNGR::RESULTSMENU::HURRIED_RATE;
    // Stops when the current row is the last, index 15 of 16. The limit of 200 frames ends the
    // loop if the rows stop advancing, and the "row" counter below then shows how far it came.
    for (int f = 0; f < 200 && results->get_current_row() < results->get_row_count() - 1; ++f) frame();
    // Only the kill rate is slowed; the score rate stays hurried. Both are static and outlast this
    // call, so each call sets them afresh before its warm-up.
    MENU_MNGR::RESULTSMENU::kill_rate = 0.001f;
    for (auto _ : state) frame();
    state.counters["rows"] = double(results->get_row_count());
    state.counters["row"] = double(results->get_current_row());
    menus->release();
    // As the level's end does: the fonts and meshes go before their textures.
    FONT3D_MNGR::get_instance()->clear();
    MESH_MANAGER::get_instance()->clear();
    r->destroy();
    r->set_graphics_system(nullptr);
    // Back to the old folder first, since the temporary one is about to be deleted.
    if (::chdir(here) != 0) std::exit(3);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ResultsFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
