// fuzz-seconds: 60
// Any bytes as a level's "PreCreate.txt" and the two interpolator files it may
// name, "Ip.txt" (text) and "Ip.dsc" (scene): the input is cut into the three
// at its first two zero bytes. The level reads the file, which fills the
// interpolator pool (and the shot and enemy pools); the first pooled
// interpolators are then taken, given to a test actor and updated for 100
// frames each, the text file's "It" and the scene's "It" too. Then the same
// interpolators are given to the parts of a menu (a button, a knob, a plain
// object) as a menu's scripts give them, and fly while it is open, while it
// closes and after its stop. The level's end must leave the pool empty and the
// interpolator factory hook as it was.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "foundation/log_file.h"
#include "foundation/stand_in_calls.h"
#include "graphics/d3d_renderer.h"
#include "platform/d3dx_math.h"
#include "platform/message_box.h"
#include "platform/system_clock.h"
#include "platform/system_process.h"
#include "../tests/support/parts_menu.h"
#include "world/actor.h"
#include "world/level.h"
#include "world/level_posips.h"

namespace {

class FUZZ_ACTOR : public ACTOR {
public:
    FUZZ_ACTOR() { collider.kind = COLLISION_MNGR::KIND_ENEMY; }
    BOOL load_settings() override { return TRUE; }
};

struct WORLD {
    std::string dir;
    std::string level_dir;

    WORLD()
    {
        dir = std::string(::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/kt_fuzz_precreate_" +
              std::to_string(::getpid());
        level_dir = dir + "/Levels/Fuzz/";
        std::error_code ignored;
        std::filesystem::create_directories(level_dir, ignored);
        LOGFILE::redirect_for_tests("/dev/null");
        set_message_box_sink([](const char*, const char*) {});
        platform::set_exit_hook_for_tests([](int) { __builtin_trap(); });
        PATH_INTERFACE* paths = LEVEL::get_instance()->get_path_interface();
        paths->set_roots((dir + "/").c_str(), (dir + "/").c_str());
        paths->init_sub_folders();
        paths->set_level("Fuzz");
        platform::use_manual_clock_for_tests();
        D3D_RENDERER::get_instance()->get_frametimer()->reset();
    }
    ~WORLD()
    {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    void write(const char* name, const uint8_t* data, size_t size) const
    {
        FILE* f = std::fopen((level_dir + name).c_str(), "wb");
        if (!f) return;
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
};

// The piece of [*at, end) up to the next zero byte; *at moves past it.
void take_piece(const uint8_t** at, const uint8_t* end, const uint8_t** piece, size_t* size)
{
    *piece = *at;
    while (*at < end && **at != 0) ++*at;
    *size = static_cast<size_t>(*at - *piece);
    if (*at < end) ++*at;
}

void run_frames(ACTOR* actor, int frames)
{
    FRAMETIMER* timer = D3D_RENDERER::get_instance()->get_frametimer();
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    for (int frame = 0; frame < frames; ++frame) {
        platform::advance_manual_clock(0.02);
        timer->update();
        actor->update(&identity);
    }
}

// Given to the part (the actor itself for null), refused ones back to the pool.
bool give(ACTOR* actor, const char* part, POS_INTERPOLATOR::POS_IP_BASE* ip)
{
    if (!ip) return false;
    ID_STRING id(part ? part : "none");
    if (actor->set_posip(&id, ip)) return true;
    LEVEL::get_instance()->put_pooled_posip(ip);
    return false;
}

void fly(FUZZ_ACTOR* actor, POS_INTERPOLATOR::POS_IP_BASE* ip)
{
    if (give(actor, nullptr, ip)) run_frames(actor, 100);
}

// The first pooled interpolators on the menu's parts in turn: open, closing
// (the fly-out), stopped (everything back to rest and to the pool).
void fly_menu(LEVEL* level)
{
    kt_test::PARTS_MENU menu;
    menu.set_close_duration(0.5f);
    menu.reset();
    const char* parts[] = {"Button", "Knob", "Plain"};
    for (int i = 0; i < 6 && level->get_posip_pool()->get_count() > 0; ++i) {
        POS_INTERPOLATOR::POS_IP_BASE* ip = level->get_posip_pool()->get_first();
        give(&menu, parts[i % 3], level->take_pooled_posip("Ip.txt", ip->get_id()));
    }
    run_frames(&menu, 60);
    menu.die();
    run_frames(&menu, 60);
    menu.stop();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static WORLD world;
    const uint8_t* at = data;
    const uint8_t* end = data + size;
    const char* names[] = {"PreCreate.txt", "Ip.txt", "Ip.dsc"};
    for (const char* name : names) {
        const uint8_t* piece = nullptr;
        size_t length = 0;
        take_piece(&at, end, &piece, &length);
        world.write(name, piece, length);
    }
    LEVEL* level = LEVEL::get_instance();
    POS_INTERPOLATOR::CREATER_BASE* hook = POS_INTERPOLATOR::get_creater();
    level->load_precreate();
    if (POS_INTERPOLATOR::get_creater() != hook) __builtin_trap();
    {
        FUZZ_ACTOR actor;
        actor.load(nullptr, "Fuzz", level->get_path_interface());
        actor.reset();
        for (int i = 0; i < 6 && level->get_posip_pool()->get_count() > 0; ++i) {
            POS_INTERPOLATOR::POS_IP_BASE* ip = level->get_posip_pool()->get_first();
            fly(&actor, level->take_pooled_posip("Ip.txt", ip->get_id()));
        }
        fly(&actor, level->take_pooled_posip("Ip.txt", "It"));
        fly(&actor, level->take_pooled_posip("Ip.dsc", "It"));
        if (POS_INTERPOLATOR::get_creater() != hook) __builtin_trap();
        actor.stop();
    }
    fly_menu(level);
    if (POS_INTERPOLATOR::get_creater() != hook) __builtin_trap();
    level->end();
    if (level->get_posip_pool()->get_count() != 0) __builtin_trap();
    STAND_IN::clear();
    return 0;
}
