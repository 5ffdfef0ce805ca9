// Bonuses as the manager brings them into play from "Boni\": touched by the
// helicopter and player 2's jeep or boat, shot down, leaving at the end of
// their lifetime or remove delay into the pool, "PreCreate.txt" [BONI], files
// missing or broken, and the thrown motion landing on a flat tile's ground or
// on the water plane. The hook lists name [REC] events, which note "start <name>".
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "actors/bonus_manager.h"
#include "actors/driven_scene.h"
#include "actors/heli_fixture.h"
#include "actors/player_vehicles.h"
#include "foundation/file_desc.h"
#include "foundation/stand_in_calls.h"
#include "world/landscape.h"
#include "world/recording_events.h"

namespace {

using BONUS = BONUS_MNGR::BONUS;

// Runs bonuses through the real managers against small files that the tests write. A test fills a
// BON, writes it as a ".Bon" beside a one-part scene, spawns the bonus by name and then drives
// frames with run() or calls a vehicle's check_collisions() itself. Results are read from hit
// points, the manager's active and pool lists, the notes left by events and the log text. The
// managers, player and level are shared singletons, so loops over cases call mngr->clear() before
// spawning to have changed files read anew, and TearDown empties what a test filled.
const char* const DRIVEN_SETTINGS =
    "[SETTINGS]\nOnStart= END\nOnHit= END\nOnHitInv= END\nOnShoot= END\nOnDie= END\nOnStartJump= END\n"
    "Energy= 100\nStartOffset= 0 0 0\nDyingTime= 1\n"
    "[DRIVEMODEL]\nAccel= 0\nRetention= 1\nAirRetention= 1\nSteerRate= 0\nMaxSteer= 0\nGravity= -9.81\n"
    "JumpImpulse= 16\n";

// A ".Bon" file: events named by the hooks, [SETTINGS] in its order, [MOVE].
struct BON {
    const char* heli = "No";
    const char* jeep = "Yes";
    const char* boat = "Yes";
    // Hit points that contact_damage_taken is subtracted from. Collection needs them strictly
    // below 0, so with the defaults (0 less 1) the first touch collects.
    float energy = 0.0f;
    // Seconds in play if nobody takes it; remove_delay replaces this as the time left once it is
    // collected.
    float lifetime = 10.0f;
    float remove_delay = 1.0f;
    float contact_damage = 0.0f;
    float contact_damage_taken = 1.0f;
    // Empty writes no section, so the bonus stays where it was spawned.
    std::string move;  // a [MOVE] section
    // Names of the events in OnShoot, separated by blanks. This list runs when a vehicle collects
    // the bonus, not when it is shot down; "shoot points" adds the score event to the noted one.
    std::string on_shoot = "shoot";

