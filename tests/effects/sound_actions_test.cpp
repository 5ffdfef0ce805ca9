// The loop and play sound actions read from action lists, driven on a fake
// clock by a stand-in owner and heard on a loopback device: where the sound is,
// when it stops, how the game's pause walk treats the running ones, and how
// often a play sound plays.
#include "effects/sound_actions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "action_owner_fixture.h"
#include "foundation/log_file.h"
#include "graphics/d3d_renderer.h"
#include "support/audio_fixtures.h"
#include "support/fake_clock.h"

using namespace ACTION;

namespace {

// Shared by the tone file, the mixer and the sums that turn seconds into sample frames, so 0.05 s
// is 2205 frames.
constexpr int RATE = 44100;

// The game's pause walk over the running loop sounds: pausing pauses those not
// paused already and remembers them; resuming resumes exactly those.
struct PAUSE_WALK {
    // Only sounds that this walk paused are remembered, so one paused earlier by its own event
    // stays paused when the game goes on.
    void pause(BOOL on)
    {
        if (on) {
            remembered.clear();
            AC_LOOPSOUND::ACTIVE_LIST* list = AC_LOOPSOUND::get_active_list();
            list->for_each([&](AC_LOOPSOUND* s) {
                if (!s->is_paused()) {
                    s->set_paused(TRUE);
                    remembered.push_back(s);
                }
            });
        } else {
            for (AC_LOOPSOUND* s : remembered) s->set_paused(FALSE);
            remembered.clear();
        }
    }
    // Plain pointers that own nothing: a remembered sound has to live until the walk resumes it.
    std::vector<AC_LOOPSOUND*> remembered;
};

// The loudness of each channel as a root mean square. level() takes the louder one, so a low level
// means that both sides are quiet.
struct HEARD {
    float left, right;
    float level() const { return std::max(left, right); }
};

// One loop sound "engine" and one play sound "bang" of the tone, 4 units right
// of and in front of their owner.
const char* const BOTH =
    "ActionCount= 2\n"
    "Action= AC_LOOPSOUND\nID= engine\nOffset= 0 0 0\nDirection= 0 0 5\n"
    "Sound= tone.wav\nMinMaxDistance= 2 100\nCone= 360 360 100\n"
    "Action= AC_PLAYSOUND\nID= bang\nOffset= 1 2 3\nDirection= 0 -2 0\n"
    "Sound= TONE.WAV\nMinMaxDistance= 2 100\nCone= 90 180 50\n";

// The cone is a full 360 degrees, so the direction does not change the loudness and a test can
// judge by position alone. The id and the file can be changed for tests with several sounds or a
// missing one.
std::string one_loop_sound(const char* id = "engine", const char* sound = "tone.wav")
{
    return std::string("ActionCount= 1\nAction= AC_LOOPSOUND\nID= ") + id +
           "\nOffset= 0 0 0\nDirection= 0 0 1\nSound= " + sound + "\nMinMaxDistance= 2 100\nCone= 360 360 100\n";
}

std::string one_play_sound()
{
    return "ActionCount= 1\nAction= AC_PLAYSOUND\nID= bang\nOffset= 0 0 0\nDirection= 0 0 1\n"
           "Sound= tone.wav\nMinMaxDistance= 2 100\nCone= 360 360 100\n";
}

// Runs the shared sound manager on a device that mixes into memory, so a test can measure what
// would be heard. Time moves only through frame() and listen().
class SOUND_ACTIONS_TEST : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = kt_test::make_temp_folder("soundactions");
        paths.set_roots(root.c_str(), root.c_str());
        LOGFILE::redirect_for_tests((root + "/log.txt").c_str());
        // A tenth of a second of a 441 Hz tone.
        kt_test::write_file(root + "/Sounds/tone.wav", kt_test::make_wav(1, RATE, RATE / 10));
        kt_test::write_file(root + "/Game.ini", "[Settings]\nSoundQuality=Low\n");
        // Chosen before init(), so that the device opened there is the loopback one.
        BRIDGE_BASS::use_loopback(TRUE);
        manager->init(RATE, nullptr, (root + "/Game.ini").c_str());
        manager->start_at(&listener);
        // The list of running loop sounds is shared by the whole program, so the tests compare
        // with this count and not with zero.
        active_before = AC_LOOPSOUND::get_active_list()->get_count();
    }
    void TearDown() override
    {
        // Undone in the opposite order: the sounds go while the library still runs, then the
        // library, and last the choice of the loopback device.
        manager->release_all();
        manager->shutdown();
        manager->set_library(nullptr);
        BRIDGE_BASS::use_loopback(FALSE);
    }

    platform::AUDIO_DEVICE* device()
    {
        // The cast is not checked at run time. It holds because the fixture runs the manager on
        // this library, and only between init() and shutdown().
        return static_cast<SOUNDLIB_BASS*>(manager->get_library())->get_bridge()->get_device();
    }
    // One game frame of `seconds`: the owners' actions, the listener (which
    // applies the 3D moves), then that much sound.
    HEARD frame(double seconds, std::vector<kt_test::ACTION_OWNER*> owners)
    {
        // The order matters: the clock sets the length of the frame, the owners move their sounds,
        // the listener update applies those moves, and only then is sound mixed. Mixed earlier, it
        // would still be heard from the last frame's places.
        clock.frame(seconds);
        for (kt_test::ACTION_OWNER* o : owners) o->update();
        // Looking along +z with y up, the listener has +x on the right, which the left and right
        // checks rely on.
        const D3DXVECTOR3 front(0, 0, 1), up(0, 1, 0);
        manager->update_listener_at(&listener, &front, &up, timer->get_frame_time(), 100);
        return listen(static_cast<int>(seconds * RATE));
    }
    HEARD listen(int frames)
    {
        // Two samples a frame, left then right, so 0.02 s is 882 frames and 1764 floats.
        mix.assign(static_cast<size_t>(frames) * 2, 0.0f);
        device()->render(mix.data(), frames);
        return {kt_test::rms(mix, 0), kt_test::rms(mix, 1)};
    }
    // Sign changes of the left channel in the last mix: twice the pitch.
    int crossings() const
    {
        int n = 0;
        // Steps by two to stay on the left channel and compares each sample with the one before
        // it. A sample of exactly zero counts as positive.
        for (size_t i = 2; i < mix.size(); i += 2) n += (mix[i - 2] < 0) != (mix[i] < 0);
        return n;
    }
    int log_lines()
    {
        std::string log = kt_test::read_file(root + "/log.txt");
        return static_cast<int>(std::count(log.begin(), log.end(), '\n'));
    }

    SOUND_MNGR* manager = SOUND_MNGR::get_instance();
    FRAMETIMER* timer = D3D_RENDERER::get_instance()->get_frametimer();
    // Built from `timer`, so it has to stay declared after it.
    kt_test::FAKE_CLOCK clock{timer};
    std::string root;
    PATH_INTERFACE paths;
    D3DXVECTOR3 listener{0, 0, 0};
    std::vector<float> mix;
    int active_before = 0;
};

}  // namespace

