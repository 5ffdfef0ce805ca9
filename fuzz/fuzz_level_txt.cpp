// fuzz-seconds: 60
// Any bytes as a level's "Level.txt": the level's event manager reads its event
// sections (all the game's keywords and the tests' recording keywords), then
// the level reads its own sections; the start list fires, three seconds of
// frames update the events, every input holder's message is dispatched, the
// camera follows and measures its view, and the level's end clears it all.
// The same bytes are then an actor's and a shot's events: each event started,
// a second of frames, reset, started and updated again, and the owner gone.
// Whatever the file, nothing may crash, the current manager must be back to
// none after every call, and the end must leave no event, holder or prefix
// list that points at what it freed. The same bytes are then a menu's
// ".Menu": its events, then every "SETTINGS" section; the menu starts, runs,
// closes and stops on them.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "../tests/world/recording_events.h"
#include "foundation/log_file.h"
#include "foundation/stand_in_calls.h"
#include "graphics/camera.h"
#include "graphics/d3d_renderer.h"
#include "graphics/obj_collection.h"
#include "graphics/render_list.h"
#include "graphics/texture.h"
#include "platform/device_fake.h"
#include "platform/message_box.h"
#include "platform/system_clock.h"
#include "platform/system_messages.h"
#include "platform/system_process.h"
#include "shell/menu_manager.h"
#include "world/actor.h"
#include "world/level.h"
#include "fuzz_input_file.h"

namespace {

struct WORLD {
    std::string dir;
    std::string file;
    platform::FAKE_GRAPHICS graphics;  // screen blends and textures take the fake device
    std::string menu_file;
    CAMERA camera;

    WORLD()
    {
        dir = fuzz_scratch_folder("level_txt");
        std::error_code ignored;
        std::filesystem::create_directories(dir + "/Levels/Fuzz", ignored);
        file = dir + "/Levels/Fuzz/Level.txt";
        std::filesystem::create_directories(dir + "/Menus", ignored);
        menu_file = dir + "/Menus/Fuzz.Menu";
        LOGFILE::redirect_for_tests("/dev/null");
        set_message_box_sink([](const char*, const char*) {});
        platform::set_exit_hook_for_tests([](int) { __builtin_trap(); });
        kt_test::register_recording_events();
        PATH_INTERFACE* paths = LEVEL::get_instance()->get_path_interface();
        paths->set_roots((dir + "/").c_str(), (dir + "/").c_str());
        paths->set_level("Fuzz");
        platform::use_manual_clock_for_tests();
        D3D_RENDERER::get_instance()->get_frametimer()->reset();
        // Texture names come from the input: no cache file is ever written beside one.
        UseCompressedTextures = FALSE;
        D3D_RENDERER* renderer = D3D_RENDERER::get_instance();
        renderer->set_graphics_system(&graphics);
        renderer->create(nullptr, "NoSuchSettings.ini");
        renderer->get_resource_manager()->create_frame_pool();
        graphics.set_recording(false);
        camera.init(nullptr, 0.0f, 60.0f, 11.0f, 0.1f, 200.0f);
        D3D_RENDERER::get_instance()->set_camera(&camera);
    }
    ~WORLD()
    {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

// An owner that reads no settings of its own.
class FUZZ_ACTOR : public ACTOR {
public:
    BOOL load_settings() override { return TRUE; }
};

void check_current()
{
    if (EVENT_MNGR::current) __builtin_trap();
}

// One message of every kind an input holder can wait for.
void dispatch_all(LEVEL* level)
{
    static const UINT messages[] = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_USER + 1, WM_USER + 5};
    static const int keys[] = {VK_SPACE, VK_RETURN, '1', '5', 'K', VK_F1, VK_F8};
    for (UINT m : messages) level->dispatch_input(m, 0, 0);
    for (int k : keys) {
        level->dispatch_input(WM_KEYDOWN, static_cast<WPARAM>(k), 0);
        level->dispatch_input(WM_KEYUP, static_cast<WPARAM>(k), 0);
    }
}

// Every event of the manager started, frames, reset, started and updated again.
void run_owned(EVENT_MNGR* mngr, FRAMETIMER* timer)
{
    auto start_all = [mngr] {
        EVENT_MNGR::CURRENT_SCOPE scope(mngr);
        LIST2D<EVENT_MNGR::EV_BASE*>* list = mngr->get_events();
        for (EVENT_MNGR::EV_BASE* e = list->get_first(); e; e = list->get_next(e)) e->start();
    };
    for (int round = 0; round < 2; ++round) {
        start_all();
        check_current();
        for (int frame = 0; frame < 10; ++frame) {
            platform::advance_manual_clock(0.1);
            timer->update();
            mngr->update();
            check_current();
        }
        mngr->reset();
        check_current();
    }
}

// The file as an actor's events (the actor goes with them) and a shot's.
void run_as_owners(const char* file, FRAMETIMER* timer)
{
    {
        auto actor = std::make_unique<FUZZ_ACTOR>();
        actor->get_event_mngr()->load_path(file, actor->get_owner_info());
        check_current();
        run_owned(actor->get_event_mngr(), timer);
    }
    OBJ_COLLECTION shot;
    OWNER_INFO shot_record;
    shot_record.valid = 0;
    shot_record.object = &shot;
    EVENT_MNGR shot_events;
    shot_events.load_path(file, &shot_record);
    check_current();
    run_owned(&shot_events, timer);
    RENDER_LIST::get_instance()->clear();
}

}  // namespace

bool write(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    return true;
}

// A menu without a scene reading the bytes as its settings, opened and closed.
void run_menu(FRAMETIMER* timer)
{
    MENU_MNGR::MENU menu;
    menu.load("Fuzz");
    menu.load_settings();
    check_current();
    menu.reset();
    check_current();
    for (int frame = 0; frame < 5; ++frame) {
        platform::advance_manual_clock(0.1);
        timer->update();
        menu.update(nullptr);
        check_current();
    }
    menu.die();
    check_current();
    menu.stop();
    check_current();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static WORLD world;
    if (!write(world.file, data, size) || !write(world.menu_file, data, size)) return 0;

    LEVEL* level = LEVEL::get_instance();
    level->set_state(LEVEL::RUNNING);
    level->load_level_txt();
    check_current();
    level->get_start_holder()->fire();
    check_current();
    FRAMETIMER* timer = D3D_RENDERER::get_instance()->get_frametimer();
    for (int frame = 0; frame < 30; ++frame) {
        platform::advance_manual_clock(0.1);
        timer->update();
        level->get_event_mngr()->update();
        check_current();
        if (frame == 10) dispatch_all(level);
        level->move_camera(&world.camera);
    }
    level->get_event_mngr()->reset();
    check_current();
    level->end();
    check_current();
    if (level->get_event_mngr()->get_events()->get_count() || level->get_input_holders()->get_count() ||
        level->get_start_holder()->get_events()->get_count()) {
        __builtin_trap();
    }
    run_as_owners(world.file.c_str(), timer);
    level->set_state(LEVEL::RUNNING);
    run_menu(timer);
    // What a level's file set stays for the next one, as in the game; the
    // recording events' notes do not.
    STAND_IN::clear();
    return 0;
}
