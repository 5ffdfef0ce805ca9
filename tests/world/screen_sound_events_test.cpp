// The events on the camera, the tracker music and the owner's weapons: the
// shake gives the view back as it was, the note callback leaves the music
// before its event goes and registers once, positions and channels out of
// range are ignored, and a sequence handed to an enemy stays the event's.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "effects/sound_manager.h"
#include "foundation/log_file.h"
#include "graphics/camera.h"
#include "graphics/d3d_renderer.h"
#include "graphics/render_list.h"
#include "platform/d3dx_math.h"
#include "support/fake_clock.h"
#include "support/test_support.h"
#include "world/actor_fixture.h"
#include "world/player_events.h"
#include "world/recording_events.h"
#include "world/screen_events.h"
#include "world/sound_events.h"
#include "world/level_loader.h"

namespace {

using kt_test::EV_REC;

// What reaches the music; a callback taken away is called once more, as a
// note heard just before the removal would be, so a freed event shows.
struct MUSIC_LIBRARY : SOUNDLIB_BASS {
    void add_music_sync(SYNC_MODSAMPLE* sync) override { calls.push_back("add " + std::to_string(sync->note)); }
    void remove_music_sync(SYNC_MODSAMPLE* sync) override
    {
        sync->on_sync(0, 0);
        calls.push_back("remove");
    }
    void set_music_position(int order, int row) override
    {
        calls.push_back("position " + std::to_string(order) + " " + std::to_string(row));
    }
    BOOL set_mod_channel_volume(int channel, float volume) override
    {
        calls.push_back("channel " + std::to_string(channel) + " " + std::to_string(static_cast<int>(volume)));
        return TRUE;
    }
    std::vector<std::string> calls;
};

class EVENT_EFFECTS : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = kt_test::make_temp_folder("event_effects");
        LOGFILE::redirect_for_tests((folder + "/log.txt").c_str());
        kt_test::register_recording_events();
        clock = std::make_unique<kt_test::FAKE_CLOCK>(D3D_RENDERER::get_instance()->get_frametimer());
        clock->settle(0.125);
        library = new MUSIC_LIBRARY;
        SOUND_MNGR::get_instance()->set_library(library);
    }
    void TearDown() override
    {
        SOUND_MNGR::get_instance()->set_library(nullptr);
        clock.reset();
        LOGFILE::redirect_for_tests("LogFile.TxT");
    }
    std::string write(const std::string& text)
    {
        const std::string path = folder + "/events" + std::to_string(++files) + ".txt";
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::unique_ptr<EVENT_MNGR> load(const std::string& text)
    {
        auto mngr = std::make_unique<EVENT_MNGR>();
        mngr->load_path(write(text).c_str(), nullptr);
        return mngr;
    }

    std::string folder;
    int files = 0;
    std::unique_ptr<kt_test::FAKE_CLOCK> clock;
    MUSIC_LIBRARY* library = nullptr;  // owned by the sound manager
};

TEST_F(EVENT_EFFECTS, a_note_callback_registers_once_fires_per_note_and_leaves_the_music_before_its_event_goes)
{
    std::unique_ptr<EVENT_MNGR> mngr =
        load("[REC] Name= r\n[STARTEVENTS_MODCOMMAND] Name= m Events= r END Instrument= 2 Note= 60\n");
    auto* m = dynamic_cast<EVENT_MNGR::EV_STARTEVENTS_MODCOMMAND*>(mngr->find_event("m"));
    ASSERT_NE(m, nullptr);
    m->start();
    m->start();
    EXPECT_EQ(library->calls, (std::vector<std::string>{"add 60"}));
    EV_REC* r = kt_test::find_recording<EV_REC>(mngr.get(), "r");
    library->calls.clear();
    m->start();  // registered already
    EXPECT_TRUE(library->calls.empty());
    // The audio thread's callback: two notes before one frame fire once, each
    // later note once more, and nothing without a note.
    m->get_sync()->on_sync(0, 0);
    m->get_sync()->on_sync(0, 0);
    mngr->update();
    mngr->update();
    EXPECT_EQ(r->starts, 1);
    m->get_sync()->on_sync(0, 0);
    mngr->update();
    EXPECT_EQ(r->starts, 2);
    // Reset leaves the music; a note heard meanwhile sets only the flag, which
    // reset clears.
    mngr->reset();
    EXPECT_EQ(library->calls, (std::vector<std::string>{"remove"}));
    EXPECT_FALSE(m->is_reached());
    mngr->update();
    EXPECT_EQ(r->starts, 2);
    // The level's end with the callback registered: the event leaves the music
    // while it is whole (the library calls it once more then); the base's own
    // removal follows.
    m->start();
    library->calls.clear();
    mngr.reset();
    ASSERT_FALSE(library->calls.empty());
    EXPECT_EQ(library->calls.front(), "remove");
}