TEST_F(SOUND_ACTIONS_TEST, entries_read_their_keys_and_save_back_what_reloads_alike)
{
    kt_test::ACTION_OWNER owner;
    owner.load(root, BOTH, &paths);
    ASSERT_EQ(owner.actions.get_count(), 2);
    auto* loop = owner.get<AC_LOOPSOUND>("engine");
    auto* play = owner.get<AC_PLAYSOUND>("bang");
    ASSERT_TRUE(loop && play);
    EXPECT_EQ(loop->get_type(), TYPE_LOOPSOUND);
    EXPECT_EQ(play->get_type(), TYPE_PLAYSOUND);
    // Directions are normalised; both name the one cached sound.
    EXPECT_EQ(loop->get_direction(), D3DXVECTOR3(0, 0, 1));
    EXPECT_EQ(play->get_direction(), D3DXVECTOR3(0, -1, 0));
    EXPECT_EQ(play->get_offset(), D3DXVECTOR3(1, 2, 3));
    ASSERT_NE(loop->get_settings()->sound, nullptr);
    // The same pointer, although one entry writes the file name in capitals: the cache ignores
    // case.
    EXPECT_EQ(loop->get_settings()->sound, play->get_settings()->sound);
    EXPECT_EQ(play->get_settings()->inside_angle, 90);
    EXPECT_EQ(play->get_settings()->outside_volume, 50);

    const std::string text = kt_test::saved_actions(root, &owner.actions);
    // The unit direction is saved, not the 0 0 5 that was read, so a reload has nothing left to
    // change.
    EXPECT_NE(text.find("Direction=\t0.0000\t0.0000\t1.0000"), std::string::npos) << text;
    kt_test::ACTION_OWNER again;
    again.load(root, text, &paths);
    ASSERT_EQ(again.actions.get_count(), 2);
    // The reloaded list holds the reverse order; saved again it is the reverse
    // of the first save, entry for entry.
    auto* reloaded = again.get<AC_PLAYSOUND>("bang");
    ASSERT_TRUE(reloaded);
    EXPECT_EQ(reloaded->get_offset(), D3DXVECTOR3(1, 2, 3));
    EXPECT_EQ(reloaded->get_settings()->min_distance, 2);
    EXPECT_EQ(reloaded->get_settings()->outside_angle, 180);
    // Reading the list turned its order round, so one reverse brings the entries back to the order
    // of the first save.
    again.actions.reverse();
    EXPECT_EQ(kt_test::saved_actions(root, &again.actions), text);
    EXPECT_EQ(log_lines(), 0);
}

