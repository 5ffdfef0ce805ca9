// fuzz-seconds: 30
// Any bytes as a level's "LevelLoader.txt" and "Briefing.txt" (split at the
// first zero byte), beside a loading scene with its bar and the three line
// markers: the loader reads its events and settings, runs the lead-in, loads
// the (empty) level, types the briefing to its end on the fake device, and
// writes its file count back. Nothing may crash or hang, and loading must be
// marked finished with no loader left running.
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "../tests/world/recording_events.h"
#include "foundation/stand_in_calls.h"
#include "fuzz_fake_renderer.h"
#include "fuzz_input_file.h"
#include "platform/message_box.h"
#include "shell/game_test_mode.h"
#include "world/level.h"
#include "world/level_loader.h"

namespace {

const char* const SCENE =
    "[*OBJECTS*]\n"
    "[OBJ_COLLECTION]\nId= Loading\nMatrix= 1 0 0 0\nMatrix= 0 1 0 0\nMatrix= 0 0 1 0\nMatrix= 0 0 5 1\nInterpolator= NO_IP\n"
    "[OBJ_COLLECTION]\nId= LoadingBar\nMatrix= 1 0 0 0\nMatrix= 0 1 0 0\nMatrix= 0 0 1 0\nMatrix= -2 0 0 1\nInterpolator= NO_IP\n[END]\n"
    "[MARKER]\nId= MARK_EndLoad\nMatrix= 1 0 0 0\nMatrix= 0 1 0 0\nMatrix= 0 0 1 0\nMatrix= 2 0 0 1\n"
    "[MARKER]\nId= MARK_Line0\nMatrix= 1 0 0 0\nMatrix= 0 1 0 0\nMatrix= 0 0 1 0\nMatrix= -3 1 0 1\n"
    "[MARKER]\nId= MARK_Line1\nMatrix= 1 0 0 0\nMatrix= 0 1 0 0\nMatrix= 0 0 1 0\nMatrix= -3 0 0 1\n"
    "[MARKER]\nId= MARK_Line2\nMatrix= 1 0 0 0\nMatrix= 0 1 0 0\nMatrix= 0 0 1 0\nMatrix= -3 -1 0 1\n"
    "[END]\n[*END*]\n";

struct WORLD {
    FUZZ_FAKE_RENDERER renderer;
    std::string dir;
    std::string level;

    WORLD()
    {
        dir = fuzz_scratch_folder("loader");
        level = dir + "/Levels/Fuzz/";
        std::error_code ignored;
        std::filesystem::create_directories(level, ignored);
        std::ofstream(level + "LevelLoader.Dsc") << SCENE;
        set_message_box_sink([](const char*, const char*) {});
        kt_test::register_recording_events();
        PATH_INTERFACE* paths = LEVEL::get_instance()->get_path_interface();
        paths->set_roots((dir + "/").c_str(), (dir + "/").c_str());
        paths->set_level("Fuzz");
        // The test mode's clock moves with every present; the export never writes.
        TEST_MODE::SETTINGS settings;
        TEST_MODE::enter(settings);
        LEVEL_LOADER::skip_export_for_tests = true;
    }
    ~WORLD()
    {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

void write(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static WORLD world;
    const uint8_t* zero = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const size_t first = zero ? static_cast<size_t>(zero - data) : size;
    write(world.level + "LevelLoader.txt", data, first);
    const size_t rest = zero ? size - first - 1 : 0;
    write(world.level + "Briefing.txt", zero ? zero + 1 : data, rest);

    LEVEL* level = LEVEL::get_instance();
    level->set_state(LEVEL::RUNNING);
    {
        LEVEL_LOADER loader;
        if (!loader.get_briefing()->is_done()) __builtin_trap();
    }
    if (LEVEL_LOADER::current || !LEVEL_LOADER::loading_finished.load()) __builtin_trap();
    level->end();
    STAND_IN::clear();
    return 0;
}