TEST_F(EVENT_EFFECTS, music_positions_and_channels_out_of_range_are_ignored)
{
    std::unique_ptr<EVENT_MNGR> mngr = load(
        "[SETMODPOS] Name= a Order= 3 Row= 16\n[SETMODPOS] Name= b Order= -1 Row= 0\n[SETMODPOS] Name= c Order= 0 Row= -5\n"
        "[SETMODCHANNELVOLUME] Name= d Channel= 2 Volume= 40\n[SETMODCHANNELVOLUME] Name= e Channel= -1 Volume= 40\n");
    for (const char* name : {"a", "b", "c", "d", "e"}) mngr->find_event(name)->start();
    EXPECT_EQ(library->calls, (std::vector<std::string>{"position 3 16", "channel 2 40"}));
}

TEST_F(EVENT_EFFECTS, the_shake_turns_the_view_and_gives_its_orientation_back_at_its_end_and_at_reset)
{
    CAMERA camera;
    D3DXMATRIX placed;
    D3DXMatrixRotationX(&placed, 0.9f);
    placed._41 = 1.0f;
    placed._42 = 50.0f;
    placed._43 = -3.0f;
    camera.set_placement(&placed);
    CAMERA* before = D3D_RENDERER::get_instance()->get_camera();
    D3D_RENDERER::get_instance()->set_camera(&camera);
    std::unique_ptr<EVENT_MNGR> mngr = load("[RUMBLE] Name= r Duration= 1.0 Strength= 100 Interval= 200\n");
    auto* rumble = dynamic_cast<EVENT_MNGR::EV_RUMBLE*>(mngr->find_event("r"));
    auto same_orientation = [&](const D3DXMATRIX* m) {
        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 3; ++col) {
                if (std::abs(m->m[row][col] - placed.m[row][col]) > 1e-6f) return false;
            }
        }
        return true;
    };
    for (int run = 0; run < 2; ++run) {
        rumble->start();
        bool turned = false;
        for (int frame = 0; frame < 4; ++frame) {
            clock->frame(0.125);
            mngr->update();
            turned = turned || !same_orientation(camera.get_matrix());
        }
        EXPECT_TRUE(turned) << run;
        // Meanwhile the level camera follows the scroll: the position moves on.
        camera.get_world_matrix()->_43 += 5.0f;
        if (run == 0) {
            for (int frame = 0; frame < 6; ++frame) {
                clock->frame(0.125);
                mngr->update();
            }
            EXPECT_FALSE(rumble->is_running());
        } else {
            mngr->reset();
        }
        EXPECT_TRUE(same_orientation(camera.get_matrix())) << run;
        EXPECT_FLOAT_EQ(camera.get_matrix()->_43, -3.0f + 5.0f * static_cast<float>(run + 1)) << run;
        // The view is the inverse of the placement again.
        D3DXMATRIX product;
        D3DXMatrixMultiply(&product, camera.get_matrix(), camera.get_view());
        EXPECT_NEAR(product._11, 1.0f, 1e-4f);
        EXPECT_NEAR(product._41, 0.0f, 1e-3f);
        EXPECT_NEAR(product._43, 0.0f, 1e-3f);
    }
    D3D_RENDERER::get_instance()->set_camera(before);
}

