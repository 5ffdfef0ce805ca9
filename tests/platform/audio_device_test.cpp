// The audio layer on OpenAL's loopback device: what the mix holds after rendering.
#include "platform/audio_device.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "support/audio_fixtures.h"
#include "platform/log_hook.h"
#include "support/test_support.h"

using namespace platform;

namespace {

// Shared by the hook and the tests. The hook is a plain function with no object to reach, so the
// lines live at file level, and the guard keeps lines from different threads from being added at
// the same time.
std::mutex log_guard;
std::vector<std::string> log_lines;
void keep_line(const char* line)
{
    std::lock_guard<std::mutex> hold(log_guard);
    // Stores a copy of the text, so the line stays valid after the call that logged it.
    log_lines.push_back(line);
}

class AUDIO_TEST : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = kt_test::make_temp_folder("audio");
        log_lines.clear();
        set_log_hook(keep_line);
    }
    // Runs before the fixture's members are destroyed, so lines logged while the device goes away
    // are not collected.
    void TearDown() override { set_log_hook(nullptr); }

    // A loopback device plays to no sound card: it produces samples only when render asks for
    // them, so the tests decide how much time passes.
    bool open(int max_playbacks = 32, AUDIO_QUALITY quality = AUDIO_QUALITY::LOW)
    {
        AUDIO_SETUP setup;
        setup.loopback = true;
        setup.quality = quality;
        setup.max_playbacks = max_playbacks;
        return device.open(setup);
    }
    std::string file(const char* name, const std::string& bytes)
    {
        std::string path = folder + "/" + name;
        kt_test::write_file(path, bytes);
        return path;
    }
    // 4410 frames at 44100 a second last a tenth of a second. The file is written anew at each
    // call, and the handle is 0 if loading fails.
    AUDIO_HANDLE tone(bool is3d, int channels = 1)
    {
        return device.load_sample(file("tone.wav", kt_test::make_wav(channels, 44100, 4410)).c_str(), is3d);
    }
    // Renders `frames` and returns them; the first part is skipped so that
    // ramps and filters have settled.
    std::vector<float> listen(int frames = 8820)
    {
        // The mix is interleaved stereo, two floats per frame. Listening also moves the playback
        // on: the default call consumes 1024 + 8820 frames, more than two lengths of the tone, so
        // tests that measure loudness play it looped.
        std::vector<float> skip(1024 * 2), out(static_cast<size_t>(frames) * 2);
        device.render(skip.data(), 1024);
        device.render(out.data(), frames);
        return out;
    }
    // Measures the left side only, which is enough wherever the sound is not off to one side.
    float loudness() { return kt_test::rms(listen(), 0) + 0; }
    // The listener looks along +z with +y up, so +x is on the right. The position counts only once
    // apply_3d has run.
    void listener_at_origin()
    {
        D3DXVECTOR3 p(0, 0, 0), v(0, 0, 0), front(0, 0, 1), up(0, 1, 0);
        device.set_listener(&p, &v, &front, &up);
        device.apply_3d();
    }

    std::string folder;
    AUDIO_DEVICE device;
};

TEST(AUDIO_QUALITY_NAMES, the_three_names_in_any_case_and_everything_else_is_full)
{
    // The whole name is compared, so "Lowest" does not pass as "Low". An empty or null name gives
    // full quality too, which means a missing setting does not mute the sound.
    struct {
        const char* text;
        AUDIO_QUALITY quality;
    } cases[] = {{"Off", AUDIO_QUALITY::OFF},   {"OFF", AUDIO_QUALITY::OFF},     {"basic", AUDIO_QUALITY::BASIC},
                 {"LOW", AUDIO_QUALITY::LOW},   {"Low", AUDIO_QUALITY::LOW},     {"High", AUDIO_QUALITY::FULL},
                 {"", AUDIO_QUALITY::FULL},     {"Lowest", AUDIO_QUALITY::FULL}, {nullptr, AUDIO_QUALITY::FULL}};
    for (const auto& c : cases) EXPECT_EQ(audio_quality_from_name(c.text), c.quality) << (c.text ? c.text : "null");
}

