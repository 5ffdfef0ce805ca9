// A crate's "SPAWN_BONUS" drops a bonus at its marker, right where a vehicle
// stands; the vehicle's contact check collects it. The bonus's "ADD_SCORE"
// credits the vehicle that took it, at once through the contact check and
// half a second later, through a "START_EVENTS" of its own, as the collector
// of the bonus being updated.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "actors/bonus_manager.h"
#include "actors/driven_scene.h"
#include "actors/heli_fixture.h"
#include "actors/player_vehicles.h"
#include "actors/shot_fixture.h"
#include "actors/shot_manager.h"
#include "world/player_events.h"

namespace {

// Each event list is empty, so whatever the jeep sets off in these tests comes from the bonus.
const char* const DRIVEN_SETTINGS =
    "[SETTINGS]\nOnStart= END\nOnHit= END\nOnHitInv= END\nOnShoot= END\nOnDie= END\nOnStartJump= END\n"
    "Energy= 100\nStartOffset= 0 0 0\nDyingTime= 1\n";

// Builds the files for a jeep and a bonus "Star" on top of the helicopter fixture. The star's
// scene is the same for each test, while its behaviour file Star.Bon is written by the test itself
// before it spawns one.
class BONUS_EVENTS : public kt_test::HELI_TEST {
protected:
    void SetUp() override
    {
        HELI_TEST::SetUp();
        // TearDown sets this back to TRUE, so the change stays within one test.
        level->water_enabled = FALSE;
        kt_test::write_file(folder.dir + "/Levels/Test/Player/Jeep.dsc", kt_test::driven_scene("Jeep"));
        kt_test::write_file(folder.dir + "/Levels/Test/Player/Jeep.txt", DRIVEN_SETTINGS);
        kt_test::write_file(folder.dir + "/Boni/Star.dsc",
                            "[*OBJECTS*]\n" + kt_test::scene_text::collection_head("Star") +
                                kt_test::actor_text::part("Body", "Part.MSH", 0, 0, 0) + kt_test::scene_text::end() +
                                "[*END*]\n");
    }
    void TearDown() override
    {
        // Bonuses are held by the manager's single instance and not by the fixture, so a star left
        // active would still count in the next test.
        BONUS_MNGR::get_instance()->clear();
        level->water_enabled = TRUE;
        HELI_TEST::TearDown();
    }
    // Taken by the vehicles the flags name at the first touch: 500 points
    // at once and 50 more half a second later.
    void write_star(const char* heli, const char* jeep)
    {
        // "more" has to stand before "later", because a holder finds just the events already read.
        // "points" and "later" both start at the pickup through OnShoot. RemoveDelay, 2, is longer
        // than the delay of 0.5, which leaves the taken star time to fire "more".
        kt_test::write_file(folder.dir + "/Boni/Star.Bon",
                            std::string("[ADD_SCORE] Name= points Points= 500\n[ADD_SCORE] Name= more Points= 50\n"
                                        "[START_EVENTS] Name= later Events= more END Delay= 0.5\n"
                                        "[SETTINGS]\nHeli= ") +
                                heli + "\nJeep= " + jeep + "\nBoat= No\n" +
                                "OnStart= END\nOnHit= END\nOnHitInv= END\nOnDie= END\nOnShoot= points later END\n"
                                "Energy= 0\nLifeTime= 30\nRemoveDelay= 2\nContact= 0 1\n");
    }
};

TEST_F(BONUS_EVENTS, a_spawned_bonus_credits_the_vehicle_that_collects_it_also_for_its_later_events)
{
    // The two cases swap the flags in Star.Bon, so the same scene is played once for each player.
    const struct {
        const char* what;
        bool heli_takes;  // else the jeep
    } cases[] = {{"the jeep collects it: player 2", false}, {"the helicopter collects it: player 1", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the star of the first case could still be active and the count of exactly 1
        // below would fail.
        BONUS_MNGR::get_instance()->clear();
        write_star(c.heli_takes ? "Yes" : "No", c.heli_takes ? "No" : "Yes");
        // The roles swap between the cases. Player 2's 550 points from the first case must be gone
        // when the second one expects 0 for that player.
        player->get_score1()->reset();
        player->get_score2()->reset();
        player->get_score1()->set_status(PLAYER::SCORE::PLAYING);
        player->get_score2()->set_status(PLAYER::SCORE::PLAYING);
        PLAYER::HELI* heli = spawn(kt_test::heli_settings(kt_test::HELI_FLIGHT{}, 50.0f));
        // Topped up first, so that bringing in the jeep does not depend on how many lives the
        // reset leaves.
        if (player->get_score2()->get_lives() < 2) player->get_score2()->add_lives(10);
        player->next_life_jeep(FALSE);
        auto* jeep = static_cast<PLAYER_DRIVEN_VEHICLE*>(player->get_jeep());
        // Set by hand, so the contact check finds a living jeep without frames being played first.
        jeep->get_life_state()->set_state(PLAYER::VEHICLE_STATE::ALIVE);
        // Both vehicles and the crate's marker at one place.
        const D3DXVECTOR3 at = position(heli);
        jeep->set_pos(&at);
        auto crate = load_actor(kt_test::scene_text::marker("Gate", 0, 0, 0));
        crate->set_pos(&at);
        // No frame runs between the move and the spawn, so the matrices are brought up to date
        // here. Otherwise the marker "Gate" would not yet stand at the crate's new place.
        crate->update_matrix(nullptr);
        const std::string path = folder.dir + "/Crate.txt";
        // The unnamed stream is destroyed at the end of this statement, which writes out and
        // closes the file before load_path opens it.
        std::ofstream(path, std::ios::binary) << "[SPAWN_BONUS] Name= drop Bonus= Star Marker= Gate\n";
        EVENT_MNGR* events = crate->get_event_mngr();
        events->load_path(path.c_str(), crate->get_owner_info());
        {
            // The event is started directly and not through a holder, so the test itself makes the
            // crate's manager current. The inner block ends that before the vehicles check their
            // contacts.
            EVENT_MNGR::CURRENT_SCOPE scope(events);
            events->find_event("drop")->start();
        }
        // An ASSERT, since get_first is dereferenced further down.
        ASSERT_EQ(BONUS_MNGR::get_instance()->get_active()->get_count(), 1);
        BONUS_MNGR::BONUS* star = BONUS_MNGR::get_instance()->get_active()->get_first();
        // The two branches have different pointer types. Casting one to ACTOR* gives the
        // expression a common type, to which the other converts by itself.
        ACTOR* taker = c.heli_takes ? static_cast<ACTOR*>(heli) : jeep;
        PLAYER::SCORE* credited = c.heli_takes ? player->get_score1() : player->get_score2();
        PLAYER::SCORE* other = c.heli_takes ? player->get_score2() : player->get_score1();
        // Both vehicles touch the star and both are asked, the helicopter first. In the jeep's
        // case it must therefore leave the star alone because of "Heli= No", not because it came
        // too late.
        heli->check_collisions();
        jeep->check_collisions();
        EXPECT_EQ(star->get_collector(), taker);
        EXPECT_EQ(credited->get_pending_score(), 500) << "at the touch";
        // Only the bonus manager is updated here, with no further contact check, so the 50 points
        // can reach the taker only through the collector the star remembers. The update comes
        // before the clock's step, so no update sees the last step.
        for (int i = 0; i < 40; ++i) {
            BONUS_MNGR::get_instance()->update();
            clock.frame(kt_test::HELI_FRAME);
        }
        // 500 + 50: exactly 550 also shows that neither event was credited twice.
        EXPECT_EQ(credited->get_pending_score(), 550) << "and half a second later";
        EXPECT_EQ(other->get_pending_score(), 0);
        crate->stop();
        // Starting the player's level anew gives the next case, or the next test, fresh vehicles.
        player->release();
        player->start_level();
    }
}

TEST_F(BONUS_EVENTS, a_weapon_in_a_bonus_arms_the_collectors_slot_with_a_copy_and_keeps_its_own)
{
    kt_test::SHOT_SPEC pellet;
    pellet.lifetime = 100.0f;
    kt_test::write_file(folder.dir + "/Shots/Pellet.dsc", kt_test::shot_scene("Pellet"));
    kt_test::write_file(folder.dir + "/Shots/Pellet.Shot", kt_test::shot_behaviour(pellet));
    // Replaces the Jeep.txt of SetUp before the jeep is brought into play, so that the vehicle
    // gets a slot. "Gun" must match the "Slot=" of the bonus's event.
    kt_test::write_file(folder.dir + "/Levels/Test/Player/Jeep.txt",
                        std::string(DRIVEN_SETTINGS) + "[CREATE_WEAPONS_SLOT]\nName= Gun\nTrigger= Fire\n");
    kt_test::write_file(folder.dir + "/Boni/Star.Bon",
                        "[ADD_SHOT_TO_PLAYER] Name= arm Slot= Gun Shot= Pellet Intervals= 0.25 END Offset= 0 0 2 "
                        "Part= none Count= -1\n"
                        "[SETTINGS]\nHeli= No\nJeep= Yes\nBoat= No\n"
                        "OnStart= END\nOnHit= END\nOnHitInv= END\nOnDie= END\nOnShoot= arm END\n"
                        "Energy= 0\nLifeTime= 30\nRemoveDelay= 2\nContact= 0 1\n");
    player->get_score2()->reset();
    player->get_score2()->set_status(PLAYER::SCORE::PLAYING);
    if (player->get_score2()->get_lives() < 2) player->get_score2()->add_lives(10);
    player->next_life_jeep(FALSE);
    auto* jeep = static_cast<PLAYER_DRIVEN_VEHICLE*>(player->get_jeep());
    jeep->get_life_state()->set_state(PLAYER::VEHICLE_STATE::ALIVE);
    SHOT_MNGR::SLOT* gun = jeep->get_slots()->find("Gun");
    ASSERT_NE(gun, nullptr);
    // Taken before the pickup, so the test holds whatever number of sequences the slot starts
    // with.
    const int before = gun->get_sequences()->get_count();
    const D3DXVECTOR3 at(0.0f, 0.0f, 0.0f);
    jeep->set_pos(&at);
    D3DXMATRIX place;
    D3DXMatrixTranslation(&place, at.x, at.y, at.z);
    ID_STRING name("Star");
    // Spawned directly by name and matrix; the crate's event is not needed here.
    BONUS_MNGR::get_instance()->spawn(&name, &place);
    ASSERT_EQ(BONUS_MNGR::get_instance()->get_active()->get_count(), 1);
    BONUS_MNGR::BONUS* star = BONUS_MNGR::get_instance()->get_active()->get_first();
    // The cast gives null both for a missing event and for one of another kind, so the next check
    // covers both.
    auto* arm = dynamic_cast<EVENT_MNGR::EV_ADD_SHOT_TO_PLAYER*>(star->get_event_mngr()->find_event("arm"));
    ASSERT_NE(arm, nullptr);
    ASSERT_NE(arm->get_sequence(), nullptr) << "read with the bonus";
    jeep->check_collisions();
    ASSERT_EQ(star->get_collector(), jeep);
    ASSERT_EQ(gun->get_sequences()->get_count(), before + 1) << "the collector's slot armed";
    // The new sequence is appended, so the old count is its index: with 0 before, it is at 0.
    SHOT_MNGR::SEQUENCE* given = gun->get_sequences()->get_at(before);
    // The addresses are compared: slot and bonus must not share one object, as either may go
    // before the other.
    EXPECT_NE(given, arm->get_sequence()) << "a copy, the bonus keeps its own";
    EXPECT_NE(arm->get_sequence(), nullptr);
    player->release();
    player->start_level();
    SHOT_MNGR::get_instance()->clear();
}

}  // namespace
