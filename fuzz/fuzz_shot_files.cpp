// fuzz-seconds: 60
// Any bytes as a shot's behaviour file ("Fuzz.Shot", beside a fixed one-box
// "Fuzz.dsc"), as a weapon's sequence text and as a vehicle's slot line, on
// the fake renderer: the shot is fired from the sequence's emitter and by hand,
// and 200 frames of the shot manager fly and collide it among box actors of
// every collision kind, firing through the slot with its trigger held. Then the
// level's end clears it all. Nothing may crash; no shot may be both live and
// pooled, and nothing may stay registered or current afterwards.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "actors/player.h"
#include "actors/shot_manager.h"
#include "foundation/file_desc.h"
#include "foundation/stand_in_calls.h"
#include "fuzz_fake_renderer.h"
#include "fuzz_input_file.h"
#include "graphics/mesh_builder.h"
#include "graphics/mesh_file.h"
#include "world/actor.h"
#include "world/collision_manager.h"
#include "world/level.h"

namespace {

constexpr int FRAMES = 200;

class FUZZ_ACTOR : public ACTOR {
public:
    explicit FUZZ_ACTOR(int kind) { collider.kind = kind; }
    BOOL load_settings() override { return TRUE; }
};

std::string scene(const char* id)
{
    return std::string("[*OBJECTS*]\n[OBJ_COLLECTION]\nId= ") + id +
           "\nMatrix= 1 0 0 0\nMatrix= 0 1 0 0\nMatrix= 0 0 1 0\nMatrix= 0 0 0 1\nInterpolator= NO_IP\n"
           "[OBJ_COLLECTION]\nId= Barrel\nMatrix= 1 0 0 0\nMatrix= 0 1 0 0\nMatrix= 0 0 1 0\nMatrix= 0 1 0 1\n"
           "Interpolator= NO_IP\n[END]\n"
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

struct WORLD {
    FUZZ_FAKE_RENDERER renderer;
    std::string dir;

    WORLD()
    {
        dir = fuzz_scratch_folder("shots") + "/";
        std::error_code ignored;
        std::filesystem::create_directories(dir + "Shots", ignored);
        std::filesystem::create_directories(dir + "Meshes", ignored);
        std::filesystem::create_directories(dir + "Levels/Fuzz/Player", ignored);
        PATH_INTERFACE* paths = LEVEL::get_instance()->get_path_interface();
        paths->set_roots(dir.c_str(), dir.c_str());
        paths->set_level("Fuzz");
        MESH_BUILDER builder;
        builder.add_box(2, 2, 2);
        MESH_FILE_HEAD head;
        MESH_FILE_DATA box;
        if (builder.to_mesh(&box, &head)) box.save((dir + "Meshes/Box.MSH").c_str());
        const std::string text = scene("Fuzz");
        write(dir + "Shots/Fuzz.dsc", text.data(), text.size());
        write(dir + "Actor.dsc", text.data(), text.size());
        LEVEL::get_instance()->water_enabled = FALSE;
    }
    ~WORLD()
    {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }

    std::unique_ptr<FUZZ_ACTOR> actor(int kind, float x, float z)
    {
        auto a = std::make_unique<FUZZ_ACTOR>(kind);
        FILE_DESC f;
        if (f.open_read((dir + "Actor.dsc").c_str()) && f.find_objects_block()) {
            char keyword[FILE_DESC::NAME_LENGTH], label[FILE_DESC::NAME_LENGTH], id[ID_STRING::LENGTH];
            if (f.read_section(keyword) && f.read_word(label) && f.read_word(id, sizeof id)) {
                a->load(&f, "Target", LEVEL::get_instance()->get_path_interface());
            }
        }
        const D3DXVECTOR3 pos(x, 0, z);
        a->set_pos(&pos);
        a->reset();
        return a;
    }
};

void check(BOOL ok)
{
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static WORLD world;
    write(world.dir + "Shots/Fuzz.Shot", data, size);
    write(world.dir + "Text.txt", data, size);
    SHOT_MNGR* shots = SHOT_MNGR::get_instance();
    COLLISION_MNGR* colliders = COLLISION_MNGR::get_instance();
    shots->allow_fire();
    enemy_shot_speed_factor = 1.5f;

    // The same actors every run (loaded once), live again from their reset.
    static std::unique_ptr<FUZZ_ACTOR> targets[] = {
        world.actor(COLLISION_MNGR::KIND_JEEP_BOAT, 0, 12),   world.actor(COLLISION_MNGR::KIND_HELI, 3, 8),
        world.actor(COLLISION_MNGR::KIND_ENEMY, -3, 20),      world.actor(COLLISION_MNGR::KIND_LANDSCAPE_ENEMY, 0, 30),
        world.actor(COLLISION_MNGR::KIND_BONUS, 1, 5),        world.actor(COLLISION_MNGR::KIND_ENEMY, 0, -6),
    };
    static std::unique_ptr<FUZZ_ACTOR> owner = world.actor(COLLISION_MNGR::KIND_JEEP_BOAT, 0, 0);
    for (auto& t : targets) t->reset();
    owner->reset();
    COLLISION_MNGR::COLLIDER ground;
    ground.kind = COLLISION_MNGR::KIND_GROUND;
    colliders->add_collider(&ground);

    // The bytes as a sequence text and as a slot line.
    SHOT_MNGR::SEQUENCE* from_text = new SHOT_MNGR::SEQUENCE;
    SHOT_MNGR::SLOT slot;
    {
        FILE_DESC file;
        if (file.open_read((world.dir + "Text.txt").c_str())) from_text->load(&file);
        FILE_DESC line;
        if (line.open_read((world.dir + "Text.txt").c_str())) slot.load(&line, owner.get());
    }
    slot.add_sequence(from_text);
    slot.set_enabled(TRUE);
    slot.restore_from_store();
    // And a sequence of the fuzzed shot, firing every frame.
    SHOT_MNGR::SEQUENCE* gun = new SHOT_MNGR::SEQUENCE(shots->get_desc("Fuzz"));
    const float every_frame = 0.0f;
    gun->set_intervals(&every_frame, 1);
    slot.add_sequence(gun);
    KTINPUT_HANDLER::SET input("Fuzz");
    for (int a = 0; a < KTINPUT_HANDLER::SET::ACTION_COUNT; ++a) input.get_binding(a)->active = TRUE;

    D3DXMATRIX start;
    D3DXMatrixIdentity(&start);
    const D3DXVECTOR3 carrier(1, 0, 3);
    if (SHOT_MNGR::SHOT* s = shots->get_desc("Fuzz")->acquire_shot()) s->fire(nullptr, &start, &carrier);
    FRAMETIMER* timer = D3D_RENDERER::get_instance()->get_frametimer();
    const D3DXPLANE ground_plane(0, 1, 0, 0);
    for (int frame = 0; frame < FRAMES; ++frame) {
        platform::advance_manual_clock(1.0 / 30.0);
        timer->update();
        shots->update();
        int fired = 0;
        if (frame < 20) slot.update(&input, &fired);
        from_text->can_hit(targets[2]->get_collider(), nullptr);
        shots->collide();
        check(shots->get_current_shot() == nullptr);
        if (frame % 50 == 0) {
            shots->render_low_shadows(&ground_plane);
            shots->render_high_shadows(&ground_plane);
            shots->draw_debug();
        }
    }
    // Every shot is in one list: live ones are not pooled.
    for (SHOT_MNGR::SHOT* s = shots->get_live_shots()->get_first(); s; s = shots->get_live_shots()->get_next(s)) {
        const LIST2D<SHOT_MNGR::SHOT*>* pool = s->get_desc()->get_pool();
        for (SHOT_MNGR::SHOT* p = pool->get_first(); p; p = pool->get_next(p)) check(p != s);
    }
    shots->clear();
    PLAYER::get_instance()->get_shot_slots()->clear();
    for (auto& t : targets) t->stop();
    owner->stop();
    colliders->remove_collider(&ground);
    check(colliders->get_count() == 0);
    enemy_shot_speed_factor = 1.0f;
    STAND_IN::clear();
    return 0;
}