    // Each event section stands before [SETTINGS], whose hook lists refer to it by name. The
    // numbers follow the hooks in a fixed order, and cutting this text at "Energy=" gives the
    // broken-file test a valid head to build on.
    std::string text() const
    {
        char numbers[256];
        std::snprintf(numbers, sizeof numbers, "Energy= %g\nLifeTime= %g\nRemoveDelay= %g\nContact= %g %g\n", energy,
                      lifetime, remove_delay, contact_damage, contact_damage_taken);
        return std::string("[REC] Name= start\n[REC] Name= hit\n[REC] Name= inv\n[REC] Name= die\n[REC] Name= shoot\n"
                           "[ADD_SCORE] Name= points Points= 500\n[SETTINGS]\nHeli= ") +
               heli + "\nJeep= " + jeep + "\nBoat= " + boat +
               "\nOnStart= start END\nOnHit= hit END\nOnHitInv= inv END\nOnDie= die END\nOnShoot= " + on_shoot +
               " END\n" + numbers + move;
    }
};

// Builds a [MOVE] section for BON::move. Gravity becomes the y part of Acc, so a negative value
// pulls down; flatten decides whether an upward tilt of the spawn matrix counts.
std::string thrown(float speed, bool flatten, float gravity = -9.81f)
{
    char text[200];
    std::snprintf(text, sizeof text, "[MOVE]\nInterpolator= THROW\nSpeed= %g\nFlatten= %s\nAcc= 0 %g 0\nOrient= No\n",
                  speed, flatten ? "Yes" : "No", gravity);
    return text;
}

class BONUS_TEST : public kt_test::HELI_TEST {
protected:
    void SetUp() override
    {
        // Comes first because the files below go into the folder that the base fixture provides.
        HELI_TEST::SetUp();
        kt_test::register_recording_events();
        for (const char* v : {"Jeep", "Boat"}) {
            kt_test::write_file(folder.dir + "/Levels/Test/Player/" + v + ".dsc", kt_test::driven_scene(v));
            kt_test::write_file(folder.dir + "/Levels/Test/Player/" + v + ".txt", DRIVEN_SETTINGS);
        }
        level->water_enabled = FALSE;
        // Drops calls noted during set-up, so that a test counts its own.
        STAND_IN::clear();
    }
    void TearDown() override
    {
        mngr->clear();
        SHOT_MNGR::get_instance()->clear();
        LANDSCAPE::get_instance()->clear();
        // Needs the test folder for Water.txt, so it runs before the base TearDown. It undoes the
        // water plane a test may have loaded into the shared level.
        water("On= No Height= 0");
        level->water_enabled = TRUE;
        HELI_TEST::TearDown();
    }
    void write_bonus(const std::string& name, const BON& bon)
    {
        write_scene(name);
        kt_test::write_file(folder.dir + "/Boni/" + name + ".Bon", bon.text());
    }
    void write_scene(const std::string& name)
    {
        kt_test::write_file(folder.dir + "/Boni/" + name + ".dsc",
                            "[*OBJECTS*]\n" + kt_test::scene_text::collection_head("Model") +
                                kt_test::actor_text::part("Body", "Part.MSH", 0, 0, 0) + kt_test::scene_text::end() +
                                "[*END*]\n");
    }
    // Spawns without rotation and returns the last active entry, relying on the manager appending
    // new bonuses at the end of its list.
    BONUS* spawn_bonus(const char* name, const D3DXVECTOR3& at)
    {
        D3DXMATRIX m;
        D3DXMatrixTranslation(&m, at.x, at.y, at.z);
        ID_STRING id(name);
        mngr->spawn(&id, &m);
        return mngr->get_active()->get_at(mngr->get_active()->get_count() - 1);
    }
    // Player 2's vehicle of the level (on water the boat), alive.
    PLAYER_DRIVEN_VEHICLE* spawn2(BOOL on_water = FALSE)
    {
        // Set before the next life is asked for, so that the level's water state already matches
        // the vehicle returned below.
        level->water_enabled = on_water;
        // Tests ask for a jeep several times, once per case, so the lives are topped up before
        // they can run out.
        if (player->get_score2()->get_lives() < 2) player->get_score2()->add_lives(10);
        player->next_life_jeep(FALSE);
        auto* v = static_cast<PLAYER_DRIVEN_VEHICLE*>(on_water ? player->get_boat() : player->get_jeep());
        // Puts the vehicle straight into play, whatever state the new life began in.
        v->get_life_state()->set_state(PLAYER::VEHICLE_STATE::ALIVE);
        return v;
    }
    // Loads the water plane through the level's own reader. A failed ASSERT leaves this helper
    // only; the calling test goes on.
    void water(const char* values)
    {
        kt_test::write_file(folder.dir + "/Water.txt", values);
        FILE_DESC file;
        ASSERT_TRUE(file.open_read("Water.txt"));
        level->load_water(&file);
    }
    // Frames of the bonus manager on the game clock.
    void run(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            mngr->update();
            clock.frame(kt_test::HELI_FRAME);
        }
    }
    // Counts exact matches since the last STAND_IN::clear(): "hit" finds "start hit" but not a
    // longer name. Tests clear right before the step they measure, which also drops the note of
    // OnStart.
    static int notes(const std::string& event)
    {
        int n = 0;
        for (const std::string& c : STAND_IN::calls()) n += c == "start " + event;
        return n;
    }
    // Counts occurrences of the text in the whole log so far. Since the log keeps growing during a
    // test, loops take the count beforehand and compare the difference.
    int log_lines_with(const std::string& part) const
    {
        const std::string log = folder.log_text();
        int n = 0;
        for (size_t at = log.find(part); at != std::string::npos; at = log.find(part, at + 1)) ++n;
        return n;
    }
    // The position is the translation row of the world matrix, so it includes whatever the motion
    // has done to the object.
    static D3DXVECTOR3 where(OBJ3D_BASE* o)
    {
        const D3DXMATRIX* m = o->get_world_matrix();
        return D3DXVECTOR3(m->_41, m->_42, m->_43);
    }

