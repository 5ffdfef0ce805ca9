/*
 * Turns samples and songs held in memory into the bytes of WAV and ProTracker files. Small helpers
 * append fields to a growing string, little-endian for WAV and big-endian for modules, so the
 * order of the calls is the layout of the file. A song gets its pattern count first and its cells
 * afterwards, because setting the count clears them. encode_mod checks the song before it packs
 * anything and hands over the result only when it is complete.
 */
#include "platform/audio_write.h"

#include <algorithm>

#include "platform/file_system.h"
#include "platform/log_hook.h"

namespace platform {

namespace {

// Lowest byte first: 0x1234 in two bytes gives 34 12. `bytes` must not exceed 4, the width of `v`.
void put_le(std::string* s, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; i++) s->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Highest byte first: 0x1234 gives 12 34. Bits above the sixteenth are dropped, so callers keep
// the value in range.
void put_be16(std::string* s, uint32_t v)
{
    s->push_back(static_cast<char>((v >> 8) & 0xFF));
    s->push_back(static_cast<char>(v & 0xFF));
}

// `text` cut or padded with zeros to `size` bytes.
void put_text(std::string* s, const std::string& text, size_t size)
{
    std::string t = text.substr(0, size);
    t.resize(size, '\0');
    *s += t;
}

// One octave per row, twelve notes each. A period is a duration, so it halves as the pitch
// doubles: 856, 428, 214.
const int PERIODS[MOD_LAST_NOTE - MOD_FIRST_NOTE + 1] = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
    428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
    214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113,
};

bool check_sample(const MOD_SAMPLE& s, int slot, std::string* why)
{
    // The format counts sample data in 16-bit words, so an odd size is rounded up: 5 bytes count
    // as 6. The limit below is the largest word count that two bytes can hold.
    const size_t bytes = (s.data.size() + 1) & ~size_t(1);
    auto fault = [&](const char* what) {
        *why = "sample " + std::to_string(slot) + ": " + what;
        return false;
    };
    if (bytes > 65535u * 2u) return fault("longer than 131070 bytes");
    if (s.volume < 0 || s.volume > 64) return fault("volume outside 0..64");
    if (s.finetune < -8 || s.finetune > 7) return fault("finetune outside -8..7");
    // OR-ing the two tests both low bits at once. encode_mod stores halves of these values, and an
    // odd one would lose a byte.
    if ((s.loop_start | s.loop_length) & 1) return fault("loop start and length must be even");
    // Measured against the padded size, so a loop may include the padding zero: start 2 and length
    // 4 fit a sample of 5 bytes.
    if (s.loop_length && s.loop_start + s.loop_length > bytes) return fault("loop reaches past the end");
    return true;
}

bool check_song(const MOD_SONG& song, std::string* why)
{
    if (song.channels != 4 && song.channels != 6 && song.channels != 8) {
        *why = "a module has 4, 6 or 8 channels";
        return false;
    }
    if (song.samples.size() > size_t(MOD_SONG::MAX_SAMPLES)) {
        *why = "more than 31 samples";
        return false;
    }
    if (song.orders.empty() || song.orders.size() > 128) {
        *why = "a module plays 1 to 128 orders";
        return false;
    }
    for (int p : song.orders) {
        if (p < 0 || p >= song.get_pattern_count() || p > 127) {
            *why = "an order names pattern " + std::to_string(p) + ", which the song lacks";
            return false;
        }
    }
    for (size_t i = 0; i < song.samples.size(); i++) {
        if (!check_sample(song.samples[i], int(i) + 1, why)) return false;
    }
    // Patterns that no order names are checked too, although encode_mod may leave them out. The
    // loops stay inside the song's bounds, so cell() does not return null here.
    for (int p = 0; p < song.get_pattern_count(); p++) {
        for (int r = 0; r < MOD_SONG::ROWS; r++) {
            for (int c = 0; c < song.channels; c++) {
                const MOD_CELL* cell = song.cell(p, r, c);
                if (cell->period < 0 || cell->period > 4095 || cell->sample < 0 || cell->sample > 31 ||
                    cell->effect < 0 || cell->effect > 15 || cell->param < 0 || cell->param > 255) {
                    *why = "pattern " + std::to_string(p) + " row " + std::to_string(r) + " channel " +
                           std::to_string(c) + ": a value out of range";
                    return false;
                }
            }
        }
    }
    return true;
}

}  // namespace

std::string encode_wav(const PCM_SAMPLE& sample)
{
    // A channel count of zero or less is written as mono; write_wav_file refuses such a sample
    // beforehand.
    const uint32_t channels = uint32_t(sample.channels > 0 ? sample.channels : 1);
    const uint32_t data_bytes = uint32_t(sample.data.size() * 2);
    std::string w = "RIFF";
    // The size of all that follows this field: 4 bytes of "WAVE", 24 of the format chunk and 8 of
    // the data chunk's header, then the samples. 100 samples give 236.
    put_le(&w, 36 + data_bytes, 4);
    w += "WAVEfmt ";
    put_le(&w, 16, 4);
    put_le(&w, 1, 2);  // PCM
    put_le(&w, channels, 2);
    put_le(&w, uint32_t(sample.frequency), 4);
    // Bytes per second: 44100 Hz in stereo gives 176400.
    put_le(&w, uint32_t(sample.frequency) * channels * 2, 4);
    put_le(&w, channels * 2, 2);
    put_le(&w, 16, 2);
    w += "data";
    put_le(&w, data_bytes, 4);
    for (int16_t v : sample.data) put_le(&w, uint16_t(v), 2);
    return w;
}

