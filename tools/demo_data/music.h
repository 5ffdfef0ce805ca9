#pragma once
// The tracker modules of the demo data in the "Other" folder: "MainMenu.mod",
// "Credits.mod" and one tune per campaign area ("Desert.mod", "Rural.mod",
// "Suburbs.mod", from one template with its own key, tempo and tune): original four-channel ProTracker songs with a melody, a
// bass line, chords and drums, on samples made by synthesis. Each is read back
// through libopenmpt (the platform's module player): every note of every order
// must be heard on its channel with its instrument, the song must loop to its
// restart order, and it must be loud enough without clipping.
//
// Level scripts sync on the music by instrument and note (numbered as the sync
// callbacks number them, 60 = C-5):
//   1 lead   (channel 0)   melody notes C-5..B-6
//   2 bass   (channel 1)   notes D-4..C-6, heard an octave lower
//   3 kick   (channel 2)   always C-5 (60): on the beat
//   4 snare  (channel 2)   always C-6 (72): on beats two and four
//   5 hi-hat (channel 2)   always C-6 (72)
//   6 crash  (channel 2)   always C-6 (72): the first row of a new section
//   7 chords (channel 3)   the chord's root, F-4..E-5, with an arpeggio
#include <string>
#include <vector>

#include "demo_tree.h"
#include "platform/audio_write.h"

namespace demo_music {

enum INSTRUMENT { LEAD = 1, BASS, KICK, SNARE, HAT, CRASH, CHORDS };
constexpr int KICK_NOTE = 60;
constexpr int DRUM_NOTE = 72;

// One note the song plays: where (pattern, row, channel) and what.
struct SONG_NOTE {
    int pattern, row, channel, instrument, note;
};

struct SONG {
    std::string name;               // file name in the "Other" folder
    platform::MOD_SONG module;
    std::vector<SONG_NOTE> notes;   // every note of every pattern
    std::string fault;              // empty when the song was composed
};
SONG compose_main_menu();
SONG compose_credits();
// The campaign areas' tunes, in the order Desert, Rural, Suburbs: a bar of
// drums alone, the band, then the tune in two halves. Every pattern opens
// with the crash (CRASH, DRUM_NOTE), so a level can wait for each new section.
std::vector<SONG> compose_area_tunes();
// The file name of an area's tune ("Desert" -> "Desert.mod").
std::string area_tune(const char* area);

void write_music(DEMO_TREE* tree);

}  // namespace demo_music
