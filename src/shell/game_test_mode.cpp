#include "shell/game_test_mode.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "effects/sound_library.h"
#include "foundation/log_file.h"
#include "graphics/d3d_renderer.h"
#include "motion/random.h"
#include "platform/screenshot.h"
#include "platform/system_clock.h"
#include "world/level.h"

namespace TEST_MODE {
namespace {

struct STATE {
    bool active = false;
    SETTINGS settings;
    int frames = 0;
};

STATE& state()
{
    // Never destroyed: a level may still present frames while statics go.
    static auto* s = new STATE;
    return *s;
}

// "120:end.png" -> (120, "end.png"); false for anything else.
bool read_screenshot(const char* entry, std::pair<int, std::string>* out)
{
    char* rest = nullptr;
    errno = 0;
    const long frame = std::strtol(entry, &rest, 10);
    if (errno != 0 || rest == entry || *rest != ':' || frame <= 0 || frame > 100000000 || rest[1] == 0) return false;
    *out = {static_cast<int>(frame), std::string(rest + 1)};
    return true;
}

std::vector<std::pair<int, std::string>> read_screenshots(const char* list)
{
    std::vector<std::pair<int, std::string>> shots;
    std::string text = list ? list : "";
    size_t start = 0;
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        const std::string entry = text.substr(start, comma - start);
        std::pair<int, std::string> shot;
        if (read_screenshot(entry.c_str(), &shot)) {
            shots.push_back(shot);
        } else if (!entry.empty()) {
            log_printf("test mode: KT_TEST_SHOTS entry \"%s\" is not frame:file.png; no screenshot for it", entry.c_str());
        }
        start = comma + 1;
    }
    return shots;
}

}  // namespace

void enter(const SETTINGS& settings)
{
    STATE& s = state();
    s.active = true;
    s.settings = settings;
    s.frames = 0;
    // Stands still between presents; each level start resets the frame timer on it.
    platform::use_manual_clock_for_tests();
    MERSENNE_TWISTER::get_instance()->seed(settings.seed);
    BRIDGE_BASS::force_mute(TRUE);
}

void leave()
{
    STATE& s = state();
    if (!s.active) return;
    s.active = false;
    s.settings = SETTINGS{};
    platform::set_clock_source_for_tests(nullptr);
    BRIDGE_BASS::force_mute(FALSE);
}

BOOL is_active() { return state().active ? TRUE : FALSE; }

int get_frame_count() { return state().frames; }

BOOL enter_from_environment()
{
    const char* frames = std::getenv("KT_TEST_FRAMES");
    if (!frames || !*frames) return FALSE;
    char* rest = nullptr;
    errno = 0;
    const long budget = std::strtol(frames, &rest, 10);
    SETTINGS settings;
    if (errno != 0 || *rest != 0 || budget <= 0 || budget > 100000000) {
        log_printf("test mode: KT_TEST_FRAMES \"%s\" is not a frame count; the run has no frame budget", frames);
    } else {
        settings.frame_budget = static_cast<int>(budget);
    }
    settings.screenshots = read_screenshots(std::getenv("KT_TEST_SHOTS"));
    enter(settings);
    log_printf("test mode: %d frames of 1/60 s, %zu screenshots", settings.frame_budget, settings.screenshots.size());
    return TRUE;
}

void before_present()
{
    STATE& s = state();
    if (!s.active) return;
    const int frame = s.frames + 1;
    for (const auto& shot : s.settings.screenshots) {
        if (shot.first == frame) {
            platform::save_screenshot(D3D_RENDERER::get_instance()->get_device(), shot.second.c_str());
        }
    }
    platform::advance_manual_clock(FRAME_SECONDS);
}

void after_present()
{
    STATE& s = state();
    if (!s.active) return;
    const int frame = ++s.frames;
    if (s.settings.on_frame) s.settings.on_frame(frame);
    if (s.settings.frame_budget > 0 && frame >= s.settings.frame_budget && LEVEL::get_instance()->get_state() != LEVEL::QUIT) {
        log_printf("test mode: the frame budget of %d frames is spent; the game ends", s.settings.frame_budget);
        LEVEL::get_instance()->set_state(LEVEL::QUIT);
    }
}

}  // namespace TEST_MODE