bool write_wav_file(const char* path, const PCM_SAMPLE& sample)
{
    if (sample.channels <= 0 || sample.frequency <= 0) {
        log_printf("cannot write the sound %s: it has no channels or no rate", path);
        return false;
    }
    std::string bytes = encode_wav(sample);
    return fs_write_whole_file(path, bytes.data(), bytes.size());
}

// Replaces the storage, so pointers obtained from cell() earlier are no longer valid.
void MOD_SONG::set_pattern_count(int count)
{
    pattern_count_ = count > 0 ? count : 0;
    cells_.assign(size_t(pattern_count_) * ROWS * 8, MOD_CELL());
}

MOD_CELL* MOD_SONG::cell(int pattern, int row, int channel)
{
    // Casting const away is allowed because this overload runs only on an object that is not
    // const.
    return const_cast<MOD_CELL*>(static_cast<const MOD_SONG*>(this)->cell(pattern, row, channel));
}

const MOD_CELL* MOD_SONG::cell(int pattern, int row, int channel) const
{
    // Room for 8 channels whatever the count, so changing it keeps the notes.
    if (pattern < 0 || pattern >= pattern_count_ || row < 0 || row >= ROWS || channel < 0 || channel >= channels ||
        channel >= 8) {
        return nullptr;
    }
    // The stride is always 8 channels: pattern 1, row 2, channel 3 is (64 + 2) * 8 + 3 = 531.
    return &cells_[(size_t(pattern) * ROWS + size_t(row)) * 8 + size_t(channel)];
}

// Note 60 is entry 12 of the table, period 428.
int mod_period(int note)
{
    return note >= MOD_FIRST_NOTE && note <= MOD_LAST_NOTE ? PERIODS[note - MOD_FIRST_NOTE] : 0;
}

bool encode_mod(const MOD_SONG& song, std::string* out, std::string* why)
{
    if (!check_song(song, why)) return false;
    std::string m;
    put_text(&m, song.title, 20);
    for (int slot = 0; slot < MOD_SONG::MAX_SAMPLES; slot++) {
        MOD_SAMPLE empty;
        const MOD_SAMPLE& s = size_t(slot) < song.samples.size() ? song.samples[size_t(slot)] : empty;
        put_text(&m, s.name, 22);
        // Rounded up to words, matching the zero appended to odd data at the end: 5 bytes are
        // stored as 3.
        put_be16(&m, uint32_t((s.data.size() + 1) / 2));
        // Four-bit two's complement: -1 becomes 15 and -8 becomes 8.
        m.push_back(static_cast<char>(s.finetune & 0x0F));
        m.push_back(static_cast<char>(s.volume));
        // A sample without a loop has the one-word loop at its start.
        put_be16(&m, uint32_t(s.loop_length ? s.loop_start / 2 : 0));
        put_be16(&m, uint32_t(s.loop_length ? s.loop_length / 2 : 1));
    }
    m.push_back(static_cast<char>(song.orders.size()));
    m.push_back(static_cast<char>(song.restart));
    // The table always takes 128 bytes, whatever the number of orders; unused entries stay zero.
    std::string orders(128, '\0');
    int highest = 0;
    for (size_t i = 0; i < song.orders.size(); i++) {
        orders[i] = static_cast<char>(song.orders[i]);
        highest = std::max(highest, song.orders[i]);
    }
    m += orders;
    m += song.channels == 4 ? "M.K." : std::to_string(song.channels) + "CHN";
    // The format stores the patterns up to the highest one the orders name.
    for (int p = 0; p <= highest; p++) {
        for (int r = 0; r < MOD_SONG::ROWS; r++) {
            for (int c = 0; c < song.channels; c++) {
                const MOD_CELL* cell = song.cell(p, r, c);
                // The sample number is split over two bytes around the period. Sample 0x12, period
                // 0x1AC, effect 0xC and parameter 0x40 give 11 AC 2C 40.
                m.push_back(static_cast<char>((cell->sample & 0xF0) | ((cell->period >> 8) & 0x0F)));
                m.push_back(static_cast<char>(cell->period & 0xFF));
                m.push_back(static_cast<char>(((cell->sample & 0x0F) << 4) | cell->effect));
                m.push_back(static_cast<char>(cell->param));
            }
        }
    }
    // Sample data follows in slot order with nothing in between, so a reader finds each one only
    // by adding up the lengths in the header.
    for (const MOD_SAMPLE& s : song.samples) {
        m.append(reinterpret_cast<const char*>(s.data.data()), s.data.size());
        if (s.data.size() & 1) m.push_back('\0');
    }
    *out = std::move(m);
    return true;
}

}  // namespace platform
