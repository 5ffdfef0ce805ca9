// Tracker modules through the audio layer: note syncs fire on the row that is
// heard, jumps take effect at once, and a mute device keeps the syncs running.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/audio_device.h"
#include "support/audio_fixtures.h"
#include "support/test_support.h"

using namespace platform;

namespace {

// Default speed 6 at tempo 125: a row lasts 6 ticks of 882 frames at 44100 Hz.
constexpr int ROW = 6 * 882;
// ProTracker periods: 428 is the tracker's C-5 (our note 60), 856 one octave lower.
constexpr int C5 = 428, C4 = 856;
constexpr int NOTE_C5 = 60, NOTE_C4 = 48;

// Order 0: a C-4 at row 0; C-5 at row 5; C-5 with tone portamento at row 9 (no new
// note); C-5 without instrument at row 12 (the channel's last one plays it);
// C-5 at row 20 on a channel that never had an instrument; break at row 24.
// Order 1: C-5 at row 0 on channel 2, break at row 3, then back to order 0.
std::string song()
{
    return kt_test::make_mod(2, {{0, 0, 0, C4, 1, 0, 0},
                                 {0, 5, 0, C5, 1, 0, 0},
                                 {0, 9, 0, C5, 1, 3, 0x10},
                                 {0, 12, 0, C5, 0, 0, 0},
                                 {0, 20, 1, C5, 0, 0, 0},
                                 {0, 24, 3, 0, 0, 0xD, 0},
                                 {1, 0, 2, C5, 1, 0, 0},
                                 {1, 3, 3, 0, 0, 0xD, 0}});
}

struct COUNTER {
    std::atomic<int> hits{0};
    static void on_sync(void* user, AUDIO_HANDLE, DWORD) { static_cast<COUNTER*>(user)->hits++; }
};

class MODULE_TEST : public ::testing::Test {
protected:
    void SetUp() override { folder = kt_test::make_temp_folder("module"); }
    AUDIO_HANDLE load(const std::string& bytes)
    {
        std::string path = folder + "/song.mod";
        kt_test::write_file(path, bytes);
        return device.load_module(path.c_str());
    }
    bool open_loopback()
    {
        AUDIO_SETUP setup;
        setup.loopback = true;
        return device.open(setup);
    }
    // Renders `frames` in small blocks; returns the frame at which each sync hit
    // was first seen.
    std::vector<long> render_watching(COUNTER* counter, long frames)
    {
        std::vector<long> seen;
        std::vector<float> block(512);
        int last = counter->hits;
        for (long at = 0; at < frames; at += 256) {
            device.render(block.data(), 256);
            for (; last < counter->hits; last++) seen.push_back(at + 256 + rendered);
        }
        rendered += frames;
        return seen;
    }