TEST_F(AUDIO_TEST, a_played_sample_is_heard_and_silence_before_it)
{
    ASSERT_TRUE(open());
    AUDIO_HANDLE sample = tone(false);
    ASSERT_NE(sample, 0u);
    // Measured with the sample already loaded: loading alone must not make a sound.
    EXPECT_LT(loudness(), 1e-4f);
    // The second argument loops the tone; played once, it would end during the first measurement.
    AUDIO_HANDLE channel = device.play_sample(sample, true);
    ASSERT_NE(channel, 0u);
    EXPECT_GT(loudness(), 0.1f);
    EXPECT_EQ(device.get_channel_state(channel), AUDIO_PLAYING);
    device.stop_channel(channel);
    // The state changes with the call itself, before anything more is rendered.
    EXPECT_EQ(device.get_channel_state(channel), AUDIO_STOPPED);
    EXPECT_LT(loudness(), 1e-4f);
}

TEST_F(AUDIO_TEST, a_sample_played_once_finishes_and_its_handle_goes_stale)
{
    ASSERT_TRUE(open());
    // Without looping, the 4410 frames are used up well within the 11025 rendered next.
    AUDIO_HANDLE channel = device.play_sample(tone(false), false);
    listen(44100 / 4);  // the tone lasts a tenth of a second
    EXPECT_EQ(device.get_channel_state(channel), AUDIO_STOPPED);
}

// Mono and stereo files alike: a stereo file asked for as 3D is mixed down to
// mono when loaded, so that it can be placed.
class AUDIO_3D_TEST : public AUDIO_TEST, public ::testing::WithParamInterface<int> {};

TEST_P(AUDIO_3D_TEST, a_sound_to_the_listeners_right_is_louder_on_the_right)
{
    ASSERT_TRUE(open());
    listener_at_origin();
    AUDIO_HANDLE sample = tone(true, GetParam());
    // Both positions are about 5.4 units away, far inside the maximum, so the difference between
    // the sides comes from direction alone.
    device.set_sample_distances(sample, 1.0f, 100.0f);
    // The two positions mirror each other, so swapped sides or a constant bias to one side would
    // fail one of them.
    for (float x : {5.0f, -5.0f}) {
        D3DXVECTOR3 p(x, 0, 2);
        // The last two arguments are looping and starting paused.
        AUDIO_HANDLE channel = device.play_sample_3d(sample, &p, nullptr, nullptr, true, false);
        device.apply_3d();
        std::vector<float> mix = listen();
        float left = kt_test::rms(mix, 0), right = kt_test::rms(mix, 1);
        if (x > 0)
            EXPECT_GT(right, left * 1.5f);
        else
            EXPECT_GT(left, right * 1.5f);
        // The first side must be silent before the second is measured, or the two would add up.
        device.stop_channel(channel);
    }
}

// The parameter is the number of channels in the file.
INSTANTIATE_TEST_SUITE_P(MONO_AND_STEREO_FILES, AUDIO_3D_TEST, ::testing::Values(1, 2));

TEST_F(AUDIO_TEST, a_3d_sound_beyond_its_maximum_distance_is_silent)
{
    ASSERT_TRUE(open());
    listener_at_origin();
    AUDIO_HANDLE sample = tone(true);
    device.set_sample_distances(sample, 1.0f, 10.0f);
    D3DXVECTOR3 near(0, 0, 5), far(0, 0, 20);
    AUDIO_HANDLE channel = device.play_sample_3d(sample, &far, nullptr, nullptr, true, false);
    device.apply_3d();
    EXPECT_LT(loudness(), 1e-4f);
    // The same playback is moved, not a new one: being out of range mutes a channel but does not
    // end it.
    device.set_channel_3d(channel, &near, nullptr, nullptr);
    device.apply_3d();
    float heard = loudness();
    EXPECT_GT(heard, 0.01f);
    // Inverse distance from the minimum: at 5 units a fifth of the level at 1.
    D3DXVECTOR3 close(0, 0, 1);
    device.set_channel_3d(channel, &close, nullptr, nullptr);
    device.apply_3d();
    // The minimum distance is 1, so the level at 5 units is 1 / 5 = 0.2 of the level at 1 unit.
    EXPECT_NEAR(heard / loudness(), 0.2f, 0.03f);
    // The listener walking away mutes it too.
    D3DXVECTOR3 away(0, 0, -30), v(0, 0, 0), front(0, 0, 1), up(0, 1, 0);
    // The sound stays at z = 1, so the listener at z = -30 is 31 units away, beyond the maximum of
    // 10.
    device.set_listener(&away, &v, &front, &up);
    device.apply_3d();
    EXPECT_LT(loudness(), 1e-4f);
}

