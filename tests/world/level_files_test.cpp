// What a level makes of the files of its folder as the game runs it: the
// events and sections of "Level.txt" (the start list, the input holders, the
// shadow, water and camera values that carry into the next level, the
// avoid-impact prefixes) and the frontline collections of "Level.DSC".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effects/light_actions.h"
#include "graphics/bgobj_manager.h"
#include "graphics/flat_shadow.h"
#include "graphics/obj_collection.h"
#include "graphics/scene_fixture.h"
#include "platform/system_joystick.h"
#include "platform/system_window.h"
#include "shell/ktinput_handler.h"
#include "world/game_run_fixture.h"
#include "world/level_passes.h"
#include "world/recording_events.h"

namespace {

using kt_test::GAME_RUN;
using CALLS = std::vector<std::string>;

// Writes the frame number into the same log the recording events note their starts in, so one list
// shows in which frame, and in what order, each event started.
void mark_frame(int frame) { STAND_IN::record(("frame " + std::to_string(frame)).c_str()); }

// The "start <name>" notes of the recording events, in order.
CALLS starts()
{
    CALLS out;
    for (const std::string& c : STAND_IN::calls()) {
        if (c.rfind("start ", 0) == 0 || c.rfind("frame ", 0) == 0) out.push_back(c);
    }
    return out;
}

// Runs whole games on the fake device with the recording events known to the level reader, so a
// [REC] section in a test's "Level.txt" becomes an event whose start can be read back through
// starts().
class LEVEL_FILES : public GAME_RUN {
protected:
    void SetUp() override
    {
        // The base fixture goes first; the fake device and the recording events have to be in
        // place before a test calls play(), since the level files are read during that run.
        GAME_RUN::SetUp();
        use_fake_device();
        kt_test::register_recording_events();
    }
    // Runs `first`, then from frame `switch_at` on the level `second`.
    void play_two(const char* first, const char* second, int switch_at, int budget,
                  std::function<void(int frame)> also = {})
    {
        write_settings(std::string("[Settings]\nStartLevel=") + first + "\n");
        // Frame numbers run on across the change of level: with a switch at 3 and a budget of 8,
        // frames 4 to 8 come after it, and they are not counted from 1 again.
        play(budget, [&](int frame) {
            mark_frame(frame);
            if (also) also(frame);
            if (frame == switch_at) {
                // The next level is named before the running one is told to leave, so that the
                // name is already there when the change takes place.
                game->set_level(second);
                level->set_state(LEVEL::LEAVE);
            }
        });
    }
};

// Level A sets a value in each of its sections and level B has no "Level.txt" at all, so whatever
// the checks find after the switch must have come from level A.
TEST_F(LEVEL_FILES, the_values_of_one_level_carry_into_a_level_without_a_file_whose_start_fires_nothing)
{
    // Some values are chosen to show how they are read: two of the colour's components lie outside
    // 0 to 255, and the [AVOID_IMPACT_ON_LSE] section appears twice.
    write_level_file("LevelA", "Level.txt",
                     "[REC] Name= hello\n"
                     "[SETTINGS] Start= hello END\n"
                     "[WATER] On= No Height= 3.5\n"
                     "[SHADOWS] On= No Height= 2 Colour= 300 -1 16 128\n"
                     "[CAMERA] Offset= 1 50 5 Pitch= 60 Limit= 12 Spread= 0.5 0 0 Smoothing= 2\n"
                     "[AVOID_IMPACT_ON_LSE] Tree Rock END\n"
                     "[AVOID_IMPACT_ON_LSE] Fence END\n");
    // Level B has an empty scene file, so only its "Level.txt" is missing and the log line counted
    // below can be about nothing else.
    write_level_file("LevelB", "Level.DSC", "[*OBJECTS*]\n[*END*]\n");
    play_two("LevelA", "LevelB", 3, 8);

    // Level B's start fires nothing: its holder is not level A's any more.
    EXPECT_EQ(starts(), (CALLS{"start hello", "frame 1", "frame 2", "frame 3", "frame 4", "frame 5", "frame 6",
                               "frame 7", "frame 8"}));
    EXPECT_EQ(level->get_level_name(), std::string("LevelB"));
    // Level B's missing file is one line, though two readers want it.
    EXPECT_EQ(log_lines_with("LevelB\\Level.txt"), 1);
    EXPECT_FALSE(level->water_enabled);
    EXPECT_FLOAT_EQ(level->get_water_height(), 3.5f);
    // A plane holds b * y + d = 0 for its points, so with b = 1 a height of 3.5 gives d = -3.5.
    // The shadow plane at height 2 gives d = -2 in the same way.
    EXPECT_FLOAT_EQ(level->get_water_plane()->d, -3.5f);
    EXPECT_FALSE(level->shadows_enabled);
    EXPECT_FLOAT_EQ(level->get_shadow_plane()->b, 1.0f);
    EXPECT_FLOAT_EQ(level->get_shadow_plane()->d, -2.0f);
    // Each component keeps its low 8 bits; none bleeds into the next.
    EXPECT_EQ(FLAT_SHADOW_MANAGER::get_instance()->get_shadow_color(), 0x802CFF10u);
    // Red 300 is 0x12C and keeps 0x2C, green -1 keeps 0xFF, blue 16 is 0x10 and alpha 128 is 0x80,
    // which makes 0x802CFF10 with alpha in the top byte.
    const LEVEL::CAM_SETTINGS* cam = level->get_cam_settings();
    EXPECT_EQ(cam->offset, D3DXVECTOR3(1, 50, 5));
    EXPECT_EQ(cam->pitch, 60.0f);
    EXPECT_EQ(cam->lateral_limit, 12.0f);
    EXPECT_EQ(cam->spread_factor, D3DXVECTOR3(0.5f, 0, 0));
    EXPECT_EQ(cam->smoothing, 2.0f);
    CONTAINER<ID_STRING*, 64, 128>* prefixes = LEVEL::get_avoid_impact_prefixes();
    // The second section replaces the first one's list, so "Tree" and "Rock" are gone and "Fence"
    // stands alone. The count is asserted because get(0) needs an entry.
    ASSERT_EQ(prefixes->get_count(), 1);
    EXPECT_STREQ(prefixes->get(0)->c_str(), "Fence");
}

// Here level B does have a file and an event of its own, but no [SETTINGS] section. Neither the
// old start list nor the mere presence of the event "b" may start anything.
TEST_F(LEVEL_FILES, a_level_file_without_settings_starts_none_of_the_last_levels_events)
{
    write_level_file("LevelA", "Level.txt", "[REC] Name= a\n[SETTINGS] Start= a END\n");
    write_level_file("LevelB", "Level.txt", "[REC] Name= b\n[CAMERA] Offset= 0 40 10\n");
    play_two("LevelA", "LevelB", 2, 4);
    EXPECT_EQ(starts(), (CALLS{"start a", "frame 1", "frame 2", "frame 3", "frame 4"}));
    // The new offset shows that level B's file was really read, so the missing start is not just
    // the result of a skipped file.
    EXPECT_EQ(level->get_cam_settings()->offset, D3DXVECTOR3(0, 40, 10));
}

TEST_F(LEVEL_FILES, sections_cut_by_the_end_of_the_file_keep_what_they_did_not_reach)
{
    // The text stops right after "Pitch=", with no value behind it. The offset before the cut is
    // taken; the pitch and the smoothing stay at 45 and 1.
    write_level_file("Cut", "Level.txt", "[CAMERA] Offset= 5 70 20 Pitch=");
    write_settings("[Settings]\nStartLevel=Cut\n");
    play(2);
    const LEVEL::CAM_SETTINGS* cam = level->get_cam_settings();
    EXPECT_EQ(cam->offset, D3DXVECTOR3(5, 70, 20));
    EXPECT_EQ(cam->pitch, 45.0f);
    EXPECT_EQ(cam->smoothing, 1.0f);

    // The same level is run again with a new file; this time the section ends before its height is
    // named.
    write_level_file("Cut", "Level.txt", "[WATER] On= Yes");
    play(2);
    EXPECT_TRUE(level->water_enabled);
    EXPECT_EQ(level->get_water_height(), 0.0f);
}

// Faults in the file must not stop the rest of it: the event "here" is expected to start although
// the name beside it is unknown and both [DEFAULT_ENL] sections lack their "END".
TEST_F(LEVEL_FILES, missing_files_and_holder_names_without_event_are_logged_once_each)
{
    write_level_file("Odd", "Level.txt",
                     "[REC] Name= here\n[SETTINGS] Start= here nowhere END\n[DEFAULT_ENL] Pattern= Tank*\n"
                     "[DEFAULT_ENL] Pattern= Gun*\n");
    write_settings("[Settings]\nStartLevel=Odd\n");
    play(2);
    EXPECT_EQ(log_lines_with("no event named \"nowhere\""), 1);
    // One line each for the missing scene file, whichever readers want it.
    EXPECT_EQ(log_lines_with("Level.DSC"), 1);
    // Each [DEFAULT_ENL] cut short by the next section: one line each, and the
    // next section is still read.
    EXPECT_EQ(log_lines_with("[DEFAULT_ENL] ends without \"END\""), 2);
    // The unknown name is skipped, not the whole start list.
    EXPECT_EQ(starts(), (CALLS{"start here"}));
}

// ---- "Level.DSC" -----------------------------------------------------------------

std::string caster(const char* id, const char* data)
{
    // The data line holds the offset from the collection, the radius and whether the light is
    // parallel. "1 50 2 100 No" is read back below as such an offset, radius 100 and a light that
    // is not parallel.
    return std::string("Action= AC_SHADOW_CASTER\nID= ") + id + "\nData= " + data + "\n";
}

// A point light with a single step, enough for the scene reader to build the action and give it a
// light whose priority can be looked at.
std::string point_light(const char* id)
{
    return std::string("Action= AC_ANIMATED_POINTLIGHT\nID= ") + id +
           "\nDeltapos= 0 2 0\nStepCount= 1\nStep= 255 255 255 4 1\n";
}

std::string collection(const char* id, const std::vector<std::string>& actions, float x = 0)
{
    // ActionCount is taken from the list itself, so the number in the text and the action blocks
    // that follow it cannot disagree.
    std::string text = kt_test::scene_text::collection_head(id, x) +
                       "[ACTIONS]\nActionCount= " + std::to_string(actions.size()) + "\n";
    for (const std::string& a : actions) text += a;
    return text + kt_test::scene_text::end();
}

// Three collections differ in their names only where it matters: "lvl_Bridge" begins with the
// prefix, "MyLvL_Bridge" has it in the middle, and "Bg_Hill" lacks it. Each carries a caster, so a
// wrong choice would show up as an extra level light.
TEST_F(LEVEL_FILES, frontline_collections_are_the_lvl_ones_and_only_they_make_the_levels_shadow_lights)
{
    write_level_file("Front", "Level.DSC",
                     "[*OBJECTS*]\n" +
                         collection("lvl_Bridge", {caster("sun", "1 50 2 100 No"), point_light("lamp")}, 10) +
                         collection("MyLvL_Bridge", {caster("moon", "0 0 0 20 Yes")}) +
                         collection("Bg_Hill", {caster("stars", "0 0 0 20 Yes")}) + "[*END*]\n");
    write_settings("[Settings]\nStartLevel=Front\n");
    kt_test::COUNT_ACTION_CREATER mine;
    // A creater of the test's own is set before the run. Loading the level may put another in its
    // place for a while, and frame 2 checks that this one has been put back.
    ACTION::set_creater(&mine);
    ACTION::CREATER_BASE* during_play = nullptr;
    std::vector<std::string> ids;
    // The light as frame 2 saw it: it goes with its collection at the level's end.
    FLAT_SHADOW_MANAGER::LIGHT_INFO light;
    bool found = false;
    BOOL registered = FALSE;
    int lamp_priority = 0;
    // Starts as TRUE so that the EXPECT_FALSE below cannot pass merely because frame 2 never set
    // it.
    BOOL stars_is_levels = TRUE;
    play(3, [&](int frame) {
        // The scene is looked at while the level is still running; after play() returns, the
        // collections and their casters are gone.
        if (frame != 2) return;
        during_play = ACTION::get_creater();
        CONTAINER<OBJ_COLLECTION*, 10, 10>* front = level->get_frontline();
        for (int i = 0; i < front->get_count(); ++i) ids.emplace_back(front->get(i)->get_id()->c_str());
        // Exactly one caster is required before its light is touched. With none, or with a second
        // one from another collection, found stays false and the test stops at ASSERT_TRUE(found)
        // without reading unset values.
        if (level->get_shadow_casters()->get_count() == 1) {
            FLAT_SHADOW_MANAGER::LIGHT_INFO* caster_light = level->get_shadow_casters()->get_first()->get_light();
            registered = FLAT_SHADOW_MANAGER::get_instance()->has_light(caster_light);
            light.position = caster_light->position;
            light.radius = caster_light->radius;
            light.parallel = caster_light->parallel;
            found = true;
        }
        if (front->get_count() == 1) {
            auto* lamp = dynamic_cast<ACTION::AC_ANIMATED_POINTLIGHT*>(front->get(0)->find_action("lamp"));
            if (lamp) lamp_priority = lamp->get_light()->get_priority();
        }
        OBJ3D_BASE* hill = BGOBJ_MNGR::get_instance()->find_obj("Bg_Hill");
        auto* hill_collection = dynamic_cast<OBJ_COLLECTION*>(hill);
        // The cast tells the two kinds of caster apart: it gives null when the action found under
        // this name is not the level's own type.
        stars_is_levels = hill_collection && dynamic_cast<LEVEL::AC_FLAT_SHADOW_CASTER*>(
                                                  hill_collection->find_action("stars")) != nullptr;
    });
    EXPECT_EQ(during_play, &mine) << "the hook in place before the load is back";
    EXPECT_EQ(ids, (std::vector<std::string>{"lvl_Bridge"}));
    ASSERT_TRUE(found);
    EXPECT_TRUE(registered) << "the frontline's reset starts the caster";
    // The collection stands at x 10 and scrolls with the level (z 1 at start).
    EXPECT_NEAR(light.position.x, 11.0f, 1e-4f);
    // The caster's own 1 50 2 is added to the collection's place: x is 10 + 1 = 11, y is 0 + 50 =
    // 50 and z is 1 + 2 = 3.
    EXPECT_NEAR(light.position.y, 50.0f, 1e-4f);
    EXPECT_NEAR(light.position.z, 3.0f, 1e-4f);
    EXPECT_EQ(light.radius, 100.0f);
    EXPECT_FALSE(light.parallel);
    EXPECT_EQ(lamp_priority, 100);
    EXPECT_FALSE(stars_is_levels) << "a background object's caster is the engine's own";
    // At the level's end the casters are gone with their collections.
    EXPECT_EQ(level->get_shadow_casters()->get_count(), 0);
    // The lights must leave the shadow manager too, since it is shared and would otherwise keep
    // pointers to lights that went with their casters.
    EXPECT_EQ(FLAT_SHADOW_MANAGER::get_instance()->get_lights()->get_count(), 0);
    // The creater is a local of this test, so the global hook must be cleared before it goes out
    // of scope.
    ACTION::set_creater(nullptr);
}

// ---- A headless run in the test mode -------------------------------------------------

TEST_F(LEVEL_FILES, a_delayed_start_shows_its_box_and_ends_the_game_two_seconds_in_and_a_pause_delays_it)
{
    // The events hang together in a chain: the start list fires "later", which waits two seconds
    // and then fires the box and the exit in that order.
    write_level_file("MainMenu", "Level.txt",
                     "[BOX] Name= done Text= \"Two seconds are over\"\n"
                     "[EXIT] Name= quit\n"
                     "[START_EVENTS] Name= later Events= done quit END Delay= 2.0\n"
                     "[SETTINGS] Start= later END\n");
    // At 60 frames a second the delay takes 120 frames, so the game ends at about frame 121. A
    // pause from frame 30 to frame 90 holds the delay for 60 frames, which gives 181.
    const struct {
        int pause_at;  // 0: no pause
        int frames;
    } cases[] = {{0, 121}, {30, 181}};
    for (const auto& c : cases) {
        // The list of boxes is global and would still hold the first case's box in the second.
        kt_test::g_game_boxes.clear();
        int last = 0;
        // The budget of 1000 lies far beyond both expected ends, so the last frame seen is the one
        // where the exit event ended the run.
        play(1000, [&](int frame) {
            last = frame;
            // Frames count from 1, so a pause_at of 0 never matches here. The next line needs its
            // own test for 0, or it would lift a pause at frame 60 in the case without one.
            if (frame == c.pause_at) platform::inject_key(game->get_hwnd(), VK_ESCAPE, false, false, nullptr);
            if (c.pause_at && frame == c.pause_at + 60) level->set_pause(FALSE);
        });
        EXPECT_NEAR(last, c.frames, 1) << "pause at " << c.pause_at;
        EXPECT_EQ(kt_test::g_game_boxes, (std::vector<std::pair<std::string, std::string>>{
                                             {"Two seconds are over", "done"}}));
        EXPECT_EQ(level->get_state(), LEVEL::QUIT);
    }
}

// ---- Input holders through the message queue -----------------------------------------

TEST_F(LEVEL_FILES, input_holders_fire_from_the_queue_the_later_one_first_while_its_delay_allows)
{
    // Two holders wait for the same key, one written in small letters, to show that case does not
    // matter and that the order in the file decides which is asked first.
    write_level_file("MainMenu", "Level.txt",
                     "[REC] Name= early\n[REC] Name= late\n[REC] Name= every\n[REC] Name= moved\n[REC] Name= joy\n"
                     "[INPUT_EVENTHOLDER] Input= SPACEDOWN Delay= 0 Events= early END\n"
                     "[INPUT_EVENTHOLDER] Input= spacedown Delay= 1 Events= late END\n"
                     "[INPUT_EVENTHOLDER] Input= RETURNUP Delay= 0 Events= every END\n"
                     "[INPUT_EVENTHOLDER] Input= MOUSEMOVE Delay= 0 Events= moved END\n"
                     "[INPUT_EVENTHOLDER] Input= JOYSTICKBUTTON1 Delay= 0 Events= joy END\n");
    ASSERT_TRUE(platform::joystick_init());
    // The virtual stick is attached before the run, so it is already there when frame 1 opens the
    // joystick through the input handler.
    const int stick = platform::joystick_attach_virtual(2, 5, 0);
    ASSERT_GE(stick, 0);
    play(80, [&](int frame) {
        const HWND w = game->get_hwnd();
        if (frame == 1) KTINPUT_HANDLER::get_instance()->init();  // the test mode opens no joystick itself
        // Space at 0, 0.4, 0.8 and 1.2 s; the later holder waits a second.
        if (frame == 1 || frame == 25 || frame == 49 || frame == 73) {
            mark_frame(frame);
            platform::inject_key(w, VK_SPACE, true, false, nullptr);
            platform::inject_key(w, VK_SPACE, false, false, nullptr);
        }
        if (frame == 10) {
            mark_frame(frame);
            // Three presses within one frame must give three starts: every message in the queue is
            // handled, and a holder with delay 0 is not limited to one firing a frame.
            for (int i = 0; i < 3; ++i) {
                platform::inject_key(w, VK_RETURN, true, false, nullptr);
                platform::inject_key(w, VK_RETURN, false, false, nullptr);
            }
            // The "moved" holder waits for this very message, yet the expected list has no "start
            // moved".
            platform::inject_mouse_move(w, 100, 100);
            platform::inject_mouse_move(w, 200, 150);
        }
        if (frame == 15) {
            mark_frame(frame);
            // Buttons count from 0 here and from 1 in the level file, so button 0 fires
            // JOYSTICKBUTTON1. It stays down until frame 20 and still gives just one start.
            platform::joystick_set_virtual_button(stick, 0, true);
        }
        if (frame == 20) platform::joystick_set_virtual_button(stick, 0, false);
    });
    EXPECT_TRUE(platform::joystick_detach_virtual(stick));
    // The later holder fires at 0 s and is held until 1 s has passed, so the presses at 0.4 and
    // 0.8 s fall to the earlier one and the press at 1.2 s is the later one's again.
    EXPECT_EQ(starts(), (CALLS{"frame 1", "start late", "frame 10", "start every", "start every", "start every",
                               "frame 15", "start joy", "frame 25", "start early", "frame 49", "start early",
                               "frame 73", "start late"}));
}

}  // namespace
