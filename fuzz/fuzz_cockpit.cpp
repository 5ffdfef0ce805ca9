// fuzz-seconds: 30
// Any bytes as the cockpit's files, on the fake device with the three player
// vehicles of a test level: the first part of the input is "Cockpit.dsc" (read
// through the cockpit's creater hook), the rest the settings ".upg" of two icons.
// The cockpit is reset and runs 100 frames of update and drawing while icons are
// added, removed and cleared, the vehicles flash and their hit points change.
// A scene that lacks any part, or holds parts in odd places, must never make it
// read a null part, loop without end or leak an icon.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "../tests/support/cockpit_files.h"
#include "actors/player.h"
#include "effects/font3d.h"
#include "fuzz_fake_renderer.h"
#include "fuzz_input_file.h"
#include "graphics/render_list.h"
#include "graphics/texture_manager.h"
#include "shell/cockpit.h"
#include "shell/menu_manager.h"
#include "world/level.h"

namespace {

constexpr int FRAMES = 100;

void write(const std::string& path, const void* data, size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
}

std::string icon_scene()
{
    return "[*OBJECTS*]\n[OBJ_COLLECTION]\nId= Icon\nMatrix= 1 0 0 0\nMatrix= 0 1 0 0\nMatrix= 0 0 1 0\n"
           "Matrix= 0 0 0 1\nInterpolator= NO_IP\n"
           "[OBJ_SIMPLE]\nId= Face\nMeshID= Box.MSH\nMatrix= 1 0 0 0\nMatrix= 0 1 0 0\nMatrix= 0 0 1 0\n"
           "Matrix= 0 0 0 1\nShadow= 0\nRenderstates= 5 6 Yes Yes No No\nInterpolator= NO_IP\nRenderPri= 0 0\n"
           "EnvMap= NoEnvMap\n[END]\n";
}

struct WORLD {
    FUZZ_FAKE_RENDERER renderer;
    std::string dir;

    WORLD()
    {
        dir = fuzz_scratch_folder("cockpit") + "/";
        kt_cockpit_files::write_data_tree(dir, "Fuzz", 2.0f);
        for (int i = 0; i < 12; ++i) {
            kt_font::write_cell_texture((dir + "Tex/HP_" + std::to_string(i) + ".tga").c_str(), 4, 4, 1, 1);
        }
        const std::string icon = icon_scene();
        for (const char* w : {"Alpha", "Dumbfire"}) write(dir + "Cockpit/" + w + ".dsc", icon.data(), icon.size());
        PLAYER* player = PLAYER::get_instance();
        player->create_vehicles();
        player->get_score1()->set_status(PLAYER::SCORE::PLAYING);
        player->get_score2()->set_status(PLAYER::SCORE::PLAYING);
    }
    ~WORLD()
    {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static WORLD world;
    const size_t cut = size > 0 ? data[0] * size / 256 : 0;
    write(world.dir + "Cockpit/Cockpit.dsc", data, cut);
    write(world.dir + "Cockpit/Alpha.upg", data + cut, size - cut);
    write(world.dir + "Cockpit/Dumbfire.upg", data + cut, size - cut);

    COCKPIT* cockpit = COCKPIT::get_instance();
    PLAYER* player = PLAYER::get_instance();
    LEVEL* level = LEVEL::get_instance();
    cockpit->create();
    cockpit->reset();
    ID_STRING alpha("Alpha"), dumbfire("Dumbfire"), dumbfire_2("Dumbfire_2");
    ACTOR* vehicles[] = {player->get_heli(), player->get_jeep(), player->get_boat()};
    FRAMETIMER* timer = D3D_RENDERER::get_instance()->get_frametimer();
    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    RENDER_LIST* list = RENDER_LIST::get_instance();
    for (int i = 0; i < FRAMES; ++i) {
        ACTOR* vehicle = vehicles[i % 3];
        switch (i % 7) {
            case 0: cockpit->add_upgrade(vehicle, &alpha); break;
            case 1: cockpit->add_upgrade(vehicle, &dumbfire); break;
            case 2: cockpit->add_upgrade(vehicle, &dumbfire_2); break;
            case 3: cockpit->remove_upgrade(vehicle, &alpha); break;
            case 4: cockpit->flash_player(vehicle); break;
            case 5: vehicle->add_hp(-0.3f, TRUE); break;
            default: if (i % 21 == 6) cockpit->clear_upgrades(vehicle);
        }
        level->water_enabled = (i / 10) % 2 ? TRUE : FALSE;
        platform::advance_manual_clock(1.0 / 30.0);
        timer->update();
        list->clear();
        cockpit->update();
        if (r->begin_scene()) {
            list->render_sorted();
            r->end_scene();
        }
        list->clear();
    }
    cockpit->destroy();
    if (COCKPIT::get_upgrade_pool()->get_count() != 0) __builtin_trap();
    // The next input's vehicles start with full hit points again.
    for (ACTOR* vehicle : vehicles) vehicle->add_hp(1.0f - vehicle->get_hp(), TRUE);
    FONT3D_MNGR::get_instance()->clear();
    return 0;
}