// Cones in whole degrees: a sound turned away from the listener, outside its
// outer cone, plays at the outside volume; inside its inner cone at full level.
TEST_F(AUDIO_TEST, a_sound_turned_away_plays_at_its_outside_volume)
{
    // The ratio expected is the outside volume over 100, except with a cone of 360 degrees: that
    // has no outside, so its volume of 0 is not used and the ratio is 1. A cone of 0 degrees still
    // plays at full level straight ahead.
    struct {
        int inside, outside, outside_volume;
        float away_ratio;
    } cases[] = {{90, 180, 50, 0.5f}, {90, 180, 0, 0.0f}, {360, 360, 0, 1.0f}, {0, 0, 25, 0.25f}};
    ASSERT_TRUE(open());
    listener_at_origin();
    AUDIO_HANDLE sample = tone(true);
    // The sound is in front of the listener, so facing -z points it at the listener and +z
    // straight away.
    D3DXVECTOR3 p(0, 0, 2), toward(0, 0, -1), away(0, 0, 1);
    for (const auto& c : cases) {
        device.set_sample_cone(sample, c.inside, c.outside, c.outside_volume);
        AUDIO_HANDLE channel = device.play_sample_3d(sample, &p, &toward, nullptr, true, false);
        device.apply_3d();
        float facing = loudness();
        // Only the direction changes. The position stays the same, so distance has no part in the
        // ratio.
        device.set_channel_3d(channel, &p, &away, nullptr);
        device.apply_3d();
        EXPECT_NEAR(loudness() / facing, c.away_ratio, 0.03f) << c.inside << " " << c.outside;
        device.stop_channel(channel);
    }
}

TEST_F(AUDIO_TEST, volume_50_halves_the_amplitude)
{
    // The two volumes multiply: 50 and 50 give 0.5 * 0.5 = 0.25.
    struct {
        int global, channel;
        float ratio;
    } cases[] = {{50, 100, 0.5f}, {100, 50, 0.5f}, {50, 50, 0.25f}, {0, 100, 0.0f}};
    ASSERT_TRUE(open());
    AUDIO_HANDLE sample = tone(false);
    for (const auto& c : cases) {
        // The case before may have left the global volume at 0, and the full level is the divisor
        // below.
        device.set_sample_volume(100);
        AUDIO_HANDLE channel = device.play_sample(sample, true);
        float full = loudness();
        // The global volume changes while the channel plays.
        device.set_sample_volume(c.global);
        device.set_channel_volume(channel, c.channel);
        EXPECT_NEAR(loudness() / full, c.ratio, 0.01f) << c.global << " " << c.channel;
        device.stop_channel(channel);
    }
}

