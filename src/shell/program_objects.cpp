#include "shell/program_objects.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "effects/particles.h"
#include "effects/sound_actions.h"
#include "foundation/exit_trace.h"
#include "motion/random.h"
#include "shell/cockpit.h"
#include "world/actor.h"
#include "world/landscape_enemy.h"

namespace {

struct STEP {
    const char* name;
    // Builds the object; null for a place whose object is not part of the game yet.
    void (*build)();
};

// The table, in the order of building. The generator is seeded here once; code
// that runs earlier seeds it at its first use, and it is never seeded again.
constexpr STEP STEPS[] = {
    {"ACTOR::PLINK pool", [] { ACTOR::get_plink_pool(); }},
    {"COCKPIT::UPGRADE pool", [] { COCKPIT::get_upgrade_pool(); }},
    {"LANDSCAPE::ENEMY::DEF_ENL list", [] { LANDSCAPE::ENEMY::get_default_rules(); }},
    {"LANDSCAPE::ENEMY::DEF_ENL fallback", [] { LANDSCAPE::ENEMY::get_default_fallback(); }},
    {"AVOID_IMPACT_ON_LSE prefixes", nullptr},
    {"random generator", [] { MERSENNE_TWISTER::get_instance(); }},
    {"PS2::PNORMAL pool", [] { PS2::PNORMAL::get_free_pool(); }},
    {"PS2::PROTATING pool", [] { PS2::PROTATING::get_free_pool(); }},
    {"ACTION::AC_LOOPSOUND list", [] { ACTION::AC_LOOPSOUND::get_active_list(); }},
};
constexpr int STEP_COUNT = sizeof STEPS / sizeof STEPS[0];

// A watched exit sees each step go just before its object does.
template <int I>
void note_step_gone()
{
    EXIT_TRACE::note(STEPS[I].name);
}

template <int... I>
constexpr std::array<void (*)(), sizeof...(I)> make_step_notes(std::integer_sequence<int, I...>)
{
    return {&note_step_gone<I>...};
}
constexpr auto STEP_NOTES = make_step_notes(std::make_integer_sequence<int, STEP_COUNT>{});

}  // namespace

void build_program_objects()
{
    static bool built = false;
    if (built) return;
    built = true;
    const bool watched = EXIT_TRACE::is_watched();
    for (int i = 0; i < STEP_COUNT; ++i) {
        if (STEPS[i].build) STEPS[i].build();
        if (watched) {
            char line[96];
            std::snprintf(line, sizeof line, "built %s", STEPS[i].name);
            EXIT_TRACE::note(line);
            std::atexit(STEP_NOTES[i]);
        }
    }
}
