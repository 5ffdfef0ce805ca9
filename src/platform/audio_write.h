#pragma once
// Writers of the sound files the game reads: 16-bit PCM WAV for samples and
// ProTracker modules for tracker music. The demo data and the tests make their
// sounds with them; the decoders of audio_decode.h read them back. Pure byte
// encoders: no device, no library, any thread.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio_decode.h"

namespace platform {

// A "RIFF"/"WAVE" file with one "fmt " chunk (PCM, 16 bits) and one "data" chunk
// holding sample.data as it is (interleaved frames).
std::string encode_wav(const PCM_SAMPLE& sample);
// The same through a new file and a rename (fs_write_whole_file); false with a
// log line when the sample has no channels or the file cannot be written.
bool write_wav_file(const char* path, const PCM_SAMPLE& sample);

// A ProTracker module: 31 sample slots, 64-row patterns of 4, 6 or 8 channels
// ("M.K.", "6CHN", "8CHN"), signed 8-bit sample data, notes given as Amiga
// periods. libopenmpt plays period 428 (the tracker's C-2) as note 60 of the
// sync numbering (C-5, middle C), a sample at 8287 Hz.
struct MOD_SAMPLE {
    std::string name;           // up to 22 characters are kept
    std::vector<int8_t> data;   // an odd length is padded with one zero
    int volume = 64;            // 0..64
    int finetune = 0;           // -8..7 eighths of a semitone
    size_t loop_start = 0;      // bytes, even
    size_t loop_length = 0;     // bytes, even; 0 for a sample that plays once
};

// One note of one channel: period 0 for no note, sample 0 for none (1 is the
// first slot), effect and parameter as the tracker shows them (0..15, 0..255).
struct MOD_CELL {
    int period = 0;
    int sample = 0;
    int effect = 0;
    int param = 0;
};

struct MOD_SONG {
    static constexpr int ROWS = 64;
    static constexpr int MAX_SAMPLES = 31;

    std::string title;            // up to 20 characters are kept
    int channels = 4;             // 4, 6 or 8
    std::vector<MOD_SAMPLE> samples;  // slot 1 first, at most 31
    std::vector<int> orders;      // pattern numbers in play order, 1..128 of them
    int restart = 127;            // the order the song loops to; 127 for none (the start)

    // Makes `count` empty patterns (what was there is dropped).
    void set_pattern_count(int count);
    int get_pattern_count() const { return pattern_count_; }
    // Null outside the patterns, rows and channels.
    MOD_CELL* cell(int pattern, int row, int channel);
    const MOD_CELL* cell(int pattern, int row, int channel) const;

private:
    int pattern_count_ = 0;
    std::vector<MOD_CELL> cells_;  // pattern, then row, then channel
};

// Lowest and highest note with a ProTracker period, in the sync numbering
// (0 = C-0, 60 = C-5 = middle C).
constexpr int MOD_FIRST_NOTE = 48;  // the tracker's C-1, period 856
constexpr int MOD_LAST_NOTE = 83;   // the tracker's B-3, period 113
// The period of a note at finetune 0; 0 outside MOD_FIRST_NOTE..MOD_LAST_NOTE.
int mod_period(int note);

// False with the reason when the song does not fit the format (channels, sample
// count, lengths, loops past the end, orders naming no pattern, values out of
// range); `out` is untouched then.
bool encode_mod(const MOD_SONG& song, std::string* out, std::string* why);

}  // namespace platform
