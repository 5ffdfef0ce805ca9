#pragma once
// The helicopter as the player manager spawns it: "Heli.dsc" (one 2-unit box)
// and "Heli.txt" in the player folder of the level "Test", a camera looking
// straight down on it, the game clock on frames of 1/64 s, and player 1's
// input set steered by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "actors/heli.h"
#include "actors/player.h"
#include "graphics/d3d_renderer.h"
#include "shell/game.h"
#include "world/actor_fixture.h"
#include "world/collision_manager.h"
#include "world/level.h"

namespace kt_test {

// A power of two: every game time of these tests is exact.
constexpr double HELI_FRAME = 1.0 / 64.0;

// The flight values of "Heli.txt", in the file's order.
struct HELI_FLIGHT {
    float speed = 0, pitch_acceleration = 0, max_pitch = 0, pitch_damping = 1;
    float roll_acceleration = 0, max_roll = 0, roll_damping = 1;
};

inline std::string heli_settings(const HELI_FLIGHT& f, float energy = 10.0f, const char* on_start = "",
                                 const char* more = "")
{
    char text[1024];
    std::snprintf(text, sizeof text,
                  "[SETTINGS]\nOnStart= %s END\nOnHit= END\nOnHitInv= END\nOnShoot= END\nOnDie= END\n"
                  "Energy= %g\nStartOffset= 0 0 0\nDyingTime= 1\n"
                  "[FLIGHTMODEL]\nSpeed= %g\nPitchAcc= %g\nMaxPitch= %g\nPitchDamping= %g\n"
                  "RollAcc= %g\nMaxRoll= %g\nRollDamping= %g\n%s",
                  on_start, energy, f.speed, f.pitch_acceleration, f.max_pitch, f.pitch_damping, f.roll_acceleration,
                  f.max_roll, f.roll_damping, more);
    return text;
}

class HELI_TEST : public ACTOR_TEST {
protected:
    static constexpr float CAMERA_HEIGHT = 40.0f;

    void SetUp() override
    {
        ACTOR_TEST::SetUp();
        PATH_INTERFACE* paths = level->get_path_interface();
        paths->set_roots("", "");
        paths->init_sub_folders();
        paths->set_level("Test");
        write_file(folder.dir + "/Levels/Test/Player/Heli.dsc",
                   "[*OBJECTS*]\n" + scene_text::collection_head("Heli") +
                       actor_text::part("Body", "Part.MSH", 0, 0, 0) + scene_text::end());
        look_down_at(D3DXVECTOR3(0.0f, 0.0f, 1.0f));
        clock.settle(HELI_FRAME);
        player->get_score1()->reset();
        player->get_score2()->reset();
        player->start_level();
    }
    void TearDown() override
    {
        for (int a = 0; a < KTINPUT_HANDLER::SET::ACTION_COUNT; ++a) hold(a, FALSE);
        GAME::get_instance()->get_camera_move()->reset_mode();
        player->release();
        player->get_score1()->reset();
        player->get_score2()->reset();
        ACTOR_TEST::TearDown();
    }

    // The camera straight above the point, the view's top towards +z.
    void look_down_at(const D3DXVECTOR3& at)
    {
        const float rows[16] = {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, at.x, at.y + CAMERA_HEIGHT, at.z, 1};
        D3DXMATRIX m;
        std::memcpy(m.m, rows, sizeof rows);
        camera.set_matrix(&m);
        camera.update_axes();
    }
    // Half the width and half the depth of the view at the height y.
    static float half_width(float y) { return half_depth(y) * CAMERA::ASPECT; }
    static float half_depth(float y)
    {
        return (CAMERA_HEIGHT - y) * std::tan(CAMERA::FOV_DEGREES * 0.5f * 3.14159265f / 180.0f);
    }

    // A new helicopter of these settings ("Heli.txt" left out when empty),
    // spawned by the player manager: the player's next life.
    PLAYER::HELI* spawn(const std::string& settings, BOOL alive = TRUE)
    {
        const std::string path = folder.dir + "/Levels/Test/Player/Heli.txt";
        std::remove(path.c_str());
        if (!settings.empty()) write_file(path, settings);
        PLAYER::SCORE* record = player->get_score1();
        if (record->get_lives() < 2) record->add_lives(10);
        player->next_life_heli(FALSE);
        PLAYER::HELI* h = heli();
        if (h && alive) h->get_life_state()->set_state(PLAYER::VEHICLE_STATE::ALIVE);
        return h;
    }
    PLAYER::HELI* heli() const { return static_cast<PLAYER::HELI*>(player->get_heli()); }

    void hold(int action, BOOL on, float value = 1.0f)
    {
        KTINPUT_HANDLER::BINDING* b = player->get_score1()->get_inputset()->get_binding(action);
        b->active = on;
        b->value = on ? value : 0.0f;
    }
    // Frames of the helicopter: its update and contact check, then the clock.
    // A helicopter replaced meanwhile waits for the player manager's release.
    void step(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            heli()->update(nullptr);
            heli()->check_collisions();
            clock.frame(HELI_FRAME);
        }
    }
    static D3DXVECTOR3 position(PLAYER::HELI* h)
    {
        const D3DXMATRIX* m = h->get_world_matrix();
        return D3DXVECTOR3(m->_41, m->_42, m->_43);
    }
    static D3DXVECTOR3 scroll()
    {
        D3DXVECTOR3 s;
        LEVEL::get_instance()->get_scroll_pos(&s);
        return s;
    }

    LEVEL* level = LEVEL::get_instance();
    PLAYER* player = PLAYER::get_instance();
};

}  // namespace kt_test
