// fuzz-seconds: 60
// Any bytes as a ".rec" file of the level's folder, replayed for 10,000 frames
// under each end mode in turn (the last byte picks the first): the replay stays
// inside its records, and whatever the times and actions say, a binding is
// only ever active or not.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "graphics/d3d_renderer.h"
#include "platform/file_system.h"
#include "platform/system_clock.h"
#include "shell/ktinput_handler.h"
#include "world/level.h"

namespace {

constexpr int FRAMES = 10000;

// The level's folder in a private tree, once per process.
std::string& level_folder()
{
    static std::string folder = [] {
        char tmpl[] = "/tmp/kt_fuzz_replay_XXXXXX";
        const char* dir = mkdtemp(tmpl);
        if (!dir) std::abort();
        const std::string root = std::string(dir) + "/Data";
        platform::fs_make_folder((root + "/Levels/Fuzz").c_str());
        PATH_INTERFACE* paths = LEVEL::get_instance()->get_path_interface();
        paths->set_roots(root.c_str(), root.c_str());
        paths->set_level("Fuzz");
        platform::use_manual_clock_for_tests();
        return root + "/Levels/Fuzz/";
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = level_folder() + "In.rec";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    FRAMETIMER* timer = D3D_RENDERER::get_instance()->get_frametimer();
    timer->reset();
    using SET = KTINPUT_HANDLER::SET;
    SET::replay_end_mode = size ? data[size - 1] % 3 : 0;
    SET set;
    set.set_mode(SET::REPLAYING, "In.rec");
    const int capacity = set.get_capacity();
    if (capacity < 0 || capacity > SET::MAX_RECORDS || capacity > static_cast<int>(size / 12)) __builtin_trap();
    for (int i = 0; i < FRAMES; ++i) {
        set.update();
        if (set.get_mode() == SET::REPLAYING && (set.get_index() < 0 || set.get_index() >= capacity + (capacity == 0)))
            __builtin_trap();
        for (int a = 0; a < SET::ACTION_COUNT; ++a) {
            const BOOL active = set.is_active(a);
            if (active != TRUE && active != FALSE) __builtin_trap();
        }
        platform::advance_manual_clock(1.0 / 60.0);
        timer->update();
    }
    set.set_mode(SET::LIVE, nullptr);
    std::remove(path.c_str());
    return 0;
}
