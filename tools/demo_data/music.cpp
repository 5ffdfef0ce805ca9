#include "music.h"

#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <tuple>

#include "demo_synth.h"
#include "platform/file_system.h"

namespace demo_music {

namespace {

using namespace demo_synth;
using platform::MOD_CELL;
using platform::MOD_SAMPLE;

// The rate a sample plays at when the tracker plays it at C-5 and at C-6.
constexpr int RATE_C5 = 8287;
constexpr int RATE_C6 = 16574;
constexpr int ROWS = platform::MOD_SONG::ROWS;
constexpr int BAR = 16;  // rows of a bar: four beats of four rows

constexpr int CH_LEAD = 0, CH_BASS = 1, CH_DRUMS = 2, CH_CHORDS = 3;

// Tracker effects.
constexpr int FX_ARPEGGIO = 0x0, FX_VIBRATO = 0x4, FX_PANNING = 0x8, FX_EXTENDED = 0xE, FX_SPEED = 0xF;
constexpr int CUT_NOW = 0xC0;  // extended effect C0: the note stops at once

// A looped wave of `cycle` samples a period: `cycles` of it in all, shaped by
// `level` (of the cycle number), and looped over its last `loop_cycles`.
MOD_SAMPLE wave_sample(const char* name, int cycle, int cycles, int loop_cycles, float (*wave)(float),
                       float (*level)(int cycle_index), int volume)
{
    SIGNAL s(size_t(cycle) * size_t(cycles));
    for (size_t i = 0; i < s.size(); i++) s[i] = wave(float(i % size_t(cycle)) / float(cycle)) * level(int(i) / cycle);
    normalise(&s, 0.95f);
    MOD_SAMPLE m;
    m.name = name;
    m.data = to_pcm8(s);
    m.volume = volume;
    m.loop_start = size_t(cycle) * size_t(cycles - loop_cycles);
    m.loop_length = size_t(cycle) * size_t(loop_cycles);
    return m;
}

MOD_SAMPLE one_shot(const char* name, SIGNAL s, int volume)
{
    normalise(&s, 0.95f);
    fade_out(&s, 64);
    MOD_SAMPLE m;
    m.name = name;
    m.data = to_pcm8(s);
    m.volume = volume;
    return m;
}

float lead_wave(float x)
{
    float v = 0.0f;
    for (int k = 1; k <= 9; k++) v += std::sin(2 * PI * k * x) / float(k) * (k % 2 ? 1.0f : 0.45f);
    return v;
}

float bass_wave(float x)
{
    float v = 0.0f;
    for (int k = 1; k <= 10; k++) v += std::sin(2 * PI * k * x) / float(k) * std::exp(-float(k) / 4.0f);
    return v;
}

float chord_wave(float x)
{
    // Odd harmonics falling fast: a soft, hollow organ.
    return triangle(x) * 0.8f + 0.2f * std::sin(4 * PI * x);
}

std::vector<MOD_SAMPLE> instruments()
{
    std::vector<MOD_SAMPLE> s;
    // Pitched samples at C-5: 32 samples a cycle sound C-5, 64 an octave lower.
    s.push_back(wave_sample("lead", 32, 80, 40, lead_wave, [](int c) {
        return c < 1 ? 0.5f : std::fmax(0.55f, 1.0f - 0.45f * float(c) / 40.0f);
    }, 54));
    s.push_back(wave_sample("bass", 64, 40, 16, bass_wave, [](int c) {
        return std::fmax(0.45f, 1.0f - 0.55f * float(c) / 24.0f);
    }, 50));
    s.push_back(one_shot("kick", [] {
        float phase = 0.0f;
        return render(RATE_C5, 0.3f, [&](float t) {
            phase += (45.0f + 110.0f * decay(t, 0.04f)) / RATE_C5;
            return sine(phase) * decay(t, 0.12f);
        });
    }(), 64));
    s.push_back(one_shot("snare", [] {
        demo_random::SEQUENCE noise(701);
        LOW_PASS filter(RATE_C6);
        return render(RATE_C6, 0.2f, [&](float t) {
            return filter.step(noise.signed_unit(), 6000.0f) * decay(t, 0.07f) + 0.5f * sine(190 * t) * decay(t, 0.05f);
        });
    }(), 48));
    auto hiss = [](float seconds, float tau, uint32_t seed) {
        demo_random::SEQUENCE noise(seed);
        LOW_PASS low(RATE_C6);
        return render(RATE_C6, seconds, [&](float t) {
            const float x = noise.signed_unit();
            return (x - low.step(x, 3500.0f)) * decay(t, tau);
        });
    };
    s.push_back(one_shot("hat", hiss(0.06f, 0.018f, 702), 28));
    s.push_back(one_shot("crash", hiss(1.0f, 0.35f, 703), 34));
    s.push_back(wave_sample("chords", 32, 60, 30, chord_wave, [](int c) { return std::fmin(1.0f, 0.2f + float(c) / 20.0f); },
                            20));
    return s;
}

// Note names as the tracker writes them: "C-5", "F#4"; -1 when it is none.
int parse_note(const char* name)
{
    static const char letters[] = "C-D-EF-G-A-B";
    const char* at = std::strchr(letters, name[0]);
    if (!name[0] || !at || *at == '-' || std::strlen(name) != 3 || name[2] < '0' || name[2] > '9') return -1;
    int semitone = int(at - letters);
    if (name[1] == '#') semitone++;
    else if (name[1] != '-') return -1;
    return 12 * (name[2] - '0') + semitone;
}

struct SPAN {
    const char* what;  // a note ("A-5"), a chord ("Am", "F") or "---" for a rest
    int rows;
};

class COMPOSER {
public:
    explicit COMPOSER(const std::string& name, int patterns) : song_{name, {}, {}, {}}
    {
        song_.module.title = name;
        song_.module.samples = instruments();
        song_.module.set_pattern_count(patterns);
    }

