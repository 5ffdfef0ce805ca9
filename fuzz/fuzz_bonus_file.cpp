// fuzz-seconds: 30
// Any bytes as a bonus: the input up to a line "====" is its ".Bon", the rest
// its scene "Fuzz.dsc" (without that line the whole input is the ".Bon" and the
// scene is a fixed box). On the fake renderer three bonuses of it are spawned
// (one thrown from above the ground of a dry level, one on a water level's
// plane), player 2's jeep is put onto one of them every frame and runs its
// contact check, shots of the jeep hit them, and 300 frames of the bonus
// manager run with its passes. Then the level's end clears it all. Nothing may
// crash; no bonus may be both in play and pooled, none may stay current, and
// nothing may stay registered afterwards.
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "actors/bonus_manager.h"
#include "actors/player.h"
#include "actors/player_vehicles.h"
#include "actors/shot_manager.h"
#include "foundation/stand_in_calls.h"
#include "fuzz_fake_renderer.h"
#include "fuzz_input_file.h"
#include "graphics/mesh_builder.h"
#include "graphics/mesh_file.h"
#include "platform/d3dx_math.h"
#include "world/collision_manager.h"
#include "world/level.h"

namespace {

constexpr int FRAMES = 300;

std::string box_scene(const char* id)
{
    return std::string("[*OBJECTS*]\n[OBJ_COLLECTION]\nId= ") + id +
           "\nMatrix= 1 0 0 0\nMatrix= 0 1 0 0\nMatrix= 0 0 1 0\nMatrix= 0 0 0 1\nInterpolator= NO_IP\n"
           "[OBJ_SIMPLE]\nId= Body\nMeshID= Box.MSH\nMatrix= 1 0 0 0\nMatrix= 0 1 0 0\nMatrix= 0 0 1 0\n"
           "Matrix= 0 0 0 1\nShadow= 0\nRenderstates= 5 6 Yes Yes No No\nInterpolator= NO_IP\nRenderPri= 0 0\n"
           "EnvMap= NoEnvMap\n[END]\n[*END*]\n";
}

void write(const std::string& path, const void* data, size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
}

void write(const std::string& path, const std::string& text) { write(path, text.data(), text.size()); }

struct WORLD {
    FUZZ_FAKE_RENDERER renderer;
    std::string dir;