// The options menu and a paused game change volumes while no 3D update runs:
// a listener set or a 3D move waiting for apply_3d holds back nothing else.
TEST_F(AUDIO_TEST, volume_and_pause_changes_are_heard_at_once_while_3d_moves_wait)
{
    ASSERT_TRUE(open());
    listener_at_origin();
    AUDIO_HANDLE flat = tone(false);
    AUDIO_HANDLE spatial = tone(true);
    device.set_sample_distances(spatial, 1.0f, 10.0f);
    // Each change must silence a playing 2D channel by itself. The sample volume applies to all
    // channels, so that entry ignores the handle.
    const struct {
        const char* what;
        std::function<void(AUDIO_HANDLE)> change;
    } changes[] = {
        {"channel volume", [&](AUDIO_HANDLE c) { device.set_channel_volume(c, 0); }},
        {"sample volume", [&](AUDIO_HANDLE) { device.set_sample_volume(0); }},
        {"pause", [&](AUDIO_HANDLE c) { device.pause_channel(c, true); }},
    };
    D3DXVECTOR3 near(0, 0, 2), far(0, 0, 50), v(0, 0, 0), front(0, 0, 1), up(0, 1, 0);
    for (const auto& c : changes) {
        device.set_sample_volume(100);
        AUDIO_HANDLE channel = device.play_sample(flat, true);
        // The channel must be audible first, or the silence measured later would prove nothing.
        ASSERT_GT(loudness(), 0.1f) << c.what;
        // Leaves a 3D update pending on purpose, so the change that follows happens in the middle
        // of it.
        device.set_listener(&near, &v, &front, &up);  // waits for apply_3d
        c.change(channel);
        EXPECT_LT(loudness(), 1e-4f) << c.what;
        // Completes the pending update, so the next case starts with none.
        device.apply_3d();
        device.stop_channel(channel);
    }
    // The cases above leave the volume at 0 and the listener moved, so both are put back before
    // the 3D part.
    device.set_sample_volume(100);
    listener_at_origin();

    // A 3D move does wait: heard where it was until apply_3d.
    AUDIO_HANDLE moving = device.play_sample_3d(spatial, &near, nullptr, nullptr, true, false);
    device.apply_3d();
    const float before = loudness();
    ASSERT_GT(before, 0.01f);
    // 50 units is beyond the maximum of 10, so the move would silence the sound as soon as it took
    // effect.
    device.set_channel_3d(moving, &far, nullptr, nullptr);
    // Unchanged loudness shows that the move is still waiting.
    EXPECT_NEAR(loudness() / before, 1.0f, 0.02f);
    device.apply_3d();
    EXPECT_LT(loudness(), 1e-4f);
    device.stop_channel(moving);

    // The music volume too.
    AUDIO_HANDLE music = device.load_stream(file("song.ogg.wav", kt_test::make_wav(2, 44100, 8820)).c_str());
    ASSERT_NE(music, 0u);
    device.play_music(music);
    // Lets the stream run for a second before its level is measured.
    listen(44100);
    ASSERT_GT(loudness(), 0.1f);
    // Again a listener change is left waiting, this time while the music volume drops.
    device.set_listener(&near, &v, &front, &up);
    device.set_music_volume(0);
    EXPECT_LT(loudness(), 1e-4f);
    device.free_music(music);
    device.set_music_volume(100);
}

TEST_F(AUDIO_TEST, a_full_sample_takes_over_the_oldest_2d_playback)
{
    ASSERT_TRUE(open(2));
    AUDIO_HANDLE sample = tone(false);
    // With room for two playbacks these fill the sample, and a is the older one.
    AUDIO_HANDLE a = device.play_sample(sample, true), b = device.play_sample(sample, true);
    AUDIO_HANDLE c = device.play_sample(sample, true);
    EXPECT_EQ(device.get_channel_state(a), AUDIO_STOPPED);
    EXPECT_EQ(device.get_channel_state(b), AUDIO_PLAYING);
    EXPECT_EQ(device.get_channel_state(c), AUDIO_PLAYING);
    // The new playback gets a handle of its own, so the holder of a cannot mistake c for its own
    // sound.
    EXPECT_NE(a, c);
}

TEST_F(AUDIO_TEST, a_full_3d_sample_takes_over_the_playback_farthest_from_the_listener)
{
    ASSERT_TRUE(open(2));
    listener_at_origin();
    AUDIO_HANDLE sample = tone(true);
    // The distances are 2, 8 and 4. The nearest is started first, so it is also the oldest: a
    // choice by age, as for 2D, would stop the wrong one.
    D3DXVECTOR3 p2(0, 0, 2), p8(8, 0, 0), p4(0, 4, 0);
    AUDIO_HANDLE near = device.play_sample_3d(sample, &p2, nullptr, nullptr, true, false);
    AUDIO_HANDLE far = device.play_sample_3d(sample, &p8, nullptr, nullptr, true, false);
    // No apply_3d has run since the sounds were placed, so the choice goes by the positions given
    // to play_sample_3d.
    AUDIO_HANDLE third = device.play_sample_3d(sample, &p4, nullptr, nullptr, true, false);
    EXPECT_EQ(device.get_channel_state(far), AUDIO_STOPPED);
    EXPECT_EQ(device.get_channel_state(near), AUDIO_PLAYING);
    EXPECT_EQ(device.get_channel_state(third), AUDIO_PLAYING);
    // A stolen channel is silent: stopping the two others leaves nothing.
    device.stop_channel(near);
    device.stop_channel(third);
    // Checks the mix and not just the states: the sound taken over must be gone from the output
    // too.
    EXPECT_LT(loudness(), 1e-4f);
}