    // A melody of notes and rests over a whole pattern; held notes get vibrato
    // after their first beat.
    void melody(int pattern, const std::vector<SPAN>& spans)
    {
        int row = 0;
        for (const SPAN& s : spans) {
            if (!std::strcmp(s.what, "---")) {
                effect(pattern, row, CH_LEAD, FX_EXTENDED, CUT_NOW);
            } else {
                note(pattern, row, CH_LEAD, LEAD, parse_note(s.what));
                for (int r = 4; r < s.rows; r++) effect(pattern, row + r, CH_LEAD, FX_VIBRATO, 0x34);
            }
            row += s.rows;
        }
        expect_rows(pattern, row, "melody");
    }

    // One root a bar ("A-4"), played to a rhythm of 'R' (root), 'O' (the
    // octave above) and '.' (held).
    void bass(int pattern, const std::vector<const char*>& roots, const char* rhythm)
    {
        for (size_t bar = 0; bar < roots.size(); bar++) {
            const int root = parse_note(roots[bar]);
            for (int r = 0; r < BAR && rhythm[r]; r++) {
                if (rhythm[r] == 'R' || rhythm[r] == 'O') {
                    note(pattern, int(bar) * BAR + r, CH_BASS, BASS, rhythm[r] == 'O' ? root + 12 : root);
                }
            }
        }
    }

    // Chords as arpeggios: the root sounds with its third and fifth in turn.
    void chords(int pattern, const std::vector<SPAN>& spans)
    {
        int row = 0;
        for (const SPAN& s : spans) {
            if (!std::strcmp(s.what, "---")) {
                effect(pattern, row, CH_CHORDS, FX_EXTENDED, CUT_NOW);
            } else {
                const int root = chord_root(s.what);
                const int steps = std::strchr(s.what, 'm') ? 0x37 : 0x47;  // minor or major third, and the fifth
                note(pattern, row, CH_CHORDS, CHORDS, root, FX_ARPEGGIO, steps);
                for (int r = 1; r < s.rows; r++) effect(pattern, row + r, CH_CHORDS, FX_ARPEGGIO, steps);
            }
            row += s.rows;
        }
        expect_rows(pattern, row, "chords");
    }