    WORLD()
    {
        dir = fuzz_scratch_folder("bonus") + "/";
        std::error_code ignored;
        std::filesystem::create_directories(dir + "Boni", ignored);
        std::filesystem::create_directories(dir + "Meshes", ignored);
        std::filesystem::create_directories(dir + "Levels/Fuzz/Player", ignored);
        PATH_INTERFACE* paths = LEVEL::get_instance()->get_path_interface();
        paths->set_roots(dir.c_str(), dir.c_str());
        paths->init_sub_folders();
        paths->set_level("Fuzz");
        MESH_BUILDER builder;
        builder.add_box(2, 2, 2);
        MESH_FILE_HEAD head;
        MESH_FILE_DATA box;
        if (builder.to_mesh(&box, &head)) box.save((dir + "Meshes/Box.MSH").c_str());
        write(dir + "Levels/Fuzz/Player/Jeep.dsc", box_scene("Jeep"));
        write(dir + "Levels/Fuzz/Player/Jeep.txt",
              "[SETTINGS]\nOnStart= END\nOnHit= END\nOnHitInv= END\nOnShoot= END\nOnDie= END\nOnStartJump= END\n"
              "Energy= 1000000\nStartOffset= 0 0 0\nDyingTime= 1\n");
    }
    ~WORLD()
    {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

void check(BOOL ok)
{
    if (!ok) __builtin_trap();
}

BOOL in_list(LIST2D<BONUS_MNGR::BONUS*>* list, BONUS_MNGR::BONUS* b)
{
    for (BONUS_MNGR::BONUS* e = list->get_first(); e; e = list->get_next(e)) {
        if (e == b) return TRUE;
    }
    return FALSE;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static WORLD world;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find("\n====\n");
    write(world.dir + "Boni/Fuzz.Bon", input.substr(0, split));
    write(world.dir + "Boni/Fuzz.dsc", split == std::string::npos ? box_scene("Fuzz") : input.substr(split + 6));
    BONUS_MNGR* bonuses = BONUS_MNGR::get_instance();
    COLLISION_MNGR* colliders = COLLISION_MNGR::get_instance();
    LEVEL* level = LEVEL::get_instance();
    PLAYER* player = PLAYER::get_instance();
    level->water_enabled = FALSE;

    player->start_level();
    player->get_score2()->add_lives(3);
    player->next_life_jeep(FALSE);
    auto* jeep = static_cast<PLAYER_DRIVEN_VEHICLE*>(player->get_jeep());
    if (jeep) jeep->get_life_state()->set_state(PLAYER::VEHICLE_STATE::ALIVE);

    // One from the pool, one loaded at its spawn, one thrown from above.
    {
        FILE_DESC pool_text;
        write(world.dir + "Pool.txt", std::string("Fuzz 1\nEND\n"));
        if (pool_text.open_read((world.dir + "Pool.txt").c_str())) bonuses->load_pool(&pool_text);
    }
    ID_STRING name("Fuzz");
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, 0, 0, 5);
    bonuses->spawn(&name, &m);
    D3DXMatrixTranslation(&m, 4, 0, 2);
    bonuses->spawn(&name, &m);
    D3DXMatrixRotationX(&m, -0.7f);
    m._42 = 6.0f;
    bonuses->spawn(&name, &m);

    SHOT_MNGR::SHOT* shot = SHOT_MNGR::get_instance()->get_desc("FuzzGun")->acquire_shot();
    D3DXMATRIX start;
    D3DXMatrixIdentity(&start);
    if (shot) shot->fire(jeep, &start, nullptr);
    FRAMETIMER* timer = D3D_RENDERER::get_instance()->get_frametimer();
    const D3DXPLANE ground_plane(0, 1, 0, 0);
    for (int frame = 0; frame < FRAMES; ++frame) {
        if (frame == FRAMES / 2) {
            // The second half on a water level: thrown bonuses land on the plane.
            level->water_enabled = TRUE;
            bonuses->spawn(&name, &m);
        }
        platform::advance_manual_clock(1.0 / 30.0);
        timer->update();
        bonuses->update();
        check(bonuses->get_current_bonus() == nullptr);
        LIST2D<BONUS_MNGR::BONUS*>* active = bonuses->get_active();
        if (BONUS_MNGR::BONUS* b = active->get_at(frame % (active->get_count() > 0 ? active->get_count() : 1))) {
            if (jeep) {
                const D3DXMATRIX* w = b->get_world_matrix();
                const D3DXVECTOR3 at(w->_41, w->_42, w->_43);
                jeep->set_pos(&at);
                jeep->check_collisions();
            }
            if (frame % 7 == 0) {
                SHOT_MNGR::get_instance()->set_current_shot(shot);
                b->get_collider()->on_hit(0.5f, nullptr, 0.0f);
                SHOT_MNGR::get_instance()->set_current_shot(nullptr);
            }
        }
        if (frame % 50 == 0) {
            bonuses->render_low_shadows(&ground_plane);
            bonuses->render_high_shadows(&ground_plane);
            D3DXMATRIX mirror;
            D3DXMatrixReflect(&mirror, &ground_plane);
            bonuses->render_mirrored(&mirror);
            bonuses->render_bounding_boxes();
        }
    }
    for (BONUS_MNGR::BONUS* b = bonuses->get_active()->get_first(); b; b = bonuses->get_active()->get_next(b)) {
        check(!in_list(bonuses->get_pool(), b));
    }
    bonuses->clear();
    SHOT_MNGR::get_instance()->clear();
    player->release();
    player->get_score2()->reset();
    check(colliders->get_count() == 0);
    level->water_enabled = FALSE;
    STAND_IN::clear();
    return 0;
}
