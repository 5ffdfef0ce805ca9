#pragma once
// Fixtures of the shot and weapon tests: shot files written into the Shots
// folder from a small description, box actors as targets, frames of the shot
// manager on a fixed step, and the player's helicopter as a player-fired owner.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "actors/player.h"
#include "actors/shot_manager.h"
#include "foundation/file_desc.h"
#include "foundation/stand_in_calls.h"
#include "world/actor_fixture.h"

namespace kt_test {

// A power of two: every game time of these tests is exact.
constexpr double SHOT_FRAME = 1.0 / 64.0;

// What a test shot file says.
struct SHOT_SPEC {
    const char* motion = "THROW";  // "THROW", "HOMING" or any other word
    float speed = 64.0f;           // one unit a frame
    float turn_rate = 0.0f;        // homing
    D3DXVECTOR3 shares{0.0f, 0.0f, 0.0f};
    // Can hit / damage by entry: jeep, heli, enemy, landscape, ground, solid
    // (player shot), solid (enemy shot), bonus.
    bool hits[8] = {false, false, true, true, true, true, true, false};
    float damage[8] = {0, 0, 10, 0, 0, 0, 0, 0};
    bool solid = false;
    float inner = 0.0f, outer = 0.0f;
    float explosion_time = 0.5f, finish_delay = 0.5f, lifetime = 2.0f;
    bool explode_at_end = false;
};

// A weapon's shot sequence read from its file ("Shot= ...", "Intervals= ...").
inline SHOT_MNGR::SEQUENCE* read_sequence(const std::string& path)
{
    FILE_DESC f;
    EXPECT_TRUE(f.open_read(path.c_str())) << path;
    auto* seq = new SHOT_MNGR::SEQUENCE;
    seq->load(&f);
    return seq;
}

inline std::string shot_behaviour(const SHOT_SPEC& s)
{
    char text[2048];
    int n = 0;
    n += std::snprintf(text + n, sizeof text - n, "[MOVE]\nInterpolator= %s\n", s.motion);
    if (std::string(s.motion) == "HOMING") {
        n += std::snprintf(text + n, sizeof text - n, "Speed= %g\nTurn= %g\n", s.speed, s.turn_rate);
    } else {
        n += std::snprintf(text + n, sizeof text - n,
                           "Speed= %g\nShares= %g %g %g\nFlatten= No\nAcceleration= 0 0 0\nOrient= No\n", s.speed,
                           s.shares.x, s.shares.y, s.shares.z);
    }
    n += std::snprintf(text + n, sizeof text - n, "[TARGETS]\n");
    for (int i = 0; i < 8; ++i) {
        n += std::snprintf(text + n, sizeof text - n, "Entry%d= %s %g\n", i, s.hits[i] ? "Yes" : "No", s.damage[i]);
    }
    n += std::snprintf(text + n, sizeof text - n, "Solid= %s\nBlast= %g %g\n", s.solid ? "Yes" : "No", s.inner,
                       s.outer);
    std::snprintf(text + n, sizeof text - n,
                  "[SETTINGS]\nExplosion= %g\nFinish= %g\nLifetime= %g\nOnStart= END\nOnExplode= END\nOnHit= "
                  "END\nExplodeAtEnd= %s\n[*END*]\n",
                  s.explosion_time, s.finish_delay, s.lifetime, s.explode_at_end ? "Yes" : "No");
    return text;
}

// The shot's object: one 2-unit box.
inline std::string shot_scene(const char* name)
{
    return "[*OBJECTS*]\n" + scene_text::collection_head(name) + actor_text::part("Body", "Box.MSH", 0, 0, 0) +
           scene_text::end() + "[*END*]\n";
}

class SHOT_TEST : public ACTOR_TEST {
protected:
    void SetUp() override
    {
        ACTOR_TEST::SetUp();
        std::filesystem::create_directories(folder.dir + "/Shots");
        PATH_INTERFACE* paths = LEVEL::get_instance()->get_path_interface();
        paths->set_roots("", "");
        LEVEL::get_instance()->water_enabled = FALSE;
        clock.settle(SHOT_FRAME);
        SHOT_MNGR::get_instance()->clear();
        SHOT_MNGR::get_instance()->allow_fire();
        enemy_shot_speed_factor = 1.0f;
        STAND_IN::clear();
    }
    void TearDown() override
    {
        SHOT_MNGR::get_instance()->clear();
        if (players_made_) PLAYER::get_instance()->release();
        enemy_shot_speed_factor = 1.0f;
        LEVEL::get_instance()->water_enabled = TRUE;
        ACTOR_TEST::TearDown();
    }

