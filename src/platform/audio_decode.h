#pragma once
// The decoders behind the audio layer: whole samples and looping streams through
// libsndfile, tracker modules through libopenmpt. They need no device, so the mute
// device and the fuzz target use them as they are. Everything they put out is
// 16-bit interleaved PCM. Not thread-safe: one owner (the device, under its lock).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// A whole sample in memory: `channels` interleaved values per frame.
struct PCM_SAMPLE {
    int frequency = 0;
    int channels = 0;
    std::vector<int16_t> data;
    size_t frames() const { return channels > 0 ? data.size() / static_cast<size_t>(channels) : 0; }
};

// Decodes a sample file held in memory (WAV in PCM and ADPCM forms, OGG Vorbis,
// FLAC, MP3). With `mono` every frame is the mean of its channels; otherwise mono
// stays mono and anything with two or more channels becomes stereo. False with a
// short reason when the bytes are no sound libsndfile reads, or hold no frames.
bool decode_sample(const void* bytes, size_t size, bool mono, PCM_SAMPLE* out, std::string* why);

// A sound file decoded piece by piece as stereo, starting again at its end.
class SOUND_STREAM {
public:
    SOUND_STREAM();
    ~SOUND_STREAM();
    SOUND_STREAM(const SOUND_STREAM&) = delete;
    SOUND_STREAM& operator=(const SOUND_STREAM&) = delete;

    // Takes the whole file. False with a reason when it is no sound or is empty.
    bool open(std::string bytes, std::string* why);
    int frequency() const;
    // Fills up to `frames` stereo frames, looping at the end of the file; fewer
    // only when the file stops giving frames.
    size_t read_stereo(int16_t* out, size_t frames);
    void rewind();

private:
    struct IMPL;
    std::unique_ptr<IMPL> impl_;
};

// A note that a row of a tracker module triggers. Numbering: `instrument` as the
// tracker shows it (1 is the first; for modules without instruments the sample
// number), `note` 0 for C-0 up to 119 for B-9 (60 is middle C).
struct MODULE_NOTE {
    int channel;
    int instrument;
    int note;
};

// A tracker module that renders in slices of at most half a tick, so that the
// caller sees every row the song reaches, and that loops to its restart position.
class TRACKER_MODULE {
public:
    TRACKER_MODULE();
    ~TRACKER_MODULE();
    TRACKER_MODULE(const TRACKER_MODULE&) = delete;
    TRACKER_MODULE& operator=(const TRACKER_MODULE&) = delete;

    // False with a reason when libopenmpt does not take the bytes as a module.
    bool open(const void* bytes, size_t size, std::string* why);

    // Renders at most `frames` stereo frames and never more than half a tick.
    size_t render(int rate, int16_t* out, size_t frames);
    // After a render: true when the song stands on another row than at the last
    // call; then `order`/`row` tell where, and `notes` what that row triggers: real
    // notes only (no note-off, cut or fade, no tone portamento), each with its
    // channel's last instrument when the row names none.
    bool poll_row(int* order, int* row, std::vector<MODULE_NOTE>* notes);

    void set_position(int order, int row);
    void rewind() { set_position(0, 0); }
    int num_channels() const;
    // gain 0..1 of one tracker channel; false for a channel the module lacks.
    bool set_channel_gain(int channel, float gain);

private:
    struct IMPL;
    std::unique_ptr<IMPL> impl_;
};

}  // namespace platform