TEST_F(AUDIO_TEST, a_stale_handle_does_nothing_to_the_channel_that_reuses_its_slot)
{
    ASSERT_TRUE(open());
    AUDIO_HANDLE sample = tone(false);
    AUDIO_HANDLE old = device.play_sample(sample, true);
    device.stop_channel(old);
    AUDIO_HANDLE fresh = device.play_sample(sample, true);
    // If the handles were equal, the calls below would reach the new channel rightfully and the
    // test would prove nothing.
    ASSERT_NE(fresh, old);
    // Each of these calls would pause, stop, mute or move away the new channel if the old handle
    // still reached it.
    device.pause_channel(old, true);
    device.stop_channel(old);
    device.set_channel_volume(old, 0);
    D3DXVECTOR3 far(0, 0, 1000);
    device.set_channel_3d(old, &far, nullptr, nullptr);
    // The state alone would not show a volume of 0, so the loudness is checked as well.
    EXPECT_EQ(device.get_channel_state(fresh), AUDIO_PLAYING);
    EXPECT_GT(loudness(), 0.1f);
    // Handles of no object, or of another kind, are ignored as well.
    for (AUDIO_HANDLE h : {0u, 1u, 0xFFFFFFFFu, sample}) {
        device.stop_channel(h);
        device.pause_channel(h, true);
    }
    EXPECT_EQ(device.get_channel_state(fresh), AUDIO_PLAYING);
    device.free_sample(sample);
    EXPECT_EQ(device.get_channel_state(fresh), AUDIO_STOPPED);  // freeing a sample stops it
    EXPECT_EQ(device.play_sample(sample, false), 0u);
    // Freeing again with the stale handle must do nothing.
    device.free_sample(sample);
}

TEST_F(AUDIO_TEST, a_channel_made_paused_sounds_once_resumed)
{
    ASSERT_TRUE(open());
    listener_at_origin();
    D3DXVECTOR3 p(0, 0, 1);
    // The final true makes the channel start paused, with its position already set.
    AUDIO_HANDLE channel = device.play_sample_3d(tone(true), &p, nullptr, nullptr, true, true);
    EXPECT_EQ(device.get_channel_state(channel), AUDIO_PAUSED);
    EXPECT_LT(loudness(), 1e-4f);
    device.pause_channel(channel, false);
    // No apply_3d is called after the resume: the position given at creation is enough for the
    // sound to be heard.
    EXPECT_GT(loudness(), 0.05f);
}

// Channels are reused once stopped or finished; a paused playback on such a
// channel must wait for its resume like one on a fresh channel.
TEST_F(AUDIO_TEST, a_channel_made_paused_on_a_reused_slot_waits_for_its_resume)
{
    ASSERT_TRUE(open());
    listener_at_origin();
    AUDIO_HANDLE sample = tone(true);
    D3DXVECTOR3 p(0, 0, 1);
    // A slot becomes free in two ways, by a stop call or by the sound running out. The flag also
    // serves as the loop argument, since only a sound that does not loop can end by itself.
    for (bool stopped_by_hand : {true, false}) {
        AUDIO_HANDLE first = device.play_sample_3d(sample, &p, nullptr, nullptr, stopped_by_hand, false);
        if (stopped_by_hand)
            device.stop_channel(first);
        else
            listen(44100 / 4);  // the tone lasts a tenth of a second and ends by itself
        // The slot has to be free before the next call, or that call would take a fresh channel.
        ASSERT_EQ(device.get_channel_state(first), AUDIO_STOPPED);
        AUDIO_HANDLE channel = device.play_sample_3d(sample, &p, nullptr, nullptr, true, true);
        EXPECT_EQ(device.get_channel_state(channel), AUDIO_PAUSED) << stopped_by_hand;
        EXPECT_LT(loudness(), 1e-4f);
        device.pause_channel(channel, false);
        // The resume must work as well: a channel that merely stayed silent would pass the checks
        // above.
        EXPECT_GT(loudness(), 0.05f) << stopped_by_hand;
        device.stop_channel(channel);
    }
}