    BONUS_MNGR* mngr = BONUS_MNGR::get_instance();
};

// Each contact costs the jeep 3 of its 100 hit points and the bonus its "taken" value. With energy
// 4 and taking 2 the bonus goes 4, 2, 0, -2: collected at the third contact, with the jeep at 91.
// With 0.01 taken from 0 it is collected at the first, and the jeep stays at 97 because later
// frames no longer meet it. An invulnerable bonus still hurts the jeep, but runs OnHitInv instead
// of OnHit.
TEST_F(BONUS_TEST, the_jeep_touching_a_bonus_exchanges_damage_and_collects_it_once_its_hit_points_fall_below_zero)
{
    const struct {
        const char* what;
        const char* jeep;  // the jeep's flag
        float energy, taken;
        bool invulnerable;
        int collected_at;  // frame of contact that collects, 0: none of three
        int hits, shielded;
        float jeep_hp;  // after three frames
    } cases[] = {
        {"the jeep may not take it: nothing at all", "No", 0, 1, false, 0, 0, 0, 100},
        {"energy 0, nothing taken: a hit every frame, never collected", "Yes", 0, 0, false, 0, 3, 0, 91},
        {"energy 0, any damage taken: collected at once", "Yes", 0, 0.01f, false, 1, 1, 0, 97},
        {"energy 4 taking 2: exactly 0 does not collect, below it does", "Yes", 4, 2, false, 3, 3, 0, 91},
        {"an invulnerable part: shielded every frame, never collected", "Yes", 0, 1, true, 0, 0, 3, 91},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BON bon;
        bon.jeep = c.jeep;
        bon.energy = c.energy;
        bon.contact_damage = 3.0f;
        bon.contact_damage_taken = c.taken;
        write_bonus("Star", bon);
        mngr->clear();
        PLAYER_DRIVEN_VEHICLE* jeep = spawn2();
        BONUS* b = spawn_bonus("Star", where(jeep));
        ASSERT_NE(b, nullptr);
        if (c.invulnerable) b->set_invulnerable(TRUE);
        STAND_IN::clear();
        int collected_at = 0;
        double collect_time = 0.0;
        for (int frame = 1; frame <= 3; ++frame) {
            // Contact is checked directly and the manager is not updated, so no bonus can leave
            // play during the three frames, even after it is collected.
            jeep->check_collisions();
            if (!collected_at && b->is_collected()) {
                collected_at = frame;
                // Taken before the clock moves on, so it is the time of the contact that the
                // remove delay counts from.
                collect_time = clock.now();
            }
            clock.frame(kt_test::HELI_FRAME);
        }
        EXPECT_EQ(collected_at, c.collected_at);
        EXPECT_EQ(notes("hit"), c.hits);
        EXPECT_EQ(notes("inv"), c.shielded);
        EXPECT_EQ(notes("shoot"), c.collected_at ? 1 : 0);
        EXPECT_EQ(notes("die"), 0) << "collecting is no death";
        EXPECT_FLOAT_EQ(jeep->get_hp(), c.jeep_hp);
        EXPECT_EQ(b->get_collector(), c.collected_at ? jeep : nullptr);
        EXPECT_EQ(b->has_collision(), !c.collected_at);
        if (c.collected_at) {
            EXPECT_FLOAT_EQ(b->get_end_time(), collect_time + 1.0) << "the remove delay";
        }
        // Gives the next case a new jeep with full hit points; the damage of this one would spoil
        // the expected values.
        player->release();
        player->start_level();
    }
}

