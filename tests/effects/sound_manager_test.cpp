// The sound manager's own rules (clamping, the sample cache, the listener) against
// a library that records what reaches it, and the whole stack on a loopback device.
#include "effects/sound_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "foundation/file_desc.h"
#include "foundation/path_interface.h"
#include "graphics/camera.h"
#include "graphics/d3d_renderer.h"
#include "platform/d3dx_math.h"
#include "support/audio_fixtures.h"
#include "support/test_support.h"

namespace {

// What reached the library.
struct RECORDING_LIBRARY : SOUNDLIB_BASS {
    // Answers the one-based position of the load as the handle, so the first sound gets 1 and the
    // second 2. A path containing "missing" answers 0, a failed load, but still counts: loading
    // missing1, missing2 and one gives 0, 0 and 3.
    HSAMPLE load_sample(const char* path, BOOL is3d) override
    {
        loads.push_back(path);
        return std::string(path).find("missing") != std::string::npos ? 0 : static_cast<HSAMPLE>(loads.size());
    }
    // Records handle 0 as well, which lets a test see failed loads being passed on for release.
    void free_sample(HSAMPLE sample) override { frees.push_back(sample); }
    void set_sound_volume(float v) override { sound_volume = v; }
    void set_music_volume(float v) override { music_volume = v; }
    void set_current_music_volume(float v) override { current_music_volume = v; }
    BOOL set_mod_channel_volume(int, float v) override
    {
        channel_volume = v;
        return TRUE;
    }
    void set_sample_min_max_distance(HSAMPLE, float min, float max) override
    {
        calls.push_back("distance");
        distances[0] = min;
        distances[1] = max;
    }
    void set_sample_cone(HSAMPLE, float inside, float outside, float volume) override
    {
        calls.push_back("cone");
        cone[0] = inside;
        cone[1] = outside;
        cone[2] = volume;
    }
    // Reads the velocity without a null check, so the manager has to supply one even when its
    // caller passed null. Even sample 0 would answer 1000 here, so a channel of 0 seen by a test
    // cannot have come from this call.
    DWORD play_sample_3d(HSAMPLE sample, const D3DXVECTOR3*, const D3DXVECTOR3*, const D3DXVECTOR3* v, BOOL,
                         BOOL) override
    {
        calls.push_back("play");
        velocity = *v;
        return sample + 1000;
    }
    // Shares the velocity field with play_sample_3d, so a test reads whichever of the two calls
    // came last.
    void set_listener(const D3DXVECTOR3* p, const D3DXVECTOR3* v, const D3DXVECTOR3* f, const D3DXVECTOR3* t) override
    {
        listener = *p;
        velocity = *v;
        front = *f;
        top = *t;
    }
    void apply_3d() override { applied++; }