TEST_F(AUDIO_TEST, a_mute_device_takes_every_call_and_gives_no_handles)
{
    // With quality OFF the opening reports failure, yet the object stays usable and callers need
    // no check before each call.
    EXPECT_FALSE(open(32, AUDIO_QUALITY::OFF));
    EXPECT_FALSE(device.has_output());
    AUDIO_HANDLE sample = tone(true);
    EXPECT_EQ(sample, 0u);
    D3DXVECTOR3 p(0, 0, 1);
    // The sample handle is 0 here, and playing it gives 0 in turn.
    EXPECT_EQ(device.play_sample_3d(sample, &p, &p, &p, true, false), 0u);
    device.set_listener(&p, &p, &p, &p);
    device.apply_3d();
    device.set_sample_volume(40);
    device.set_music_volume(40);
    EXPECT_EQ(device.load_stream(file("song.wav", kt_test::make_wav(2, 44100, 441)).c_str()), 0u);
    // Filled with 1 so that the check can tell whether render writes silence or leaves the buffer
    // alone. 512 floats are 256 stereo frames.
    std::vector<float> out(512, 1.0f);
    device.render(out.data(), 256);
    EXPECT_EQ(kt_test::rms(out, 0), 0.0f);
}

TEST_F(AUDIO_TEST, bad_sound_files_load_nothing_and_log_one_line_each)
{
    ASSERT_TRUE(open());
    // The header takes 44 bytes: cut at 30 the header itself is incomplete, and cut at 44 it is
    // whole but has no sound behind it.
    std::string wav = kt_test::make_wav(1, 44100, 1000);
    struct {
        const char* name;
        std::string bytes;
    } cases[] = {{"empty.wav", ""},
                 {"truncated.wav", wav.substr(0, 30)},
                 {"text.wav", "this is not a sound at all, only words\n"},
                 {"header_only.wav", wav.substr(0, 44)}};
    for (const auto& c : cases) {
        std::string path = file(c.name, c.bytes);
        // Cleared for each case, so that the three loaders account for exactly three lines.
        log_lines.clear();
        EXPECT_EQ(device.load_sample(path.c_str(), false), 0u) << c.name;
        EXPECT_EQ(device.load_stream(path.c_str()), 0u) << c.name;
        EXPECT_EQ(device.load_module(path.c_str()), 0u) << c.name;
        ASSERT_EQ(log_lines.size(), 3u) << c.name;
        // The line must name the file, so that a broken one can be found from the log.
        EXPECT_NE(log_lines[0].find(c.name), std::string::npos) << log_lines[0];
    }
    log_lines.clear();
    EXPECT_EQ(device.load_sample((folder + "/missing.wav").c_str(), true), 0u);
    EXPECT_EQ(log_lines.size(), 1u);
}

TEST_F(AUDIO_TEST, a_stream_loops_and_follows_the_music_volume)
{
    ASSERT_TRUE(open());
    // A fifth of a second of music, listened to for half a second after a second.
    AUDIO_HANDLE music = device.load_stream(file("song.ogg.wav", kt_test::make_wav(2, 44100, 8820)).c_str());
    ASSERT_NE(music, 0u);
    device.play_music(music);
    // More than five lengths of the stream have passed by now, so hearing it afterwards proves
    // that it loops.
    listen(44100);
    float full = loudness();
    EXPECT_GT(full, 0.1f);
    device.set_music_volume(50);
    EXPECT_NEAR(loudness() / full, 0.5f, 0.02f);
    device.set_music_own_volume(music, 50);
    // The stream's own volume multiplies with the general one: 0.5 * 0.5 = 0.25 of the full level.
    EXPECT_NEAR(loudness() / full, 0.25f, 0.02f);
    EXPECT_EQ(device.get_music_own_volume(music), 50);
    // A stream has no module position to set, so the call reports failure and the music plays on.
    EXPECT_FALSE(device.set_module_position(music, 0, 0));
    device.pause_music(music, true);
    EXPECT_LT(loudness(), 1e-4f);
    device.free_music(music);
    // The handle is stale after the free, so the answer is 0 and no longer the 50 set before.
    EXPECT_EQ(device.get_music_own_volume(music), 0);
}

}  // namespace