TEST_F(SOUND_ACTIONS_TEST, a_loop_sound_follows_its_owner_past_the_listener_and_stops_when_told)
{
    kt_test::ACTION_OWNER owner;
    owner.load(root, one_loop_sound(), &paths);
    auto* sound = owner.get<AC_LOOPSOUND>("engine");
    ASSERT_TRUE(sound);
    // Placed but not yet started: update() alone must not make a loop sound play.
    owner.place(D3DXVECTOR3(-20, 0, 4), 0, D3DXVECTOR3(20, 0, 0));
    EXPECT_LT(frame(0.02, {&owner}).level(), 1e-4f) << "silent before its owner is reset";

    owner.start();
    EXPECT_TRUE(sound->is_running());
    EXPECT_EQ(AC_LOOPSOUND::get_active_list()->get_count(), active_before + 1);
    int left_frames = 0, right_frames = 0;
    // Two seconds from 20 units left to 20 units right, 4 units in front.
    for (int i = 0; i < 100; ++i) {
        // 20 units a second is 0.4 a frame, so x runs from -19.6 to 20, and the velocity given
        // agrees with the real movement.
        owner.place(D3DXVECTOR3(-20.0f + 0.4f * static_cast<float>(i + 1), 0, 4), 0, D3DXVECTOR3(20, 0, 0));
        const HEARD h = frame(0.02, {&owner});
        const float x = owner.position().x;
        EXPECT_GT(h.level(), 0.005f) << "heard at x " << x;
        // About 34 frames lie left of -6 and 35 right of 6, so more than 30 on each side leaves
        // room for only a few where one channel is not clearly louder. Between -6 and 6 the sound
        // changes sides and only its loudness is checked.
        if (x < -6 && h.left > 1.5f * h.right) left_frames++;
        if (x > 6 && h.right > 1.5f * h.left) right_frames++;
        if (x > 6) {
            EXPECT_GT(h.right, h.left) << "at x " << x;
        }
        if (x < -6) {
            EXPECT_GT(h.left, h.right) << "at x " << x;
        }
    }
    EXPECT_GT(left_frames, 30);
    EXPECT_GT(right_frames, 30);

    owner.stop();
    EXPECT_FALSE(sound->is_running());
    // 0 means no channel: stop() gives it up and takes the sound off the running list, and a later
    // start makes a new one.
    EXPECT_EQ(sound->get_channel(), 0u);
    EXPECT_EQ(AC_LOOPSOUND::get_active_list()->get_count(), active_before);
    // The first frame after the stop is mixed but not judged; silence is asked of the next one.
    frame(0.02, {&owner});
    EXPECT_LT(frame(0.05, {&owner}).level(), 1e-4f) << "silent after stop";
    owner.stop();  // stopping again changes nothing
    // Started again, it sounds again.
    owner.start();
    EXPECT_GT(frame(0.05, {&owner}).level(), 0.005f);
}

