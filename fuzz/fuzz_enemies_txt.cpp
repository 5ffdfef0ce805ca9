// fuzz-seconds: 60
// Any bytes as a level's "Enemies.txt": the enemy manager reads its codes and
// its grid, then 1,000 frames of the manager's update release the grid's rows
// against a scroll that moves on by the level's scroll speed (which "Vel="
// rows change) while the view's top edge follows it. The enemies the codes
// name come from a small "DynE" folder: a "Tank" with a hit-point bar marker
// and a short lifetime, a "Drone" whose settings file has no [SETTINGS], any
// other name without files. Along the way a child is hung under an active
// enemy, its parent killed, and creation paused and resumed. Whatever the
// file, nothing may crash, no enemy may be in both lists or in none, and the
// level's end must leave no enemy and no collider behind.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "../tests/world/recording_events.h"
#include "actors/enemy_manager.h"
#include "foundation/stand_in_calls.h"
#include "fuzz_fake_renderer.h"
#include "fuzz_input_file.h"
#include "platform/message_box.h"
#include "world/collision_manager.h"
#include "world/level.h"

namespace {

void write(const std::string& path, const std::string& text)
{
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
}

struct WORLD {
    FUZZ_FAKE_RENDERER renderer;
    std::string dir;
    std::string file;

    WORLD()
    {
        dir = fuzz_scratch_folder("enemies_txt");
        std::error_code ignored;
        std::filesystem::create_directories(dir + "/Levels/Fuzz", ignored);
        std::filesystem::create_directories(dir + "/DynE", ignored);
        file = dir + "/Levels/Fuzz/Enemies.txt";
        set_message_box_sink([](const char*, const char*) {});
        kt_test::register_recording_events();
        PATH_INTERFACE* paths = LEVEL::get_instance()->get_path_interface();
        paths->set_roots((dir + "/").c_str(), (dir + "/").c_str());
        paths->init_sub_folders();
        paths->set_level("Fuzz");
        const std::string collection = "[*OBJECTS*]\n[OBJ_COLLECTION]\nId= Model\nMatrix= 1 0 0 0\nMatrix= 0 1 0 0\n"
                                       "Matrix= 0 0 1 0\nMatrix= 0 0 0 1\nInterpolator= NO_IP\n";
        const std::string marker = "[MARKER]\nId= MARK_HP\nMatrix= 1 0 0 0\nMatrix= 0 1 0 0\nMatrix= 0 0 1 0\n"
                                   "Matrix= 0 3 0 1\n";
        write(dir + "/DynE/Tank.dsc", collection + marker + "[END]\n[*END*]\n");
        write(dir + "/DynE/Tank.end", "[REC] Name= born\n[SETTINGS]\nOnStart= born END\nOnHit= END\nOnHitInv= END\n"
                                      "OnShoot= END\nOnDie= END\nOnImpactGround= END\nOnImpactLSE= END\nEnergy= 3\n"
                                      "LifeTime= 1.5\nDyingTime= 0.5\nContact= 1 1\nKillPoints= 10\n");
        write(dir + "/DynE/Drone.dsc", collection + "[END]\n[*END*]\n");
        write(dir + "/DynE/Drone.end", "[OTHER]\nx= 1\n");
        write(dir + "/DynE/HP.dsc", collection + "[END]\n[*END*]\n");
    }
    ~WORLD()
    {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

// Every enemy is in exactly one of the two lists.
void check_lists(ENEMY_MNGR* mngr)
{
    for (LIST2D<ENEMY_MNGR::ENEMY*>* list : {mngr->get_active(), mngr->get_pool()}) {
        int n = 0;
        for (ENEMY_MNGR::ENEMY* e = list->get_first(); e; e = list->get_next(e)) {
            if (++n > list->get_count()) __builtin_trap();
        }
        if (n != list->get_count()) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static WORLD world;
    write(world.file, std::string(reinterpret_cast<const char*>(data), size));

    LEVEL* level = LEVEL::get_instance();
    ENEMY_MNGR* mngr = ENEMY_MNGR::get_instance();
    FRAMETIMER* timer = D3D_RENDERER::get_instance()->get_frametimer();
    timer->reset();
    level->set_scroll_speed(10.0f);
    D3DXVECTOR3 scroll(0.0f, 0.0f, 1.0f);
    level->set_scroll_pos(&scroll);
    mngr->load();
    mngr->reset_sequence();
    ENEMY_MNGR::ENEMY* parent = nullptr;
    for (int frame = 0; frame < 1000; ++frame) {
        platform::advance_manual_clock(1.0 / 60.0);
        timer->update();
        scroll.z += timer->scale_by_frame_time(level->get_scroll_speed());
        level->set_scroll_pos(&scroll);
        // The camera rides with the scroll, so the view's edges move on too.
        world.renderer.camera.set_position(scroll.x, 0.0f, scroll.z - 10.0f);
        world.renderer.camera.update_axes();
        level->update_view_limits();
        if (frame == 300 && (parent = mngr->get_active()->get_first())) {
            mngr->activate(mngr->get_enemy("Tank"), parent, parent);
        }
        // Active or back in the pool by now: never deleted before the level's end.
        if (frame == 400 && parent) parent->die();
        if (frame == 500) mngr->set_creation_paused(TRUE);
        if (frame == 600) mngr->set_creation_paused(FALSE);
        mngr->update();
        if (frame % 100 == 0) check_lists(mngr);
    }
    check_lists(mngr);
    mngr->clear();
    if (mngr->get_active()->get_count() || mngr->get_pool()->get_count() ||
        COLLISION_MNGR::get_instance()->get_count()) {
        __builtin_trap();
    }
    level->set_scroll_speed(0.0f);
    STAND_IN::clear();
    return 0;
}
