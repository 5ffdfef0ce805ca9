// The music events with the real sound library on a loopback device: a fade
// of 0 takes a single frame, the note callback fires at each time the module
// plays its note, and a level ended with the callback still on the music
// leaves nothing behind that the music could call (the sanitizer build sees it).
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "effects/sound_library.h"
#include "effects/sound_manager.h"
#include "foundation/log_file.h"
#include "graphics/d3d_renderer.h"
#include "platform/audio_device.h"
#include "platform/d3dx_math.h"
#include "support/audio_fixtures.h"
#include "support/fake_clock.h"
#include "support/test_support.h"
#include "world/level.h"
#include "world/level_pace_events.h"
#include "world/recording_events.h"
#include "world/sound_events.h"

namespace {

// A row of the test modules: speed 6 at 125 beats a minute, 44100 frames a second.
constexpr int ROW_FRAMES = 5292;
// C-5 of the module's instrument 1.
constexpr int C5 = 428;

class MUSIC_LOOPBACK : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = kt_test::make_temp_folder("music_loopback");
        LOGFILE::redirect_for_tests((folder + "/log.txt").c_str());
        kt_test::register_recording_events();
        PATH_INTERFACE* paths = LEVEL::get_instance()->get_path_interface();
        paths->set_roots(folder.c_str(), folder.c_str());
        paths->init_sub_folders();
        BRIDGE_BASS::use_loopback(TRUE);
        kt_test::write_file(folder + "/Game.ini", "[Settings]\nSoundQuality=High\n");
        sound->init(44100, nullptr, (folder + "/Game.ini").c_str());
        D3DXVECTOR3 origin(0, 0, 0);
        sound->start_at(&origin);
        clock = std::make_unique<kt_test::FAKE_CLOCK>(D3D_RENDERER::get_instance()->get_frametimer());
        clock->settle(0.125);
        EVENT_MNGR::EV_PLAYMUSIC::reset_music_for_tests();
    }
    void TearDown() override
    {
        clock.reset();
        LEVEL::get_instance()->get_event_mngr()->clear();
        sound->free_music();
        sound->release_all();
        sound->shutdown();
        sound->set_library(nullptr);
        BRIDGE_BASS::use_loopback(FALSE);
        EVENT_MNGR::EV_PLAYMUSIC::reset_music_for_tests();
        LEVEL::get_instance()->get_path_interface()->set_roots("", "");
        LOGFILE::redirect_for_tests("LogFile.TxT");
    }
    platform::AUDIO_DEVICE* device()
    {
        return static_cast<SOUNDLIB_BASS*>(sound->get_library())->get_bridge()->get_device();
    }
    // The root mean square of the left channel over the next frames mixed.
    float loudness(int frames = 4410)
    {
        std::vector<float> mix(static_cast<size_t>(frames) * 2);
        device()->render(mix.data(), frames);
        return kt_test::rms(mix, 0);
    }
    void write_music(const char* name, const std::vector<kt_test::MOD_CELL>& cells)
    {
        kt_test::write_file(folder + "/Other/" + name, kt_test::make_mod(1, cells));
    }
    void frame(EVENT_MNGR* mngr)
    {
        clock->frame(0.125);
        mngr->update();
    }
    // Into the level's own manager, as "Level.txt" would be.
    EVENT_MNGR* load_level_events(const std::string& text)
    {
        kt_test::write_file(folder + "/Events.txt", text);
        EVENT_MNGR* mngr = LEVEL::get_instance()->get_event_mngr();
        mngr->clear();
        mngr->load_path((folder + "/Events.txt").c_str(), nullptr);
        return mngr;
    }
    int fired(EVENT_MNGR* mngr) { return kt_test::find_recording<kt_test::EV_REC>(mngr, "hit")->starts; }

    std::string folder;
    SOUND_MNGR* sound = SOUND_MNGR::get_instance();
    std::unique_ptr<kt_test::FAKE_CLOCK> clock;
};