    // The calls list notes cone, distance and play alone, to check their order; the other
    // overrides leave no trace in it.
    std::vector<std::string> loads, calls;
    std::vector<HSAMPLE> frees;
    // The start value of -1 lies outside 0 to 100, so a volume that never arrives cannot pass for
    // one clamped to 0.
    float sound_volume = -1, music_volume = -1, current_music_volume = -1, channel_volume = -1;
    float distances[2] = {}, cone[3] = {};
    // The nines serve the same purpose for vectors: an expected zero proves that a call was made.
    D3DXVECTOR3 velocity{9, 9, 9}, listener{9, 9, 9}, front{9, 9, 9}, top{9, 9, 9};
    int applied = 0;
};

// Both fixtures assign this folder and the path roots in SetUp, so names resolve under the folder
// of the running test.
std::string sound_root;
PATH_INTERFACE folders;
PATH_INTERFACE* const PATHS = &folders;

// Puts a new recorder behind the one shared manager for each test, so handles and recorded calls
// start afresh while the manager object itself lives on between tests.
class SOUND_MNGR_TEST : public ::testing::Test {
protected:
    void SetUp() override
    {
        sound_root = kt_test::make_temp_folder("sounds");
        folders.set_roots(sound_root.c_str(), sound_root.c_str());
        library = new RECORDING_LIBRARY;
        manager->set_library(library);
    }
    void TearDown() override
    {
        // The manager outlives the test, so it must not go on holding this test's recorder.
        manager->set_library(nullptr);
    }
    SOUND_MNGR* manager = SOUND_MNGR::get_instance();
    RECORDING_LIBRARY* library = nullptr;
};

// Volumes, including the cone's outside volume, are held to 0 to 100, cone angles to 0 to 360 and
// distances to 0 to 100000. Values on both sides of a range are tried, so a missing lower or upper
// bound shows up.
TEST_F(SOUND_MNGR_TEST, values_are_clamped_before_they_reach_the_library)
{
    manager->set_sound_volume(150);
    EXPECT_EQ(library->sound_volume, 100);
    manager->set_music_volume(-5);
    EXPECT_EQ(library->music_volume, 0);
    manager->set_current_music_volume(101);
    EXPECT_EQ(library->current_music_volume, 100);
    manager->set_mod_channel_volume(0, -1);
    EXPECT_EQ(library->channel_volume, 0);

    SOUND_MNGR::SND_3DSETTINGS settings;
    settings.set_sound("boom.wav", PATHS);
    // The fields are plain values that take anything; the limits are applied on the way to the
    // library, during play.
    settings.min_distance = -1;
    settings.max_distance = 200000;
    settings.inside_angle = 400;
    settings.outside_angle = -3;
    settings.outside_volume = 150;
    EXPECT_NE(settings.play(nullptr, nullptr, nullptr, FALSE, FALSE), 0u);
    EXPECT_EQ(library->distances[0], 0);
    EXPECT_EQ(library->distances[1], 100000);
    EXPECT_EQ(library->cone[0], 360);
    EXPECT_EQ(library->cone[1], 0);
    EXPECT_EQ(library->cone[2], 100);
    // Its own cone and distances go to the sample just before it plays.
    EXPECT_EQ(library->calls, (std::vector<std::string>{"cone", "distance", "play"}));
    // A missing velocity is the zero vector.
    EXPECT_EQ(library->velocity.x, 0);
    EXPECT_EQ(library->velocity.z, 0);
}

TEST_F(SOUND_MNGR_TEST, the_velocity_factor_scales_every_3d_velocity)
{
    manager->set_velocity_factor(0.5f);
    D3DXVECTOR3 v(2, 4, 6);
    // Handle 1 was never loaded, which the recorder does not mind. The z velocity of 6 times the
    // factor 0.5 arrives as 3.
    manager->play_sample_3d(1, &v, &v, &v, FALSE, FALSE);
    EXPECT_EQ(library->velocity.z, 3);
    // The manager is a singleton that other tests use too, so the factor goes back to 1 instead of
    // being left at 0.5 for them.
    manager->set_velocity_factor(1.0f);
}

TEST_F(SOUND_MNGR_TEST, the_cache_is_keyed_on_file_name_case_blind_and_on_2d_or_3d)
{
    SOUND_MNGR::SOUND* a = manager->get_sound("Boom.wav", TRUE, PATHS);
    SOUND_MNGR::SOUND* b = manager->get_sound("BOOM.WAV", TRUE, PATHS);
    EXPECT_EQ(a, b);
    EXPECT_EQ(library->loads.size(), 1u);
    // The sample is loaded with a 3D flag, so the flat version needs an entry and a handle of its
    // own even under the same name.
    SOUND_MNGR::SOUND* flat = manager->get_sound("boom.wav", FALSE, PATHS);
    EXPECT_NE(flat, a);
    EXPECT_EQ(library->loads.size(), 2u);
    // Cached entries keep only the file name, after "\" or "/".
    for (const char* name : {"sub\\boom.wav", "sub/boom.wav"}) {
        SOUND_MNGR::SOUND* s = manager->get_sound(name, TRUE, PATHS);
        EXPECT_STREQ(s->name, "boom.wav");
    }
    EXPECT_EQ(library->loads.size(), 4u);  // a name with a folder never matches
    // Without a folder table only cached sounds are found.
    EXPECT_EQ(manager->get_sound("other.wav", TRUE, nullptr), nullptr);
    // The three 3D entries called boom.wav are passed over, because the 2D flag is part of the
    // key.
    EXPECT_EQ(manager->get_sound("boom.wav", FALSE, nullptr), flat);
}

// A failed load is remembered as an entry with sample 0, so asking again does not reach the
// library a second time.
TEST_F(SOUND_MNGR_TEST, a_failed_load_stays_cached_and_plays_nothing)
{
    SOUND_MNGR::SND_2DSETTINGS settings;
    settings.set_sound("missing.wav", PATHS);
    // A non-null sound does not mean that something was loaded; the handle inside it tells.
    ASSERT_NE(settings.sound, nullptr);
    EXPECT_EQ(settings.sound->sample, 0u);
    settings.set_sound("missing.wav", PATHS);
    EXPECT_EQ(library->loads.size(), 1u);
    // A name that cannot be had keeps the sound it had.
    SOUND_MNGR::SOUND* kept = settings.sound;
    // With no folder table and no cached entry the lookup yields null, and set_sound then leaves
    // its pointer alone.
    settings.set_sound("never.wav", nullptr);
    EXPECT_EQ(settings.sound, kept);
    SOUND_MNGR::SND_2DSETTINGS none;
    EXPECT_EQ(none.play(FALSE), 0u);
    SOUND_MNGR::SND_3DSETTINGS none3d;
    EXPECT_EQ(none3d.play(nullptr, nullptr, nullptr, TRUE, FALSE), 0u);
}

// The four loads get handles 0, 0, 3 and 4. Freeing 3 by hand also drops its entry, so release_all
// must not free it again. What remains is released from the newest to the oldest, giving 4, 0, 0,
// with the failed loads included.
TEST_F(SOUND_MNGR_TEST, release_all_frees_each_sample_once)
{
    manager->get_sound("missing1.wav", TRUE, PATHS);
    manager->get_sound("missing2.wav", TRUE, PATHS);
    HSAMPLE one = manager->get_sound("one.wav", TRUE, PATHS)->sample;
    HSAMPLE two = manager->get_sound("two.wav", FALSE, PATHS)->sample;
    manager->free_sample(one);  // a cached sample leaves the cache
    EXPECT_EQ(library->frees, (std::vector<HSAMPLE>{one}));
    // Forgets the free made by hand, so the next comparison sees the work of release_all alone.
    library->frees.clear();
    manager->release_all();
    std::vector<HSAMPLE> expected{two, 0, 0};
    EXPECT_EQ(library->frees, expected);
    // Without a folder table the cache alone could answer, so null shows that it is empty.
    EXPECT_EQ(manager->get_sound("two.wav", FALSE, nullptr), nullptr);
}

// The last argument, 100, is the highest speed accepted. A move of 1 in 0.02 s gives 50 and is
// kept; 10 in 0.02 s gives 500 and becomes 0, not 100. A frame time of 0 also gives 0, and 1 in
// 0.0005 s would be 2000, again too fast.
TEST_F(SOUND_MNGR_TEST, the_listener_velocity_is_the_movement_over_the_frame_time_unless_too_fast)
{
    struct {
        float move, frame_time;
        float speed;
    } cases[] = {{1, 0.02f, 50}, {10, 0.02f, 0}, {1, 0, 0}, {1, 0.0005f, 0}};
    D3DXVECTOR3 front(0, 0, 1), up(0, 1, 0), origin(0, 0, 0);
    for (const auto& c : cases) {
        // Sets the position that the next movement is measured from. Without it the second case
        // would begin with the listener still at z = 1, and going back to the origin in 0.02 s
        // would read as a velocity of -50.
        manager->start_at(&origin);
        manager->update_listener_at(&origin, &front, &up, 0.02f, 100);
        EXPECT_EQ(library->velocity.z, 0);  // no movement since start
        D3DXVECTOR3 moved(0, 0, c.move);
        int applied = library->applied;
        manager->update_listener_at(&moved, &front, &up, c.frame_time, 100);
        EXPECT_NEAR(library->velocity.z, c.speed, 1e-3f) << c.move << " in " << c.frame_time;
        // The position is passed on even when the velocity was dropped as too fast, and each
        // update is applied exactly once.
        EXPECT_EQ(library->listener.z, c.move);
        EXPECT_EQ(library->applied, applied + 1);
    }
}

// Values out of range survive loading and saving unchanged, because the limits belong to playing.
// A file that is read and written back therefore keeps its -2 and 250000.
TEST_F(SOUND_MNGR_TEST, a_3d_block_reads_as_written_and_saves_back_the_same)
{
    std::string in = sound_root + "/in.dsc", out = sound_root + "/out.dsc";
    kt_test::write_file(in, "Sound=\tHit.wav\nMinMaxDistance=\t-2 250000\nCone=\t90 400 30\n");
    FILE_DESC reader;
    ASSERT_TRUE(reader.open_read(in.c_str()));
    SOUND_MNGR::SND_3DSETTINGS settings;
    settings.load(&reader, PATHS);
    reader.close();
    ASSERT_NE(settings.sound, nullptr);
    EXPECT_STREQ(settings.sound->name, "Hit.wav");
    EXPECT_EQ(library->loads.size(), 1u);
    EXPECT_NE(library->loads[0].find("Sounds\\Hit.wav"), std::string::npos) << library->loads[0];
    // Not clamped when read.
    EXPECT_EQ(settings.min_distance, -2);
    EXPECT_EQ(settings.max_distance, 250000);
    EXPECT_EQ(settings.outside_angle, 400);

    FILE_DESC writer;
    ASSERT_TRUE(writer.open_write(out.c_str()));
    settings.save(&writer);
    writer.close();
    FILE_DESC again;
    ASSERT_TRUE(again.open_read(out.c_str()));
    SOUND_MNGR::SND_3DSETTINGS copy;
    copy.load(&again, PATHS);
    // The pointers can be compared because the second load finds Hit.wav in the cache and gets the
    // same entry.
    EXPECT_EQ(copy.sound, settings.sound);
    EXPECT_EQ(copy.min_distance, -2);
    EXPECT_EQ(copy.max_distance, 250000);
    EXPECT_EQ(copy.inside_angle, 90);
    EXPECT_EQ(copy.outside_angle, 400);
    EXPECT_EQ(copy.outside_volume, 30);
}

// A file that does not exist gives the defaults. In the one that does, section and key names match
// in any case, blanks around the equals sign are ignored, and the SoundQuality under [Grafics]
// must not be taken for the one under [settings]. The quality text comes back as written.
TEST(SOUND_SETTINGS_FILE, the_three_keys_and_their_defaults)
{
    std::string folder = kt_test::make_temp_folder("ini");
    SOUND_SETTINGS none = read_sound_settings((folder + "/none.ini").c_str());
    EXPECT_EQ(none.max_samples, 32);
    EXPECT_STREQ(none.quality, "Low");
    EXPECT_FALSE(none.hw_mixing);
    kt_test::write_file(folder + "/Game.ini",
                        "[Grafics]\r\nSoundQuality=High\r\n[settings]\r\nsoundmaxsamples = 4\r\n"
                        "SoundQuality=OFF\r\nSoundHWMixing=Yes\r\n");
    SOUND_SETTINGS s = read_sound_settings((folder + "/Game.ini").c_str());
    EXPECT_EQ(s.max_samples, 4);
    EXPECT_STREQ(s.quality, "OFF");
    EXPECT_TRUE(s.hw_mixing);
}

// The test creates none of these files, so the kind of object follows from the name alone. The
// extension is what comes after the last dot of the file name, in any case: "a.b\x.y.wav" is a
// wav, while the dot in "Other.d\song" belongs to the folder and counts for nothing.
TEST(BRIDGE, the_extension_of_the_file_name_picks_stream_or_module)
{
    struct {
        const char* path;
        int kind;  // 0 nothing, 1 stream, 2 module
    } cases[] = {{"Other\\song.Ogg", 1}, {"Other\\SONG.MP3", 1}, {"a.b\\x.y.wav", 1}, {"song.xm", 2},
                 {"song.MOD", 2},        {"song.it", 2},        {"Other.d\\song", 0}, {"song", 0}};
    // The switch is static and affects bridges beyond this one, so it is set before init and
    // turned back after shutdown.
    BRIDGE_BASS::use_loopback(TRUE);
    BRIDGE_BASS bridge;
    bridge.init(44100, nullptr, nullptr);
    for (const auto& c : cases) {
        // Loads follow one another without a free between them. "Other.d\song" comes after a
        // module and must leave no music, so a name that cannot be used also drops the music
        // before it.
        bridge.load_music(c.path);
        auto* music = bridge.get_music();
        // No object is 0, a successful cast to the stream class is 1, and whatever other music
        // object there is counts as a module.
        int kind = !music ? 0 : dynamic_cast<BRIDGE_BASS::MUSIK_SOUND*>(music) ? 1 : 2;
        EXPECT_EQ(kind, c.kind) << c.path;
        bridge.set_music_position(2, 16);  // harmless on any of them
    }
    bridge.free_music();
    EXPECT_FALSE(bridge.set_mod_channel_volume(0, 50));
    EXPECT_EQ(bridge.get_current_music_volume(), 0.0f);
    bridge.shutdown();
    BRIDGE_BASS::use_loopback(FALSE);
}

// The real library on a loopback device.
class SOUND_STACK_TEST : public ::testing::Test {
protected:
    // Leaves out the manager's init, since each test picks its own sound quality; loopback is
    // already on by the time that runs.
    void SetUp() override
    {
        sound_root = kt_test::make_temp_folder("stack");
        folders.set_roots(sound_root.c_str(), sound_root.c_str());
        BRIDGE_BASS::use_loopback(TRUE);
    }
    // The order matters: releasing the samples needs the library, so it is detached after
    // release_all and shutdown, and loopback is switched off last.
    void TearDown() override
    {
        manager->release_all();
        manager->shutdown();
        manager->set_library(nullptr);
        BRIDGE_BASS::use_loopback(FALSE);
    }
    // The quality reaches the manager through a settings file, as it would in the game. No library
    // is set by hand here; init provides it.
    void init(const char* quality)
    {
        kt_test::write_file(sound_root + "/Game.ini", std::string("[Settings]\nSoundQuality=") + quality + "\n");
        manager->init(44100, nullptr, (sound_root + "/Game.ini").c_str());
        D3DXVECTOR3 origin(0, 0, 0);
        manager->start_at(&origin);
    }
    // Valid after init alone, as the cast relies on the manager holding a SOUNDLIB_BASS by then.
    platform::AUDIO_DEVICE* device()
    {
        return static_cast<SOUNDLIB_BASS*>(manager->get_library())->get_bridge()->get_device();
    }
    // Renders stereo frames, hence two floats for each, and measures them. Rendering is also what
    // moves playback on, so calls with an unused result serve to let time pass; the default 4410
    // frames are 0.1 s at 44100 Hz.
    float loudness(int frames = 4410)
    {
        std::vector<float> mix(static_cast<size_t>(frames) * 2);
        device()->render(mix.data(), frames);
        return kt_test::rms(mix, 0);
    }
    SOUND_MNGR* manager = SOUND_MNGR::get_instance();
};

// The counter is atomic so that it stays right even if the callback arrives on a thread other than
// the test's.
struct FLAG_SYNC : SYNC_MODSAMPLE {
    std::atomic<int> hits{0};
    void on_sync(DWORD, DWORD) override { hits++; }
};

// The music "song.mod" loaded: one C-5 of instrument 1 at row 2, then back to the
// start at row 4. The sync returned waits for that note and is not yet added.
class SOUND_SYNC_TEST : public SOUND_STACK_TEST {
protected:
    // The caller owns the returned object and has to delete it, whether or not it was added to the
    // music.
    FLAG_SYNC* song_with_sync(const char* quality)
    {
        init(quality);
        kt_test::write_file(sound_root + "/Other/song.mod",
                            kt_test::make_mod(1, {{0, 2, 0, 428, 1, 0, 0}, {0, 4, 1, 0, 0, 0xD, 0}}));
        manager->load_music("song.mod", PATHS);
        auto* sync = new FLAG_SYNC;
        sync->instrument = 1;
        sync->note = 60;
        return sync;
    }
};

TEST_F(SOUND_STACK_TEST, a_2d_setting_is_heard_at_the_sound_volume)
{
    init("Low");
    kt_test::write_file(sound_root + "/Sounds/tone.wav", kt_test::make_wav(1, 44100, 4410));
    SOUND_MNGR::SND_2DSETTINGS settings;
    settings.set_sound("TONE.wav", PATHS);
    // The tone is 4410 frames long, but 1024 + 4410 + 4410 are rendered before the stop, so it has
    // to loop to be heard in the second measurement.
    DWORD channel = settings.play(TRUE);
    ASSERT_NE(channel, 0u);
    // Skips the start of playback so that the full level is taken from a steady tone.
    loudness(1024);
    float full = loudness();
    EXPECT_GT(full, 0.1f);
    manager->set_sound_volume(50);
    EXPECT_EQ(manager->get_sound_volume(), 50);
    EXPECT_NEAR(loudness() / full, 0.5f, 0.02f);
    manager->stop_channel(channel);
    EXPECT_LT(loudness(), 1e-4f);
}

TEST_F(SOUND_SYNC_TEST, a_music_sync_fires_and_a_dead_one_is_gone)
{
    FLAG_SYNC* sync = song_with_sync("High");
    manager->add_music_sync(sync);
    EXPECT_NE(sync->hsync, 0u);
    manager->play_music();
    // At the default module speed a row lasts 0.12 s, or 5292 frames at 44100 Hz. Three rows cover
    // 0 to 2 and so play the note once.
    loudness(3 * 5292);
    EXPECT_EQ(sync->hits, 1);
    delete sync;  // removes itself; the next pass must not call it
    // These five rows are 3, 4, 0, 1 and 2, so the note comes round again after the object is
    // gone.
    loudness(5 * 5292);
    // Jumps straight to the note's row and plays that one row, another chance for a leftover
    // registration to show.
    manager->set_music_position(0, 2);
    loudness(5292);
}

// Adding a callback that is already on the music (a level restarted without
// removing it) must not leave a second registration that outlives the object.
TEST_F(SOUND_SYNC_TEST, a_sync_added_twice_fires_once_a_note_and_is_gone_with_its_object)
{
    FLAG_SYNC* sync = song_with_sync("Low");
    manager->add_music_sync(sync);
    manager->add_music_sync(sync);
    manager->play_music();
    loudness(3 * 5292);
    // Two live registrations would count 2 for the single note.
    EXPECT_EQ(sync->hits, 1);
    delete sync;
    loudness(5 * 5292);  // rows 2 again: nothing may call the dead object
}

TEST_F(SOUND_STACK_TEST, sound_off_runs_mute_and_every_call_is_harmless)
{
    init("off");
    EXPECT_FALSE(device()->has_output());
    SOUND_MNGR::SND_3DSETTINGS settings;
    // The file is really there, so the channel of 0 comes from the sound being off and not from a
    // failed load.
    kt_test::write_file(sound_root + "/Sounds/tone.wav", kt_test::make_wav(1, 44100, 441));
    settings.set_sound("tone.wav", PATHS);
    D3DXVECTOR3 p(1, 2, 3);
    EXPECT_EQ(settings.play(&p, &p, &p, TRUE, FALSE), 0u);
    manager->update_listener_at(&p, &p, &p, 0.02f, 100);
    manager->load_music("none.ogg", PATHS);
    manager->play_music();
    EXPECT_FALSE(manager->set_mod_channel_volume(0, 50));
}

}  // namespace

