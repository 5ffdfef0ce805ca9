#pragma once
// The sound effects of the demo data: 16-bit PCM WAV files made by synthesis
// (noise bursts, chirps, blips and loops) for every sound the game plays by
// name, in the sounds folder. Each is read back through libsndfile (the
// platform's decoder) and compared sample for sample; loops are checked to run
// on from their end into their start.
#include <string>
#include <vector>

#include "demo_synth.h"
#include "demo_tree.h"

namespace demo_sounds {

constexpr int RATE = 22050;

struct SOUND {
    const char* name;  // file name in the sounds folder
    bool loop;         // played looping: its end runs on into its start
    SIGNAL (*make)();
};
const std::vector<SOUND>& get_sounds();

void write_sounds(DEMO_TREE* tree);

}  // namespace demo_sounds