TEST_F(SOUND_ACTIONS_TEST, a_loop_sound_deleted_unstopped_with_its_owner_falls_silent_and_leaves_the_list)
{
    // Held by pointer so that it can be deleted in the middle of the test while the other owner
    // lives on.
    auto owner = std::make_unique<kt_test::ACTION_OWNER>();
    kt_test::ACTION_OWNER other;
    owner->load(root, one_loop_sound("first"), &paths);
    other.load(root, one_loop_sound("second"), &paths);
    owner->place(D3DXVECTOR3(-5, 0, 2));
    other.place(D3DXVECTOR3(5, 0, 2));
    owner->start();
    other.start();
    HEARD both = frame(0.05, {owner.get(), &other});
    EXPECT_GT(both.left, 0.01f);
    AC_LOOPSOUND::ACTIVE_LIST* list = AC_LOOPSOUND::get_active_list();
    ASSERT_EQ(list->get_count(), active_before + 2);

    owner.reset();  // its actions are deleted, never stopped
    EXPECT_EQ(list->get_count(), active_before + 1);
    // The index of the first place this test filled. With the first sound gone the second has
    // moved up into it, so no gap and no dead pointer is left.
    EXPECT_EQ(list->get_at(active_before), other.find("second"));
    frame(0.02, {&other});
    const HEARD after = frame(0.05, {&other});
    EXPECT_GT(after.right, 0.01f) << "the other owner's sound plays on";
    EXPECT_LT(after.left, after.right * 0.5f) << "the deleted one is silent";
    other.stop();
    EXPECT_EQ(list->get_count(), active_before);
}

TEST_F(SOUND_ACTIONS_TEST, the_pause_walk_pauses_and_resumes_exactly_the_running_sounds)
{
    // left: running; right: paused by its own event before its owner's reset, so
    // it starts silent; gone: started and stopped again.
    kt_test::ACTION_OWNER left, right, gone;
    left.load(root, one_loop_sound("left"), &paths);
    right.load(root, one_loop_sound("right"), &paths);
    gone.load(root, one_loop_sound("gone"), &paths);
    left.place(D3DXVECTOR3(-5, 0, 2));
    right.place(D3DXVECTOR3(5, 0, 2));
    auto* l = left.get<AC_LOOPSOUND>("left");
    auto* r = right.get<AC_LOOPSOUND>("right");
    auto* g = gone.get<AC_LOOPSOUND>("gone");
    ASSERT_TRUE(l && r && g);
    // Paused before its owner starts, so start() has to keep the pause and not clear it.
    r->set_paused(TRUE);
    left.start();
    right.start();
    gone.start();
    gone.stop();
    EXPECT_NE(r->get_channel(), 0u) << "a paused start makes its channel";
    const std::vector<kt_test::ACTION_OWNER*> all{&left, &right, &gone};
    HEARD h = frame(0.05, all);
    EXPECT_GT(h.left, 0.01f);
    EXPECT_LT(h.right, h.left * 0.5f);

    PAUSE_WALK walk;
    walk.pause(TRUE);
    timer->pause(TRUE);
    // The right sound was paused already and the stopped one is no longer on the list, so the left
    // one is the only one remembered.
    EXPECT_EQ(walk.remembered, std::vector<AC_LOOPSOUND*>{l});
    for (int i = 0; i < 5; ++i) {
        EXPECT_LT(frame(0.05, all).level(), 1e-4f) << "all silent while the game is paused";
    }
    timer->pause(FALSE);
    walk.pause(FALSE);
    EXPECT_FALSE(l->is_paused());
    EXPECT_TRUE(r->is_paused()) << "paused before the pause, paused after it";
    EXPECT_FALSE(g->is_paused());
    // Gives the resumed sound one frame before the next one is measured.
    frame(0.02, all);
    h = frame(0.05, all);
    EXPECT_GT(h.left, 0.01f);
    EXPECT_LT(h.right, h.left * 0.5f);

    // Resuming the right one lets its paused-made channel sound.
    r->set_paused(FALSE);
    // Resumed a second time on purpose: a resume of a running sound must do no harm.
    r->set_paused(FALSE);
    frame(0.02, all);
    h = frame(0.05, all);
    EXPECT_GT(h.right, 0.01f);
    // Pausing twice pauses once; resuming once is enough.
    l->set_paused(TRUE);
    l->set_paused(TRUE);
    // Pauses are not counted, so one resume ends two of them.
    l->set_paused(FALSE);
    EXPECT_GT(frame(0.05, all).left, 0.01f);
}