    std::string folder;
    AUDIO_DEVICE device;
    long rendered = 0;
};

// Heard, not decoded: each hit comes within a few blocks after its row starts,
// although the decoder runs several buffers ahead.
void expect_rows(const std::vector<long>& seen, const std::vector<int>& rows)
{
    ASSERT_EQ(seen.size(), rows.size());
    for (size_t i = 0; i < rows.size(); i++) {
        EXPECT_GE(seen[i], static_cast<long>(rows[i]) * ROW) << "row " << rows[i];
        EXPECT_LE(seen[i], static_cast<long>(rows[i]) * ROW + 1200) << "row " << rows[i];
    }
}

TEST_F(MODULE_TEST, a_note_sync_fires_when_its_row_is_heard_and_only_there)
{
    ASSERT_TRUE(open_loopback());
    AUDIO_HANDLE music = load(song());
    ASSERT_NE(music, 0u);
    COUNTER c5, c4, other_instrument;
    ASSERT_NE(device.add_sync(music, 1, NOTE_C5, COUNTER::on_sync, &c5), 0u);
    device.add_sync(music, 1, NOTE_C4, COUNTER::on_sync, &c4);
    device.add_sync(music, 2, NOTE_C5, COUNTER::on_sync, &other_instrument);
    device.play_music(music);
    // 25 rows of order 0, 4 of order 1, then order 0 again from its start.
    std::vector<long> seen = render_watching(&c5, 35L * ROW);
    expect_rows(seen, {5, 12, 25, 29 + 5});
    EXPECT_EQ(c4.hits, 2);  // rows 0 and 29
    EXPECT_EQ(other_instrument.hits, 0);
}

TEST_F(MODULE_TEST, a_position_set_is_heard_at_once)
{
    ASSERT_TRUE(open_loopback());
    AUDIO_HANDLE music = load(song());
    COUNTER c5;
    device.add_sync(music, 1, NOTE_C5, COUNTER::on_sync, &c5);
    device.play_music(music);
    render_watching(&c5, 2 * ROW);
    ASSERT_TRUE(device.set_module_position(music, 1, 0));
    rendered = 0;
    expect_rows(render_watching(&c5, ROW / 2), {0});
    int order = -1, row = -1;
    EXPECT_TRUE(device.get_module_position(music, &order, &row));
    EXPECT_EQ(order, 1);
    EXPECT_EQ(row, 0);
    // Into the middle of order 0: the next hit is row 12, two rows later.
    rendered = 0;
    device.set_module_position(music, 0, 10);
    expect_rows(render_watching(&c5, 3 * ROW), {2});
}

TEST_F(MODULE_TEST, a_removed_sync_never_fires_again)
{
    ASSERT_TRUE(open_loopback());
    AUDIO_HANDLE music = load(song());
    COUNTER c5;
    AUDIO_HANDLE sync = device.add_sync(music, 1, NOTE_C5, COUNTER::on_sync, &c5);
    device.play_music(music);
    render_watching(&c5, 6 * ROW);
    EXPECT_EQ(c5.hits, 1);
    device.remove_sync(sync);
    device.remove_sync(sync);
    render_watching(&c5, 10 * ROW);
    EXPECT_EQ(c5.hits, 1);
}

TEST_F(MODULE_TEST, a_tracker_channel_volume_of_0_silences_that_channel)
{
    ASSERT_TRUE(open_loopback());
    AUDIO_HANDLE music = load(song());
    device.play_music(music);
    std::vector<float> mix(static_cast<size_t>(ROW) * 2);
    device.render(mix.data(), ROW);
    EXPECT_GT(kt_test::rms(mix, 0) + kt_test::rms(mix, 1), 0.01f);
    EXPECT_TRUE(device.set_module_channel_volume(music, 0, 0));
    EXPECT_FALSE(device.set_module_channel_volume(music, 4, 0));
    device.render(mix.data(), ROW);  // what was queued before plays out
    device.render(mix.data(), ROW);
    device.render(mix.data(), ROW);
    EXPECT_LT(kt_test::rms(mix, 0) + kt_test::rms(mix, 1), 1e-3f);
}

TEST_F(MODULE_TEST, a_mute_device_still_fires_module_syncs_on_the_wall_clock)
{
    AUDIO_SETUP setup;
    setup.quality = AUDIO_QUALITY::OFF;
    EXPECT_FALSE(device.open(setup));
    device.start();
    // Speed 1 at tempo 255: a row lasts under 10 ms, so row 5 comes after ~49 ms.
    AUDIO_HANDLE music = load(kt_test::make_mod(1, {{0, 0, 1, 0, 0, 0xF, 0x01},
                                                    {0, 0, 2, 0, 0, 0xF, 0xFF},
                                                    {0, 5, 0, C5, 1, 0, 0}}));
    ASSERT_NE(music, 0u);
    COUNTER c5;
    device.add_sync(music, 1, NOTE_C5, COUNTER::on_sync, &c5);
    auto begin = std::chrono::steady_clock::now();
    device.play_music(music);
    while (c5.hits == 0 && std::chrono::steady_clock::now() - begin < std::chrono::seconds(2))
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(c5.hits, 1);
    EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(40));
    device.close();
}

TEST_F(MODULE_TEST, on_the_test_clock_a_mute_device_advances_only_by_its_steps_and_fires_syncs_in_them)
{
    AUDIO_SETUP setup;
    setup.quality = AUDIO_QUALITY::OFF;
    EXPECT_FALSE(device.open(setup));
    device.start();
    // Default speed and tempo: a row lasts 6 * 882 frames, 0.12 s; C-5 at rows 4 and 9.
    AUDIO_HANDLE music = load(kt_test::make_mod(1, {{0, 4, 0, C5, 1, 0, 0}, {0, 9, 0, C5, 1, 0, 0}}));
    ASSERT_NE(music, 0u);
    COUNTER c5;
    device.add_sync(music, 1, NOTE_C5, COUNTER::on_sync, &c5);
    use_music_test_clock(true);
    device.play_music(music);
    // The wall clock moves the music no more.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_EQ(c5.hits, 0);
    // Steps of 1/60 s (735 frames): row 4 starts at 0.48 s, in step 29; row 9 at 1.08 s, in step 65.
    std::vector<int> fired_in;
    for (int step = 1; step <= 80; ++step) {
        const int before = c5.hits;
        advance_music_test_clock(1.0 / 60.0);
        // Fired before the call returned, not later on the layer's thread.
        if (c5.hits != before) fired_in.push_back(step);
    }
    EXPECT_EQ(fired_in, (std::vector<int>{29, 65}));
    // Hostile steps change nothing.
    for (double bad : {-1.0, 0.0, std::nan(""), 1e300}) advance_music_test_clock(bad);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(c5.hits, 2);
    use_music_test_clock(false);
    device.close();
}

TEST_F(MODULE_TEST, garbage_is_no_module)
{
    ASSERT_TRUE(open_loopback());
    std::string garbage(4000, '\0');
    for (size_t i = 0; i < garbage.size(); i++) garbage[i] = static_cast<char>(i * 7919 % 251);
    EXPECT_EQ(load(garbage), 0u);
    EXPECT_EQ(load(""), 0u);
    // Calls on the failed handle are harmless.
    device.play_music(0);
    EXPECT_FALSE(device.set_module_position(0, 1, 1));
    EXPECT_EQ(device.add_sync(0, 1, 1, COUNTER::on_sync, nullptr), 0u);
}

}  // namespace
