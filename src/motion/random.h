#pragma once
// The one random source of the engine and the game. Seeded once per run from
// the millisecond clock, so runs differ; never reseeded by the game itself.
// Not locked: draw from one thread at a time.
#include <random>

#include "platform/win_types.h"

class MERSENNE_TWISTER {
public:
    // The process-wide generator, seeded from the clock on first use.
    static MERSENNE_TWISTER* get_instance();

    // A fixed sequence from here on (tests).
    void seed(DWORD s);
    // The next 32-bit word.
    DWORD generate() { return static_cast<DWORD>(engine_()); }

private:
    MERSENNE_TWISTER();
    std::mt19937 engine_;
};

// A value in [min, max], both ends included (max comes from the topmost words,
// as the word is scaled to a float); min > max gives values in [max, min].
float random_float(float min, float max);
// The same scaling of a given word: 0 gives min, 0xFFFFFFFF gives max.
float random_float_from_word(DWORD word, float min, float max);