// Both vehicles stand on the bonus, so the order of the two checks alone decides. The default
// bonus falls to -1 at the first contact: the first vehicle loses 3 (50 to 47 or 100 to 97) and
// the second keeps all its hit points.
TEST_F(BONUS_TEST, of_two_vehicles_touching_a_bonus_in_one_frame_the_first_takes_it_and_the_second_no_longer_meets_it)
{
    BON bon;
    bon.heli = "Yes";
    bon.contact_damage = 3.0f;
    write_bonus("Star", bon);
    for (const bool heli_first : {true, false}) {
        SCOPED_TRACE(heli_first ? "the helicopter first" : "the jeep first");
        mngr->clear();
        PLAYER::HELI* heli = spawn(kt_test::heli_settings(kt_test::HELI_FLIGHT{}, 50.0f));
        PLAYER_DRIVEN_VEHICLE* jeep = spawn2();
        D3DXVECTOR3 at = where(heli);
        jeep->set_pos(&at);
        BONUS* b = spawn_bonus("Star", at);
        // The cast gives both branches of the conditional one common type, ACTOR*.
        ACTOR* first = heli_first ? static_cast<ACTOR*>(heli) : jeep;
        ACTOR* second = heli_first ? static_cast<ACTOR*>(jeep) : heli;
        heli_first ? heli->check_collisions() : jeep->check_collisions();
        heli_first ? jeep->check_collisions() : heli->check_collisions();
        EXPECT_EQ(b->get_collector(), first);
        EXPECT_FLOAT_EQ(first->get_hp(), heli_first ? 47.0f : 97.0f);
        EXPECT_FLOAT_EQ(second->get_hp(), heli_first ? 100.0f : 50.0f);
        player->release();
        player->start_level();
    }
}

TEST_F(BONUS_TEST, the_collector_is_credited_with_what_the_bonus_gives_and_a_shot_down_bonus_dies_for_the_shots_owner)
{
    BON bon;
    bon.heli = "Yes";
    bon.energy = 1.0f;
    bon.on_shoot = "shoot points";
    write_bonus("Star", bon);
    PLAYER::HELI* heli = spawn(kt_test::heli_settings(kt_test::HELI_FLIGHT{}, 50.0f));
    PLAYER_DRIVEN_VEHICLE* jeep = spawn2();
    player->get_score1()->set_status(PLAYER::SCORE::PLAYING);
    player->get_score2()->set_status(PLAYER::SCORE::PLAYING);
    // Scores are compared as differences, so points already pending do not matter.
    const int before1 = player->get_score1()->get_pending_score(), before2 = player->get_score2()->get_pending_score();

    // Touched twice by the jeep: its second touch takes it below 0.
    D3DXVECTOR3 far_away(500.0f, 0.0f, 500.0f);
    BONUS* touched = spawn_bonus("Star", where(jeep));
    jeep->check_collisions();
    jeep->check_collisions();
    ASSERT_TRUE(touched->is_collected());
    EXPECT_EQ(touched->get_collector(), jeep);
    EXPECT_EQ(player->get_score2()->get_pending_score() - before2, 500);

    // Shot down by the helicopter's shot: dies, credits it, gives no points.
    STAND_IN::clear();
    // Far from the jeep, so that only the shot acts on this bonus.
    BONUS* shot_at = spawn_bonus("Star", far_away);
    SHOT_MNGR::SHOT* shot = SHOT_MNGR::get_instance()->get_desc("HeliGun")->acquire_shot();
    D3DXMATRIX start;
    D3DXMatrixIdentity(&start);
    shot->fire(heli, &start, nullptr);
    // The hit itself carries no owner. The bonus credits the shooter of the shot being processed,
    // so the shot must be current during on_hit and is taken away again afterwards.
    SHOT_MNGR::get_instance()->set_current_shot(shot);
    // The first hit takes it from 1 to -4 and kills it; the second must not run OnDie again.
    for (int i = 0; i < 2; ++i) shot_at->get_collider()->on_hit(5.0f, nullptr, 0.0f);
    SHOT_MNGR::get_instance()->set_current_shot(nullptr);
    EXPECT_TRUE(shot_at->is_collected());
    EXPECT_EQ(shot_at->get_collector(), heli);
    EXPECT_FALSE(shot_at->has_collision());
    EXPECT_EQ(notes("die"), 1) << "once, however often it is hit";
    EXPECT_EQ(notes("shoot"), 0);
    EXPECT_EQ(player->get_score1()->get_pending_score(), before1);
}