TEST_F(MUSIC_LOOPBACK, with_fades_of_0_the_first_music_is_at_its_volume_after_one_frame_and_each_fade_of_a_change_takes_one)
{
    // One held note of the looped square wave: a steady tone from the start.
    write_music("A.mod", {{0, 0, 0, C5, 1, 0, 0}});
    write_music("B.mod", {{0, 0, 0, C5, 1, 0, 0}});
    EVENT_MNGR* mngr = load_level_events(
        "[PLAYMUSIC] Name= a File= A.mod FadeOutIn= 0 0 Volume= 80\n"
        "[PLAYMUSIC] Name= b File= B.mod FadeOutIn= 0 0 Volume= 40\n");
    auto* a = dynamic_cast<EVENT_MNGR::EV_PLAYMUSIC*>(mngr->find_event("a"));
    auto* b = dynamic_cast<EVENT_MNGR::EV_PLAYMUSIC*>(mngr->find_event("b"));
    ASSERT_TRUE(a && b);

    a->start();
    EXPECT_LT(loudness(), 1e-3f) << "the first music begins at 0";
    frame(mngr);
    EXPECT_EQ(a->get_state(), EVENT_MNGR::EV_PLAYMUSIC::IDLE);
    const float full = loudness();
    EXPECT_GT(full, 0.02f) << "at 80 after one frame";

    b->start();
    frame(mngr);
    EXPECT_EQ(b->get_state(), EVENT_MNGR::EV_PLAYMUSIC::FADING_IN) << "out in one frame, the new music on";
    EXPECT_LT(loudness(), 1e-3f);
    frame(mngr);
    EXPECT_EQ(b->get_state(), EVENT_MNGR::EV_PLAYMUSIC::IDLE);
    const float half = loudness();
    EXPECT_NEAR(half / full, 0.5f, 0.05f) << "in, at 40, in the next";
}

TEST_F(MUSIC_LOOPBACK, the_note_event_fires_each_time_the_module_plays_its_note_and_two_starts_register_once)
{
    // The note at rows 2 and 6 (and another instrument's and another note's
    // at 4), back to the start at row 8: eight rows a pass.
    write_music("song.mod", {{0, 2, 0, C5, 1, 0, 0},
                             {0, 4, 0, C5, 2, 0, 0},
                             {0, 5, 2, 453, 1, 0, 0},
                             {0, 6, 0, C5, 1, 0, 0},
                             {0, 7, 1, 0, 0, 0xD, 0}});
    EVENT_MNGR* mngr = load_level_events(
        "[REC] Name= hit\n"
        "[STARTEVENTS_MODCOMMAND] Name= m Events= hit END Instrument= 1 Note= 60\n");
    auto* m = dynamic_cast<EVENT_MNGR::EV_STARTEVENTS_MODCOMMAND*>(mngr->find_event("m"));
    ASSERT_NE(m, nullptr);
    sound->load_music("song.mod", LEVEL::get_instance()->get_path_interface());
    m->start();
    m->start();
    sound->play_music();
    // A frame a row: each fires in the frame after its row was mixed.
    std::vector<int> rows_fired;
    for (int row = 0; row < 16; ++row) {
        loudness(ROW_FRAMES);
        const int before = fired(mngr);
        mngr->update();
        if (fired(mngr) > before) rows_fired.push_back(row);
    }
    ASSERT_EQ(rows_fired.size(), 4u) << "rows 2 and 6 of two passes, once each";
    EXPECT_EQ(rows_fired[1] - rows_fired[0], 4);
    EXPECT_EQ(rows_fired[2] - rows_fired[0], 8);
    EXPECT_EQ(rows_fired[3] - rows_fired[0], 12);
    // Reset takes it off the music: no more.
    mngr->reset();
    for (int row = 0; row < 8; ++row) loudness(ROW_FRAMES);
    mngr->update();
    EXPECT_EQ(fired(mngr), 4);
}

TEST_F(MUSIC_LOOPBACK, a_level_ended_with_the_note_event_on_the_music_leaves_the_music_nothing_to_call)
{
    write_music("song.mod", {{0, 2, 0, C5, 1, 0, 0}, {0, 3, 1, 0, 0, 0xD, 0}});
    EVENT_MNGR* mngr = load_level_events(
        "[REC] Name= hit\n"
        "[STARTEVENTS_MODCOMMAND] Name= m Events= hit END Instrument= 1 Note= 60\n");
    sound->load_music("song.mod", LEVEL::get_instance()->get_path_interface());
    mngr->find_event("m")->start();
    sound->play_music();
    loudness(4 * ROW_FRAMES);
    mngr->update();
    ASSERT_EQ(fired(mngr), 1);
    // The level's end deletes its events while the music plays on, mixed on
    // a thread of its own as a sound card's would be: the note comes every
    // three rows.
    std::atomic<bool> ending{true};
    std::thread mixer([&] {
        std::vector<float> mix(512 * 2);
        while (ending.load()) device()->render(mix.data(), 512);
    });
    LEVEL::get_instance()->end();
    ending.store(false);
    mixer.join();
    EXPECT_EQ(mngr->find_event("m"), nullptr);
    loudness(4 * ROW_FRAMES);
}

}  // namespace
