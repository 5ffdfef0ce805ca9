// The demo tree's actors and tunes in the game, in this process on the
// recording device: a drone is shot down by the helicopter's gun; a tank
// destroyed leaves a weapon upgrade and a bunker a gem from the level's pre-made
// pool; the gunship boss falls along its crash path until it hits the ground,
// dropping a life; the boss level's tune plays, and the level's cue fires at
// the crash cymbal that opens each of its sections.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "actors/bonus_manager.h"
#include "actors/enemy_manager.h"
#include "actors/shot_manager.h"
#include "demo_tree_once.h"
#include "foundation/file_ini.h"
#include "world/game_run_fixture.h"
#include "world/landscape.h"
#include "world/landscape_area.h"
#include "world/landscape_enemy.h"
#include "world/level_posips.h"
#include "effects/sound_library.h"
#include "world/level_pace_events.h"
#include "world/sound_events.h"

namespace {

namespace fs = std::filesystem;

// The game in a copy of the demo tree, started in one level.
class GAME_LOCK_DemoActors : public kt_test::GAME_RUN {
protected:
    // Prepares the game folder for one level and must run before play. The demo tree is only read:
    // settings are changed in the copy.
    void start_in(const char* level)
    {
        const std::string tree = kt_test::demo_tree();
        fs::copy_file(tree + "/Game.ini", folder + "/Game.ini", fs::copy_options::overwrite_existing);
        fs::copy_file(tree + "/Game.cfg", folder + "/Game.cfg", fs::copy_options::overwrite_existing);
        // Opened after the copy above, which would otherwise overwrite these settings.
        FILE_INI ini((folder + "/Game.ini").c_str());
        ini.write_string("StartUp", "FirstStart", "No");
        ini.write_string("Grafics", "Windowed", "Yes");
        ini.write_string("Settings", "StartLevel", level);
        // Copies each entry of Data under its own name, folders with all their contents, replacing
        // what is already there.
        for (const fs::directory_entry& e : fs::directory_iterator(tree + "/Data")) {
            fs::copy(e.path(), data_folder(e.path().filename().string()),
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        }
        use_fake_device();
    }

    static int count_named(LIST2D<BONUS_MNGR::BONUS*>* list, const char* name)
    {
        int n = 0;
        // Compares ids by name, so the same count works for the pool of waiting bonuses and for
        // the active list.
        list->for_each([&n, name](BONUS_MNGR::BONUS* b) { n += str_equal(b->get_id()->c_str(), name) ? 1 : 0; });
        return n;
    }
};

// Works in steps spread over frames: find a drone, fire one round on a later frame, then watch for
// damage. The results are kept in locals and checked after play returns.
TEST_F(GAME_LOCK_DemoActors, ADroneIsShotDownByTheHelicoptersGun)
{
    // Desert01 sends drones from its first waves; a tween mesh takes no hits,
    // so the drone's body is what the shots must find.
    start_in("Desert01");
    ENEMY_MNGR::ENEMY* drone = nullptr;
    float hp_before = 0.0f;
    int fired_frame = -1;
    bool hit = false;
    play(900, [&](int frame) {
        // Frames before the level runs are passed over, as are those after the test has set QUIT.
        if (level->get_state() != LEVEL::RUNNING) return;
        if (!drone) {
            LIST2D<ENEMY_MNGR::ENEMY*>* active = ENEMY_MNGR::get_instance()->get_active();
            for (ENEMY_MNGR::ENEMY* e = active->get_first(); e && !drone; e = active->get_next(e)) {
                if (str_equal(e->get_id()->c_str(), "Drone")) drone = e;
            }
            return;
        }
        if (fired_frame < 0) {
            // A round 6 units behind it, flying up the screen at its height.
            const D3DXMATRIX* w = drone->get_world_matrix();
            D3DXMATRIX start;
            // Same x and y as the drone and 6 less in z: a drone at z 40 gets its round at z 34.
            D3DXMatrixTranslation(&start, w->_41, w->_42, w->_43 - 6.0f);
            // Read before the shot is fired, so that any later drop counts as a hit.
            hp_before = drone->get_hp();
            SHOT_MNGR::get_instance()->get_desc("HeliGun")->acquire_shot()->fire(nullptr, &start, nullptr);
            fired_frame = frame;
            return;
        }
        // Either sign is enough: lost hit points, or a drone already dead.
        if (drone->get_hp() < hp_before || drone->is_dead()) {
            hit = true;
            level->set_state(LEVEL::QUIT);
        } else if (frame > fired_frame + 30) {
            // The round has 30 frames to arrive. After that the run ends with hit still false, and
            // the expectation below reports the miss.
            level->set_state(LEVEL::QUIT);
        }
    });
    ASSERT_NE(drone, nullptr) << "a drone came with the waves";
    ASSERT_GT(fired_frame, 0);
    EXPECT_TRUE(hit) << "the round passed through the drone";
}

TEST_F(GAME_LOCK_DemoActors, ABunkerDestroyedDropsAGemFromThePreMadePool)
{
    // Rural03's second tile holds two bunkers, in view from the start.
    start_in("Rural03");
    // -1 means not sampled yet, which also makes a step that was never reached fail the checks
    // below.
    int pooled_at_start = -1, pooled_after = -1, active_after = -1;
    D3DXVECTOR3 bunker(0, 0, 0), gem(0, 0, 0);
    int killed_frame = -1;
    play(600, [&](int frame) {
        if (level->get_state() != LEVEL::RUNNING) return;
        BONUS_MNGR* bonuses = BONUS_MNGR::get_instance();
        // Taken on the first running frame, before anything is destroyed, as the base for the
        // later count.
        if (pooled_at_start < 0) pooled_at_start = count_named(bonuses->get_pool(), "Gem");
        if (killed_frame < 0 && frame >= 60) {
            // Goes through the areas until one has an enemy and destroys only the first in its
            // list. Setting killed_frame ends the loop, so a single gem is expected.
            for (LANDSCAPE::AREA* a = LANDSCAPE::get_instance()->get_areas()->get_first(); a && killed_frame < 0;
                 a = LANDSCAPE::get_instance()->get_areas()->get_next(a)) {
                LANDSCAPE::ENEMY* e = a->get_enemies()->get_first();
                if (!e) continue;
                const D3DXMATRIX* w = e->get_world_matrix();
                // The position is saved before the damage, for comparison with the gem's.
                bunker = D3DXVECTOR3(w->_41, w->_42, w->_43);
                e->add_hp(-1000.0f, FALSE);
                killed_frame = frame;
            }
            return;
        }
        // Two frames after the kill, for example 62 for a kill at 60, the drop is in the active
        // list and still close to where it appeared.
        if (killed_frame > 0 && frame == killed_frame + 2) {
            pooled_after = count_named(bonuses->get_pool(), "Gem");
            active_after = count_named(bonuses->get_active(), "Gem");
            if (BONUS_MNGR::BONUS* b = bonuses->get_active()->get_first()) {
                const D3DXMATRIX* w = b->get_world_matrix();
                gem = D3DXVECTOR3(w->_41, w->_42, w->_43);
            }
            level->set_state(LEVEL::QUIT);
        }
    });
    ASSERT_GT(killed_frame, 0) << "a bunker stood in the level";
    // Two tiles with two gems each give 4; one drop leaves 3 in the pool and 1 active.
    EXPECT_EQ(pooled_at_start, 4) << "two gems for each of the two bunker tiles";
    EXPECT_EQ(active_after, 1);
    EXPECT_EQ(pooled_after, 3) << "the gem came from the pool";
    // Dropped at the bunker's marker, a little above its walls, thrown from there.
    EXPECT_NEAR(gem.x, bunker.x, 1.0f);
    EXPECT_NEAR(gem.z, bunker.z, 1.0f);
}

// Follows the same pattern as the bunker test, but the tank must first arrive with a wave, hence
// the longer run of up to 2400 frames.
TEST_F(GAME_LOCK_DemoActors, ATankDestroyedLeavesAWeaponUpgradeFromThePool)
{
    start_in("Desert01");
    int pooled_at_start = -1, killed_frame = -1, weapons_dropped = -1, pooled_after = -1;
    play(2400, [&](int frame) {
        if (level->get_state() != LEVEL::RUNNING) return;
        BONUS_MNGR* bonuses = BONUS_MNGR::get_instance();
        if (pooled_at_start < 0) pooled_at_start = count_named(bonuses->get_pool(), "Weapon");
        if (killed_frame < 0) {
            LIST2D<ENEMY_MNGR::ENEMY*>* active = ENEMY_MNGR::get_instance()->get_active();
            for (ENEMY_MNGR::ENEMY* e = active->get_first(); e && killed_frame < 0; e = active->get_next(e)) {
                // Other enemies are left alone, and the loop stops after the first tank, so one
                // upgrade at most comes from this kill.
                if (!str_equal(e->get_id()->c_str(), "Tank")) continue;
                e->add_hp(-1000.0f, FALSE);
                killed_frame = frame;
            }
            return;
        }
        // Counts on the first running frame at least two after the kill, then quits.
        if (frame < killed_frame + 2) return;
        weapons_dropped = count_named(bonuses->get_active(), "Weapon");
        pooled_after = count_named(bonuses->get_pool(), "Weapon");
        level->set_state(LEVEL::QUIT);
    });
    ASSERT_GT(killed_frame, 0) << "a tank came with the waves";
    EXPECT_EQ(pooled_at_start, 2);
    EXPECT_EQ(weapons_dropped, 1);
    // One of the two pooled upgrades has moved to the active list; a newly made one would have
    // left the pool at 2.
    EXPECT_EQ(pooled_after, 1) << "the upgrade came from the pool";
}

// Finds the boss, lets it fly for 30 frames, destroys it and follows its fall until the crash path
// reports its end. The height at the kill is compared with the height at landing.
TEST_F(GAME_LOCK_DemoActors, TheGunshipDestroyedFallsToTheGroundAndDropsALife)
{
    start_in("Suburbs04");
    ENEMY_MNGR::ENEMY* ship = nullptr;
    int seen_frame = -1, killed_frame = -1, landed_frame = -1;
    int crash_pool_before = -1, crash_pool_after = -1;
    float y_killed = 0.0f, y_landed = 0.0f;
    int lives_dropped = 0, life_pool_before = -1;
    bool fell_on_crash_path = false;
    play(3600, [&](int frame) {
        if (level->get_state() != LEVEL::RUNNING) return;
        BONUS_MNGR* bonuses = BONUS_MNGR::get_instance();
        if (life_pool_before < 0) life_pool_before = count_named(bonuses->get_pool(), "Life");
        if (!ship) {
            LIST2D<ENEMY_MNGR::ENEMY*>* active = ENEMY_MNGR::get_instance()->get_active();
            for (ENEMY_MNGR::ENEMY* e = active->get_first(); e; e = active->get_next(e)) {
                if (str_equal(e->get_id()->c_str(), "Gunship")) ship = e;
            }
            if (ship) seen_frame = frame;
            return;
        }
        if (killed_frame < 0 && frame >= seen_frame + 30) {
            // The pool is counted directly before and after the damage, within one callback. A
            // difference of one therefore belongs to this death and not to something else taking a
            // path in another frame.
            crash_pool_before = level->get_posip_pool()->get_count();
            y_killed = ship->get_world_matrix()->_42;
            ship->add_hp(-100000.0f, FALSE);
            killed_frame = frame;
            crash_pool_after = level->get_posip_pool()->get_count();
            // Counted at once as well: the life has to appear during the damage call itself, not
            // when the ship lands.
            lives_dropped = count_named(bonuses->get_active(), "Life");
            return;
        }
        // Waits out the 30 frames before the kill, and does nothing more once a landing is
        // recorded.
        if (killed_frame < 0 || landed_frame > 0) return;
        POS_INTERPOLATOR::POS_IP_BASE** slot = ship->get_posip();
        // The slot, its content and the type are checked in that order, because the static_cast is
        // valid only for an interpolator of exactly this type.
        auto* crash = slot && *slot && (*slot)->get_type() == LEVEL::EN_CRASH_IP::TYPE
                          ? static_cast<LEVEL::EN_CRASH_IP*>(*slot)
                          : nullptr;
        if (!crash) return;
        fell_on_crash_path = true;
        if (crash->is_finished()) {
            landed_frame = frame;
            y_landed = ship->get_world_matrix()->_42;
            level->set_state(LEVEL::QUIT);
        }
    });
    ASSERT_GT(seen_frame, 0) << "the gunship came with the last wave";
    ASSERT_GT(killed_frame, 0);
    EXPECT_TRUE(fell_on_crash_path) << "its death gave it the crash path";
    EXPECT_EQ(crash_pool_after, crash_pool_before - 1) << "the crash path came from the level's pool";
    ASSERT_GT(landed_frame, killed_frame) << "it reached the ground within its dying time";
    // More than 5 units of fall are required, so a crash path that ends at once in mid-air does
    // not pass.
    EXPECT_LT(y_landed, y_killed - 5.0f) << "it fell from " << y_killed;
    EXPECT_LT(landed_frame - killed_frame, 150) << "pulled down, it lands within about a second and a half";
    EXPECT_EQ(life_pool_before, 1);
    EXPECT_EQ(lives_dropped, 1) << "a life drops where it died";
}

TEST_F(GAME_LOCK_DemoActors, TheBossLevelsCueFiresAtEachSectionOfItsTune)
{
    start_in("Suburbs04");
    // The sound library on a loopback device, for a tune to play at all.
    BRIDGE_BASS::use_loopback(TRUE);
    // Reset here and again after the run, together with the loopback switch, so that this test's
    // music state is not carried into others in the same process.
    EVENT_MNGR::EV_PLAYMUSIC::reset_music_for_tests();
    std::vector<int> fired;
    int last_count = 0;
    play(1000, [&](int frame) {
        if (level->get_state() != LEVEL::RUNNING) return;
        // The cast gives null both for an event that is not found and for one of another type. The
        // assertion then leaves only this callback, so the clean-up after play still runs.
        auto* cue = dynamic_cast<EVENT_MNGR::EV_STARTEVENTS_MODCOMMAND*>(level->get_event_mngr()->find_event("SectionCue"));
        ASSERT_NE(cue, nullptr);
        const int count = cue->get_holder()->get_fire_count();
        // Records the frame at which the count changes, not the count itself; the gaps between
        // these frames are what is measured.
        if (count != last_count) fired.push_back(frame);
        last_count = count;
    });
    BRIDGE_BASS::use_loopback(FALSE);
    EVENT_MNGR::EV_PLAYMUSIC::reset_music_for_tests();
    // 64 rows of 6 ticks at 140 beats a minute: 6.86 s, 411 frames a section.
    ASSERT_GE(fired.size(), 3u) << "the tune plays from its first row";
    EXPECT_LT(fired[0], 10) << "its first row opens with the crash";
    // 384 ticks of 2.5/140 s make 6.857 s, or 411.4 frames at 60 a second. The fraction makes
    // single gaps differ by a frame, which the tolerance of 3 absorbs.
    for (size_t i = 1; i < fired.size(); i++) EXPECT_NEAR(fired[i] - fired[i - 1], 411, 3) << i;
}

}  // namespace