    // One bar a string: 'K' kick, 'S' snare, 'H' hi-hat, 'C' crash, '.' nothing.
    void drums(int pattern, const std::vector<const char*>& bars)
    {
        for (size_t bar = 0; bar < bars.size(); bar++) {
            for (int r = 0; r < BAR && bars[bar][r]; r++) {
                const char c = bars[bar][r];
                const int row = int(bar) * BAR + r;
                if (c == 'K') note(pattern, row, CH_DRUMS, KICK, KICK_NOTE);
                if (c == 'S') note(pattern, row, CH_DRUMS, SNARE, DRUM_NOTE);
                if (c == 'H') note(pattern, row, CH_DRUMS, HAT, DRUM_NOTE);
                if (c == 'C') note(pattern, row, CH_DRUMS, CRASH, DRUM_NOTE);
            }
        }
    }

    // Ends the song: speed, tempo and the channels' places in the stereo field
    // go on the first rows of the first pattern played.
    SONG finish(std::vector<int> orders, int restart, int bpm)
    {
        song_.module.orders = std::move(orders);
        song_.module.restart = restart;
        const int first = song_.module.orders.empty() ? 0 : song_.module.orders[0];
        place(first, CH_BASS, FX_SPEED, 6, false);
        place(first, CH_DRUMS, FX_SPEED, bpm, false);
        place(first, CH_LEAD, FX_PANNING, 0x68, true);
        place(first, CH_CHORDS, FX_PANNING, 0x50, true);
        place(first, CH_BASS, FX_PANNING, 0x88, true);
        place(first, CH_DRUMS, FX_PANNING, 0x98, true);
        return song_;
    }

private:
    static int chord_root(const char* chord)
    {
        // Roots between F-4 and E-5, under the melody.
        static const std::map<char, int> roots = {{'F', 53}, {'G', 55}, {'A', 57}, {'B', 59},
                                                  {'C', 60}, {'D', 62}, {'E', 64}};
        auto at = roots.find(chord[0]);
        return at == roots.end() ? -1 : at->second;
    }

    // An effect on the first row of the channel that has none (any row when
    // `any_row`); on a channel busy with chords it takes the first row's
    // arpeggio, which only shortens the first chord's shimmer.
    void place(int pattern, int channel, int fx, int param, bool any_row)
    {
        for (int r = 0; r < (any_row ? ROWS : 1); r++) {
            MOD_CELL* c = cell(pattern, r, channel);
            if (c && !c->effect && !c->param) {
                c->effect = fx;
                c->param = param;
                return;
            }
        }
        MOD_CELL* c = cell(pattern, 0, channel);
        if (c && c->effect == FX_ARPEGGIO) {
            c->effect = fx;
            c->param = param;
            return;
        }
        refuse(pattern, 0, "no room for the song's start effects");
    }

    void refuse(int pattern, int row, const std::string& why)
    {
        if (song_.fault.empty()) {
            song_.fault = "pattern " + std::to_string(pattern) + " row " + std::to_string(row) + ": " + why;
        }
    }

    void expect_rows(int pattern, int rows, const char* what)
    {
        if (rows != ROWS) refuse(pattern, rows, std::string("the ") + what + " fills " + std::to_string(rows) + " rows, not 64");
    }

    MOD_CELL* cell(int pattern, int row, int channel)
    {
        MOD_CELL* c = song_.module.cell(pattern, row, channel);
        if (!c) refuse(pattern, row, "outside the song");
        return c;
    }

