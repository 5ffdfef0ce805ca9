// The sound writers against the decoders that read them back.
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "platform/audio_decode.h"
#include "platform/audio_write.h"

namespace {

using platform::MOD_CELL;
using platform::MOD_SONG;

TEST(AudioWrite, AWavReadsBackSampleForSample)
{
    platform::PCM_SAMPLE tone;
    tone.frequency = 22050;
    tone.channels = 2;
    // The ramp runs from -30000 to 999 * 61 - 30000 = 30939, inside int16_t, so the cast cuts
    // nothing. With two channels the 1000 values make 500 frames, and as no two are equal, a
    // swapped channel or a lost sample shows.
    for (int i = 0; i < 1000; i++) tone.data.push_back(static_cast<int16_t>(i * 61 - 30000));
    std::string bytes = platform::encode_wav(tone);
    platform::PCM_SAMPLE back;
    std::string why;
    ASSERT_TRUE(platform::decode_sample(bytes.data(), bytes.size(), false, &back, &why)) << why;
    EXPECT_EQ(back.frequency, 22050);
    EXPECT_EQ(back.channels, 2);
    EXPECT_EQ(back.data, tone.data);
}

// A small song that encode_mod accepts as it stands: one looped 64-byte ramp from -128 to 124 and
// two patterns. The tests add notes to it or spoil one property of it.
MOD_SONG one_sample_song(int channels)
{
    MOD_SONG song;
    song.channels = channels;
    platform::MOD_SAMPLE saw;
    for (int i = 0; i < 64; i++) saw.data.push_back(static_cast<int8_t>(i * 4 - 128));
    saw.loop_length = 64;
    song.samples.push_back(saw);
    song.set_pattern_count(2);
    // Pattern 1 plays first, so mixing up order numbers and pattern numbers gives a different
    // result.
    song.orders = {1, 0};
    return song;
}

// The notes the module is heard playing, by (order, row, channel, instrument, note).
std::set<std::tuple<int, int, int, int, int>> heard(const std::string& bytes)
{
    platform::TRACKER_MODULE module;
    std::string why;
    EXPECT_TRUE(module.open(bytes.data(), bytes.size(), &why)) << why;
    std::set<std::tuple<int, int, int, int, int>> notes;
    std::vector<int16_t> buffer(2 * 512);
    int order = 0, row = 0, rows_seen = 0;
    std::vector<platform::MODULE_NOTE> row_notes;
    // Two patterns of 64 rows make one pass through the orders. At the default speed a row lasts
    // 0.12 s, 960 frames at 8000 Hz, so a block of 512 frames starts at most one row and one poll
    // after each block keeps up.
    while (rows_seen < 2 * 64) {
        module.render(8000, buffer.data(), 512);
        if (!module.poll_row(&order, &row, &row_notes)) continue;
        rows_seen++;
        for (const platform::MODULE_NOTE& n : row_notes) notes.insert({order, row, n.channel, n.instrument, n.note});
    }
    return notes;
}

TEST(AudioWrite, AModulePlaysItsNotesInOrderAndChannel)
{
    for (int channels : {4, 6, 8}) {
        // Cells are addressed by pattern, row and channel. Pattern 1 is order 0, so its notes are
        // expected there, while row 63 of pattern 0 is the last row of order 1. The channel
        // channels - 1 catches a row written with the wrong width.
        MOD_SONG song = one_sample_song(channels);
        *song.cell(1, 0, 0) = MOD_CELL{platform::mod_period(60), 1, 0, 0};
        *song.cell(1, 5, channels - 1) = MOD_CELL{platform::mod_period(platform::MOD_FIRST_NOTE), 1, 0, 0};
        *song.cell(0, 63, 1) = MOD_CELL{platform::mod_period(platform::MOD_LAST_NOTE), 1, 0, 0};
        std::string bytes, why;
        ASSERT_TRUE(platform::encode_mod(song, &bytes, &why)) << why;
        std::set<std::tuple<int, int, int, int, int>> expected = {
            {0, 0, 0, 1, 60}, {0, 5, channels - 1, 1, platform::MOD_FIRST_NOTE}, {1, 63, 1, 1, platform::MOD_LAST_NOTE}};
        EXPECT_EQ(heard(bytes), expected) << channels << " channels";
    }
}

TEST(AudioWrite, ASongTheFormatCannotHoldIsRefused)
{
    struct CASE {
        const char* what;
        void (*spoil)(MOD_SONG*);
    };
    // Each entry breaks one limit of a song that is otherwise accepted: a loop from 2 with length
    // 64 ends at 66 in a sample of 64, and order entry 2 names a third pattern where there are
    // two.
    const CASE cases[] = {
        {"five channels", [](MOD_SONG* s) { s->channels = 5; }},
        {"no orders", [](MOD_SONG* s) { s->orders.clear(); }},
        {"an order past the patterns", [](MOD_SONG* s) { s->orders.push_back(2); }},
        {"a loop past the end", [](MOD_SONG* s) { s->samples[0].loop_start = 2; }},
        {"an odd loop", [](MOD_SONG* s) { s->samples[0].loop_length = 63; }},
        {"a loud sample", [](MOD_SONG* s) { s->samples[0].volume = 65; }},
        {"32 samples", [](MOD_SONG* s) { s->samples.resize(32); }},
        {"an effect past 15", [](MOD_SONG* s) { s->cell(0, 0, 0)->effect = 16; }},
    };
    for (const CASE& c : cases) {
        MOD_SONG song = one_sample_song(4);
        c.spoil(&song);
        // A refused song must leave the output string as it was and give a reason.
        std::string out = "untouched", why;
        EXPECT_FALSE(platform::encode_mod(song, &out, &why)) << c.what;
        EXPECT_EQ(out, "untouched") << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
    }
}

// Halving the period raises a note by an octave: 856 at the first note, 428 twelve notes later.
// One note beyond either end gives 0.
TEST(AudioWrite, NotesOutsideTheTrackersThreeOctavesHaveNoPeriod)
{
    EXPECT_EQ(platform::mod_period(60), 428);
    EXPECT_EQ(platform::mod_period(platform::MOD_FIRST_NOTE), 856);
    EXPECT_EQ(platform::mod_period(platform::MOD_LAST_NOTE), 113);
    EXPECT_EQ(platform::mod_period(platform::MOD_FIRST_NOTE - 1), 0);
    EXPECT_EQ(platform::mod_period(platform::MOD_LAST_NOTE + 1), 0);
}

}  // namespace