// Expected counts follow from run(): update n happens n - 1 frames after the start, so a delay of
// 0.5 s leaves 32 updates in play and the 33rd releases the bonus.
TEST_F(BONUS_TEST, a_bonus_leaves_play_into_the_pool_at_its_end_time_with_its_events_reset)
{
    const struct {
        const char* what;
        float lifetime, remove_delay;
        bool collect;
        int frames_in_play;  // updates before the one that releases it
    } cases[] = {
        {"lifetime 0: at its first update", 0.0f, 1.0f, false, 0},
        {"lifetime 1 s, nobody takes it", 1.0f, 1.0f, false, 64},
        {"remove delay 0: at the update after its collection", 10.0f, 0.0f, true, 0},
        {"remove delay 0.5 s", 10.0f, 0.5f, true, 32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        mngr->clear();
        BON bon;
        bon.lifetime = c.lifetime;
        bon.remove_delay = c.remove_delay;
        write_bonus("Star", bon);
        BONUS* b = spawn_bonus("Star", D3DXVECTOR3(0, 0, 0));
        // One contact from no vehicle is enough to collect, as the default energy of 0 falls to
        // -1.
        if (c.collect) b->on_contact(1.0f, nullptr);
        int updates = 0;
        // The limit ends the loop if a bonus fails to leave; even the lifetime of 10 s would need
        // just 641 updates.
        while (mngr->get_active()->get_count() == 1 && updates < 1000) {
            run(1);
            ++updates;
        }
        EXPECT_EQ(updates - 1, c.frames_in_play);
        EXPECT_EQ(mngr->get_pool()->get_count(), 1);
        EXPECT_EQ(mngr->get_current_bonus(), nullptr);
        EXPECT_EQ(COLLISION_MNGR::get_instance()->get_count(), 0) << "its collider left";
        // The same bonus comes again, fresh.
        STAND_IN::clear();
        // The pool holds this one bonus, so the same object must come back, with its collected
        // state, collider and events as new.
        BONUS* again = spawn_bonus("Star", D3DXVECTOR3(0, 0, 0));
        EXPECT_EQ(again, b);
        EXPECT_FALSE(again->is_collected());
        EXPECT_TRUE(again->has_collision());
        EXPECT_EQ(notes("start"), 1) << "OnStart";
    }
}

// Two bonuses are made in advance and three are spawned, so the third has to be created. All three
// go back to the pool, which then holds 3: released bonuses are kept, not destroyed, until
// clear().
TEST_F(BONUS_TEST, the_pool_grows_to_the_most_bonuses_ever_in_play)
{
    write_bonus("Star", BON{});
    write_bonus("Moon", BON{});
    kt_test::write_file(folder.dir + "/Levels/Test/PreCreate.txt", "[BONI]\nstar 2\nMoon 0\nEND\n");
    level->load_precreate();
    ASSERT_EQ(mngr->get_pool()->get_count(), 2);
    BONUS* pooled[2] = {mngr->get_pool()->get_first(), mngr->get_pool()->get_at(1)};
    for (int i = 0; i < 3; ++i) spawn_bonus("STAR", D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(mngr->get_pool()->get_count(), 0);
    ASSERT_EQ(mngr->get_active()->get_count(), 3);
    EXPECT_EQ(mngr->get_active()->get_first(), pooled[0]) << "pooled ones first, any case";
    EXPECT_EQ(mngr->get_active()->get_next(pooled[0]), pooled[1]);
    // Starts again from the first entry each time because releasing takes the bonus out of the
    // list being walked.
    for (BONUS* b = mngr->get_active()->get_first(); b; b = mngr->get_active()->get_first()) mngr->release_bonus(b);
    EXPECT_EQ(mngr->get_pool()->get_count(), 3);
    mngr->clear();
    EXPECT_EQ(mngr->get_pool()->get_count(), 0);
}

// The second case also shows that END closes the block: "Star 4" after it adds nothing. The third
// has no END and is closed by the end of the file.
TEST_F(BONUS_TEST, boni_counts_of_zero_or_less_make_none_and_above_a_thousand_are_cut)
{
    write_bonus("Star", BON{});
    const struct {
        const char* text;
        int pooled;
        int cut_lines;
    } cases[] = {
        {"[BONI]\nStar 0\nStar -5\nEND\n", 0, 0},
        {"[BONI]\nStar 3\nEND\nStar 4\n", 3, 0},
        {"[BONI]\nStar 1001\n", 1000, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        mngr->clear();
        const int before = log_lines_with("BONI: 1001 bonuses Star are cut to 1000");
        kt_test::write_file(folder.dir + "/Levels/Test/PreCreate.txt", c.text);
        level->load_precreate();
        EXPECT_EQ(mngr->get_pool()->get_count(), c.pooled);
        EXPECT_EQ(log_lines_with("BONI: 1001 bonuses Star are cut to 1000") - before, c.cut_lines);
    }
}

TEST_F(BONUS_TEST, a_bonus_with_its_scene_or_settings_missing_or_broken_is_for_nobody_leaves_at_once_and_does_no_harm)
{
    const std::string good = BON{}.text();
    // Whole hook lists but no numbers, so each case below breaks exactly the part it adds.
    const std::string settings_head = good.substr(0, good.find("Energy="));
    const struct {
        const char* what;
        // The word "scene" stands for the good scene of write_scene(); other text is written to
        // the file as it is.
        std::string scene;  // empty: no file
        std::string bon;    // empty: no file
        const char* log;
    } cases[] = {
        {"no scene", "", good, "Star.dsc is missing"},
        {"a scene without OBJECTS", "[OBJ_COLLECTION]\nId= A\n", good, "has no OBJECTS block"},
        {"a scene without a collection", "[*OBJECTS*]\n[MARKER]\nId= M\n[*END*]\n", good, "holds no OBJ_COLLECTION"},
        {"no settings file", "scene", "", "Star.Bon is missing"},
        {"settings without SETTINGS", "scene", "[REC] Name= start\n", "has no whole [SETTINGS]"},
        {"settings cut after the energy", "scene", settings_head + "Energy= 5\n", "has no whole [SETTINGS]"},
        {"a word for a number", "scene", settings_head + "Energy= 5\nLifeTime= long\nRemoveDelay= 1\nContact= 3 1\n",
         "has no whole [SETTINGS]"},
        {"a lifetime of nan", "scene", settings_head + "Energy= 5\nLifeTime= nan\nRemoveDelay= 1\nContact= 3 1\n",
         "has no whole [SETTINGS]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        mngr->clear();
        // Files of the previous case would otherwise stand in for the ones this case leaves out.
        std::remove((folder.dir + "/Boni/Star.dsc").c_str());
        std::remove((folder.dir + "/Boni/Star.Bon").c_str());
        if (c.scene == "scene") {
            write_scene("Star");
        } else if (!c.scene.empty()) {
            kt_test::write_file(folder.dir + "/Boni/Star.dsc", c.scene);
        }
        if (!c.bon.empty()) kt_test::write_file(folder.dir + "/Boni/Star.Bon", c.bon);
        const int before = log_lines_with(c.log);
        PLAYER_DRIVEN_VEHICLE* jeep = spawn2();
        BONUS* b = spawn_bonus("Star", where(jeep));
        // A second bonus of the same name shares the failed load, so the problem must not be
        // logged again.
        spawn_bonus("Star", where(jeep));
        EXPECT_EQ(log_lines_with(c.log) - before, 1) << "once for both";
        EXPECT_FALSE(b->is_collectable_by(jeep));
        EXPECT_EQ(b->get_lifetime(), 0.0f);
        EXPECT_EQ(b->get_contact_damage(), 0.0f);
        EXPECT_EQ(b->get_contact_damage_taken(), 0.0f);
        // The jeep stands right on both bonuses, yet loses nothing.
        jeep->check_collisions();
        EXPECT_FLOAT_EQ(jeep->get_hp(), 100.0f);
        run(1);
        EXPECT_EQ(mngr->get_active()->get_count(), 0) << "gone at its first update";
        player->release();
        player->start_level();
    }
}

TEST_F(BONUS_TEST, the_collect_sound_missing_is_logged_once_and_collection_is_silent)
{
    write_bonus("Star", BON{});
    BONUS* b = spawn_bonus("Star", D3DXVECTOR3(0, 0, 0));
    spawn_bonus("Star", D3DXVECTOR3(0, 0, 0));
    const SOUND_MNGR::SOUND* sound = b->get_collect_sound()->sound;
    // Either form of a missing sound will do: no sound object, or one without a sample.
    EXPECT_TRUE(!sound || !sound->sample);
    EXPECT_EQ(log_lines_with("Collect.wav was not found"), 1);
    b->on_contact(1.0f, nullptr);
    EXPECT_TRUE(b->is_collected());
}

// The slab's top is the ground at height 0 and the two markers make the tile 20 long. At speed 6
// and 45 degrees the bonus starts with about 4.24 both up and forward, reaches the ground after
// some 1.2 s near z 1 and height -3 after some 1.5 s near z 2.5, so it comes down over the tile
// and well within the 3 s run.
TEST_F(BONUS_TEST, a_thrown_bonus_lands_on_the_ground_or_on_water_levels_only_on_the_water_and_flattened_never)
{
    ASSERT_TRUE(tool("grid Meshes/Slab.MSH --size 20 20 --cells 4 4 --texture white.bmp"));
    kt_test::write_file(folder.dir + "/Levels/Test/Tiles/Flat",
                        "[*OBJECTS*]\n" + kt_test::scene_text::collection_head("Tile") +
                            kt_test::scene_text::simple("Ground", "Slab.MSH") +
                            kt_test::scene_text::marker("MARK_South", 0, 0, -10) +
                            kt_test::scene_text::marker("MARK_North", 0, 0, 10) + kt_test::scene_text::end() +
                            "[*END*]\n");
    kt_test::write_file(folder.dir + "/Levels/Test/Landscape.txt", "Flat\n");
    level->set_scroll_pos_for_tests(D3DXVECTOR3(0.0f, 0.0f, 1.0f));
    LANDSCAPE::get_instance()->load();
    LANDSCAPE::get_instance()->update();
    const struct {
        const char* what;
        const char* water;
        bool flatten;
        bool lands;
        float rest_y;  // at most one step above it
    } cases[] = {
        {"dry: on the ground", "On= No Height= -3", false, true, 0.0f},
        {"water below the ground: through the ground onto the water", "On= Yes Height= -3", false, true, -3.0f},
        {"flattened: it never lands", "On= No Height= -3", true, false, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        mngr->clear();
        water(c.water);
        BON bon;
        bon.move = thrown(6.0f, c.flatten);
        write_bonus("Star", bon);
        // Thrown forward and up (its z axis tilted 45 degrees upwards) from 2 above the ground.
        D3DXMATRIX m;
        // With row vectors a negative angle about x lifts the z axis: its row becomes (0, 0.707,
        // 0.707).
        D3DXMatrixRotationX(&m, -0.785398f);
        m._41 = 0.0f;
        m._42 = 2.0f;
        m._43 = -4.0f;
        ID_STRING id("Star");
        mngr->spawn(&id, &m);
        BONUS* b = mngr->get_active()->get_at(mngr->get_active()->get_count() - 1);
        ASSERT_NE(b, nullptr);
        POS_INTERPOLATOR::POS_IP_BASE* ip = *b->get_posip();
        // Must hold before the cast below, which does not check the type itself.
        ASSERT_EQ(ip->get_type(), BONUS_MNGR::POSIP_THROW::TYPE);
        auto* motion = static_cast<BONUS_MNGR::POSIP_THROW*>(ip);
        run(64 * 3);
        EXPECT_EQ(motion->is_paused(), c.lands);
        const D3DXVECTOR3 p = where(b);
        if (c.lands) {
            EXPECT_GE(p.y, c.rest_y);
            // The motion stops before the step that would cross the surface. At 7.6 to 10.8 units
            // per second a frame moves it less than 0.2, so 0.5 leaves room.
            EXPECT_LT(p.y, c.rest_y + 0.5f) << "its last step before the surface";
            const D3DXVECTOR3 rested = p;
            run(8);
            EXPECT_EQ(where(b), rested) << "it rests";
        } else {
            EXPECT_LT(p.y, -3.0f) << "thrown level, it falls through ground and water";
            // Flattening turns the full speed level instead of dropping its upward part: 6 for 3 s
            // from z -4 gives about 14, while the forward part of 4.24 alone would reach just 8.7.
            EXPECT_GT(p.z, 10.0f);
        }
    }
}

// The unknown word falls back to the kind without motion, and the position must match exactly
// after ten frames.
TEST_F(BONUS_TEST, an_unknown_motion_kind_leaves_the_bonus_where_it_was_spawned)
{
    BON bon;
    bon.move = "[MOVE]\nInterpolator= WOBBLE\nSpeed= 5\n";
    write_bonus("Star", bon);
    BONUS* b = spawn_bonus("Star", D3DXVECTOR3(3.0f, 4.0f, 5.0f));
    run(10);
    EXPECT_EQ(where(b), D3DXVECTOR3(3.0f, 4.0f, 5.0f));
    EXPECT_EQ((*b->get_posip())->get_type(), static_cast<int>(POS_INTERPOLATOR::KIND_NO_IP));
}

}  // namespace
