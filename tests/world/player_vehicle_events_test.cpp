// The script events on player 1's helicopter as the player manager spawns
// it, the events in its own "Heli.txt": a weapon handed to a slot (and to no
// slot, which must not leak), the invincibility toggle by life state, and
// the blanket invincibility that stops contacts, hits and firing.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "actors/heli_fixture.h"
#include "actors/shot_fixture.h"
#include "actors/shot_manager.h"
#include "foundation/stand_in_calls.h"
#include "world/player_events.h"
#include "world/recording_events.h"

namespace {

using kt_test::HELI_FLIGHT;
using kt_test::heli_settings;
using LIFE = PLAYER::VEHICLE_STATE;
using SET = KTINPUT_HANDLER::SET;

constexpr const char* GUN_SLOT = "[CREATE_WEAPONS_SLOT]\nName= Gun\nTrigger= Fire\n";
constexpr const char* PELLETS = "Shot= Pellet Intervals= 0.25 END Offset= 0 0 2 Part= none Count= -1";

// An enemy whose contact costs the helicopter 2 hit points.
class TOUCHY : public kt_test::TEST_ACTOR {
public:
    explicit TOUCHY(int kind) : TEST_ACTOR(kind) { set_hp(100.0f, 100.0f); }
    float get_contact_damage() override { return 2.0f; }
};

class HELI_EVENTS : public kt_test::HELI_TEST {
protected:
    void SetUp() override
    {
        HELI_TEST::SetUp();
        kt_test::SHOT_SPEC pellet;
        pellet.lifetime = 100.0f;
        pellet.hits[1] = true;  // an enemy's pellet could hit the helicopter
        kt_test::write_file(folder.dir + "/Shots/Pellet.dsc", kt_test::shot_scene("Pellet"));
        kt_test::write_file(folder.dir + "/Shots/Pellet.Shot", kt_test::shot_behaviour(pellet));
        SHOT_MNGR::get_instance()->clear();
        SHOT_MNGR::get_instance()->allow_fire();
        STAND_IN::clear();
    }
    void TearDown() override
    {
        SHOT_MNGR::get_instance()->clear();
        SHOT_MNGR::get_instance()->allow_fire();
        player->get_shot_slots()->clear();
        HELI_TEST::TearDown();
    }
    // A helicopter whose "Heli.txt" holds these events ahead of its settings.
    PLAYER::HELI* spawn_with(const std::string& events, const char* slots = GUN_SLOT)
    {
        return spawn(events + heli_settings(HELI_FLIGHT{}, 10.0f) + slots);
    }
    // Starts one of the helicopter's events as its own manager would.
    void start(const char* name)
    {
        EVENT_MNGR* events = heli()->get_event_mngr();
        EVENT_MNGR::EV_BASE* ev = events->find_event(name);
        ASSERT_NE(ev, nullptr) << name;
        EVENT_MNGR::CURRENT_SCOPE scope(events);
        ev->start();
    }
    LIST2D<SHOT_MNGR::SEQUENCE*>* gun() { return heli()->get_slots()->find("Gun")->get_sequences(); }
    static int live_shots() { return SHOT_MNGR::get_instance()->get_live_shots()->get_count(); }
};

TEST_F(HELI_EVENTS, a_weapon_for_the_gun_slot_arms_it_with_a_copy_and_one_for_a_missing_slot_is_deleted)
{
    spawn_with(std::string("[ADD_SHOT_TO_PLAYER] Name= add Slot= Gun ") + PELLETS + "\n" +
               "[ADD_SHOT_TO_PLAYER] Name= lost Slot= Nowhere " + PELLETS + "\n");
    auto* add = dynamic_cast<EVENT_MNGR::EV_ADD_SHOT_TO_PLAYER*>(heli()->get_event_mngr()->find_event("add"));
    ASSERT_NE(add, nullptr);
    ASSERT_NE(add->get_sequence(), nullptr) << "read, the helicopter loading it";
    start("add");
    ASSERT_EQ(gun()->get_count(), 1);
    EXPECT_NE(gun()->get_first(), add->get_sequence()) << "the slot holds a copy; the event keeps its own";
    // Again: the same shot's copy takes the place of the last (nothing doubles).
    start("add");
    EXPECT_EQ(gun()->get_count(), 1);
    // No such slot: the copy goes at once (the sanitizer's leak check sees it).
    start("lost");
    start("lost");
    EXPECT_EQ(gun()->get_count(), 1);
    // And a helicopter without any slot.
    spawn_with(std::string("[ADD_SHOT_TO_PLAYER] Name= add Slot= Gun ") + PELLETS + "\n", "");
    EXPECT_EQ(heli()->get_slots()->get_count(), 0);
    start("add");
    // The armed copy fires: the event's sequence is a working weapon.
    spawn_with(std::string("[ADD_SHOT_TO_PLAYER] Name= add Slot= Gun ") + PELLETS + "\n");
    start("add");
    hold(SET::FIRE, TRUE);
    step(32);
    EXPECT_GT(live_shots(), 0);
}

TEST_F(HELI_EVENTS, the_invincibility_toggle_swaps_alive_and_invincible_and_leaves_every_other_state)
{
    const struct {
        int before, after;
    } cases[] = {{LIFE::ALIVE, LIFE::INVINCIBLE}, {LIFE::INVINCIBLE, LIFE::ALIVE},  {LIFE::DYING, LIFE::DYING},
                 {LIFE::SPAWNING, LIFE::SPAWNING}, {LIFE::DEAD, LIFE::DEAD}};
    for (const auto& c : cases) {
        PLAYER::HELI* h = spawn_with("[TOGGLE_INVINCIBILITY_PLAYER] Name= inv\n", "");
        if (c.before == LIFE::DYING) {
            h->die();  // dying as a hit would leave it: hit points gone, collision off
        } else {
            h->get_life_state()->set_state(c.before);
        }
        ASSERT_EQ(h->get_life_state()->get_state(), c.before);
        start("inv");
        EXPECT_EQ(h->get_life_state()->get_state(), c.after) << "from " << c.before;
        if (c.before == LIFE::DYING) {
            EXPECT_FALSE(h->has_collision()) << "a dying helicopter stays untouchable";
        }
    }
}

TEST_F(HELI_EVENTS, after_the_blanket_invincibility_no_contact_no_hit_and_no_firing)
{
    kt_test::register_recording_events();
    std::string text = std::string("[REC] Name= shoot\n[SET_PL_INVINCIBLE] Name= all\n") +
                       "[ADD_SHOT_TO_PLAYER] Name= add Slot= Gun " + PELLETS + "\n" + heli_settings(HELI_FLIGHT{}) +
                       GUN_SLOT;
    text.replace(text.find("OnShoot= END"), 12, "OnShoot= shoot END");
    PLAYER::HELI* h = spawn(text);
    start("add");
    kt_test::write_file(folder.dir + "/Enemy.txt", PELLETS);
    std::unique_ptr<SHOT_MNGR::SEQUENCE> aimed(kt_test::read_sequence(folder.dir + "/Enemy.txt"));
    auto enemy = box_actor<TOUCHY>(COLLISION_MNGR::KIND_ENEMY, 1.0f, 1.5f);
    auto gunner = box_actor<kt_test::TEST_ACTOR>(COLLISION_MNGR::KIND_ENEMY, 20.0f, 20.0f);
    gunner->add_weapon(nullptr, aimed.get());
    auto shoot_frames = [] {
        int n = 0;
        for (const std::string& call : STAND_IN::calls()) n += call == "start shoot";
        return n;
    };

    // Before: the enemy's contact costs, the gunner's pellets could hit, the gun fires.
    step(1);
    EXPECT_EQ(h->get_hp(), 8.0f);
    EXPECT_TRUE(gunner->can_hit(h->get_collider(), gunner.get()));
    hold(SET::FIRE, TRUE);
    step(32);
    const int fired = shoot_frames();
    EXPECT_GT(fired, 0);

    start("all");
    step(128);  // 2 s: two more contacts and eight more shots were due
    EXPECT_EQ(h->get_hp(), 8.0f) << "no contact";
    EXPECT_FALSE(gunner->can_hit(h->get_collider(), gunner.get())) << "no hit";
    EXPECT_EQ(shoot_frames(), fired) << "no firing";
    gunner->get_weapons()->clear();  // the gunner's list owns nothing
}

}  // namespace