TEST_F(SOUND_ACTIONS_TEST, a_play_sound_plays_once_per_resume_and_per_toggle_and_never_on_pause)
{
    kt_test::ACTION_OWNER owner;
    owner.load(root, one_play_sound(), &paths);
    owner.place(D3DXVECTOR3(0, 0, 2));
    AC_LOOP_BASE* bang = owner.find("bang");
    ASSERT_NE(bang, nullptr);
    owner.start();
    EXPECT_LT(frame(0.05, {&owner}).level(), 1e-4f) << "reset and update play nothing";

    bang->set_paused(FALSE);
    // The loudness of a single playback, by which the later cases are divided.
    const float once = frame(0.05, {&owner}).level();
    EXPECT_GT(once, 0.01f);
    // The tone is 0.1 s long and 0.15 s have now been mixed since it began, so only a looped sound
    // could still be heard.
    frame(0.1, {&owner});
    EXPECT_LT(frame(0.05, {&owner}).level(), 1e-4f) << "played once, not looped";

    struct {
        const char* what;
        int calls;  // how many times the operation runs in one frame
        // The expected loudness in playbacks: two started in the same frame double the wave, and
        // so its root mean square.
        float times;
    } cases[] = {{"pause", 1, 0}, {"resume", 1, 1}, {"resume", 2, 2}, {"toggle", 1, 1},
                 {"toggle", 2, 2}, {"trigger", 1, 1}};
    for (const auto& c : cases) {
        for (int i = 0; i < c.calls; ++i) {
            // Made a string so that == compares the letters and not the pointers.
            const std::string what = c.what;
            if (what == "pause") bang->set_paused(TRUE);
            if (what == "resume") bang->set_paused(FALSE);
            // A play sound reports itself paused at all times, as the check at the end of each
            // turn shows, so a toggle always comes out as a resume. Toggling twice therefore plays
            // it twice.
            if (what == "toggle") bang->set_paused(!bang->is_paused());
            if (what == "trigger") {
                EXPECT_TRUE(bang->trigger());
            }
        }
        // Playbacks started together add up in phase.
        EXPECT_NEAR(frame(0.05, {&owner}).level() / once, c.times, 0.1f) << c.what << " x" << c.calls;
        // Longer than the tone, so the next case starts from silence.
        frame(0.15, {&owner});
        EXPECT_TRUE(bang->is_paused());
    }
}

TEST_F(SOUND_ACTIONS_TEST, the_owners_velocity_shifts_a_loop_sounds_pitch_but_not_a_play_sounds)
{
    kt_test::ACTION_OWNER loop_owner, play_owner;
    loop_owner.load(root, one_loop_sound(), &paths);
    play_owner.load(root, one_play_sound(), &paths);
    // Coming at the listener at 100 units a second.
    loop_owner.place(D3DXVECTOR3(0, 0, 10), 0, D3DXVECTOR3(0, 0, -100));
    play_owner.place(D3DXVECTOR3(0, 0, 10), 0, D3DXVECTOR3(0, 0, -100));
    // 441 Hz is 22 full waves in 0.05 s with two sign changes each: 882 / 20 gives 44.
    const int still = 2 * 441 / 20;  // sign changes of the tone in 0.05 s

    play_owner.find("bang")->trigger();
    // Short, so that the 0.05 s measured next still lie within the tone's 0.1 s.
    frame(0.01, {&play_owner});
    frame(0.05, {&play_owner});
    EXPECT_NEAR(crossings(), still, 3) << "a play sound keeps its pitch";

    loop_owner.start();
    frame(0.02, {&loop_owner});
    frame(0.05, {&loop_owner});
    // 44 x 12 / 10 gives 52, so the pitch has to rise by about a fifth. The owner stays at z 10
    // throughout: the shift comes from the velocity it reports, not from a change of place.
    EXPECT_GT(crossings(), still * 12 / 10) << "a loop sound coming closer sounds higher";
    // The same place without a velocity, so the pitch must fall back to that of the tone.
    loop_owner.place(D3DXVECTOR3(0, 0, 10));
    frame(0.02, {&loop_owner});
    frame(0.05, {&loop_owner});
    EXPECT_NEAR(crossings(), still, 3);
}

