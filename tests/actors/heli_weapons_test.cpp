// The helicopter's weapons: its slots fire while their action is held and not
// while it dies, the ammunition count, the weapons switch of the sentinel
// slots, and the next helicopter taking back a stored weapon.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "actors/heli_fixture.h"
#include "actors/shot_fixture.h"
#include "foundation/file_desc.h"
#include "foundation/stand_in_calls.h"
#include "world/recording_events.h"

namespace {

using kt_test::HELI_FLIGHT;
using kt_test::heli_settings;
using SEQUENCE = SHOT_MNGR::SEQUENCE;
using SET = KTINPUT_HANDLER::SET;

// Both slots answer the same trigger, so which of them fires while Fire is held depends on its
// enabled state alone. Gun serves as the ordinary slot here, and Brannok as the sentinel slot that
// is off after loading.
constexpr const char* SLOTS =
    "[CREATE_WEAPONS_SLOT]\nName= Gun\nTrigger= Fire\n[CREATE_WEAPONS_SLOT]\nName= Brannok\nTrigger= Fire\n";

// A start event that arms its helicopter's gun slot with a base weapon whose
// shots left tell it apart.
class EV_ARM_GUN : public EVENT_MNGR::EV_BASE {
public:
    void load(FILE_DESC* file) override { read_name(file); }
    void start() override
    {
        // The cast is unchecked, so this event may only hang on an actor's hooks, and it needs the
        // event manager's current event to be set while it runs.
        auto* heli = static_cast<ACTOR*>(EVENT_MNGR::current->get_owner()->object);
        auto* base = new SEQUENCE(SHOT_MNGR::get_instance()->get_desc("Pellet"));
        // The first event to run gives 1000 shots and the next 1001, so the shots left show later
        // which helicopter's weapon is in the slot.
        base->set_shots_left(BASE_SHOTS + armed++);
        ID_STRING slot("Gun");
        heli->add_weapon(&slot, base);
    }
    static constexpr int BASE_SHOTS = 1000;
    // Static, so the count runs on across helicopters and tests; a test that reads it sets it to 0
    // before it spawns.
    static inline int armed = 0;
};

class HELI_WEAPONS : public kt_test::HELI_TEST {
protected:
    void SetUp() override
    {
        // The base fixture comes first because the pellet's files go into its folder.
        HELI_TEST::SetUp();
        kt_test::SHOT_SPEC pellet;
        // Far longer than the few seconds a test runs, so no pellet expires and the number of live
        // shots equals the number fired.
        pellet.lifetime = 100.0f;
        kt_test::write_file(folder.dir + "/Shots/Pellet.dsc", kt_test::shot_scene("Pellet"));
        kt_test::write_file(folder.dir + "/Shots/Pellet.Shot", kt_test::shot_behaviour(pellet));
        SHOT_MNGR::get_instance()->clear();
        SHOT_MNGR::get_instance()->allow_fire();
        kt_test::register_recording_events();
        EVENT_MNGR::register_test_keyword("ARM_GUN", [] { return static_cast<EVENT_MNGR::EV_BASE*>(new EV_ARM_GUN); });
        STAND_IN::clear();
    }
    void TearDown() override
    {
        // The shots and the player's stored weapons go before the base fixture takes down what
        // they belong to.
        SHOT_MNGR::get_instance()->clear();
        player->get_shot_slots()->clear();
        EVENT_MNGR::clear_test_keywords();
        HELI_TEST::TearDown();
    }
    // A sequence of the pellet read from its text.
    SEQUENCE* pellets(const char* intervals, int count)
    {
        // Each call overwrites the same file, which is harmless because the sequence is read
        // before the function returns. A count of -1 means unlimited shots.
        kt_test::write_file(folder.dir + "/Seq.txt", std::string("Shot= Pellet\nIntervals= ") + intervals +
                                                " END\nOffset= 0 0 2\nPart= none\nCount= " + std::to_string(count));
        FILE_DESC file;
        // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(file.open_read("Seq.txt"));
        auto* seq = new SEQUENCE;
        seq->load(&file);
        return seq;
    }
    void arm(const char* slot_name, SEQUENCE* seq)
    {
        ID_STRING slot(slot_name);
        heli()->add_weapon(&slot, seq);
    }
    // Looks the slot up in the present helicopter on each call, so after a respawn it gives the
    // new one's slot.
    SHOT_MNGR::SLOT* slot(const char* name) { return heli()->get_slots()->find(name); }
    static int live_shots() { return SHOT_MNGR::get_instance()->get_live_shots()->get_count(); }
    static int noted(const std::string& call)
    {
        int n = 0;
        for (const std::string& c : STAND_IN::calls()) n += c == call;
        return n;
    }
};

TEST_F(HELI_WEAPONS, the_gun_slot_fires_while_fire_is_held_with_the_shoot_hook_and_not_while_dying)
{
    std::string text = "[REC] Name= shoot\n" + heli_settings(HELI_FLIGHT{}) + SLOTS;
    // The 12 is the length of "OnShoot= END". Should the settings text stop containing it, find
    // returns npos and replace throws.
    text.replace(text.find("OnShoot= END"), 12, "OnShoot= shoot END");
    spawn(text);
    ASSERT_EQ(heli()->get_slots()->get_count(), 2);
    arm("Gun", pellets("0.25", -1));
    arm("Nowhere", pellets("0.25", -1));  // no such slot: deleted (the leak checker sees one kept)
    // 16 frames of 1/64 s make 0.25 s, a whole interval, so a slot that ignored its trigger would
    // have had time to fire.
    step(16);
    EXPECT_EQ(live_shots(), 0) << "not while fire is released";
    hold(SET::FIRE, TRUE);
    // One second: shots at about 0, 0.25, 0.5 and 0.75 s.
    step(64);
    EXPECT_EQ(live_shots(), 4) << "due when the trigger comes, then every 0.25 s";
    const int fired = live_shots();
    EXPECT_EQ(noted("start shoot"), fired);
    heli()->die();
    // Fire is still held, so only the dying state can keep the gun quiet.
    step(64);
    EXPECT_EQ(live_shots(), fired) << "a dying helicopter does not fire";
}

TEST_F(HELI_WEAPONS, the_ammunition_is_the_shots_left_of_that_shot_in_the_enabled_slots_and_saturates)
{
    // One unlimited sequence already counts as the largest 32-bit int, so a plain sum of two would
    // wrap around; the total has to stop at that value.
    const struct {
        const char* what;
        int gun[2];     // shots left of the gun's two sequences; 0: none
        int sentinel;   // of the sentinel slot's one; 0: none
        BOOL switched;  // the weapons switch on
        const char* asked;
        int ammo;
    } cases[] = {
        {"two unlimited sequences do not overflow", {-1, -1}, 0, FALSE, "Pellet", 2147483647},
        {"one unlimited", {-1, 0}, 0, FALSE, "Pellet", 2147483647},
        {"counted ones add up", {3, 4}, 0, FALSE, "Pellet", 7},
        {"the name in any case", {3, 0}, 0, FALSE, "PELLET", 3},
        {"another shot", {3, 0}, 0, FALSE, "Rocket", 0},
        {"a switched-off sentinel slot counts nothing", {3, 0}, 5, FALSE, "Pellet", 3},
        {"switched on it counts", {3, 0}, 5, TRUE, "Pellet", 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        spawn(heli_settings(HELI_FLIGHT{}) + SLOTS);
        // Two sequences of one shot in one slot: the second sends the first to
        // the store, so the gun's second one goes into a slot of its own.
        if (c.gun[0]) arm("Gun", pellets("1", c.gun[0]));
        if (c.gun[1]) {
            // This slot gets no name and no trigger, yet its shots count: the sum goes by the shot
            // and the enabled state, so 3 and 4 give 7.
            auto* second = new SHOT_MNGR::SLOT;
            second->set_owner(heli());
            heli()->get_slots()->add(second);
            second->add_sequence(pellets("1", c.gun[1]));
        }
        if (c.sentinel) arm("Brannok", pellets("1", c.sentinel));
        if (c.switched) heli()->set_weapons_enabled(TRUE);
        ID_STRING shot(c.asked);
        EXPECT_EQ(player->get_ammo(heli(), &shot), c.ammo);
    }
    EXPECT_EQ(heli()->get_ammo(nullptr), 0);
}

TEST_F(HELI_WEAPONS, the_weapons_switch_fires_the_sentinel_slot_for_its_time_only)
{
    spawn(heli_settings(HELI_FLIGHT{}) + SLOTS);
    arm("Brannok", pellets("0.5", -1));
    hold(SET::FIRE, TRUE);
    step(64);
    EXPECT_EQ(live_shots(), 0) << "a sentinel slot is off after loading";
    player->set_weapons_enabled(TRUE, 2.0f);
    EXPECT_TRUE(slot("Brannok")->is_enabled());
    EXPECT_TRUE(slot("Gun")->is_enabled()) << "the other slots do not answer the switch";
    // 96 frames are 1.5 s.
    step(96);
    EXPECT_EQ(live_shots(), 2) << "restarted when switched on: at 0.5 and 1.0 s";
    // With these 64 frames 2.5 s have passed since the switch, beyond its 2 s.
    for (int i = 0; i < 64; ++i) {
        player->update();
        clock.frame(kt_test::HELI_FRAME);
    }
    EXPECT_FALSE(slot("Brannok")->is_enabled()) << "switched off again 2 s later";
    // Held again, so that the switch is the only reason left for the slot to stay silent.
    hold(SET::FIRE, TRUE);
    step(64);
    EXPECT_EQ(live_shots(), 2);
    // Counted over the whole test, so the icon comes once and goes once.
    EXPECT_EQ(noted("COCKPIT::add_upgrade Heli Pellet"), 1);
    EXPECT_EQ(noted("COCKPIT::remove_upgrade Heli Pellet"), 1);
}

TEST_F(HELI_WEAPONS, the_next_helicopter_takes_back_the_weapon_stored_by_the_last_upgrade)
{
    const std::string text = "[ARM_GUN] Name= arm\n" + heli_settings(HELI_FLIGHT{}, 10.0f, "arm") + SLOTS;
    EV_ARM_GUN::armed = 0;
    spawn(text);
    auto firing = [&] { return slot("Gun")->get_sequences()->get_first()->get_shots_left(); };
    ASSERT_EQ(slot("Gun")->get_sequences()->get_count(), 1);
    EXPECT_EQ(firing(), EV_ARM_GUN::BASE_SHOTS) << "its start events armed it";
    // 77 differs from both 1000 and 1001, so the three weapons cannot be mistaken for each other.
    arm("Gun", pellets("1", 77));  // the upgrade sends the base to the store
    EXPECT_EQ(firing(), 77);
    PLAYER::HELI* lost = heli();
    lost->die();
    // Stops on the frame that brings the new helicopter, or gives up after 80 frames (1.25 s). The
    // old pointer is only compared from here on.
    for (int i = 0; i < 80 && heli() == lost; ++i) step(1);
    ASSERT_NE(heli(), lost) << "the next life";
    EXPECT_EQ(EV_ARM_GUN::armed, 2) << "the new one was armed too";
    // The new helicopter's own start event gave it 1001 shots; finding 1000 proves that the stored
    // weapon took its place.
    EXPECT_EQ(firing(), EV_ARM_GUN::BASE_SHOTS) << "the stored base replaces the new one";
    EXPECT_EQ(slot("Gun")->get_sequences()->get_count(), 1);
    EXPECT_GE(noted("COCKPIT::clear_upgrades Heli"), 1) << "the lost one's icons went";
}

}  // namespace
