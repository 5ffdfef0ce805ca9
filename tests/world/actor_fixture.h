#pragma once
// Fixtures of the actor tests: a test actor that counts what its base does to
// it, scenes of boxes written by the mesh tool (a 2-unit box "Part.MSH", the
// same box with an alpha texture "Pane.MSH" and a 400 by 400 slab "Huge.MSH")
// on the recording fake renderer, and an interpolator kind that notes how it
// is placed, attached and detached.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "foundation/file_desc.h"
#include "foundation/log_file.h"
#include "graphics/scene_fixture.h"
#include "motion/pos_interpolator.h"
#include "world/actor.h"
#include "world/collision_manager.h"
#include "world/level.h"

namespace kt_test {

class TEST_ACTOR : public ACTOR {
public:
    explicit TEST_ACTOR(int kind = COLLISION_MNGR::KIND_NONE) { collider.kind = kind; }

    BOOL load_settings() override
    {
        ++settings_loads;
        return settings_answer;
    }
    void die() override
    {
        ++deaths;
        ACTOR::die();
    }
    void render_flat_shadows(const D3DXPLANE*, BOOL enabled) override { shadow_draws += enabled ? 1 : 0; }

    void set_hp(float value, float max)
    {
        hp = value;
        max_hp = max;
    }
    // The five hooks' holders: 0 "OnStart", 1 "OnHit", 2 "OnHitInv", 3 "OnShoot", 4 "OnDie".
    int fired(int hook)
    {
        EVENT_MNGR::HOLDER* holders[5] = {&on_start_events, &on_hit_events, &on_hit_inv_events, &on_shoot_events,
                                          &on_die_events};
        return holders[hook]->get_fire_count();
    }

    int settings_loads = 0;
    int deaths = 0;
    int shadow_draws = 0;
    BOOL settings_answer = TRUE;
};

// Notes what the actor does with it; its kind number is its own.
class NOTE_IP : public POS_INTERPOLATOR::POS_IP_BASE {
public:
    void load(FILE_DESC*, PATH_INTERFACE*) override {}
    BOOL update(D3DXMATRIX*) override { return FALSE; }
    int get_type() const override { return 77; }
    void place_at(const D3DXMATRIX* m) override
    {
        ++placed;
        placed_at = *m;
    }
    void attach(D3DXMATRIX* start, OBJ3D_BASE* object, OBJ3D_BASE* other) override
    {
        ++attached;
        attached_start = start;
        attached_actor = object;
        attached_part = other;
    }
    void detach() override { ++detached; }

    int placed = 0, attached = 0, detached = 0;
    D3DXMATRIX placed_at{};
    D3DXMATRIX* attached_start = nullptr;
    OBJ3D_BASE* attached_actor = nullptr;
    OBJ3D_BASE* attached_part = nullptr;
};

namespace actor_text {

// A simple part placed by a full matrix (scale included).
inline std::string part(const char* id, const char* mesh, float x, float y, float z, float scale = 1.0f,
                        const char* interpolator = "NO_IP")
{
    char m[256];
    std::snprintf(m, sizeof m, "Matrix= %g 0 0 0\nMatrix= 0 %g 0 0\nMatrix= 0 0 %g 0\nMatrix= %g %g %g 1\n", scale,
                  scale, scale, x, y, z);
    return std::string("[OBJ_SIMPLE]\nId= ") + id + "\nMeshID= " + mesh + "\n" + m +
           "Shadow= 0\nRenderstates= 5 6 Yes Yes No No\nInterpolator= " + interpolator +
           "\nRenderPri= 0 0\nEnvMap= NoEnvMap\n";
}

inline std::string group(const char* id, const std::string& body)
{
    return scene_text::collection_head(id) + body + scene_text::end();
}

}  // namespace actor_text

class ACTOR_TEST : public SCENE_TEST {
protected:
    void SetUp() override
    {
        SCENE_TEST::SetUp();
        ASSERT_TRUE(tool("box Meshes/Part.MSH --size 2 2 2 --texture white.bmp"));
        ASSERT_TRUE(tool("box Meshes/Pane.MSH --size 2 2 2 --texture glass.tga"));
        ASSERT_TRUE(tool("box Meshes/Huge.MSH --size 400 4 400 --texture white.bmp"));
        COLLISION_MNGR::get_instance()->clear();
    }
    void TearDown() override
    {
        COLLISION_MNGR::get_instance()->clear();
        LEVEL::get_instance()->get_posip_pool()->clear();
        SCENE_TEST::TearDown();
        // The game's own tests in this program read the log of their folder.
        LOGFILE::redirect_for_tests("LogFile.TxT");
    }

    static bool tool(const std::string& args)
    {
        const std::string command = std::string("\"") + KT_MESH_TOOL + "\" " + args + " >/dev/null";
        return std::system(command.c_str()) == 0;
    }

    // An actor of that kind loaded from a collection block with this body,
    // as its owner loads it: the owner reads the head, the actor the rest.
    template <class A = TEST_ACTOR>
    std::unique_ptr<A> load_actor(const std::string& body, int kind = COLLISION_MNGR::KIND_NONE,
                                  const char* id = "Actor", const char* interpolator = "NO_IP")
    {
        write_file(folder.dir + "/Actor.DSC", scene_text::collection_head(id, 0, 0, 0, interpolator) + body +
                                                  scene_text::end());
        FILE_DESC f;
        EXPECT_TRUE(f.open_read("Actor.DSC"));
        char keyword[FILE_DESC::NAME_LENGTH], label[FILE_DESC::NAME_LENGTH], name[ID_STRING::LENGTH];
        EXPECT_TRUE(f.read_section(keyword) && f.read_word(label) && f.read_word(name, sizeof name));
        auto actor = std::make_unique<A>(kind);
        actor->load(&f, name, &folder.paths);
        return actor;
    }
    // A live actor of one box at (x, y, z).
    template <class A = TEST_ACTOR>
    std::unique_ptr<A> box_actor(int kind, float x, float z, const char* mesh = "Part.MSH", float y = 0.0f)
    {
        std::unique_ptr<A> a = load_actor<A>(actor_text::part("Body", mesh, 0, 0, 0), kind);
        const D3DXVECTOR3 pos(x, y, z);
        a->set_pos(&pos);
        a->reset();
        return a;
    }
};

}  // namespace kt_test