    void write_shot(const char* name, const SHOT_SPEC& spec)
    {
        write_file(folder.dir + "/Shots/" + name + ".dsc", shot_scene(name));
        write_file(folder.dir + "/Shots/" + name + ".Shot", shot_behaviour(spec));
    }
    // A shot of that name fired by owner from pos along dir (a unit axis: the
    // shot's z axis), its x axis level.
    SHOT_MNGR::SHOT* fire(const char* name, ACTOR* owner, D3DXVECTOR3 pos, D3DXVECTOR3 dir = {0, 0, 1},
                          D3DXVECTOR3 carrier = {0, 0, 0})
    {
        SHOT_MNGR::SHOT* shot = SHOT_MNGR::get_instance()->get_desc(name)->acquire_shot();
        D3DXMATRIX start = placement(pos, dir);
        shot->fire(owner, &start, &carrier);
        return shot;
    }
    static D3DXMATRIX placement(D3DXVECTOR3 pos, D3DXVECTOR3 dir)
    {
        D3DXVECTOR3 up = std::fabs(dir.y) > 0.9f ? D3DXVECTOR3(0, 0, -1) : D3DXVECTOR3(0, 1, 0), x, y;
        D3DXVec3Cross(&x, &up, &dir);
        D3DXVec3Normalize(&x, &x);
        D3DXVec3Cross(&y, &dir, &x);
        D3DXMATRIX m;
        D3DXMatrixIdentity(&m);
        m._11 = x.x, m._12 = x.y, m._13 = x.z;
        m._21 = y.x, m._22 = y.y, m._23 = y.z;
        m._31 = dir.x, m._32 = dir.y, m._33 = dir.z;
        m._41 = pos.x, m._42 = pos.y, m._43 = pos.z;
        return m;
    }
    // Frames of the game's order: the clock, the shots' update, then their
    // collision pass.
    void frames(int n)
    {
        for (int i = 0; i < n; ++i) {
            clock.frame(SHOT_FRAME);
            SHOT_MNGR::get_instance()->update();
            SHOT_MNGR::get_instance()->collide();
        }
    }
    std::unique_ptr<TEST_ACTOR> target(int kind, float x, float z, float hp = 100.0f)
    {
        std::unique_ptr<TEST_ACTOR> a = box_actor(kind, x, z, "Box.MSH");
        a->set_hp(hp, hp);
        return a;
    }
    // The helicopter of player 1 (a stand-in vehicle): shots it fires are a
    // player's.
    ACTOR* player_heli()
    {
        PLAYER* player = PLAYER::get_instance();
        player->create_vehicles();
        player->start_level();
        player->next_life_heli(FALSE);
        players_made_ = true;
        return player->get_heli();
    }
    static int pool_size(const char* name)
    {
        return SHOT_MNGR::get_instance()->get_desc(name)->get_pool()->get_count();
    }
    static int live_count() { return SHOT_MNGR::get_instance()->get_live_shots()->get_count(); }
    static D3DXVECTOR3 position(OBJ3D_BASE* o)
    {
        const D3DXMATRIX* m = o->get_world_matrix();
        return D3DXVECTOR3(m->_41, m->_42, m->_43);
    }
    void clear_log() const { LOGFILE::redirect_for_tests((folder.dir + "/LogFile.TxT").c_str()); }
    int log_lines_with(const std::string& text) const
    {
        const std::string log = folder.log_text();
        int n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    }

private:
    bool players_made_ = false;
};

}  // namespace kt_test