TEST_F(SOUND_ACTIONS_TEST, a_missing_sound_or_a_broken_entry_is_silent_with_one_log_line)
{
    struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"missing file", one_loop_sound("a", "nowhere.wav")},
        {"word for the offset", "ActionCount= 1\nAction= AC_LOOPSOUND\nID= b\nOffset= left 0 0\n"},
        {"file ends in the direction", "ActionCount= 1\nAction= AC_PLAYSOUND\nID= c\nOffset= 0 0 0\nDirection= 0"},
        {"missing file of a play sound",
         "ActionCount= 1\nAction= AC_PLAYSOUND\nID= d\nOffset= 0 0 0\nDirection= 0 0 1\nSound= gone.wav\n"
         "MinMaxDistance= 2 100\nCone= 360 360 100\n"},
    };
    for (const auto& c : cases) {
        const int before = log_lines();
        {
            // The inner block deletes the owner before the running list is counted, so nothing may
            // stay on it.
            kt_test::ACTION_OWNER owner;
            owner.load(root, c.text, &paths);
            // A broken entry still yields an action, one without a usable sound, so that the list
            // keeps its count.
            ASSERT_EQ(owner.actions.get_count(), 1) << c.what;
            EXPECT_EQ(log_lines(), before + 1) << c.what;
            owner.start();
            // Each operation must cope with an action that has no sound to play.
            owner.actions.for_each([](AC_LOOP_BASE* a) {
                a->trigger();
                a->set_paused(TRUE);
                a->set_paused(FALSE);
            });
            EXPECT_LT(frame(0.05, {&owner}).level(), 1e-4f) << c.what;
            // The text is not looked at: saving an action without a sound only has to get through.
            kt_test::saved_actions(root, &owner.actions);
            owner.stop();
        }
        EXPECT_EQ(AC_LOOPSOUND::get_active_list()->get_count(), active_before) << c.what;
    }
}

TEST_F(SOUND_ACTIONS_TEST, clones_keep_the_sound_and_placement_but_start_idle_and_unpaused)
{
    kt_test::ACTION_OWNER owner;
    owner.load(root, BOTH, &paths);
    auto* loop = owner.get<AC_LOOPSOUND>("engine");
    ASSERT_TRUE(loop);
    D3DXMATRIX up;
    D3DXMatrixTranslation(&up, 0, 0, 2);
    // Moves the stored offset from the origin to (0, 0, 2), which the clone is expected to take
    // over.
    loop->transform(&up);
    // Paused and then started, the original has a channel but makes no sound, which sets two
    // states apart that the clone must not inherit.
    loop->set_paused(TRUE);
    owner.start();
    std::unique_ptr<AC_LOOP_BASE> copy(loop->clone());
    auto* c = dynamic_cast<AC_LOOPSOUND*>(copy.get());
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c->get_id()->c_str(), "engine");
    EXPECT_EQ(c->get_settings()->sound, loop->get_settings()->sound);
    EXPECT_EQ(c->get_offset(), D3DXVECTOR3(0, 0, 2));
    EXPECT_FALSE(c->is_paused());
    EXPECT_FALSE(c->is_running());
    EXPECT_EQ(c->get_channel(), 0u);
    // The copy plays on its own owner once started; the paused original stays silent.
    kt_test::ACTION_OWNER second;
    // This owner has no actions and only lends its frame: a clone needs a place of its own before
    // it starts.
    c->set_frame(&second.frame);
    second.place(D3DXVECTOR3(0, 0, 2));
    c->start();
    // The frame updates the original's owner only, so what is heard comes from the clone's start()
    // alone.
    EXPECT_GT(frame(0.05, {&owner}).level(), 0.01f);
    c->stop();
}
