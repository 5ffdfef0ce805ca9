/*
 * Supplies random floats from one process-wide generator, seeded from the millisecond clock on
 * first use, through a scaling step that also accepts a word from the caller.
 */
#include "motion/random.h"

#include <chrono>

namespace {

DWORD millisecond_clock()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

}  // namespace

MERSENNE_TWISTER::MERSENNE_TWISTER() : engine_(millisecond_clock() | 1u) {}

MERSENNE_TWISTER* MERSENNE_TWISTER::get_instance()
{
    static MERSENNE_TWISTER instance;
    return &instance;
}

void MERSENNE_TWISTER::seed(DWORD s) { engine_.seed(s); }

float random_float_from_word(DWORD word, float min, float max)
{
    const float range = max - min;
    // Scaled in double and only then rounded to float: 0x80000000 gives exactly 0.5, so min 2 and
    // max 6 give 4.
    const float unit = static_cast<float>(static_cast<double>(word) * (1.0 / 4294967296.0));
    return min + range * unit;
}

float random_float(float min, float max)
{
    return random_float_from_word(MERSENNE_TWISTER::get_instance()->generate(), min, max);
}
