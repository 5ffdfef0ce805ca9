#include "shell/game_test_mode.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "effects/sound_library.h"
#include "foundation/log_file.h"
#include "graphics/d3d_renderer.h"
#include "motion/random.h"
#include "platform/screenshot.h"
#include "platform/system_clock.h"
#include "world/level_loader.h"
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

// Frame numbers and budgets are plain decimal digits, 1 to MAX_FRAMES (some
// 19 days of frames): no sign, no spaces, no exponent. *end is left on the
// first character after the digits. False for anything else.
bool read_frame_number(const char* text, const char** end, int* out)
{
    long long value = 0;
    const char* p = text;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > MAX_FRAMES) return false;
    }
    if (p == text || value <= 0) return false;
    *end = p;
    *out = static_cast<int>(value);
    return true;
}

// "120:end.png" -> (120, "end.png"); false for anything else.
bool read_screenshot(const char* entry, std::pair<int, std::string>* out)
{
    const char* rest = nullptr;
    int frame = 0;
    if (!read_frame_number(entry, &rest, &frame) || *rest != ':' || rest[1] == 0) return false;
    *out = {frame, std::string(rest + 1)};
    return true;
}

// Shots after the budget's last frame never come: each is logged and left out.
std::vector<std::pair<int, std::string>> read_screenshots(const char* list, int frame_budget)
{
    std::vector<std::pair<int, std::string>> shots;
    std::string text = list ? list : "";
    size_t start = 0;
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        const std::string entry = text.substr(start, comma - start);
        std::pair<int, std::string> shot;
        if (!read_screenshot(entry.c_str(), &shot)) {
            if (!entry.empty()) {
                log_printf("test mode: KT_TEST_SHOTS entry \"%s\" is not frame:file.png; no screenshot for it",
                           entry.c_str());
            }
        } else if (shot.first > frame_budget) {
            log_printf("test mode: KT_TEST_SHOTS entry \"%s\" comes after the frame budget of %d frames; no "
                       "screenshot for it",
                       entry.c_str(), frame_budget);
        } else {
            shots.push_back(shot);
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

ENVIRONMENT enter_from_environment()
{
    const char* frames = std::getenv("KT_TEST_FRAMES");
    if (!frames) return ENVIRONMENT::NOT_SET;
    SETTINGS settings;
    const char* rest = nullptr;
    if (!read_frame_number(frames, &rest, &settings.frame_budget) || *rest != 0) {
        // Without a budget the run would never end, and a script waiting for it neither.
        char text[512];
        std::snprintf(text, sizeof text,
                      "test mode: KT_TEST_FRAMES \"%.200s\" is not a frame count from 1 to %d; the game does not start",
                      frames, MAX_FRAMES);
        std::fprintf(stderr, "%s\n", text);
        log_line(text);
        return ENVIRONMENT::REFUSED;
    }
    settings.screenshots = read_screenshots(std::getenv("KT_TEST_SHOTS"), settings.frame_budget);
    const char* skip = std::getenv("KT_TEST_SKIP_LOADING");
    settings.skip_loading_frames = skip && std::strcmp(skip, "1") == 0;
    enter(settings);
    log_printf("test mode: %d frames of 1/60 s, %zu screenshots", settings.frame_budget, settings.screenshots.size());
    return ENVIRONMENT::ENTERED;
}

BOOL allows_threaded_loading()
{
    const STATE& s = state();
    return s.active && s.settings.threaded_loading;
}

namespace {
bool is_skipped_loading_frame(const STATE& s) { return s.settings.skip_loading_frames && LEVEL_LOADER::current; }
}  // namespace

void before_present()
{
    STATE& s = state();
    if (!s.active) return;
    if (is_skipped_loading_frame(s)) {
        platform::advance_manual_clock(FRAME_SECONDS);
        return;
    }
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
    if (!s.active || is_skipped_loading_frame(s)) return;
    const int frame = ++s.frames;
    if (s.settings.on_frame) s.settings.on_frame(frame);
    if (s.settings.frame_budget > 0 && frame >= s.settings.frame_budget && LEVEL::get_instance()->get_state() != LEVEL::QUIT) {
        log_printf("test mode: the frame budget of %d frames is spent; the game ends", s.settings.frame_budget);
        LEVEL::get_instance()->set_state(LEVEL::QUIT);
    }
}

}  // namespace TEST_MODE