TEST_F(SOUND_MNGR_TEST, the_listener_follows_the_renderers_active_camera)
{
    CAMERA camera;
    camera.set_position(3, 4, 5);
    camera.activate();
    // Has to follow the activation, as it takes the camera's present position as the starting
    // point for the first movement.
    manager->start();
    manager->update_listener(100);
    EXPECT_EQ(library->listener.x, 3);
    EXPECT_EQ(library->listener.y, 4);
    EXPECT_EQ(library->listener.z, 5);
    EXPECT_EQ(library->velocity.z, 0) << "the camera has not moved since start";
    // A camera looking straight down at the play field, the top of the screen
    // ahead: the listener faces down the view axis with the camera's up as its top.
    D3DXMATRIX down;
    D3DXMatrixIdentity(&down);
    // The rows of the matrix are right, up, view direction and position, so up becomes +z and the
    // view -y, with the camera at (3, 40, 5).
    down._21 = 0, down._22 = 0, down._23 = 1;
    down._31 = 0, down._32 = -1, down._33 = 0;
    down._41 = 3, down._42 = 40, down._43 = 5;
    camera.set_matrix(&down);
    manager->start();
    manager->update_listener(100);
    EXPECT_EQ(library->listener.y, 40);
    EXPECT_EQ(library->front.y, -1);
    EXPECT_EQ(library->front.z, 0);
    EXPECT_EQ(library->top.z, 1);
    EXPECT_EQ(library->top.y, 0);
    // Also detaches the local camera from the renderer, which outlives this test.
    D3D_RENDERER::get_instance()->set_camera(nullptr);
    int applied = library->applied;
    manager->update_listener(100);
    EXPECT_EQ(library->applied, applied) << "no camera, no listener update";
}