TEST_F(EVENT_EFFECTS, a_sequence_handed_to_an_enemy_once_stays_the_events_and_goes_with_it)
{
    auto actor = std::make_unique<kt_test::TEST_ACTOR>();
    const std::string path = write(
        "[ADD_SHOT_TO_ENEMY] Name= gun Shot= Bullet Intervals= 0.5 END Offset= 0 0 0 Emitter= none Shots= -1\n"
        "[REC] Name= after\n");
    actor->get_event_mngr()->load_path(path.c_str(), actor->get_owner_info());
    EVENT_MNGR* mngr = actor->get_event_mngr();
    auto* gun = dynamic_cast<EVENT_MNGR::EV_ADD_SHOT_TO_ENEMY*>(mngr->find_event("gun"));
    ASSERT_NE(gun, nullptr);
    ASSERT_NE(gun->get_sequence(), nullptr);
    EXPECT_NE(mngr->find_event("after"), nullptr);  // the block was read to its end
    {
        EVENT_MNGR::CURRENT_SCOPE scope(mngr);
        gun->start();
        gun->start();
    }
    EXPECT_EQ(actor->get_weapons()->get_count(), 1);
    EXPECT_EQ(actor->get_weapons()->get_first(), gun->get_sequence());
    // The actor goes: its weapons list before its events, so the sequence is
    // freed once, after nothing points to it (the leak checker sees the rest).
    actor.reset();

    // A level's manager has no actor: the block is skipped with the section.
    std::unique_ptr<EVENT_MNGR> level = load(
        "[ADD_SHOT_TO_ENEMY] Name= gun Shot= Bullet Intervals= 0.5 END\n[REC] Name= after\n");
    EXPECT_EQ(dynamic_cast<EVENT_MNGR::EV_ADD_SHOT_TO_ENEMY*>(level->find_event("gun"))->get_sequence(), nullptr);
    EXPECT_NE(level->find_event("after"), nullptr);
}

TEST_F(EVENT_EFFECTS, texture_steps_read_in_pairs_up_to_end_and_beyond_256_are_dropped_with_a_log_line)
{
    std::string many = "[FLIP_TEXTURE] Name= many Object= Sign Mode= Hold Steps=";
    for (int i = 0; i < 300; ++i) many += " 0.5 t" + std::to_string(i);
    const struct {
        std::string text;
        int steps;
        BOOL loop;
    } cases[] = {
        {"[FLIP_TEXTURE] Name= f Object= Sign Mode= loop Steps= 0.5 a 0.5 b END", 2, TRUE},
        {"[FLIP_TEXTURE] Name= f Object= Sign Mode= Once Steps= 0.5 a 0.5 b 0.7 END", 2, FALSE},
        {"[FLIP_TEXTURE] Name= f Object= Sign Mode= Loop Steps= END", 0, TRUE},
        {many + " END", 256, FALSE},
    };
    for (const auto& c : cases) {
        std::unique_ptr<EVENT_MNGR> mngr = load(c.text + "\n[REC] Name= after\n");
        auto* f = dynamic_cast<EVENT_MNGR::EV_FLIP_TEXTURE*>(mngr->find_event(c.steps == 256 ? "many" : "f"));
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->get_step_count(), c.steps);
        EXPECT_EQ(f->is_looping(), c.loop);
        EXPECT_NE(mngr->find_event("after"), nullptr);
        // No owner actor and the level loaded: no target, so no run.
        LEVEL_LOADER::loading_finished = TRUE;
        f->start();
        EXPECT_FALSE(f->is_running());
        LEVEL_LOADER::loading_finished = FALSE;
        f->start();  // the loader's scene: none in this build
        EXPECT_FALSE(f->is_running());
    }
    EXPECT_NE(kt_test::read_file(folder + "/log.txt").find("44 steps beyond the first 256 are dropped"), std::string::npos);
}

}  // namespace