    void note(int pattern, int row, int channel, int instrument, int n, int fx = 0, int param = 0)
    {
        MOD_CELL* c = cell(pattern, row, channel);
        if (!c) return;
        if (!platform::mod_period(n)) return refuse(pattern, row, "a note the tracker has no period for");
        if (c->period) return refuse(pattern, row, "two notes on one channel");
        c->period = platform::mod_period(n);
        c->sample = instrument;
        if (fx || param) effect(pattern, row, channel, fx, param);
        song_.notes.push_back(SONG_NOTE{pattern, row, channel, instrument, n});
    }

    void effect(int pattern, int row, int channel, int fx, int param)
    {
        MOD_CELL* c = cell(pattern, row, channel);
        if (!c) return;
        if (c->effect || c->param) return refuse(pattern, row, "two effects on one channel");
        c->effect = fx;
        c->param = param;
    }

    SONG song_;
};

// How the module is heard: the notes of each order, where the song goes after
// its last row, and its loudness.
struct HEARD {
    std::set<std::tuple<int, int, int, int, int>> notes;  // order, row, channel, instrument, note
    int order_after_end = -1;
    double rms = 0.0;
    double clipped = 0.0;  // share of samples at full scale
};

bool listen(const std::string& bytes, int orders, HEARD* heard, std::string* why)
{
    platform::TRACKER_MODULE module;
    if (!module.open(bytes.data(), bytes.size(), why)) return false;
    const int rate = 11025;
    std::vector<int16_t> buffer(2 * 1024);
    std::vector<platform::MODULE_NOTE> row_notes;
    double sum = 0.0, count = 0.0, clipped = 0.0;
    int order = 0, row = 0, rows = 0, last_order = -1;
    // Every row of every order once, and the first row after the end.
    for (int guard = 0; guard < 4000000 && heard->order_after_end < 0; guard++) {
        const size_t n = module.render(rate, buffer.data(), 1024);
        for (size_t i = 0; i < 2 * n; i++) {
            sum += double(buffer[i]) * buffer[i];
            clipped += std::abs(buffer[i]) >= 32767 ? 1 : 0;
        }
        count += double(2 * n);
        if (!module.poll_row(&order, &row, &row_notes)) continue;
        if (rows == orders * ROWS) {
            heard->order_after_end = order;
            break;
        }
        if (order < last_order) {
            *why = "the song went back to order " + std::to_string(order) + " before its end";
            return false;
        }
        last_order = order;
        rows++;
        for (const platform::MODULE_NOTE& m : row_notes) heard->notes.insert({order, row, m.channel, m.instrument, m.note});
    }
    heard->rms = count > 0 ? std::sqrt(sum / count) / 32768.0 : 0.0;
    heard->clipped = count > 0 ? clipped / count : 0.0;
    return true;
}

bool sounds_as_written(const SONG& song, const std::string& bytes, std::string* why)
{
    const platform::MOD_SONG& m = song.module;
    HEARD heard;
    if (!listen(bytes, int(m.orders.size()), &heard, why)) return false;
    std::set<std::tuple<int, int, int, int, int>> meant;
    for (size_t o = 0; o < m.orders.size(); o++) {
        for (const SONG_NOTE& n : song.notes) {
            if (n.pattern == m.orders[o]) meant.insert({int(o), n.row, n.channel, n.instrument, n.note});
        }
    }
    if (heard.notes != meant) {
        *why = std::to_string(heard.notes.size()) + " notes are heard, " + std::to_string(meant.size()) +
               " were written, and they differ";
        return false;
    }
    const int restart = m.restart < int(m.orders.size()) ? m.restart : 0;
    if (heard.order_after_end != restart) {
        *why = "after its end the song goes on at order " + std::to_string(heard.order_after_end) + ", not " +
               std::to_string(restart);
        return false;
    }
    if (heard.rms < 0.04 || heard.clipped > 0.001) {
        *why = "its loudness is off (RMS " + std::to_string(heard.rms) + ", clipped share " + std::to_string(heard.clipped) + ")";
        return false;
    }
    return true;
}

void write_song(DEMO_TREE* tree, const SONG& song)
{
    const std::string rel = tree->data_path(PATH_INTERFACE::OTHER, song.name.c_str());
    if (!song.fault.empty()) {
        tree->fail(rel, song.fault);
        return;
    }
    std::string bytes, why;
    if (!platform::encode_mod(song.module, &bytes, &why)) {
        tree->fail(rel, why);
        return;
    }
    auto check = [&song, &bytes](const char* path, std::string* why) {
        std::string back;
        if (!platform::fs_read_whole_file(path, &back) || back != bytes) {
            *why = "its bytes differ";
            return false;
        }
        return sounds_as_written(song, back, why);
    };
    tree->add_bytes(rel, bytes, check);
}

}  // namespace

SONG compose_main_menu()
{
    // A minor at 125 beats a minute: an intro, two verses, a bridge, the theme
    // once more; then back to the first verse.
    COMPOSER c("MainMenu.mod", 6);
    const char* beat = "K.H.S.H.K.H.S.H.";
    const char* push = "K.H.S.H.K.H.S.HK";
    const char* fill = "K.H.S.H.K.S.SSSS";
    const char* crash = "C.H.S.H.K.H.S.H.";
    const char* rhythm = "R..R..O.R..R..O.";
    const std::vector<const char*> verse_roots = {"A-4", "F-4", "C-5", "G-4"};
    const std::vector<SPAN> verse_chords = {{"Am", 16}, {"F", 16}, {"C", 16}, {"G", 16}};

    c.drums(0, {"H.H.H.H.H.H.H.H.", "H.H.H.H.H.H.H.H.", beat, fill});
    c.bass(0, verse_roots, rhythm);

    c.drums(1, {beat, push, beat, fill});
    c.bass(1, verse_roots, rhythm);
    c.chords(1, verse_chords);

    c.drums(2, {crash, beat, push, fill});
    c.bass(2, verse_roots, rhythm);
    c.chords(2, verse_chords);
    c.melody(2, {{"A-5", 6}, {"C-6", 2}, {"E-6", 4}, {"D-6", 2}, {"C-6", 2},
                 {"C-6", 6}, {"A-5", 2}, {"F-5", 4}, {"A-5", 4},
                 {"G-5", 6}, {"C-6", 2}, {"E-6", 4}, {"G-6", 4},
                 {"D-6", 6}, {"B-5", 2}, {"G-5", 8}});

    c.drums(3, {beat, push, beat, fill});
    c.bass(3, verse_roots, rhythm);
    c.chords(3, verse_chords);
    c.melody(3, {{"A-5", 4}, {"C-6", 2}, {"E-6", 2}, {"A-6", 6}, {"G-6", 2},
                 {"F-6", 4}, {"E-6", 2}, {"C-6", 2}, {"A-5", 8},
                 {"G-5", 4}, {"C-6", 4}, {"E-6", 4}, {"D-6", 2}, {"C-6", 2},
                 {"B-5", 4}, {"D-6", 4}, {"G-5", 4}, {"B-5", 4}});

    // The bridge climbs through D minor and E minor to F, and turns on E major
    // back to A minor.
    c.drums(4, {crash, beat, beat, fill});
    c.bass(4, {"D-4", "E-4", "F-4", "G-4"}, rhythm);
    c.chords(4, {{"Dm", 16}, {"Em", 16}, {"F", 16}, {"G", 8}, {"E", 8}});
    c.melody(4, {{"F-6", 6}, {"E-6", 2}, {"D-6", 4}, {"A-5", 4},
                 {"G-6", 6}, {"E-6", 2}, {"B-5", 4}, {"E-6", 4},
                 {"A-6", 6}, {"G-6", 2}, {"F-6", 4}, {"C-6", 4},
                 {"B-5", 4}, {"D-6", 4}, {"G#6", 8}});

    c.drums(5, {crash, push, beat, fill});
    c.bass(5, verse_roots, rhythm);
    c.chords(5, verse_chords);
    c.melody(5, {{"A-5", 6}, {"C-6", 2}, {"E-6", 4}, {"D-6", 2}, {"C-6", 2},
                 {"C-6", 6}, {"A-5", 2}, {"F-5", 4}, {"A-5", 4},
                 {"G-5", 6}, {"C-6", 2}, {"E-6", 4}, {"G-6", 4},
                 {"E-6", 4}, {"D-6", 4}, {"B-5", 4}, {"---", 4}});
    return c.finish({0, 1, 2, 3, 4, 5, 2, 3}, 1, 125);
}

SONG compose_credits()
{
    // C major at 100 beats a minute, calm: the chords and bass alone, then the
    // tune twice over a light beat.
    COMPOSER c("Credits.mod", 4);
    const char* soft = "H...H...H...H...";
    const char* beat = "K...H...S...H...";
    const char* lift = "K...H...S...H.K.";
    const char* rhythm = "R.......O...R...";
    const std::vector<const char*> roots = {"C-5", "A-4", "F-4", "G-4"};
    const std::vector<SPAN> chords = {{"C", 16}, {"Am", 16}, {"F", 16}, {"G", 16}};
    const std::vector<SPAN> tune = {{"E-6", 8}, {"G-6", 4}, {"E-6", 4},
                                    {"C-6", 8}, {"E-6", 4}, {"A-5", 4},
                                    {"A-5", 4}, {"C-6", 4}, {"F-6", 8},
                                    {"D-6", 8}, {"B-5", 4}, {"G-5", 4}};

    c.drums(0, {soft, soft, soft, soft});
    c.bass(0, roots, rhythm);
    c.chords(0, chords);

    c.drums(1, {beat, beat, beat, lift});
    c.bass(1, roots, rhythm);
    c.chords(1, chords);
    c.melody(1, tune);

    c.drums(2, {beat, lift, beat, lift});
    c.bass(2, roots, rhythm);
    c.chords(2, chords);
    c.melody(2, {{"G-6", 6}, {"F-6", 2}, {"E-6", 4}, {"C-6", 4},
                 {"E-6", 6}, {"D-6", 2}, {"C-6", 4}, {"A-5", 4},
                 {"C-6", 4}, {"F-6", 4}, {"A-6", 4}, {"G-6", 4},
                 {"F-6", 4}, {"D-6", 4}, {"B-5", 4}, {"G-5", 4}});

    c.drums(3, {"C...H...S...H...", beat, beat, "K...H...S.S.SSSS"});
    c.bass(3, roots, rhythm);
    c.chords(3, chords);
    c.melody(3, tune);
    return c.finish({0, 1, 2, 3, 1, 2}, 1, 100);
}

std::string area_tune(const char* area) { return std::string(area) + ".mod"; }

namespace {

// One area's tune: the chord of each bar (its root note for the bass), the two
// halves of the tune and the beat.
struct AREA_TUNE {
    const char* area;
    int bpm;
    std::vector<const char*> roots;
    std::vector<SPAN> chords;
    std::vector<SPAN> tune_a, tune_b;
    const char* beat;
    const char* fill;
    const char* rhythm;
};

const AREA_TUNE AREA_TUNES[] = {
    // D minor, unhurried: a caravan's tread.
    {"Desert", 112, {"D-4", "C-5", "A-4", "D-4"}, {{"Dm", 16}, {"C", 16}, {"Am", 16}, {"Dm", 16}},
     {{"D-6", 6}, {"F-6", 2}, {"E-6", 4}, {"D-6", 4}, {"C-6", 6}, {"A-5", 2}, {"C-6", 4}, {"E-6", 4},
      {"A-5", 6}, {"C-6", 2}, {"D-6", 4}, {"E-6", 4}, {"F-6", 4}, {"E-6", 4}, {"D-6", 8}},
     {{"A-6", 6}, {"G-6", 2}, {"F-6", 4}, {"E-6", 4}, {"G-6", 6}, {"E-6", 2}, {"C-6", 4}, {"G-5", 4},
      {"A-5", 4}, {"C-6", 4}, {"E-6", 4}, {"A-6", 4}, {"F-6", 4}, {"E-6", 4}, {"D-6", 4}, {"---", 4}},
     "K...H.S.K.K.H.S.", "K...H.S.K.S.SSSS", "R.....R.O...R..."},
    // G major, bouncing over the fields.
    {"Rural", 128, {"G-4", "E-4", "C-5", "D-4"}, {{"G", 16}, {"Em", 16}, {"C", 16}, {"D", 16}},
     {{"B-5", 4}, {"D-6", 4}, {"G-6", 4}, {"D-6", 4}, {"E-6", 6}, {"D-6", 2}, {"B-5", 4}, {"G-5", 4},
      {"C-6", 4}, {"E-6", 4}, {"G-6", 4}, {"E-6", 4}, {"F#6", 6}, {"E-6", 2}, {"D-6", 8}},
     {{"G-6", 6}, {"F#6", 2}, {"E-6", 4}, {"D-6", 4}, {"B-5", 6}, {"C-6", 2}, {"D-6", 8},
      {"E-6", 4}, {"C-6", 4}, {"A-5", 4}, {"C-6", 4}, {"B-5", 4}, {"A-5", 4}, {"G-5", 4}, {"---", 4}},
     "K.H.S.H.K.H.S.H.", "K.H.S.H.K.S.S.SS", "R...O...R...O..."},
    // E minor, driving: the streets and the boss.
    {"Suburbs", 140, {"E-4", "C-5", "G-4", "D-4"}, {{"Em", 16}, {"C", 16}, {"G", 16}, {"D", 16}},
     {{"E-6", 4}, {"G-6", 2}, {"E-6", 2}, {"B-5", 4}, {"E-6", 4}, {"C-6", 4}, {"E-6", 2}, {"C-6", 2},
      {"G-5", 4}, {"C-6", 4}, {"D-6", 4}, {"G-6", 2}, {"D-6", 2}, {"B-5", 4}, {"D-6", 4},
      {"F#6", 4}, {"E-6", 4}, {"D-6", 4}, {"B-5", 4}},
     {{"B-6", 6}, {"A-6", 2}, {"G-6", 4}, {"F#6", 4}, {"G-6", 6}, {"E-6", 2}, {"C-6", 8},
      {"D-6", 4}, {"E-6", 4}, {"F#6", 4}, {"G-6", 4}, {"F#6", 4}, {"D-6", 4}, {"B-5", 4}, {"---", 4}},
     "KHH.SHK.KHKHSHH.", "KHH.SHK.KHS.SSSS", "R.R.O.R.R.R.O.R."},
};

// The beat with the crash in place of its first kick.
std::string opening(const char* beat)
{
    std::string bar = beat;
    bar[0] = 'C';
    return bar;
}

SONG compose_area(const AREA_TUNE& t)
{
    COMPOSER c(area_tune(t.area), 4);
    const std::string open = opening(t.beat);
    c.drums(0, {open.c_str(), t.beat, t.beat, t.fill});
    c.bass(0, t.roots, t.rhythm);
    for (int pattern = 1; pattern < 4; pattern++) {
        c.drums(pattern, {open.c_str(), t.beat, t.beat, t.fill});
        c.bass(pattern, t.roots, t.rhythm);
        c.chords(pattern, t.chords);
    }
    c.melody(2, t.tune_a);
    c.melody(3, t.tune_b);
    return c.finish({0, 1, 2, 3, 2, 3}, 1, t.bpm);
}

}  // namespace

std::vector<SONG> compose_area_tunes()
{
    std::vector<SONG> songs;
    for (const AREA_TUNE& t : AREA_TUNES) {
        songs.push_back(compose_area(t));
    }
    return songs;
}

void write_music(DEMO_TREE* tree)
{
    write_song(tree, compose_main_menu());
    write_song(tree, compose_credits());
    for (const SONG& s : compose_area_tunes()) write_song(tree, s);
}

}  // namespace demo_music
